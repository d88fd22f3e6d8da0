#!/usr/bin/env python3
"""Writes the largest input the program accepts: 199,999 peak amplitudes at 0.05 Hz spacing.

Two header lines, then one "frequency amplitude" pair per line from 0.05 Hz
to 9999.95 Hz. The amplitudes come from a fixed seed, so every run of this
script writes the same bytes and timings on different days compare.

Usage: generate_largest.py [PATH] [--numpy]. With --numpy the same points
are written as numpy's savetxt writes them by default, "%.18e" for both
columns: 19 significant digits, more than the conversion's shortcut takes,
so every number takes its exact path.
"""
import random
import sys


def main() -> None:
    arguments = [argument for argument in sys.argv[1:] if argument != "--numpy"]
    path = arguments[0] if arguments else "largest.txt"
    line = "%.18e %.18e\n" if "--numpy" in sys.argv[1:] else "%.2f\t%.6e\n"
    rng = random.Random(20031914)
    lines = ["Generated spectrum, 0.05 Hz resolution\n", "Frequency (Hz)  Amplitude (EU peak)\n"]
    for i in range(1, 200000):
        lines.append(line % (i * 0.05, rng.uniform(1e-6, 2.0)))
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
