// What the teacher asks a launcher for: the test, the folder for the results and the
// launcher's title (the test's file name when none). Names as given, relative to the current
// folder.
#pragma once

#include <optional>
#include <string>

namespace launcher {

struct LauncherRequest {
    std::string test;
    std::string resultsFolder;
    std::optional<std::string> title;
    // --accessible: a launcher of the keyboard-only mode, beside the usual one.
    bool keyboardOnly = false;
    // --exam: the test goes into the exam store, and `resultsFolder` names a class there.
    bool exam = false;
};

} // namespace launcher
