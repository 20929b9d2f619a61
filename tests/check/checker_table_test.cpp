// The checker on each fixture: the exact places and kinds of the problems it finds, and
// whether the test has an error.
#include "check/TestChecker.h"
#include "tests/check/FixtureFileTest.h"
#include "tests/check/Fixtures.h"
#include "tests/support/Files.h"
#include "tests/support/SystemCallFaults.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using testing_support::checkerFixtures;
using testing_support::Fixture;

class CheckerTable : public testing_support::FixtureFileTest {};

// Compares whole lists, so a missing problem, an extra one or a changed order fails as much as a
// wrong line or kind.
TEST_P(CheckerTable, FindsEachProblemOnItsLine)
{
    const check::LabelFit labels;
    const check::TestReport report = check::checkTest(dir.file(GetParam().name), labels);
    std::vector<testing_support::Expected> found;
    for (const check::Problem& problem : report.problems)
        found.push_back({problem.line, problem.id});
    EXPECT_EQ(found, GetParam().problems);
    // Ties the report to the exit status: an error must go with status 1, while a report with
    // nothing above a warning must go with another status.
    EXPECT_EQ(report.hasError(), GetParam().status == 1);
}

ZNANIMETR_ON_EVERY_FIXTURE(CheckerTable);

// Nothing after the last block is read but a bounded tail: a test followed by 200 GiB of
// holes is checked like the test alone, the holes one line after it.
TEST(Checker, ATestFollowedByHolesIsChecked)
{
    testing_support::TempDir dir;
    const std::string path = dir.file("holes.txt");
    testing_support::writeBytes(path, checkerFixtures().front().bytes);
    ASSERT_EQ(::truncate(path.c_str(), off_t(200) << 30), 0);
    std::size_t bytesRead = 0;
    testing_support::SystemCallFaults faults;
    faults.onRead(testing_support::SystemCallFaults::countRead(bytesRead));
    const check::LabelFit labels;
    const check::TestReport report = check::checkTest(path, labels);
    EXPECT_LE(bytesRead, checkerFixtures().front().bytes.size() + 128 * 1024);
    std::vector<testing_support::Expected> found;
    for (const check::Problem& problem : report.problems)
        found.push_back({problem.line, problem.id});
    EXPECT_EQ(found, (std::vector<testing_support::Expected>{{18, check::Diagnostic::LinesAfterLastBlock}}));
    EXPECT_TRUE(report.outline.has_value());
}

} // namespace
