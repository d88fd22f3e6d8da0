"""Where the points read went: the core's account of a run, in Python's terms.

The core puts every point read into exactly one class (summed into a band
that the report writes, or left out, and why) with its energy, the sum of
its RMS amplitudes squared (EU²); the classes add up to the points and the
energy read. This module holds that account as plain Python values, keyed
by the names of the core's classes, so that a result can be compared,
pickled (a Dask worker's) and kept after the call.
"""
from __future__ import annotations

import math
from dataclasses import dataclass
from typing import Dict, Iterator, Mapping

from . import _native


@dataclass(frozen=True)
class Tally:
    """The points of one class and their energy, the sum of their RMS amplitudes squared (EU²)."""

    points: int
    energy: float


def class_name(point_class: _native.PointClass) -> str:
    return point_class.name.lower()


class Account(Mapping[str, Tally]):
    """Where every point read went, with its energy: a ``Tally`` for each class, by name.

    The classes are the core's: ``reported`` (summed into a band that is
    written), ``below_floor`` (in a band whose amplitude is at most 1e-20),
    ``past_report_end`` (in a band above the last point's frequency, where
    the report ends), ``below_first_band``, ``beyond_grid`` (at or above the
    grid's end) and ``after_stop`` (the first point above 10,000 Hz and all
    after it). ``points`` and ``energy`` are the totals: the points read and
    their energy.
    """

    __slots__ = ("_classes", "_points", "_energy")

    def __init__(self, classes: Mapping[str, Tally], points: int, energy: float):
        self._classes: Dict[str, Tally] = dict(classes)
        self._points = points
        self._energy = energy

    @property
    def points(self) -> int:
        """The points of every class: the points read."""
        return self._points

    @property
    def energy(self) -> float:
        """The energy of every class: the energy read."""
        return self._energy

    def share(self, name: str) -> float:
        """The class's share of the energy read: 0 when there is none, NaN when it is infinite."""
        energy = self._classes[name].energy
        if self._energy == 0:
            return 0.0
        return energy / self._energy if math.isfinite(self._energy) else math.nan

    def __getitem__(self, name: str) -> Tally:
        return self._classes[name]

    def __iter__(self) -> Iterator[str]:
        return iter(self._classes)

    def __len__(self) -> int:
        return len(self._classes)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Account):
            return NotImplemented
        return (self._classes, self._points, self._energy) == (other._classes, other._points, other._energy)

    def __hash__(self) -> int:
        return hash((tuple(self._classes.items()), self._points, self._energy))

    def __reduce__(self):
        return Account, (self._classes, self._points, self._energy)

    def __repr__(self) -> str:
        classes = ", ".join(f"{name}={tally!r}" for name, tally in self._classes.items())
        return f"Account({classes}, points={self._points}, energy={self._energy!r})"


def account_of(report: _native.RunReport) -> Account:
    """The report's account, each class by its name in the core's table."""
    classes = {}
    for point_class in _native.PointClass.__members__.values():
        tally = report.account[point_class]
        classes[class_name(point_class)] = Tally(tally.points, tally.energy)
    return Account(classes, report.account.points, report.account.energy)


#: What a run without a report accounts for: nothing.
NOTHING = Account({class_name(point_class): Tally(0, 0.0) for point_class in _native.PointClass.__members__.values()},
                  0, 0.0)
