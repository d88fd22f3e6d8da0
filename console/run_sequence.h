// The whole run, from the dialogue to the key wait, framed by the progress texts.
//
// The stages run once each, in a fixed order; the console shows every text
// before the next stage's work starts. The key wait is passed in, so that the
// sequence is the same with a real terminal and without one.
#pragma once

#include "rebin/run_report.h"

namespace corvalen {

using KeyWait = int (*)();

// What the run did, as the console has shown it: Done when the run reached
// the key wait; otherwise there was no memory for the tables, a file could
// not be opened, the input could not be read or the output could not be
// written. A failure waits for the key too where the console's window
// closes with the program.
RunReport runCorvalen(KeyWait waitKey);

// The process exit status for a report: 0 when the run was done, else 1.
constexpr int exitStatus(const RunReport& report) { return report.end == RunEnd::Done ? 0 : 1; }

}  // namespace corvalen
