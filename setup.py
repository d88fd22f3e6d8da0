"""Builds the extension corvalen._native with CMake, from the same build description as the program.

The top CMakeLists.txt states the options on which the exact arithmetic
rests and the Release optimisation, and takes the version from the file
VERSION, which pyproject.toml gives the package's metadata too;
python/CMakeLists.txt makes the extension from the library layers. So this
file only drives CMake: it configures a build folder of its own,
build-python/cmake, for the Python that runs it and the pybind11 that this
Python sees, builds the one target and puts the module where setuptools
packs it. setuptools' own files go to build-python/setuptools.
"""
import pathlib
import shutil
import subprocess
import sys

import pybind11
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
BUILD = HERE / "build-python" / "cmake"


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        modules = BUILD / "module"
        subprocess.run(["cmake", "-S", str(HERE), "-B", str(BUILD), "-DCMAKE_BUILD_TYPE=Release",
                        "-DCORVALEN_PYTHON=ON", "-DCORVALEN_TESTS=OFF",
                        f"-DPython_EXECUTABLE={sys.executable}", f"-Dpybind11_DIR={pybind11.get_cmake_dir()}",
                        f"-DCMAKE_LIBRARY_OUTPUT_DIRECTORY={modules}"], check=True)
        subprocess.run(["cmake", "--build", str(BUILD), "--target", "_native", "--parallel", str(self.parallel or 2)],
                       check=True)
        # CMake names the module with this Python's own suffix, as setuptools does.
        name = pathlib.Path(self.get_ext_filename(extension.name)).name
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(modules / name, target)


setup(
    ext_modules=[Extension("corvalen._native", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-python/setuptools"}},
)
