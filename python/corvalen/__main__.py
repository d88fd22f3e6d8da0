"""python -m corvalen: the command line corvalen-folder, for an environment whose scripts are not on the PATH."""
import sys

from .command_line import main

sys.exit(main())
