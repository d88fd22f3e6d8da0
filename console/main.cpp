// The corvalen program: converts a fine Fourier spectrum to a wider resolution.
//
// Arguments are ignored; everything is asked on the console.
#include "console/platform.h"
#include "console/run_sequence.h"

int main() {
    corvalen::platform::prepareProcess();
    return corvalen::exitStatus(corvalen::runCorvalen(corvalen::platform::waitForKey));
}
