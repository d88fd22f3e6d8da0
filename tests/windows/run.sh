#!/usr/bin/env bash
# CI's Windows part: cross-builds corvalen.exe and its tests with warnings as errors and runs them all under Wine.
#
# Installs the cross compiler, Wine and GoogleTest's sources when they are
# missing, as on a fresh machine. The build folder holds its own Wine prefix,
# so a fresh folder is a fresh Wine too; the prefix's server is stopped at the
# end, so nothing is left running.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(cmake make python3 g++-mingw-w64-x86-64 wine wine64 googletest)
. tests/install_missing.sh "${packages[@]}"

build=build-windows
trap 'WINEPREFIX="$PWD/$build/wine-prefix" wineserver -k 2>/dev/null || true' EXIT
# The tests are asked for by name: the folder may have been configured
# without them to make the zip, and the cache would keep that.
cmake -S . -B "$build" --toolchain cmake/mingw-w64.cmake -DCORVALEN_TESTS=ON -DCORVALEN_WERROR=ON
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2
