/*
 * Takes whole quizzes through QuizDriver and compares the captions, the quiz state and the exact
 * bytes of the results file. A test queues the results name, and the first click asks for it and
 * puts up question one; after that, each click logs the question on screen with the chosen answer
 * and moves on. The click that logs the last asked question also grades, so N questions take N + 1
 * clicks. Order and answer positions vary from run to run, so expectations are built from the
 * state, read before a click replaces it. Entries of order and positions on screen count from 1.
 */
#include "tests/quiz/QuizDriver.h"

#include <filesystem>
#include <set>

namespace {

using testing_support::cp1251;
using testing_support::QuizDriver;
using testing_support::readBytes;
using testing_support::TestFile;

using testing_support::kSummaryCount;
using testing_support::kSummaryGrade;

// Ends every text with CRLF, the last one included, as the results file does. An empty text still
// gives a line: {"1", ""} becomes "1\r\n\r\n".
std::string lines(std::initializer_list<std::string> texts)
{
    std::string bytes;
    for (const std::string& text : texts)
        bytes += text + "\r\n";
    return bytes;
}

TEST(QuizRun, TwoQuestionsOneRightOneWrong)
{
    QuizDriver quiz;
    const std::string results = quiz.path("Sidorov Petr");
    quiz.start(TestFile::numbered(3, 2));
    quiz.dialogs.answer(results);
    quiz.click();
    const int first = quiz.state().order[1];
    quiz.choose(quiz.rightPosition());
    quiz.click();
    const int second = quiz.state().order[2];
    // Copied before the click, because advancing puts the next question's answers into shown.
    const std::string wrongText(quiz.state().shown[quiz.wrongPosition()]);
    quiz.choose(quiz.wrongPosition());
    quiz.click();

    // The numbered test file gives question N the text "Question N" and the right answer "Right
    // N", so the numbers drawn are enough to rebuild the log. One right out of two is graded 3.
    const std::string f = std::to_string(first), s = std::to_string(second);
    EXPECT_EQ(readBytes(results), lines({"2", "Question " + f, "Right " + f, "Question " + s, wrongText,
                                         kSummaryCount, "1", kSummaryGrade, "3"}));
    EXPECT_EQ(quiz.dialogs.shown().back().kind, "message");
    EXPECT_EQ(quiz.dialogs.shown().back().text, cp1251("Ваша оценка: 3"));
    // The click that grades also closes both files.
    EXPECT_FALSE(quiz.state().testfile.isOpen());
    EXPECT_FALSE(quiz.state().resultfile.isOpen());
}

TEST(QuizRun, ThreeAskedTakeFourClicksAndTheLastEnds)
{
    QuizDriver quiz;
    quiz.start(TestFile::numbered(5, 3));
    quiz.dialogs.answer(quiz.path("results"));
    std::string labelWhileGradeShown, buttonWhileGradeShown;
    // Captures the captions at the moment the grade box is open, since checks made after the click
    // could only see what the form holds once the box has gone.
    quiz.dialogs.whileOpen = [&](const auto& shown) {
        if (shown.kind == "message") {
            labelWhileGradeShown = quiz.form.Label1.caption();
            buttonWhileGradeShown = quiz.form.Button1.caption();
        }
    };
    // Click 1 loads the test and shows question 1; clicks 2 and 3 log an answer and show the next.
    // The third answer is chosen here but logged only by the fourth click below.
    for (int click = 1; click <= 3; ++click) {
        quiz.click();
        EXPECT_EQ(quiz.state().current, click);
        EXPECT_EQ(quiz.step(), 1);
        EXPECT_EQ(quiz.form.Label1.caption().rfind(cp1251("Вопрос № ") + std::to_string(click) + ": ", 0),
                  0u);
        quiz.choose(quiz.rightPosition());
    }
    quiz.click();
    EXPECT_EQ(quiz.step(), 3);
    EXPECT_EQ(quiz.state().grade, 5);
    EXPECT_EQ(labelWhileGradeShown, cp1251("Ваша оценка: 5"));
    EXPECT_EQ(buttonWhileGradeShown, "OK");
    EXPECT_EQ(quiz.form.Label6.caption(), "3");
    const std::string bytes = readBytes(quiz.path("results"));
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // The count of right answers and the grade each follow their heading on a line of their own: 3
    // right out of 3 gives 5.
    EXPECT_NE(bytes.find(kSummaryCount + "\r\n3\r\n" + kSummaryGrade + "\r\n5\r\n"), std::string::npos);
    // Entry asked+1 of the order was put up and replaced: never logged.
    const std::string extra = "Question " + std::to_string(quiz.state().order[4]) + "\r\n";
    EXPECT_EQ(bytes.find(extra), std::string::npos);
}

TEST(QuizRun, NothingToAskEndsOnTheLoadingClick)
{
    QuizDriver quiz;
    quiz.start(TestFile::numbered(1, 0));
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    // With zero questions asked, the click that loads the test also writes the summary: no
    // question lines, a count of 0 and the lowest grade, 1.
    EXPECT_EQ(readBytes(quiz.path("results")), lines({"0", kSummaryCount, "0", kSummaryGrade, "1"}));
}

TEST(QuizRun, LabelsAndButtonAfterEachAdvance)
{
    QuizDriver quiz;
    quiz.start(TestFile::numbered(4, 3));
    quiz.choose(2); // before the first click: no effect on the count
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    EXPECT_EQ(quiz.form.Label6.caption(), "0");
    // Two passes out of three questions keep the quiz short of its end, so both look at a question
    // on screen. Each pass starts with nothing checked and the button disabled, which shows that
    // the previous choice was cleared.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(quiz.form.Button1.enabled());
        for (auto* radio : {&quiz.form.RadioButton1, &quiz.form.RadioButton2, &quiz.form.RadioButton3,
                            &quiz.form.RadioButton4})
            EXPECT_FALSE(radio->checked());
        EXPECT_FALSE(quiz.form.RadioButton5.visible());
        const auto& s = quiz.state();
        // Pointers to the captions in screen order; the array counts from 0 and positions from 1,
        // hence position - 1 below.
        const std::string* labels[] = {&quiz.form.Label2.caption(), &quiz.form.Label3.caption(),
                                       &quiz.form.Label4.caption(), &quiz.form.Label5.caption()};
        for (int position = 1; position <= 4; ++position)
            EXPECT_EQ(*labels[position - 1], s.shown[position]);
        // perm[1] is where the first answer of the block went, and the first answer is the right
        // one.
        EXPECT_EQ(s.shown[s.perm[1]], "Right " + std::to_string(s.order[s.current]));
        quiz.choose(3);
        EXPECT_TRUE(quiz.form.Button1.enabled());
        EXPECT_EQ(quiz.state().choice, 3);
        quiz.click();
    }
}

TEST(QuizRun, ChoiceIsTheLastRadioClicked)
{
    QuizDriver quiz;
    // No test is started: a choice is recorded even before there is a question. Clicking 2 twice
    // and then 4 leaves 4, so repeated clicks replace the choice and do not add up.
    quiz.choose(2);
    quiz.choose(2);
    quiz.choose(4);
    EXPECT_EQ(quiz.state().choice, 4);
}

TEST(QuizRun, AdvancingWithoutAChoiceForTheQuestionOnScreenLogsNoAnswer)
{
    QuizDriver quiz;
    quiz.start(TestFile::numbered(4, 3));
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    quiz.click(); // no choice ever made: an empty line, no score
    EXPECT_EQ(quiz.state().correct, 0);
    quiz.choose(quiz.rightPosition());
    quiz.click();
    EXPECT_EQ(quiz.state().correct, 1);
    // Advancing resets the choice to 0. Without that, the answer to the second question would
    // count again for the third.
    EXPECT_EQ(quiz.state().choice, 0);
    // The third question is up; the right position of the second may well be right again,
    // and still nothing was chosen for this one: an empty line, no score.
    quiz.click();
    const auto& s = quiz.state();
    EXPECT_EQ(s.correct, 1);
    const auto question = [&](int e) { return "Question " + std::to_string(s.order[e]); };
    const std::string bytes = readBytes(quiz.path("results"));
    // Only the part before the summary is compared: the asked count, then two lines per question,
    // with an empty second line where nothing was chosen.
    EXPECT_EQ(
        bytes.substr(0, bytes.find(kSummaryCount)),
        lines({"3", question(1), "", question(2), "Right " + std::to_string(s.order[2]), question(3), ""}));
}

TEST(QuizRun, EmptyAnswerChosenGivesAnEmptyLine)
{
    QuizDriver quiz;
    // The right answer, first after the question, is the empty one. Both blocks are the same, so
    // the expected text holds whichever is drawn.
    const std::vector<std::string> block{"Which is empty?", "", "not this", "nor this", "nor that"};
    quiz.start({2, 1, {block, block}});
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    quiz.choose(quiz.rightPosition());
    quiz.click();
    // The log line is as empty as for a skipped question; the count of 1 is what shows that the
    // answer was scored. One right out of one is graded 3, not 5.
    EXPECT_EQ(readBytes(quiz.path("results")),
              lines({"1", "Which is empty?", "", kSummaryCount, "1", kSummaryGrade, "3"}));
}

TEST(QuizRun, RightAnswerStandsAtEveryPosition)
{
    QuizDriver quiz;
    // With 99 questions, missing one of the four positions by chance is about a two in a million
    // million event if all are equally likely, so the test can demand all four.
    quiz.start(TestFile::numbered(100, 99));
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    std::set<int> positions;
    std::set<int> questionsSeen;
    while (quiz.step() == 1) {
        positions.insert(quiz.rightPosition());
        questionsSeen.insert(quiz.state().order[quiz.state().current]);
        quiz.choose(quiz.rightPosition());
        quiz.click();
    }
    EXPECT_EQ(positions, (std::set<int>{1, 2, 3, 4}));
    // 99 different numbers in 99 questions: none was asked twice.
    EXPECT_EQ(questionsSeen.size(), 99u);
    EXPECT_EQ(quiz.state().correct, 99);
    EXPECT_EQ(quiz.state().grade, 5);
}

} // namespace

namespace {

// A test saved in UTF-8 is shown and logged in Windows-1251, as if it had been saved so.
TEST(QuizRun, AUtf8TestIsShownAndLoggedInWindows1251)
{
    QuizDriver quiz;
    // clang-format off
    quiz.start(TestFile{2, 1, {{"Столица России —", "Москва", "Казань", "Омск", "Тверь"},
                               {"Самое глубокое озеро —", "Байкал", "Онежское", "Ладожское", "Ильмень"}}});
    // clang-format on
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    // Stops here if the test was not taken as UTF-8, since every text comparison below depends on
    // the conversion.
    ASSERT_TRUE(quiz.state().testfile.convertedFromUtf8());
    // Either question may be drawn first, so the expected texts follow its number in the file.
    const int first = quiz.state().order[1];
    const std::string question = first == 1 ? "Столица России —" : "Самое глубокое озеро —";
    const std::string right = first == 1 ? "Москва" : "Байкал";
    EXPECT_EQ(quiz.form.Label1.caption(), cp1251("Вопрос № 1: " + question));
    EXPECT_EQ(quiz.state().shown[quiz.rightPosition()], cp1251(right));
    quiz.choose(quiz.rightPosition());
    quiz.click();
    EXPECT_EQ(quiz.step(), 3);
    EXPECT_EQ(readBytes(quiz.path("results")),
              lines({"1", cp1251(question), cp1251(right), kSummaryCount, "1", kSummaryGrade, "3"}));
}

} // namespace

namespace {

// The bytes of the blocks decide: they are read as they are unless they are valid UTF-8
// holding Russian words. What the pupil sees and the results file holds, row by row.
TEST(QuizRun, TheBlocksAloneDecideWhetherTheTestIsUtf8)
{
    // One row: question and right are the raw bytes written to the test file, shownQuestion and
    // shownRight the Windows-1251 bytes expected on screen and in the log.
    struct Case {
        const char* name;
        std::string question;
        std::string right;
        // Bytes after the last block.
        std::string after;
        std::string shownQuestion;
        std::string shownRight;
        // Valid UTF-8 alone does not make this true. In Windows-1251 the letter and sign of "В±"
        // are the bytes C2 B1, which UTF-8 reads as "±", and "Р–" is D0 96, which it reads as the
        // single letter "Ж"; both rows must stay unconverted.
        bool converted;
    };
    // clang-format off
    const Case cases[] = {
        {"Windows-1251 that is valid UTF-8: a sign", "Voltage?", cp1251("220В±5"), "",
         "Voltage?", cp1251("220В±5"), false},
        {"Windows-1251 that is valid UTF-8: one letter", "Tank?", cp1251("Р–1"), "", "Tank?",
         cp1251("Р–1"), false},
        {"Windows-1251 Russian", cp1251("Столица России —"), cp1251("Москва"), "",
         cp1251("Столица России —"), cp1251("Москва"), false},
        {"UTF-8 with a character Windows-1251 lacks", "Верно ли ✓?", "Москва ✓", "",
         cp1251("Верно ли ??"), cp1251("Москва ?"), true},
        {"UTF-8 followed by a Windows-1251 line", "Столица России —", "Москва",
         cp1251("Примечание: не читается") + "\r\n", cp1251("Столица России —"), cp1251("Москва"),
         true},
    };
    // clang-format on
    for (const Case& c : cases) {
        QuizDriver quiz;
        // The wrong answers are plain ASCII, the same in both encodings, so only the question and
        // the right answer can decide.
        const std::vector<std::string> block{c.question, c.right, "w1", "w2", "w3"};
        // Written by hand because the extra bytes after the blocks are not part of a TestFile. The
        // path is then queued before activate, which asks for it.
        testing_support::writeBytes(quiz.path("test.txt"), TestFile{2, 1, {block, block}}.bytes() + c.after);
        quiz.dialogs.answer(quiz.path("test.txt"));
        quiz.activate();
        quiz.dialogs.answer(quiz.path("results"));
        quiz.click();
        EXPECT_EQ(quiz.state().testfile.convertedFromUtf8(), c.converted) << c.name;
        // Only the prefix is converted: shownQuestion is in Windows-1251 already.
        EXPECT_EQ(quiz.form.Label1.caption(), cp1251("Вопрос № 1: ") + c.shownQuestion) << c.name;
        quiz.choose(quiz.rightPosition());
        quiz.click();
        EXPECT_EQ(readBytes(quiz.path("results")),
                  lines({"1", c.shownQuestion, c.shownRight, kSummaryCount, "1", kSummaryGrade, "3"}))
            << c.name;
    }
}

} // namespace
