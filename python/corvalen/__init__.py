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
from the program's code. Arguments go to the core's own check, which the
page asks too: one that cannot give a result raises ``ValueError`` with the
core's reason. A result that comes out empty or short warns with the core's
verdict on it, as numpy's and scipy's functions warn.
"""

from __future__ import annotations

import numbers
import operator
from dataclasses import dataclass, field
from typing import BinaryIO, Literal, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _account, _exports, _files, _native, _told
from ._account import Account, Tally
from ._exports import Column, Export
from ._files import SameFileError, StrPath
from ._told import ReadingWarning, ResultWarning

__version__: str = _native.__version__

__all__ = [
    "MAX_POINTS",
    "Account",
    "Conversion",
    "Export",
    "ReadingWarning",
    "ResultWarning",
    "SameFileError",
    "Tally",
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
    """What ``convert`` read and wrote, and what it left out."""

    #: Points read from the input file.
    points: int
    #: Band records written to the output file.
    bands: int
    #: The reader's warnings, in the program's words (also issued as ``ReadingWarning``).
    warnings: Tuple[str, ...]
    #: How the input was read, with ``delimiter="auto"``; None otherwise.
    export: Optional[Export] = None
    #: Every warning that ``convert`` issues for this conversion, in order:
    #: ``ReadingWarning`` and ``ResultWarning`` instances, each with its kind
    #: and line. Warnings compare by identity, so two equal conversions
    #: compare without them.
    told: Tuple[UserWarning, ...] = field(default=(), compare=False)
    #: Where every point read went, with its energy: the points and energy
    #: of each class (``account["after_stop"].points``) and in all.
    account: Account = _account.NOTHING
    #: Where the grid's last band ends, as the program stores it (Hz).
    grid_end_hz: float = 0.0
    #: The header lines skipped before the first point was read.
    header_lines: int = 0
    #: Why the result is empty or short, as the core judges it: the kinds of
    #: the ``ResultWarning``s, in order (``"energy_after_stop"``, ...).
    verdict: Tuple[str, ...] = ()


def read_spectrum(source: Source, *, amplitude: Amplitude, header_lines: Optional[int] = None,
                  delimiter: Optional[str] = None, decimal: str = ".", column: Column = None) -> Tuple[Floats, Floats]:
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
    column
        Of an export of several magnitude columns (an analyser's channels,
        a data frame's columns, with or without its index), the one to read:
        its header name (``"Ch2"``; exact, or else in either case) or its
        position counting every column from 0, as pandas' ``usecols``
        counts them. None reads the first, and warns that others exist. A
        column given with ``delimiter=None`` reads the file as columns
        separated by white space.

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
        When no point is read, with the reason and what to change.

    Raises
    ------
    OSError
        The file does not open (``FileNotFoundError``, ``IsADirectoryError``,
        ...), or a read fails: ``strerror`` is the system's reason, which the
        message gives after the program's words, then the file's name.
    ValueError
        ``amplitude`` is neither ``"peak"`` nor ``"rms"``, ``delimiter`` or
        ``decimal`` is none of the above, or the core refuses the request
        (``header_lines`` negative or beyond 32 bits, a comma as both
        delimiter and decimal mark), with its reason; or ``column`` is none
        of the file's magnitude columns, with the core's reason (nothing is
        read).
    TypeError
        ``source`` is a file object opened in text mode, or ``header_lines``
        is not an integer.
    """
    request = _native.Request(_exports.reading(delimiter, decimal, column), _header_lines(header_lines),
                              _is_peak(amplitude), 0.0)
    with _files.reading(source) as input:
        frequency, amplitudes, report = _native.read_spectrum(input.stream, request)
    if report.end == _native.RunEnd.COLUMN_NOT_PICKED:
        raise _exports.column_refused(report, column, source)
    if frequency is None or amplitudes is None:
        raise _files.failure(report, source)
    _exports.said(report, source)
    _told.issue(_told.reading(report) + _told.result(report))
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
    that is warned of, and so is every point that no reported band holds.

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
        One for each finding of the core's verdict: no point given, no band
        reported, and points left out of the reported bands (above
        10,000 Hz, below the first band, beyond the grid's end, past the
        report's end, below the floor), with their count, their share of the
        energy and what to change.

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
    centres, amplitudes, report = _native.rebin(columns[0], columns[1], df)
    _told.issue(_told.reading(report) + _told.result(report, arrays=True))
    return centres, amplitudes


def convert(input: Source, output: Union[StrPath, int, BinaryIO], *, amplitude: Amplitude, resolution: float,
            header_lines: Optional[int] = None, delimiter: Optional[str] = None, decimal: str = ".",
            column: Column = None) -> Conversion:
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
    amplitude, header_lines, delimiter, decimal, column
        As for ``read_spectrum``: an export is converted as its numbers
        written plainly would be.
    resolution
        The band width in Hz, as for ``rebin``.

    Returns
    -------
    Conversion
        The number of points read and of bands written, the warnings, where
        every point went with its energy, the grid's end, the header lines
        skipped, the verdict, and with ``delimiter="auto"`` how the input
        was read.

    Warns
    -----
    ReadingWarning
        As ``read_spectrum`` does.
    ResultWarning
        As ``rebin`` does, and when no point is read.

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
                                  header_lines=header_lines, delimiter=delimiter, decimal=decimal, column=column)
    _told.issue(list(conversion.told))
    return conversion


def _convert_quietly(input: Source, output: Union[StrPath, int, BinaryIO], *, amplitude: Amplitude,
                     resolution: float, header_lines: Optional[int] = None, delimiter: Optional[str] = None,
                     decimal: str = ".", column: Column = None) -> Conversion:
    """``convert`` without issuing its warnings, which the result holds in ``told``.

    For callers that say them their own way, one file among many (the
    command line), where Python's warnings, global to the process, would
    mix the files' warnings from different threads.
    """
    request = _native.Request(_exports.reading(delimiter, decimal, column), _header_lines(header_lines),
                              _is_peak(amplitude), _resolution(resolution))
    _native.check(request)  # before the output is opened, which empties it
    with _files.reading(input) as source:
        with _files.writing(output, source) as target:
            report = _native.convert(source.stream, target.stream, request)
            if report.end == _native.RunEnd.COLUMN_NOT_PICKED:
                raise _exports.column_refused(report, column, input)
            if report.end != _native.RunEnd.DONE:
                raise _files.failure(report, input if report.end == _native.RunEnd.READ_FAILED else output)
            target.finish()
    export = _exports.said(report, input)
    told = _told.reading(report) + _told.result(report)
    return Conversion(points=report.points, bands=report.records,
                      warnings=tuple(warning.sentence for warning in report.warnings), export=export,
                      told=tuple(told), account=_account.account_of(report), grid_end_hz=report.grid_end_hz,
                      header_lines=report.header_lines, verdict=tuple(_told.name(kind) for kind in report.verdict))


def recognise_export(source: Source) -> Export:
    """How a file is written, as ``delimiter="auto"`` recognises it from its first 128 KiB.

    A path is opened and closed; a descriptor or file object is read from
    where it stands and put back there.

    Raises
    ------
    io.UnsupportedOperation
        A descriptor or file object that cannot seek (a pipe, a stream),
        which could not be put back: nothing of it is read.
    OSError
        As for ``read_spectrum``.
    """
    with _files.reading(source) as input, _files.kept_in_place(source, "recognise_export"):
        report, names = _native.recognise(input.stream)
    if report.end != _native.RunEnd.DONE:
        raise _files.failure(report, source)
    return _exports.export_of(report.format, names)
# ---- arguments

def _is_peak(amplitude: str) -> bool:
    if amplitude == "peak":
        return True
    if amplitude == "rms":
        return False
    raise ValueError(f'amplitude must be "peak" or "rms", not {amplitude!r}')


# Only the types are checked here; the values go to the core's check.

def _header_lines(header_lines: Optional[int]) -> Optional[int]:
    if header_lines is None:
        return None
    try:
        return operator.index(header_lines)
    except TypeError:
        raise TypeError(f"header_lines must be a whole number (an int), not {header_lines!r}") from None


def _resolution(resolution: float) -> float:
    if not isinstance(resolution, numbers.Real):
        raise TypeError(f"resolution must be a number of Hz, not {type(resolution).__name__}")
    return float(resolution)
