#!/usr/bin/env python3
"""Converts a folder of spectra with Dask: one corvalen.convert a file, run by the workers of a Dask cluster.

Usage:
    convert_folder_with_dask.py INPUT_FOLDER OUTPUT_FOLDER --resolution HZ
        --amplitude peak|rms [--header-lines N] [--pattern GLOB]
        [--scheduler ADDRESS] [--timeout SECONDS]

Every file in INPUT_FOLDER that matches GLOB (default *.txt) is converted
into a file of the same name in OUTPUT_FOLDER, byte for byte as the corvalen
program converts it. Each converted file gets a line on the standard output,
each file that failed a line with its error on the standard error, and the
exit status is 1 when any failed. Without --scheduler the work runs on a
cluster of two worker processes started on this machine; with --scheduler
tcp://HOST:8786 the same tasks run on that cluster, whose workers must
import corvalen at this version and see both folders under the same absolute
paths (a shared file system). The folders are made absolute here, and before
any file is sent every worker is asked which corvalen it imports: workers
that lack it, or no worker within --timeout seconds (default 30), end the run
at once with the workers named.

Why it is shaped so: Dask schedules, this script only says what to do. Each
file is one task of corvalen.convert itself, so the tasks carry nothing but
a reference to the package's function, which every worker imports; each
result, the package's Conversion record or the exception that the file
raised, comes back on its own, so one bad file neither stops nor hides the
others. A worker without the package would fail every task it is given, or
die on it while the client waits; asking first makes that one message. The
client runs on this script's own event loop, so that everything closes in
order while the loop still runs: the client, its stream to the scheduler,
then a local cluster.
"""
from __future__ import annotations

import argparse
import asyncio
import contextlib
import pathlib
import sys
from typing import Dict, Union

import distributed

import corvalen

#: What became of one file: its Conversion, or the exception that converting it raised.
Outcome = Union[corvalen.Conversion, Exception]


class ClusterError(Exception):
    """The cluster cannot take the work: its scheduler is out of reach, no worker has joined, or some cannot
    import corvalen at this version."""


async def check_workers(client: distributed.Client, timeout: float) -> None:
    """Wait up to timeout seconds for a worker, then ask every worker which corvalen it imports.

    Raises ClusterError naming each worker that cannot import corvalen, that
    imports another version or that does not answer within timeout seconds.
    """

    def imported_version() -> str:
        # Defined in here, so that it travels by value: a worker runs it without this script.
        import corvalen

        return corvalen.__version__

    try:
        await client.wait_for_workers(1, timeout=timeout)
    except (TimeoutError, asyncio.TimeoutError):
        raise ClusterError(f"no worker has joined the scheduler at {client.scheduler.address} "
                           f"within {timeout:g} s") from None
    workers = client.scheduler_info()["workers"]
    answers = await asyncio.gather(*(_ask(client, imported_version, address, timeout) for address in workers))
    unfit = []
    for (address, worker), answer in zip(workers.items(), answers):
        name = address if str(worker.get("name", address)) == address else f"{address} ({worker['name']})"
        if isinstance(answer, asyncio.TimeoutError):
            unfit.append(f"{name}: did not answer within {timeout:g} s")
        elif isinstance(answer, ImportError):
            unfit.append(f"{name}: cannot import corvalen: {type(answer).__name__}: {answer}")
        elif isinstance(answer, Exception):
            unfit.append(f"{name}: {type(answer).__name__}: {answer}")
        elif answer != corvalen.__version__:
            unfit.append(f"{name}: imports corvalen {answer}, not {corvalen.__version__}")
    if unfit:
        raise ClusterError(f"{len(unfit)} of {len(workers)} workers of the scheduler at {client.scheduler.address} "
                           f"cannot run corvalen {corvalen.__version__} as this client does:\n  "
                           + "\n  ".join(unfit)
                           + f"\nStart each worker with the python of an environment that has corvalen "
                             f"{corvalen.__version__} installed (README, From Python).")


async def _ask(client: distributed.Client, function, address: str, timeout: float):
    """function's result on one worker, or the exception it raised there, or asyncio.TimeoutError."""
    try:
        answers = await asyncio.wait_for(client.run(function, workers=[address], on_error="return"), timeout)
    except Exception as error:  # the worker left, or did not answer in time
        return error
    return answers.get(address, LookupError("the worker left"))


async def convert_folder(client: distributed.Client, input_folder, output_folder, *, resolution: float,
                         amplitude: str, header_lines: int = 0, pattern: str = "*.txt") -> Dict[str, Outcome]:
    """Convert every matching file on the client's workers; returns each file's Outcome by its name, in name order.

    The folders are made absolute here, on the client, since a worker would
    read a relative one from its own working folder.
    """
    input_folder = pathlib.Path(input_folder).absolute()
    output_folder = pathlib.Path(output_folder).absolute()
    inputs = sorted(path for path in input_folder.glob(pattern) if path.is_file())
    output_folder.mkdir(parents=True, exist_ok=True)
    # pure=False: a conversion writes a file, so the same arguments twice are two tasks, never one shared result.
    futures = client.map(corvalen.convert, [str(path) for path in inputs],
                         [str(output_folder / path.name) for path in inputs],
                         header_lines=header_lines, amplitude=amplitude, resolution=resolution, pure=False)
    outcomes: Dict[str, Outcome] = {}
    for path, future in zip(inputs, futures):
        try:
            outcomes[path.name] = await future
        except Exception as error:  # the file's own failure, raised again here
            outcomes[path.name] = error
    return outcomes


async def _close_stream(client: distributed.Client) -> None:
    """Ends the client's stream to the scheduler, which Client.close leaves running when the scheduler closed it first.

    Its sender would otherwise still wait on a timer, which can fire as the
    loop ends and leave a "Future exception was never retrieved" behind.
    Closing it again is harmless.
    """
    if client.scheduler_comm is not None:
        await client.scheduler_comm.close()


async def convert_on_cluster(args: argparse.Namespace) -> Dict[str, Outcome]:
    """Connects to the scheduler (or starts a local cluster), checks the workers, converts, and closes all in order."""
    async with contextlib.AsyncExitStack() as stack:
        if args.scheduler:
            cluster = args.scheduler
        else:
            # The scheduler serves its HTTP routes even without a dashboard: on a
            # free port of the loopback, not on 8787, which another may hold.
            cluster = await stack.enter_async_context(distributed.LocalCluster(
                n_workers=2, threads_per_worker=1, dashboard_address=None,
                scheduler_kwargs={"dashboard_address": "127.0.0.1:0"}, asynchronous=True))
        client = distributed.Client(cluster, asynchronous=True, timeout=args.timeout)
        stack.push_async_callback(_close_stream, client)
        stack.push_async_callback(client.close)
        try:
            await client
        except (OSError, ValueError) as error:  # out of reach, or not an address
            raise ClusterError(f"cannot connect to the scheduler: {error}") from None
        await check_workers(client, args.timeout)
        return await convert_folder(client, args.input_folder, args.output_folder, resolution=args.resolution,
                                    header_lines=args.header_lines, amplitude=args.amplitude, pattern=args.pattern)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input_folder")
    parser.add_argument("output_folder")
    parser.add_argument("--resolution", type=float, required=True, help="band width in Hz")
    parser.add_argument("--header-lines", type=int, default=0)
    parser.add_argument("--amplitude", choices=["peak", "rms"], required=True,
                        help="whether the files hold peak or RMS magnitudes")
    parser.add_argument("--pattern", default="*.txt")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler, e.g. tcp://10.0.0.5:8786")
    parser.add_argument("--timeout", type=float, default=30.0,
                        help="seconds to wait for the scheduler, for a first worker and for each worker's answer")
    args = parser.parse_args()

    try:
        outcomes = asyncio.run(convert_on_cluster(args))
    except (ClusterError, OSError) as error:
        print(f"{parser.prog}: {error}", file=sys.stderr)
        return 1
    failed = 0
    for name, outcome in outcomes.items():
        if isinstance(outcome, Exception):
            print(f"{name}: {type(outcome).__name__}: {outcome}", file=sys.stderr)
            failed += 1
            continue
        print(f"{name}: {outcome.points} points, {outcome.bands} bands")
        for warning in outcome.warnings:
            print(f"{name}: Warning: {warning}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
