"""The Dask example converts a folder on a local cluster of two worker processes, each importing the package."""
from __future__ import annotations

import subprocess
import sys
import warnings

import distributed

import corvalen
from conftest import ROOT

EXAMPLE = ROOT / "python" / "examples" / "convert_folder_with_dask.py"
sys.path.insert(0, str(EXAMPLE.parent))
import convert_folder_with_dask as convert_with_dask  # noqa: E402


def test_a_cluster_of_two_worker_processes_converts_the_folder_as_convert_does(spectra, tmp_path):
    settings = dict(header_lines=3, amplitude="peak", resolution=10.0)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        results = client.sync(convert_with_dask.convert_folder, client, spectra, tmp_path / "bands", **settings)
        imported = client.run(lambda: "corvalen" in sys.modules)
        # The command line, given the cluster's address, as it would be given a remote one.
        done = subprocess.run([sys.executable, str(EXAMPLE), str(spectra), str(tmp_path / "by_command"),
                               "--resolution", "10", "--header-lines", "3", "--amplitude", "peak", "--pattern", "run[01].txt",
                               "--scheduler", cluster.scheduler_address],
                              capture_output=True, text=True, timeout=300, check=True)
    assert list(imported.values()) == [True, True]

    assert sorted(results) == [f"run{number}.txt" for number in range(5)] + ["with_footer.txt"]
    for name, result in results.items():
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", corvalen.ReadingWarning)
            alone = corvalen.convert(spectra / name, tmp_path / "alone.txt", **settings)
        assert result == alone, name
        assert (tmp_path / "bands" / name).read_bytes() == (tmp_path / "alone.txt").read_bytes(), name
    assert results["with_footer.txt"].warnings == (
        "line 8205 holds text that is not a number; the rest of the file is not read.",)

    assert done.stdout.splitlines() == ["run0.txt: 8201 points, 1000 bands", "run1.txt: 8201 points, 1000 bands"]
    for name in ("run0.txt", "run1.txt"):
        assert (tmp_path / "by_command" / name).read_bytes() == (tmp_path / "bands" / name).read_bytes()
    assert sorted(path.name for path in (tmp_path / "by_command").iterdir()) == ["run0.txt", "run1.txt"]
