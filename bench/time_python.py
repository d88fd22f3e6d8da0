#!/usr/bin/env python3
"""Times the Python package on the largest input: its reader against np.loadtxt, its conversion against the program.

Four timings and the program's whole run take turns, so that a machine
whose speed drifts slows all alike; each ratio is taken turn by turn and
its median printed, with each timing's median:

- read_spectrum and np.loadtxt on the largest input as generate_largest.py
  writes it (the analyser's layout), and again as numpy's savetxt writes it
  by default (--numpy: "%.18e", every number 19 digits long);
- read_spectrum with delimiter="auto" on the same file, which recognises
  it as plain, and on the same numbers written as a German spreadsheet
  saves them (semicolons, decimal commas), against the plain reading;
- convert at the program's resolution for that input, 0.05 Hz, timed
  around the call, against the program's whole run (started, answered on
  standard input, its console text sent to /dev/null, waited for) on the
  same file with the same answers; both outputs must be the same bytes.

Last it says which of the package's aims the medians meet: read_spectrum
at least 4 times as fast as np.loadtxt (8 times in %.18e), and convert no
slower than the program's whole run.

The package must be importable (run this with the interpreter of the
virtual environment it is installed in), and the program built.

Usage: bench/time_python.py [build folder with the program] [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np

import corvalen

HERE = os.path.dirname(os.path.abspath(__file__))
ANSWERS = b"largest.txt\n2\n1\n0.05\nprogram_out.txt\n"
PLAIN = dict(header_lines=2, amplitude="peak")
AUTO = dict(header_lines=2, amplitude="peak", delimiter="auto")


def seconds(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def program_run(program, work):
    """The program's whole run, as time_largest.py times it; its output file is removed first, untimed."""
    output = os.path.join(work, "program_out.txt")
    if os.path.exists(output):
        os.remove(output)
    start = time.perf_counter()
    with open(os.devnull, "wb") as devnull:
        subprocess.run([program], input=ANSWERS, stdout=devnull, cwd=work, check=True, start_new_session=True)
    return time.perf_counter() - start


def convert_call(work):
    output = os.path.join(work, "package_out.txt")
    if os.path.exists(output):
        os.remove(output)
    return seconds(lambda: corvalen.convert(os.path.join(work, "largest.txt"), output, header_lines=2,
                                            amplitude="peak", resolution=0.05))


def main() -> None:
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    program = os.path.join(build, "corvalen")
    if not os.access(program, os.X_OK):
        sys.exit("%s is missing: build the program first" % program)
    warnings.simplefilter("error")  # the largest input reads and converts without a warning
    with tempfile.TemporaryDirectory(prefix="corvalen-python-bench-") as work:
        analyser = os.path.join(work, "largest.txt")
        numpy_text = os.path.join(work, "largest_numpy.txt")
        subprocess.run([sys.executable, os.path.join(HERE, "generate_largest.py"), analyser], check=True)
        subprocess.run([sys.executable, os.path.join(HERE, "generate_largest.py"), numpy_text, "--numpy"],
                       check=True)
        semicolons = os.path.join(work, "largest_semicolons.txt")
        with open(analyser, "rb") as plain, open(semicolons, "wb") as export:
            header = b"".join(plain.readline() for _ in range(2))
            export.write(header + plain.read().replace(b".", b",").replace(b"\t", b";"))
        timings = {
            "np.loadtxt": lambda: seconds(lambda: np.loadtxt(analyser, skiprows=2)),
            "read_spectrum": lambda: seconds(lambda: corvalen.read_spectrum(analyser, **PLAIN)),
            "np.loadtxt %.18e": lambda: seconds(lambda: np.loadtxt(numpy_text, skiprows=2)),
            "read_spectrum %.18e": lambda: seconds(lambda: corvalen.read_spectrum(numpy_text, **PLAIN)),
            "read_spectrum auto": lambda: seconds(lambda: corvalen.read_spectrum(analyser, **AUTO)),
            "read_spectrum auto, semicolons": lambda: seconds(lambda: corvalen.read_spectrum(semicolons, **AUTO)),
            "convert": lambda: convert_call(work),
            "program": lambda: program_run(program, work),
        }
        times = {name: [] for name in timings}
        for timing in timings.values():  # warm the page cache, the program and the allocator
            timing()
        with open(os.path.join(work, "package_out.txt"), "rb") as package, \
                open(os.path.join(work, "program_out.txt"), "rb") as own:
            if package.read() != own.read():
                sys.exit("convert and the program wrote different bytes")
        for _ in range(runs):
            for name, timing in timings.items():
                times[name].append(timing())

    def ratio(slow, fast):
        return statistics.median(a / b for a, b in zip(times[slow], times[fast]))

    print("runs:                         %d interleaved turns" % runs)
    for name, values in times.items():
        print("%-29s %.1f ms (median)" % (name + ":", 1000 * statistics.median(values)))
    print("np.loadtxt / read_spectrum:   %.1f (median of turns)" % ratio("np.loadtxt", "read_spectrum"))
    print("the same, %%.18e:              %.1f" % ratio("np.loadtxt %.18e", "read_spectrum %.18e"))
    print("auto / plain reading:         %.2f" % ratio("read_spectrum auto", "read_spectrum"))
    print("the same, semicolons:         %.2f" % ratio("read_spectrum auto, semicolons", "read_spectrum"))
    print("convert / program's run:      %.2f" % ratio("convert", "program"))
    aims = [("read_spectrum 4 times np.loadtxt", ratio("np.loadtxt", "read_spectrum") >= 4.0),
            ("8 times in %.18e", ratio("np.loadtxt %.18e", "read_spectrum %.18e") >= 8.0),
            ("convert no slower than the program", ratio("convert", "program") <= 1.0)]
    print("aims:                         " + "; ".join("%s: %s" % (aim, "met" if met else "MISSED") for aim, met in aims))


if __name__ == "__main__":
    main()
