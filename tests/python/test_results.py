"""A result that comes out empty or short warns from the core's verdict, one warning a finding, with the points and the share of the energy that it leaves out and what to change; the Conversion carries the account of every point."""
from __future__ import annotations

import io
import math
import pickle
import warnings

import numpy as np
import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import corvalen
from conftest import ROOT

SPECTRUM = b"title\n12.3 0.5\n17 2\n25 4\n"


def text_of(frequency, amplitude, header: bytes = b"") -> bytes:
    """Points as an analyser writes them, one a line, every double exactly."""
    return header + b"".join(b"%r %r\n" % (float(f), float(a)) for f, a in zip(frequency, amplitude))


def told(call):
    """What the call returned, and its warnings, in order."""
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        returned = call()
    return returned, [w.message for w in warned]


def results(warned):
    return [w for w in warned if isinstance(w, corvalen.ResultWarning)]


@pytest.fixture
def spectrum(tmp_path):
    (tmp_path / "in.txt").write_bytes(SPECTRUM)
    return tmp_path / "in.txt"


def convert(data: bytes, **settings):
    """convert on the bytes, with the kinds, points, shares and lines of its result warnings."""
    arguments = dict(amplitude="rms", header_lines=0) | settings
    result, warned = told(lambda: corvalen.convert(io.BytesIO(data), io.BytesIO(), **arguments))
    return result, results(warned)


# name: (call on the spectrum's path, [(kind, the start of the message)])
CASES = {
    "more header lines than the file has": (
        lambda p: corvalen.read_spectrum(p, amplitude="rms", header_lines=10**6),
        [("no_point_read", "no point was read: no pair of numbers follows the 1,000,000 header lines")]),
    "an empty file": (
        lambda p: corvalen.read_spectrum(io.BytesIO(b""), amplitude="rms"),
        [("no_point_read", "no point was read: the file holds no pair of numbers")]),
    "a header line read as data": (
        lambda p: corvalen.read_spectrum(p, amplitude="rms"),
        [("no_point_read", "no point was read: line 1 holds text where the first number is due, 'title': if it is "
                           'a header line, set header_lines=1 (delimiter="auto" finds the header lines itself)')]),
    "a header line that recognition could not place": (
        lambda p: corvalen.read_spectrum(io.BytesIO(b"title\n"), amplitude="rms", delimiter="auto"),
        [("no_point_read", "no point was read: line 1 holds text where the first number is due, 'title': if it is "
                           "a header line, set header_lines=1")]),
    "convert with no point": (
        lambda p: corvalen.convert(p, p.with_name("o.txt"), amplitude="rms", header_lines=9, resolution=10),
        [("no_point_read", "no point was read: no pair of numbers follows the 9 header lines")]),
    "a spreadsheet's export read as the program reads": (
        lambda p: corvalen.convert(io.BytesIO(b"1,25;0,5\n2,5;0,25\n"), io.BytesIO(), amplitude="rms", resolution=1),
        [("no_band_reported", "no band was reported from the 1 point read: line 1 holds numbers written another "
                              "way, '1,25;0,5': give delimiter=';', decimal=',', or delimiter=\"auto\""),
         ("no_energy_above_floor", "no band holds energy above 1e-20: 1 point (0% of the energy) is in bands")]),
    "no point given": (
        lambda p: corvalen.rebin([], [], 10.0),
        [("no_point_read", "no point was given")]),
    "every point above 10,000 Hz": (
        lambda p: corvalen.rebin([10_500.0, 11_000.0], [1.0, 1.0], 100.0),
        [("no_band_reported", "no band was reported from the 2 points given"),
         ("energy_after_stop", "the summation stops at 10,500 Hz, the first point above 10,000 Hz: 2 points "
                               "(100% of the energy) are in no band from there on; nothing above 10,000 Hz is "
                               "summed, at any resolution")]),
    "no energy": (
        lambda p: corvalen.rebin([100.0, 200.0], [0.0, 0.0], 100.0),
        [("no_band_reported", "no band was reported from the 2 points given"),
         ("no_energy_above_floor", "no band holds energy above 1e-20: 2 points (0% of the energy) are in bands")]),
    "convert with every point below the first band": (
        lambda p: corvalen.convert(p, p.with_name("o.txt"), amplitude="rms", header_lines=1, resolution=100),
        [("no_band_reported", "no band was reported from the 3 points read"),
         ("energy_below_first_band", "3 points (100% of the energy) lie below the first band, which starts at "
                                     "50 Hz: a resolution of at most 24.6 Hz takes in those above 0 Hz")]),
    "a grid of 199,999 bands of 1e-9 Hz": (
        lambda p: corvalen.rebin([1e-4, 5.0, 9_000.0], [1.0, 1.0, 1.0], 1e-9),
        [("grid_ends_early", "the grid ends early: its 199,999 bands end at 0.0001999995 Hz, so 2 points (67% of "
                             "the energy) are in no band up to 10,000 Hz; a resolution of 0.06 Hz or more reaches "
                             "10,000 Hz")]),
}


@pytest.mark.parametrize("name", CASES)
def test_an_empty_or_short_result_says_why(spectrum, name):
    call, expected = CASES[name]
    _, warned = told(lambda: call(spectrum))
    said = [(w.kind, str(w)) for w in results(warned)]
    assert [kind for kind, _ in said] == [kind for kind, _ in expected], said
    for (_, words), (_, start) in zip(said, expected):
        assert words.startswith(start), words


def test_a_full_result_is_quiet(spectrum):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        frequency, amplitude = corvalen.read_spectrum(spectrum, amplitude="peak", header_lines=1)
        assert corvalen.rebin(frequency, amplitude, 10.0)[0].size == 3
        result = corvalen.convert(spectrum, spectrum.with_name("o.txt"), amplitude="peak", header_lines=1,
                                  resolution=10.0)
    assert np.array_equal(frequency, [12.3, 17.0, 25.0])
    assert (result.bands, result.verdict, result.told) == (3, (), ())
    assert result.account["reported"] == corvalen.Tally(3, result.account.energy)


# Spectra as analysers save them, each of which a resolution leaves short.
def analyser(span: float, line: float, tones: dict) -> bytes:
    """Lines from 0 Hz to the span, a floor of 1e-4 with RMS tones on it."""
    frequency = np.arange(0.0, span + line / 2, line)
    amplitude = np.full(frequency.size, 1e-4)
    for at, rms in tones.items():
        amplitude[np.argmin(abs(frequency - at))] = rms
    return text_of(frequency, amplitude, b"Frequency (Hz) Magnitude (EU RMS)\n")


# 51.2 kHz sampling: lines of 6.25 Hz up to 20 kHz; a tenth of the energy in a tone at 12 kHz.
SAMPLED_AT_51_2_KHZ = analyser(20_000.0, 6.25, {1_000.0: 3.0, 12_000.0: 1.0})
# Lines of 2.5 Hz up to 5 kHz from 0 Hz, half the energy at 250 Hz.
FROM_0_HZ = analyser(5_000.0, 2.5, {250.0: 1.0, 2_000.0: 1.0})
# Two sweeps to 12 kHz one after the other, in steps of 100 Hz.
TWO_SWEEPS = text_of(np.tile(np.arange(100.0, 12_001.0, 100.0), 2), np.ones(240), b"h\n")
# A sweep up, and a last point that falls back to 20 Hz.
FALLS_AT_THE_END = text_of([100.0, 200.0, 300.0, 400.0, 20.0], [1.0, 1.0, 1.0, 1.0, 2.0])

# name: (bytes, resolution, [(kind, points, share of the energy, words the message holds)])
FINDINGS = {
    "a 51.2 kHz spectrum with a tone at 12 kHz": (SAMPLED_AT_51_2_KHZ, 10.0, [
        ("energy_after_stop", 1600, 0.1,
         "the summation stops at 10,006.25 Hz, the first point above 10,000 Hz: 1,600 points (10% of the energy) "
         "are in no band from there on; nothing above 10,000 Hz is summed, at any resolution"),
        ("energy_below_first_band", 1, 1e-9,
         "lies below the first band, which starts at 5 Hz: it is at 0 Hz or below, which no band holds")]),
    "1000 Hz on a spectrum from 0 Hz": (FROM_0_HZ, 1000.0, [
        ("energy_below_first_band", 200, 0.5,
         "200 points (50% of the energy) lie below the first band, which starts at 500 Hz: a resolution of at most "
         "5 Hz takes in those above 0 Hz")]),
    "a grid that ends early": (FROM_0_HZ, 0.01, [
        ("grid_ends_early", 1201, 0.5,
         "the grid ends early: its 199,999 bands end at 1,999.995 Hz, so 1,201 points (50% of the energy) are in "
         "no band up to 10,000 Hz; a resolution of 0.06 Hz or more reaches 10,000 Hz"),
        ("energy_below_first_band", 1, 5e-9, "it is at 0 Hz or below")]),
    "frequencies that fall after the stop": (TWO_SWEEPS, 100.0, [
        ("energy_after_stop", 140, 140 / 240,
         "the summation stops at 10,100 Hz, the first point above 10,000 Hz: 140 points (58% of the energy) are in "
         "no band from there on; the frequencies fall at line 122: if points up to 10,000 Hz come after the stop, "
         "sort the points or split the file there")]),
    "frequencies that fall at the end": (FALLS_AT_THE_END, 100.0, [
        ("no_band_reported", 5, 1.0, "no band was reported from the 5 points read"),
        ("energy_below_first_band", 1, 0.5, "a resolution of at most 40 Hz takes in those above 0 Hz"),
        ("energy_past_report_end", 4, 0.5,
         "the report ends at the first band above the last point, 20 Hz: 4 points (50% of the energy) are in bands "
         "above it, which are not written; the frequencies fall at line 5: sort the points or split the file there")]),
}


@pytest.mark.parametrize("name", FINDINGS)
def test_each_finding_warns_with_the_points_and_energy_it_leaves_out(name):
    data, resolution, expected = FINDINGS[name]
    result, warned = convert(data, resolution=resolution, header_lines=None, delimiter="auto")
    assert [w.kind for w in warned] == [kind for kind, *_ in expected]
    assert result.verdict == tuple(w.kind for w in warned)
    for warning, (kind, points, share, words) in zip(warned, expected):
        assert words in str(warning), str(warning)
        assert warning.points == points, kind
        assert warning.energy_share == pytest.approx(share, rel=1e-3), kind
        assert warning.line is None, kind
    # rebin on the points that read_spectrum gives finds the same, from the same verdict.
    read, reading_warned = told(lambda: corvalen.read_spectrum(io.BytesIO(data), amplitude="rms", delimiter="auto"))
    assert results(reading_warned) == []
    _, rebinned = told(lambda: corvalen.rebin(*read, resolution))
    assert [(w.kind, w.points, w.energy_share) for w in results(rebinned)] == [
        (w.kind, w.points, w.energy_share) for w in warned]


@pytest.mark.parametrize("data, resolution, finding", [
    (FROM_0_HZ, 5.0, "energy_below_first_band"),  # the advice of "1000 Hz on a spectrum from 0 Hz"
    (FROM_0_HZ, 0.06, "grid_ends_early"),  # the advice of "a grid that ends early"
])
def test_the_change_that_a_warning_advises_takes_the_points_in(data, resolution, finding):
    result, warned = convert(data, resolution=resolution, header_lines=1)
    assert result.account["below_first_band"].points == 1  # the point at 0 Hz, which no band holds
    assert result.account["beyond_grid"].points == 0
    assert [w.points for w in warned if w.kind == finding] in ([], [1])


def test_split_where_the_frequencies_fall_each_part_is_summed():
    lines = TWO_SWEEPS.splitlines(keepends=True)
    first, second = lines[:121], lines[:1] + lines[121:]
    for part in (first, second):
        result, warned = convert(b"".join(part), resolution=100.0, header_lines=1)
        assert [(w.kind, w.points) for w in warned] == [("energy_after_stop", 20)]
        assert result.account["reported"].points == 100


def test_a_stop_at_text_names_its_line_and_the_other_findings_none():
    result, warned = convert(b"Frequenz;Betrag\n1,25;0,5\n", resolution=1.0)
    assert [(w.kind, w.line, w.points, w.energy_share) for w in warned] == [("no_point_read", 1, 0, 0.0)]
    result, warned = convert(b"1;0,5\n2;0,25\n", resolution=1.0)
    assert [(w.kind, w.line) for w in warned] == [("no_band_reported", 1), ("no_energy_above_floor", None)]
    assert "give delimiter=';', decimal=','" in str(warned[0])


def test_columns_read_as_the_program_reads_are_told_with_their_line():
    # Frequency and two channels under a header: read in pairs, the numbers pair across the columns.
    data = b"f a b\n" + b"".join(b"%d %d %d\n" % (f, 1, 2) for f in range(100, 1100, 100))
    result, warned = convert(data, resolution=100.0, header_lines=1)
    assert [(w.kind, w.line, w.points) for w in warned][:1] == [("columns_paired_across", 2, 0)]
    assert result.verdict[0] == "columns_paired_across"
    assert 'line 2 holds 3 columns' in str(warned[0]) and 'delimiter="auto"' in str(warned[0])
    # Read as an export, the first channel is read, and the other is said to exist.
    result, warned = convert(data, resolution=100.0, delimiter="auto", header_lines=None)
    assert (result.points, result.bands, [w.kind for w in warned]) == (10, 10, ["other_columns_unread"])
    result, warned = convert(data, resolution=100.0, delimiter="auto", header_lines=None, column="b")
    assert (result.points, result.bands, warned) == (10, 10, [])


def test_warnings_and_conversions_keep_what_they_carry_through_pickle():
    # A Dask worker's result reaches the client pickled.
    result, _ = convert(SAMPLED_AT_51_2_KHZ, resolution=10.0, header_lines=1)
    again = pickle.loads(pickle.dumps(result))
    assert again == result
    assert [(type(w), w.kind, w.points, w.energy_share, w.line, str(w)) for w in again.told] == [
        (type(w), w.kind, w.points, w.energy_share, w.line, str(w)) for w in result.told]
    reading = corvalen.ReadingWarning("line 3 holds text", "stopped_at_text", 3, 2)
    assert vars(pickle.loads(pickle.dumps(reading))) == vars(reading)


# ---- the account: every point read in one class, the classes adding up to the points and the energy read

def assert_accounts_for(result, frequency, amplitude, centre_amplitudes):
    account = result.account
    assert sorted(account) == sorted(["reported", "below_floor", "past_report_end", "below_first_band",
                                      "beyond_grid", "after_stop"])
    assert account.points == result.points == frequency.size
    assert sum(tally.points for tally in account.values()) == account.points
    energy = float(np.sum(amplitude * amplitude))
    assert account.energy == pytest.approx(energy, rel=1e-12, abs=1e-300)
    assert sum(tally.energy for tally in account.values()) == pytest.approx(energy, rel=1e-12, abs=1e-300)
    assert account["reported"].energy == pytest.approx(float(np.sum(centre_amplitudes ** 2)), rel=1e-12, abs=1e-300)
    # Each warning's points are the classes it is about.
    for warning in result.told:
        if isinstance(warning, corvalen.ResultWarning) and warning.kind == "energy_after_stop":
            assert warning.points == account["after_stop"].points


@pytest.mark.parametrize("path, header_lines, amplitude, resolution", [
    (ROOT / "examples" / "machine_spectrum.txt", 3, "peak", 10.0),
    (ROOT / "examples" / "machine_spectrum.txt", 3, "peak", 0.01),
    (ROOT / "examples" / "machine_spectrum.txt", 3, "peak", 3000.0),
])
def test_the_account_of_a_real_file_adds_up(path, header_lines, amplitude, resolution):
    result, _ = told(lambda: corvalen.convert(path, io.BytesIO(), header_lines=header_lines, amplitude=amplitude,
                                              resolution=resolution))
    frequency, amplitudes = corvalen.read_spectrum(path, header_lines=header_lines, amplitude=amplitude)
    (_, bands), _ = told(lambda: corvalen.rebin(frequency, amplitudes, resolution))
    assert_accounts_for(result, frequency, amplitudes, bands)


frequencies = st.one_of(st.floats(-10.0, 13_000.0), st.sampled_from([0.0, 10_000.0, 10_000.5, 1e300]))
amplitudes = st.one_of(st.floats(0.0, 1e3), st.just(0.0), st.floats(0.0, 1e-21))


@settings(max_examples=300, deadline=None, derandomize=True, database=None,
          suppress_health_check=[HealthCheck.too_slow])
@given(points=st.lists(st.tuples(frequencies, amplitudes), max_size=60),
       resolution=st.sampled_from([0.01, 0.5, 10.0, 100.0, 2_500.0, 1e6]))
def test_the_account_of_any_spectrum_adds_up(points, resolution):
    frequency = np.array([f for f, _ in points], dtype=np.float64)
    amplitude = np.array([a for _, a in points], dtype=np.float64)
    data = text_of(frequency, amplitude)
    result, _ = told(lambda: corvalen.convert(io.BytesIO(data), io.BytesIO(), amplitude="rms", resolution=resolution))
    (_, bands), _ = told(lambda: corvalen.rebin(frequency, amplitude, resolution))
    assert_accounts_for(result, frequency, amplitude, bands)
    assert (result.bands == 0) == ("no_band_reported" in result.verdict or "no_point_read" in result.verdict)
    for warning in result.told:
        if isinstance(warning, corvalen.ResultWarning):
            assert 0.0 <= warning.energy_share <= 1.0 + 1e-12 or math.isnan(warning.energy_share)
