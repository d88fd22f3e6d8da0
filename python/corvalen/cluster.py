"""Conversions on a Dask cluster: a scheduler's, or a local one that listens on the loopback alone; every worker checked first.

Needs Dask's ``distributed`` (Debian's ``python3-distributed``, or the
package's ``dask`` extra), which the rest of the package never imports: the
command line imports this module only when it is given a scheduler.

Why it is shaped so: Dask schedules; each file is one task of
``folders.convert_file``, so the tasks carry only a reference to the
package's function, which every worker imports, and each comes back as a
``FileResult``, so that one bad file neither stops nor hides the others and
its warnings are said by the client with its name rather than logged by the
worker. A worker without the package would fail every task it is given, or
die on it while the client waits; asking every worker first makes that one
message. The client runs on the caller's event loop, so that everything
closes in order while the loop still runs: the client, its stream to the
scheduler, then a local cluster.

A Dask scheduler and its workers run whatever code a client sends them, so
a local cluster binds its scheduler, its workers and every dashboard to
127.0.0.1: Debian 12's Dask serves a dashboard on every interface when it is
given none, on the scheduler and on each worker alike.
"""
from __future__ import annotations

import asyncio
import contextlib
from typing import Callable, Sequence

import distributed

import corvalen

from . import folders
from .folders import FileResult, Job, Settings, convert_file

LOOPBACK = "127.0.0.1"


class ClusterError(Exception):
    """The cluster cannot take the work: its scheduler is out of reach, no worker has joined, or some cannot
    import corvalen at this version."""


def local_cluster(workers: int = 2) -> distributed.LocalCluster:
    """A cluster of worker processes on this machine, for an event loop that is running; nothing of it listens
    beyond the loopback, and its dashboards take free ports there."""
    return distributed.LocalCluster(n_workers=workers, threads_per_worker=1, host=LOOPBACK,
                                    dashboard_address=f"{LOOPBACK}:0", worker_dashboard_address=f"{LOOPBACK}:0",
                                    asynchronous=True)


async def check_workers(client: distributed.Client, timeout: float) -> None:
    """Wait up to timeout seconds for a worker, then ask every worker which corvalen it imports.

    Raises ClusterError naming each worker that cannot import corvalen, that
    imports another version or that does not answer within timeout seconds.
    """

    def imported_version() -> str:
        # Defined in here, so that it travels by value: a worker runs it without this module.
        import corvalen

        return corvalen.__version__

    try:
        await client.wait_for_workers(1, timeout=timeout)  # type: ignore[func-returns-value]  # a coroutine here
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


async def convert(client: distributed.Client, jobs: Sequence[Job], settings: Settings,
                  on_result: Callable[[int, FileResult], None]) -> None:
    """Converts the jobs on the client's workers, calling on_result(index, result) for each as it finishes.

    The output folders are made here, and the paths made absolute, on the
    client, since a worker would read a relative one from its own working
    folder. OSError when an output folder cannot be made.
    """
    if not jobs:
        return
    folders.make_folders(jobs)
    # pure=False: a conversion writes a file, so the same arguments twice are two tasks, never one shared result.
    futures = client.map(convert_file, [job.absolute() for job in jobs], settings=settings, pure=False)
    index_of = {future.key: index for index, future in enumerate(futures)}
    async for future in distributed.as_completed(futures):
        index = index_of[future.key]
        try:
            result = await future
        except Exception as error:  # the task itself was lost (a worker died on it), not the file's own failure
            result = FileResult(jobs[index].name, jobs[index].output, error=error)
        on_result(index, result)


async def _close_stream(client: distributed.Client) -> None:
    """Ends the client's stream to the scheduler, which Client.close leaves running when the scheduler closed it first.

    Its sender would otherwise still wait on a timer, which can fire as the
    loop ends and leave a "Future exception was never retrieved" behind.
    Closing it again is harmless.
    """
    if client.scheduler_comm is not None:
        await client.scheduler_comm.close()


async def convert_on_cluster(jobs: Sequence[Job], settings: Settings, on_result: Callable[[int, FileResult], None],
                             *, scheduler: str = "", timeout: float = 30.0, local_workers: int = 2) -> None:
    """Connects to the scheduler (or starts a local cluster), checks the workers, converts, and closes all in order.

    Raises ClusterError when the scheduler is out of reach or its workers
    cannot convert, and OSError when an output folder cannot be made; no file
    is sent then.
    """
    async with contextlib.AsyncExitStack() as stack:
        cluster = scheduler or await stack.enter_async_context(local_cluster(local_workers))
        client = distributed.Client(cluster, asynchronous=True, timeout=timeout)
        stack.push_async_callback(_close_stream, client)
        stack.push_async_callback(client.close)
        try:
            await client
        except (OSError, ValueError) as error:  # out of reach, or not an address
            raise ClusterError(f"cannot connect to the scheduler: {error}") from None
        await check_workers(client, timeout)
        await convert(client, jobs, settings, on_result)
