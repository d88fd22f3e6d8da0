// Decides from the command line whether the program runs its dialogue or only answers --help or --version.
//
// The program's work is the dialogue, and it has always ignored its
// arguments; scripts that pass some must keep working. So only the two
// requests that every packaged program answers change anything, and only as
// the first argument: "--help" and "--version". Everything else, including
// those two words further along the line, still starts the dialogue. The
// decision is a pure function of the argument vector, and the answers are
// written through a ByteWriter, so a test can check both without a process.
#pragma once

#include <string_view>

#include "rebin/byte_sink.h"

namespace corvalen {

enum class Request {
    Dialogue,  // the normal run: banner, five questions, conversion
    Help,      // print the usage and end
    Version,   // print the name and version and end
};

// argv as main() receives it: argv[0] is the program's own name and is not
// looked at; argc may be 0 on systems that allow starting a program so.
Request requestFromArguments(int argc, const char* const* argv);

// The version that the build was configured with, such as "1.1.0".
std::string_view programVersion();

// Writes the answer to Help or Version to `out` and returns the exit status:
// 0, or 1 when the text could not be written (a closed or full output), so
// that `corvalen --version > file` on a full disk does not claim success.
// Must not be called with Request::Dialogue.
int answerRequest(Request request, ByteWriter& out);

}  // namespace corvalen
