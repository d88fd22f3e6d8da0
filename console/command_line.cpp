// The --help and --version answers and the choice between them and the dialogue.
#include "console/command_line.h"

#include "console/console_text.h"

// The build passes the project's one version number in; a build outside
// CMake that forgets it should not compile.
#ifndef CORVALEN_VERSION
#error "CORVALEN_VERSION must be defined by the build (the project's version)"
#endif

namespace corvalen {
namespace {

// Short enough for one screen; the manual page has the rest. The same text on
// every platform, so it names both places where the full description lives.
constexpr std::string_view kUsage =
    "Usage: corvalen [--help | --version]\n"
    "\n"
    "Converts a Fourier transform magnitude spectrum with a fine, constant\n"
    "bandwidth (a text file of frequency and magnitude pairs) to a wider\n"
    "resolution: the points are grouped into bands centred on whole multiples\n"
    "of the resolution, and each band gets the root-sum-square of the RMS\n"
    "amplitudes that fell into it.\n"
    "\n"
    "The program asks five questions on the console: the input file name, the\n"
    "number of header lines to skip, the amplitude format (1 = peak, 2 = RMS),\n"
    "the output resolution in Hz and the output file name. The answers may be\n"
    "piped in, separated by white space:\n"
    "\n"
    "  printf 'spectrum.txt 3 1 10 bands.txt\\n' | corvalen\n"
    "\n"
    "The bands are written to the output file and echoed on the console; at\n"
    "the end the program waits for a key press on its terminal.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the program's name and version and exit\n"
    "Any other arguments are ignored.\n"
    "\n"
    "The manual page has the details: man corvalen (on Windows, README.txt\n"
    "beside corvalen.exe).\n";

}  // namespace

Request requestFromArguments(int argc, const char* const* argv) {
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) return Request::Dialogue;
    const std::string_view first = argv[1];
    if (first == "--help") return Request::Help;
    if (first == "--version") return Request::Version;
    return Request::Dialogue;
}

std::string_view programVersion() { return CORVALEN_VERSION; }

int answerRequest(Request request, ByteWriter& out) {
    char buffer[4096];
    ByteSink sink(out, buffer, sizeof buffer);
    if (request == Request::Help) {
        say(sink, kUsage);
    } else {
        say(sink, "corvalen ");
        say(sink, programVersion());
        say(sink, "\n");
    }
    return sink.flush() ? 0 : 1;
}

}  // namespace corvalen
