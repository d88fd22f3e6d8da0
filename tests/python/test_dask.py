"""The Dask example and the command line on a local cluster of two worker processes: the package's conversions, said with each file's name, on the loopback alone."""
from __future__ import annotations

import asyncio
import os
import subprocess
import sys
import warnings

import pytest

import corvalen
from conftest import ROOT, beyond_loopback, listening
from corvalen import cluster, folders

EXAMPLE = ROOT / "python" / "examples" / "convert_folder_with_dask.py"
SETTINGS = folders.Settings(amplitude="peak", resolution=10.0, resolution_text="10", header_lines=3)
CONVERT = dict(header_lines=3, amplitude="peak", resolution=10.0)


def converted_alone(input, output, **settings):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", (corvalen.ReadingWarning, corvalen.ResultWarning))
        return corvalen.convert(input, output, **settings)


def test_a_local_cluster_converts_as_convert_does_and_listens_on_the_loopback_alone(spectra, tmp_path):
    jobs = folders.plan(folders.files_of([str(spectra)]), str(tmp_path / "bands"), SETTINGS, replace=False)
    results, places = {}, {}

    def keep(index, result):
        if not places:  # while the others are still being converted
            places.update(listening(os.getpid()))
        results[index] = result

    asyncio.run(cluster.convert_on_cluster(jobs, SETTINGS, keep))

    # This process holds the scheduler and the nannies; each worker is a process of its own, which serves too.
    assert sum(1 for where in places.values() if where) >= 3, places
    assert beyond_loopback(places) == {}
    assert sorted(results) == list(range(len(jobs)))
    for index, job in enumerate(jobs):
        result = results[index]
        assert result.name == job.name and result.error is None, result
        alone = converted_alone(job.input, tmp_path / "alone.txt", **CONVERT)
        assert result.conversion == alone, job.name
        assert [str(warning) for warning in result.conversion.told] == [str(warning) for warning in alone.told]
        assert (tmp_path / "bands" / os.path.basename(job.output)).read_bytes() == (tmp_path / "alone.txt").read_bytes()
    said = {os.path.basename(job.name): folders.said(results[index]) for index, job in enumerate(jobs)}
    assert said.pop("with_footer.txt").startswith(f"{spectra / 'with_footer.txt'}: warning: line 8205 holds text "
                                                  "that is not a number; the rest of the file is not read.")
    assert said.pop("notes.md").startswith(f"{spectra / 'notes.md'}: empty: no point was read")
    # Each run says what it leaves out; run2 to run4 begin at 2, 3 and 4 Hz, above the next line's 1.25 Hz.
    assert sorted(said) == [f"run{number}.txt" for number in range(5)]
    for number in range(5):
        line = said[f"run{number}.txt"]
        assert line.startswith(f"{spectra / f'run{number}.txt'}: warning: "), line
        assert ("frequencies fall at line 5; some bands may be left out." in line) == (number >= 2), line


@pytest.fixture
def exports(tmp_path):
    """The example written as a German spreadsheet saves it, a copy too short to fill a band, and an empty file."""
    folder = tmp_path / "exports"
    folder.mkdir()
    lines = (ROOT / "examples" / "machine_spectrum.txt").read_text().splitlines(keepends=True)
    data = [line.replace(".", ",").replace(" ", ";") for line in lines[3:]]
    (folder / "a.csv").write_text("".join(lines[:3] + data))
    (folder / "b.csv").write_text("".join(lines[:3] + data[:3]))  # 0 to 2.5 Hz: below the first 10 Hz band
    (folder / "c.csv").write_text("".join(lines[:3]))
    return folder


def test_the_example_reads_exports_and_fails_on_empty_results_naming_each_file(exports, tmp_path):
    with subprocess.Popen([sys.executable, str(EXAMPLE), str(exports), str(tmp_path / "bands"), "--pattern", "*.csv",
                           "--resolution", "10", "--header-lines", "3", "--amplitude", "peak",
                           "--delimiter", ";", "--decimal", ","],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as example:
        out, err = example.communicate(timeout=300)

    assert example.returncode == 1, err
    alone = {name: converted_alone(exports / f"{name}.csv", tmp_path / f"{name}.txt", delimiter=";", decimal=",",
                                   **CONVERT) for name in "abc"}
    # Named by the program's rule: an export read plainly gives .txt.
    assert sorted(path.name for path in (tmp_path / "bands").iterdir()) == ["a_10hz.txt", "b_10hz.txt", "c_10hz.txt"]
    for name in "abc":
        assert (tmp_path / "bands" / f"{name}_10hz.txt").read_bytes() == (tmp_path / f"{name}.txt").read_bytes()
    assert alone["a"].bands == 1000 and alone["b"].bands == alone["c"].points == 0
    assert out.splitlines() == ["a.csv: 8201 points, 1000 bands", "b.csv: 3 points, 0 bands",
                                "c.csv: 0 points, 0 bands"]
    assert err.splitlines() == ["a.csv: warning: " + " | ".join(map(str, alone["a"].told))] + [
        f"{name}.csv: empty: " + " | ".join(map(str, alone[name].told)) for name in "bc"]
    # The warnings are said by the example, not logged by a worker with a line of Dask's code.
    assert "UserWarning" not in err and "distributed" not in err


def test_the_command_line_converts_on_a_scheduler_it_is_given(spectra, tmp_path):
    async def run():
        async with cluster.local_cluster() as local:
            return await asyncio.to_thread(
                subprocess.run, [sys.executable, "-m", "corvalen", str(spectra / "run0.txt"), str(spectra / "run1.txt"),
                                 str(spectra / "with_footer.txt"), "--output", str(tmp_path / "bands"),
                                 "--resolution", "10", "--header-lines", "3", "--amplitude", "peak",
                                 "--scheduler", local.scheduler_address],
                capture_output=True, text=True, timeout=300)

    done = asyncio.run(run())
    assert (done.returncode, done.stdout) == (0, ""), done.stderr
    alone = {name: converted_alone(spectra / f"{name}.txt", tmp_path / f"{name}_alone.txt", **CONVERT)
             for name in ("run0", "run1", "with_footer")}
    assert done.stderr.splitlines() == [
        f"{spectra / f'{name}.txt'}: warning: " + " | ".join(map(str, alone[name].told)) for name in alone] + [
        "3 files: 3 converted, 0 failed, 0 empty"]
    for name in ("run0", "run1", "with_footer"):
        converted_alone(spectra / f"{name}.txt", tmp_path / "alone.txt", **CONVERT)
        assert (tmp_path / "bands" / f"{name}_10hz.txt").read_bytes() == (tmp_path / "alone.txt").read_bytes(), name
