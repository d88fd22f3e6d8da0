# A Linux build for another processor: the program run under its emulator on the example and on the largest input.
#
# CORVALEN_REFERENCE_PROGRAM names the build machine's own corvalen; with
# it, the console text and the largest input's output must equal that
# program's byte for byte. Without it only the example is checked, against
# its expected output. The unit tests need nothing here: CMake runs them
# through CMAKE_CROSSCOMPILING_EMULATOR, which the toolchain file sets.
set(CORVALEN_REFERENCE_PROGRAM "" CACHE FILEPATH
  "The build machine's corvalen, whose output a cross build's program must equal")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(corvalen_same_output_arguments
  --emulator ${CMAKE_CROSSCOMPILING_EMULATOR} --program $<TARGET_FILE:corvalen>
  --examples ${PROJECT_SOURCE_DIR}/examples)
if(CORVALEN_REFERENCE_PROGRAM)
  list(APPEND corvalen_same_output_arguments
    --reference ${CORVALEN_REFERENCE_PROGRAM} --generator ${PROJECT_SOURCE_DIR}/bench/generate_largest.py)
else()
  message(STATUS "No CORVALEN_REFERENCE_PROGRAM: the program's output is checked on the example only")
endif()
add_test(NAME cross.same_output_as_the_build_machine
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/same_output.py ${corvalen_same_output_arguments})
set_tests_properties(cross.same_output_as_the_build_machine PROPERTIES TIMEOUT 600)
