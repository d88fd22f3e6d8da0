"""What the package's tests share: the program to compare with, run as a user runs it, the program's record layout, a folder of spectra, and where a process tree listens.

The package must give the program's bytes, so the tests run the built
program on the same files with piped answers (without a terminal its final
key wait ends at once) and compare. The program is build/corvalen unless
CORVALEN_PROGRAM names another; without it the tests fail rather than skip,
since a package that was never compared proves nothing.

The record layout is rebuilt here the slow, exact way (decimal arithmetic,
rounded half-up first to 17 significant digits, then to the printed ones),
so that the arrays can be held to the file's text digit for digit.

Where servers listen is read from the system's own tables (/proc/net/tcp and
tcp6), each listening socket matched to a process of the tree by the inode
behind one of its descriptors, so that a server that listens beyond the
loopback shows whatever Dask's settings claim.
"""
from __future__ import annotations

import ipaddress
import math
import os
import pathlib
import re
import socket
import subprocess
import sys
from dataclasses import dataclass
from decimal import ROUND_HALF_UP, Context, Decimal

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@dataclass
class ProgramRun:
    status: int
    console: str
    output: bytes | None  # None when the program left no output file

    @property
    def points(self) -> int:
        return int(re.search(r" j=(\d+)", self.console).group(1))

    @property
    def warnings(self) -> list:
        """The sentences of the console's warnings, without their label."""
        return re.findall(r"\n Warning: (.*?) (?=\n|$)", self.console)


@pytest.fixture(scope="session")
def program() -> pathlib.Path:
    path = pathlib.Path(os.environ.get("CORVALEN_PROGRAM", ROOT / "build" / "corvalen")).resolve()
    if not os.access(path, os.X_OK):
        pytest.fail(f"the program to compare with is missing: build {path} (README, Set up) or set CORVALEN_PROGRAM")
    return path


def resolution_answer(resolution: float) -> str:
    """The resolution as the program reads it: a number too large for a double is its infinity."""
    if math.isinf(resolution):
        return "-1e400" if resolution < 0 else "1e400"
    return repr(resolution)


@pytest.fixture
def run_program(program):
    """Runs the program in `folder` with the five answers; its output file is `output`, relative to the folder."""

    def run(folder: pathlib.Path, input: str, output: str, *, header_lines=0, amplitude="peak", resolution):
        answers = f"{input}\n{header_lines}\n{1 if amplitude == 'peak' else 2}\n{resolution_answer(resolution)}\n{output}\n"
        done = subprocess.run([str(program)], input=answers.encode(), capture_output=True, cwd=folder, timeout=120,
                              start_new_session=True)
        written = folder / output
        return ProgramRun(done.returncode, done.stdout.decode("latin-1"),
                          written.read_bytes() if written.is_file() else None)

    return run


@pytest.fixture
def spectra(tmp_path):
    """A folder of variations of the example, one with a footer that the reader warns about, and a file to leave alone."""
    example = (ROOT / "examples" / "machine_spectrum.txt").read_bytes()
    folder = tmp_path / "spectra"
    folder.mkdir()
    for number in range(5):
        (folder / f"run{number}.txt").write_bytes(example.replace(b"\n0.00", b"\n%d.00" % number, 1))
    (folder / "with_footer.txt").write_bytes(example + b"END\n")
    (folder / "notes.md").write_text("not a spectrum")
    return folder


def process_tree(root: int) -> list:
    """root's process id and those of all its descendants, as /proc shows them now."""
    children: dict = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():  # self, thread-self, and what is not a process
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])  # the name in brackets may hold spaces
        except OSError:  # ended meanwhile
            continue
        children.setdefault(parent, []).append(int(entry))
    tree, waiting = [], [root]
    while waiting:
        pid = waiting.pop()
        tree.append(pid)
        waiting += children.get(pid, [])
    return tree


def _listening_sockets() -> dict:
    """Every TCP socket that listens, by its inode: (address, port)."""
    found = {}
    for table, family in (("tcp", socket.AF_INET), ("tcp6", socket.AF_INET6)):
        with open(f"/proc/net/{table}") as lines:
            next(lines)
            for line in lines:
                fields = line.split()
                if fields[3] != "0A":  # TCP_LISTEN
                    continue
                address, port = fields[1].split(":")
                # The address is written as 32-bit words in the machine's byte order.
                raw = b"".join(int(address[i:i + 8], 16).to_bytes(4, sys.byteorder) for i in range(0, len(address), 8))
                found[int(fields[9])] = (ipaddress.ip_address(socket.inet_ntop(family, raw)), int(port, 16))
    return found


def listening(root: int) -> dict:
    """Where each process of root's tree listens for TCP connections: {pid: [(address, port), ...]}."""
    sockets = _listening_sockets()
    places = {}
    for pid in process_tree(root):
        try:
            descriptors = os.listdir(f"/proc/{pid}/fd")
        except OSError:  # ended meanwhile
            continue
        inodes = set()
        for descriptor in descriptors:
            try:
                target = os.readlink(f"/proc/{pid}/fd/{descriptor}")
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(int(target[len("socket:["):-1]))
        places[pid] = sorted((address, port) for inode, (address, port) in sockets.items() if inode in inodes)
    return places


def beyond_loopback(places: dict) -> dict:
    """The places of listening() that are not on the loopback (an address of every interface is not)."""
    def loopback(address) -> bool:
        mapped = getattr(address, "ipv4_mapped", None)
        return (mapped or address).is_loopback

    return {pid: [place for place in where if not loopback(place[0])] for pid, where in places.items()
            if any(not loopback(address) for address, _ in where)}


_EXACT = Context(prec=1200, rounding=ROUND_HALF_UP)


def _significant(value: Decimal, digits: int) -> Decimal:
    """value rounded half-up (away from zero) to `digits` significant digits."""
    if value == 0:
        return value
    return value.quantize(Decimal(1).scaleb(value.adjusted() - digits + 1), context=_EXACT)


def _two_steps(value: float) -> Decimal:
    return _significant(Decimal(value), 17)


def fixed2(value: float) -> str:
    """%10.2lf as the program rounds it."""
    if math.isinf(value):
        return ("-inf" if value < 0 else "inf").rjust(10)
    return f"{_two_steps(value).quantize(Decimal('0.01'), context=_EXACT):.2f}".rjust(10)


def exp4(value: float) -> str:
    """%12.4e with a three-digit exponent, as the program rounds it."""
    if math.isinf(value):
        return ("-inf" if value < 0 else "inf").rjust(12)
    rounded = _significant(_two_steps(value), 5)
    if rounded == 0:
        return "0.0000e+000".rjust(12)
    sign, digits, exponent = rounded.as_tuple()
    digits = (digits + (0,) * 5)[:5]
    power = exponent + len(rounded.as_tuple().digits) - 1
    text = f"{'-' if sign else ''}{digits[0]}.{''.join(map(str, digits[1:]))}e{'-' if power < 0 else '+'}{abs(power):03d}"
    return text.rjust(12)


def records(centres, amplitudes) -> bytes:
    """The output file that the program writes for these bands."""
    return "".join(f"\n \t {fixed2(c)} \t {exp4(a)}" for c, a in zip(centres, amplitudes)).encode()
