// The test checker from the command line and from the desktop.
#pragma once

namespace app {

// znanimetr --check FILE...: the report on standard output, no window and no display.
// `argc`/`argv` are the arguments after "--check". Returns the exit status: 0 when no file
// has an error, 1 when one has, 2 for a wrong command line or an unwritable output.
int runCheck(int argc, char** argv, char* programName);

// znanimetr --check-window [FILE...]: the report in a window; without files a chooser
// asks for them first. Returns the same status as runCheck, or 0 when nothing was chosen.
int runCheckWindow(int argc, char** argv, char* programName);

} // namespace app
