/*
 * Holds a pupil's row against the test and words everything that does not fit as one mark. The
 * constructor boils the test down to the number of copies of each question's text, so the list of
 * questions is not needed afterwards; disagreement gathers all the reasons before joining them.
 */
#include "journal/TestAgreement.h"

#include "runtime/Cp1251.h"
#include "runtime/RussianCount.h"

#include <map>
#include <string_view>

namespace journal {
namespace {

// A question's text as it is named in a mark: at most this many characters, then "…".
constexpr std::size_t kQuotedCharacters = 60;

std::string quotedQuestion(std::string_view utf8)
{
    // The limit counts characters while end counts bytes, so the cut falls between characters: a
    // text of 60 stays whole, one of 61 loses its last and gets "…".
    std::size_t end = 0;
    for (std::size_t count = 0; end < utf8.size() && count < kQuotedCharacters; ++count)
        runtime::decodeUtf8(utf8, end);
    return "«" + std::string(utf8.substr(0, end)) + (end < utf8.size() ? "…»" : "»");
}

std::string questions(std::int64_t n)
{
    return runtime::counted(n, "вопрос", "вопроса", "вопросов");
}

} // namespace

TestAgreement::TestAgreement(const std::vector<TestQuestion>* test, std::optional<std::int32_t> asked)
    : m_withTest(test != nullptr)
    , m_asked(asked)
{
    if (!test)
        return;
    std::map<std::string_view, int> byText;
    for (const TestQuestion& question : *test)
        ++byText[question.text];
    // A second pass, since a count is complete only once all questions are seen: texts A, B, A
    // give 2, 1, 2.
    for (const TestQuestion& question : *test)
        m_copies.push_back(byText[question.text]);
}

std::string TestAgreement::disagreement(const PupilRow& row) const
{
    std::vector<std::string> reasons;
    // m_copies is empty without a test, so nothing outside this branch may index it.
    if (m_withTest) {
        if (row.otherTest)
            reasons.emplace_back("в файле вопросы не из этого теста");
        if (m_asked && row.asked && *row.asked != *m_asked)
            reasons.push_back("в файле " + questions(*row.asked) + ", а тест задаёт "
                              + std::to_string(*m_asked));
        // A test's question is asked once in a run: its text at most as often as the test holds it.
        std::map<std::size_t, std::pair<int, std::string_view>> times;
        for (const AnswerRow& answer : row.answers) {
            if (answer.testQuestion) {
                auto& [count, text] = times[*answer.testQuestion];
                ++count;
                text = answer.question;
            }
        }
        for (const auto& [question, asked] : times) {
            // The index must come from matching against the same test, or it could run past
            // m_copies. Where a text stands twice in the test, two answers under one index pass
            // and a third is reported.
            if (asked.first > m_copies[question])
                reasons.push_back("вопрос " + quotedQuestion(asked.second) + " задан "
                                  + runtime::counted(asked.first, "раз", "раза", "раз"));
        }
    }
    // The two grades are not compared here: an expectedGrade that is set is itself taken to mean
    // that they differ.
    if (row.grade && row.expectedGrade) {
        // The recount goes first, so that the number of right answers named is the one the
        // expected grade belongs to.
        const std::int32_t right = row.recounted ? *row.recounted : row.correct.value_or(0);
        reasons.push_back(
            "оценка " + std::to_string(*row.grade) + ", а за "
            + runtime::counted(right, "правильный ответ", "правильных ответа", "правильных ответов") + " из "
            + std::to_string(row.asked.value_or(0)) + " ставится " + std::to_string(*row.expectedGrade));
    }
    if (reasons.empty())
        return {};
    std::string text = m_withTest ? "не совпадает с тестом: " : "не совпадает со шкалой: ";
    for (std::size_t i = 0; i < reasons.size(); ++i)
        text += (i == 0 ? "" : "; ") + reasons[i];
    return text;
}

} // namespace journal
