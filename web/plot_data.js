// What the plot draws, apart from the drawing: the series as drawn, their ranges, their thinning to the pixels, and the numbers on the axes.
//
// Why it is shaped so:
// - A logarithmic axis is drawn as decimal logarithms on a plain one, so
//   that any range of amplitudes, zeros included, has its decades.
// - 200,000 points drawn whole take the plotting library far longer than a
//   few thousand do, and look the same: where many points share a pixel
//   column, the plot draws of each column only what shows.
// - Numbers are written one way, whatever the browser's language.
// - Pure: no page, so Node's test runner tests it.
'use strict';

const corvalenPlotData = (() => {
  // Values of a series made drawable per step.
  const SERIES_VALUES_PER_STEP = 50000;

  // Appends to `series` the values of `values` up to `end`, as the plotting
  // library draws them: null where nothing is drawn, and on a logarithmic
  // axis the decimal logarithm. Appending keeps the array packed.
  function extendDrawable(series, values, logarithmic, end) {
    for (let i = series.length; i < end; i++) {
      const v = values[i];
      series.push(!Number.isFinite(v) || (logarithmic && !(v > 0)) ? null : logarithmic ? Math.log10(v) : v);
    }
    return series;
  }

  // [lowest, highest] of the drawn values of all the series.
  function extent(seriesList) {
    let low = Infinity;
    let high = -Infinity;
    for (const series of seriesList) {
      for (const v of series) {
        if (v === null) continue;
        if (v < low) low = v;
        if (v > high) high = v;
      }
    }
    return [low, high];
  }

  // A range that holds [low, high] with some room, and is never empty.
  function amplitudeRange(low, high, logarithmic) {
    if (!(low <= high)) return logarithmic ? [-1, 1] : [0, 1];
    if (logarithmic) return low === high ? [Math.floor(low) - 1, Math.ceil(high) + 1] : [Math.floor(low), Math.ceil(high)];
    const bottom = Math.min(0, low);
    const top = high + (high - bottom) * 0.05;
    if (bottom === high) return [bottom - 1, bottom + 1];
    return [bottom, Number.isFinite(top) ? top : high];
  }

  // The range of the rising frequencies `x`, never empty.
  function frequencyRange(x) {
    let low = x.length > 0 ? x[0] : 0;
    let high = x.length > 0 ? x[x.length - 1] : 1;
    if (low === high) {
      const room = Math.max(1, Math.abs(low) * 1e-3);
      [low, high] = [low - room, high + room];
    }
    return [low, high];
  }

  function axisNumber(value) {
    if (value === 0) return '0';
    const size = Math.abs(value);
    return size >= 1e-3 && size < 1e5 ? String(Number(value.toPrecision(6))) : value.toExponential(0);
  }

  function legendNumber(value) {
    if (value === 0) return '0';
    const size = Math.abs(value);
    return size >= 1e-3 && size < 1e5 ? String(Number(value.toPrecision(6))) : value.toExponential(4);
  }

  // What the plot draws of the series between the frequencies `low` and
  // `high`: all of it where it is sparse; where many points share each
  // pixel column, of each column the first, last, lowest and highest value
  // of each series, and a gap where the bands have one. Drawn so, 200,000
  // points look the same as drawn whole, but the drawing takes no longer
  // than a few thousand do; a zoom thins the series again for its range.
  function thinned([x, ...series], low, high, columns) {
    let first = 0;
    while (first < x.length && x[first] < low) first++;
    let last = x.length;
    while (last > first && x[last - 1] > high) last--;
    // One point beyond each side, so that the lines reach the plot's edges.
    first = Math.max(0, first - 1);
    last = Math.min(x.length, last + 1);
    if (last - first <= 4 * columns) return [x, ...series].map((values) => values.slice(first, last));
    const keep = [];
    const width = (high - low) / columns;
    let i = first;
    while (i < last) {
      const column = Math.floor((x[i] - low) / width);
      let end = i + 1;
      while (end < last && Math.floor((x[end] - low) / width) === column) end++;
      const picked = new Set([i, end - 1]);
      for (const values of series) {
        let lowest = -1;
        let highest = -1;
        let gap = -1;
        for (let k = i; k < end; k++) {
          const v = values[k];
          if (v === null) {
            if (gap < 0) gap = k;
            continue;
          }
          if (lowest < 0 || v < values[lowest]) lowest = k;
          if (highest < 0 || v > values[highest]) highest = k;
        }
        for (const k of [lowest, highest, gap]) if (k >= 0) picked.add(k);
      }
      for (const k of [...picked].sort((a, b) => a - b)) keep.push(k);
      i = end;
    }
    return [x, ...series].map((values) => keep.map((k) => values[k]));
  }

  return {
    SERIES_VALUES_PER_STEP, extendDrawable, extent, amplitudeRange, frequencyRange, axisNumber, legendNumber, thinned,
  };
})();

if (typeof module !== 'undefined') module.exports = corvalenPlotData;
