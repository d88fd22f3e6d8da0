// The worker's plot series: the points and the band edges merged on one rising x, a gap where no band holds energy.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const {plotSeries, risingPoints, bandEdges} = require('../../../web/plot_series.js');

const f64 = (...values) => new Float64Array(values);
const plain = (array) => Array.from(array, (v) => (Number.isNaN(v) ? 'gap' : v));

function records(rows) {
  return {
    amplitude: f64(...rows.map((row) => row[2])),
    lowerEdge: f64(...rows.map((row) => row[0])),
    upperEdge: f64(...rows.map((row) => row[1])),
  };
}

test('points are taken by rising frequency, the same frequency in file order, without the ones that are no number', () => {
  assert.deepEqual(Array.from(risingPoints(f64(5, 10, 20))), [0, 1, 2]);
  assert.deepEqual(Array.from(risingPoints(f64(30, 10, NaN, 20, 10, Infinity, -5))), [6, 1, 4, 3, 0]);
  assert.deepEqual(Array.from(risingPoints(f64())), []);
});

test('each band holds from its lower edge; a band whose upper neighbour is no record ends in a gap', () => {
  const edges = bandEdges(records([[5, 15, 1], [15, 25, 2], [45, 55, 3]]));
  assert.deepEqual(plain(edges.x), [5, 15, 25, 45, 55]);
  assert.deepEqual(plain(edges.y), [1, 2, 'gap', 3, 'gap']);
  const none = bandEdges(records([]));
  assert.deepEqual([none.x.length, none.y.length], [0, 0]);
});

test('the series share one rising x: points at their frequency, bands over the points inside them', () => {
  const points = {frequency: f64(22, 8, 12, 50), amplitude: f64(0.4, 0.1, 0.2, 0.9)};
  const series = plotSeries(points, records([[5, 15, 1], [15, 25, 2], [45, 55, 3]]));
  assert.deepEqual(plain(series.x), [5, 8, 12, 15, 22, 25, 45, 50, 55]);
  assert.deepEqual(plain(series.input), ['gap', 0.1, 0.2, 'gap', 0.4, 'gap', 'gap', 0.9, 'gap']);
  assert.deepEqual(plain(series.bands), [1, 1, 1, 2, 2, 'gap', 3, 3, 'gap']);
  // A point on an edge comes after the edge, inside the band that begins there.
  const onEdge = plotSeries({frequency: f64(15), amplitude: f64(7)}, records([[5, 15, 1], [15, 25, 2]]));
  assert.deepEqual([plain(onEdge.x), plain(onEdge.input), plain(onEdge.bands)],
    [[5, 15, 15, 25], ['gap', 'gap', 7, 'gap'], [1, 2, 2, 'gap']]);
  // Without records (no memory to gather them in), the points alone.
  const alone = plotSeries(points, records([]));
  assert.deepEqual([plain(alone.x), plain(alone.bands)], [[8, 12, 22, 50], ['gap', 'gap', 'gap', 'gap']]);
});
