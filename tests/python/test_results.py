"""A result that comes out empty or short warns with the reason: no point read, no band reported, a grid that ends early."""
from __future__ import annotations

import warnings

import numpy as np
import pytest

import corvalen

SPECTRUM = b"title\n12.3 0.5\n17 2\n25 4\n"


def result_warnings(call):
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        call()
    return [(w.message.kind, str(w.message)) for w in warned if w.category is corvalen.ResultWarning]


@pytest.fixture
def spectrum(tmp_path):
    (tmp_path / "in.txt").write_bytes(SPECTRUM)
    return tmp_path / "in.txt"


# name: (call on the spectrum's path, the kind, words the reason must hold)
CASES = {
    "more header lines than the file has": (
        lambda p: corvalen.read_spectrum(p, amplitude="rms", header_lines=10**6),
        "no_points", "no pair of numbers follows the 1,000,000 header lines"),
    "a header line read as data": (
        lambda p: corvalen.read_spectrum(p, amplitude="rms"),
        "no_points", "line 1 holds text where the first number is due: if it is a header line, set header_lines to 1"),
    "convert with no point": (
        lambda p: corvalen.convert(p, p.with_name("o.txt"), amplitude="rms", header_lines=9, resolution=10),
        "no_points", "no pair of numbers follows the 9 header lines"),
    "no point given": (
        lambda p: corvalen.rebin([], [], 10.0),
        "no_bands", "no point was given"),
    "every point above 10,000 Hz": (
        lambda p: corvalen.rebin([10_500.0, 11_000.0], [1.0, 1.0], 100.0),
        "no_bands", "the first point lies above 10,000 Hz"),
    "the last point below the first band": (
        lambda p: corvalen.rebin([300.0, 20.0], [1.0, 1.0], 100.0),
        "no_bands", "the last point, at 20 Hz, lies below the first band, which starts at 50 Hz"),
    "no energy": (
        lambda p: corvalen.rebin([100.0, 200.0], [0.0, 0.0], 100.0),
        "no_bands", "holds energy above 1e-20"),
    "convert with no band": (
        lambda p: corvalen.convert(p, p.with_name("o.txt"), amplitude="rms", header_lines=1, resolution=100),
        "no_bands", "no band from 50 Hz"),
    "a grid of 199,999 bands of 1e-9 Hz": (
        lambda p: corvalen.rebin([1e-4, 5.0, 9_000.0], [1.0, 1.0, 1.0], 1e-9),
        "grid_ends_early", "its 199,999 bands end at 0.0002 Hz, so 2 points between there and 10,000 Hz"),
    "convert on a grid that ends early": (
        lambda p: corvalen.convert(p, p.with_name("o.txt"), amplitude="rms", header_lines=1, resolution=0.00001),
        "grid_ends_early", "so 3 points between there and 10,000 Hz are in no band"),
}


@pytest.mark.parametrize("name", CASES)
def test_an_empty_or_short_result_says_why(spectrum, name):
    call, kind, reason = CASES[name]
    told = result_warnings(lambda: call(spectrum))
    assert [k for k, _ in told] == [kind], told
    assert reason in told[0][1]


def test_a_full_result_is_quiet(spectrum):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        frequency, amplitude = corvalen.read_spectrum(spectrum, amplitude="peak", header_lines=1)
        assert corvalen.rebin(frequency, amplitude, 10.0)[0].size == 3
        assert corvalen.convert(spectrum, spectrum.with_name("o.txt"), amplitude="peak", header_lines=1,
                                resolution=10.0).bands == 3
    assert np.array_equal(frequency, [12.3, 17.0, 25.0])
