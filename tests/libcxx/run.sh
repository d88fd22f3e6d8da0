#!/usr/bin/env bash
# CI's libc++ part: builds the program and its pure layers' tests with clang and LLVM's libc++, warnings as errors, runs the tests, and checks that the output equals the README build's byte for byte.
#
#   tests/libcxx/run.sh [NATIVE_BUILD_FOLDER]
#
# macOS and FreeBSD ship libc++, not GNU's libstdc++, and emscripten builds
# the browser page with it: the code must not lean on what only one library
# has. Debian's GoogleTest is compiled for libstdc++, so this build compiles
# GoogleTest's sources with libc++ too. The build folder, build-libcxx, is
# kept, so that a second run rebuilds only what changed. The reference is
# the corvalen of the given native build folder (CI passes the README's
# `build`), built here if it is missing. Installs clang, libc++ and
# GoogleTest's sources when they are missing, as on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(cmake make g++ python3 clang libc++-14-dev libc++abi-14-dev googletest)
. tests/install_missing.sh "${packages[@]}"

native=${1:-build-libcxx/native}
if [[ ! -f "$native/CMakeCache.txt" ]]; then
  cmake -S . -B "$native" -DCORVALEN_TESTS=OFF -DCORVALEN_WERROR=ON
fi
cmake --build "$native" -j2 --target corvalen

folder=build-libcxx/clang-libc++
cmake -S . -B "$folder" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
  -DCORVALEN_GOOGLETEST_FROM_SOURCE=ON -DCORVALEN_TESTS=ON -DCORVALEN_WERROR=ON >/dev/null
cmake --build "$folder" -j2 --target corvalen numtext_tests rebin_tests rebin_no_allocation_test
# Flags in a kept cache can go stale: make sure the program really runs on libc++.
if ! ldd "$folder/corvalen" | grep -q 'libc++\.so'; then
  echo "$folder/corvalen is not linked to libc++" >&2
  exit 1
fi
for tests in numtext_tests rebin_tests rebin_no_allocation_test; do
  "$folder/tests/$tests" --gtest_brief=1
done
python3 tests/cross/same_output.py --program "$folder/corvalen" --examples examples \
  --reference "$native/corvalen" --generator bench/generate_largest.py
