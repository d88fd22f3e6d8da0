#!/usr/bin/env python3
"""Checks the README's two Set up commands: the first builds the program alone on a fresh clone and starts it; the second is the one CI runs.

Usage: check_run_command.py [SOURCE_DIR]   (default: the repository this file is in)

Why it is shaped so: a new user's first minute is the README's first command
on a fresh clone, so the check takes that command from README.md as it
stands and runs it where nothing has been built: in a copy of the files a
clone would hold (tracked files, and new files that are not ignored, as they
are in the working tree, so that an edit is checked before it is
committed). It then looks at what the build left: the program and no other
executable, since every test program built there is time the user waits.
The program is started as the command starts it, with no answers and no
terminal, and must reach the first question. The build must take under a
minute on the machine that runs the check, with a wide margin for a busy
one.

The second command must turn the tests back on in the same folder, since a
build folder keeps the choice of its last configure: its configure step is
run after the first command's build, and the folder must then hold the
tests. Building them is left to CI's own run of that command, which this
check finds in .ci/run, word for word.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

BUILD_LIMIT_S = 60
FIRST_QUESTION = b"\n Please enter the input filename. \n"

failures = []


def fail(message: str):
    print("FAIL:", message, file=sys.stderr)
    failures.append(message)


def set_up_commands(readme: str):
    """The run command and the test command: the code lines of the Set up section."""
    section = re.search(r"^## Set up\n(.*?)^## ", readme, re.MULTILINE | re.DOTALL)
    if not section:
        sys.exit("README.md has no Set up section")
    commands = [line[4:] for line in section.group(1).splitlines() if line.startswith("    ") and line.strip()]
    run = [c for c in commands if "ctest" not in c]
    test = [c for c in commands if "ctest" in c]
    if len(run) != 1 or len(test) != 1:
        sys.exit(f"the Set up section should hold one run command and one test command, not {commands}")
    return run[0], test[0]


def fresh_copy(source: str, target: str):
    """The files a clone of the working tree would hold, copied to target."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, (os.fsdecode(n) for n in listed)):
        origin = os.path.join(source, name)
        if not os.path.lexists(origin):
            continue  # deleted in the working tree, not yet committed
        destination = os.path.join(target, name)
        os.makedirs(os.path.dirname(destination), exist_ok=True)
        shutil.copy2(origin, destination, follow_symlinks=False)


def executables(folder: str) -> list:
    """Every ELF executable below folder, CMake's own probes (in CMakeFiles) left out."""
    found = []
    for directory, subdirectories, files in os.walk(folder):
        subdirectories[:] = [d for d in subdirectories if d != "CMakeFiles"]
        for name in files:
            path = os.path.join(directory, name)
            if os.path.isfile(path) and os.access(path, os.X_OK):
                with open(path, "rb") as f:
                    if f.read(4) == b"\x7fELF":
                        found.append(os.path.relpath(path, folder))
    return sorted(found)


def main() -> int:
    source = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        run_command, test_command = set_up_commands(f.read())
    print("run command: ", run_command)
    print("test command:", test_command)

    steps = [step.strip() for step in run_command.split("&&")]
    build_steps = [step for step in steps if step.startswith("cmake ")]
    start_steps = steps[len(build_steps):]
    if steps[:len(build_steps)] != build_steps or len(start_steps) != 1:
        sys.exit(f"the run command should be cmake steps, then the program: {steps}")
    folder = re.search(r"-B\s*(\S+)", build_steps[0])
    if not folder:
        sys.exit(f"the run command names no build folder: {build_steps[0]}")

    with tempfile.TemporaryDirectory(prefix="corvalen-fresh-") as clone:
        fresh_copy(source, clone)
        build = os.path.join(clone, folder.group(1))

        started = time.monotonic()
        done = subprocess.run(" && ".join(build_steps), shell=True, cwd=clone, capture_output=True)
        seconds = time.monotonic() - started
        if done.returncode != 0:
            sys.stderr.buffer.write(done.stdout[-4000:] + done.stderr[-4000:])
            fail(f"the run command's build failed with status {done.returncode}")
            return 1
        print(f"build from a fresh copy: {seconds:.1f} s")
        if seconds > BUILD_LIMIT_S:
            fail(f"the build took {seconds:.0f} s, more than {BUILD_LIMIT_S} s")

        built = executables(build)
        if built != ["corvalen"]:
            fail(f"the run command should build the program alone, it built {built}")
        if os.path.exists(os.path.join(build, "CTestTestfile.cmake")):
            fail("the run command's build folder has tests configured")

        # As the command starts it, with nothing to answer and no terminal:
        # the dialogue asks its first question, finds no name and ends.
        start = subprocess.run(start_steps[0], shell=True, cwd=clone, stdin=subprocess.DEVNULL,
                               capture_output=True, start_new_session=True, timeout=60)
        if FIRST_QUESTION not in start.stdout:
            fail(f"the program did not reach its first question: {start.stdout[-400:]!r}")
        else:
            print("the program starts and asks for the input file")

        test_configure = test_command.split("&&")[0].strip()
        if not test_configure.startswith("cmake ") or f"-B {folder.group(1)}" not in test_configure:
            fail(f"the test command should configure {folder.group(1)} first: {test_configure}")
        else:
            done = subprocess.run(test_configure, shell=True, cwd=clone, capture_output=True)
            if done.returncode != 0:
                sys.stderr.buffer.write(done.stdout[-4000:] + done.stderr[-4000:])
                fail("the test command's configure failed after the run command")
            elif not os.path.exists(os.path.join(build, "CTestTestfile.cmake")):
                fail("after the run command, the test command's configure leaves the tests out")
            else:
                print("after the run command, the test command configures the tests")

    with open(os.path.join(source, ".ci", "run"), encoding="utf-8") as f:
        if test_command not in (line.strip() for line in f):
            fail("CI (.ci/run) does not run the README's test command as written")
        else:
            print("CI runs the README's test command as written")

    if failures:
        return 1
    print("the README's Set up commands hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
