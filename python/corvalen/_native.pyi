# The extension's interface, for type checkers; corvalen/__init__.py wraps it.
from typing import List, Literal, Optional, Tuple

import numpy as np
import numpy.typing as npt

__version__: str
MAX_POINTS: int
FAILED_TO_OPEN: str
OUTPUT_IS_INPUT: str
FAILED_TO_READ: str
FAILED_TO_WRITE: str

def read_spectrum(
    fd: int, header_lines: int, peak: bool
) -> Tuple[Optional[npt.NDArray[np.float64]], Optional[npt.NDArray[np.float64]], List[str], int]: ...
def rebin(
    frequency: npt.NDArray[np.float64], amplitude: npt.NDArray[np.float64], resolution: float
) -> Tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]: ...
def convert(
    input_fd: int, output_fd: int, header_lines: int, peak: bool, resolution: float
) -> Tuple[Literal["written", "read", "write"], int, List[str], int, int]: ...
