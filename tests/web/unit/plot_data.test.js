// The plot's pure parts: the series as drawn, their ranges, their thinning to the pixels, the axes' numbers.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const plotData = require('../../../web/plot_data.js');

// A fixed-seed generator, so that every run draws the same numbers.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

test('values are drawn as themselves, or as decimal logarithms, and null where nothing can be drawn', () => {
  const values = new Float64Array([100, 0.001, 0, -5, NaN, Infinity, 1]);
  assert.deepEqual(plotData.extendDrawable([], values, false, values.length), [100, 0.001, 0, -5, null, null, 1]);
  assert.deepEqual(plotData.extendDrawable([], values, true, values.length), [2, -3, null, null, null, null, 0]);
  // A slice at a time, each appended where the last ended.
  const series = plotData.extendDrawable([], values, true, 3);
  assert.deepEqual(plotData.extendDrawable(series, values, true, values.length), [2, -3, null, null, null, null, 0]);
});

test('the ranges hold the values with room and are never empty', () => {
  assert.deepEqual(plotData.extent([[null, 3, -1], [7, null]]), [-1, 7]);
  assert.deepEqual(plotData.extent([[null], []]), [Infinity, -Infinity]);
  const amplitude = [
    // low, high, logarithmic -> range
    [Infinity, -Infinity, true, [-1, 1]],
    [Infinity, -Infinity, false, [0, 1]],
    [-3.5, 1.2, true, [-4, 2]],
    [-2, -2, true, [-3, -1]],
    [2, 10, false, [0, 10.5]],
    [-4, 6, false, [-4, 6.5]],
    [0, 0, false, [-1, 1]],
    [-3, -3, false, [-4, -2]],
    [-3, -1, false, [-3, -0.9]],
    [0, 1.75e308, false, [0, 1.75e308]],
  ];
  for (const [low, high, logarithmic, range] of amplitude) {
    assert.deepEqual(plotData.amplitudeRange(low, high, logarithmic), range, `${low} ${high} ${logarithmic}`);
  }
  assert.deepEqual(plotData.frequencyRange([]), [0, 1]);
  assert.deepEqual(plotData.frequencyRange([5, 10, 40]), [5, 40]);
  assert.deepEqual(plotData.frequencyRange([2000]), [1998, 2002]);
  assert.deepEqual(plotData.frequencyRange([0]), [-1, 1]);
});

test('the axes write numbers one way, plainly where short and with an exponent where not', () => {
  const cases = [
    [0, '0', '0'],
    [12000, '12000', '12000'],
    [0.125, '0.125', '0.125'],
    [1 / 3, '0.333333', '0.333333'],
    [-2.5, '-2.5', '-2.5'],
    [1e5, '1e+5', '1.0000e+5'],
    [123456, '1e+5', '1.2346e+5'],
    [0.000123, '1e-4', '1.2300e-4'],
  ];
  for (const [value, axis, legend] of cases) {
    assert.equal(plotData.axisNumber(value), axis, `axis ${value}`);
    assert.equal(plotData.legendNumber(value), legend, `legend ${value}`);
  }
});

test('a sparse view is drawn whole, one point beyond each side', () => {
  const x = [0, 10, 20, 30, 40, 50];
  const y = [1, 2, null, 4, 5, 6];
  assert.deepEqual(plotData.thinned([x, y], 15, 35, 100), [[10, 20, 30, 40], [2, null, 4, 5]]);
  assert.deepEqual(plotData.thinned([x, y], -100, 100, 100), [x, y]);
});

// Of the points in [low, high] (and one beyond each side), each pixel
// column's first and last point, each series' lowest and highest value in
// it, and whether it has a gap: what a drawing of the whole shows there.
function columnsOf([x, ...series], low, high, columns) {
  const width = (high - low) / columns;
  const seen = new Map();
  for (let i = 0; i < x.length; i++) {
    const column = Math.floor((x[i] - low) / width);
    if (!seen.has(column)) seen.set(column, {first: x[i], series: series.map(() => ({low: Infinity, high: -Infinity, gap: false}))});
    const entry = seen.get(column);
    entry.last = x[i];
    series.forEach((values, s) => {
      const v = values[i];
      if (v === null) entry.series[s].gap = true;
      else {
        entry.series[s].low = Math.min(entry.series[s].low, v);
        entry.series[s].high = Math.max(entry.series[s].high, v);
      }
    });
  }
  return seen;
}

test('a dense view keeps of each pixel column what a drawing of the whole shows there', () => {
  const next = random(20031);
  for (const [points, low, high, columns] of [[20000, 0, 1000, 300], [50000, 250, 600, 1000], [9000, -5, 5, 100]]) {
    const x = [];
    let at = -10;
    for (let i = 0; i < points; i++) x.push((at += next() * 2000 / points));
    const input = x.map(() => (next() < 0.1 ? null : Math.log10(next() + 1e-9)));
    const bands = x.map(() => (next() < 0.02 ? null : next() * 100));
    const thin = plotData.thinned([x, input, bands], low, high, columns);
    assert.ok(thin[0].length < x.length / 4, `${thin[0].length} of ${x.length} points kept`);
    // The points kept are points of the whole, in order, each with its own values.
    let from = 0;
    for (let k = 0; k < thin[0].length; k++) {
      const i = x.indexOf(thin[0][k], from);
      assert.ok(i >= 0, 'a point that the whole does not have');
      assert.deepEqual([input[i], bands[i]], [thin[1][k], thin[2][k]]);
      from = i + 1;
    }
    // Within the view and one point beyond each side.
    const first = Math.max(0, x.findIndex((v) => v >= low) - 1);
    const end = Math.min(x.length, x.findLastIndex((v) => v <= high) + 2);
    const whole = [x, input, bands].map((values) => values.slice(first, end));
    assert.deepEqual(columnsOf(thin, low, high, columns), columnsOf(whole, low, high, columns));
  }
});
