"""Corvalen from Python: the program's reading, bands and output files on numpy arrays.

A fine, constant-bandwidth FFT magnitude spectrum becomes a wider
resolution: bands one resolution wide, centred on whole multiples of it,
each the root-sum-square of the RMS amplitudes that fall into it. The work
is the corvalen program's own code, so the arrays hold the doubles that the
program computes and ``convert`` writes its output file to the byte.

- ``read_spectrum`` reads a spectrum file into two float64 arrays;
- ``rebin`` puts arrays of points into bands;
- ``convert`` converts one file into another, as the program does;
- ``recognise_export`` tells how a spreadsheet's or analyser's export is
  written, as ``delimiter="auto"`` reads it.

Files are read as the program reads them (numbers separated by white space,
full stops as decimal points), or, with ``delimiter`` and ``decimal`` as
``pandas.read_csv`` takes them, as the exports that spreadsheets and
analysers save: the program's own code then reads the same numbers written
plainly, with the file's own line numbers in its warnings.

The native work runs without the interpreter's lock, so threads convert
files in parallel.

Why it is shaped so: files named by a path are opened and closed here, in
Python, so that a file that does not open raises Python's own ``OSError``
subclass, with its number, the system's reason and its name; descriptors
and file objects are the caller's and are left open. The extension reads
and writes them and hands back what it did as data (how it ended, the
counts, each warning as a kind and a line), which this module turns into
exceptions and warnings. The program's words (its warnings and the words
of its failures) and its limits come from the extension, which has them
from the program's code. An argument that cannot give a result raises
``ValueError``, and a result that comes out empty or short warns with the
reason, as numpy's and scipy's functions do.
"""

from __future__ import annotations

import math
from dataclasses import dataclass, field
from typing import BinaryIO, Literal, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _exports, _files, _native, _told
from ._exports import Export
from ._files import SameFileError, StrPath
from ._told import ReadingWarning, ResultWarning

__version__: str = _native.__version__

__all__ = [
    "MAX_POINTS",
    "Conversion",
    "Export",
    "ReadingWarning",
    "ResultWarning",
    "SameFileError",
    "convert",
    "read_spectrum",
    "rebin",
    "recognise_export",
]

#: The most points the reader takes from a file.
MAX_POINTS: int = _native.MAX_POINTS

#: A path, a descriptor (left open) or a binary file object (left open).
Source = Union[StrPath, int, BinaryIO]
Amplitude = Literal["peak", "rms"]
Floats = npt.NDArray[np.float64]


@dataclass(frozen=True)
class Conversion:
    """What ``convert`` wrote."""

    #: Points read from the input file.
    points: int
    #: Band records written to the output file.
    bands: int
    #: The reader's warnings, in the program's words (also issued as ``ReadingWarning``).
    warnings: Tuple[str, ...]
    #: How the input was read, with ``delimiter="auto"``; None otherwise.
    export: Optional[Export] = None
    #: Every warning that ``convert`` issues for this conversion, in order:
    #: ``ReadingWarning`` and ``ResultWarning`` instances, each with its kind.
    #: Warnings compare by identity, so two equal conversions compare without them.
    told: Tuple[UserWarning, ...] = field(default=(), compare=False)


def read_spectrum(source: Source, *, amplitude: Amplitude, header_lines: Optional[int] = None,
                  delimiter: Optional[str] = None, decimal: str = ".") -> Tuple[Floats, Floats]:
    """Read a spectrum file as the program reads it, or an export as its plain numbers.

    Parameters
    ----------
    source
        The text file: ``header_lines`` lines of any content, then numbers
        separated by white space, taken two at a time as frequency (Hz) and
        magnitude (EU). A path (``str``, ``bytes`` or path-like), a
        descriptor, or a binary file object (anything with ``readinto`` or
        ``read``: an open file, ``io.BytesIO``, a compressed file), read
        from where it stands; a descriptor or file object is left open.
    amplitude
        ``"peak"`` when the file holds peak magnitudes, which are multiplied
        by sqrt(2)/2; ``"rms"`` when it holds RMS magnitudes. Required: a
        wrong guess scales every amplitude by 0.707 without a sign.
    header_lines
        Lines to skip first. None: none, or with ``delimiter="auto"`` the
        lines above the first data line.
    delimiter
        What separates the columns, as ``pandas.read_csv``'s ``sep``: None
        (white space, as the program reads), ``"\\t"``, ``" "``, ``","`` or
        ``";"``; or ``"auto"``, which recognises the separator, the decimal
        mark and the encoding (UTF-8, or UTF-16 in either byte order, with or
        without a byte-order mark) from the data lines, as the page does,
        and logs what it found (logger ``corvalen``, level INFO).
    decimal
        The decimal mark, ``"."`` or ``","``; with ``delimiter="auto"`` it is
        recognised. A comma cannot be both the delimiter and the mark.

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
    ResultWarning
        When no point is read, with the reason.

    Raises
    ------
    OSError
        The file does not open (``FileNotFoundError``, ``IsADirectoryError``,
        ...), or a read fails: ``strerror`` is the system's reason, which the
        message gives after the program's words, then the file's name.
    ValueError
        ``amplitude`` is neither ``"peak"`` nor ``"rms"``, ``header_lines``
        is negative or does not fit in 32 bits, or ``delimiter`` or
        ``decimal`` is none of the above.
    TypeError
        ``source`` is a file object opened in text mode.
    """
    peak = _is_peak(amplitude)
    lines = _header_count(header_lines)
    choice = _exports.read_choice(delimiter, decimal)
    with _files.reading(source) as input:
        frequency, amplitudes, outcome = _native.read_spectrum(input.stream, lines, peak, choice)
    if frequency is None:
        raise _files.failure(outcome, source)
    _exports.said(outcome, choice, source)
    _told.issue(_told.reading(outcome) + _told.if_empty(outcome))
    return frequency, amplitudes


def rebin(frequency: npt.ArrayLike, amplitude: npt.ArrayLike, resolution: float) -> Tuple[Floats, Floats]:
    """Put points into bands by the program's rule, and return the bands that its report writes.

    Band i is centred on i * resolution and reaches from its centre minus
    half a resolution up to the next band's lower edge; the grid ends with
    the first band centred above 12,000 Hz (at most 199,999 bands). Each
    point's squared amplitude is added to its band in the order given, until
    the first point above 10,000 Hz. A band is reported when the square root
    of its sum is above 1e-20 and its lower edge is not above the last
    point's frequency. Points out of frequency order can leave bands out, so
    that is warned of.

    Parameters
    ----------
    frequency, amplitude
        One-dimensional arrays of the same length: frequency in Hz, amplitude
        in EU RMS, in file order. Any length is taken, also more than
        ``MAX_POINTS``, which the program's reader never gives.
    resolution
        The band width in Hz: finite and above 0.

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
    ResultWarning
        When no band is reported, or the grid ends below points up to
        10,000 Hz, with the reason.

    Raises
    ------
    ValueError
        The arrays are not one-dimensional or differ in length, a value is
        not a number (NaN), or the resolution is not a finite number above 0.
    """
    df = _resolution(resolution)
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
    centres, amplitudes, outcome = _native.rebin(columns[0], columns[1], df)
    _told.issue(_told.reading(outcome) + _told.if_short(outcome, df, columns[0]))
    return centres, amplitudes


def convert(input: Source, output: Union[StrPath, int, BinaryIO], *, amplitude: Amplitude, resolution: float,
            header_lines: Optional[int] = None, delimiter: Optional[str] = None, decimal: str = ".") -> Conversion:
    """Convert a spectrum file into the program's output file, to the byte.

    The output holds one record per reported band (see ``rebin``), each a
    line break, space, tab, space, the centre as ``%10.2f``, space, tab,
    space, and the amplitude as ``%12.4e`` with a three-digit exponent; an
    existing file of that name is overwritten.

    Parameters
    ----------
    input
        The spectrum file, as for ``read_spectrum``.
    output
        The file to write: a path, a descriptor or a binary file object
        (anything with ``write``); a descriptor or file object is written
        where it stands and left open.
    amplitude, header_lines, delimiter, decimal
        As for ``read_spectrum``: an export is converted as its numbers
        written plainly would be.
    resolution
        The band width in Hz, as for ``rebin``.

    Returns
    -------
    Conversion
        The number of points read and of bands written, the warnings, and
        with ``delimiter="auto"`` how the input was read.

    Warns
    -----
    ReadingWarning
        As ``read_spectrum`` does.
    ResultWarning
        When no point is read, no band is written, or the grid ends below
        points up to 10,000 Hz, with the reason.

    Raises
    ------
    SameFileError
        ``output`` names the input file (by any path or link); nothing is
        opened for writing.
    OSError
        A file does not open, the input cannot be read (the output is then
        left empty) or the output cannot be written: as for ``read_spectrum``.
    ValueError
        As for ``read_spectrum`` and ``rebin``.
    """
    conversion = _convert_quietly(input, output, amplitude=amplitude, resolution=resolution,
                                  header_lines=header_lines, delimiter=delimiter, decimal=decimal)
    _told.issue(list(conversion.told))
    return conversion


def _convert_quietly(input: Source, output: Union[StrPath, int, BinaryIO], *, amplitude: Amplitude,
                     resolution: float, header_lines: Optional[int] = None, delimiter: Optional[str] = None,
                     decimal: str = ".") -> Conversion:
    """``convert`` without issuing its warnings, which the result holds in ``told``.

    For callers that say them their own way, one file among many (the
    command line), where Python's warnings, global to the process, would
    mix the files' warnings from different threads.
    """
    peak = _is_peak(amplitude)
    lines = _header_count(header_lines)
    df = _resolution(resolution)
    choice = _exports.read_choice(delimiter, decimal)
    with _files.reading(input) as source:
        with _files.writing(output, source) as target:
            outcome = _native.convert(source.stream, target.stream, lines, peak, df, choice)
            if outcome.end != _native.RunEnd.DONE:
                raise _files.failure(outcome, input if outcome.end == _native.RunEnd.READ_FAILED else output)
            target.finish()
    export = _exports.said(outcome, choice, input)
    told = _told.reading(outcome) + _told.if_empty(outcome)
    if outcome.points > 0:  # with none, if_empty has said why there are no bands
        told += _told.if_short(outcome, df, None)
    return Conversion(points=outcome.points, bands=outcome.records,
                      warnings=tuple(warning.sentence for warning in outcome.warnings), export=export,
                      told=tuple(told))


def recognise_export(source: Source) -> Export:
    """How a file is written, as ``delimiter="auto"`` recognises it from its first 128 KiB.

    A path is opened and closed; a descriptor or file object is read from
    where it stands, and a file object that can seek is put back there.

    Raises
    ------
    OSError
        As for ``read_spectrum``.
    """
    with _files.reading(source) as input:
        start = _files.tell(source)
        format, outcome = _native.recognise(input.stream)
        if start is not None:
            source.seek(start)
    if outcome.end != _native.RunEnd.DONE:
        raise _files.failure(outcome, source)
    return _exports.export_of(format)
# ---- arguments

def _is_peak(amplitude: str) -> bool:
    if amplitude == "peak":
        return True
    if amplitude == "rms":
        return False
    raise ValueError(f'amplitude must be "peak" or "rms", not {amplitude!r}')


def _header_count(header_lines: Optional[int]) -> int:
    """The count, or -1 for None: the extension's own none."""
    if header_lines is None:
        return -1
    lines = int(header_lines)
    if lines != header_lines or not 0 <= lines < 2**31:
        raise ValueError(f"header_lines must be a whole number from 0 that fits in 32 bits, not {header_lines!r}")
    return lines


def _resolution(resolution: float) -> float:
    df = float(resolution)
    if math.isnan(df):
        raise ValueError("resolution is not a number (NaN)")
    if not (math.isfinite(df) and df > 0):
        raise ValueError(f"resolution must be a finite number of Hz above 0, not {resolution!r}")
    return df
