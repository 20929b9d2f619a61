// Where the exam mode's files are: fixed when the program is built, never taken from the
// environment or the command line.
#pragma once

#include <string>

namespace exam {

// The places the exam mode trusts. The installed program's are system paths; the tests' own
// build puts them in a folder of the tests (the library it links decides which).
struct ExamPaths {
    // The root-owned configuration file naming the store: one line `store=PATH`.
    std::string configPath;
    // The store used when the configuration file is missing.
    std::string defaultStore;
    // The helper program that holds the test and writes the results.
    std::string helperPath;
    // The group the helper runs as and the store's folders belong to.
    std::string group;
    // Whether the helper must be setgid: always in the installed build; the tests' helper
    // runs as the user who starts it.
    bool requireSetgid = true;
};

// The paths compiled into this program: exam_paths links the installed ones,
// exam_paths_for_tests those of the tests' folder.
const ExamPaths& compiledExamPaths();

} // namespace exam
