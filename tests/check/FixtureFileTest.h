// A test on every one of the checker's fixtures, each written first into a folder of its own.
#pragma once

#include "tests/check/Fixtures.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testing_support {

class FixtureFileTest : public testing::TestWithParam<Fixture> {
protected:
    void SetUp() override
    {
        if (GetParam().exists)
            writeBytes(dir.file(GetParam().name), GetParam().bytes);
    }
    TempDir dir;
};

// A fixture's file name as a test's name: letters and digits kept, anything else "_".
inline std::string fixtureName(const testing::TestParamInfo<Fixture>& info)
{
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace testing_support

// Runs the suite, a FixtureFileTest, on the fixtures, the shifted ones and the clean styles.
#define ZNANIMETR_ON_EVERY_FIXTURE(suite)                                                                    \
    INSTANTIATE_TEST_SUITE_P(Fixtures, suite, testing::ValuesIn(testing_support::checkerFixtures()),         \
                             testing_support::fixtureName);                                                  \
    INSTANTIATE_TEST_SUITE_P(Shifted, suite, testing::ValuesIn(testing_support::shiftFixtures()),            \
                             testing_support::fixtureName);                                                  \
    INSTANTIATE_TEST_SUITE_P(CleanStyles, suite, testing::ValuesIn(testing_support::cleanStyleFixtures()),   \
                             testing_support::fixtureName)
