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

// Starts the program in `workDir` in a new session (so it has no controlling
// terminal), feeds `answers` to its standard input and closes it, and
// collects standard output until the program ends. A file-size limit of 0 or
// more is set on the program as `ulimit -f` would (in bytes). `arguments`
// follow the program's name on its command line.
constexpr long long kNoFileSizeLimit = -1;
ProgramRun runProgram(const std::string& workDir, const std::string& answers,
                      long long fileSizeLimit = kNoFileSizeLimit,
                      const std::vector<std::string>& arguments = {});

}  // namespace corvalen::testing
