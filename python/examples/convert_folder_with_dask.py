#!/usr/bin/env python3
"""Converts a folder of spectra with Dask: one conversion a file, run by the workers of a Dask cluster.

Usage:
    convert_folder_with_dask.py INPUT_FOLDER OUTPUT_FOLDER --resolution HZ
        --amplitude peak|rms [--header-lines N] [--delimiter SEP]
        [--decimal MARK] [--pattern GLOB] [--scheduler ADDRESS]
        [--timeout SECONDS]

Every file in INPUT_FOLDER that matches GLOB (default *.txt) is converted
into OUTPUT_FOLDER, byte for byte as the corvalen program converts it, under
the name that the program proposes (run0.txt at 10 Hz: run0_10hz.txt;
exports read with --delimiter or --decimal give .txt); an output that exists
is replaced, and one that would be an input, or that two inputs would share,
stops the run before any file is sent (exit status 2). Each file written
gets a line on the standard output; each file with warnings, an empty or
short result, or an error gets a line on the standard error, with its name,
and the exit status is 1 when any failed or came out empty or short.

Without --scheduler the work runs on a cluster of two worker processes
started on this machine, which listens on 127.0.0.1 alone; with --scheduler
tcp://HOST:8786 the same tasks run on that cluster, whose workers must
import corvalen at this version and see both folders under the same absolute
paths (a shared file system). Before any file is sent every worker is asked
which corvalen it imports: workers that lack it, or no worker within
--timeout seconds (default 30), end the run at once with the workers named.

Why it is shaped so: it is the command line corvalen-folder with Dask's
part spelled out. The steps are the package's own (corvalen.folders plans,
converts a file and says its result; corvalen.cluster runs the files on the
cluster), so each file is one task of the package's function, which every
worker imports, and its warnings come back with its result, to be said here
with its name rather than logged by the worker.
"""
from __future__ import annotations

import argparse
import asyncio
import pathlib
import sys
from typing import List

from corvalen import cluster, folders


def jobs_in(folder: pathlib.Path, pattern: str) -> List[folders.Job]:
    """The folder's files that match pattern, in name order, each named by its own name."""
    return [folders.Job(path.name, str(path)) for path in sorted(folder.glob(pattern)) if path.is_file()]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input_folder", type=pathlib.Path)
    parser.add_argument("output_folder", type=pathlib.Path)
    parser.add_argument("--resolution", required=True, help="band width in Hz")
    parser.add_argument("--header-lines", type=int)
    parser.add_argument("--amplitude", choices=["peak", "rms"], required=True,
                        help="whether the files hold peak or RMS magnitudes")
    parser.add_argument("--delimiter", choices=list(folders.DELIMITERS),
                        help="read exports whose columns are separated so; auto recognises how")
    parser.add_argument("--decimal", choices=[".", ","], default=".")
    parser.add_argument("--pattern", default="*.txt")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler, e.g. tcp://10.0.0.5:8786")
    parser.add_argument("--timeout", type=float, default=30.0,
                        help="seconds to wait for the scheduler, for a first worker and for each worker's answer")
    args = parser.parse_args()
    try:
        settings = folders.Settings(amplitude=args.amplitude, resolution=float(args.resolution),
                                    resolution_text=args.resolution.strip(), header_lines=args.header_lines,
                                    delimiter=folders.DELIMITERS.get(args.delimiter), decimal=args.decimal)
        jobs = folders.plan(jobs_in(args.input_folder, args.pattern), str(args.output_folder), settings,
                            replace=True)
    except ValueError as error:
        parser.error(str(error))
    except folders.Refused as refusal:
        print(f"{parser.prog}: nothing was converted:\n{refusal}", file=sys.stderr)
        return folders.EXIT_USAGE

    in_order, tally = folders.InOrder(), folders.Tally()

    def say(index: int, result: folders.FileResult) -> None:
        for ready in in_order.put(index, result):
            tally.add(ready)
            if ready.conversion is not None:
                print(f"{ready.name}: {ready.conversion.points} points, {ready.conversion.bands} bands", flush=True)
            line = folders.said(ready)
            if line is not None:
                print(line, file=sys.stderr, flush=True)

    try:
        asyncio.run(cluster.convert_on_cluster(jobs, settings, say, scheduler=args.scheduler or "",
                                               timeout=args.timeout))
    except (cluster.ClusterError, OSError) as error:
        print(f"{parser.prog}: {error}", file=sys.stderr)
        return folders.EXIT_FAILED
    return tally.status()


if __name__ == "__main__":
    sys.exit(main())
