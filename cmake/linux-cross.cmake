# Cross-builds the program for Linux on another processor with Debian's cross compilers, run under qemu user emulation.
#
#   cmake -S . -B build-cross/aarch64-linux-gnu --toolchain cmake/linux-cross.cmake \
#         -DCORVALEN_TARGET=aarch64-linux-gnu [-DCORVALEN_CROSS_COMPILER=clang]
#
# One file for every target: the Debian target triple names the compilers
# (package g++-<triple>), the target's libraries under /usr/<triple> and the
# emulator. With clang, the same triple is its --target, and clang finds the
# headers, libraries and linker of Debian's cross packages from it, so only
# g++-<triple> and clang are needed.
#
# Everything is linked statically, so the programs run under qemu-<arch>
# without the target's dynamic loader. The emulator is named here rather
# than left to binfmt_misc, which a CI machine may not have mounted: CMake
# runs every test program through CMAKE_CROSSCOMPILING_EMULATOR, both when
# gtest_discover_tests lists the tests and when ctest runs them.
if(NOT CORVALEN_TARGET)
  message(FATAL_ERROR "Set CORVALEN_TARGET to a Debian target triple, e.g. -DCORVALEN_TARGET=aarch64-linux-gnu")
endif()
if(NOT CORVALEN_CROSS_COMPILER)
  set(CORVALEN_CROSS_COMPILER gcc)
endif()
# The toolchain file is read again for every compiler check, in a project of
# its own that sees only the variables listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVALEN_TARGET CORVALEN_CROSS_COMPILER)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${CORVALEN_TARGET}")

if(CORVALEN_CROSS_COMPILER STREQUAL "clang")
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${CORVALEN_TARGET})
  set(CMAKE_CXX_COMPILER_TARGET ${CORVALEN_TARGET})
elseif(CORVALEN_CROSS_COMPILER STREQUAL "gcc")
  set(CMAKE_C_COMPILER ${CORVALEN_TARGET}-gcc)
  set(CMAKE_CXX_COMPILER ${CORVALEN_TARGET}-g++)
else()
  message(FATAL_ERROR "CORVALEN_CROSS_COMPILER is gcc or clang, not ${CORVALEN_CROSS_COMPILER}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${CORVALEN_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# qemu's user emulators are named by processor, and a few names differ from
# the triple's.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
  set(corvalen_qemu qemu-i386)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(corvalen_qemu qemu-arm)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "powerpc64le")
  set(corvalen_qemu qemu-ppc64le)
else()
  set(corvalen_qemu qemu-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${corvalen_qemu})
