"""Exports that spreadsheets and analysers save: how a call reads its input, and how the file was written, as recognition found it.

The extension reads an export as its numbers written plainly (the program's
own recognition and reading, which the page uses too); this module maps
pandas' ``sep`` and ``decimal`` to the core's ``Reading``, and the core's
record of how a file is written to ``Export``.
"""
from __future__ import annotations

import logging
from dataclasses import dataclass, field
from typing import Optional, Tuple, Union

from . import _native
from ._files import name_of

_log = logging.getLogger("corvalen")

_ENCODINGS = {_native.TextEncoding.UTF8: "utf-8", _native.TextEncoding.UTF16_LITTLE_ENDIAN: "utf-16-le",
              _native.TextEncoding.UTF16_BIG_ENDIAN: "utf-16-be"}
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
    #: The numeric columns of each data line, an index column included (0
    #: when the data lines are not written one way).
    columns: int = 0
    #: Whether the first column only counts the lines (pandas' index).
    index_column: bool = False
    #: The magnitude column read, counting every column from 0 as pandas'
    #: ``usecols`` does: the first unless ``column=`` picks another.
    magnitude_column: int = 1
    #: The columns' names from the header line above the data, where it
    #: names each of them; None otherwise, and in what ``convert`` and the
    #: log say, which tell how the file was read. Not compared: two files
    #: written alike are read alike, whatever their headers.
    names: Optional[Tuple[str, ...]] = field(default=None, compare=False)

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
        text += f", columns separated by {columns}, {mark}, data from line {self.header_lines + 1}"
        if self.columns > 2:
            read = self.names[self.magnitude_column] if self.names else f"column {self.magnitude_column}"
            text += f"; {self.columns} columns{', the first an index' if self.index_column else ''}, {read!s} read"
        return text


def export_of(format: _native.ExportFormat, names: Optional[Tuple[str, ...]] = None) -> Export:
    return Export(delimiter=_DELIMITERS[format.separator], decimal="," if format.decimal_mark == _native.DecimalMark.COMMA
                  else ".", encoding=_ENCODINGS[format.encoding], byte_order_mark=format.byte_order_mark,
                  header_lines=format.first_data_line, recognised=format.data_lines == _native.DataLines.ONE_WAY,
                  columns=format.columns, index_column=format.index_column, magnitude_column=format.magnitude_column,
                  names=names)


Column = Union[str, int, None]


def _column_text(column: Column) -> str:
    """A pick as the core takes it: a name, or a position in digits."""
    if column is None:
        return ""
    if isinstance(column, bool) or not isinstance(column, (str, int)):
        raise TypeError(f"column must be a column's name (str) or position (int), not {type(column).__name__}")
    if isinstance(column, int):
        if column < 0:
            raise ValueError(f"column positions count every column from 0, so {column} is none")
        return str(column)
    if column == "":
        raise ValueError("column must name a column, not be empty")
    return column


def reading(delimiter: Optional[str], decimal: str, column: Column = None) -> _native.Reading:
    """How a call reads its input, from pandas' ``sep``, ``decimal`` and ``usecols``-like ``column``; the core checks the rest (a comma cannot be both delimiter and mark).

    A column picked from a file read with white space between its columns
    reads it as an export of that layout, which alone has columns.
    """
    picked = _column_text(column)
    if decimal not in _DECIMALS:
        raise ValueError(f'decimal must be "." or ",", not {decimal!r}')
    if delimiter == "auto":
        if decimal != ".":
            raise ValueError('decimal is recognised with delimiter="auto": leave it out')
        return _native.Reading(_native.ReadAs.RECOGNISED, column=picked)
    if delimiter not in _SEPARATORS:
        raise ValueError(f'delimiter must be None (white space), "\\t", " ", ",", ";" or "auto", not {delimiter!r}')
    if delimiter is None and decimal == "." and not picked:
        return _native.Reading(_native.ReadAs.PROGRAM)
    return _native.Reading(_native.ReadAs.STATED, _SEPARATORS[delimiter], _DECIMALS[decimal], picked)


def column_refused(report: _native.RunReport, column: Column, source) -> ValueError:
    """The ValueError of a column that is none of the file's magnitude columns, in the core's words."""
    return ValueError(f"column {column!r} of {name_of(source)}: {_native.pick_words(report.column_pick.reason)}")


def said(report: _native.RunReport, source) -> Optional[Export]:
    """With delimiter="auto", what was recognised, told to the log too."""
    if report.read_as != _native.ReadAs.RECOGNISED:
        return None
    export = export_of(report.format)
    _log.info("%s: %s", name_of(source), export)
    return export
