#!/usr/bin/env python3
"""Times the whole program on the largest input against its I/O floor and against `wc -w`.

The floor (bench/io_floor.cpp) reads the same input whole and writes the
program's own output bytes to a file and to standard output, computing
nothing: what the program takes beyond it is its own work. `LC_ALL=C wc -w`
on the same file is a second yardstick, a plain byte-at-a-time scanner.
The commands run in turn, interleaved, so that a machine whose speed drifts
slows all alike; each ratio is taken pair by pair and its median printed,
with each command's median wall time and the program's peak resident memory.
Standard output goes to /dev/null for all of them. Given a second build
folder, the program built there joins the turns as a baseline, and the
ratio of the two programs is printed too: that is how a change is shown to
cost nothing, on the same machine in the same minutes.

Usage: bench/time_largest.py [build folder with CORVALEN_BENCH=ON] [runs] [baseline build folder]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ANSWERS = b"largest.txt\n2\n1\n0.05\nout.txt\n"


def timed(command, stdin_bytes, cwd, env=None, output=None):
    """Wall seconds and peak resident KiB of one run of command.

    The command's output file, if it names one, is removed first, outside the
    timing: truncating a file whose pages the kernel is still writing back
    waits for the disk, which would time the disk rather than the command.
    """
    if output is not None and os.path.exists(os.path.join(cwd, output)):
        os.remove(os.path.join(cwd, output))
    start = time.perf_counter()
    with open(os.devnull, "wb") as devnull:
        process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=devnull,
                                   stderr=devnull, env=env, start_new_session=True)
        process.stdin.write(stdin_bytes)
        process.stdin.close()
        _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed with status %d" % (command[0], os.waitstatus_to_exitcode(status)))
    return elapsed, usage.ru_maxrss


def main() -> None:
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    baseline = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    program = os.path.join(build, "corvalen")
    floor_program = os.path.join(build, "bench", "corvalen_io_floor")
    for needed in (program, floor_program):
        if not os.access(needed, os.X_OK):
            sys.exit("%s is missing: build with -DCORVALEN_BENCH=ON" % needed)
    with tempfile.TemporaryDirectory(prefix="corvalen-bench-") as work:
        subprocess.run([sys.executable, os.path.join(HERE, "generate_largest.py"),
                        os.path.join(work, "largest.txt")], check=True)
        # The program's own result is what the floor writes.
        timed([program], ANSWERS, work)
        os.replace(os.path.join(work, "out.txt"), os.path.join(work, "expected.txt"))
        commands = {
            "corvalen": ([program], ANSWERS, None, "out.txt"),
            "floor": ([floor_program, "largest.txt", "expected.txt", "floor_out.txt"], b"", None,
                      "floor_out.txt"),
            "wc -w": (["wc", "-w", "largest.txt"], b"", dict(os.environ, LC_ALL="C"), None),
        }
        if baseline is not None:
            commands["baseline"] = ([os.path.join(baseline, "corvalen")],
                                    ANSWERS.replace(b"out.txt", b"baseline_out.txt"), None,
                                    "baseline_out.txt")
        times = {name: [] for name in commands}
        peaks = []
        for name, (command, stdin_bytes, env, output) in commands.items():
            timed(command, stdin_bytes, work, env, output)  # warm the page cache and the binaries
        for _ in range(runs):
            for name, (command, stdin_bytes, env, output) in commands.items():
                elapsed, peak = timed(command, stdin_bytes, work, env, output)
                times[name].append(elapsed)
                if name == "corvalen":
                    peaks.append(peak)
        for output in ["out.txt"] + (["baseline_out.txt"] if baseline is not None else []):
            with open(os.path.join(work, "expected.txt"), "rb") as a, \
                    open(os.path.join(work, output), "rb") as b:
                if a.read() != b.read():
                    sys.exit("%s differs from the program's first output" % output)

        def ratio(other):
            pairs = [p / o for p, o in zip(times["corvalen"], times[other])]
            return "%.2f (median of pairs; min %.2f, max %.2f)" % (
                statistics.median(pairs), min(pairs), max(pairs))

        print("runs:              %d interleaved turns of %d commands" % (runs, len(commands)))
        for name in commands:
            print("%-18s %.1f ms (median wall)" % (name + ":", 1000 * statistics.median(times[name])))
        print("ratio to floor:    " + ratio("floor"))
        print("ratio to wc -w:    " + ratio("wc -w"))
        if baseline is not None:
            print("ratio to baseline: " + ratio("baseline"))
        print("peak memory:       %.1f MiB" % (max(peaks) / 1024.0))


if __name__ == "__main__":
    main()
