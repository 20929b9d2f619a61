// The checker and the quiz agree: every file the checker finds no error in, taken as a whole
// quiz through the handlers, shows each of its questions with its four answers as they
// stand in the file.
#include "check/TestChecker.h"
#include "quiz/core/QuestionCaption.h"
#include "runtime/Cp1251.h"
#include "runtime/Random.h"
#include "tests/check/Fixtures.h"
#include "tests/quiz/QuizDriver.h"

#include <algorithm>
#include <set>

namespace {

using testing_support::QuizDriver;

// The question blocks of a good test file, read plainly: the lines after the two counts (and
// the blank lines before them), five to a block; when those lines are Russian UTF-8, taken
// as the Windows-1251 they hold (a character it lacks as "?").
std::vector<std::vector<std::string>> blocksOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    std::size_t first = 0;
    for (int count = 0; count < 2; ++first) {
        if (lines[first].find_first_not_of(" \t") != std::string::npos)
            ++count;
    }
    std::string blockLines;
    for (std::size_t i = first; i < lines.size(); ++i)
        blockLines += lines[i] + "\n";
    if (runtime::isUtf8RussianText(blockLines)) {
        for (std::size_t i = first; i < lines.size(); ++i)
            lines[i] = runtime::utf8ToCp1251(lines[i]);
    }
    std::vector<std::vector<std::string>> blocks;
    for (std::size_t i = first; i + 5 <= lines.size(); i += 5)
        blocks.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(i),
                            lines.begin() + static_cast<std::ptrdiff_t>(i + 5));
    return blocks;
}

std::uint32_t g_seed = 1;
std::uint32_t nextSeed()
{
    return g_seed;
}

// Takes the quiz in `path` once; returns the blocks shown, each as Label1's text without
// its prefix and the four answer labels sorted.
std::vector<std::vector<std::string>> takeQuiz(const std::string& path, std::uint32_t seed)
{
    QuizDriver quiz;
    g_seed = seed;
    runtime::setSeedClock(nextSeed);
    quiz.dialogs.answer(path);
    quiz.activate();
    quiz.dialogs.answer(quiz.path("pupil"));
    std::vector<std::vector<std::string>> shown;
    quiz.click();
    while (quiz.step() == quiz::kAsking) {
        auto& f = quiz.form;
        const std::string prefix = quiz::questionCaption(quiz.state().current, "");
        EXPECT_EQ(f.Label1.caption().rfind(prefix, 0), 0u);
        std::vector<std::string> answers = {f.Label2.caption(), f.Label3.caption(), f.Label4.caption(),
                                            f.Label5.caption()};
        std::sort(answers.begin(), answers.end());
        answers.insert(answers.begin(), f.Label1.caption().substr(prefix.size()));
        shown.push_back(answers);
        quiz.choose(1);
        quiz.click();
    }
    EXPECT_TRUE(quiz.dialogs.errors().empty()) << testing::PrintToString(quiz.dialogs.errors());
    return shown;
}

TEST(CheckerAndQuiz, EveryCleanFileShowsItsQuestionsAsWritten)
{
    const check::LabelFit labels;
    testing_support::TempDir dir;
    std::vector<std::string> paths = testing_support::exampleTests();
    for (const auto& fixture : testing_support::checkerFixtures()) {
        if (!fixture.exists)
            continue;
        paths.push_back(dir.file(fixture.name));
        testing_support::writeBytes(paths.back(), fixture.bytes);
    }

    int clean = 0;
    for (const std::string& path : paths) {
        const check::TestReport report = check::checkTest(path, labels);
        if (report.hasError())
            continue;
        ++clean;
        SCOPED_TRACE(path);
        const auto blocks = blocksOf(testing_support::readBytes(path));
        ASSERT_GE(blocks.size(), static_cast<std::size_t>(report.outline->total));
        std::set<std::vector<std::string>> expected;
        for (std::int32_t i = 0; i < report.outline->total; ++i) {
            auto answers = blocks[static_cast<std::size_t>(i)];
            std::sort(answers.begin() + 1, answers.end());
            expected.insert(answers);
        }
        // Quizzes with one seed after another until every question has been up.
        std::set<std::vector<std::string>> seen;
        for (std::uint32_t seed = 1; seed <= 64 && seen.size() < expected.size(); ++seed) {
            for (const auto& shown : takeQuiz(path, seed)) {
                EXPECT_TRUE(expected.count(shown)) << testing::PrintToString(shown);
                seen.insert(shown);
            }
        }
        EXPECT_EQ(seen, expected);
    }
    EXPECT_GE(clean, 10);
}

} // namespace
