# The Windows build's test setup: GoogleTest built from source, every test
# program run under Wine, and the end-to-end runs of corvalen.exe.
#
# Debian ships GoogleTest for the build machine only, so its sources are
# built with the cross compiler, without our warnings as errors: its code is
# not ours to fix. The unit tests run under Wine through the cross-compiling
# emulator, so gtest_discover_tests and ctest treat them as on Linux; the
# end-to-end tests are a Python script on the Linux side, because they check
# what a user gets from outside the program: bytes on the console, files
# left behind, exit statuses, and a pseudo-terminal.
set(CORVALEN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${CORVALEN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)

# One Wine prefix per build folder, made on first use; see wine_run.sh.
set(CORVALEN_WINE_RUN sh ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVALEN_WINE_RUN})
endif()

add_test(NAME windows.program_needs_only_system_dlls
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/system_dlls_only.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:corvalen>)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
foreach(test_class Example Failures SameFile Reading Names Console)
  add_test(NAME windows_e2e.${test_class}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/e2e_wine.py
            --program $<TARGET_FILE:corvalen> --examples ${PROJECT_SOURCE_DIR}/examples
            --wine-run ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh --prefix ${CMAKE_BINARY_DIR}/wine-prefix
            ${test_class})
  set_tests_properties(windows_e2e.${test_class} PROPERTIES TIMEOUT 600)
endforeach()
