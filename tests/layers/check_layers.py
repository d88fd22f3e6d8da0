#!/usr/bin/env python3
"""Checks the direction of the layers and that only the platform seam talks to the operating system.

The build links numtext <- rebin <- platform <- console, and the Python
package's bindings on the platform, but a header of a higher layer could
still be included from a lower one, and a system call could creep into pure
code; neither would fail to compile. This check reads every C++ source file
of the layers and fails on:
  - an include of a project header from a higher layer (numtext may include
    numtext only; rebin numtext and rebin; platform those and its own;
    console all four; web, the program's entry point in the browser page,
    all five; python, the Python package's bindings, numtext, rebin, platform
    and its own files, never the console);
  - an include of platform/file_handles.h, the handle functions that each
    platform's file defines under the file types, from outside platform/:
    the rest of the code reaches files only through platform.h;
  - outside the one seam, platform/platform_*.cpp, one file per operating
    system under both the program and the package: an include of an
    operating-system or C I/O header, or a call to a descriptor, signal or
    terminal function by its global or standard name. The platform's shared
    files (the file types and standard streams, written once over the handle
    functions, and the key wait's decoding) are held to that like any other
    code.

Usage: check_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

LAYERS = {"numtext": {"numtext"}, "rebin": {"numtext", "rebin"}, "platform": {"numtext", "rebin", "platform"},
          "console": {"numtext", "rebin", "platform", "console"},
          "web": {"numtext", "rebin", "platform", "console", "web"},
          "python": {"numtext", "rebin", "platform", "python"}}
SEAM = re.compile(r"platform/platform_\w+\.cpp")

SYSTEM_HEADERS = re.compile(
    r'#include\s*<(unistd\.h|fcntl\.h|termios\.h|poll\.h|signal\.h|csignal|dirent\.h|sys/[^>]*|'
    r'windows\.h|io\.h|conio\.h|cstdio|stdio\.h|fstream|iostream)>')
# Called by their global or standard names; without the headers above, a bare
# call would not compile.
SYSTEM_CALLS = re.compile(
    r'(?<![\w])(::|std::)(open|read|write|close|fstat|stat|lseek|signal|sigaction|raise|'
    r'tcgetattr|tcsetattr|mmap|madvise|fopen|printf|fprintf|puts|system|getenv)\s*\(')
PROJECT_INCLUDE = re.compile(r'#include\s*"([a-z]+)/[^"]+"')
PLATFORM_PRIVATE = re.compile(r'#include\s*"platform/file_handles\.h"')


def code_only(line: str) -> str:
    """The line without a // comment or string literals, so prose cannot trip the check."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    return line.split("//", 1)[0]


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    problems = []
    for layer, allowed in LAYERS.items():
        for path in sorted([*(root / layer).glob("*.h"), *(root / layer).glob("*.cpp")]):
            seam = SEAM.fullmatch(path.relative_to(root).as_posix()) is not None
            for number, line in enumerate(path.read_text().splitlines(), 1):
                where = f"{path.relative_to(root)}:{number}"
                included = PROJECT_INCLUDE.search(line)
                if included and included.group(1) not in allowed:
                    problems.append(f"{where}: {layer} includes the higher layer {included.group(1)}")
                if layer != "platform" and PLATFORM_PRIVATE.search(line):
                    problems.append(f"{where}: the platform's private header outside platform/: {line.strip()}")
                if seam:
                    continue
                if SYSTEM_HEADERS.search(line):
                    problems.append(f"{where}: system header outside the platform seam: {line.strip()}")
                code = code_only(line)
                if SYSTEM_CALLS.search(code):
                    problems.append(f"{where}: system call outside the platform seam: {line.strip()}")
    for problem in problems:
        print(problem)
    if not problems:
        print("the layers and the platform seam hold")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
