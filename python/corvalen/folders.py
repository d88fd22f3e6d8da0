"""Many files converted into one folder: which output each input gets, each file's conversion as a value, and what its result says.

The command line (``corvalen-folder``, ``python -m corvalen``) and the Dask
example are both made of these steps, so that they name, refuse, convert and
report alike:

- ``files_of`` turns what the user named (files, folders, glob patterns)
  into input files, in the order given;
- ``plan`` gives each input its output, named by the core's rule
  (``machine_spectrum.txt`` at 10 Hz: ``machine_spectrum_10hz.txt``), and
  refuses, before any file is touched, outputs that two inputs would share,
  an output that is an input, and outputs that exist already unless told to
  replace them;
- ``convert_file`` converts one file wherever it runs (a thread, a Dask
  worker) and returns what became of it as a ``FileResult``, never raising;
- ``said``, ``InOrder`` and ``Tally`` say the results in input order,
  whatever order they finish in, and give the exit status.

Why it is shaped so: a run of many files must neither stop at one bad file
nor leave a doubt about which file said what, so each file's warnings are
taken from its own ``Conversion.told`` (Python's warnings are global to the
process, and a worker's would be blamed on a line of Dask's code) and each
failure comes back as a value with its file's name. An output is written
under a hidden temporary name in its folder and renamed into place once
whole, so that a failed conversion leaves no half-written file and an
earlier output stays as it was.
"""
from __future__ import annotations

import dataclasses
import glob
import os
from dataclasses import dataclass
from typing import Dict, Iterable, List, Optional, Sequence, Union

import corvalen

from . import _exports, _native

#: The exit status of a run whose every file was converted.
EXIT_CONVERTED = 0
#: Some file failed, or came out empty or short (unless that was allowed).
EXIT_FAILED = 1
#: The command cannot be carried out as given: nothing was converted.
EXIT_USAGE = 2


#: The delimiters that a command line names, as ``convert`` takes them: a tab or a space is hard to type.
DELIMITERS = {"auto": "auto", ",": ",", ";": ";", "tab": "\t", "space": " "}


@dataclass(frozen=True)
class Settings:
    """How every file of a run is converted: ``convert``'s arguments, and the resolution as the user wrote it."""

    amplitude: str
    resolution: float
    #: The resolution as the user wrote it, which the output's name repeats.
    resolution_text: str
    header_lines: Optional[int] = None
    delimiter: Optional[str] = None
    decimal: str = "."
    #: The magnitude column to read, as ``convert``'s ``column=`` takes it; None for the first.
    column: Union[int, str, None] = None

    def __post_init__(self):
        """Checks the arguments with the package's own checks and the core's, so that a wrong one stops the run before any file."""
        request = _native.Request(self._reading(), corvalen._header_lines(self.header_lines),
                                  corvalen._is_peak(self.amplitude), corvalen._resolution(self.resolution))
        _native.check(request)

    def _reading(self) -> _native.Reading:
        return _exports.reading(self.delimiter, self.decimal, self.column)

    @property
    def read_as_export(self) -> bool:
        """Whether the files are read as exports, whose outputs the core's rule names .txt."""
        return self._reading().read_as != _native.ReadAs.PROGRAM

    def keywords(self) -> dict:
        arguments = dict(amplitude=self.amplitude, resolution=self.resolution, header_lines=self.header_lines,
                         delimiter=self.delimiter, decimal=self.decimal)
        if self.column is not None:
            arguments["column"] = self.column
        return arguments


@dataclass(frozen=True)
class Job:
    """One input and its output; or, with ``problem``, something the user named that gives no file."""

    #: The input as the user named it (or as its folder or pattern gave it): how messages name it.
    name: str
    input: str
    output: str = ""
    problem: str = ""

    def absolute(self) -> "Job":
        """The same job with absolute paths, for a worker whose working folder is not this one."""
        if self.problem:
            return self
        return dataclasses.replace(self, input=os.path.abspath(self.input), output=os.path.abspath(self.output))


class Refused(Exception):
    """The run would overwrite what it must not, or two inputs would share an output: nothing was converted."""


# ---- inputs and outputs

def _is_pattern(name: str) -> bool:
    return any(character in name for character in "*?[")


def files_of(names: Iterable[str]) -> List[Job]:
    """The input files that the user named, in order, as jobs without outputs yet.

    A folder gives its files in name order (not those of its subfolders, and
    not hidden ones, such as editors' and this module's temporary files); a
    name that is no file but holds ``*``, ``?`` or ``[`` is expanded as a
    glob pattern, for shells that do not (Windows'). A folder without files
    and a pattern that matches none become jobs with a problem. A name that
    does not exist stays a file, whose conversion says that it does not open.
    """
    jobs: List[Job] = []
    for name in names:
        if os.path.isdir(name):
            with os.scandir(name) as entries:
                found = sorted(entry.name for entry in entries if not entry.name.startswith(".") and entry.is_file())
            jobs += [Job(os.path.join(name, file), os.path.join(name, file)) for file in found]
            if not found:
                jobs.append(Job(name, name, problem="the folder holds no file to convert"))
        elif os.path.lexists(name) or not _is_pattern(name):
            jobs.append(Job(name, name))
        else:
            found = sorted(path for path in glob.glob(name) if not os.path.isdir(path))
            jobs += [Job(path, path) for path in found]
            if not found:
                jobs.append(Job(name, name, problem="no file matches this pattern"))
    return jobs


def output_name(input: str, settings: Settings) -> str:
    """The output's name for an input file, by the core's rule: the input's name with the resolution in it."""
    name = _native.proposed_output_name(os.fsencode(os.path.basename(input)), os.fsencode(settings.resolution_text),
                                        settings.read_as_export)
    return os.fsdecode(name)


def _identity(path: str):
    try:
        stat = os.stat(path)
    except OSError:
        return None
    return stat.st_dev, stat.st_ino


def _listed(names: Sequence[str], most: int = 5) -> str:
    shown = ", ".join(names[:most])
    return shown if len(names) <= most else f"{shown} and {len(names) - most:,} more"


def plan(jobs: Sequence[Job], folder: str, settings: Settings, *, replace: bool) -> List[Job]:
    """The jobs with their outputs in folder, or Refused, before any file is touched, saying every reason.

    Refused when two inputs would write one output (compared as the system
    compares names: without case on Windows), when an output would be an
    input file (by identity: the same file under any name or link) or is a
    folder, and, unless replace, when outputs exist already.
    """
    if os.path.exists(folder) and not os.path.isdir(folder):
        raise Refused(f"the output folder {folder} is a file: name a folder, or a new one to be made")
    planned = [job if job.problem else dataclasses.replace(job, output=os.path.join(folder, output_name(job.input,
                                                                                                         settings)))
               for job in jobs]
    reasons: List[str] = []
    first_of: Dict[str, Job] = {}
    for job in planned:
        if job.problem:
            continue
        key = os.path.normcase(job.output)
        if key in first_of:
            reasons.append(f"{first_of[key].name} and {job.name} would both be written to {job.output}: "
                           "convert them into different folders")
        else:
            first_of[key] = job
    inputs: Dict[object, Job] = {}
    for job in planned:
        identity = None if job.problem else _identity(job.input)
        if identity is not None:
            inputs.setdefault(identity, job)
    existing = []
    for job in first_of.values():
        identity = _identity(job.output)
        if identity in inputs:
            reasons.append(f"{job.name} would be written to {job.output}, which is the input "
                           f"{inputs[identity].name}: choose another output folder")
        elif os.path.isdir(job.output):
            reasons.append(f"{job.name} would be written to {job.output}, which is a folder: move it away, "
                           "or choose another output folder")
        elif os.path.lexists(job.output):
            existing.append(job.output)
    if existing and not replace:
        reasons.append(f"{len(existing):,} {'output exists' if len(existing) == 1 else 'outputs exist'} already "
                       f"({_listed(existing)}): give --force to replace {'it' if len(existing) == 1 else 'them'}")
    if reasons:
        raise Refused("\n".join(reasons))
    return planned


def make_folders(jobs: Sequence[Job]) -> None:
    """Makes the output folders that are missing; OSError when one cannot be made."""
    for folder in dict.fromkeys(os.path.dirname(job.output) for job in jobs if not job.problem):
        if folder:
            os.makedirs(folder, exist_ok=True)


# ---- one file

#: The kinds of the package's warnings that say a result lacks bands it should hold.
SHORT = frozenset({"grid_ends_early"})


@dataclass(frozen=True)
class FileResult:
    """What became of one job: its Conversion, or the exception that it met."""

    name: str
    output: str = ""
    conversion: Optional[corvalen.Conversion] = None
    error: Optional[BaseException] = None

    @property
    def state(self) -> str:
        """"failed"; "empty": no band written (no point read, or none in a band); "short": bands missing that
        should hold points (a warning of a kind in SHORT); or "converted"."""
        if self.conversion is None:
            return "failed"
        if self.conversion.bands == 0:
            return "empty"
        if any(getattr(warning, "kind", None) in SHORT for warning in self.conversion.told):
            return "short"
        return "converted"


class NoFile(Exception):
    """What the user named gives no file to convert."""


def convert_file(job: Job, settings: Settings) -> FileResult:
    """Converts one job's input into its output; what became of it, never raised.

    The output is written under a hidden name beside it and renamed into
    place when whole, so that a failure leaves no output of its own and an
    earlier one as it was.
    """
    if job.problem:
        return FileResult(job.name, error=NoFile(job.problem))
    folder, name = os.path.split(job.output)
    temporary = os.path.join(folder, f".{name}.{os.urandom(6).hex()}.part")
    try:
        # Made here, so that no other file of that name is overwritten; opened again by convert.
        os.close(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666))
        try:
            conversion = corvalen._convert_quietly(job.input, temporary, **settings.keywords())
            os.replace(temporary, job.output)
        except OSError as error:
            if error.filename == temporary or getattr(error, "filename2", None) == job.output:
                error.filename, error.filename2 = job.output, None  # the output's own name, not the hidden one
            raise
    except Exception as error:  # any failure is this file's alone
        return FileResult(job.name, job.output, error=error)
    finally:
        try:
            os.unlink(temporary)
        except OSError:  # renamed into place, or never made
            pass
    return FileResult(job.name, job.output, conversion=conversion)


# ---- what the results say

def _reason(error: Optional[BaseException]) -> str:
    # An OSError's message already names the program's words, the system's reason and the file.
    return str(error) if isinstance(error, (OSError, NoFile)) else f"{type(error).__name__}: {error}"


def said(result: FileResult, name: Optional[str] = None) -> Optional[str]:
    """The one line that a file's result has to say, beginning with its name; None when it has nothing to say.

    A failure gives its reason; a result gives its state and every warning
    that the package told of it, in order, in the package's words.
    """
    name = result.name if name is None else name
    conversion, state = result.conversion, result.state
    if conversion is None:
        return f"{name}: error: {_reason(result.error)}"
    if state == "converted" and not conversion.told:
        return None
    # The package says why a result is empty; a count stands in should it ever not.
    told = [str(warning) for warning in conversion.told] or [f"{conversion.points:,} points read, no band written"]
    return f"{name}: {'warning' if state == 'converted' else state}: " + " | ".join(told)


class InOrder:
    """Hands on results in the order of their jobs, whatever order they come in."""

    def __init__(self):
        self._waiting: Dict[int, FileResult] = {}
        self._next = 0

    def put(self, index: int, result: FileResult) -> List[FileResult]:
        """The results, from the next one due, that are now ready in order (none while an earlier one is missing)."""
        self._waiting[index] = result
        ready = []
        while self._next in self._waiting:
            ready.append(self._waiting.pop(self._next))
            self._next += 1
        return ready

    def rest(self) -> List[FileResult]:
        """The results still waiting behind one that never came (a run that was interrupted), in order."""
        rest = [self._waiting[index] for index in sorted(self._waiting)]
        self._waiting.clear()
        return rest


class Tally:
    """The count of each state, the run's summary and its exit status."""

    STATES = ("converted", "failed", "empty", "short")

    def __init__(self, allow_empty: bool = False):
        self.allow_empty = allow_empty
        self.counts = dict.fromkeys(self.STATES, 0)

    def add(self, result: FileResult) -> None:
        self.counts[result.state] += 1

    @property
    def total(self) -> int:
        return sum(self.counts.values())

    def counted(self) -> str:
        """"3 converted, 1 failed, 1 empty", and the short ones where there are any."""
        return ", ".join(f"{self.counts[state]:,} {state}" for state in self.STATES
                         if state != "short" or self.counts[state])

    def summary(self) -> str:
        """"5 files: 3 converted, 1 failed, 1 empty"."""
        return f"{self.total:,} {'file' if self.total == 1 else 'files'}: {self.counted()}"

    def status(self) -> int:
        if self.counts["failed"]:
            return EXIT_FAILED
        if not self.allow_empty and (self.counts["empty"] or self.counts["short"]):
            return EXIT_FAILED
        return EXIT_CONVERTED
