"""Exports that spreadsheets and analysers save, read as pandas reads them: the same doubles as the plain file, the file's own line numbers, and what "auto" recognised."""
from __future__ import annotations

import io
import logging
import warnings

import numpy as np
import pytest

import corvalen
from conftest import ROOT

EXAMPLE = ROOT / "examples" / "machine_spectrum.txt"
EXPECTED = (ROOT / "examples" / "expected_machine_spectrum_10hz.txt").read_bytes()
HEADER = b"Frequency (Hz);Magnitude (EU peak)\n"


def data_lines(separator: bytes, decimal: bytes, end: bytes = b"\n") -> bytes:
    """The example's pairs, written with this separator and decimal mark, under a one-line header."""
    rows = EXAMPLE.read_bytes().splitlines()[3:]
    return HEADER.replace(b"\n", end) + b"".join(row.replace(b" ", separator).replace(b".", decimal) + end for row in rows)


# name: (bytes, delimiter and decimal as pandas takes them, what "auto" recognises)
EXPORTS = {
    "comma CSV": (data_lines(b",", b"."), dict(delimiter=","), (",", ".", "utf-8", False)),
    "semicolons with decimal commas": (data_lines(b";", b","), dict(delimiter=";", decimal=","), (";", ",", "utf-8", False)),
    "semicolons with full stops": (data_lines(b";", b"."), dict(delimiter=";"), (";", ".", "utf-8", False)),
    "tabs with decimal commas": (data_lines(b"\t", b","), dict(delimiter="\t", decimal=","), (None, ",", "utf-8", False)),
    "Unicode text (UTF-16 with a byte-order mark, tabs, decimal commas, CR-LF)": (
        b"\xff\xfe" + data_lines(b"\t", b",", b"\r\n").decode().encode("utf-16-le"),
        dict(delimiter="\t", decimal=","), (None, ",", "utf-16-le", True)),
    "UTF-16 big-endian without a mark, comma CSV": (
        data_lines(b",", b".").decode().encode("utf-16-be"), dict(delimiter=","), (",", ".", "utf-16-be", False)),
}


@pytest.fixture(scope="module")
def plain():
    return corvalen.read_spectrum(EXAMPLE, amplitude="peak", header_lines=3)


@pytest.mark.parametrize("name", EXPORTS)
def test_an_export_reads_as_its_numbers_written_plainly(tmp_path, plain, name, caplog):
    data, stated, (delimiter, decimal, encoding, mark) = EXPORTS[name]
    (tmp_path / "export.txt").write_bytes(data)
    for how in (stated, dict(delimiter="auto")):
        frequency, amplitude = corvalen.read_spectrum(tmp_path / "export.txt", amplitude="peak", header_lines=1, **how)
        assert np.array_equal(frequency, plain[0]) and np.array_equal(amplitude, plain[1]), how
    # "auto" skips the lines above the first data line, and converts to the plain file's bytes.
    with caplog.at_level(logging.INFO, logger="corvalen"):
        result = corvalen.convert(io.BytesIO(data), tmp_path / "out.txt", amplitude="peak", resolution=10,
                                  delimiter="auto")
    assert (tmp_path / "out.txt").read_bytes() == EXPECTED
    assert result.export == corvalen.Export(delimiter=delimiter, decimal=decimal, encoding=encoding,
                                            byte_order_mark=mark, header_lines=1, recognised=True, columns=2)
    assert corvalen.recognise_export(tmp_path / "export.txt") == result.export
    assert [(record.levelname, record.getMessage().endswith(f": {result.export}")) for record in caplog.records] == [
        ("INFO", True)]


def test_auto_says_what_it_read():
    data = EXPORTS["Unicode text (UTF-16 with a byte-order mark, tabs, decimal commas, CR-LF)"][0]
    export = corvalen.recognise_export(io.BytesIO(data))
    assert str(export) == ("UTF-16 (little-endian, with a byte-order mark), columns separated by spaces or tabs, "
                           "decimal commas, data from line 2")
    mixed = corvalen.recognise_export(io.BytesIO(b"1;2\n3,4\n"))
    assert not mixed.recognised
    assert str(mixed) == "UTF-8; no data lines written one way, so read as it is"


def test_a_header_with_commas_above_plain_numbers_stays_a_plain_file():
    export = corvalen.recognise_export(io.BytesIO(b"Frequency (Hz), Magnitude\n1.25 0.5\n2.5 0.25\n"))
    assert (export.delimiter, export.decimal, export.header_lines, export.recognised) == (None, ".", 1, True)


def test_warnings_name_the_lines_of_the_users_file(tmp_path):
    data = b"f;a\r\n1,25;0,5\r\n2,5;0,25\r\n1,0;0,125\r\nEnde\r\n"
    for source in (io.BytesIO(data), io.BytesIO(b"\xff\xfe" + data.decode().encode("utf-16-le"))):
        with warnings.catch_warnings(record=True) as warned:
            warnings.simplefilter("always")
            frequency, _ = corvalen.read_spectrum(source, amplitude="rms", delimiter="auto")
        assert list(frequency) == [1.25, 2.5, 1.0]
        assert [(w.message.kind, w.message.line) for w in warned] == [("frequencies_fall", 4), ("stopped_at_text", 5)]


def test_recognise_export_puts_a_file_object_back_where_it_stood():
    source = io.BytesIO(b"skip me\n1;2\n3;4\n")
    source.readline()
    export = corvalen.recognise_export(source)
    assert source.tell() == len(b"skip me\n")
    assert (export.delimiter, export.header_lines) == (";", 0)


@pytest.mark.parametrize("arguments, message", [
    (dict(delimiter="|"), "delimiter must be None"),
    (dict(delimiter=",", decimal=","), "a comma cannot be both"),
    (dict(delimiter="auto", decimal=","), "decimal is recognised"),
    (dict(decimal=";"), 'decimal must be "." or ","'),
])
def test_a_delimiter_or_decimal_mark_that_is_not_read_raises_valueerror(arguments, message):
    with pytest.raises(ValueError, match=message):
        corvalen.read_spectrum(io.BytesIO(b"1 2\n"), amplitude="rms", **arguments)


# ---- several magnitude columns

@pytest.fixture(scope="module")
def frame_file(tmp_path_factory):
    """A data frame of three channels, written by pandas' own to_csv, with its index, and the frame."""
    pandas = pytest.importorskip("pandas")
    frequency = 0.05 * np.arange(1, 2001)
    random = np.random.default_rng(7)
    frame = pandas.DataFrame({"Frequency": frequency, "Ch1": random.random(2000), "Ch2": random.random(2000) * 1e-3,
                              "Ch3": random.random(2000) * 1e3})
    path = tmp_path_factory.mktemp("frame") / "frame.csv"
    frame.to_csv(path)
    return path, frame


@pytest.mark.parametrize("column, channel", [(None, "Ch1"), ("Ch2", "Ch2"), ("ch3", "Ch3"), (2, "Ch1"), (4, "Ch3")])
def test_a_column_of_a_data_frame_is_read_by_name_or_position(frame_file, column, channel):
    path, frame = frame_file
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        frequency, amplitude = corvalen.read_spectrum(path, amplitude="rms", delimiter="auto", column=column)
    assert np.array_equal(frequency, frame["Frequency"].to_numpy())
    assert np.array_equal(amplitude, frame[channel].to_numpy())
    # The first channel, read by default, says that the others exist.
    assert [w.message.kind for w in warned] == (["other_columns_unread"] if column is None else [])
    export = corvalen.recognise_export(path)
    assert (export.columns, export.index_column, export.names) == (5, True, ("", "Frequency", "Ch1", "Ch2", "Ch3"))


@pytest.mark.parametrize("column, reason", [
    ("Ch9", "no column of the file has that name"),
    ("Frequency", "that is the frequency column"),
    (0, "that is the index column"),
    (5, "no column at that position"),
])
def test_a_column_that_is_no_magnitude_column_raises_valueerror_and_writes_nothing(frame_file, tmp_path, column, reason):
    path, _ = frame_file
    output = tmp_path / "out.txt"
    with pytest.raises(ValueError, match=reason):
        corvalen.convert(path, output, amplitude="rms", resolution=1.0, delimiter="auto", column=column)
    assert output.read_bytes() == b""


def test_more_than_two_columns_read_as_the_program_reads_are_told(tmp_path):
    path = tmp_path / "channels.txt"
    path.write_bytes(b"f a b\n" + b"".join(b"%d %d %d\n" % (k, 2 * k, 3 * k) for k in range(1, 100)))
    with pytest.warns(corvalen.ResultWarning, match="holds 3 columns") as warned:
        corvalen.read_spectrum(path, amplitude="rms", header_lines=1)
    assert [w.message.line for w in warned if w.message.kind == "columns_paired_across"] == [2]
    # A column picked from a file between blanks reads it in columns.
    _, amplitude = corvalen.read_spectrum(path, amplitude="rms", header_lines=1, column="b")
    assert np.array_equal(amplitude, 3.0 * np.arange(1, 100))
