// The plot's series, made in the worker from the run's own tables: every input frequency and the band edges, on one rising x.
//
// Why it is shaped so: the plotting library draws series over one rising x,
// and the points may come in any order, at any frequency; sorting and
// merging them here keeps that work off the page's thread. The bands are
// drawn from their edges, with a gap where no band holds energy, so the
// page draws no line there. Pure, so Node's test runner tests it.
'use strict';

const corvalenPlotSeries = (() => {
  // The plot's series over one rising x, as the plotting library needs them:
  // every input frequency and the band edges, in order. `input` has the
  // point's amplitude at its frequency and NaN elsewhere; `bands` has each
  // band's amplitude from its lower edge on, at the points inside it too, and
  // NaN from the upper edge of a band whose neighbour is no record to the
  // next record, so that the page draws no line where no band holds energy.
  // Points in any order, at any frequency, are sorted here, off the page's
  // thread.
  function plotSeries(points, records) {
    const order = risingPoints(points.frequency);
    const edges = bandEdges(records);
    const length = order.length + edges.x.length;
    const x = new Float64Array(length);
    const input = new Float64Array(length).fill(NaN);
    const bands = new Float64Array(length).fill(NaN);
    let open = NaN;
    let i = 0;
    let j = 0;
    for (let k = 0; k < length; k++) {
      if (j < edges.x.length && (i >= order.length || edges.x[j] <= points.frequency[order[i]])) {
        x[k] = edges.x[j];
        open = bands[k] = edges.y[j];
        j++;
      } else {
        const point = order[i++];
        x[k] = points.frequency[point];
        input[k] = points.amplitude[point];
        bands[k] = open;
      }
    }
    return {x, input, bands};
  }

  // The indices of the points with a finite frequency, by rising frequency.
  function risingPoints(frequency) {
    const order = new Uint32Array(frequency.length);
    let count = 0;
    let rising = true;
    for (let i = 0; i < frequency.length; i++) {
      if (!Number.isFinite(frequency[i])) continue;
      if (count > 0 && frequency[i] < frequency[order[count - 1]]) rising = false;
      order[count++] = i;
    }
    const finite = order.subarray(0, count);
    return rising ? finite : finite.sort((a, b) => frequency[a] - frequency[b] || a - b);
  }

  // Each record's band as a point at its lower edge, whose amplitude holds up
  // to the next point, and a gap point (NaN) at the upper edge of a band whose
  // upper neighbour is no record.
  function bandEdges(records) {
    const count = records.lowerEdge.length;
    const x = new Float64Array(2 * count);
    const y = new Float64Array(2 * count);
    let n = 0;
    for (let r = 0; r < count; r++) {
      x[n] = records.lowerEdge[r];
      y[n++] = records.amplitude[r];
      const upper = records.upperEdge[r];
      if (r + 1 === count || records.lowerEdge[r + 1] > upper) {
        x[n] = upper;
        y[n++] = NaN;
      }
    }
    return {x: x.subarray(0, n), y: y.subarray(0, n)};
  }

  return {plotSeries, risingPoints, bandEdges};
})();

if (typeof module !== 'undefined') module.exports = corvalenPlotSeries;
