"""What the package tells its caller with Python's warnings: the program's own warnings, and the reason a result is empty or short."""
from __future__ import annotations

import math
import warnings
from typing import List

from . import _native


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


Told = List[UserWarning]


def issue(told: Told, stacklevel: int = 3) -> None:
    """Issues what a call found to tell, in order, as Python's warnings, blamed on the caller's caller."""
    for warning in told:
        warnings.warn(warning, stacklevel=stacklevel)


def reading(outcome) -> Told:
    return [ReadingWarning(warning.sentence, warning.kind.name.lower(), warning.line, warning.point)
            for warning in outcome.warnings]


def _plural(count: int, one: str, many: str) -> str:
    return f"{count:,} {one if count == 1 else many}"


def if_empty(outcome) -> Told:
    """No point read: why, where the outcome says it."""
    if outcome.points > 0:
        return []
    stopped = next((w for w in outcome.warnings if w.kind == _native.WarningKind.STOPPED_AT_TEXT), None)
    if stopped is not None:
        reason = (f"line {stopped.line} holds text where the first number is due: if it is a header line, set "
                  f"header_lines to {stopped.line}; if it holds numbers written with other separators or decimal "
                  'commas, give delimiter= and decimal=, or delimiter="auto"')
    else:
        reason = f"no pair of numbers follows the {_plural(outcome.header_lines, 'header line', 'header lines')}"
    return [ResultWarning(f"no point was read: {reason}", "no_points")]


def if_short(outcome, df: float, frequency) -> Told:
    """No band reported, or a grid that ended below points it should hold: why."""
    told: Told = []
    if outcome.above_grid > 0:
        top = (outcome.last_band + 0.5) * df  # where band L ends
        # The finest resolution, in hundredths of a hertz, whose last band ends above the top summed frequency.
        reaching = math.ceil(_native.TOP_SUMMED_HZ / (outcome.last_band + 0.5) * 100) / 100
        told.append(ResultWarning(
            f"the grid ended early: its {_native.MAX_BAND:,} bands end at {top:g} Hz, so "
            f"{_plural(outcome.above_grid, 'point', 'points')} between there and {_native.TOP_SUMMED_HZ:,.0f} Hz "
            f"{'is' if outcome.above_grid == 1 else 'are'} in no band; a resolution of {reaching:g} Hz or more "
            f"reaches {_native.TOP_SUMMED_HZ:,.0f} Hz", "grid_ends_early"))
    # A grid that ended below the points has said why the bands are missing.
    if outcome.records > 0 or outcome.above_grid > 0:
        return told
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
    told.append(ResultWarning(f"no band was reported: {reason}", "no_bands"))
    return told
