// The corvalen program: converts a fine Fourier spectrum to a wider resolution.
//
// Everything is asked on the console. The only arguments that mean anything
// are a first --help or --version, answered without starting the dialogue;
// any others are ignored.
#include "console/command_line.h"
#include "console/platform.h"
#include "console/run_sequence.h"

int main(int argc, char* argv[]) {
    corvalen::platform::prepareProcess();
    const corvalen::Request request = corvalen::requestFromArguments(argc, argv);
    if (request != corvalen::Request::Dialogue) {
        return corvalen::answerRequest(request, corvalen::platform::standardOutput());
    }
    return corvalen::runCorvalen(corvalen::platform::waitForKey);
}
