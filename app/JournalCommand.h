// The class journal from the command line and from the desktop.
#pragma once

#include "journal/MakeJournal.h"

namespace app {

// znanimetr --journal FOLDER [--test TESTFILE] [--output BASENAME]: no window, no display.
// Every file that is not a results file gets one line on standard error. Returns 0 when both
// files are written, 1 when the folder, the test or an output cannot be had.
int runJournal(const journal::JournalRequest& request);

// znanimetr --journal-window: a folder chooser, then an optional test file, then the page
// opened in the default browser. Returns as runJournal, or 0 when no folder was chosen.
int runJournalWindow(const char* programName);

} // namespace app
