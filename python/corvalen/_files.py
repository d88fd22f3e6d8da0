"""Where the package's calls read and write: paths opened and closed here, the caller's descriptors and file objects left open, and the OSErrors of a failure.

A path is opened here, in Python, so that a file that does not open raises
Python's own OSError subclass with its number, the system's reason and its
name; descriptors and binary file objects are the caller's. An output path
is checked not to name the input before it is opened, since opening
truncates. A failed read or write becomes an OSError of the error number's
own class whose message puts the program's words before the system's
reason, and whose strerror stays the system's.
"""
from __future__ import annotations

import contextlib
import errno as _errno
import io
import os
import shutil
from typing import Iterator, Union

from . import _native

StrPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

#: Raised by ``convert`` when the output names the input file, which opening
#: it for writing would empty; the input is left untouched.
SameFileError = shutil.SameFileError


def is_path(source) -> bool:
    return isinstance(source, (str, bytes, os.PathLike))


def name_of(source) -> str:
    """A path's name as the system spells it, a file object's own name, or its repr."""
    if is_path(source):
        return os.fsdecode(os.fspath(source))
    name = getattr(source, "name", None)
    return os.fsdecode(name) if isinstance(name, (str, bytes)) else repr(source)


def _binary_file_object(source, method: str):
    if isinstance(source, io.TextIOBase):
        raise TypeError(f"{name_of(source)} is open in text mode: open it in binary mode ('rb' or 'wb')")
    if not any(hasattr(source, name) for name in ((method,) if method == "write" else ("readinto", "read"))):
        raise TypeError(f"expected a path, a descriptor or a binary file object, not {type(source).__name__}")
    return source


@contextlib.contextmanager
def kept_in_place(source, call: str) -> Iterator[None]:
    """Puts a descriptor or file object back where it stood after the block.

    One that cannot be put back (a pipe, a stream) is refused before anything of it is read.
    """
    if is_path(source):
        yield
        return
    if isinstance(source, int):
        start = _native.position(source)
    else:
        seekable = getattr(source, "seekable", None)
        start = source.tell() if seekable is not None and seekable() else None
    if start is None:
        what = f"descriptor {source}" if isinstance(source, int) else name_of(source)
        raise io.UnsupportedOperation(
            f"{call} puts what it reads back, but {what} cannot seek (a pipe or a stream): "
            f"read it into io.BytesIO first, or give it to read_spectrum or convert, which read it once")
    try:
        yield
    finally:
        if isinstance(source, int):
            error = _native.move_to(source, start)
            if error:
                raise os_error(error, _native.RunEnd.READ_FAILED, source)
        else:
            source.seek(start)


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
        if is_path(source):
            try:
                self._opened = open(source, mode, buffering=0)
            except OSError as error:
                raise os_error(error.errno, not_opened, source) from error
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
            raise os_error(error.errno, _native.RunEnd.WRITE_FAILED, self.source) from error

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self._opened is not None and not self._opened.closed:
            self._opened.close()


def reading(source) -> _Stream:
    return _Stream(source, "rb", _native.RunEnd.INPUT_NOT_OPENED)


def writing(target, source: _Stream) -> _Stream:
    """The output, where a path is checked not to name the input before it is opened, since opening truncates."""
    if is_path(target):
        descriptor = _descriptor_of(source.stream)
        if descriptor is not None and _names_open_file(target, descriptor):
            raise SameFileError(f"{_native.failure_words(_native.RunEnd.OUTPUT_IS_INPUT)}: {name_of(target)}")
    return _Stream(target, "wb", _native.RunEnd.OUTPUT_NOT_OPENED)


def _names_open_file(path: StrPath, fd: int) -> bool:
    """Whether path names the open file, by identity (any path, a link), not by name: the platform's check, as the program's."""
    return _native.is_same_file(fd, os.fsencode(path))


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


def os_error(number: int, end, source) -> OSError:
    """The OSError of a failure, of the error number's own subclass: '[Errno N] <the program's words for end>: <the system's reason>: <name>'."""
    number = number or _errno.EIO
    base = type(OSError(number, ""))
    error = _OS_ERRORS.get(base, _OS_ERRORS[OSError])(number, os.strerror(number), name_of(source))
    error.words = _native.failure_words(end)
    return error


def failure(report: _native.RunReport, source) -> OSError:
    """The OSError for a report whose read or write failed."""
    return os_error(report.error, report.end, source)
