"""Threads convert in parallel: the native work runs without the interpreter's lock, and calls share nothing."""
from __future__ import annotations

import os
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

import corvalen
from conftest import ROOT, records

EXAMPLE = ROOT / "examples" / "machine_spectrum.txt"
EXPECTED = ROOT / "examples" / "expected_machine_spectrum_10hz.txt"


def test_threads_converting_at_once_each_write_the_programs_bytes(tmp_path, run_program):
    # Files of their own for each resolution, several conversions of each at once.
    resolutions = [10.0, 2.5, 100.0, 0.5]
    expected = {}
    for resolution in resolutions:
        expected[resolution] = run_program(ROOT / "examples", "machine_spectrum.txt", str(tmp_path / f"{resolution}.txt"),
                                           header_lines=3, resolution=resolution).output

    def convert(job):
        resolution, copy = job
        output = tmp_path / f"{resolution}-{copy}.out"
        corvalen.convert(EXAMPLE, output, header_lines=3, amplitude="peak", resolution=resolution)
        return resolution, output

    jobs = [(resolution, copy) for copy in range(4) for resolution in resolutions]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for resolution, output in pool.map(convert, jobs):
            assert output.read_bytes() == expected[resolution], output.name


# Writes the first half of a file into a pipe, then the rest once told on
# its standard input, or after 10 seconds without being told (status 3).
WRITER = r"""
import select, sys
source, pipe = sys.argv[1:]
data = open(source, "rb").read()
with open(pipe, "wb") as feed:
    feed.write(data[: len(data) // 2])
    feed.flush()
    told = select.select([sys.stdin], [], [], 10)[0]
    feed.write(data[len(data) // 2:])
sys.exit(0 if told else 3)
"""


def convert_pipe(pipe, folder):
    corvalen.convert(pipe, folder / "out.txt", header_lines=3, amplitude="peak", resolution=10)
    return (folder / "out.txt").read_bytes()


def read_pipe(pipe, folder):
    return records(*corvalen.rebin(*corvalen.read_spectrum(pipe, header_lines=3, amplitude="peak"), 10.0))


@pytest.mark.parametrize("call", [convert_pipe, read_pipe], ids=["convert", "read_spectrum"])
def test_a_call_waiting_for_its_input_lets_other_threads_run(tmp_path, call):
    # The call reads a pipe until its writer closes it, and the writer goes
    # on only when this thread tells it to: were the lock held while the call
    # waits in its read, this thread could not tell it, and the writer would
    # go on by itself, late, with status 3.
    pipe = tmp_path / "spectrum.fifo"
    os.mkfifo(pipe)
    done = {}
    worker = threading.Thread(target=lambda: done.update(result=call(pipe, tmp_path)))
    worker.start()
    writer = subprocess.Popen([sys.executable, "-c", WRITER, str(EXAMPLE), str(pipe)], stdin=subprocess.PIPE)
    time.sleep(0.5)  # the worker now waits in the native read for the rest
    try:
        writer.stdin.write(b"go\n")
        writer.stdin.close()
    except BrokenPipeError:
        pass  # the writer went on without being told
    assert writer.wait() == 0, "the call held the interpreter's lock while it waited for its input"
    worker.join()
    assert done["result"] == EXPECTED.read_bytes()
