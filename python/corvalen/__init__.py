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

import errno as _errno
import io
import logging
import math
import os
import shutil
import warnings
from dataclasses import dataclass
from typing import BinaryIO, Literal, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _native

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

_log = logging.getLogger(__name__)

#: The most points the reader takes from a file.
MAX_POINTS: int = _native.MAX_POINTS

StrPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
#: A path, a descriptor (left open) or a binary file object (left open).
Source = Union[StrPath, int, BinaryIO]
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


class ResultWarning(UserWarning):
    """The result is empty or short, and the message says why.

    ``kind`` is ``"no_points"`` (no pair of numbers was read),
    ``"no_bands"`` (no band holds energy to report) or ``"grid_ends_early"``
    (the grid of at most 199,999 bands ended below points that the program
    sums, which are then in no band).
    """

    def __init__(self, message: str, kind: str = ""):
        super().__init__(message)
        self.kind = kind


_ENCODINGS = {_native.TextEncoding.UTF_8: "utf-8", _native.TextEncoding.UTF_16_LE: "utf-16-le",
              _native.TextEncoding.UTF_16_BE: "utf-16-be"}
_DELIMITERS = {_native.ColumnSeparator.WHITE_SPACE: None, _native.ColumnSeparator.COMMA: ",",
               _native.ColumnSeparator.SEMICOLON: ";"}
_SEPARATORS = {None: _native.ColumnSeparator.WHITE_SPACE, " ": _native.ColumnSeparator.WHITE_SPACE,
               "\t": _native.ColumnSeparator.WHITE_SPACE, r"\s+": _native.ColumnSeparator.WHITE_SPACE,
               ",": _native.ColumnSeparator.COMMA, ";": _native.ColumnSeparator.SEMICOLON}
_DECIMALS = {".": _native.DecimalMark.POINT, ",": _native.DecimalMark.COMMA}


@dataclass(frozen=True)
class Export:
    """How a file is written, as recognition finds it from its data lines (never from its header)."""

    #: What separates the columns: None for spaces or tabs, "," or ";".
    delimiter: Optional[str]
    #: The decimal mark: "." or ",".
    decimal: str
    #: "utf-8" (or any one-byte text), "utf-16-le" or "utf-16-be".
    encoding: str
    #: Whether the file begins with a byte-order mark.
    byte_order_mark: bool
    #: The lines above the first data line: the header lines to skip.
    header_lines: int
    #: False when no line holds a pair of numbers in a layout that is read,
    #: or the data lines are written in different ways: the file is then read
    #: as it is (UTF-16 still decoded).
    recognised: bool

    def __str__(self) -> str:
        text = "UTF-16" if self.encoding.startswith("utf-16") else "UTF-8"
        if self.encoding.startswith("utf-16"):
            text += f" ({'little' if self.encoding.endswith('le') else 'big'}-endian"
            text += f", {'with' if self.byte_order_mark else 'without'} a byte-order mark)"
        elif self.byte_order_mark:
            text += " with a byte-order mark"
        if not self.recognised:
            return f"{text}; no data lines written one way, so read as it is"
        columns = {None: "spaces or tabs", ",": "commas", ";": "semicolons"}[self.delimiter]
        mark = "decimal commas" if self.decimal == "," else "decimal points"
        return f"{text}, columns separated by {columns}, {mark}, data from line {self.header_lines + 1}"


def _export_of(format) -> Export:
    return Export(delimiter=_DELIMITERS[format.separator], decimal="," if format.decimal_mark == _native.DecimalMark.COMMA
                  else ".", encoding=_ENCODINGS[format.encoding], byte_order_mark=format.byte_order_mark,
                  header_lines=format.first_data_line, recognised=format.data_lines == _native.DataLines.ONE_WAY)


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
    choice = _read_choice(delimiter, decimal)
    with _reading(source) as input:
        frequency, amplitudes, outcome = _native.read_spectrum(input.stream, lines, peak, choice)
    if frequency is None:
        raise _failure(outcome, source)
    export = _said(outcome, choice, source)
    _warn(outcome)
    _warn_if_empty(outcome, _lines_skipped(lines, export))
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
    _warn(outcome)
    _warn_if_short(outcome, df, columns[0])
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
    peak = _is_peak(amplitude)
    lines = _header_count(header_lines)
    df = _resolution(resolution)
    choice = _read_choice(delimiter, decimal)
    with _reading(input) as source:
        with _writing(output, source) as target:
            outcome = _native.convert(source.stream, target.stream, lines, peak, df, choice)
            if outcome.end != _native.RunEnd.DONE:
                raise _failure(outcome, input if outcome.end == _native.RunEnd.READ_FAILED else output)
            target.finish()
    export = _said(outcome, choice, input)
    _warn(outcome)
    _warn_if_empty(outcome, _lines_skipped(lines, export))
    if outcome.points > 0:
        _warn_if_short(outcome, df, None)
    return Conversion(points=outcome.points, bands=outcome.records,
                      warnings=tuple(warning.sentence for warning in outcome.warnings), export=export)


def recognise_export(source: Source) -> Export:
    """How a file is written, as ``delimiter="auto"`` recognises it from its first 128 KiB.

    A path is opened and closed; a descriptor or file object is read from
    where it stands, and a file object that can seek is put back there.

    Raises
    ------
    OSError
        As for ``read_spectrum``.
    """
    with _reading(source) as input:
        start = _tell(source)
        format, outcome = _native.recognise(input.stream)
        if start is not None:
            source.seek(start)
    if outcome.end != _native.RunEnd.DONE:
        raise _failure(outcome, source)
    return _export_of(format)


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


def _read_choice(delimiter: Optional[str], decimal: str):
    if decimal not in _DECIMALS:
        raise ValueError(f'decimal must be "." or ",", not {decimal!r}')
    if delimiter == "auto":
        if decimal != ".":
            raise ValueError('decimal is recognised with delimiter="auto": leave it out')
        return _native.ReadChoice(_native.ReadAs.RECOGNISED)
    if delimiter not in _SEPARATORS:
        raise ValueError(f'delimiter must be None (white space), "\\t", " ", ",", ";" or "auto", not {delimiter!r}')
    if delimiter == "," and decimal == ",":
        raise ValueError("a comma cannot be both the delimiter and the decimal mark")
    if delimiter is None and decimal == ".":
        return _native.ReadChoice(_native.ReadAs.PROGRAM)
    return _native.ReadChoice(_native.ReadAs.STATED, _SEPARATORS[delimiter], _DECIMALS[decimal])


def _said(outcome, choice, source) -> Optional[Export]:
    """With delimiter="auto", what was recognised, told to the log too."""
    if choice.read_as != _native.ReadAs.RECOGNISED:
        return None
    export = _export_of(outcome.format)
    _log.info("%s: %s", _name(source), export)
    return export


def _lines_skipped(lines: int, export: Optional[Export]) -> int:
    if lines >= 0:
        return lines
    return export.header_lines if export is not None and export.header_lines >= 0 else 0


# ---- files

def _is_path(source) -> bool:
    return isinstance(source, (str, bytes, os.PathLike))


def _name(source) -> str:
    """A path's name as the system spells it, a file object's own name, or its repr."""
    if _is_path(source):
        return os.fsdecode(os.fspath(source))
    name = getattr(source, "name", None)
    return os.fsdecode(name) if isinstance(name, (str, bytes)) else repr(source)


def _binary_file_object(source, method: str):
    if isinstance(source, io.TextIOBase):
        raise TypeError(f"{_name(source)} is open in text mode: open it in binary mode ('rb' or 'wb')")
    if not any(hasattr(source, name) for name in ((method,) if method == "write" else ("readinto", "read"))):
        raise TypeError(f"expected a path, a descriptor or a binary file object, not {type(source).__name__}")
    return source


def _tell(source) -> Optional[int]:
    """Where a seekable file object stands, to put it back there."""
    if _is_path(source) or isinstance(source, int):
        return None
    try:
        return source.tell() if source.seekable() else None
    except (AttributeError, OSError, ValueError):
        return None


def _descriptor_of(source):
    """The descriptor under a path's file, a descriptor or a file object that has one, else None."""
    if isinstance(source, int):
        return source
    try:
        return source.fileno()
    except (AttributeError, OSError, ValueError, io.UnsupportedOperation):
        return None


class _Stream:
    """A path opened here and closed after, or the caller's descriptor or file object, left open."""

    def __init__(self, source, mode: str, not_opened):
        self.source = source
        self._opened = None
        if _is_path(source):
            try:
                self._opened = open(source, mode, buffering=0)
            except OSError as error:
                raise _os_error(error.errno, _words(not_opened), source) from error
            self.stream = self._opened.fileno()
        elif isinstance(source, int):
            self.stream = source
        else:
            self.stream = _binary_file_object(source, "write" if "w" in mode else "read")

    def finish(self) -> None:
        """Closes a file opened here, or flushes the caller's file object: a failure there is a failed write."""
        try:
            if self._opened is not None:
                self._opened.close()
            elif not isinstance(self.stream, int) and hasattr(self.stream, "flush"):
                self.stream.flush()
        except OSError as error:
            raise _os_error(error.errno, _words(_native.RunEnd.WRITE_FAILED), self.source) from error

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self._opened is not None and not self._opened.closed:
            self._opened.close()


def _reading(source) -> _Stream:
    return _Stream(source, "rb", _native.RunEnd.INPUT_NOT_OPENED)


def _writing(target, source: _Stream) -> _Stream:
    """The output, where a path is checked not to name the input before it is opened, since opening truncates."""
    if _is_path(target):
        descriptor = _descriptor_of(source.stream)
        if descriptor is not None and _names_open_file(target, descriptor):
            raise SameFileError(f"{_words(_native.RunEnd.OUTPUT_IS_INPUT)}: {_name(target)}")
    return _Stream(target, "wb", _native.RunEnd.OUTPUT_NOT_OPENED)


def _names_open_file(path: StrPath, fd: int) -> bool:
    """Whether path names the open file, by identity (any path, a link), not by name."""
    try:
        return os.path.samestat(os.stat(path), os.fstat(fd))
    except OSError:
        return False


# ---- failures

def _words(end) -> str:
    return _native.failure_words(end)


class _ProgramWords:
    """An OSError whose message puts the program's words before the system's reason.

    ``strerror`` stays the system's reason and the class the error number's
    own (``FileNotFoundError``, ...), so that code which catches or reads
    them sees what any file function raises.
    """

    words = ""

    def __str__(self):
        where = f": {self.filename!r}" if self.filename is not None else ""
        return f"[Errno {self.errno}] {self.words}: {self.strerror}{where}"


def _with_program_words(base: type) -> type:
    cls = type(base.__name__, (_ProgramWords, base), {"__module__": __name__, "__qualname__": f"_{base.__name__}"})
    globals()[cls.__qualname__] = cls  # found again by name when it is unpickled (a Dask worker's exception)
    return cls


# Every subclass that OSError picks for an error number, made once, so that
# an exception sent from one process is understood in another.
_OS_ERRORS = {base: _with_program_words(base) for base in
              {OSError, *OSError.__subclasses__(), *ConnectionError.__subclasses__()}
              if base.__module__ == "builtins"}


def _os_error(number: int, words: str, source) -> OSError:
    """An OSError of the error number's own subclass: '[Errno N] <the program's words>: <the system's reason>: <name>'."""
    number = number or _errno.EIO
    base = type(OSError(number, ""))
    error = _OS_ERRORS.get(base, _OS_ERRORS[OSError])(number, os.strerror(number), _name(source))
    error.words = words
    return error


def _failure(outcome, source) -> OSError:
    """The OSError for an outcome whose read or write failed."""
    return _os_error(outcome.error, _words(outcome.end), source)


# ---- warnings

def _warn(outcome) -> None:
    for warning in outcome.warnings:
        kind = warning.kind.name.lower()
        warnings.warn(ReadingWarning(warning.sentence, kind, warning.line, warning.point), stacklevel=3)


def _plural(count: int, one: str, many: str) -> str:
    return f"{count:,} {one if count == 1 else many}"


def _warn_if_empty(outcome, header_lines: int) -> None:
    """No point read: why, where the outcome says it."""
    if outcome.points > 0:
        return
    stopped = next((w for w in outcome.warnings if w.kind == _native.WarningKind.STOPPED_AT_TEXT), None)
    if stopped is not None:
        reason = (f"line {stopped.line} holds text where the first number is due: if it is a header line, set "
                  f"header_lines to {stopped.line}; if it holds numbers written with other separators or decimal "
                  'commas, give delimiter= and decimal=, or delimiter="auto"')
    else:
        reason = f"no pair of numbers follows the {_plural(header_lines, 'header line', 'header lines')}"
    warnings.warn(ResultWarning(f"no point was read: {reason}", "no_points"), stacklevel=3)


def _warn_if_short(outcome, df: float, frequency) -> None:
    """No band reported, or a grid that ended below points it should hold: why."""
    if outcome.above_grid > 0:
        top = (outcome.last_band + 0.5) * df
        warnings.warn(ResultWarning(
            f"the grid ended early: its {_native.MAX_BAND:,} bands end at {top:g} Hz, so "
            f"{_plural(outcome.above_grid, 'point', 'points')} between there and {_native.TOP_SUMMED_HZ:,.0f} Hz "
            f"{'is' if outcome.above_grid == 1 else 'are'} in no band; a resolution above {_native.TOP_SUMMED_HZ / _native.MAX_BAND:.3g} Hz reaches "
            f"{_native.TOP_SUMMED_HZ:,.0f} Hz", "grid_ends_early"), stacklevel=3)
    # A grid that ended below the points has said why the bands are missing.
    if outcome.records > 0 or outcome.above_grid > 0 or outcome.points == 0 and frequency is None:
        return
    if outcome.points == 0:
        reason = "no point was given"
    elif frequency is not None and frequency[0] > _native.TOP_SUMMED_HZ:
        reason = f"the first point lies above {_native.TOP_SUMMED_HZ:,.0f} Hz, where the summation stops"
    elif frequency is not None and frequency[-1] < df / 2:
        reason = (f"the last point, at {frequency[-1]:g} Hz, lies below the first band, which starts at {df / 2:g} Hz, "
                  "and the report ends at the first band above the last point")
    else:
        reason = (f"no band from {df / 2:g} Hz up to the last point and {_native.TOP_SUMMED_HZ:,.0f} Hz holds "
                  f"energy above {_native.AMPLITUDE_FLOOR:g} (the summation stops at the first point above "
                  f"{_native.TOP_SUMMED_HZ:,.0f} Hz, and the report at the first band above the last point)")
    warnings.warn(ResultWarning(f"no band was reported: {reason}", "no_bands"), stacklevel=3)
