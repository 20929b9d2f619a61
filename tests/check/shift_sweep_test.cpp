// Every single slip in a clean test of each style: each line of the first seven questions
// left out, a line put before each of them, each text of two words or more wrapped onto two
// lines. The shift finder names a place that holds the slip, or says nothing; never another
// place. In the styles where every question reads as one, it finds every line left out or
// put in.
#include "check/ShiftFinder.h"
#include "tests/check/Fixtures.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

namespace {

using check::Shift;
using testing_support::StyledTest;

constexpr std::int32_t kBlocks = 8;
// The lines of the first seven questions: a slip in the last one cuts the file short at once,
// which the checker says as it is.
constexpr std::size_t kFirstLine = 3;
constexpr std::size_t kLastLine = 2 + 7 * 5;

// The shift the finder sees in `lines` (UTF-8, the two counts first).
std::optional<Shift> shiftIn(const std::vector<std::string>& lines)
{
    std::vector<std::string> texts;
    for (std::size_t i = 2; i < lines.size(); ++i)
        texts.push_back(testing_support::cp1251(lines[i]));
    std::vector<quiz::TextLine> read;
    for (std::size_t i = 0; i < texts.size(); ++i)
        read.push_back({texts[i], i + 3, true});
    return check::findShift(read, kBlocks);
}

std::string describe(const std::optional<Shift>& shift)
{
    if (!shift)
        return "nothing";
    const char* kinds[] = {"missing", "extra", "wrapped"};
    return std::string(kinds[static_cast<int>(shift->kind)]) + " " + std::to_string(shift->first) + "–"
           + std::to_string(shift->last) + " in question " + std::to_string(shift->block);
}

// The styles in which every question reads as one and no answer looks like a question.
bool findsEverything(const std::string& style)
{
    static const std::set<std::string> styles = {"informatics", "colons", "sentences", "numbered",
                                                 "lower-case-answers"};
    return styles.contains(style);
}

class ShiftSweep : public testing::TestWithParam<StyledTest> {};

// `lines` lack the line that stood at `line`: the shift found, if any, is a missing line that
// goes right before one of the lines first..last; `mustFind` says it has to be found.
void expectMissingLineAt(const std::vector<std::string>& lines, std::size_t line, bool mustFind,
                         const std::string& what)
{
    const auto shift = shiftIn(lines);
    SCOPED_TRACE(what + ": " + describe(shift));
    if (mustFind) {
        ASSERT_TRUE(shift.has_value());
    }
    if (!shift)
        return;
    EXPECT_EQ(shift->kind, Shift::Kind::Missing);
    EXPECT_LE(shift->first, line);
    EXPECT_GE(shift->last, line);
}

TEST_P(ShiftSweep, ALineLeftOutIsFoundWhereItWas)
{
    for (std::size_t line = kFirstLine; line <= kLastLine; ++line)
        expectMissingLineAt(testing_support::without(GetParam().lines, line), line,
                            findsEverything(GetParam().style), "line " + std::to_string(line) + " left out");
}

// The teacher told only of the end's missing answer and adding a line there: the blocks come
// out whole again, still shifted. Found wherever two questions or more are shifted; one is
// too little to tell from a note after the test.
TEST_P(ShiftSweep, ALineLeftOutAndOneAddedAtTheEndIsFoundWhereItWas)
{
    for (std::size_t line = kFirstLine; line <= kLastLine; ++line) {
        auto lines = testing_support::without(GetParam().lines, line);
        lines.push_back("Конец теста");
        expectMissingLineAt(lines, line,
                            findsEverything(GetParam().style) && line <= kLastLine - quiz::kLinesPerBlock,
                            "line " + std::to_string(line) + " left out, one added at the end");
    }
}

TEST_P(ShiftSweep, ALinePutInIsFoundWhereItIs)
{
    for (std::size_t line = kFirstLine; line <= kLastLine; ++line) {
        const auto shift = shiftIn(testing_support::with(GetParam().lines, line, "Лишняя строка"));
        SCOPED_TRACE("line put in as " + std::to_string(line) + ": " + describe(shift));
        if (findsEverything(GetParam().style)) {
            ASSERT_TRUE(shift.has_value());
        }
        if (!shift)
            continue;
        if (shift->kind == Shift::Kind::Wrapped) {
            EXPECT_TRUE(shift->first == line || shift->last == line);
            continue;
        }
        EXPECT_EQ(shift->kind, Shift::Kind::Extra);
        EXPECT_LE(shift->first, line);
        EXPECT_GE(shift->last, line);
    }
}

TEST_P(ShiftSweep, AWrappedTextIsFoundOnItsTwoLines)
{
    for (std::size_t line = kFirstLine; line <= kLastLine; ++line) {
        const std::string& text = GetParam().lines[line - 1];
        const auto words = static_cast<int>(std::count(text.begin(), text.end(), ' ')) + 1;
        if (words < 2)
            continue;
        const auto shift = shiftIn(testing_support::wrapped(GetParam().lines, line, words / 2));
        SCOPED_TRACE("line " + std::to_string(line) + " wrapped: " + describe(shift));
        if (!shift)
            continue;
        // Named as wrapped, or as one line too many among lines that hold one of the two.
        ASSERT_NE(shift->kind, Shift::Kind::Missing);
        if (shift->kind == Shift::Kind::Wrapped) {
            EXPECT_EQ(shift->first, line);
            EXPECT_EQ(shift->last, line + 1);
        } else {
            EXPECT_LE(shift->first, line + 1);
            EXPECT_GE(shift->last, line);
        }
    }
}

TEST_P(ShiftSweep, ACleanTestHasNoShift)
{
    EXPECT_EQ(describe(shiftIn(GetParam().lines)), "nothing");
    // Cut short in its last question, or with a note after it, it still has none.
    EXPECT_EQ(describe(shiftIn(testing_support::without(GetParam().lines, GetParam().lines.size()))),
              "nothing");
    EXPECT_EQ(describe(shiftIn(
                  testing_support::with(GetParam().lines, GetParam().lines.size() + 1, "Конец теста"))),
              "nothing");
}

std::string styleName(const testing::TestParamInfo<StyledTest>& info)
{
    std::string name;
    for (char c : info.param.style)
        name += c == '-' ? '_' : c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Styles, ShiftSweep, testing::ValuesIn(testing_support::styledTests()), styleName);

} // namespace
