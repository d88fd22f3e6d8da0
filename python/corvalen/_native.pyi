# The extension's interface, for type checkers; corvalen/__init__.py wraps it.
import enum
from typing import List, Optional, Tuple

import numpy as np
import numpy.typing as npt

__version__: str
MAX_POINTS: int

class RunEnd(enum.Enum):
    DONE = ...
    INPUT_NOT_OPENED = ...
    OUTPUT_IS_INPUT = ...
    OUTPUT_NOT_OPENED = ...
    READ_FAILED = ...
    WRITE_FAILED = ...

class WarningKind(enum.Enum):
    STOPPED_AT_TEXT = ...
    TOO_MANY_POINTS = ...
    FREQUENCIES_FALL = ...

class Warning:
    kind: WarningKind
    line: int
    point: int
    sentence: str

class Outcome:
    end: RunEnd
    error: int
    points: int
    records: int
    last_band: int
    warnings: List[Warning]

def failure_words(end: RunEnd) -> str: ...
def read_spectrum(
    fd: int, header_lines: int, peak: bool
) -> Tuple[Optional[npt.NDArray[np.float64]], Optional[npt.NDArray[np.float64]], Outcome]: ...
def rebin(
    frequency: npt.NDArray[np.float64], amplitude: npt.NDArray[np.float64], resolution: float
) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.float64], Outcome]: ...
def convert(input_fd: int, output_fd: int, header_lines: int, peak: bool, resolution: float) -> Outcome: ...
