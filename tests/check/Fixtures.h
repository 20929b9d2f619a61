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

// Lines in Windows-1251 (written here in UTF-8), each ending with CR LF.
std::string cp1251Lines(const std::vector<std::string>& lines);

// `lines` with line `at` (from 1, as an editor numbers them) taken out, or `text` put before
// it, or split after its first `words` words onto two lines.
std::vector<std::string> without(std::vector<std::string> lines, std::size_t at);
std::vector<std::string> with(std::vector<std::string> lines, std::size_t at, const std::string& text);
std::vector<std::string> wrapped(std::vector<std::string> lines, std::size_t at, int words);

// A clean test of eight questions, five asked, in a style teachers write tests in: its lines
// in UTF-8, the two counts first.
struct StyledTest {
    std::string style;
    std::vector<std::string> lines;
};
const std::vector<StyledTest>& styledTests();

// Tests with a line left out, one too many or one text wrapped onto two lines.
const std::vector<Fixture>& shiftFixtures();
// Tests of eight questions in several styles: clean, with a note after the last block, and
// with the last answer forgotten; none of them shifted.
const std::vector<Fixture>& cleanStyleFixtures();

// The sample tests shipped with the program, by path.
std::vector<std::string> exampleTests();

} // namespace testing_support
