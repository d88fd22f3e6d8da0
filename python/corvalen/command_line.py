"""The command line corvalen-folder (also ``python -m corvalen``): whole folders of spectra converted into one folder, in threads or on a Dask cluster.

Why it is shaped so: the steps are ``corvalen.folders``'s, which the Dask
example takes too; this module reads the arguments, runs the jobs and says
their results as a trusted command line does: nothing when all is well and
its standard error is not a terminal, a progress bar only on a terminal, one
line for each file that has something to say, in the order of the inputs,
and an exit status that tells failure from success. The work runs in
threads, since the native conversion runs without the interpreter's lock;
Dask is imported only for a scheduler, so that it stays optional, and what
only threads or a cluster need is imported only for them, since a command
starts anew for every run.
"""
from __future__ import annotations

import argparse
import os
import sys
import types
from typing import Callable, List, Optional, Sequence

import corvalen

from . import _progress, folders
from .folders import EXIT_FAILED, EXIT_USAGE, FileResult, Job, Settings

PROGRAM = "corvalen-folder"
#: 128 + SIGINT, as shells report a command ended by Ctrl+C.
EXIT_INTERRUPTED = 130

DESCRIPTION = """\
Converts fine FFT magnitude spectra to wider bands, as the corvalen program
converts each one, into an output folder. INPUT is a file, a folder (its
files, without hidden ones and subfolders) or a glob pattern, expanded here
too for shells that do not.
"""

EPILOG = """\
outputs:
  Each output is named by the program's rule: machine_spectrum.txt at
  --resolution 10 gives machine_spectrum_10hz.txt (files read with
  --delimiter or --decimal give .txt). Nothing is converted when two inputs
  would write one output, when an output would be an input, or when outputs
  exist already and --force is not given. An output is written under a
  hidden name and renamed into place when whole, so a file that fails leaves
  no output, and an earlier one stays as it was.

what it says:
  On standard error: one line for each file with warnings, an empty or
  short result, or an error, in the order of the inputs; a progress bar and
  a summary when standard error is a terminal (the summary also after any
  such line). Nothing when all is well and standard error is not a terminal.

exit status:
  0  every file was converted (with --allow-empty, empty and short ones too)
  1  a file failed, read no point, wrote no band, or has bands missing that
     its points should fill (the grid ended early)
  2  the command line is wrong, or would overwrite an input or an existing
     output, or give two inputs one output: then no file was converted
  130  interrupted (Ctrl+C): the files under way were finished and said
"""


def _default_jobs() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # not on Linux
        return os.cpu_count() or 1


def _positive(text: str) -> int:
    value = int(text)
    if value < 1:
        raise ValueError(text)
    return value


def _positive_seconds(text: str) -> float:
    value = float(text)
    if not value > 0:
        raise ValueError(text)
    return value


def parser() -> argparse.ArgumentParser:
    arguments = argparse.ArgumentParser(
        prog=PROGRAM, description=DESCRIPTION, epilog=EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter,
        usage=f"{PROGRAM} INPUT... --output FOLDER --amplitude {{peak,rms}} --resolution HZ [options]")
    arguments.add_argument("inputs", nargs="+", metavar="INPUT", help="files, folders or glob patterns")
    arguments.add_argument("-o", "--output", required=True, metavar="FOLDER",
                           help="the folder for the outputs, made if missing")
    arguments.add_argument("--amplitude", required=True, choices=["peak", "rms"],
                           help="whether the files hold peak or RMS magnitudes (no default: a wrong guess scales "
                                "every amplitude by 0.707)")
    arguments.add_argument("--resolution", required=True, metavar="HZ",
                           help="the band width in Hz, which each output's name repeats as written here")
    arguments.add_argument("--header-lines", type=int, metavar="N",
                           help="lines to skip at the top of each file (default: none, or with --delimiter auto "
                                "the lines above the first data line)")
    arguments.add_argument("--delimiter", choices=list(folders.DELIMITERS), metavar="SEP",
                           type=lambda text: {"\t": "tab", " ": "space"}.get(text, text),  # the characters too
                           help="read exports whose columns are separated by SEP: ',', ';', tab or space; or auto, "
                                "which recognises the separator, the decimal mark and the header lines "
                                "(default: numbers separated by white space, as the program reads)")
    arguments.add_argument("--decimal", choices=[".", ","], default=".", help="the decimal mark (default: .)")
    arguments.add_argument("--column", metavar="NAME|POSITION",
                           help="of exports of several magnitude columns, the one to read: its header name, or its "
                                "position counting every column from 0 (default: the first, and each file says that "
                                "others exist); a file without it fails alone")
    arguments.add_argument("-j", "--jobs", type=_positive, metavar="N",
                           help=f"files converted at once, in threads (default: the processors, {_default_jobs()} "
                                "here)")
    arguments.add_argument("--scheduler", metavar="ADDRESS",
                           help="convert on the Dask cluster of this scheduler, e.g. tcp://10.0.0.5:8786, whose "
                                "workers see the inputs and the output folder under the same paths (needs Dask's "
                                "distributed)")
    arguments.add_argument("--timeout", type=_positive_seconds, default=30.0, metavar="SECONDS",
                           help="with --scheduler: how long to wait for it, for a first worker and for each "
                                "worker's answer (default: 30)")
    arguments.add_argument("--force", action="store_true", help="replace outputs that exist already")
    arguments.add_argument("--allow-empty", action="store_true",
                           help="files that come out empty or short are expected: they do not fail the run")
    arguments.add_argument("--version", action="version", version=f"%(prog)s {corvalen.__version__}")
    return arguments


def settings_of(args: argparse.Namespace) -> Settings:
    """The conversion's settings; ValueError names what is wrong."""
    try:
        resolution = float(args.resolution)
    except ValueError:
        raise ValueError(f"--resolution: {args.resolution!r} is not a number of Hz") from None
    return Settings(amplitude=args.amplitude, resolution=resolution, resolution_text=args.resolution.strip(),
                    header_lines=args.header_lines, delimiter=folders.DELIMITERS.get(args.delimiter),
                    decimal=args.decimal, column=args.column)


class Teller:
    """Says each result, in input order, through the progress bar, and counts them."""

    def __init__(self, bar, allow_empty: bool):
        self.bar = bar
        self.tally = folders.Tally(allow_empty)
        self.said_something = False
        self._in_order = folders.InOrder()

    def __call__(self, index: int, result: FileResult) -> None:
        self.bar.advance()
        self._say(self._in_order.put(index, result))

    def rest(self) -> None:
        """Says the results that wait behind files that were never converted: the run was interrupted."""
        self._say(self._in_order.rest())

    def _say(self, results: List[FileResult]) -> None:
        for result in results:
            self.tally.add(result)
            line = folders.said(result)
            if line is not None:
                self.bar.write(line)
                self.said_something = True


def convert_in_threads(jobs: Sequence[Job], settings: Settings, threads: int,
                       on_result: Callable[[int, FileResult], None]) -> None:
    """Converts the jobs, threads at a time, calling on_result(index, result) for each as it finishes."""
    if threads == 1 or len(jobs) <= 1:
        for index, job in enumerate(jobs):
            on_result(index, folders.convert_file(job, settings))
        return
    from concurrent.futures import ThreadPoolExecutor, as_completed

    with ThreadPoolExecutor(max_workers=min(threads, len(jobs)), thread_name_prefix="corvalen") as pool:
        futures = {pool.submit(folders.convert_file, job, settings): index for index, job in enumerate(jobs)}
        waiting = set(futures)
        try:
            for future in as_completed(futures):
                waiting.discard(future)
                on_result(futures[future], future.result())
        except KeyboardInterrupt:
            # The files under way finish, and are said; the rest never start.
            pool.shutdown(wait=True, cancel_futures=True)
            for future in waiting:
                if not future.cancelled():
                    on_result(futures[future], future.result())
            raise


def main(argv: Optional[List[str]] = None) -> int:
    """Runs the command line on argv (default: the process's arguments); returns the exit status."""
    stderr = sys.stderr
    arguments = parser()
    args = arguments.parse_args(argv)

    def refuse(message: str) -> int:
        print(f"{PROGRAM}: {message}", file=stderr)
        return EXIT_USAGE

    try:
        settings = settings_of(args)
    except ValueError as error:
        arguments.error(str(error))  # exits with EXIT_USAGE, as for any other wrong argument
    if args.scheduler and args.jobs:
        return refuse("give --jobs or --scheduler, not both: a cluster converts as many files at once as its "
                      "workers have threads")
    cluster: Optional[types.ModuleType] = None
    if args.scheduler:
        try:
            from . import cluster as imported
        except ImportError as error:
            return refuse(f"--scheduler needs Dask's distributed, which does not import here ({error}): install "
                          "Debian's python3-distributed, or pip install 'corvalen[dask]'")
        cluster = imported
    try:
        jobs = folders.plan(folders.files_of(args.inputs), args.output, settings, replace=args.force)
    except folders.Refused as refusal:
        return refuse(f"nothing was converted:\n{refusal}")
    bar = _progress.bar(stderr, len(jobs))
    teller = Teller(bar, args.allow_empty)
    try:
        if cluster is None:
            folders.make_folders(jobs)
            convert_in_threads(jobs, settings, args.jobs or _default_jobs(), teller)
        else:  # the cluster makes the folders once its workers are known to convert
            import asyncio

            asyncio.run(cluster.convert_on_cluster(jobs, settings, teller, scheduler=args.scheduler,
                                                   timeout=args.timeout))
    except KeyboardInterrupt:
        teller.rest()
        bar.close()
        print(f"{PROGRAM}: interrupted after {teller.tally.total:,} of {len(jobs):,} files: {teller.tally.counted()}",
              file=stderr)
        return EXIT_INTERRUPTED
    except (OSError,) + ((cluster.ClusterError,) if cluster else ()) as error:
        bar.close()
        what = "the output folder cannot be made: " if isinstance(error, OSError) else ""
        print(f"{PROGRAM}: {what}{error}", file=stderr)
        return EXIT_FAILED
    bar.close()
    if teller.said_something or bar.on_terminal:
        print(teller.tally.summary(), file=stderr)
    return teller.tally.status()
