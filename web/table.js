// The table of band records, drawing only the rows in view, and its copy as tab-separated text.
//
// Why it is shaped so:
// - Each row shows a record as the output file writes it: the table reads
//   the program's output bytes, where record i follows the i-th line feed,
//   and never formats a number itself.
// - The largest output has 199,999 records: the table draws only the rows
//   in view, with spacers above and below that keep the scroll bar true.
//   The rows' height is the browser's, from the fonts it has, told after
//   the browser's own layout, so that no step waits for one.
// - The copy is made a slice of records per step, ahead of the click on
//   Copy, so that the click can hand it over at once.
'use strict';

const corvalenTable = (() => {
  const {plural, count, decode, WHITE_SPACE} = typeof corvalenWords !== 'undefined' ? corvalenWords : require('./words.js');

  const EXTRA_ROWS = 10;
  const COPY_RECORDS_PER_STEP = 5000;
  const COPY_HEADING = '#\tBand centre (Hz)\tAmplitude (EU RMS)\n';

  // Where each of the first `records` line feeds of the output stands:
  // record i begins at the i-th and ends before the next.
  function recordEnds(bytes, records) {
    const positions = new Uint32Array(records);
    let n = 0;
    // indexOf searches in the browser's own code, many times faster than a loop here.
    for (let i = bytes.indexOf(10); i >= 0 && n < records; i = bytes.indexOf(10, i + 1)) positions[n++] = i;
    return positions;
  }

  // Record i's fields as the output file writes them: centre and amplitude.
  function recordFields(output, ends, i) {
    const text = decode(output, ends[i] + 1, i + 1 < ends.length ? ends[i + 1] : output.length);
    return text.trim().split(WHITE_SPACE);
  }

  // The copy's rows of the records from `first` up to `end`, numbered from 1.
  function copyRows(output, ends, first, end) {
    const last = end < ends.length ? ends[end] : output.length;
    const lines = decode(output, ends[first] + 1, last).split('\n');
    const rows = new Array(lines.length);
    for (let k = 0; k < lines.length; k++) {
      const [centre, amplitude] = lines[k].trim().split(WHITE_SPACE);
      rows[k] = `${first + k + 1}\t${centre}\t${amplitude}\n`;
    }
    return rows.join('');
  }

  // The whole copy of `result`'s records, a slice per step of `later`;
  // `then` gets it, unless `stillShown()` says that the result has gone.
  function makeCopy(result, later, stillShown, then) {
    const pieces = [COPY_HEADING];
    const ends = result.recordEnds;
    let next = 0;
    const slice = () => {
      if (!stillShown()) return;
      const end = Math.min(ends.length, next + COPY_RECORDS_PER_STEP);
      pieces.push(copyRows(result.output, ends, next, end));
      next = end;
      if (next < ends.length) later(slice);
      else then(pieces.join(''));
    };
    slice();
  }

  // Puts `text` on the clipboard; a promise of what the page then says.
  function copy(text, rows) {
    const done = `Copied the ${plural(rows, 'row', 'rows')} of the table.`;
    const bySelection = () => {
      const area = document.createElement('textarea');
      area.value = text;
      area.setAttribute('readonly', '');
      area.className = 'offscreen';
      document.body.append(area);
      area.select();
      const copied = document.execCommand('copy');
      area.remove();
      return copied ? done : 'The browser does not let the page copy: select the console text instead.';
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      return navigator.clipboard.writeText(text).then(() => done, bySelection);
    }
    return Promise.resolve(bySelection());
  }

  function spacer(height) {
    const row = document.createElement('tr');
    row.className = 'spacer';
    row.setAttribute('aria-hidden', 'true');
    const cell = document.createElement('td');
    cell.colSpan = 3;
    row.append(cell);
    row.style.height = height + 'px';
    return row;
  }

  // The view over the table's section: render(result) shows the records of
  // a result whose records were found (result.recordEnds), or none, and its
  // Copy control once the copy is made. `step` runs a measured step.
  function view(byId, step) {
    const section = byId('band-section');
    const scroller = byId('band-scroll');
    const body = byId('band-rows');
    const tableElement = byId('band-table');
    const copyButton = byId('copy-table');
    const copyNote = byId('copy-note');
    // The result whose rows are drawn, or null.
    let shown = null;
    // Until a row has been drawn and measured, the height the style sheet gives.
    let rowHeight = 24;
    // The scroller's height, as the browser last laid it out; until then,
    // more than the style sheet's 20rem.
    let viewHeight = 480;
    // Where the scroller stands, as its last scroll event said.
    let scrolledTo = 0;
    let drawn = '';
    let waiting = false;

    // `top`: where the scroller stands, known without asking the browser to
    // lay the page out first.
    function draw(top = scrolledTo) {
      waiting = false;
      const rows = shown ? shown.recordEnds.length : 0;
      const first = Math.max(0, Math.floor(top / rowHeight) - EXTRA_ROWS);
      const last = Math.min(rows, Math.ceil((top + viewHeight) / rowHeight) + EXTRA_ROWS);
      const key = `${rows}:${first}:${last}:${rowHeight}`;
      if (key === drawn) return;
      drawn = key;
      const fragment = document.createDocumentFragment();
      if (first > 0) fragment.append(spacer(first * rowHeight));
      for (let i = first; i < last; i++) {
        const row = document.createElement('tr');
        row.setAttribute('aria-rowindex', String(i + 2));
        // Stripes by record number, wherever the drawn rows begin.
        if (i % 2 === 1) row.className = 'striped';
        const [centre, amplitude] = recordFields(shown.output, shown.recordEnds, i);
        for (const text of [String(i + 1), centre, amplitude]) {
          const cell = document.createElement('td');
          cell.textContent = text;
          row.append(cell);
        }
        fragment.append(row);
      }
      if (last < rows) fragment.append(spacer((rows - last) * rowHeight));
      body.replaceChildren(fragment);
      const sample = body.querySelector('tr:not(.spacer)');
      if (sample) rowSize.observe(sample);
    }

    // The rows placed again where the browser's row height differs.
    const rowSize = new ResizeObserver((entries) => {
      rowSize.disconnect();
      const height = entries[0].target.getBoundingClientRect().height;
      if (height > 0 && Math.abs(height - rowHeight) > 0.01) {
        rowHeight = height;
        drawn = '';
        drawSoon();
      }
    });

    // Polled with a timer, not an animation frame, which a page in the
    // background may never get.
    function drawSoon() {
      if (waiting) return;
      waiting = true;
      setTimeout(() => step(function drawRows() {
        draw();
      }), 0);
    }

    new ResizeObserver((entries) => {
      const height = entries[0].contentRect.height;
      if (height > 0 && height !== viewHeight) {
        viewHeight = height;
        drawSoon();
      }
    }).observe(scroller);

    scroller.addEventListener('scroll', () => {
      scrolledTo = scroller.scrollTop;
      drawSoon();
    }, {passive: true});

    function render(result) {
      const found = result && result.recordEnds ? result : null;
      copyButton.disabled = !(found && found.copyText !== null);
      const note = result ? result.copyNote : '';
      if (copyNote.textContent !== note) copyNote.textContent = note;
      if (found === shown) return;
      shown = found;
      const rows = found ? found.recordEnds.length : 0;
      section.hidden = rows === 0;
      byId('band-count').textContent = count(rows);
      tableElement.setAttribute('aria-rowcount', String(rows + 1));
      // Set, not read: a hidden scroller keeps no place, and a shown one
      // may keep the last result's.
      scroller.scrollTop = 0;
      scrolledTo = 0;
      drawn = '';
      if (rows === 0) body.replaceChildren();
      else draw(0);
    }

    return {render};
  }

  return {recordEnds, recordFields, copyRows, makeCopy, copy, view};
})();

if (typeof module !== 'undefined') module.exports = corvalenTable;
