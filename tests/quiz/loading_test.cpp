/*
 * Drives the form from its first prompt to the first question. Activation asks for the test's
 * name, and the first click reads that file, asks for the pupil's name and opens the results file
 * under it. Replies and expected error boxes are queued before the activation or click that uses
 * them. Step 0 means that nothing is loaded yet, step 1 that a question is up; a failed load stays
 * at 0, so the same click can be tried again. Two tests use sparse files and count the bytes read.
 */
#include "tests/quiz/QuizDriver.h"
#include "tests/support/SystemCallFaults.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

using testing_support::cp1251;
using testing_support::QuizDriver;
using testing_support::readBytes;
using testing_support::TestFile;

TEST(Loading, FirstPromptAsksForTheTestOnActivation)
{
    QuizDriver quiz;
    quiz.dialogs.answer("  physics.txt ");
    quiz.activate();
    ASSERT_EQ(quiz.dialogs.shown().size(), 1u);
    EXPECT_EQ(quiz.dialogs.shown()[0].caption, cp1251("Ввод данных"));
    EXPECT_EQ(quiz.dialogs.shown()[0].text, cp1251("Введите название теста"));
    EXPECT_EQ(quiz.state().testname, "  physics.txt "); // exactly as typed
    EXPECT_EQ(quiz.state().correct, -1);
    EXPECT_EQ(quiz.step(), 0);
}

TEST(Loading, CancelInTheFirstPromptLeavesOneSpace)
{
    QuizDriver quiz;
    // Cancel gives the prompt's default text, which is a single space as long as
    // setTestNameDefault has not replaced it.
    quiz.dialogs.cancel();
    quiz.activate();
    EXPECT_EQ(quiz.state().testname, " ");
}

TEST(Loading, TheTestNamedAtStartIsTheFirstPromptsDefault)
{
    QuizDriver quiz;
    // Set before activation, since activation opens the prompt that takes this default.
    quiz.form.setTestNameDefault(cp1251("/школа/Физика.txt"));
    quiz.dialogs.cancel();
    quiz.activate();
    EXPECT_EQ(quiz.state().testname, cp1251("/школа/Физика.txt"));
    EXPECT_EQ(quiz.dialogs.shown().at(0).text, cp1251("Введите название теста"));
    EXPECT_EQ(quiz.step(), 0);
}

TEST(Loading, WelcomeAndSizeAreShownWhileTheNameIsAsked)
{
    QuizDriver quiz;
    quiz.start(TestFile::numbered(3, 2));
    std::string label1, label5;
    // The captions are copied while the name prompt is open, because later in the same click
    // Label1 changes from the welcome to the first question.
    quiz.dialogs.whileOpen = [&](const auto& shown) {
        if (shown.text == cp1251("Введите фамилию и имя")) {
            label1 = quiz.form.Label1.caption();
            label5 = quiz.form.Label5.caption();
        }
    };
    quiz.dialogs.answer(quiz.path("Ivanov"));
    quiz.click();

    EXPECT_EQ(label1, cp1251("Вас приветствует программа тестирования"));
    EXPECT_EQ(label5, cp1251("Всего будет задано 2 вопросов из 3"));
    EXPECT_EQ(quiz.step(), 1);
    EXPECT_EQ(quiz.state().total, 3);
    EXPECT_EQ(quiz.state().asked, 2);
    // Seed 2024: rand(3) gives 1, 0, then 0 again (drawn already), then 2.
    EXPECT_EQ(quiz.state().order[1], 2);
    // A question's number is its draw plus one: 1, 0, 0, 2 becomes 2, 1, 3 with the repeat
    // dropped. All three places are filled although two questions are asked.
    EXPECT_EQ(quiz.state().order[2], 1);
    EXPECT_EQ(quiz.state().order[3], 3);
    EXPECT_EQ(quiz.state().questions[3], "Question 3");
    // Answers count from 1 in the order of the file's lines, so the fourth is the third wrong one.
    EXPECT_EQ(quiz.state().answers[3][4], "Wrong 3.3");
    // The first question is up in the same click.
    EXPECT_EQ(quiz.state().current, 1);
    // The 1 is the place in the quiz, while "Question 2" is the text found through order[1].
    EXPECT_EQ(quiz.form.Label1.caption(), cp1251("Вопрос № 1: ") + "Question 2");
}

TEST(Loading, ResultsFileStartsWithTheCount)
{
    QuizDriver quiz;
    const std::string results = quiz.path("Petrova Anna");
    {
        // A form of its own, so that the block's end destroys it while the folder and the dialogs
        // of `quiz` live on; the file is then read once more.
        quiz::TForm1 form;
        quiz.dialogs.answer(quiz.path("test.txt"));
        testing_support::writeBytes(quiz.path("test.txt"), TestFile::numbered(4, 3).bytes());
        vcl::callEvent([&] { form.formactivate(&form); });
        quiz.dialogs.answer(results);
        vcl::callEvent([&] { form.button1click(&form.Button1); });
        EXPECT_EQ(readBytes(results), "3\r\n"); // in the file at once
    }
    EXPECT_EQ(readBytes(results), "3\r\n");
}

TEST(Loading, FormatDetailsOfTheTestFile)
{
    QuizDriver quiz;
    // Blank lines and spaces before a count are skipped and the rest of its line is ignored, so
    // the counts are 5 and 1. In the texts, leading spaces stay, a carriage return inside a line
    // is dropped, and "\n" alone ends a line as "\r\n" does.
    const std::string bytes = "\r\n  5 questions in all\r\n\r\n1 of them asked\n"
                              "  Lead spaces\r\n"
                              "mid\rdle\r\n"
                              "a & b\r\n";
    testing_support::writeBytes(quiz.path("test.txt"), bytes);
    quiz.dialogs.answer(quiz.path("test.txt"));
    quiz.activate();
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    EXPECT_EQ(quiz.state().total, 5);
    EXPECT_EQ(quiz.state().asked, 1);
    EXPECT_EQ(quiz.state().questions[1], "  Lead spaces");
    EXPECT_EQ(quiz.state().answers[1][1], "middle");
    EXPECT_EQ(quiz.state().answers[1][2], "a & b");
    // Fewer lines than the counts promise: the rest are empty texts.
    EXPECT_EQ(quiz.state().answers[1][3], "");
    // Five blocks of a question and four answers would take 25 lines; the file has three.
    EXPECT_EQ(quiz.state().questions[5], "");
}

// Nothing after the last block is read: a test followed by 200 GiB of holes loads, its
// blocks and a bounded amount ahead read.
TEST(Loading, NothingAfterTheLastBlockIsRead)
{
    QuizDriver quiz;
    const std::string path = quiz.path("test.txt");
    testing_support::writeBytes(path, TestFile::numbered(3, 2).bytes());
    // Growing a file with truncate keeps its bytes and adds a hole that reads as zeros and takes
    // no disk space. The cast comes before the shift because 200 << 30 overflows an int.
    ASSERT_EQ(::truncate(path.c_str(), off_t(200) << 30), 0);
    std::size_t bytesRead = 0;
    testing_support::SystemCallFaults faults;
    // Hooked in before activation, so reads by either handler count. The counter is declared
    // before `faults` and so outlives the hook that adds to it.
    faults.onRead(testing_support::SystemCallFaults::countRead(bytesRead));
    quiz.dialogs.answer(path);
    quiz.activate();
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    EXPECT_EQ(quiz.step(), 1);
    EXPECT_EQ(quiz.state().questions[3], "Question 3");
    EXPECT_EQ(quiz.state().answers[3][4], "Wrong 3.3");
    // 1 MiB leaves room for buffered reading ahead, yet is far below the 200 GiB that reading to
    // the end would take.
    EXPECT_LE(bytesRead, std::size_t(1) << 20);
}

// Zero bytes are blanks before a count: the file's holes among them are passed over unread,
// so a count after 200 GiB of holes, or none at all, is read at once.
TEST(Loading, HolesBeforeACountAreNotRead)
{
    // Both cases end in a refusal because its message shows the counts that were read: 9 of 3
    // proves that the 9 behind the hole was found.
    struct Case {
        std::string before;
        std::string after;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"", "", cp1251("Тест не загружен: задать нужно 0 вопросов из 0, а вопросов в тесте должно быть "
                        "хотя бы на один больше.")},
        {"3\n", "9\n", cp1251("Тест не загружен: задать нужно 9 вопросов из 3, а вопросов в тесте должно быть "
                              "хотя бы на один больше.")},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + "|" + c.after);
        QuizDriver quiz;
        const std::string path = quiz.path("test.txt");
        testing_support::writeBytes(path, c.before);
        const off_t holesEnd = off_t(c.before.size()) + (off_t(200) << 30);
        ASSERT_EQ(::truncate(path.c_str(), holesEnd), 0);
        if (!c.after.empty()) {
            // "r+b" writes into the file as it stands; "wb" would cut it to nothing and lose the
            // first count and the hole.
            std::FILE* file = std::fopen(path.c_str(), "r+b");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(::fseeko(file, holesEnd, SEEK_SET), 0);
            ASSERT_EQ(std::fwrite(c.after.data(), 1, c.after.size(), file), c.after.size());
            // fclose is checked too, since the buffered bytes may reach the file only there.
            ASSERT_EQ(std::fclose(file), 0);
        }
        std::size_t bytesRead = 0;
        testing_support::SystemCallFaults faults;
        faults.onRead(testing_support::SystemCallFaults::countRead(bytesRead));
        quiz.dialogs.answer(path);
        quiz.activate();
        quiz.dialogs.expectError(c.message);
        quiz.click();
        EXPECT_EQ(quiz.step(), 0);
        EXPECT_LE(bytesRead, std::size_t(1) << 20);
    }
}

TEST(Loading, EveryQuestionIsDrawnWhenThereIsOneMoreThanAsked)
{
    QuizDriver quiz;
    quiz.start(TestFile::numbered(100, 99));
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    ASSERT_EQ(quiz.step(), 1);
    // Slot 0 stays unused, so that questions 1 to 100 index the vector directly.
    std::vector<bool> drawn(101, false);
    for (int e = 1; e <= 100; ++e) {
        const int question = quiz.state().order[e];
        // The range checks are ASSERTs because the number indexes `drawn` next; going on with a
        // bad one would read outside the vector.
        ASSERT_GE(question, 1);
        ASSERT_LE(question, 100);
        EXPECT_FALSE(drawn[static_cast<std::size_t>(question)]) << "drawn twice: " << question;
        drawn[static_cast<std::size_t>(question)] = true;
    }
}

// Each failed load shows its message, creates no results file, leaves step 0, and the
// next click loads again from the start, asking the name again.
TEST(Loading, RefusalsAndFailuresLeaveStepZero)
{
    // The cases cover refused counts and counts that are not whole numbers. The literal with the
    // three leading bytes is split before the 3, which would otherwise be read as one more hex
    // digit of the last escape.
    struct Case {
        std::string bytes;
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {"101\r\n3\r\n", cp1251("Тест не загружен: в нём указано 101 вопросов, а допускается не больше 100.")},
        {"5\r\n-1\r\n", cp1251("Тест не загружен: число задаваемых вопросов -1 меньше нуля.")},
        {"3\r\n3\r\n", cp1251("Тест не загружен: задать нужно 3 вопросов из 3, а вопросов в тесте "
                              "должно быть хотя бы на один больше.")},
        {"5\r\n2147483647\r\n", cp1251("Тест не загружен: задать нужно 2147483647 вопросов из 5, а вопросов "
                                          "в тесте должно быть хотя бы на один больше.")},
        {"\xEF\xBB\xBF" "3\r\n2\r\n", "Invalid numeric input."},
        {"3\r\n2.5\r\n", "Invalid numeric input."},
    };
    // clang-format on
    for (const Case& c : cases) {
        QuizDriver quiz;
        testing_support::writeBytes(quiz.path("test.txt"), c.bytes);
        quiz.dialogs.answer(quiz.path("test.txt"));
        quiz.activate();
        quiz.dialogs.expectError(c.message);
        quiz.click();
        ASSERT_EQ(quiz.dialogs.shown().back().kind, "error");
        EXPECT_EQ(quiz.dialogs.shown().back().caption, vcl::applicationTitle());
        EXPECT_EQ(quiz.step(), 0);
        EXPECT_EQ(quiz.form.Label1.caption(), "") << "nothing shown before the refusal";
        // The one entry is test.txt itself, so no results file was made.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(quiz.dir.path()), {}), 1);

        // Mended in place, the same name loads at the next click.
        testing_support::writeBytes(quiz.path("test.txt"), TestFile::numbered(3, 2).bytes());
        // Only the results name is queued: the test's name is kept from activation and its file is
        // read afresh.
        quiz.dialogs.answer(quiz.path("results"));
        quiz.click();
        EXPECT_EQ(quiz.step(), 1);
    }
}

TEST(Loading, MissingTestIsError104AndCanBeRetried)
{
    QuizDriver quiz;
    quiz.dialogs.answer(quiz.path("later.txt"));
    quiz.activate();
    // Activation only stores the name. The file is opened in the click, so each click shows one
    // box, two in all.
    quiz.dialogs.expectError("I/O error 104.");
    quiz.click();
    quiz.dialogs.expectError("I/O error 104.");
    quiz.click();
    EXPECT_EQ(quiz.dialogs.errors().size(), 2u);
    EXPECT_EQ(quiz.step(), 0);
    testing_support::writeBytes(quiz.path("later.txt"), TestFile::numbered(2, 1).bytes());
    quiz.dialogs.answer(quiz.path("results"));
    quiz.click();
    EXPECT_EQ(quiz.step(), 1);
}

TEST(Loading, ResultsNameFailures)
{
    std::filesystem::path folder;
    // A name of blanks and a path in a folder that does not exist get the same message; /tmp
    // exists but is itself a folder, and gets another.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Invalid filename."},
        {"   ", "Invalid filename."},
        {"/nonexistent-folder/results", "Invalid filename."},
        {"/tmp", "File access denied."},
    };
    for (const auto& [name, message] : cases) {
        QuizDriver quiz;
        quiz.start(TestFile::numbered(3, 2));
        quiz.dialogs.answer(name);
        quiz.dialogs.expectError(message);
        quiz.click();
        // The test file is good here, yet the step stays 0 until the results file is open too.
        EXPECT_EQ(quiz.step(), 0);
        // The next click asks the name again.
        quiz.dialogs.answer(quiz.path("results"));
        quiz.click();
        EXPECT_EQ(quiz.step(), 1);
        // The name is kept as given, path included, in place of the refused one.
        EXPECT_EQ(quiz.state().username, quiz.path("results"));
    }
}

} // namespace
