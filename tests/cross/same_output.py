#!/usr/bin/env python3
"""Runs the program built another way (for another processor, under its emulator, or with another standard library) and checks that it writes the bytes of the build machine's program.

Usage: same_output.py [--emulator qemu-ARCH] --program corvalen --examples DIR
                      [--reference NATIVE_CORVALEN --generator generate_largest.py]

Why it is shaped so: the output is promised to be the same to the byte on
every processor and with every standard library, so the checks compare whole
files and the whole console text, not values. The example has its expected output in the repository;
the largest input (199,999 points, every band of the finest grid) has none,
so there the build machine's own program, run on the same input beside it,
is the reference. Both programs run in a session of their own with answers
from a pipe: without a controlling terminal the final key wait ends at once.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# qemu runs the largest input in a few seconds; a hung run must still end.
RUN_LIMIT_S = 300


def run(command, folder, answers):
    """The console bytes of one run; a failing status fails the check."""
    finished = subprocess.run(command, cwd=folder, input=answers, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, start_new_session=True, timeout=RUN_LIMIT_S,
                              check=False)
    if finished.returncode != 0:
        sys.exit("%s ended with status %d: %s" % (" ".join(command), finished.returncode,
                                                 finished.stderr.decode(errors="replace")))
    return finished.stdout


def read(path):
    with open(path, "rb") as source:
        return source.read()


def expect_same(what, actual, expected):
    if actual == expected:
        return True
    at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
    print("DIFFERENT: %s (%d bytes against %d; first difference at byte %d: %r against %r)"
          % (what, len(actual), len(expected), at, actual[max(0, at - 40):at + 40],
             expected[max(0, at - 40):at + 40]))
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator")
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--reference")
    parser.add_argument("--generator")
    args = parser.parse_args()
    target = ([args.emulator] if args.emulator else []) + [os.path.abspath(args.program)]
    same = True
    with tempfile.TemporaryDirectory(prefix="corvalen-cross-") as work:
        example = os.path.join(work, "example")
        shutil.copytree(args.examples, example)
        answers = read(os.path.join(example, "answers.txt"))
        console = run(target, example, answers)
        same &= expect_same("the example's output file",
                            read(os.path.join(example, "machine_spectrum_10hz.txt")),
                            read(os.path.join(example, "expected_machine_spectrum_10hz.txt")))
        if args.reference:
            native_example = os.path.join(work, "native-example")
            shutil.copytree(args.examples, native_example)
            same &= expect_same("the example's console text", console,
                                run([os.path.abspath(args.reference)], native_example, answers))

            subprocess.run([sys.executable, args.generator, os.path.join(work, "largest.txt")], check=True)
            largest_answers = b"largest.txt 2 1 0.05 out.txt\n"
            console = run(target, work, largest_answers)
            target_output = read(os.path.join(work, "out.txt"))
            os.remove(os.path.join(work, "out.txt"))
            native_console = run([os.path.abspath(args.reference)], work, largest_answers)
            same &= expect_same("the largest input's output file", target_output,
                                read(os.path.join(work, "out.txt")))
            same &= expect_same("the largest input's console text", console, native_console)
            if len(target_output) < 1000000:
                sys.exit("the largest input's output is %d bytes, too short to be the whole grid"
                         % len(target_output))
    if not same:
        sys.exit(1)
    print("same bytes as the build machine's program" if args.reference else "the example's expected bytes")


if __name__ == "__main__":
    main()
