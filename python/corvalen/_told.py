"""What the package tells its caller with Python's warnings: the program's own warnings, and the core's verdict on a result that is empty or short.

The core judges why a result is empty or short (its verdict, a list of
kinds) and accounts for every point read with its energy; here each kind
is put into words, with the points that it leaves out of the reported bands
and their share of the energy, and what to change where a change helps.
Nothing is worked out again here: the grid's end, the finest resolution
that reaches 10,000 Hz, the lowest point below the first band, where the
summation stopped and the line where the reading stopped all come from the
report. ``read_spectrum``, ``rebin`` and ``convert`` all warn from it.
"""
from __future__ import annotations

import warnings
from typing import Callable, Dict, List, Optional, Tuple

from . import _account, _exports, _native

_Kind = _native.Shortfall
_Class = _native.PointClass


class ReadingWarning(UserWarning):
    """The reader stopped before the end of the file, or the frequencies fall.

    The message is the program's own sentence, as its console shows it after
    ``Warning:``. ``kind`` says what the warning is about
    (``"stopped_at_text"``, ``"too_many_points"`` or ``"frequencies_fall"``),
    ``line`` where in the file (counting from 1, header lines included; None
    for points given as arrays) and ``point`` which point (counting from 0:
    the falling one, or the count of points read before a stop).
    """

    def __init__(self, message: str, kind: str = "", line: Optional[int] = None, point: int = 0):
        super().__init__(message)
        self.kind = kind
        self.line = line
        self.point = point

    def __reduce__(self):
        return type(self), (str(self), self.kind, self.line, self.point)


class ResultWarning(UserWarning):
    """The result is empty or short: the message says why, and what to change where a change helps.

    ``kind`` names the finding, as the core does: ``"no_point_read"``,
    ``"no_band_reported"``, ``"no_band_width"``, ``"grid_ends_early"``,
    ``"energy_after_stop"``, ``"energy_below_first_band"``,
    ``"energy_past_report_end"``, ``"no_energy_above_floor"``,
    ``"columns_paired_across"`` or ``"other_columns_unread"`` (an export of
    several magnitude columns, of which the first was read, none being
    picked). ``points`` is the count of points that it
    leaves out of the reported bands and ``energy_share`` their share of the
    energy read (0 to 1); ``line`` is the file's line concerned, where there
    is one, else None.
    """

    def __init__(self, message: str, kind: str = "", points: int = 0, energy_share: float = 0.0,
                 line: Optional[int] = None):
        super().__init__(message)
        self.kind = kind
        self.points = points
        self.energy_share = energy_share
        self.line = line

    def __reduce__(self):
        return type(self), (str(self), self.kind, self.points, self.energy_share, self.line)


Told = List[UserWarning]


def issue(told: Told, stacklevel: int = 3) -> None:
    """Issues what a call found to tell, in order, as Python's warnings, blamed on the caller's caller."""
    for warning in told:
        warnings.warn(warning, stacklevel=stacklevel)


def name(kind) -> str:
    """A kind's name in Python: the core's, in lower snake case."""
    return kind.name.lower()


def reading(report: _native.RunReport) -> Told:
    return [ReadingWarning(warning.sentence, name(warning.kind), warning.line or None, warning.point)
            for warning in report.warnings]


def result(report: _native.RunReport, *, arrays: bool = False) -> Told:
    """One ResultWarning for each kind of the verdict, in its order; ``arrays`` for points given rather than read."""
    said = _Said(report, arrays)
    told: Told = []
    for kind in report.verdict:
        classes = _LEFT_OUT.get(kind, ())
        points = sum(said.account[_account.class_name(c)].points for c in classes)
        share = sum((said.account.share(_account.class_name(c)) for c in classes), 0.0)
        words, line = _WORDS.get(kind, _Said.unnamed)(said, kind, points, share)
        told.append(ResultWarning(words, name(kind), points, share, line))
    return told


# The classes of points that each finding leaves out of the reported bands.
_LEFT_OUT: Dict[_native.Shortfall, Tuple[_native.PointClass, ...]] = {
    _Kind.NO_BAND_REPORTED: tuple(c for c in _Class.__members__.values() if c != _Class.REPORTED),
    _Kind.NO_BAND_WIDTH: (_Class.BELOW_FIRST_BAND, _Class.BEYOND_GRID),
    _Kind.GRID_ENDS_EARLY: (_Class.BEYOND_GRID,),
    _Kind.ENERGY_AFTER_STOP: (_Class.AFTER_STOP,),
    _Kind.ENERGY_BELOW_FIRST_BAND: (_Class.BELOW_FIRST_BAND,),
    _Kind.ENERGY_PAST_REPORT_END: (_Class.PAST_REPORT_END,),
    _Kind.NO_ENERGY_ABOVE_FLOOR: (_Class.BELOW_FLOOR,),
}

_TOP = f"{_native.TOP_SUMMED_HZ:,.0f} Hz"


def _count(count: int, one: str) -> str:
    return f"{count:,} {one if count == 1 else one + 's'}"


def _hz(frequency: float) -> str:
    return f"{frequency:,.7g} Hz"


def _typed(resolution: float) -> str:
    """A resolution as the caller would type it: the shortest text of that very double."""
    return f"{resolution:.0f}" if resolution.is_integer() and abs(resolution) < 1e15 else repr(resolution)


def _share(share: float) -> str:
    if share != share:
        return "an unknown share of the energy"
    percent = 100 * share
    return f"{percent:.2g}% of the energy" if percent < 10 else f"{percent:.0f}% of the energy"


class _Said:
    """What the words of one report's findings draw on: the report, its account, and whether points came as arrays."""

    def __init__(self, report: _native.RunReport, arrays: bool):
        self.report = report
        self.arrays = arrays
        self.account = _account.account_of(report)

    def warning(self, kind: _native.WarningKind) -> Optional[_native.RunWarning]:
        return next((w for w in self.report.warnings if w.kind == kind), None)

    def where(self, warning: _native.RunWarning) -> str:
        return f"index {warning.point}" if self.arrays else f"line {warning.line}"

    def sort(self) -> str:
        return "sort the points" if self.arrays else "sort the points or split the file there"

    def left_out(self, points: int, share: float, verb: str) -> str:
        """'3 points (12% of the energy) are', with the verb agreeing."""
        one, many = verb.split("/")
        return f"{_count(points, 'point')} ({_share(share)}) {one if points == 1 else many}"

    def unnamed(self, kind, points: int, share: float) -> Tuple[str, Optional[int]]:
        return f"{name(kind).replace('_', ' ')}: {self.left_out(points, share, 'is/are')} not in a written band", None


def _stop(said: _Said, first: bool) -> Tuple[str, Optional[int]]:
    """What the line where the reading stopped at text holds, and what to change: numbers written another way
    (another delimiter or decimal mark) wherever they stand, or, where the first number was due, a header line."""
    stop = said.warning(_native.WarningKind.STOPPED_AT_TEXT)
    if stop is None:
        return "", None
    report = said.report
    line = report.stop_line
    quote = repr(line.text.decode("utf-8", "replace"))
    auto = report.read_as != _native.ReadAs.RECOGNISED
    holds = line.holds
    read = (report.format.separator, report.format.decimal_mark)
    if holds.data_lines == _native.DataLines.ONE_WAY and (holds.separator, holds.decimal_mark) != read:
        layout = _exports.export_of(holds)
        words = (f"line {stop.line} holds numbers written another way, {quote}: give "
                 f"delimiter={layout.delimiter!r}, decimal={layout.decimal!r}")
        return words + (', or delimiter="auto"' if auto else ""), stop.line
    if first:
        words = (f"line {stop.line} holds text where the first number is due, {quote}: if it is a header line, "
                 f"set header_lines={stop.line}")
        return words + (' (delimiter="auto" finds the header lines itself)' if auto else ""), stop.line
    return "", None


def _no_point_read(said: _Said, kind, points: int, share: float) -> Tuple[str, Optional[int]]:
    report = said.report
    if said.arrays:
        return "no point was given", None
    words, line = _stop(said, first=True)
    if words:
        return f"no point was read: {words}", line
    if report.header_lines == 0:
        return "no point was read: the file holds no pair of numbers", None
    return f"no point was read: no pair of numbers follows the {_count(report.header_lines, 'header line')}", None


def _no_band_reported(said: _Said, kind, points: int, share: float) -> Tuple[str, Optional[int]]:
    words = f"no band was reported from the {_count(points, 'point')} {'given' if said.arrays else 'read'}"
    stop, line = _stop(said, first=False)
    return (f"{words}: {stop}", line) if stop else (words, None)


def _columns_paired_across(said: _Said, kind, points: int, share: float) -> Tuple[str, Optional[int]]:
    across = said.report.paired_across
    return (f"line {across.data_line} holds {across.columns} columns, whose numbers the program's reading pairs "
            'across them: give delimiter="auto" (or delimiter and decimal) to read the frequency and the first '
            "magnitude column, and column= to read another"), across.data_line


def _other_columns_unread(said: _Said, kind, points: int, share: float) -> Tuple[str, Optional[int]]:
    format = said.report.format
    first = 2 if format.index_column else 1
    return (f"the file holds {format.columns - first} magnitude columns, and the first, column {first} (counting "
            "every column from 0), was read: give column= with another's name or position to read it"), None


def _no_band_width(said: _Said, kind, points: int, share: float) -> Tuple[str, Optional[int]]:
    return (f"the bands have no width, so {said.left_out(points, share, 'is/are')} in no band: "
            "give a resolution above 0 Hz"), None


def _grid_ends_early(said: _Said, kind, points: int, share: float) -> Tuple[str, Optional[int]]:
    report = said.report
    return (f"the grid ends early: its {report.last_band:,} bands end at {_hz(report.grid_end_hz)}, so "
            f"{said.left_out(points, share, 'is/are')} in no band up to {_TOP}; a resolution of "
            f"{_typed(report.reaching_resolution_hz)} Hz or more reaches {_TOP}"), None


def _energy_after_stop(said: _Said, kind, points: int, share: float) -> Tuple[str, Optional[int]]:
    words = (f"the summation stops at {_hz(said.report.stop_point_hz)}, the first point above {_TOP}: "
             f"{said.left_out(points, share, 'is/are')} in no band from there on")
    fall = said.warning(_native.WarningKind.FREQUENCIES_FALL)
    if fall is not None:
        return (f"{words}; the frequencies fall at {said.where(fall)}: if points up to {_TOP} come after the stop, "
                f"{said.sort()}"), None
    return f"{words}; nothing above {_TOP} is summed, at any resolution", None


def _energy_below_first_band(said: _Said, kind, points: int, share: float) -> Tuple[str, Optional[int]]:
    report = said.report
    words = (f"{said.left_out(points, share, 'lies/lie')} below the first band, which starts at "
             f"{_hz(report.first_band_start_hz)}")
    if report.lowest_below_first_band_hz > 0:
        return (f"{words}: a resolution of at most {_typed(2 * report.lowest_below_first_band_hz)} Hz "
                "takes in those above 0 Hz"), None
    return f"{words}: {'it is' if points == 1 else 'they are'} at 0 Hz or below, which no band holds", None


def _energy_past_report_end(said: _Said, kind, points: int, share: float) -> Tuple[str, Optional[int]]:
    words = (f"the report ends at the first band above the last point, {_hz(said.report.last_point_hz)}: "
             f"{said.left_out(points, share, 'is/are')} in bands above it, which are not written")
    fall = said.warning(_native.WarningKind.FREQUENCIES_FALL)
    if fall is None:
        return words, None
    return f"{words}; the frequencies fall at {said.where(fall)}: {said.sort()}", None


def _no_energy_above_floor(said: _Said, kind, points: int, share: float) -> Tuple[str, Optional[int]]:
    return (f"no band holds energy above {_native.AMPLITUDE_FLOOR:g}: {said.left_out(points, share, 'is/are')} "
            "in bands that the report leaves out for it"), None


_WORDS: Dict[_native.Shortfall, Callable[[_Said, _native.Shortfall, int, float], Tuple[str, Optional[int]]]] = {
    _Kind.COLUMNS_PAIRED_ACROSS: _columns_paired_across,
    _Kind.NO_POINT_READ: _no_point_read,
    _Kind.NO_BAND_REPORTED: _no_band_reported,
    _Kind.NO_BAND_WIDTH: _no_band_width,
    _Kind.GRID_ENDS_EARLY: _grid_ends_early,
    _Kind.ENERGY_AFTER_STOP: _energy_after_stop,
    _Kind.ENERGY_BELOW_FIRST_BAND: _energy_below_first_band,
    _Kind.ENERGY_PAST_REPORT_END: _energy_past_report_end,
    _Kind.NO_ENERGY_ABOVE_FLOOR: _no_energy_above_floor,
    _Kind.OTHER_COLUMNS_UNREAD: _other_columns_unread,
}
