// Runs the page's work in steps, each a task of its own and measured as 'corvalen-step'.
//
// Why it is shaped so: a result is shown in steps (the download link and
// the status first, then the table, the log, the copy and the plot), so
// that no step holds the page for long. Each step is measured
// (performance.measure 'corvalen-step', named after its work), in every
// browser, up to the end of the work that it queued as microtasks (the plot
// draws in one), so that the longest can be found.
'use strict';

const corvalenSteps = (() => {
  // Runs `work` now, as a measured step.
  function step(work) {
    const start = performance.now();
    try {
      work();
    } finally {
      queueMicrotask(() => {
        try {
          performance.measure('corvalen-step', {start, end: performance.now(), detail: work.name});
        } catch (error) {
          // A browser that measures only between marks: the page works the same.
        }
      });
    }
  }

  // Runs `work` as a step in a task of its own.
  function later(work) {
    setTimeout(() => step(work), 0);
  }

  return {step, later};
})();
