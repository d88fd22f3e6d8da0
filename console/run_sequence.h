// The whole run, from the dialogue to the key wait, framed by the progress texts.
//
// The stages run once each, in a fixed order; the console shows every text
// before the next stage's work starts. The key wait is passed in, so that the
// sequence is the same with a real terminal and without one.
#pragma once

#include "rebin/tables.h"

namespace corvalen {

using KeyWait = int (*)();

// Returns the process exit status: 0 when the run reached the key wait,
// 1 when there was no memory for the tables, a file could not be opened, the
// input could not be read or the output could not be written. A failure
// waits for the key too where the console's window closes with the program.
int runCorvalen(KeyWait waitKey);

// The tables of the last run in this process, for an entry point that shows
// the run's result in another form than text (the browser page's plot and
// table); both null before a run and when a run had no memory for them.
// After a run that returned 0 they hold what the report wrote.
struct RunTables {
    const InputSpectrum* spectrum = nullptr;
    const BandTable* bands = nullptr;
};
RunTables lastRunTables();

}  // namespace corvalen
