# Writes a copy of a text file with CR-LF line ends, for the Windows zip.
#
# Usage: cmake -DIN=source -DOUT=copy -P crlf.cmake
#
# The committed texts keep LF line ends (the tests and the Linux package use
# them as they stand). A Windows user opens the zip's copies in Notepad, and
# the Windows program writes its output with CR-LF, so the expected output
# shipped beside it must have them too. Line ends that are already CR-LF stay
# single; no other byte changes, since quoted strings pass every byte but NUL
# unchanged (and a text file has none).
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED IN OR NOT DEFINED OUT)
  message(FATAL_ERROR "crlf.cmake needs -DIN=<source> -DOUT=<copy>")
endif()
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
