#!/usr/bin/env python3
"""Runs the real corvalen.exe under Wine as a user would, and checks that it leaves the Linux program's bytes, each line feed written as CR-LF.

Usage: e2e_wine.py --program corvalen.exe --examples DIR --wine-run wine_run.sh --prefix PREFIX [TestClass ...]

Why it is shaped so: the checks stand outside the program, where a user
stands: the bytes of the console, the files left behind, the exit status, and
a pseudo-terminal, on which Wine gives the program a real console. The
expected texts are written as the Linux program prints them, with line
feeds, and turned into CR-LF in one place (crlf), so that each comparison
says "the Linux text, in text mode", and any other difference fails.
Answers come from a pipe, so the program has no console there and its key
wait ends at once; only the pseudo-terminal tests wait for keys.
"""
import argparse
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import tty
import unittest

ARGS = None

# Wine starts slowly, and far more slowly on its first start in a new prefix.
RUN_LIMIT_S = 300
# How long a waiting program must go on waiting to count as waiting.
PATIENCE_S = 3


def crlf(text: bytes) -> bytes:
    return text.replace(b"\n", b"\r\n")


# ---- The Linux program's texts (tests/support/dialogue_texts.h has the same) ----

def banner() -> bytes:
    return (b"\n  Corvalen - version 1.1, September 14, 2003 "
            b"\n This program converts a Fourier transform magnitude with constant bandwidth"
            b"\n to a wider resolution.\n"
            b"\n The input file must be frequency(Hz) and magnitude "
            b"\n The format is free. \n"
            b"\n Please enter the input filename. \n")


def before_output_open(input_name: bytes, output_name: bytes) -> bytes:
    return (banner() + b"\n\n File: " + input_name + b" opened. \n"
            b"\n\n Enter the number of input file header lines to skip. \n"
            b"\n\n Enter input amplitude format:  1=peak  2= RMS \n"
            b"\n\n Enter output resolution (Hz) \n"
            b"\n\n Enter output filename\n"
            b"\n\n " + output_name + b" \n\n")


def opened(input_name: bytes, output_name: bytes) -> bytes:
    return before_output_open(input_name, output_name) + b" File: " + output_name + b" opened. \n"


def markers(points: int, last_band: int, warnings: bytes = b"") -> bytes:
    return (b"\n Reference 0 \n Reference 1 " + warnings + b"\n Reference 2 \n Reference 3 \n Reference 4 "
            b"\n Reference 5  j=" + str(points).encode() + b"  imax=" + str(last_band).encode() +
            b"\n\n Reference 6 ")


CLOSING = (b"\n\n Note that output file format is: \n\n  freq (Hz)  amplitude (EU RMS) \n"
           b"\n\n Calculation complete. \n Press any key to exit.")

# The input of most cases, its records at 100 Hz, and the answers naming it.
SPECTRUM = b"header\n100 1\n200 2\n"
RECORDS = b"\n \t     100.00 \t  1.0000e+000\n \t     200.00 \t  2.0000e+000"


def answers_for(output_name: bytes, input_name: bytes = b"in.txt") -> bytes:
    return input_name + b" 1 2 100 " + output_name + b"\n"


# ---- Running the program ----

def wine_environment() -> dict:
    env = dict(os.environ)
    # File names reach Linux as UTF-8 whatever the caller's locale is.
    env["LC_ALL"] = "C.UTF-8"
    return env


def wine_command() -> list:
    return ["sh", ARGS.wine_run, ARGS.prefix, ARGS.program]


class Run:
    def __init__(self, status: int, console: bytes, errors: bytes):
        self.status = status
        self.console = console
        self.errors = errors

    def __repr__(self):
        return f"exit status {self.status}, errors {self.errors[-2000:]!r}"


def run_program(folder: str, answers: bytes) -> Run:
    """Runs the program in folder with the answers on a pipe: no console."""
    done = subprocess.run(wine_command(), cwd=folder, input=answers, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=wine_environment(), timeout=RUN_LIMIT_S)
    if not done.stdout:
        # The program always prints its banner; without it, what Wine said is
        # the only clue to a failure that the comparison then reports.
        print(f"no console text; status {done.returncode}, standard error: {done.stderr[-2000:]!r}", file=sys.stderr)
    return Run(done.returncode, done.stdout, done.stderr)


def windows_path(unix_path: str) -> str:
    """The name Wine gives a Linux path on its drive Z:, which is the root."""
    return "Z:" + unix_path.replace("/", "\\")


def code_page(name: str) -> str:
    """A code page of the prefix (ACP: the ANSI one, OEMCP: the console's), as Python names it."""
    with open(os.path.join(ARGS.prefix, "system.reg"), encoding="utf-8", errors="replace") as registry:
        found = re.search(r'^"' + name + r'"="(\d+)"', registry.read(), re.MULTILINE)
    if not found:
        raise unittest.SkipTest(f"the prefix names no {name}")
    return "cp" + found.group(1)


class Folder:
    """A scratch folder with the files of one case, removed afterwards."""

    def __init__(self, files: dict):
        self.path = tempfile.mkdtemp(prefix="corvalen-wine-")
        for name, content in files.items():
            self.write(name, content)

    def file(self, name) -> str:
        return os.path.join(self.path, os.fsdecode(name))

    def write(self, name, content: bytes):
        with open(self.file(name), "wb") as f:
            f.write(content)

    def read(self, name) -> bytes:
        with open(self.file(name), "rb") as f:
            return f.read()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        shutil.rmtree(self.path, ignore_errors=True)


class ConsoleSession:
    """The program under Wine on a pseudo-terminal, which Wine makes its console."""

    def __init__(self, folder: str, command: list = None):
        self.output = b""
        self.status = None
        self.pid, self.terminal = pty.fork()
        if self.pid == 0:
            try:
                # Wine's console leaves the terminal's line discipline as it
                # finds it, which would turn Enter into a line feed (a Ctrl+J
                # to the console) and Ctrl+C into a signal to Wine itself; a
                # raw terminal hands every key to the console as typed.
                tty.setraw(0)
                os.chdir(folder)
                command = command or wine_command()
                os.execvpe(command[0], command, wine_environment())
            finally:
                os._exit(127)

    def type(self, keys: bytes):
        os.write(self.terminal, keys)

    def _read(self, limit_s: float):
        ready, _, _ = select.select([self.terminal], [], [], limit_s)
        if ready:
            try:
                self.output += os.read(self.terminal, 65536)
            except OSError:  # the program and its console are gone
                time.sleep(limit_s)

    def shown_text(self) -> str:
        """What the console shows, without its control sequences and spaces (drawn as cursor moves)."""
        text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", b"", self.output)
        return re.sub(rb"\s", b"", text).decode("latin-1")

    def wait_for_text(self, text: str, limit_s: float) -> bool:
        deadline = time.monotonic() + limit_s
        while text.replace(" ", "") not in self.shown_text():
            if time.monotonic() >= deadline or self.ended():
                return False
            self._read(0.1)
        return True

    def ended(self) -> bool:
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status
        return self.status is not None

    def wait_for_end(self, limit_s: float) -> bool:
        deadline = time.monotonic() + limit_s
        while not self.ended():
            if time.monotonic() >= deadline:
                return False
            self._read(0.1)
        return True

    def exit_status(self):
        return os.waitstatus_to_exitcode(self.status) if self.status is not None else None

    def close(self):
        if not self.ended():
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.terminal)


# ---- The cases ----

class Example(unittest.TestCase):
    def test_the_example_gives_the_committed_output_in_text_mode(self):
        with open(os.path.join(ARGS.examples, "answers.txt"), "rb") as f:
            answers = f.read()
        input_name, header_lines, _, _, output_name = answers.split()[:5]
        with open(os.path.join(ARGS.examples, os.fsdecode(input_name)), "rb") as f:
            spectrum = f.read()
        with open(os.path.join(ARGS.examples, "expected_machine_spectrum_10hz.txt"), "rb") as f:
            expected = f.read()
        self.assertNotIn(b"\r", expected)
        data_lines = spectrum.count(b"\n") - int(header_lines)
        with Folder({input_name: spectrum}) as folder:
            run = run_program(folder.path, answers)
            self.assertEqual(run.status, 0, run)
            self.assertEqual(folder.read(output_name), crlf(expected))
            self.assertEqual(run.console, crlf(opened(input_name, output_name) + markers(data_lines, 1201) +
                                               expected + CLOSING))


class Failures(unittest.TestCase):
    def test_an_input_that_does_not_open_ends_the_run(self):
        for name in (b"missing.txt", b"folder", b"in.txt\\x"):
            with self.subTest(name=name), Folder({b"in.txt": SPECTRUM}) as folder:
                os.mkdir(folder.file("folder"))
                run = run_program(folder.path, answers_for(b"out.txt", input_name=name))
                self.assertEqual(run.status, 1, run)
                self.assertEqual(run.console, crlf(banner() + b" Failed to open file: " + name + b" \n"))
                self.assertFalse(os.path.exists(folder.file("out.txt")))

    # Wine shows Linux's always-full device as a file; the program must say
    # that the output was lost, not that the calculation is complete.
    def test_a_lost_output_is_reported_not_called_complete(self):
        full = b"Z:\\dev\\full"
        with Folder({b"in.txt": SPECTRUM}) as folder:
            run = run_program(folder.path, answers_for(full))
            self.assertEqual(run.status, 1, run)
            self.assertEqual(run.console, crlf(opened(b"in.txt", full) + markers(2, 121) + RECORDS +
                                               b"\n\n Failed to write file: " + full + b" \n"))


class SameFile(unittest.TestCase):
    def test_every_name_of_the_input_is_refused_and_the_input_kept(self):
        for name in (b"in.txt", b".\\in.txt", b"IN.TXT", b"In.Txt", b"sub\\..\\in.txt", b"full path", b"hard.txt"):
            with self.subTest(name=name), Folder({b"in.txt": SPECTRUM}) as folder:
                os.mkdir(folder.file("sub"))
                os.link(folder.file("in.txt"), folder.file("hard.txt"))
                typed = windows_path(folder.file("in.txt")).encode() if name == b"full path" else name
                run = run_program(folder.path, answers_for(typed))
                self.assertEqual(run.status, 1, run)
                self.assertEqual(run.console, crlf(before_output_open(b"in.txt", typed) +
                                                   b" Output file is the input file: " + typed + b" \n"))
                self.assertEqual(folder.read("in.txt"), SPECTRUM)

    def test_another_file_is_written(self):
        with Folder({b"in.txt": SPECTRUM, b"other.txt": b"old content"}) as folder:
            run = run_program(folder.path, answers_for(b"OTHER.TXT"))
            self.assertEqual(run.status, 0, run)
            self.assertEqual(folder.read("other.txt"), crlf(RECORDS))
            self.assertEqual(folder.read("in.txt"), SPECTRUM)


class Reading(unittest.TestCase):
    """The input is read as bytes: CR-LF, 0x1A and NUL reach the reader as on Linux."""

    def test_the_reader_sees_the_bytes_as_they_stand(self):
        cases = [
            # (name, spectrum, points read, warnings, records)
            ("CR-LF lines and an end mark", b"header\r\n100 1\r\n200 2\r\n\x1a", 2, b"", RECORDS),
            ("warnings name the lines", b"h\r\n300 1\r\n200 1\r\nEND\r\n", 2,
             b"\n Warning: frequencies fall at line 3; some bands may be left out. "
             b"\n Warning: line 4 holds text that is not a number; the rest of the file is not read. ",
             b"\n \t     200.00 \t  1.0000e+000"),
            ("a NUL byte stops the reading", b"h\r\n100 1\r\n\x00 200 2\r\n", 1,
             b"\n Warning: line 3 holds text that is not a number; the rest of the file is not read. ",
             b"\n \t     100.00 \t  1.0000e+000"),
        ]
        for name, spectrum, points, warnings, records in cases:
            with self.subTest(name), Folder({b"in.txt": spectrum}) as folder:
                run = run_program(folder.path, answers_for(b"out.txt"))
                self.assertEqual(run.status, 0, run)
                self.assertEqual(run.console, crlf(opened(b"in.txt", b"out.txt") + markers(points, 121, warnings) +
                                                   records + CLOSING))
                self.assertEqual(folder.read("out.txt"), crlf(records))


class Names(unittest.TestCase):
    # Answers from a pipe are in the ANSI code page; the echo shows them as typed.
    def test_names_outside_ascii_open_the_files_of_those_names(self):
        ansi = code_page("ACP")
        input_name, output_name = "spectre été.txt".replace(" ", "_"), "résultat.txt"
        typed_input, typed_output = input_name.encode(ansi), output_name.encode(ansi)
        with Folder({input_name.encode(): SPECTRUM}) as folder:
            run = run_program(folder.path, answers_for(typed_output, input_name=typed_input))
            self.assertEqual(run.status, 0, run)
            self.assertEqual(run.console, crlf(opened(typed_input, typed_output) + markers(2, 121) + RECORDS +
                                               CLOSING))
            self.assertEqual(folder.read(output_name.encode()), crlf(RECORDS))


class Console(unittest.TestCase):
    """On a pseudo-terminal Wine gives the program a console: the key wait waits there.

    Ctrl+C is not tried: Wine's console drops a Ctrl+C that comes from its
    terminal, whatever the console mode, so neither a key nor an interrupt
    would reach the program.
    """

    def start(self, folder: Folder, answers: bytes, command: list = None) -> ConsoleSession:
        session = ConsoleSession(folder.path, command)
        self.addCleanup(session.close)
        # The console may drop what arrives before the program reads it.
        self.assertTrue(session.wait_for_text("Please enter the input filename.", RUN_LIMIT_S),
                        session.shown_text())
        session.type(answers)
        return session

    def assert_waits_then_ends_with(self, session: ConsoleSession, key: bytes):
        self.assertTrue(session.wait_for_text("Press any key to exit.", RUN_LIMIT_S), session.shown_text())
        self.assertFalse(session.wait_for_end(PATIENCE_S), "the wait ended without a key")
        session.type(key)
        self.assertTrue(session.wait_for_end(60), f"{key!r} did not end the wait")
        self.assertEqual(session.exit_status(), 0)

    def test_the_wait_lasts_until_a_key_and_a_key_ends_it(self):
        with Folder({b"in.txt": SPECTRUM}) as folder:
            session = self.start(folder, b"in.txt 1 2 100 out.txt\r")
            self.assert_waits_then_ends_with(session, b"x")
            self.assertEqual(folder.read("out.txt"), crlf(RECORDS))

    def test_a_key_typed_during_the_calculation_ends_the_wait_at_once(self):
        with Folder({b"in.txt": SPECTRUM}) as folder:
            session = self.start(folder, b"in.txt 1 2 100 out.txt\rk")
            self.assertTrue(session.wait_for_end(RUN_LIMIT_S), session.shown_text())
            self.assertEqual(session.exit_status(), 0)
            self.assertIn("Pressanykeytoexit.", session.shown_text())

    # Started directly, the program has Wine's console to itself, as after a
    # double-click on Windows, where the window closes with the program: a
    # failure must stay on screen until a key, and still end with status 1.
    def test_a_failure_in_a_window_of_its_own_waits_for_a_key(self):
        for name, answers, message in (
                ("input that does not open", b"missing.txt\r", "Failed to open file: missing.txt"),
                ("output that is the input", b"in.txt 1 2 100 IN.TXT\r", "Output file is the input file: IN.TXT"),
                ("lost output", b"in.txt 1 2 100 Z:\\dev\\full\r", "Failed to write file: Z:\\dev\\full")):
            with self.subTest(name), Folder({b"in.txt": SPECTRUM}) as folder:
                session = self.start(folder, answers)
                self.assertTrue(session.wait_for_text(message + " Press any key to exit.", RUN_LIMIT_S),
                                session.shown_text())
                self.assertFalse(session.wait_for_end(PATIENCE_S), "the failure did not wait for a key")
                session.type(b"x")
                self.assertTrue(session.wait_for_end(60), "a key did not end the wait")
                self.assertEqual(session.exit_status(), 1)
                self.assertEqual(folder.read("in.txt"), SPECTRUM)

    # Through cmd /c, as from a Command Prompt, the console is shared and
    # outlives the program: a failure ends the run at once.
    def test_a_failure_in_a_shared_window_ends_at_once(self):
        with Folder({}) as folder:
            command = ["sh", ARGS.wine_run, ARGS.prefix, "cmd", "/c", windows_path(ARGS.program)]
            session = self.start(folder, b"missing.txt\r", command)
            self.assertTrue(session.wait_for_end(RUN_LIMIT_S), session.shown_text())
            self.assertIn("Failedtoopenfile:missing.txt", session.shown_text())
            self.assertNotIn("Pressanykey", session.shown_text())
            self.assertEqual(session.exit_status(), 1)

    # The terminal sends UTF-8; the console turns it into its own code page,
    # which is what the program reads and must open the file by.
    def test_a_name_typed_outside_ascii_opens_the_file_of_that_name(self):
        with Folder({"spectre_été.txt".encode(): SPECTRUM}) as folder:
            session = self.start(folder, "spectre_été.txt 1 2 100 résumé.txt\r".encode())
            self.assert_waits_then_ends_with(session, b" ")
            self.assertEqual(folder.read("résumé.txt".encode()), crlf(RECORDS))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--prefix", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.program = os.path.abspath(ARGS.program)
    ARGS.wine_run = os.path.abspath(ARGS.wine_run)
    ARGS.prefix = os.path.abspath(ARGS.prefix)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
