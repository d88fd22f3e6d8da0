"""Exports that spreadsheets and analysers save: how a call reads its input, and how the file was written, as recognition found it.

The extension reads an export as its numbers written plainly (the program's
own recognition and reading, which the page uses too); this module maps
pandas' ``sep`` and ``decimal`` to the core's ``Reading``, and the core's
record of how a file is written to ``Export``.
"""
from __future__ import annotations

import logging
from dataclasses import dataclass
from typing import Optional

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


def export_of(format: _native.ExportFormat) -> Export:
    return Export(delimiter=_DELIMITERS[format.separator], decimal="," if format.decimal_mark == _native.DecimalMark.COMMA
                  else ".", encoding=_ENCODINGS[format.encoding], byte_order_mark=format.byte_order_mark,
                  header_lines=format.first_data_line, recognised=format.data_lines == _native.DataLines.ONE_WAY)


def reading(delimiter: Optional[str], decimal: str) -> _native.Reading:
    """How a call reads its input, from pandas' ``sep`` and ``decimal``; the core checks the pair (a comma cannot be both)."""
    if decimal not in _DECIMALS:
        raise ValueError(f'decimal must be "." or ",", not {decimal!r}')
    if delimiter == "auto":
        if decimal != ".":
            raise ValueError('decimal is recognised with delimiter="auto": leave it out')
        return _native.Reading(_native.ReadAs.RECOGNISED)
    if delimiter not in _SEPARATORS:
        raise ValueError(f'delimiter must be None (white space), "\\t", " ", ",", ";" or "auto", not {delimiter!r}')
    if delimiter is None and decimal == ".":
        return _native.Reading(_native.ReadAs.PROGRAM)
    return _native.Reading(_native.ReadAs.STATED, _SEPARATORS[delimiter], _DECIMALS[decimal])


def said(report: _native.RunReport, source) -> Optional[Export]:
    """With delimiter="auto", what was recognised, told to the log too."""
    if report.read_as != _native.ReadAs.RECOGNISED:
        return None
    export = export_of(report.format)
    _log.info("%s: %s", name_of(source), export)
    return export
