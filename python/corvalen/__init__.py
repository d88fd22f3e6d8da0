"""Corvalen from Python: the program's reading, bands and output files on numpy arrays.

A fine, constant-bandwidth FFT magnitude spectrum becomes a wider
resolution: bands one resolution wide, centred on whole multiples of it,
each the root-sum-square of the RMS amplitudes that fall into it. The work
is the corvalen program's own code, so the arrays hold the doubles that the
program computes and ``convert`` writes its output file to the byte.

- ``read_spectrum`` reads a spectrum file into two float64 arrays;
- ``rebin`` puts arrays of points into bands;
- ``convert`` converts one file into another, as the program does.

The native work runs without the interpreter's lock, so threads convert
files in parallel.

Why it is shaped so: the files are opened and closed here, in Python, so
that a file that does not open raises Python's own ``OSError`` subclass,
with its number and name; the extension only reads and writes them. The
program's words (its warnings and the words of its failures) come from the
extension, which has them from the program's code.
"""

from __future__ import annotations

import errno as _errno
import math
import os
import shutil
import warnings
from dataclasses import dataclass
from typing import Literal, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _native

__version__: str = _native.__version__

__all__ = [
    "MAX_POINTS",
    "Conversion",
    "ReadingWarning",
    "SameFileError",
    "convert",
    "read_spectrum",
    "rebin",
]

#: The most points the reader takes from a file.
MAX_POINTS: int = _native.MAX_POINTS

StrPath = Union[str, "os.PathLike[str]"]
Amplitude = Literal["peak", "rms"]
Floats = npt.NDArray[np.float64]

#: Raised by ``convert`` when the output names the input file, which opening
#: it for writing would empty; the input is left untouched.
SameFileError = shutil.SameFileError


class ReadingWarning(UserWarning):
    """The reader stopped before the end of the file, or the frequencies fall.

    The message is the program's own sentence, as its console shows it after
    ``Warning:``. ``kind`` says what the warning is about
    (``"stopped_at_text"``, ``"too_many_points"`` or ``"frequencies_fall"``),
    ``line`` where in the file (counting from 1, header lines included; 0
    where there is no file or no line) and ``point`` which point (counting
    from 0: the falling one, or the count of points read before a stop).
    """

    def __init__(self, message: str, kind: str = "", line: int = 0, point: int = 0):
        super().__init__(message)
        self.kind = kind
        self.line = line
        self.point = point


@dataclass(frozen=True)
class Conversion:
    """What ``convert`` wrote."""

    #: Points read from the input file.
    points: int
    #: Band records written to the output file.
    bands: int
    #: The reader's warnings, in the program's words (also issued as ``ReadingWarning``).
    warnings: Tuple[str, ...]


def read_spectrum(path: StrPath, *, header_lines: int = 0, amplitude: Amplitude = "peak") -> Tuple[Floats, Floats]:
    """Read a spectrum file as the program reads it.

    Parameters
    ----------
    path
        The text file: ``header_lines`` lines of any content, then numbers
        separated by white space, taken two at a time as frequency (Hz) and
        magnitude (EU).
    header_lines
        Lines to skip first; zero or less skips none.
    amplitude
        ``"peak"`` when the file holds peak magnitudes, which are multiplied
        by sqrt(2)/2; ``"rms"`` when it holds RMS magnitudes.

    Returns
    -------
    (frequency, amplitude)
        Two float64 arrays of the points in file order: frequency in Hz and
        amplitude in EU RMS, at most ``MAX_POINTS`` of them.

    Warns
    -----
    ReadingWarning
        In the program's words, when text that is not a number or more than
        ``MAX_POINTS`` points end the reading early, or the frequencies fall.

    Raises
    ------
    OSError
        The file does not open (``FileNotFoundError``, ``IsADirectoryError``,
        ...), or a read fails; with the error number and the file's name.
    ValueError
        ``amplitude`` is neither ``"peak"`` nor ``"rms"``, or ``header_lines``
        does not fit in 32 bits.
    """
    peak = _is_peak(amplitude)
    lines = _header_count(header_lines)
    with _open_input(path) as source:
        frequency, amplitudes, outcome = _native.read_spectrum(source.fileno(), lines, peak)
    if frequency is None:
        raise _failure(outcome, path)
    _warn(outcome)
    return frequency, amplitudes


def rebin(frequency: npt.ArrayLike, amplitude: npt.ArrayLike, resolution: float) -> Tuple[Floats, Floats]:
    """Put points into bands by the program's rule, and return the bands that its report writes.

    Band i is centred on i * resolution and reaches from its centre minus
    half a resolution up to the next band's lower edge; the grid ends with
    the first band centred above 12,000 Hz (at most 199,999 bands). Each
    point's squared amplitude is added to its band in the order given, until
    the first point above 10,000 Hz. A band is reported when the square root
    of its sum is above 1e-20 and its lower edge is not above the last
    point's frequency. A resolution of 0 or less gives no bands. Points out
    of frequency order can leave bands out, so that is warned of.

    Parameters
    ----------
    frequency, amplitude
        One-dimensional arrays of the same length: frequency in Hz, amplitude
        in EU RMS, in file order. Any length is taken, also more than
        ``MAX_POINTS``, which the program's reader never gives.
    resolution
        The band width in Hz.

    Returns
    -------
    (centre, amplitude)
        float64 arrays of the reported bands' centres (Hz) and RMS amplitudes:
        the doubles that ``convert`` formats into its output file.

    Warns
    -----
    ReadingWarning
        In the program's words, when a frequency is below the one before it;
        ``point`` is its index.

    Raises
    ------
    ValueError
        The arrays are not one-dimensional or differ in length, or a value
        (also the resolution) is not a number (NaN).
    """
    columns = []
    for name, values in (("frequency", frequency), ("amplitude", amplitude)):
        array = np.asarray(values, dtype=np.float64)
        if array.ndim != 1:
            raise ValueError(f"{name} must be one-dimensional, not of shape {array.shape}")
        nan = np.flatnonzero(np.isnan(array))
        if nan.size:
            raise ValueError(f"{name}[{nan[0]}] is not a number (NaN)")
        columns.append(np.ascontiguousarray(array))
    if columns[0].size != columns[1].size:
        raise ValueError(f"frequency has {columns[0].size} values and amplitude {columns[1].size}: "
                         "they must be of the same length")
    centres, amplitudes, outcome = _native.rebin(columns[0], columns[1], _resolution(resolution))
    _warn(outcome)
    return centres, amplitudes


def convert(input: StrPath, output: StrPath, *, header_lines: int = 0, amplitude: Amplitude = "peak",
            resolution: float) -> Conversion:
    """Convert a spectrum file into the program's output file, to the byte.

    The output holds one record per reported band (see ``rebin``), each a
    line break, space, tab, space, the centre as ``%10.2f``, space, tab,
    space, and the amplitude as ``%12.4e`` with a three-digit exponent; an
    existing file of that name is overwritten.

    Parameters
    ----------
    input, output
        The spectrum file and the file to write.
    header_lines, amplitude
        As for ``read_spectrum``.
    resolution
        The band width in Hz, as for ``rebin``.

    Returns
    -------
    Conversion
        The number of points read and of bands written, and the warnings.

    Warns
    -----
    ReadingWarning
        As ``read_spectrum`` does.

    Raises
    ------
    SameFileError
        ``output`` names the input file (by any path or link); nothing is
        opened for writing.
    OSError
        A file does not open, the input cannot be read (the output is then
        left empty) or the output cannot be written; with the program's words,
        the error number and the file's name.
    ValueError
        As for ``read_spectrum``, or the resolution is not a number.
    """
    peak = _is_peak(amplitude)
    lines = _header_count(header_lines)
    df = _resolution(resolution)
    with _open_input(input) as source:
        # Checked before the output is opened, since opening truncates.
        if _names_open_file(output, source.fileno()):
            raise SameFileError(f"{_words(_native.RunEnd.OUTPUT_IS_INPUT)}: {_name(output)}")
        try:
            target = open(output, "wb", buffering=0)
        except OSError as error:
            raise _os_error(error.errno, _words(_native.RunEnd.OUTPUT_NOT_OPENED), output) from error
        with target:
            outcome = _native.convert(source.fileno(), target.fileno(), lines, peak, df)
            if outcome.end != _native.RunEnd.DONE:
                raise _failure(outcome, input if outcome.end == _native.RunEnd.READ_FAILED else output)
            try:
                target.close()
            except OSError as error:
                raise _os_error(error.errno, _words(_native.RunEnd.WRITE_FAILED), output) from error
    _warn(outcome)
    return Conversion(points=outcome.points, bands=outcome.records,
                      warnings=tuple(warning.sentence for warning in outcome.warnings))


def _is_peak(amplitude: str) -> bool:
    if amplitude == "peak":
        return True
    if amplitude == "rms":
        return False
    raise ValueError(f'amplitude must be "peak" or "rms", not {amplitude!r}')


def _header_count(header_lines: int) -> int:
    lines = int(header_lines)
    if lines != header_lines or not -2**31 <= lines < 2**31:
        raise ValueError(f"header_lines must be a whole number that fits in 32 bits, not {header_lines!r}")
    return lines


def _resolution(resolution: float) -> float:
    df = float(resolution)
    if math.isnan(df):
        raise ValueError("resolution is not a number (NaN)")
    return df


def _name(path: StrPath) -> str:
    return os.fsdecode(os.fspath(path))


def _words(end) -> str:
    return _native.failure_words(end)


def _os_error(number: int, words: str, path: StrPath) -> OSError:
    """An OSError of the errno's own subclass: '[Errno N] <the program's words>: <name>'."""
    return OSError(number or _errno.EIO, words, _name(path))


def _failure(outcome, path: StrPath) -> OSError:
    """The OSError for an outcome whose read or write failed."""
    return _os_error(outcome.error, _words(outcome.end), path)


def _open_input(path: StrPath):
    try:
        return open(path, "rb", buffering=0)
    except OSError as error:
        raise _os_error(error.errno, _words(_native.RunEnd.INPUT_NOT_OPENED), path) from error


def _names_open_file(path: StrPath, fd: int) -> bool:
    """Whether path names the open file, by identity (any path, a link), not by name."""
    try:
        return os.path.samestat(os.stat(path), os.fstat(fd))
    except OSError:
        return False


def _warn(outcome) -> None:
    for warning in outcome.warnings:
        kind = warning.kind.name.lower()
        warnings.warn(ReadingWarning(warning.sentence, kind, warning.line, warning.point), stacklevel=3)
