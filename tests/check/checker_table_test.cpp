// The checker on each fixture: the exact places and kinds of the problems it finds, and
// whether the test has an error.
#include "check/TestChecker.h"
#include "tests/check/Fixtures.h"
#include "tests/support/Files.h"
#include "tests/support/SystemCallFaults.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using testing_support::checkerFixtures;
using testing_support::Fixture;

class CheckerTable : public testing::TestWithParam<Fixture> {
protected:
    void SetUp() override
    {
        if (GetParam().exists)
            testing_support::writeBytes(dir.file(GetParam().name), GetParam().bytes);
    }
    testing_support::TempDir dir;
};

TEST_P(CheckerTable, FindsEachProblemOnItsLine)
{
    const check::LabelFit labels;
    const check::TestReport report = check::checkTest(dir.file(GetParam().name), labels);
    std::vector<testing_support::Expected> found;
    for (const check::Problem& problem : report.problems)
        found.push_back({problem.line, problem.id});
    EXPECT_EQ(found, GetParam().problems);
    EXPECT_EQ(report.hasError(), GetParam().status == 1);
}

std::string fixtureName(const testing::TestParamInfo<Fixture>& info)
{
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckerTable, testing::ValuesIn(checkerFixtures()), fixtureName);
INSTANTIATE_TEST_SUITE_P(Shifted, CheckerTable, testing::ValuesIn(testing_support::shiftFixtures()),
                         fixtureName);
INSTANTIATE_TEST_SUITE_P(CleanStyles, CheckerTable, testing::ValuesIn(testing_support::cleanStyleFixtures()),
                         fixtureName);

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
