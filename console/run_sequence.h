// The whole run, from the dialogue to the key wait, framed by the progress texts.
//
// The stages run once each, in a fixed order; the console shows every text
// before the next stage's work starts. The key wait is passed in, so that the
// sequence is the same with a real terminal and without one.
#pragma once

#include <cstdint>

#include "rebin/run_report.h"
#include "rebin/tables.h"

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

// What the last run in this process leaves for an entry point that shows the
// result in another form than text (the browser page's plot, table and log):
// its tables, both null before a run and when a run had no memory for them,
// and where its band records begin in the console text, which repeats them.
// After a run that was done the tables hold what the report wrote.
struct LastRun {
    const InputSpectrum* spectrum = nullptr;
    const BandTable* bands = nullptr;
    std::uint64_t consoleRecordsAt = 0;  // bytes of console text before the first record
};
LastRun lastRun();

}  // namespace corvalen
