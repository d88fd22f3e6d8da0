#!/usr/bin/env python3
"""Times the command line corvalen-folder on copies of the largest input: one thread, two, and the package's own calls.

A folder holds copies of the largest input (generate_largest.py writes one,
which is copied, 200 times by default), converted at 10 Hz by default. Each
turn times, one after the other, so that a machine whose speed drifts slows
all alike, a conversion of the folder into an output folder of its own,
emptied first (untimed), as a user converts into a new folder:

- the package's own ``corvalen.convert`` on every file, in this process,
  timed around each call and summed: the work alone;
- the command's ``main()`` with ``--jobs 1`` and with ``--jobs 2``, called
  in this process: all that the command does once the interpreter has
  started and imported the package (finding the files, naming and checking
  the outputs, converting, renaming, saying);
- the command ``python -m corvalen FOLDER --jobs 1`` and ``--jobs 2``, its
  whole run as a user starts it (the interpreter's start and the imports
  included), waited for.

The ratios of wall times are taken turn by turn and their medians printed,
with each timing's median: two threads against one (the aim: at least 1.7
on two processors) and one thread against the summed calls (the aim: at
most 1.15), for main() and for the whole command; so are the ratios of each
timing's fastest turn, which is the one that other work on a shared machine
slowed least (two threads need both processors free at once). The processor time of
each (a command's from the system's account of its children) shows what
the command adds where other work on the machine stretches the wall times.
The command's start alone (its ``--help``) is timed too. Every output must
be the bytes that convert wrote.

Run it with the interpreter of the virtual environment that the package is
installed in.

Usage: bench/time_cli.py [turns] [files] [resolution]
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import corvalen
from corvalen import command_line

HERE = os.path.dirname(os.path.abspath(__file__))


def fresh(output):
    """An output folder of a new run, as a user converts into a folder: the last turn's outputs removed, untimed."""
    shutil.rmtree(output, ignore_errors=True)


def summed_calls(folder, names, output, resolution):
    """The wall and processor seconds of convert's calls, each timed around the call, summed."""
    fresh(output)
    os.mkdir(output)
    wall = processor = 0.0
    for name in names:
        target = os.path.join(output, name.replace(".txt", "_%shz.txt" % resolution))
        start, start_processor = time.perf_counter(), time.process_time()
        corvalen.convert(os.path.join(folder, name), target, amplitude="peak", resolution=float(resolution),
                         header_lines=2)
        wall += time.perf_counter() - start
        processor += time.process_time() - start_processor
    return wall, processor


def run(arguments):
    """The wall and processor seconds of a command's whole run, started and waited for."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run([sys.executable, "-m", "corvalen", *arguments], stdout=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def in_process(folder, output, resolution, jobs):
    """The wall and processor seconds of the command's main() called here, where the interpreter has started and
    the package is imported: the command's own work, with its standard error on /dev/null, as off a terminal."""
    fresh(output)
    arguments = [folder, "--output", output, "--amplitude", "peak", "--resolution", resolution, "--header-lines", "2",
                 "--jobs", str(jobs)]
    with open(os.devnull, "w") as devnull:
        stderr, sys.stderr = sys.stderr, devnull
        try:
            start, start_processor = time.perf_counter(), time.process_time()
            if command_line.main(arguments) != 0:
                sys.exit("the command failed in this process")
            return time.perf_counter() - start, time.process_time() - start_processor
        finally:
            sys.stderr = stderr


def command(folder, output, resolution, jobs):
    fresh(output)
    return run([folder, "--output", output, "--amplitude", "peak", "--resolution", resolution, "--header-lines", "2",
                "--jobs", str(jobs)])


def main() -> None:
    turns = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    resolution = sys.argv[3] if len(sys.argv) > 3 else "10"
    with tempfile.TemporaryDirectory(prefix="corvalen-cli-bench-") as work:
        folder = os.path.join(work, "spectra")
        os.mkdir(folder)
        largest = os.path.join(work, "largest.txt")
        subprocess.run([sys.executable, os.path.join(HERE, "generate_largest.py"), largest], check=True)
        names = ["spectrum%03d.txt" % number for number in range(count)]
        for name in names:
            shutil.copyfile(largest, os.path.join(folder, name))
        outputs = {name: os.path.join(work, name) for name in ("calls", "main1", "main2", "jobs1", "jobs2")}
        timings = {
            "calls": lambda: summed_calls(folder, names, outputs["calls"], resolution),
            "main1": lambda: in_process(folder, outputs["main1"], resolution, 1),
            "main2": lambda: in_process(folder, outputs["main2"], resolution, 2),
            "jobs1": lambda: command(folder, outputs["jobs1"], resolution, 1),
            "jobs2": lambda: command(folder, outputs["jobs2"], resolution, 2),
            "start": lambda: run(["--help"]),  # the interpreter's start and the imports alone
        }
        for timing in timings.values():  # warm the page cache and the allocator
            timing()
        for name in names:
            output = name.replace(".txt", "_%shz.txt" % resolution)
            with open(os.path.join(outputs["calls"], output), "rb") as own:
                expected = own.read()
            for jobs in ("main1", "main2", "jobs1", "jobs2"):
                with open(os.path.join(outputs[jobs], output), "rb") as written:
                    if written.read() != expected:
                        sys.exit("the command (%s) and convert wrote different bytes for %s" % (jobs, name))
        times = {name: [] for name in timings}
        for _ in range(turns):
            for name, timing in timings.items():
                times[name].append(timing())

    def ratio(slow, fast, which=0):
        return statistics.median(a[which] / b[which] for a, b in zip(times[slow], times[fast]))

    print("files:                        %d copies of the largest input, at %s Hz" % (count, resolution))
    print("turns:                        %d interleaved" % turns)
    for name, label in (("calls", "convert calls, summed"), ("main1", "main(), --jobs 1"),
                        ("main2", "main(), --jobs 2"), ("jobs1", "command, --jobs 1"),
                        ("jobs2", "command, --jobs 2"), ("start", "command's start (--help)")):
        walls = [wall for wall, _ in times[name]]
        print("%-29s %.3f s (median; min %.3f, max %.3f), processor %.3f s" % (
            label + ":", statistics.median(walls), min(walls), max(walls),
            statistics.median(processor for _, processor in times[name])))
    def fastest(slow, fast):
        return min(wall for wall, _ in times[slow]) / min(wall for wall, _ in times[fast])

    print("ratios (the aims: 1.7 or more; 1.15 or less):  median of the turns'  of the fastest turns")
    for slow, fast, label in (("main1", "main2", "main(): --jobs 1 / --jobs 2"),
                              ("main1", "calls", "main(): --jobs 1 / calls"),
                              ("jobs1", "jobs2", "command: --jobs 1 / --jobs 2"),
                              ("jobs1", "calls", "command: --jobs 1 / calls")):
        print("  %-44s %.2f %21.2f" % (label, ratio(slow, fast), fastest(slow, fast)))
    print("  command: --jobs 1 / calls, processor time    %.2f" % ratio("jobs1", "calls", 1))
    print("load average at the end:          %s" % " ".join("%.1f" % load for load in os.getloadavg()))


if __name__ == "__main__":
    main()
