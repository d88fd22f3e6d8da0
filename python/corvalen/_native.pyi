# The extension's interface, for type checkers; corvalen/__init__.py wraps it.
# stubtest holds it to the module (.ci/run): python -m mypy.stubtest corvalen._native
from typing import BinaryIO, ClassVar, Dict, List, Optional, Tuple, Union, type_check_only

import numpy as np
import numpy.typing as npt

# A descriptor that Python opened, or a binary file object; neither is closed.
_Stream = Union[int, BinaryIO]
_Floats = npt.NDArray[np.float64]

__version__: str
MAX_POINTS: int
TOP_SUMMED_HZ: float
AMPLITUDE_FLOOR: float

# pybind11's classes: its own metaclass, and those without a constructor
# take any arguments and refuse them all (TypeError).
@type_check_only
class _BoundType(type): ...

@type_check_only
class _Bound(metaclass=_BoundType):
    def __init__(self, *args: object, **kwargs: object) -> None: ...

# What every enum that the extension binds from the core's tables of names has.
@type_check_only
class _Kind(_Bound):
    __members__: ClassVar[Dict[str, _Kind]]
    def __init__(self, value: int) -> None: ...
    def __eq__(self, other: object) -> bool: ...
    def __ne__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...
    def __index__(self) -> int: ...
    def __int__(self) -> int: ...
    def __getstate__(self) -> int: ...
    def __setstate__(self, state: int) -> None: ...
    @property
    def name(self) -> str: ...
    @property
    def value(self) -> int: ...

class RunEnd(_Kind):
    __members__: ClassVar[Dict[str, RunEnd]]  # type: ignore[assignment]
    DONE: ClassVar[RunEnd]
    NO_MEMORY: ClassVar[RunEnd]
    INPUT_NOT_OPENED: ClassVar[RunEnd]
    OUTPUT_IS_INPUT: ClassVar[RunEnd]
    OUTPUT_NOT_OPENED: ClassVar[RunEnd]
    READ_FAILED: ClassVar[RunEnd]
    WRITE_FAILED: ClassVar[RunEnd]
    COLUMN_NOT_PICKED: ClassVar[RunEnd]

class WarningKind(_Kind):
    __members__: ClassVar[Dict[str, WarningKind]]  # type: ignore[assignment]
    STOPPED_AT_TEXT: ClassVar[WarningKind]
    TOO_MANY_POINTS: ClassVar[WarningKind]
    FREQUENCIES_FALL: ClassVar[WarningKind]

class PointClass(_Kind):
    __members__: ClassVar[Dict[str, PointClass]]  # type: ignore[assignment]
    REPORTED: ClassVar[PointClass]
    BELOW_FLOOR: ClassVar[PointClass]
    PAST_REPORT_END: ClassVar[PointClass]
    BELOW_FIRST_BAND: ClassVar[PointClass]
    BEYOND_GRID: ClassVar[PointClass]
    AFTER_STOP: ClassVar[PointClass]

class Shortfall(_Kind):
    __members__: ClassVar[Dict[str, Shortfall]]  # type: ignore[assignment]
    NO_POINT_READ: ClassVar[Shortfall]
    NO_BAND_REPORTED: ClassVar[Shortfall]
    NO_BAND_WIDTH: ClassVar[Shortfall]
    GRID_ENDS_EARLY: ClassVar[Shortfall]
    ENERGY_AFTER_STOP: ClassVar[Shortfall]
    ENERGY_BELOW_FIRST_BAND: ClassVar[Shortfall]
    ENERGY_PAST_REPORT_END: ClassVar[Shortfall]
    NO_ENERGY_ABOVE_FLOOR: ClassVar[Shortfall]
    OTHER_COLUMNS_UNREAD: ClassVar[Shortfall]
    COLUMNS_PAIRED_ACROSS: ClassVar[Shortfall]

class ReadAs(_Kind):
    __members__: ClassVar[Dict[str, ReadAs]]  # type: ignore[assignment]
    PROGRAM: ClassVar[ReadAs]
    STATED: ClassVar[ReadAs]
    RECOGNISED: ClassVar[ReadAs]

class TextEncoding(_Kind):
    __members__: ClassVar[Dict[str, TextEncoding]]  # type: ignore[assignment]
    UTF8: ClassVar[TextEncoding]
    UTF16_LITTLE_ENDIAN: ClassVar[TextEncoding]
    UTF16_BIG_ENDIAN: ClassVar[TextEncoding]

class ColumnSeparator(_Kind):
    __members__: ClassVar[Dict[str, ColumnSeparator]]  # type: ignore[assignment]
    WHITE_SPACE: ClassVar[ColumnSeparator]
    COMMA: ClassVar[ColumnSeparator]
    SEMICOLON: ClassVar[ColumnSeparator]

class DecimalMark(_Kind):
    __members__: ClassVar[Dict[str, DecimalMark]]  # type: ignore[assignment]
    POINT: ClassVar[DecimalMark]
    COMMA: ClassVar[DecimalMark]

class DataLines(_Kind):
    __members__: ClassVar[Dict[str, DataLines]]  # type: ignore[assignment]
    NOT_FOUND: ClassVar[DataLines]
    ONE_WAY: ClassVar[DataLines]
    MIXED: ClassVar[DataLines]

class ColumnPickReason(_Kind):
    __members__: ClassVar[Dict[str, ColumnPickReason]]  # type: ignore[assignment]
    PICKED: ClassVar[ColumnPickReason]
    NO_COLUMNS: ClassVar[ColumnPickReason]
    NO_HEADER_NAMES: ClassVar[ColumnPickReason]
    NO_SUCH_NAME: ClassVar[ColumnPickReason]
    NAME_TWICE: ClassVar[ColumnPickReason]
    OUT_OF_RANGE: ClassVar[ColumnPickReason]
    FREQUENCY_COLUMN: ClassVar[ColumnPickReason]
    INDEX_COLUMN: ClassVar[ColumnPickReason]

class RequestProblem(_Kind):
    __members__: ClassVar[Dict[str, RequestProblem]]  # type: ignore[assignment]
    NONE: ClassVar[RequestProblem]
    HEADER_LINES_NOT_WHOLE: ClassVar[RequestProblem]
    HEADER_LINES_NEGATIVE: ClassVar[RequestProblem]
    HEADER_LINES_TOO_MANY: ClassVar[RequestProblem]
    RESOLUTION_NOT_NUMBER: ClassVar[RequestProblem]
    RESOLUTION_NOT_FINITE: ClassVar[RequestProblem]
    RESOLUTION_NOT_ABOVE_ZERO: ClassVar[RequestProblem]
    SEPARATOR_IS_DECIMAL_MARK: ClassVar[RequestProblem]
    COLUMN_WITHOUT_EXPORT: ClassVar[RequestProblem]

def failure_words(end: RunEnd) -> str: ...
def problem_words(problem: RequestProblem) -> str: ...
def pick_words(reason: ColumnPickReason) -> str: ...

class ExportFormat(_Bound):
    @property
    def encoding(self) -> TextEncoding: ...
    @property
    def byte_order_mark(self) -> bool: ...
    @property
    def separator(self) -> ColumnSeparator: ...
    @property
    def decimal_mark(self) -> DecimalMark: ...
    @property
    def first_data_line(self) -> int: ...
    @property
    def data_lines(self) -> DataLines: ...
    @property
    def columns(self) -> int: ...
    @property
    def index_column(self) -> bool: ...
    @property
    def magnitude_column(self) -> int: ...

class ColumnPick(_Bound):
    @property
    def reason(self) -> ColumnPickReason: ...
    @property
    def column(self) -> int: ...

class ColumnsBeyondPair(_Bound):
    @property
    def columns(self) -> int: ...
    @property
    def data_line(self) -> int: ...

class Reading(_Bound):
    def __init__(
        self, read_as: ReadAs, separator: ColumnSeparator = ..., decimal_mark: DecimalMark = ..., column: str = ...
    ) -> None: ...
    @property
    def read_as(self) -> ReadAs: ...
    @property
    def separator(self) -> ColumnSeparator: ...
    @property
    def decimal_mark(self) -> DecimalMark: ...
    @property
    def column(self) -> str: ...

class Request(_Bound):
    def __init__(self, reading: Reading, header_lines: Optional[int], peak: bool, resolution: float) -> None: ...
    @property
    def header_lines(self) -> int: ...
    @property
    def resolution(self) -> float: ...

class RunWarning(_Bound):
    @property
    def kind(self) -> WarningKind: ...
    @property
    def line(self) -> int: ...
    @property
    def point(self) -> int: ...
    @property
    def sentence(self) -> str: ...

class ClassTally(_Bound):
    @property
    def points(self) -> int: ...
    @property
    def energy(self) -> float: ...

class PointAccount(_Bound):
    def __getitem__(self, point_class: PointClass) -> ClassTally: ...
    @property
    def points(self) -> int: ...
    @property
    def energy(self) -> float: ...

class StopLine(_Bound):
    @property
    def text(self) -> bytes: ...
    @property
    def holds(self) -> ExportFormat: ...

class RunReport(_Bound):
    @property
    def end(self) -> RunEnd: ...
    @property
    def error(self) -> int: ...
    @property
    def points(self) -> int: ...
    @property
    def records(self) -> int: ...
    @property
    def last_band(self) -> int: ...
    @property
    def read_as(self) -> ReadAs: ...
    @property
    def format(self) -> ExportFormat: ...
    @property
    def header_lines(self) -> int: ...
    @property
    def column_asked(self) -> bool: ...
    @property
    def column_pick(self) -> ColumnPick: ...
    @property
    def paired_across(self) -> ColumnsBeyondPair: ...
    @property
    def first_band_start_hz(self) -> float: ...
    @property
    def grid_end_hz(self) -> float: ...
    @property
    def bands_have_width(self) -> bool: ...
    @property
    def last_point_hz(self) -> float: ...
    @property
    def reaching_resolution_hz(self) -> float: ...
    @property
    def lowest_below_first_band_hz(self) -> float: ...
    @property
    def stop_point(self) -> int: ...
    @property
    def stop_point_hz(self) -> float: ...
    @property
    def account(self) -> PointAccount: ...
    @property
    def warnings(self) -> List[RunWarning]: ...
    @property
    def stop_line(self) -> StopLine: ...
    @property
    def verdict(self) -> List[Shortfall]: ...

def check(request: Request) -> None: ...
def read_spectrum(source: _Stream, request: Request) -> Tuple[Optional[_Floats], Optional[_Floats], RunReport]: ...
def recognise(source: _Stream) -> Tuple[RunReport, Optional[Tuple[str, ...]]]: ...
def rebin(frequency: _Floats, amplitude: _Floats, resolution: float) -> Tuple[_Floats, _Floats, RunReport]: ...
def convert(input: _Stream, output: _Stream, request: Request) -> RunReport: ...
def position(descriptor: int) -> Optional[int]: ...
def move_to(descriptor: int, at: int) -> int: ...
def is_same_file(descriptor: int, name: Union[str, bytes]) -> bool: ...
