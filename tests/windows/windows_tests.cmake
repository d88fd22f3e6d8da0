# The Windows build's test setup: every test program run under Wine, and the
# end-to-end runs of corvalen.exe. GoogleTest is built from source
# (cmake/googletest-from-source.cmake).
#
# The unit tests run under Wine through the cross-compiling emulator, so
# gtest_discover_tests and ctest treat them as on Linux; the end-to-end tests
# are a Python script on the Linux side, because they check what a user gets
# from outside the program: bytes on the console, files left behind, exit
# statuses, and a pseudo-terminal.

# One Wine prefix per build folder, made on first use; see wine_run.sh.
set(CORVALEN_WINE_RUN sh ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVALEN_WINE_RUN})
endif()

add_test(NAME windows.program_needs_only_system_dlls
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/system_dlls_only.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:corvalen>)

# The linker's map of the program names the library code linked into it,
# which the zip's notices must name in turn.
target_link_options(corvalen PRIVATE "LINKER:-Map=${CMAKE_BINARY_DIR}/corvalen.map")
add_test(NAME windows.notices_name_all_linked_code
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/notices_name_linked_code.sh ${CMAKE_BINARY_DIR}/corvalen.map
          ${PROJECT_SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
foreach(test_class Example Failures SameFile Reading Names Console)
  add_test(NAME windows_e2e.${test_class}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/e2e_wine.py
            --program $<TARGET_FILE:corvalen> --examples ${PROJECT_SOURCE_DIR}/examples
            --wine-run ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh --prefix ${CMAKE_BINARY_DIR}/wine-prefix
            ${test_class})
  set_tests_properties(windows_e2e.${test_class} PROPERTIES TIMEOUT 600)
endforeach()
