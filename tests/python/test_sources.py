"""Paths, descriptors and binary file objects in and out, as numpy's and pandas' readers take them: the same doubles and bytes, and what the caller opened stays open."""
from __future__ import annotations

import gzip
import io
import os
import re

import numpy as np
import pytest

import corvalen
from conftest import ROOT

EXAMPLE = ROOT / "examples" / "machine_spectrum.txt"
EXPECTED = (ROOT / "examples" / "expected_machine_spectrum_10hz.txt").read_bytes()
SETTINGS = dict(header_lines=3, amplitude="peak")


class ReadOnly:
    """An object with a binary read and nothing else."""

    def __init__(self, data: bytes):
        self._data = io.BytesIO(data)

    def read(self, size=-1):
        return self._data.read(size)


@pytest.fixture(scope="module")
def expected():
    return corvalen.read_spectrum(EXAMPLE, **SETTINGS)


def sources(tmp_path):
    data = EXAMPLE.read_bytes()
    (tmp_path / "example.txt.gz").write_bytes(gzip.compress(data))
    return {
        "str": lambda: str(EXAMPLE),
        "bytes": lambda: os.fsencode(EXAMPLE),
        "path": lambda: EXAMPLE,
        "BytesIO": lambda: io.BytesIO(data),
        "an open file": lambda: open(EXAMPLE, "rb"),
        "an unbuffered file": lambda: open(EXAMPLE, "rb", buffering=0),
        "gzip": lambda: gzip.open(tmp_path / "example.txt.gz"),
        "read alone": lambda: ReadOnly(data),
    }


def test_every_kind_of_source_reads_the_same_doubles(tmp_path, expected):
    for name, make in sources(tmp_path).items():
        frequency, amplitude = corvalen.read_spectrum(make(), **SETTINGS)
        assert np.array_equal(frequency, expected[0]) and np.array_equal(amplitude, expected[1]), name


def test_every_kind_of_source_converts_to_the_programs_bytes(tmp_path):
    for name, make in sources(tmp_path).items():
        output = io.BytesIO()
        result = corvalen.convert(make(), output, resolution=10, **SETTINGS)
        assert output.getvalue() == EXPECTED, name
        assert (result.points, result.bands) == (8201, 1000), name


def test_a_file_object_is_read_from_where_it_stands_and_left_open():
    with open(EXAMPLE, "rb") as source:
        for _ in range(3):
            source.readline()  # the header, read by the caller: buffered beyond the descriptor's place
        frequency, _ = corvalen.read_spectrum(source, amplitude="peak")
        assert not source.closed
        assert source.read() == b""
    assert frequency.size == 8201


def test_a_descriptor_is_read_and_written_and_left_open(tmp_path):
    source = os.open(EXAMPLE, os.O_RDONLY)
    target = os.open(tmp_path / "out.txt", os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    try:
        corvalen.convert(source, target, resolution=10, **SETTINGS)
        os.fstat(source), os.fstat(target)  # both still open
        assert os.lseek(source, 0, os.SEEK_CUR) == EXAMPLE.stat().st_size
    finally:
        os.close(source)
        os.close(target)
    assert (tmp_path / "out.txt").read_bytes() == EXPECTED


def test_an_open_output_file_is_written_where_it_stands_and_left_open(tmp_path):
    with open(tmp_path / "out.txt", "wb") as target:
        target.write(b"# mine\n")
        corvalen.convert(EXAMPLE, target, resolution=10, **SETTINGS)
        assert not target.closed
    assert (tmp_path / "out.txt").read_bytes() == b"# mine\n" + EXPECTED


def test_a_text_mode_file_is_refused_with_the_mode_to_use(tmp_path):
    with open(EXAMPLE, encoding="ascii") as text, pytest.raises(TypeError, match="open it in binary mode"):
        corvalen.read_spectrum(text, **SETTINGS)
    with open(tmp_path / "out.txt", "w") as text, pytest.raises(TypeError, match="open it in binary mode"):
        corvalen.convert(EXAMPLE, text, resolution=10, **SETTINGS)
    with pytest.raises(TypeError, match="a binary file object"):
        corvalen.read_spectrum(3.5, **SETTINGS)


def test_what_a_file_object_raises_is_raised_and_nothing_is_written(tmp_path):
    class Broken(io.RawIOBase):
        def readable(self):
            return True

        def readinto(self, buffer):
            raise ConnectionResetError("the share went away")

    with pytest.raises(ConnectionResetError, match="the share went away"):
        corvalen.read_spectrum(Broken(), **SETTINGS)
    with pytest.raises(ConnectionResetError):
        corvalen.convert(Broken(), tmp_path / "out.txt", resolution=10, **SETTINGS)
    assert (tmp_path / "out.txt").read_bytes() == b""

    class Full(io.RawIOBase):
        def writable(self):
            return True

        def write(self, data):
            raise OSError(28, "No space left on device")

    with pytest.raises(OSError, match="No space left on device"):
        corvalen.convert(EXAMPLE, Full(), resolution=10, **SETTINGS)


def test_an_output_path_that_names_an_open_input_file_is_refused(tmp_path):
    (tmp_path / "in.txt").write_bytes(EXAMPLE.read_bytes())
    with open(tmp_path / "in.txt", "rb") as source, pytest.raises(corvalen.SameFileError):
        corvalen.convert(source, tmp_path / "in.txt", resolution=10, **SETTINGS)
    assert (tmp_path / "in.txt").read_bytes() == EXAMPLE.read_bytes()


class ClaimsMore(io.RawIOBase):
    """A file object whose readinto places a pair but says it placed more than it was given room for."""

    name = "claims.txt"

    def __init__(self, extra: int):
        self.extra = extra

    def readable(self):
        return True

    def readinto(self, buffer):
        buffer[:4] = b"1 2\n"
        return len(buffer) + self.extra


class ReadsTooMuch(ReadOnly):
    def read(self, size=-1):
        return b"1 2\n" * (size // 4 + 1)


@pytest.mark.parametrize("source, message", [
    (lambda: ClaimsMore(1), r"^claims.txt: readinto says it placed (\d+) bytes in a buffer of (\d+): "),
    (lambda: ClaimsMore(10**12), r"^claims.txt: readinto says it placed (\d+) bytes in a buffer of (\d+): "),
    (lambda: ClaimsMore(-(2**20)), r"^claims.txt: readinto says it placed (-\d+) bytes in a buffer of (\d+): "),
    (lambda: ReadsTooMuch(b""), r"^<.*ReadsTooMuch object at .*>: read gave (\d+) bytes when it was asked for (\d+): "),
])
def test_a_file_object_that_says_it_gave_more_than_it_was_asked_for_is_not_read(tmp_path, source, message):
    with pytest.raises(ValueError, match=message) as raised:
        corvalen.read_spectrum(source(), **SETTINGS)
    placed, room = map(int, re.match(message, str(raised.value)).groups())
    assert placed != room
    with pytest.raises(ValueError, match=message):
        corvalen.convert(source(), tmp_path / "out.txt", resolution=10, **SETTINGS)
    assert (tmp_path / "out.txt").read_bytes() == b""
    with pytest.raises(ValueError, match=message):
        corvalen.read_spectrum(source(), amplitude="rms", delimiter="auto")


def test_a_file_object_cannot_write_into_the_buffer_after_its_read():
    class Keeps(io.RawIOBase):
        def __init__(self):
            self.data, self.kept = io.BytesIO(EXAMPLE.read_bytes()), []

        def readable(self):
            return True

        def readinto(self, buffer):
            self.kept.append(buffer)
            return self.data.readinto(buffer)

    source = Keeps()
    frequency, _ = corvalen.read_spectrum(source, **SETTINGS)
    assert frequency.size == 8201 and source.kept
    for buffer in source.kept:
        with pytest.raises(ValueError, match="released"):
            buffer[0] = 0


def test_recognise_export_puts_a_descriptor_back_where_it_stood(tmp_path):
    (tmp_path / "export.csv").write_bytes(b"skip me\nf;a\n1,25;0,5\n2,5;0,25\n")
    source = os.open(tmp_path / "export.csv", os.O_RDONLY)
    try:
        os.lseek(source, len(b"skip me\n"), os.SEEK_SET)
        export = corvalen.recognise_export(source)
        assert os.lseek(source, 0, os.SEEK_CUR) == len(b"skip me\n")
        # and reads on from there, as the caller left it
        frequency, _ = corvalen.read_spectrum(source, amplitude="rms", delimiter="auto")
    finally:
        os.close(source)
    assert (export.delimiter, export.decimal, export.header_lines) == (";", ",", 1)
    assert list(frequency) == [1.25, 2.5]


def test_recognise_export_puts_an_open_file_back_where_it_stood():
    with open(EXAMPLE, "rb") as source:
        source.readline()
        export = corvalen.recognise_export(source)
        assert source.tell() == len(EXAMPLE.read_bytes().splitlines(keepends=True)[0])
        frequency, _ = corvalen.read_spectrum(source, header_lines=2, amplitude="peak")
    assert (export.header_lines, frequency.size) == (2, 8201)


def test_recognise_export_refuses_a_source_that_cannot_seek_before_reading_it():
    data = b"1;2\n3;4\n"
    read_end, write_end = os.pipe()
    try:
        os.write(write_end, data)
        os.close(write_end)
        with pytest.raises(io.UnsupportedOperation, match=f"descriptor {read_end} cannot seek"):
            corvalen.recognise_export(read_end)
        assert os.read(read_end, 100) == data  # nothing of it was read
    finally:
        os.close(read_end)
    stream = ReadOnly(data)
    with pytest.raises(io.UnsupportedOperation, match="cannot seek"):
        corvalen.recognise_export(stream)
    assert stream.read() == data
    with pytest.raises(OSError):  # UnsupportedOperation is an OSError, as Python's own seek raises it
        corvalen.recognise_export(ReadOnly(data))


def test_a_file_object_whose_read_reads_another_file_gets_both_right(tmp_path, expected):
    # Each thread's calls share its memory, one call after another; a call made
    # inside another (here from the outer file's readinto) must not share it.
    inner = []

    class ReadsAnother(io.RawIOBase):
        def __init__(self):
            self.data = io.BytesIO(EXAMPLE.read_bytes())

        def readable(self):
            return True

        def readinto(self, buffer):
            inner.append(corvalen.read_spectrum(io.BytesIO(b"1000 7\n2000 9\n"), amplitude="rms"))
            return self.data.readinto(memoryview(buffer)[:4096])

    frequency, amplitude = corvalen.read_spectrum(ReadsAnother(), **SETTINGS)
    assert np.array_equal(frequency, expected[0]) and np.array_equal(amplitude, expected[1])
    output = io.BytesIO()
    corvalen.convert(ReadsAnother(), output, resolution=10, **SETTINGS)
    assert output.getvalue() == EXPECTED
    assert len(inner) > 10
    assert all(list(f) == [1000.0, 2000.0] and list(a) == [7.0, 9.0] for f, a in inner)
