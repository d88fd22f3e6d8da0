#!/usr/bin/env python3
"""Times the browser page on the largest input, from Convert to a ready download link, first conversions included, with the Linux program's time beside it.

Usage: bench/time_page.py PAGE LINUX_CORVALEN [loads] [runs]

The page is opened from file:// in headless Chromium and driven as a user
drives it (tests/web/page_driver.py), `loads` times afresh (default 5): each
time it is left idle for a moment, as a user takes one to choose a file,
then the largest input (199,999 points at 0.05 Hz, bench/generate_largest.py)
is chosen and converted `runs` times (default 4) at a resolution of
0.05 Hz. Every conversion counts, the first after each load too: a user
who opens the page to convert one file meets that one. Each time is taken by
the page itself, between its marks at the click on Convert and at the
download link's arrival, so that the browser driver's own delays do not
count. The longest task on the page's thread while it converts, fills its
table, readies its copy and draws its plot is what a user feels as a freeze
(Chromium's own report of long tasks, and the page's measured steps). The
Linux program converts the same file with the same answers as often, in
turn with the page's loads, its wall time taken around the whole process.
Medians are printed, with the extremes, and the ratio of the page's median
to the program's: figures of a shared machine wander.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "web"))

from page_driver import Case, Page, read  # noqa: E402

# How long the page is left after loading before the file is chosen.
IDLE_S = 2.0


def spread(values, unit="ms"):
    return "%.0f %s median (min %.0f, max %.0f)" % (statistics.median(values), unit, min(values), max(values))


def settled(page, seconds=60):
    """Waits until the page has done its steps after a result: the table ready to copy, then a moment more."""
    deadline = time.time() + seconds
    while time.time() < deadline and page.script("return document.getElementById('copy-table').disabled"):
        time.sleep(0.05)
    time.sleep(0.5)


def run_program(program, work, case):
    start = time.perf_counter()
    subprocess.run([program], cwd=work, input=case.answers("out.txt"), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, start_new_session=True, check=True)
    return 1000 * (time.perf_counter() - start)


def main() -> None:
    if len(sys.argv) < 3:
        sys.exit(__doc__.splitlines()[2])
    page_path, program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    loads = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    with tempfile.TemporaryDirectory(prefix="corvalen-page-bench-") as work:
        largest = os.path.join(work, "largest.txt")
        subprocess.run([sys.executable, os.path.join(HERE, "generate_largest.py"), largest], check=True)
        case = Case("the largest input", "largest.txt", read(largest), "2", "Peak", "0.05", "out.txt")
        run_program(program, work, case)  # the page cache holds the file from here on, for both

        downloads = os.path.join(work, "downloads")
        os.mkdir(downloads)
        page = Page(page_path, downloads, os.path.join(work, "netlog.json"))
        native, converted, firsts, freezes = [], [], [], []
        try:
            for _ in range(loads):
                page.open(page.url)
                time.sleep(IDLE_S)
                page.fill(case, largest)
                for run in range(runs):
                    page.script("window.longestTask = 0; performance.clearMeasures('corvalen-step');")
                    page.convert()
                    converted.append(page.conversion_ms())
                    if run == 0:
                        firsts.append(converted[-1])
                    page.wait_for_plot()
                    settled(page)
                    freezes.append(page.script("""
                        const steps = performance.getEntriesByName('corvalen-step').map((entry) => entry.duration);
                        return Math.max(window.longestTask || 0, 0, ...steps);"""))
                    native.append(run_program(program, work, case))
        finally:
            page.close()
        print("page loads:                          %d, %d conversions after each" % (loads, runs))
        print("page, Convert to download link:      " + spread(converted) + ", first conversions included")
        print("page, first conversion after a load: " + spread(firsts))
        print("page, longest task on its thread:    " + spread(freezes))
        print("Linux program, whole run:            " + spread(native))
        print("ratio page / program (medians):      %.2f, first conversions %.2f"
              % (statistics.median(converted) / statistics.median(native),
                 statistics.median(firsts) / statistics.median(native)))


if __name__ == "__main__":
    main()
