#!/usr/bin/env python3
"""Converts a folder of spectra with Dask: one corvalen.convert a file, run by the workers of a Dask cluster.

Usage:
    convert_folder_with_dask.py INPUT_FOLDER OUTPUT_FOLDER --resolution HZ
        [--header-lines N] [--amplitude peak|rms] [--pattern GLOB] [--scheduler ADDRESS]

Every file in INPUT_FOLDER that matches GLOB (default *.txt) is converted
into a file of the same name in OUTPUT_FOLDER, byte for byte as the corvalen
program converts it. Without --scheduler the work runs on a cluster of two
worker processes started on this machine; with --scheduler tcp://HOST:8786
the same tasks run on that cluster, whose workers must have corvalen
installed and see both folders under the same paths (a shared file system).

Why it is shaped so: Dask schedules, this script only says what to do. A
dask.bag holds the (input, output) pairs and maps corvalen.convert itself
over them, so the tasks carry nothing but a reference to the package's
function, which every worker imports; the results, the package's
Conversion records, come back to the caller. A file that fails raises its
exception here, as a plain loop over the files would.
"""
from __future__ import annotations

import argparse
import pathlib
import sys
from typing import Dict

import dask.bag

import corvalen


def convert_folder(input_folder, output_folder, *, resolution: float, header_lines: int = 0,
                   amplitude: str = "peak", pattern: str = "*.txt") -> Dict[str, corvalen.Conversion]:
    """Convert every matching file, on whatever Dask scheduler is active; returns each file's Conversion by name."""
    inputs = sorted(path for path in pathlib.Path(input_folder).glob(pattern) if path.is_file())
    output_folder = pathlib.Path(output_folder)
    output_folder.mkdir(parents=True, exist_ok=True)
    pairs = [(str(path), str(output_folder / path.name)) for path in inputs]
    if not pairs:
        return {}
    conversions = dask.bag.from_sequence(pairs).starmap(corvalen.convert, header_lines=header_lines,
                                                        amplitude=amplitude, resolution=resolution)
    return {path.name: result for path, result in zip(inputs, conversions.compute())}


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input_folder")
    parser.add_argument("output_folder")
    parser.add_argument("--resolution", type=float, required=True, help="band width in Hz")
    parser.add_argument("--header-lines", type=int, default=0)
    parser.add_argument("--amplitude", choices=["peak", "rms"], default="peak")
    parser.add_argument("--pattern", default="*.txt")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler, e.g. tcp://10.0.0.5:8786")
    args = parser.parse_args()

    from contextlib import nullcontext

    from distributed import Client, LocalCluster

    # The client becomes the scheduler that compute() uses.
    cluster = nullcontext(args.scheduler) if args.scheduler else LocalCluster(n_workers=2, threads_per_worker=1,
                                                                                dashboard_address=None)
    with cluster as address, Client(address):
        results = convert_folder(args.input_folder, args.output_folder, resolution=args.resolution,
                                 header_lines=args.header_lines, amplitude=args.amplitude, pattern=args.pattern)
    for name, result in results.items():
        print(f"{name}: {result.points} points, {result.bands} bands")
        for warning in result.warnings:
            print(f"{name}: Warning: {warning}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
