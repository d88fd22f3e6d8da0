// The plot of a result: the input points and the bands drawn with uPlot, its zoom, its axis choice and its PNG file.
//
// Why it is shaped so:
// - The series come from the worker, made from the run's own tables; here
//   they are made drawable for the axis in view, a slice per step, and
//   drawn thinned to the pixels (plot_data.js), so that no step holds the
//   page for long. A zoom thins them again for its range; the zoom stays
//   when the axis changes.
// - Steps where a band is wider than a few pixels; where thousands of bands
//   share each pixel the steps cannot be told apart, and the line path,
//   which draws each pixel's column once, draws them as fast as the input.
// - The plot's width is the one the browser last laid out, so that drawing
//   asks for no layout of its own.
'use strict';

const corvalenPlot = (() => {
  const {
    SERIES_VALUES_PER_STEP, extendDrawable, extent, amplitudeRange, frequencyRange, axisNumber, legendNumber, thinned,
  } = corvalenPlotData;
  const SERIES_COLOURS = ['#7f9cbf', '#d1495b'];
  const HEIGHT = 420;
  const NARROWEST = 280;

  // One series made drawable, a slice per step of `later`; `then` gets it.
  function drawable(values, logarithmic, later, then) {
    const series = [];
    const slice = () => {
      extendDrawable(series, values, logarithmic, Math.min(values.length, series.length + SERIES_VALUES_PER_STEP));
      if (series.length < values.length) later(slice);
      else then(series);
    };
    slice();
  }

  // The worker's series `plotSeries` for one axis, in steps of their own;
  // `then` gets {input, bands, extent}.
  function makeDrawable(plotSeries, logarithmic, later, then) {
    drawable(plotSeries.input, logarithmic, later, (input) => {
      drawable(plotSeries.bands, logarithmic, later, (bands) => {
        then({input, bands, extent: extent([input, bands])});
      });
    });
  }

  // A step at a band's lower edge that ends at the gap after the band, not
  // at the next band.
  const steppedPath = uPlot.paths.stepped({align: 1, alignGaps: 1});
  const linearPath = uPlot.paths.linear();

  function bandPath(u, seriesIndex, first, last) {
    return (last - first > 4 * u.bbox.width ? linearPath : steppedPath)(u, seriesIndex, first, last);
  }

  // The view over the plot's section: render(result, axis) draws a
  // converted result's series for the axis ('log' or 'linear') once they
  // are drawable (result.drawable[axis]), or clears the plot.
  function view(byId) {
    const section = byId('plot-section');
    const container = byId('plot');
    const saveLink = byId('plot-download');
    let plot = null;
    let plotWidth = 0;
    let drawn = {result: null, axis: null};

    function clear() {
      if (plot) plot.destroy();
      plot = null;
      drawn = {result: null, axis: null};
      container.textContent = '';
    }

    function draw(result, series, logarithmic) {
      const {input, bands, extent: [low, high]} = series;
      const {x} = result.plot;
      const yRange = amplitudeRange(low, high, logarithmic);
      const xRange = frequencyRange(x);
      // The zoom stays when the axis changes.
      const zoom = plot && drawn.result === result ? [plot.scales.x.min, plot.scales.x.max] : null;
      const zoomed = zoom && (zoom[0] > xRange[0] || zoom[1] < xRange[1]);
      if (plot) plot.destroy();
      container.replaceChildren();
      const axisColour = '#333';
      const amplitude = (value) => (logarithmic ? 10 ** value : value);
      const legendValue = (u, value) => (value == null || !Number.isFinite(value) ? '–' : legendNumber(amplitude(value)));
      const frequencyValue = (u, value) => (value == null || !Number.isFinite(value) ? '–' : legendNumber(value));
      const width = Math.max(NARROWEST, plotWidth || container.clientWidth);
      const whole = [x, input, bands];
      // Null while the plot is made: its first scales are those of the data given.
      let thinnedFor = null;
      const options = {
        width,
        height: HEIGHT,
        scales: {
          x: {time: false, range: (u, min, max) => (min < max ? [min, max] : xRange)},
          y: {range: () => yRange},
        },
        axes: [
          // uPlot's own numbers follow the browser's language (1.000 Hz in
          // German): the axes get the page's one fixed formatting instead.
          {label: 'frequency (Hz)', stroke: axisColour,
            values: (u, splits) => splits.map((value) => (value == null ? '' : axisNumber(value)))},
          {label: 'amplitude (EU RMS)', stroke: axisColour, size: 70,
            // Whole decades on a logarithmic axis.
            incrs: logarithmic ? [1, 2, 5, 10, 20, 50, 100, 200] : undefined,
            values: (u, splits) => splits.map((value) => (value == null ? '' : axisNumber(amplitude(value))))},
        ],
        series: [
          {label: 'frequency (Hz)', value: frequencyValue},
          {label: 'input points (as RMS)', stroke: SERIES_COLOURS[0], width: 1, points: {show: false}, spanGaps: true,
            value: legendValue},
          {label: 'bands (output)', stroke: SERIES_COLOURS[1], width: 1.5, points: {show: false}, paths: bandPath,
            value: legendValue},
        ],
        cursor: {drag: {x: true, y: false}},
        hooks: {setScale: [(u, key) => {
          if (key !== 'x') return;
          // The frequencies in view, for scripts that drive the page.
          container.dataset.frequencies = `${u.scales.x.min} ${u.scales.x.max}`;
          const range = `${u.scales.x.min} ${u.scales.x.max} ${u.bbox.width}`;
          if (thinnedFor === null || range === thinnedFor) return;
          thinnedFor = range;
          u.setData(thinned(whole, u.scales.x.min, u.scales.x.max, u.bbox.width), false);
        }]},
      };
      const [from, to] = zoomed ? zoom : xRange;
      const columns = width * (window.devicePixelRatio || 1);
      plot = new uPlot(options, thinned(whole, from, to, columns), container);
      thinnedFor = `${plot.scales.x.min} ${plot.scales.x.max} ${plot.bbox.width}`;
      if (zoomed) plot.setScale('x', {min: zoom[0], max: zoom[1]});
      saveLink.download = corvalenDownloads.besideOutput(result.sent.outputName, '_plot.png');
    }

    function render(result, axis) {
      const shows = result !== null && result.converted && result.report.records > 0;
      section.hidden = !shows;
      if (!shows) {
        if (drawn.result !== null || plot) clear();
        return;
      }
      const series = result.drawable[axis];
      if (!series || (drawn.result === result && drawn.axis === axis)) return;
      draw(result, series, axis === 'log');
      drawn = {result, axis};
    }

    // The plot as a PNG file: the canvas on white, with the series' names.
    function save(event) {
      event.preventDefault();
      if (!plot) return;
      const source = plot.ctx.canvas;
      const ratio = source.width / plot.width;
      const legend = Math.round(28 * ratio);
      const canvas = document.createElement('canvas');
      canvas.width = source.width;
      canvas.height = source.height + legend;
      const context = canvas.getContext('2d');
      context.fillStyle = '#fff';
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.font = `${Math.round(14 * ratio)}px sans-serif`;
      context.textBaseline = 'middle';
      let left = Math.round(10 * ratio);
      plot.series.slice(1).forEach((series, index) => {
        context.fillStyle = SERIES_COLOURS[index];
        context.fillRect(left, legend / 2 - ratio, Math.round(18 * ratio), Math.max(2, Math.round(2 * ratio)));
        left += Math.round(24 * ratio);
        context.fillStyle = '#333';
        context.fillText(series.label, left, legend / 2);
        left += context.measureText(series.label).width + Math.round(24 * ratio);
      });
      context.drawImage(source, 0, legend);
      const name = event.currentTarget.download;
      canvas.toBlob((blob) => {
        if (!blob) return;
        const url = URL.createObjectURL(blob);
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        link.hidden = true;
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
      }, 'image/png');
    }

    saveLink.addEventListener('click', save);
    new ResizeObserver((entries) => {
      const width = Math.floor(entries[0].contentRect.width);
      if (width <= 0 || width === plotWidth) return;
      plotWidth = width;
      // In a task of its own: a plot resized inside the observer's report
      // would change what the observer watches while it reports (WebKit then
      // throws a resize-loop error).
      setTimeout(() => {
        if (plot) plot.setSize({width: Math.max(NARROWEST, plotWidth), height: HEIGHT});
      }, 0);
    }).observe(container);

    return {render};
  }

  return {makeDrawable, view};
})();
