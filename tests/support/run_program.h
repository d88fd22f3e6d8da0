// Runs the real corvalen binary as a user would without a terminal: answers on standard input, no controlling terminal.
#pragma once

#include <string>
#include <vector>

#include "support/dialogue_texts.h"
#include "support/temp_dir.h"

namespace corvalen::testing {

struct ProgramRun {
    bool exited = false;  // false: killed by a signal or by the time limit
    int exitStatus = -1;
    std::string console;  // everything written to standard output
};

// Limits set on the program as `ulimit` would set them, in bytes; negative: none.
struct ProgramLimits {
    long long fileSize = -1;      // ulimit -f: a write beyond it fails
    long long addressSpace = -1;  // ulimit -v: memory beyond it cannot be had
};

// Starts the program in `workDir` in a new session (so it has no controlling
// terminal), feeds `answers` to its standard input and closes it, and
// collects standard output until the program ends. `arguments` follow the
// program's name on its command line.
ProgramRun runProgram(const std::string& workDir, const std::string& answers, const ProgramLimits& limits = {},
                      const std::vector<std::string>& arguments = {});

// The program's address space in bytes once it asks its first question: its
// code, libraries and stack, and the tables, which it has by then. -1 when
// the system does not tell (no /proc).
long long addressSpaceAtFirstQuestion();

}  // namespace corvalen::testing
