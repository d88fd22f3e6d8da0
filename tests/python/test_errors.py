"""Where the program fails, the package raises, in the program's words, and destroys nothing; wrong arguments raise ValueError."""
from __future__ import annotations

import errno
import math
import os
import re

import numpy as np
import pytest

import corvalen

SPECTRUM = b"12.3 0.5\n17 2\n25 4\n"
# Opens, and its first read fails: the process's own memory at address 0.
UNREADABLE = "/proc/self/mem"


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "in.txt").write_bytes(SPECTRUM)
    (tmp_path / "sub").mkdir()
    os.link(tmp_path / "in.txt", tmp_path / "hard.txt")
    os.symlink("in.txt", tmp_path / "soft.txt")
    return tmp_path


# name: (input, output, exception, errno, the console's failure line)
FAILURES = {
    "missing input": ("missing.txt", "out.txt", FileNotFoundError, errno.ENOENT, "Failed to open file: missing.txt"),
    "input is a folder": ("sub", "out.txt", IsADirectoryError, errno.EISDIR, "Failed to open file: sub"),
    "input cannot be read": (UNREADABLE, "out.txt", OSError, errno.EIO, f"Failed to read file: {UNREADABLE}"),
    "output in a missing folder": ("in.txt", "nowhere/out.txt", FileNotFoundError, errno.ENOENT,
                                   "Failed to open file: nowhere/out.txt"),
    "output is a folder": ("in.txt", "sub", IsADirectoryError, errno.EISDIR, "Failed to open file: sub"),
    "output cannot be written": ("in.txt", "/dev/full", OSError, errno.ENOSPC, "Failed to write file: /dev/full"),
}


@pytest.mark.parametrize("name", FAILURES)
def test_a_failure_raises_the_programs_words(folder, run_program, monkeypatch, name):
    source, target, exception, number, line = FAILURES[name]
    program = run_program(folder, source, target, resolution=10.0)
    assert program.status == 1
    assert f" {line} \n" in program.console
    monkeypatch.chdir(folder)
    with pytest.raises(exception) as raised:
        corvalen.convert(source, target, amplitude="peak", resolution=10.0)
    words, name_in_line = line.split(": ", 1)
    # The system's reason stays the reason; the program's words stand before it in the message.
    assert raised.value.errno == number
    assert raised.value.strerror == os.strerror(number)
    assert raised.value.filename == name_in_line
    assert str(raised.value) == f"[Errno {number}] {words}: {os.strerror(number)}: {name_in_line!r}"
    assert (folder / "in.txt").read_bytes() == SPECTRUM


# The same name, another spelling of it, a symbolic link and a hard link.
@pytest.mark.parametrize("output", ["in.txt", "./in.txt", "soft.txt", "hard.txt"])
def test_an_output_that_names_the_input_is_refused_and_the_input_kept(folder, run_program, monkeypatch, output):
    monkeypatch.chdir(folder)
    program = run_program(folder, "in.txt", output, resolution=10.0)
    assert program.status == 1
    assert f" Output file is the input file: {output} \n" in program.console
    with pytest.raises(corvalen.SameFileError, match=f"^Output file is the input file: {re.escape(output)}$"):
        corvalen.convert("in.txt", output, amplitude="peak", resolution=10.0)
    assert isinstance(corvalen.SameFileError("x"), OSError)
    assert (folder / "in.txt").read_bytes() == SPECTRUM


def test_a_failed_read_leaves_the_output_empty(folder, run_program):
    program = run_program(folder, UNREADABLE, "program.txt", resolution=10.0)
    with pytest.raises(OSError):
        corvalen.convert(UNREADABLE, folder / "package.txt", amplitude="peak", resolution=10.0)
    assert program.output == (folder / "package.txt").read_bytes() == b""


@pytest.mark.parametrize("path, exception, number", [
    ("missing.txt", FileNotFoundError, errno.ENOENT),
    ("sub", IsADirectoryError, errno.EISDIR),
    (UNREADABLE, OSError, errno.EIO),
])
def test_read_spectrum_raises_oserror_with_number_and_name(folder, monkeypatch, path, exception, number):
    monkeypatch.chdir(folder)
    with pytest.raises(exception) as raised:
        corvalen.read_spectrum(path, amplitude="peak")
    assert (raised.value.errno, raised.value.filename) == (number, path)


@pytest.mark.parametrize("call, message", [
    (lambda p: corvalen.read_spectrum(p, amplitude="Peak"), 'amplitude must be "peak" or "rms"'),
    (lambda p: corvalen.convert(p, p.with_name("o.txt"), amplitude="1", resolution=1), 'amplitude must be "peak"'),
    (lambda p: corvalen.rebin([1.0, 2.0], [1.0], 1.0), "frequency has 2 values and amplitude 1"),
    (lambda p: corvalen.rebin([1.0, np.nan], [1.0, 1.0], 1.0), r"frequency\[1\] is not a number"),
    (lambda p: corvalen.rebin([1.0, 2.0], [np.nan, 1.0], 1.0), r"amplitude\[0\] is not a number"),
    (lambda p: corvalen.rebin([[1.0]], [[1.0]], 1.0), "frequency must be one-dimensional"),
])
def test_wrong_arguments_raise_valueerror_and_write_nothing(folder, call, message):
    with pytest.raises(ValueError, match=message):
        call(folder / "in.txt")
    assert not (folder / "o.txt").exists()


# The core's reasons (rebin/request.h's problemWords), which the page gives for the same answers.
PROBLEM = corvalen._native.RequestProblem
NOT_ABOVE_ZERO = corvalen._native.problem_words(PROBLEM.RESOLUTION_NOT_ABOVE_ZERO)
NOT_FINITE = corvalen._native.problem_words(PROBLEM.RESOLUTION_NOT_FINITE)
NEGATIVE = corvalen._native.problem_words(PROBLEM.HEADER_LINES_NEGATIVE)
TOO_MANY = corvalen._native.problem_words(PROBLEM.HEADER_LINES_TOO_MANY)
COMMA_TWICE = corvalen._native.problem_words(PROBLEM.SEPARATOR_IS_DECIMAL_MARK)

# name: (the arguments that differ from a good request, the core's reason)
REFUSED = {
    "a resolution of 0": (dict(resolution=0.0), NOT_ABOVE_ZERO),
    "a resolution of -0": (dict(resolution=-0.0), NOT_ABOVE_ZERO),
    "a negative resolution": (dict(resolution=-10), NOT_ABOVE_ZERO),
    "an infinite resolution": (dict(resolution=math.inf), NOT_FINITE),
    "a resolution of -inf": (dict(resolution=-math.inf), NOT_FINITE),
    "a resolution that is not a number": (dict(resolution=math.nan), NOT_FINITE),
    "-1 header lines": (dict(header_lines=-1), NEGATIVE),
    "header lines beyond 64 bits, negative": (dict(header_lines=-(2**70)), NEGATIVE),
    "2**31 header lines": (dict(header_lines=2**31), TOO_MANY),
    "header lines beyond 64 bits": (dict(header_lines=np.uint64(2**64 - 1)), TOO_MANY),
    "a comma as both": (dict(delimiter=",", decimal=","), COMMA_TWICE),
}


@pytest.mark.parametrize("name", REFUSED)
def test_a_request_that_can_give_no_result_is_refused_with_the_cores_reason(folder, name):
    arguments, reason = REFUSED[name]
    assert reason.startswith(("the resolution must", "the header lines to skip must", "a comma cannot be both"))
    request = dict(amplitude="peak", resolution=10.0, header_lines=0) | arguments
    reading = {key: value for key, value in request.items() if key != "resolution"}
    calls = [lambda: corvalen.convert(folder / "in.txt", folder / "o.txt", **request)]
    if "resolution" in arguments:
        calls.append(lambda: corvalen.rebin([12.3, 17.0], [0.5, 2.0], arguments["resolution"]))
    else:  # a reading alone has no resolution, and is refused the same for the rest
        calls.append(lambda: corvalen.read_spectrum(folder / "in.txt", **reading))
    for call in calls:
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == reason
    assert not (folder / "o.txt").exists()


@pytest.mark.parametrize("call, message", [
    (lambda p: corvalen.read_spectrum(p, amplitude="peak", header_lines=1.5), "header_lines must be a whole number"),
    (lambda p: corvalen.read_spectrum(p, amplitude="peak", header_lines="3"), "header_lines must be a whole number"),
    (lambda p: corvalen.convert(p, p.with_name("o.txt"), amplitude="peak", resolution="10"),
     "resolution must be a number of Hz, not str"),
    (lambda p: corvalen.rebin([1.0], [1.0], None), "resolution must be a number of Hz, not NoneType"),
])
def test_arguments_of_the_wrong_type_raise_typeerror(folder, call, message):
    with pytest.raises(TypeError, match=message):
        call(folder / "in.txt")
    assert not (folder / "o.txt").exists()


# Peak or RMS is the file's, and a wrong default would scale every amplitude by 0.707 without a word.
@pytest.mark.parametrize("call", [
    lambda p: corvalen.read_spectrum(p),
    lambda p: corvalen.convert(p, p.with_name("o.txt"), resolution=10.0),
])
def test_the_amplitude_format_must_be_given(folder, call):
    with pytest.raises(TypeError, match="amplitude"):
        call(folder / "in.txt")
    assert not (folder / "o.txt").exists()


# A resolution that cannot give a band: the program writes an empty file without a word, the package refuses it.
@pytest.mark.parametrize("resolution", [0.0, -10.0, -math.inf, math.inf])
def test_a_resolution_that_cannot_give_a_band_is_refused_where_the_program_writes_nothing(folder, run_program,
                                                                                         resolution):
    assert run_program(folder, "in.txt", "program.txt", resolution=resolution).output == b""
    with pytest.raises(ValueError, match="^the resolution must be"):
        corvalen.convert(folder / "in.txt", folder / "o.txt", amplitude="peak", resolution=resolution)
    assert not (folder / "o.txt").exists()
