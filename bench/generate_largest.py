#!/usr/bin/env python3
"""Writes the largest input the program accepts: 199,999 peak amplitudes at 0.05 Hz spacing.

Two header lines, then one "frequency amplitude" pair per line from 0.05 Hz
to 9999.95 Hz. The amplitudes come from a fixed seed, so every run of this
script writes the same bytes and timings on different days compare.

Usage: generate_largest.py [PATH] [--format NAME] [--numpy]

The same points can be written the way other tools write numbers, which is
what decides how the reader converts them (bench/README.md has the figures):

  largest     "%.2f\\t%.6e", the default: the benchmarks' own file
  analyser    "%.5f %.6e", as spectrum analysers export
  numpy       "%.18e" for both columns, numpy's savetxt default (--numpy)
  repr        Python's and pandas' repr, the shortest text that reads back
  g15         "%.15g", as MATLAB's writematrix
  g9          "%.9g"
  tiny        amplitudes near 1e-23, "%.6e"
  near-limit  amplitudes near 1e-303, "%.3e"
  subnormal   amplitudes below 2.2e-308, the subnormal doubles, "%.6e"
  halfway     amplitudes a hair below points halfway between two subnormal
              doubles, 340 significant digits each, which only the
              conversion's exact step can decide: its worst case
"""
import random
import sys

# name: (frequency format, amplitude format, amplitude scale)
FORMATS = {
    "largest": ("%.2f", "\t%.6e", 1.0),
    "analyser": ("%.5f", " %.6e", 1.0),
    "numpy": ("%.18e", " %.18e", 1.0),
    "repr": (None, " ", 1.0),
    "g15": ("%.15g", " %.15g", 1.0),
    "g9": ("%.9g", " %.9g", 1.0),
    "tiny": ("%.2f", " %.6e", 1e-23),
    "near-limit": ("%.2f", " %.3e", 1e-303),
    "subnormal": ("%.2f", " %.6e", 1e-310),
    "halfway": ("%.2f", " ", None),
}

# The digits of 5^1075, which times an odd 2m + 1 are the digits of the
# halfway point (2m + 1) * 2^-1075 between the subnormals m and m + 1.
FIVE_TO_1075 = 5 ** 1075


def halfway_text(significand: int) -> str:
    digits = str((2 * significand + 1) * FIVE_TO_1075)
    return "0.%se%d" % (digits[:340], len(digits) - 1075)


def main() -> None:
    arguments = sys.argv[1:]
    if "-h" in arguments or "--help" in arguments:
        print(__doc__)
        return
    if any(argument.startswith("-") and argument not in ("--numpy", "--format") for argument in arguments):
        sys.exit("unknown option; usage: generate_largest.py [PATH] [--format NAME] [--numpy]")
    name = "largest"
    if "--numpy" in arguments:
        arguments.remove("--numpy")
        name = "numpy"
    if "--format" in arguments:
        at = arguments.index("--format")
        name = arguments[at + 1]
        del arguments[at:at + 2]
    if name not in FORMATS:
        sys.exit("unknown format %s; known: %s" % (name, ", ".join(FORMATS)))
    path = arguments[0] if arguments else "largest.txt"
    frequency_format, amplitude_format, scale = FORMATS[name]
    rng = random.Random(20031914)
    lines = ["Generated spectrum, 0.05 Hz resolution\n", "Frequency (Hz)  Amplitude (EU peak)\n"]
    for i in range(1, 200000):
        frequency = i * 0.05
        amplitude = rng.uniform(1e-6, 2.0)
        if scale is None:
            significand = int(amplitude * 2 ** 51)
            lines.append(frequency_format % frequency + amplitude_format + halfway_text(significand) + "\n")
        elif frequency_format is None:
            lines.append(repr(frequency) + amplitude_format + repr(amplitude * scale) + "\n")
        else:
            lines.append(frequency_format % frequency + amplitude_format % (amplitude * scale) + "\n")
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
