// The test checker from the command line and from the desktop.
#pragma once

#include "app/Requests.h"

namespace app {

// znanimetr --check FILE...: the report on standard output, no window and no display.
// Returns the exit status: 0 when no file has an error, 1 when one has, 2 for an
// unwritable output.
int runCheck(const CheckRequest& request, const char* programName);

// znanimetr --check-window [FILE...]: the report in a window; without files a chooser
// asks for them first. Returns the same status as runCheck, or 0 when nothing was chosen.
int runCheckWindow(const CheckWindowRequest& request, const char* programName);

} // namespace app
