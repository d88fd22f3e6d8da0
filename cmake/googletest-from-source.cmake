# Builds GoogleTest from Debian's sources (package googletest) for a cross build (the Windows program, the other Linux processors) or one with LLVM's libc++.
#
# Debian ships GoogleTest compiled for the build machine and its libstdc++
# only, so such a build compiles its sources with its own compiler, standard
# library and the project's flags
# (the same floating-point and instruction-set choices), but without our
# warnings as errors: its code is not ours to fix. It provides the same
# GTest::gtest_main target as find_package(GTest). Optimised lightly: the
# framework's own speed hardly shows in a test's time, and at -O1 it compiles
# in half the time, once for every target.
set(CORVALEN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${CORVALEN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w -O1)
target_compile_options(gtest_main PRIVATE -w -O1)
