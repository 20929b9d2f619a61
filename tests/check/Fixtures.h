// Test files for the checker: broken ones, each with the problems it must report, and good
// ones, with nothing to report.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

// A problem the report must hold: its place and kind exactly, and a piece of its text.
struct Expected {
    std::string place; // "NAME:LINE: ошибка" or "NAME: предупреждение"
    std::string fragment;
};

struct Fixture {
    std::string name;
    std::string bytes;
    std::vector<Expected> problems;
    int status;
    // Written into the folder before the check.
    bool exists = true;
};

// Names a fixture in test output by its file name.
void PrintTo(const Fixture& fixture, std::ostream* out);

// Every fixture; the good ones have no problems.
const std::vector<Fixture>& checkerFixtures();

// The sample tests shipped with the program, by path.
std::vector<std::string> exampleTests();

} // namespace testing_support
