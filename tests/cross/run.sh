#!/usr/bin/env bash
# CI's cross part: builds the program and its pure layers' tests for other processors with warnings as errors, runs them under qemu, and checks that the output equals the build machine's byte for byte.
#
#   tests/cross/run.sh [NATIVE_BUILD_FOLDER]
#
# The targets: arm64 (with g++ and with clang), 32-bit ARM, i386, s390x
# (big-endian), ppc64el and riscv64, each from cmake/linux-cross.cmake in a
# folder of its own under build-cross/, which is kept, so that a second run
# rebuilds only what changed. The reference is the corvalen of the given
# native build folder (CI passes the README's `build`), built here if it is
# missing. Installs Debian's cross compilers, qemu's user emulators, clang and
# GoogleTest's sources when they are missing, as on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/../.."

# folder name, target triple, compiler
builds=(
  "aarch64-linux-gnu aarch64-linux-gnu gcc"
  "aarch64-linux-gnu-clang aarch64-linux-gnu clang"
  "arm-linux-gnueabihf arm-linux-gnueabihf gcc"
  "i686-linux-gnu i686-linux-gnu gcc"
  "s390x-linux-gnu s390x-linux-gnu gcc"
  "powerpc64le-linux-gnu powerpc64le-linux-gnu gcc"
  "riscv64-linux-gnu riscv64-linux-gnu gcc"
)

packages=(cmake make g++ python3 qemu-user googletest clang)
for build in "${builds[@]}"; do
  read -r _ triple _ <<<"$build"
  packages+=("g++-$triple")
done
. tests/install_missing.sh "${packages[@]}"

native=${1:-build-cross/native}
if [[ ! -f "$native/CMakeCache.txt" ]]; then
  cmake -S . -B "$native" -DCORVALEN_TESTS=OFF -DCORVALEN_WERROR=ON
fi
cmake --build "$native" -j2 --target corvalen
reference=$(cd "$native" && pwd)/corvalen

for build in "${builds[@]}"; do
  read -r name triple compiler <<<"$build"
  folder=build-cross/$name
  echo "== $name"
  cmake -S . -B "$folder" --toolchain cmake/linux-cross.cmake -DCORVALEN_TARGET="$triple" \
    -DCORVALEN_CROSS_COMPILER="$compiler" -DCORVALEN_TESTS=ON -DCORVALEN_WERROR=ON \
    -DCORVALEN_REFERENCE_PROGRAM="$reference" >/dev/null
  cmake --build "$folder" -j2 --target corvalen numtext_tests rebin_tests rebin_no_allocation_test
  ctest --test-dir "$folder" --output-on-failure -j2
done
