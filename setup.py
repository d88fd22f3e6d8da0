"""Compiles the extension corvalen._native from the program's own sources, and takes the project's version.

The extension is the program's numtext/ and rebin/ sources with the
bindings of python/, optimised as the program's Release build is and
compiled with the options on which the program's exact arithmetic rests;
the top CMakeLists.txt says why each is needed.
The version is the one in project() there. The build's objects go to
build-python/, apart from the CMake build folders.
"""
import pathlib
import platform
import re
import struct

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup

HERE = pathlib.Path(__file__).resolve().parent


def project_version() -> str:
    text = (HERE / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\s*corvalen\s+VERSION\s+([0-9]+(?:\.[0-9]+)*)", text)
    if found is None:
        raise RuntimeError("CMakeLists.txt names no project(corvalen VERSION ...)")
    return found.group(1)


def compile_options(compiler_type: str) -> list:
    """The program's Release optimisation and the top CMakeLists.txt's options for exact arithmetic."""
    if compiler_type == "msvc":
        return ["/O2", "/fp:precise"]
    options = ["-O3", "-ffp-contract=off"]
    if re.fullmatch(r"i[3-6]86|x86|x86_64|AMD64|amd64", platform.machine()) and struct.calcsize("P") == 4:
        options += ["-msse2", "-mfpmath=sse"]
    return options


class BuildExact(build_ext):
    def build_extensions(self):
        for extension in self.extensions:
            extension.extra_compile_args += compile_options(self.compiler.compiler_type)
        super().build_extensions()


def files(folder: str, pattern: str) -> list:
    return sorted(str(path.relative_to(HERE)) for path in (HERE / folder).glob(pattern))


FOLDERS = ("python", "rebin", "numtext", "platform")


version = project_version()
setup(
    version=version,
    package_dir={"": "python"},
    packages=["corvalen"],
    package_data={"corvalen": ["py.typed", "*.pyi"]},
    ext_modules=[
        Pybind11Extension(
            "corvalen._native",
            [source for folder in FOLDERS for source in files(folder, "*.cpp") if not source.endswith("_windows.cpp")],
            # A changed header compiles the extension again, in a build folder that is kept.
            depends=[header for folder in FOLDERS for header in files(folder, "*.h")],
            include_dirs=[str(HERE)],
            define_macros=[("CORVALEN_VERSION", '"%s"' % version)],
            cxx_std=20,
        )
    ],
    cmdclass={"build_ext": BuildExact},
    options={"build": {"build_base": "build-python/setuptools"}},
    zip_safe=False,
)
