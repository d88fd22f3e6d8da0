"""What the package's tests share: the program to compare with, run as a user runs it, the program's record layout, and a folder of spectra for the Dask example.

The package must give the program's bytes, so the tests run the built
program on the same files with piped answers (without a terminal its final
key wait ends at once) and compare. The program is build/corvalen unless
CORVALEN_PROGRAM names another; without it the tests fail rather than skip,
since a package that was never compared proves nothing.

The record layout is rebuilt here the slow, exact way (decimal arithmetic,
rounded half-up first to 17 significant digits, then to the printed ones),
so that the arrays can be held to the file's text digit for digit.
"""
from __future__ import annotations

import math
import os
import pathlib
import re
import subprocess
from dataclasses import dataclass
from decimal import ROUND_HALF_UP, Context, Decimal

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@dataclass
class ProgramRun:
    status: int
    console: str
    output: bytes | None  # None when the program left no output file

    @property
    def points(self) -> int:
        return int(re.search(r" j=(\d+)", self.console).group(1))

    @property
    def warnings(self) -> list:
        """The sentences of the console's warnings, without their label."""
        return re.findall(r"\n Warning: (.*?) (?=\n|$)", self.console)


@pytest.fixture(scope="session")
def program() -> pathlib.Path:
    path = pathlib.Path(os.environ.get("CORVALEN_PROGRAM", ROOT / "build" / "corvalen")).resolve()
    if not os.access(path, os.X_OK):
        pytest.fail(f"the program to compare with is missing: build {path} (README, Set up) or set CORVALEN_PROGRAM")
    return path


def resolution_answer(resolution: float) -> str:
    """The resolution as the program reads it: a number too large for a double is its infinity."""
    if math.isinf(resolution):
        return "-1e400" if resolution < 0 else "1e400"
    return repr(resolution)


@pytest.fixture
def run_program(program):
    """Runs the program in `folder` with the five answers; its output file is `output`, relative to the folder."""

    def run(folder: pathlib.Path, input: str, output: str, *, header_lines=0, amplitude="peak", resolution):
        answers = f"{input}\n{header_lines}\n{1 if amplitude == 'peak' else 2}\n{resolution_answer(resolution)}\n{output}\n"
        done = subprocess.run([str(program)], input=answers.encode(), capture_output=True, cwd=folder, timeout=120,
                              start_new_session=True)
        written = folder / output
        return ProgramRun(done.returncode, done.stdout.decode("latin-1"),
                          written.read_bytes() if written.is_file() else None)

    return run


@pytest.fixture
def spectra(tmp_path):
    """A folder of variations of the example, one with a footer that the reader warns about, and a file to leave alone."""
    example = (ROOT / "examples" / "machine_spectrum.txt").read_bytes()
    folder = tmp_path / "spectra"
    folder.mkdir()
    for number in range(5):
        (folder / f"run{number}.txt").write_bytes(example.replace(b"\n0.00", b"\n%d.00" % number, 1))
    (folder / "with_footer.txt").write_bytes(example + b"END\n")
    (folder / "notes.md").write_text("not a spectrum")
    return folder


_EXACT = Context(prec=1200, rounding=ROUND_HALF_UP)


def _significant(value: Decimal, digits: int) -> Decimal:
    """value rounded half-up (away from zero) to `digits` significant digits."""
    if value == 0:
        return value
    return value.quantize(Decimal(1).scaleb(value.adjusted() - digits + 1), context=_EXACT)


def _two_steps(value: float) -> Decimal:
    return _significant(Decimal(value), 17)


def fixed2(value: float) -> str:
    """%10.2lf as the program rounds it."""
    if math.isinf(value):
        return ("-inf" if value < 0 else "inf").rjust(10)
    return f"{_two_steps(value).quantize(Decimal('0.01'), context=_EXACT):.2f}".rjust(10)


def exp4(value: float) -> str:
    """%12.4e with a three-digit exponent, as the program rounds it."""
    if math.isinf(value):
        return ("-inf" if value < 0 else "inf").rjust(12)
    rounded = _significant(_two_steps(value), 5)
    if rounded == 0:
        return "0.0000e+000".rjust(12)
    sign, digits, exponent = rounded.as_tuple()
    digits = (digits + (0,) * 5)[:5]
    power = exponent + len(rounded.as_tuple().digits) - 1
    text = f"{'-' if sign else ''}{digits[0]}.{''.join(map(str, digits[1:]))}e{'-' if power < 0 else '+'}{abs(power):03d}"
    return text.rjust(12)


def records(centres, amplitudes) -> bytes:
    """The output file that the program writes for these bands."""
    return "".join(f"\n \t {fixed2(c)} \t {exp4(a)}" for c, a in zip(centres, amplitudes)).encode()
