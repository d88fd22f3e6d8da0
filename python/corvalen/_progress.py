"""The command line's progress bar on standard error: tqdm's where it is installed, else a counter of its own, and none where standard error is no terminal.

Why it is shaped so: a bar is for someone watching, so a pipe or a log file
gets the lines alone. tqdm is not a dependency of the package, so a plain
counter stands in for it. Either way every line is written through the bar,
which takes itself off the terminal's last line first and draws itself
again below, so that a line never lands in the middle of the bar.
"""
from __future__ import annotations

from typing import TextIO


class _NoBar:
    """No bar: lines go straight to the stream."""

    on_terminal = False

    def __init__(self, stream: TextIO):
        self.stream = stream

    def write(self, line: str) -> None:
        print(line, file=self.stream, flush=True)

    def advance(self) -> None:
        pass

    def close(self) -> None:
        pass


class _TqdmBar(_NoBar):
    on_terminal = True

    def __init__(self, stream: TextIO, total: int, tqdm):
        super().__init__(stream)
        self._tqdm = tqdm
        self._bar = tqdm(total=total, file=stream, unit="file", leave=False, dynamic_ncols=True)

    def write(self, line: str) -> None:
        self._tqdm.write(line, file=self.stream)

    def advance(self) -> None:
        self._bar.update(1)

    def close(self) -> None:
        self._bar.close()


class _CountingBar(_NoBar):
    """"done/total files" on the terminal's last line, drawn over with a carriage return."""

    on_terminal = True

    def __init__(self, stream: TextIO, total: int):
        super().__init__(stream)
        self._total = total
        self._done = 0
        self._drawn = 0
        self._draw()

    def _draw(self) -> None:
        text = f"{self._done:,}/{self._total:,} files"
        self.stream.write("\r" + text)
        self.stream.flush()
        self._drawn = len(text)

    def _clear(self) -> None:
        self.stream.write("\r" + " " * self._drawn + "\r")
        self._drawn = 0

    def write(self, line: str) -> None:
        self._clear()
        self.stream.write(line + "\n")
        self._draw()

    def advance(self) -> None:
        self._done += 1
        self._draw()

    def close(self) -> None:
        self._clear()
        self.stream.flush()


def bar(stream: TextIO, total: int):
    """A progress bar of total files on stream, where stream is a terminal; write lines through it."""
    try:
        on_terminal = stream.isatty()
    except (AttributeError, ValueError):  # no file behind it, or closed
        on_terminal = False
    if not on_terminal:
        return _NoBar(stream)
    try:
        from tqdm import tqdm  # type: ignore[import]  # optional, and without stubs in Debian
    except ImportError:
        return _CountingBar(stream, total)
    return _TqdmBar(stream, total, tqdm)
