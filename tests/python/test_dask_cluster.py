"""The Dask example on a scheduler and workers of its own, processes started as python/README.md's cluster recipe starts them.

Each server runs on the python that the test gives it (the environment's,
or Debian's, which does not see the environment), listens on 127.0.0.1 alone,
on a port that it picks itself, and serves no dashboard; the scheduler
writes its address into a file. The workers work in a folder of their own,
so that a folder that the example passed on as given, relative to the
client's folder, would not be found there. The processes are stopped by
their ids when the test or the module ends, however it ends; a scheduler
left idle and a worker left without its scheduler also end themselves.
"""
from __future__ import annotations

import asyncio
import json
import os
import re
import subprocess
import sys
import time
import warnings

import distributed
import pytest

import corvalen
from conftest import ROOT, beyond_loopback, listening

EXAMPLE = ROOT / "python" / "examples" / "convert_folder_with_dask.py"
DEBIAN_PYTHON = "/usr/bin/python3"
SETTINGS = ["--resolution", "10", "--header-lines", "3", "--amplitude", "peak"]
CONVERT = dict(header_lines=3, amplitude="peak", resolution=10.0)
# Well under a minute, so that a run that waited on a worker that cannot work shows as a failure.
FAST = 30.0


class Cluster:
    """A scheduler and its workers, each a child process with its log in folder; leaving the block stops them all."""

    def __init__(self, folder):
        self.folder = folder
        self.processes: list[subprocess.Popen] = []
        self.address = ""

    def __enter__(self) -> "Cluster":
        return self

    def __exit__(self, *exc) -> None:
        self.stop()

    def _start(self, name: str, command: list, env=None, cwd=None) -> subprocess.Popen:
        with open(self.folder / f"{name}.log", "wb") as log:
            process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                       env=env, cwd=cwd)
        self.processes.append(process)
        return process

    def log(self, name: str) -> str:
        return (self.folder / f"{name}.log").read_text(errors="replace")

    def start_scheduler(self) -> None:
        file = self.folder / "scheduler.json"
        process = self._start("scheduler", [sys.executable, "-m", "distributed.cli.dask_scheduler",
                                            "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                                            "--dashboard-address", "127.0.0.1:0", "--scheduler-file", str(file),
                                            "--idle-timeout", "600"])
        deadline = time.monotonic() + 60
        while not self.address:
            assert process.poll() is None, f"the scheduler ended ({process.returncode}):\n{self.log('scheduler')}"
            assert time.monotonic() < deadline, f"the scheduler gave no address:\n{self.log('scheduler')}"
            try:
                self.address = json.loads(file.read_text())["address"]
            except (OSError, ValueError, KeyError):  # not written yet, or not whole
                time.sleep(0.1)

    def start_worker(self, name: str, python=(sys.executable,), env=None) -> None:
        """A worker without a nanny, so that its id is the id of the process that works."""
        folder = self.folder / name
        folder.mkdir()
        self._start(name, [*python, "-m", "distributed.cli.dask_worker", self.address, "--name", name,
                           "--host", "127.0.0.1", "--no-dashboard", "--dashboard-address", "127.0.0.1:0",
                           "--nthreads", "1", "--no-nanny", "--death-timeout", "60", "--local-directory", str(folder)],
                    env=env, cwd=folder)

    def wait_for_workers(self, count: int) -> None:
        async def wait():
            async with distributed.Client(self.address, asynchronous=True, timeout=60) as client:
                await client.wait_for_workers(count, timeout=60)

        try:
            asyncio.run(wait())
        except TimeoutError:
            logs = "\n".join(self.log(path.stem) for path in self.folder.glob("*.log"))
            pytest.fail(f"fewer than {count} workers joined:\n{logs}")

    def stop(self) -> None:
        for process in reversed(self.processes):  # the workers, then their scheduler
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def run_example(*arguments: str, cwd) -> tuple[subprocess.CompletedProcess, float]:
    """The example run as a command, and the seconds it took; one that waits without end fails the test."""
    started = time.monotonic()
    done = subprocess.run([sys.executable, str(EXAMPLE), *arguments], capture_output=True, text=True, cwd=cwd,
                          timeout=120)
    return done, time.monotonic() - started


def converted_here(input, output):
    """corvalen.convert in this process: its Conversion, or the exception that it raised."""
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", (corvalen.ReadingWarning, corvalen.ResultWarning))
            return corvalen.convert(input, output, **CONVERT)
    except OSError as error:
        return error


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    """A scheduler and one worker that has the package, both run by the environment's python."""
    with Cluster(tmp_path_factory.mktemp("cluster")) as cluster:
        cluster.start_scheduler()
        cluster.start_worker("environment")
        cluster.wait_for_workers(1)
        yield cluster


def test_a_scheduler_and_a_worker_convert_relative_folders_as_the_program_does(cluster, spectra, tmp_path,
                                                                                run_program):
    # Folders named relative to the client's working folder, which is not the worker's.
    done, _ = run_example("spectra", "bands", *SETTINGS, "--scheduler", cluster.address, cwd=tmp_path)
    assert done.returncode == 0, done.stderr

    names = sorted(path.name for path in spectra.glob("*.txt"))
    assert sorted(path.name for path in (tmp_path / "bands").iterdir()) == [name.replace(".txt", "_10hz.txt")
                                                                           for name in names]
    (tmp_path / "by_program").mkdir()
    expected_out, expected_err = [], []
    for name in names:
        program = run_program(spectra, name, f"../by_program/{name}", **CONVERT)
        here = converted_here(spectra / name, tmp_path / "here.txt")
        written = (tmp_path / "bands" / name.replace(".txt", "_10hz.txt")).read_bytes()
        assert written == program.output == (tmp_path / "here.txt").read_bytes(), name
        assert (here.points, list(here.warnings)) == (program.points, program.warnings), name
        expected_out.append(f"{name}: {here.points} points, {here.bands} bands")
        if here.told:
            expected_err.append(f"{name}: warning: " + " | ".join(str(warning) for warning in here.told))
    assert done.stdout.splitlines() == expected_out
    assert done.stderr.splitlines() == expected_err
    assert any(line.startswith("with_footer.txt: warning: line 8205 holds text that is not a number; the rest of the "
                                "file is not read.") for line in expected_err)
    # The recipe's servers, given the loopback as their host, listen nowhere else.
    assert [beyond_loopback(listening(process.pid)) for process in cluster.processes] == [{}, {}]


def test_files_that_fail_or_come_out_empty_are_named_and_fail_the_run_the_others_are_converted(cluster, tmp_path):
    spectra, bands = tmp_path / "spectra", tmp_path / "bands"
    spectra.mkdir()
    example = (ROOT / "examples" / "machine_spectrum.txt").read_bytes()
    for name in ("a.txt", "c.txt"):
        (spectra / name).write_bytes(example)
    (spectra / "words.txt").write_bytes(b"".join(example.splitlines(keepends=True)[:3]))  # the header lines alone
    os.symlink("/proc/self/mem", spectra / "memory.txt")  # opens, but its first read fails
    bands.mkdir()
    (bands / "c_10hz.txt").write_bytes(b"an earlier output, replaced")

    done, _ = run_example(str(spectra), str(bands), *SETTINGS, "--scheduler", cluster.address, cwd=tmp_path)

    assert done.returncode == 1, done.stderr
    # The same files converted here fail alike, with the package's own errors and warnings.
    (tmp_path / "here").mkdir()
    here = {name: converted_here(spectra / name, tmp_path / "here" / name)
            for name in ("a.txt", "c.txt", "memory.txt", "words.txt")}
    assert isinstance(here["memory.txt"], OSError) and here["words.txt"].points == 0
    assert done.stderr.splitlines() == [f"{name}: warning: " + " | ".join(map(str, here[name].told))
                                        for name in ("a.txt", "c.txt")] + [
        f"memory.txt: error: {here['memory.txt']}",
        "words.txt: empty: " + " | ".join(map(str, here["words.txt"].told))]
    assert done.stdout.splitlines() == ["a.txt: 8201 points, 1000 bands", "c.txt: 8201 points, 1000 bands",
                                        "words.txt: 0 points, 0 bands"]
    # The file that failed leaves no output, nor a file of its own beside them.
    assert sorted(path.name for path in bands.iterdir()) == ["a_10hz.txt", "c_10hz.txt", "words_10hz.txt"]
    for name in ("a", "c"):
        assert (bands / f"{name}_10hz.txt").read_bytes() == (tmp_path / "here" / f"{name}.txt").read_bytes(), name


def test_an_output_that_is_a_folder_or_an_input_stops_the_run_before_any_file_is_sent(cluster, spectra, tmp_path):
    (spectra / "run0_10hz.txt").mkdir()  # in the folder that is also the output folder
    os.link(spectra / "run1.txt", spectra / "run2_10hz.txt")  # an input, by another name

    done, _ = run_example(str(spectra), str(spectra), *SETTINGS, "--scheduler", cluster.address, cwd=tmp_path)

    assert (done.returncode, done.stdout) == (2, ""), done.stderr
    assert done.stderr.splitlines() == [
        "convert_folder_with_dask.py: nothing was converted:",
        f"run0.txt would be written to {spectra / 'run0_10hz.txt'}, which is a folder: move it away, "
        "or choose another output folder",
        f"run2.txt would be written to {spectra / 'run2_10hz.txt'}, which is the input run1.txt: "
        "choose another output folder"]
    assert (spectra / "run2_10hz.txt").read_bytes() == (spectra / "run1.txt").read_bytes()
    assert not list(spectra.glob("*_10hz_10hz.txt"))


def test_workers_that_cannot_convert_end_the_run_at_once_naming_each(tmp_path):
    # Debian's python, isolated from the environment and from PYTHONPATH, has no corvalen;
    # a package of that name on a worker's PYTHONPATH shadows the environment's with another version.
    assert subprocess.run([DEBIAN_PYTHON, "-I", "-c", "import corvalen"], capture_output=True).returncode != 0, \
        f"{DEBIAN_PYTHON} imports corvalen, so it cannot stand for a worker without it"
    shadow = tmp_path / "shadow" / "corvalen"
    shadow.mkdir(parents=True)
    (shadow / "__init__.py").write_text('__version__ = "0.0.1"\n')
    command = [str(tmp_path / "spectra"), str(tmp_path / "bands"), *SETTINGS]
    (tmp_path / "spectra").mkdir()
    (tmp_path / "spectra" / "a.txt").write_bytes((ROOT / "examples" / "machine_spectrum.txt").read_bytes())

    with Cluster(tmp_path) as cluster:
        cluster.start_scheduler()
        done, seconds = run_example(*command, "--scheduler", cluster.address, "--timeout", "2", cwd=tmp_path)
        assert (done.returncode, done.stdout) == (1, ""), done.stderr
        assert done.stderr == (f"convert_folder_with_dask.py: no worker has joined the scheduler at {cluster.address} "
                               "within 2 s\n")
        assert seconds < FAST

        cluster.start_worker("environment")
        cluster.start_worker("debian", python=(DEBIAN_PYTHON, "-I"))
        cluster.start_worker("shadowed", env={**os.environ, "PYTHONPATH": str(shadow.parent)})
        cluster.wait_for_workers(3)
        done, seconds = run_example(*command, "--scheduler", cluster.address, cwd=tmp_path)

    assert (done.returncode, done.stdout) == (1, ""), done.stderr
    assert seconds < FAST
    lines = done.stderr.splitlines()
    assert lines[0] == (f"convert_folder_with_dask.py: 2 of 3 workers of the scheduler at {cluster.address} "
                        f"cannot run corvalen {corvalen.__version__} as this client does:")
    named = sorted(re.fullmatch(r"  tcp://127\.0\.0\.1:\d+ (.*)", line).group(1) for line in lines[1:3])
    assert named == ["(debian): cannot import corvalen: ModuleNotFoundError: No module named 'corvalen'",
                     f"(shadowed): imports corvalen 0.0.1, not {corvalen.__version__}"]
    assert len(lines) == 4 and lines[3].startswith("Start each worker with the python of an environment")
    assert "(environment)" not in done.stderr
    assert not (tmp_path / "bands").exists(), "no file may be sent to a cluster that cannot convert it"
