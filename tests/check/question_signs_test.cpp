// Which lines read as questions: by their last sign or their first word, as teachers write
// questions and answers.
#include "check/ShiftFinder.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace {

// Tries one line of text at a time on the rule that tells questions from answers. The rows are
// written in UTF-8 and turned into Windows-1251 before the call. Those marked false matter as much
// as the others: answers that open like a question, such as "Как и море", "Что-то" or "Какао",
// must not be taken for one.
struct SignCase {
    const char* text;
    bool question;
};

// Prints the UTF-8 text itself, so a failing row can be read in the test's output.
void PrintTo(const SignCase& c, std::ostream* out)
{
    *out << c.text;
}

class QuestionSigns : public testing::TestWithParam<SignCase> {};

TEST_P(QuestionSigns, TellAQuestionFromAnAnswer)
{
    // The comparison goes both ways, so a rule widened to catch more questions fails as soon as it
    // takes in one of the answers; the empty line counts as no question.
    EXPECT_EQ(check::readsAsQuestion(testing_support::cp1251(GetParam().text)), GetParam().question);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, QuestionSigns, testing::Values(
    SignCase{"Сколько бит в одном байте?", true},
    SignCase{"Назовите устройство вывода информации:", true},
    SignCase{"Столица России —", true},
    SignCase{"Столица России –", true},
    SignCase{"Столица России -", true},
    SignCase{"Продолжите: «Тише едешь…»", true},
    SignCase{"Самая длинная река…", true},
    SignCase{"Самая длинная река...", true},
    SignCase{"7 · 8 =", true},
    SignCase{"Что такое алгоритм", true},
    SignCase{"  какой океан самый большой", true},
    SignCase{"3. Какой город — столица Австралии", true},
    SignCase{"№3) Сколько материков на Земле", true},
    SignCase{"Назовите столицу Франции.", true},
    SignCase{"Укажите лишнее слово!", true},
    SignCase{"Клавиатура", false},
    SignCase{"Последовательность действий", false},
    SignCase{"56", false},
    SignCase{"в пустыне", false},
    SignCase{"Л. Н. Толстой", false},
    SignCase{"Как и море, оно отражает воду.", false},
    SignCase{"Когда светит солнце, тепло!", false},
    SignCase{"Что-то в воздухе окрашивает его.", false},
    SignCase{"Где-то падают камни", false},
    SignCase{"Какао", false},
    SignCase{"", false}));
// clang-format on

} // namespace
