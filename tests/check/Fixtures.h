// Test files for the checker: broken ones, each with the problems it must report, and good
// ones, with nothing to report.
#pragma once

#include "check/Diagnostics.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

// A problem the report must hold: its line (0 for the file as a whole) and its kind.
struct Expected {
    std::size_t line;
    check::Diagnostic id;

    bool operator==(const Expected&) const = default;
};

void PrintTo(const Expected& expected, std::ostream* out);

struct Fixture {
    std::string name;
    std::string bytes;
    // In the order of the report.
    std::vector<Expected> problems;
    // The exit status of --check on this file alone.
    int status;
    // Written into the folder before the check.
    bool exists = true;
};

// Names a fixture in test output by its file name.
void PrintTo(const Fixture& fixture, std::ostream* out);

// Every fixture; the good ones have no problems.
const std::vector<Fixture>& checkerFixtures();

// Tests with a line left out, one too many or one text wrapped onto two lines.
const std::vector<Fixture>& shiftFixtures();
// Tests of eight questions in several styles: clean, with a note after the last block, and
// with the last answer forgotten; none of them shifted.
const std::vector<Fixture>& cleanStyleFixtures();

// The sample tests shipped with the program, by path.
std::vector<std::string> exampleTests();

} // namespace testing_support
