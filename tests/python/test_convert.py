"""convert, read_spectrum and rebin against the program: the same output bytes, warnings and points on a table of inputs."""
from __future__ import annotations

import importlib.metadata
import math
import shutil
import warnings

import numpy as np
import pytest

import corvalen
from conftest import ROOT, records

EXAMPLES = ROOT / "examples"


def lines(*rows: str, end: str = "\n") -> bytes:
    return "".join(row + end for row in rows).encode()


def rising(count: int, step: float = 0.05, start: float = 0.05) -> bytes:
    """count points, one a line, amplitudes varying from line to line."""
    return "".join(f"{start + i * step:.2f} {1e-3 * (1 + (i * 7919) % 1000):.6e}\n" for i in range(count)).encode()


# name: (input bytes, header lines, amplitude, resolution)
CASES = {
    "peak": (lines("12.3 0.5", "17 2", "25 4", "31.4 1e-3"), 0, "peak", 10.0),
    "rms with header lines": (lines("title", "f a", "12.3 0.5", "17 2", "25 4"), 2, "rms", 10.0),
    "CR-LF line ends": (lines("title", "12.3 0.5", "17 2", "25 4", end="\r\n"), 1, "peak", 10.0),
    "all on one line": (b"12.3 0.5 17 2 25 4", 0, "peak", 10.0),
    "a lone frequency at the end": (b"12.3 0.5 17 2 25", 0, "rms", 10.0),
    "text in the data": (lines("12.3 0.5", "17 2", "END OF DATA", "25 4"), 0, "peak", 10.0),
    "decimal commas": (lines("12,3 0,5", "17,0 2,0"), 0, "peak", 10.0),
    "falling frequencies": (lines("100 1", "200 2", "150 3", "900 4", "20 5"), 0, "rms", 100.0),
    "falling frequencies, then text": (lines("100 1", "50 2", "x"), 0, "rms", 100.0),
    "empty data": (lines("header only"), 1, "peak", 10.0),
    "an empty file": (b"", 0, "peak", 10.0),
    "more header lines than lines": (lines("1 2", "3 4"), 5, "peak", 1.0),
    "a byte-order mark and an end mark": (b"\xef\xbb\xbf12.3 0.5\n17 2\n\x1a25 4\n", 0, "rms", 10.0),
    "points above 10,000 Hz": (lines("9995 1", "10000 2", "10000.5 3", "10005 4"), 0, "rms", 10.0),
    "a huge resolution": (lines("1e300 0.5", "2e300 2"), 0, "rms", 1e300),
    "an infinite amplitude": (lines("12.3 1e400", "17 2", "25 2e154"), 0, "rms", 10.0),
    "an infinite frequency": (lines("12.3 1", "1e400 2"), 0, "rms", 10.0),
    "a band's centre on a tie": (lines("0.125 1", "0.25 2", "0.375 3"), 0, "rms", 0.125),
    "an edge in double arithmetic": (lines("0.25 1", "0.35 2"), 0, "rms", 0.1),
    "the finest grid": (rising(3000, 0.01, 0.01), 0, "peak", 0.01),
    "more than 199,999 points": (rising(200_001), 0, "peak", 0.05),
}


@pytest.fixture(params=CASES, ids=str)
def case(request, tmp_path):
    data, header_lines, amplitude, resolution = CASES[request.param]
    (tmp_path / "in.txt").write_bytes(data)
    return tmp_path, dict(header_lines=header_lines, amplitude=amplitude, resolution=resolution)


def test_convert_writes_the_programs_bytes_and_warnings(case, run_program):
    folder, settings = case
    expected = run_program(folder, "in.txt", "program.txt", **settings)
    assert expected.status == 0, expected.console
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        result = corvalen.convert(folder / "in.txt", folder / "package.txt", **settings)
    assert (folder / "package.txt").read_bytes() == expected.output
    assert result.points == expected.points
    assert result.bands == expected.output.count(b"\n")
    assert list(result.warnings) == expected.warnings
    assert [str(w.message) for w in warned if w.category is corvalen.ReadingWarning] == expected.warnings
    assert all(w.category in (corvalen.ReadingWarning, corvalen.ResultWarning) for w in warned)


def test_read_spectrum_and_rebin_give_the_doubles_the_file_rounds(case, run_program):
    folder, settings = case
    expected = run_program(folder, "in.txt", "program.txt", **settings)
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        frequency, amplitude = corvalen.read_spectrum(folder / "in.txt", header_lines=settings["header_lines"],
                                                      amplitude=settings["amplitude"])
    assert [str(w.message) for w in warned if w.category is corvalen.ReadingWarning] == expected.warnings
    assert frequency.dtype == amplitude.dtype == np.float64
    assert frequency.shape == amplitude.shape == (expected.points,)
    centre, band_amplitude = corvalen.rebin(frequency, amplitude, settings["resolution"])
    assert centre.dtype == band_amplitude.dtype == np.float64
    assert records(centre, band_amplitude) == expected.output


def test_the_example_converts_to_its_expected_output_and_says_what_it_leaves_out(tmp_path):
    # 0 to 10,250 Hz at 1.25 Hz: the first band starts at 5 Hz, the summation stops at 10,001.25 Hz.
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        result = corvalen.convert(EXAMPLES / "machine_spectrum.txt", tmp_path / "out.txt", header_lines=3,
                                  amplitude="peak", resolution=10)
    assert (tmp_path / "out.txt").read_bytes() == (EXAMPLES / "expected_machine_spectrum_10hz.txt").read_bytes()
    assert (result.points, result.bands, result.warnings, result.export) == (8201, 1000, (), None)
    assert (result.header_lines, result.grid_end_hz) == (3, 12_015.0)
    assert result.verdict == ("energy_after_stop", "energy_below_first_band")
    assert {name: tally.points for name, tally in result.account.items() if tally.points} == {
        "reported": 7997, "below_first_band": 4, "after_stop": 200}
    assert result.account.points == 8201
    assert [(w.category, w.message.kind, w.message.points) for w in warned] == [
        (corvalen.ResultWarning, "energy_after_stop", 200), (corvalen.ResultWarning, "energy_below_first_band", 4)]
    assert [w.message for w in warned] == list(result.told)
    assert "a resolution of at most 2.5 Hz takes in those above 0 Hz" in str(warned[1].message)


@pytest.mark.parametrize("amplitude, factor", [("peak", math.sqrt(2.0) / 2.0), ("rms", 1.0)])
def test_read_spectrum_takes_each_number_as_the_nearest_double(tmp_path, amplitude, factor):
    texts = ["0", "1.25", "-7", ".5", "5.", "1e5", "2E-3", "1e", "1e-", "0.1", "123456789012345678901234567890",
             "4.9406564584124654e-324", "1e-400", "1.7976931348623157e308", "2.0", "1e400"]
    (tmp_path / "in.txt").write_text(" ".join(f"{10 * i} {text}" for i, text in enumerate(texts)))
    frequency, read = corvalen.read_spectrum(tmp_path / "in.txt", amplitude=amplitude)
    exact = np.array([float(text.rstrip("eE-")) for text in texts])
    assert np.array_equal(frequency, 10.0 * np.arange(len(texts)))
    assert np.array_equal(read, exact * factor)  # one product a point, as the program rounds it


def test_a_file_of_199999_points_is_read_whole_without_a_warning(tmp_path, run_program):
    import subprocess
    import sys

    subprocess.run([sys.executable, str(ROOT / "bench" / "generate_largest.py"), str(tmp_path / "largest.txt")],
                   check=True)
    settings = dict(header_lines=2, amplitude="peak", resolution=0.05)
    expected = run_program(tmp_path, "largest.txt", "program.txt", **settings)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        frequency, amplitude = corvalen.read_spectrum(tmp_path / "largest.txt", header_lines=2, amplitude="peak")
        result = corvalen.convert(tmp_path / "largest.txt", tmp_path / "package.txt", **settings)
    assert frequency.size == corvalen.MAX_POINTS == expected.points
    assert frequency[-1] == 9999.95
    assert result.bands == 199_999
    assert (tmp_path / "package.txt").read_bytes() == expected.output


def test_paths_may_be_str_or_path_like(tmp_path):
    shutil.copy(EXAMPLES / "machine_spectrum.txt", tmp_path / "in.txt")
    by_str = corvalen.convert(str(tmp_path / "in.txt"), str(tmp_path / "a.txt"), header_lines=3, amplitude="peak", resolution=10)
    by_path = corvalen.convert(tmp_path / "in.txt", tmp_path / "b.txt", header_lines=3, amplitude="peak", resolution=10)
    assert by_str == by_path
    assert (tmp_path / "a.txt").read_bytes() == (tmp_path / "b.txt").read_bytes()


def test_the_version_is_the_projects():
    # VERSION states it once: CMake's project() gives it to the module, setuptools to the metadata.
    version = (ROOT / "VERSION").read_text().strip()
    assert corvalen.__version__ == version
    assert importlib.metadata.version("corvalen") == version


def test_rebin_takes_arrays_longer_than_the_reader_gives():
    # 300,000 points of amplitude 1, a hundred per hertz and none on an edge:
    # every 10 Hz band holds 1,000 of them, the last (2,995 to 3,005 Hz) 500.
    frequency = 0.005 + 0.01 * np.arange(300_000)
    centre, amplitude = corvalen.rebin(frequency, np.ones_like(frequency), 10.0)
    assert np.array_equal(centre, 10.0 * np.arange(1, 301))
    assert np.array_equal(amplitude[:-1], np.full(299, math.sqrt(1000.0)))
    assert amplitude[-1] == math.sqrt(500.0)


# Each kind of warning, as data on the warning: (kind, line in the file, point).
WARNED = {
    "text in the data": (lines("12.3 0.5", "17 2", "END OF DATA", "25 4"), [("stopped_at_text", 3, 2)]),
    "more than 199,999 points": (rising(200_001), [("too_many_points", 200_000, 199_999)]),
    "falling frequencies, then text": (lines("h", "100 1", "50 2", "x"),
                                       [("frequencies_fall", 3, 1), ("stopped_at_text", 4, 2)]),
}


@pytest.mark.parametrize("name", WARNED)
def test_each_warning_carries_its_kind_line_and_point(tmp_path, name):
    data, expected = WARNED[name]
    (tmp_path / "in.txt").write_bytes(data)
    header_lines = 1 if data.startswith(b"h\n") else 0
    for call in (lambda: corvalen.read_spectrum(tmp_path / "in.txt", header_lines=header_lines, amplitude="rms"),
                 lambda: corvalen.convert(tmp_path / "in.txt", tmp_path / "out.txt", header_lines=header_lines,
                                          amplitude="rms", resolution=10)):
        with warnings.catch_warnings(record=True) as warned:
            warnings.simplefilter("always")
            call()
        read = [w.message for w in warned if w.category is corvalen.ReadingWarning]
        assert [(w.kind, w.line, w.point) for w in read] == expected


def test_rebin_warns_of_falling_frequencies_as_convert_does(tmp_path):
    # The points of "falling frequencies" above: the program's console warns, so rebin does, by their index.
    frequency = np.array([100.0, 200.0, 150.0, 900.0, 20.0])
    amplitude = np.array([1.0, 2.0, 3.0, 4.0, 5.0])
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        centre, _ = corvalen.rebin(frequency, amplitude, 100.0)
    assert [(w.category, w.message.kind) for w in warned] == [
        (corvalen.ReadingWarning, "frequencies_fall"), (corvalen.ResultWarning, "no_band_reported"),
        (corvalen.ResultWarning, "energy_below_first_band"), (corvalen.ResultWarning, "energy_past_report_end")]
    assert (warned[0].message.line, warned[0].message.point) == (None, 2)
    assert str(warned[0].message) == "frequencies fall at index 2; some bands may be left out."
    # The last point, at 20 Hz, ends the report before band 1, as in the program, and the result says so.
    assert centre.size == 0
    assert str(warned[3].message).startswith("the report ends at the first band above the last point, 20 Hz: "
                                             "4 points (55% of the energy) are in bands above it")
    assert str(warned[3].message).endswith("the frequencies fall at index 2: sort the points")
    with warnings.catch_warnings():
        warnings.simplefilter("error", corvalen.ReadingWarning)
        corvalen.rebin(np.sort(frequency), amplitude, 100.0)


def test_the_module_needs_nothing_but_the_c_library():
    # The C++ runtime is linked in, so that the wheel runs where its Python does (python/README.md, Where the package runs).
    import subprocess
    import sys

    if not sys.platform.startswith("linux"):
        pytest.skip("the C++ runtime is linked in on Linux")
    dynamic = subprocess.run(["readelf", "--dynamic", corvalen._native.__file__], capture_output=True, text=True,
                             check=True).stdout
    needed = sorted(line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line)
    # The C library's parts: its loader (for _dl_find_object), the maths and libc itself.
    assert all(name.startswith(("libc.so.", "libm.so.", "ld-linux")) for name in needed), needed
