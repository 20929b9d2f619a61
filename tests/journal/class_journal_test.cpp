/*
 * Checks how a folder of quiz results files becomes a class journal, and what the CSV page, the
 * HTML page and workbook cells show of it. Small helpers write a results file in memory: the
 * number of questions, then question and answer line by line, then for a finished run four summary
 * lines. Tests of the journal move a vector of such files into buildJournal, with a pointer to the
 * test's questions or null, and read the rows, question figures and grade counts back. Tests of
 * the writers fill a ClassJournal by hand instead, so that they depend on no parsing. The question
 * list is kept in a local beside the journal and outlives it.
 */
#include "journal/ClassJournal.h"
#include "journal/CsvWriter.h"
#include "journal/HtmlWriter.h"
#include "journal/PupilTable.h"
#include "journal/XlsxWriter.h"
#include "quiz/core/Grading.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <pwd.h>

namespace {

using journal::FolderFile;
using journal::Reading;
using testing_support::cp1251;

// Each text is converted on its own and closed with CRLF, the last one too: {"1", "Q2"} gives
// "1\r\nQ2\r\n". An empty text leaves a bare line end, which is how the tests below write a
// question left unanswered.
std::string lines(std::initializer_list<std::string> texts)
{
    std::string bytes;
    for (const std::string& text : texts)
        bytes += cp1251(text) + "\r\n";
    return bytes;
}

// The reading state decides what a file without a summary becomes: Closed makes it an interrupted
// run, BeingWritten one still in progress. Times and owner stay at their defaults here; timed()
// and the account test set them afterwards.
FolderFile file(const std::string& name, std::string bytes, Reading reading = Reading::Closed)
{
    FolderFile f;
    f.name = name;
    f.bytes = std::move(bytes);
    f.reading = reading;
    return f;
}

// The first answer of each question is the right one; the place in the list is all that says so.
// The Cyrillic texts are stored in Windows-1251 like the bytes of a results file, since the two
// are matched with each other, while the plain ASCII ones are the same in both encodings.
std::vector<journal::TestQuestion> threeQuestions()
{
    return {{cp1251("Столица России?"), {cp1251("Москва"), cp1251("Казань"), "Omsk", "Tver"}},
            {"Q2", {"R2", "W2a", "W2b", "W2c"}},
            {"Q3", {"R3", "W3a", "W3b", "W3c"}}};
}

// Returns the first row of that name, so it suits only journals where a name has a single attempt.
// The reference points into the journal, which must stay alive while it is used. A missing name
// throws, so the test fails with the name in the message instead of reading a row that is not
// there.
const journal::PupilRow& row(const journal::ClassJournal& journal, const std::string& name)
{
    for (const auto& pupil : journal.pupils)
        if (pupil.name == name)
            return pupil;
    throw std::runtime_error("no row " + name);
}

// Six files, one for each way a file can stand to the test: it agrees, its count is raised, only
// its grade is changed, it belongs to another test, it is unfinished, or it is no results file. Of
// two questions, 0 right give grade 1, 1 right gives 3 and 2 right give 5.
TEST(ClassJournal, RecountsFromTheTestAndMarksWhatDisagrees)
{
    const auto test = threeQuestions();
    std::vector<FolderFile> files;
    // Right, wrong: 1 right, grade 3 of 2.
    files.push_back(file("honest", lines({"2", "Столица России?", "Москва", "Q2", "W2a",
                                          "Количество правильных ответов", "1", "Ваша оценка", "3"})));
    // The count raised by hand, the grade raised with it.
    files.push_back(file("raised", lines({"2", "Столица России?", "Казань", "Q2", "W2a",
                                          "Количество правильных ответов", "2", "Ваша оценка", "5"})));
    // Its count right, only the grade changed.
    files.push_back(file("grade only", lines({"2", "Q2", "R2", "Q3", "R3", "Количество правильных ответов",
                                              "2", "Ваша оценка", "4"})));
    // Its question is not in the test, so there is nothing to recount from: the row is marked as
    // another test's, not as edited.
    files.push_back(file("other test", lines({"1", "Unknown", "R2", "Количество правильных ответов", "0",
                                              "Ваша оценка", "1"})));
    // Three questions announced, one answered and no summary, with the file still open: a run in
    // progress.
    files.push_back(file("still writing", lines({"3", "Q3", "W3b"}), Reading::BeingWritten));
    // The first line is no number of questions, so the file gives no row and is listed among the
    // skipped ones.
    files.push_back(file("not results", "hello\r\n"));

    // The files are moved in, so the vector is spent after this. With no third argument the number
    // of questions in a file is not held against the test: "honest" asks two of the three and is
    // still not marked.
    const auto journal = journal::buildJournal(std::move(files), &test);

    ASSERT_EQ(journal.pupils.size(), 5u);
    EXPECT_FALSE(row(journal, "honest").editedByHand());
    // Казань and W2a are both wrong, so the recount is 0 against the 2 in the file, and the
    // expected grade follows the recount, not the file's count.
    EXPECT_EQ(row(journal, "raised").recounted, 0);
    EXPECT_EQ(row(journal, "raised").expectedGrade, 1);
    // An empty recount means there is nothing to correct in the count: R2 and R3 are the 2 that
    // the file claims. Only the grade is off, 4 where 2 of 2 gives 5.
    EXPECT_FALSE(row(journal, "grade only").recounted.has_value());
    EXPECT_EQ(row(journal, "grade only").expectedGrade, 5);
    EXPECT_TRUE(row(journal, "other test").otherTest);
    EXPECT_FALSE(row(journal, "other test").editedByHand());
    EXPECT_FALSE(row(journal, "still writing").finished());
    EXPECT_EQ(row(journal, "still writing").state, journal::RunState::InProgress);
    ASSERT_EQ(journal.skipped.size(), 1u);
    EXPECT_EQ(journal.skipped[0].name, "not results");

    const auto cells = [&](const std::string& name) { return journal::pupilCells(row(journal, name)); };
    // A cell keeps the file's own number first and puts the computed one in brackets, so neither
    // is lost.
    EXPECT_EQ(cells("raised")[2], "2 (по тесту: 0)");
    EXPECT_EQ(cells("raised")[3], "5 (по тесту: 1)");
    // The wording differs from the row above because the count agrees with the test here; it is
    // the scale that contradicts the grade.
    EXPECT_EQ(cells("grade only")[3], "4 (по шкале: 5)");
    // An unfinished run shows the right answers among those given so far: W3b is the one answer,
    // and it is wrong. The three questions announced do not enter the cell.
    EXPECT_EQ(cells("still writing")[2], "0 из 1");
    EXPECT_EQ(cells("still writing")[4], "нет");

    // Each pupil's latest finished attempt counts; the running one only among the attempts;
    // the other test's file not at all.
    ASSERT_EQ(journal.questions.size(), 3u);
    // Asked in "honest" (Москва, right) and "raised" (Казань, wrong). A file whose summary was
    // changed still counts here, because these figures come from its answers. The wrong answer
    // comes back in UTF-8 although the test holds it in Windows-1251.
    EXPECT_EQ(journal.questions[0].asked, 2);
    EXPECT_EQ(journal.questions[0].right, 1);
    EXPECT_EQ(journal.questions[0].commonWrong, std::vector<std::string_view>{"Казань"});
    // W2a in "honest" and in "raised", R2 in "grade only": three asked, one right, and the same
    // wrong answer twice.
    EXPECT_EQ(journal.questions[1].asked, 3);
    EXPECT_EQ(journal.questions[1].right, 1);
    EXPECT_EQ(journal.questions[1].commonWrong, std::vector<std::string_view>{"W2a"});
    EXPECT_EQ(journal.questions[1].commonWrongCount, 2);
    // Only "grade only" finished with this question. The run in progress raises the attempts to 2,
    // but its W3b is neither asked nor a common wrong answer.
    EXPECT_EQ(journal.questions[2].asked, 1);
    EXPECT_EQ(journal.questions[2].right, 1);
    EXPECT_EQ(journal.questions[2].attempts, 2);
    EXPECT_TRUE(journal.questions[2].commonWrong.empty());

    // Only the honest run's grade counts: the others disagree with the test.
    EXPECT_EQ(journal.gradeCounts, (std::array<int, 5>{0, 0, 1, 0, 0}));
    // One grade is left to average, the 3 of "honest", so the mean exists and can be dereferenced.
    EXPECT_DOUBLE_EQ(*journal.meanGrade, 3.0);
    // The list runs in order of name, not in the order the files were added: "grade only", "other
    // test", "raised".
    ASSERT_EQ(journal.disagreeing.size(), 3u);
    EXPECT_EQ(journal.disagreeing[0].name, "grade only");
}

// A test of five questions that asks three; two of its questions bear the same text.
std::vector<journal::TestQuestion> fiveQuestionsTwoAlike()
{
    return {{"Q1", {"R1", "W1a", "W1b", "W1c"}},
            {"Q2", {"R2", "W2a", "W2b", "W2c"}},
            {"Q3", {"R3", "W3a", "W3b", "W3c"}},
            {"Same", {"RS", "WSa", "WSb", "WSc"}},
            {"Same", {"RS", "WSa", "WSb", "WSc"}}};
}

// The summary's four lines.
std::vector<std::string> summary(int right, int grade)
{
    return {"Количество правильных ответов", std::to_string(right), "Ваша оценка", std::to_string(grade)};
}

// Builds the same bytes as lines(), but from vectors, so that the result of summary() can be
// appended. Without a tail the file has no summary and so stands for an unfinished run. The pairs
// are taken by value because the tail is added to them.
std::string fileLines(std::vector<std::string> pairs, const std::vector<std::string>& tail = {})
{
    pairs.insert(pairs.end(), tail.begin(), tail.end());
    std::string bytes;
    for (const std::string& text : pairs)
        bytes += cp1251(text) + "\r\n";
    return bytes;
}

// Forged files and genuine ones through the journal with the test: each forgery marked on
// its row with why and left out of the mean; without the test only the grade is checked.
TEST(ClassJournal, AFileThatDisagreesWithTheTestIsMarkedAndLeftOutOfTheMean)
{
    struct Case {
        const char* name;
        std::string bytes;
        Reading reading;
        const char* withTest;    // the row's mark with the test ("" for none)
        const char* withoutTest; // and without it
    };
    // clang-format off
    const Case cases[] = {
        {"finished", fileLines({"3", "Q1", "R1", "Q2", "R2", "Q3", "W3a"}, summary(2, 3)), Reading::Closed, "", ""},
        {"alike twice", fileLines({"3", "Same", "RS", "Same", "WSb", "Q1", "R1"}, summary(2, 3)), Reading::Closed, "", ""},
        {"abandoned", fileLines({"3", "Q2", "W2a"}), Reading::Closed, "", ""},
        {"abandoned at once", fileLines({"3"}), Reading::Closed, "", ""},
        {"in progress", fileLines({"3", "Q1", "R1", "Q3", "R3"}), Reading::BeingWritten, "", ""},
        {"nothing written yet", "", Reading::BeingWritten, "", ""},
        {"made up", fileLines({"3", "X1", "A", "X2", "A", "X3", "A"}, summary(3, 5)), Reading::Closed,
         "завершён; не совпадает с тестом: в файле вопросы не из этого теста", ""},
        {"two of three", fileLines({"2", "Q1", "R1", "Q2", "R2"}, summary(2, 5)), Reading::Closed,
         "завершён; не совпадает с тестом: в файле 2 вопроса, а тест задаёт 3", ""},
        {"abandoned two of three", fileLines({"2", "Q1", "R1"}), Reading::Closed,
         "прерван; не совпадает с тестом: в файле 2 вопроса, а тест задаёт 3", ""},
        {"one three times", fileLines({"3", "Q1", "R1", "Q1", "R1", "Q1", "R1"}, summary(3, 5)), Reading::Closed,
         "завершён; не совпадает с тестом: вопрос «Q1» задан 3 раза", ""},
        {"alike three times", fileLines({"3", "Same", "RS", "Same", "RS", "Same", "RS"}, summary(3, 5)),
         Reading::Closed, "завершён; не совпадает с тестом: вопрос «Same» задан 3 раза", ""},
        {"wrong grade", fileLines({"3", "Q1", "W1a", "Q2", "W2a", "Q3", "W3a"}, summary(0, 5)), Reading::Closed,
         "завершён; не совпадает с тестом: оценка 5, а за 0 правильных ответов из 3 ставится 1",
         "завершён; не совпадает со шкалой: оценка 5, а за 0 правильных ответов из 3 ставится 1"},
        {"count raised", fileLines({"3", "Q1", "W1a", "Q2", "R2", "Q3", "W3a"}, summary(3, 5)), Reading::Closed,
         "завершён; не совпадает с тестом: оценка 5, а за 1 правильный ответ из 3 ставится 1", ""},
    };
    // clang-format on
    const auto test = fiveQuestionsTwoAlike();
    // The same files go through twice, since the expected marks differ. Without the test only the
    // grade can be held against the count in the file, which leaves "wrong grade" as the one
    // marked row.
    for (const bool withTest : {true, false}) {
        SCOPED_TRACE(withTest ? "with the test" : "without the test");
        std::vector<FolderFile> files;
        for (const Case& c : cases)
            files.push_back(file(c.name, c.bytes, c.reading));
        // The 3 is how many questions a run of this test asks, fewer than the five it holds. It is
        // what marks the two files of two questions; in the other call there is no test to compare
        // with.
        const auto journal = withTest ? journal::buildJournal(std::move(files), &test, 3)
                                      : journal::buildJournal(std::move(files), nullptr);
        // No file is skipped, not even the empty one: while it is being written, a file without a
        // single line is a run that has just begun.
        ASSERT_EQ(journal.pupils.size(), std::size(cases));
        // The expected grade counts are gathered from the cases themselves, at index grade - 1.
        // With the test that is {0, 0, 2, 0, 0}, from "finished" and "alike twice"; without it the
        // five unmarked files with a 5 join them, giving {0, 0, 2, 0, 5}.
        std::array<int, 5> counts{};
        std::vector<std::string> leftOut;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const journal::PupilRow& pupil = row(journal, c.name);
            const std::string mark = withTest ? c.withTest : c.withoutTest;
            // Compared for unmarked rows too, so a mark where none belongs fails as well; the
            // reason found is printed with the failure.
            EXPECT_EQ(pupil.disagreement.empty(), mark.empty()) << pupil.disagreement;
            if (!mark.empty()) {
                EXPECT_EQ(journal::pupilCells(pupil)[journal::kStateColumn], mark);
            }
            // An unfinished row has no grade to dereference, so finished() must be asked first.
            if (pupil.finished() && mark.empty())
                ++counts[static_cast<std::size_t>(*pupil.grade - 1)];
            // Being marked is not enough to be listed: "abandoned two of three" bears a mark on
            // its row, but has no grade that could be left out of the mean.
            if (pupil.finished() && !mark.empty())
                leftOut.emplace_back(c.name);
        }
        EXPECT_EQ(journal.gradeCounts, counts);
        std::vector<std::string> disagreeing;
        for (const journal::OddGrade& odd : journal.disagreeing)
            disagreeing.push_back(odd.name);
        // Both lists are sorted because the cases stand in the order written above and the journal
        // keeps its own order by name; only the membership is compared.
        std::sort(leftOut.begin(), leftOut.end());
        std::sort(disagreeing.begin(), disagreeing.end());
        EXPECT_EQ(disagreeing, leftOut);
    }
}

// A results file keeps the chosen answer's text, not its place: where the right answer's
// text is empty or stands twice, choosing it may have been wrong, and the count stands.
TEST(ClassJournal, AnAnswerTheTextCannotPlaceLeavesTheCountAsItIs)
{
    // "Twins" has its right text at the first and third place, "Blank" has an empty right text,
    // and "Plain" has neither trouble and serves as the control.
    const std::vector<journal::TestQuestion> test = {{"Twins", {"Yes", "No", "Yes", "No"}},
                                                     {"Blank", {"", "A", "B", "C"}},
                                                     {"Plain", {"R", "W1", "W2", "W3"}}};
    std::vector<FolderFile> files;
    files.push_back(
        file("twin", lines({"1", "Twins", "Yes", "Количество правильных ответов", "0", "Ваша оценка", "1"})));
    // The empty answer is written as a bare line end. Choosing the empty right text would leave
    // the very same line, so the 0 in the file cannot be contradicted.
    files.push_back(file(
        "unanswered", lines({"1", "Blank", "", "Количество правильных ответов", "0", "Ваша оценка", "1"})));
    // R stands once and is not empty, so the answer is certainly right and the 0 in the file is
    // recounted as 1.
    files.push_back(
        file("plain", lines({"1", "Plain", "R", "Количество правильных ответов", "0", "Ваша оценка", "1"})));

    const auto journal = journal::buildJournal(std::move(files), &test);

    EXPECT_FALSE(row(journal, "twin").recounted.has_value());
    EXPECT_FALSE(row(journal, "unanswered").recounted.has_value());
    EXPECT_EQ(row(journal, "plain").recounted, 1); // a plain question is still recounted
}

// A finished run of one question answered wrong.
std::string wrongly(const std::string& question, const std::string& answer)
{
    // The callers look at the question figures, which are taken from the answer line; the grade
    // line is there to make the run a finished one.
    return lines({"1", question, answer, "Количество правильных ответов", "0", "Ваша оценка", "2"});
}

// Q2 gets three different wrong answers once each, Q3 gets W3a once and W3c twice, and the first
// question is never asked.
TEST(ClassJournal, WrongAnswersOfAnEqualCountAreAllListedInTheTestsOrder)
{
    const auto test = threeQuestions();
    std::vector<FolderFile> files;
    // W2c is added before W2b on purpose of the check: were the tie listed in the order of the
    // files, the two would come out the other way round.
    files.push_back(file("a", wrongly("Q2", "W2c")));
    files.push_back(file("b", wrongly("Q2", "W2b")));
    files.push_back(file("c", wrongly("Q2", "")));
    files.push_back(file("d", wrongly("Q3", "W3a")));
    files.push_back(file("e", wrongly("Q3", "W3c")));
    files.push_back(file("f", wrongly("Q3", "W3c")));
    const auto journal = journal::buildJournal(std::move(files), &test);
    // All three tie at 1, so all are listed: W2b and W2c by their places in the test, then the
    // unanswered one, which has no place there, at the end.
    EXPECT_EQ(journal.questions[1].commonWrong, (std::vector<std::string_view>{"W2b", "W2c", ""}));
    EXPECT_EQ(journal.questions[1].commonWrongCount, 1);
    // W3c with 2 beats W3a with 1, and only the answers with the highest count are named.
    EXPECT_EQ(journal.questions[2].commonWrong, std::vector<std::string_view>{"W3c"});
    EXPECT_EQ(journal.questions[2].commonWrongCount, 2);
    // A question that nobody was asked has no wrong answers to name.
    EXPECT_TRUE(journal.questions[0].commonWrong.empty());
}

// A finished run of ten questions with the grade given: right answers enough for it (for
// a grade outside 1 .. 5, none).
std::string finished(const std::string& grade)
{
    // Right answers out of ten for each grade, so that the grade agrees with the scale and the row
    // is not marked. A grade of 4, for example, is written with a count of 7.
    static const std::map<std::string, std::string> rightFor{
        {"1", "0"}, {"2", "3"}, {"3", "5"}, {"4", "7"}, {"5", "9"}};
    // All ten answers are "A", which is neither right nor wrong by itself. The callers build their
    // journals without a test, so only the count and the grade are compared.
    std::string bytes = lines({"10"});
    for (int k = 1; k <= 10; ++k)
        bytes += lines({"Q" + std::to_string(k), "A"});
    // Grades such as "99", "0" or "-3" are not in the table and get a count of 0.
    const auto right = rightFor.find(grade);
    return bytes
           + lines({"Количество правильных ответов", right == rightFor.end() ? "0" : right->second,
                    "Ваша оценка", grade});
}

// The time shown for an attempt is the span from born to modified. The birth time is optional
// because not every file system keeps one; without it the row has no time.
FolderFile timed(const std::string& name, std::string bytes, Reading reading,
                 std::optional<std::timespec> born, std::timespec modified)
{
    FolderFile f = file(name, std::move(bytes), reading);
    f.born = born;
    f.modified = modified;
    return f;
}

// One row an attempt: the numbered backups before NAME, each with its time and state.
TEST(ClassJournal, EveryAttemptIsARowWithItsTimeAndState)
{
    // The start lies half a second past a full second, so that the cases also cover spans that are
    // not whole seconds.
    const std::timespec at{1'767'261'600, 500'000'000};
    // Nanoseconds are added without a carry, so a caller must keep the sum below a full second:
    // 500'000'000 + 499'999'999 = 999'999'999 still fits.
    const auto after = [&](long seconds, long nanoseconds = 0) {
        return std::timespec{at.tv_sec + seconds, at.tv_nsec + nanoseconds};
    };
    // The upper fields describe the file as it lies in the folder, the lower ones the row it must
    // become. Attempts are numbered by rank, not by the backup's number: Иванов's backups 1, 2 and
    // 10 are attempts 1, 2 and 3, and the file without a suffix comes last as attempt 4. Ranking
    // the suffixes as text would put 10 before 2.
    struct Case {
        const char* file;
        std::string bytes;
        Reading reading;
        std::optional<std::timespec> born;
        std::timespec modified;
        // The row: its pupil, attempt, state and time.
        const char* name;
        int attempt;
        journal::RunState state;
        const char* time;
    };
    using journal::RunState;
    // clang-format off
    const Case cases[] = {
        {"Иванов.~10~", finished("4"), Reading::Closed, at, after(3725), "Иванов", 3, RunState::Finished, "1 ч 02 мин"},
        {"Иванов.~2~", lines({"2", "Q2", "W2a"}), Reading::Closed, at, after(59, 499'999'999),
         "Иванов", 2, RunState::Interrupted, "59 с"},
        {"Иванов.~1~", finished("3"), Reading::Closed, at, after(754), "Иванов", 1, RunState::Finished, "12 мин 34 с"},
        {"Иванов", lines({"2", "Q2", "R2"}), Reading::BeingWritten, at, after(1), "Иванов", 4,
         RunState::InProgress, "1 с"},
        // Where the file system keeps no birth time, and where the file was copied (born
        // after its last change), no time.
        {"Петров", finished("5"), Reading::Closed, std::nullopt, at, "Петров", 1, RunState::Finished, ""},
        {"Сидоров", finished("5"), Reading::Closed, after(10), at, "Сидоров", 1, RunState::Finished, ""},
        // Not a backup's number: names of their own.
        {"Орлов.~0~", finished("5"), Reading::Closed, at, at, "Орлов.~0~", 1, RunState::Finished, "0 с"},
        {"Орлов.~01~", finished("5"), Reading::Closed, at, at, "Орлов.~01~", 1, RunState::Finished, "0 с"},
        {".~1~", finished("5"), Reading::Closed, at, at, ".~1~", 1, RunState::Finished, "0 с"},
    };
    // clang-format on
    std::vector<FolderFile> files;
    // The cases are added out of order, Иванов's tenth backup first, so the order of the rows
    // cannot come from the order of the files.
    for (const Case& c : cases)
        files.push_back(timed(c.file, c.bytes, c.reading, c.born, c.modified));
    const auto journal = journal::buildJournal(std::move(files), nullptr);

    ASSERT_EQ(journal.pupils.size(), std::size(cases));
    for (const Case& c : cases) {
        // Four rows bear the name Иванов, so a row is found by name and attempt together.
        const auto found = std::find_if(journal.pupils.begin(), journal.pupils.end(), [&](const auto& row) {
            return row.name == c.name && row.attempt == c.attempt;
        });
        // Stops the test before the end iterator would be dereferenced below.
        ASSERT_NE(found, journal.pupils.end()) << c.file;
        EXPECT_EQ(found->state, c.state) << c.file;
        const auto cells = journal::pupilCells(*found);
        EXPECT_EQ(cells[journal::kTimeColumn], c.time) << c.file;
        EXPECT_EQ(cells[journal::kAttemptColumn], std::to_string(c.attempt)) << c.file;
        // Both an interrupted run and one in progress read "нет" here; the state column tells them
        // apart.
        EXPECT_EQ(cells[journal::kFinishedColumn], c.state == RunState::Finished ? "да" : "нет") << c.file;
    }
    // In order of name and attempt.
    EXPECT_EQ(journal.pupils[0].name, ".~1~");
    // Row 0 is ".~1~", whose full stop sorts before the Cyrillic letters, so rows 1 to 4 are
    // Иванов's attempts 1 to 4.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(journal.pupils[static_cast<std::size_t>(1 + k)].attempt, k + 1);
    // The grades over each pupil's latest finished attempt: Иванов's 4 (attempt 3), not
    // his 3; his attempt 4 is still going.
    EXPECT_EQ(journal.gradeCounts, (std::array<int, 5>{0, 0, 0, 1, 5}));
}

// Seven files of five pupils. What counts for a pupil is the latest finished attempt, whatever its
// grade, and only then is a grade outside 1 to 5 put aside.
TEST(ClassJournal, GradesOutsideOneToFiveAreLeftOutOfTheMeanAndNamed)
{
    std::vector<FolderFile> files;
    files.push_back(file("a", finished("5")));
    files.push_back(file("b", finished("5")));
    files.push_back(file("c", finished("99")));
    // An attempt that a later finished one replaces: its 0 neither enters the mean nor is named
    // among the odd grades, where only "c" and "e" stand.
    files.push_back(file("d.~1~", finished("0")));
    files.push_back(file("d", finished("4")));
    // A retake's grade edited: the earlier attempt's 5 does not stand in for it.
    files.push_back(file("e.~1~", finished("5")));
    files.push_back(file("e", finished("-3")));
    const auto journal = journal::buildJournal(std::move(files), nullptr);
    // "a", "b" and "d" remain, 14 / 3 = 4.666…, which the page below rounds to 4,67 with a decimal
    // comma.
    EXPECT_DOUBLE_EQ(*journal.meanGrade, (5 + 5 + 4) / 3.0);
    EXPECT_EQ(journal.gradeCounts, (std::array<int, 5>{0, 0, 0, 1, 2}));
    ASSERT_EQ(journal.oddGrades.size(), 2u);
    EXPECT_EQ(journal.oddGrades[0].name, "c");
    EXPECT_EQ(journal.oddGrades[0].grade, 99);
    const std::string html = journal::journalHtml(journal, {"/f", "", "01.01.2026 10:00", ""});
    EXPECT_NE(html.find("Средняя оценка: <b>4,67</b>"), std::string::npos);
    // The attempt is named for "e", whose odd grade is from a retake, and left out for "c", who
    // has a single one.
    EXPECT_NE(html.find("<bdi>c</bdi> (оценка 99), <bdi>e</bdi> (попытка 2, оценка -3)."), std::string::npos);
}

// A backup name is a name that is not empty, then ".~", a number without a leading zero, and "~"
// at the very end. Up to 18 digits are taken, which fits a 64-bit integer with room to spare; the
// 20-digit case would overflow one.
TEST(ClassJournal, BackupNamesAreThoseNumberedBackupsGet)
{
    // clang-format off
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"Иванов.~1~", 1},  {"Иванов.~12~", 12}, {"a.~3~.~4~", 4}, {"Иванов.~0~", {}},
        {"Иванов.~01~", {}}, {"Иванов.~~", {}},   {"Иванов.~1", {}}, {"Иванов~1~", {}},
        {".~1~", {}},        {"Иванов.~1a~", {}}, {"Иванов", {}},    {"x.~99999999999999999999~", {}},
        // The highest number the quiz writes, and one digit more.
        {"x.~999999999999999999~", 999999999999999999}, {"x.~1000000000000000000~", {}},
    };
    // clang-format on
    for (const auto& [name, number] : cases) {
        const auto backup = journal::backupName(name);
        // Must stop on a mismatch: the number of an absent backup name could not be read below.
        ASSERT_EQ(backup.has_value(), number.has_value()) << name;
        if (backup) {
            EXPECT_EQ(backup->number, *number) << name;
        }
    }
    // Only the last suffix is taken off. What is left may look like a backup name itself and stays
    // part of the name.
    EXPECT_EQ(journal::backupName("a.~3~.~4~")->name, "a.~3~");
}

// The smaller unit is padded to two digits, and what is below the shown unit is cut off, not
// rounded: 3779 s is 1 h 2 min 59 s and reads "1 ч 02 мин". Hours are the largest unit, so 360000
// s stays 100 hours instead of turning into days.
TEST(JournalTexts, DurationsAndStates)
{
    // clang-format off
    // In words, never like the time of day beside it; from an hour on to the minute.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 с"}, {45, "45 с"}, {59, "59 с"}, {60, "1 мин 00 с"}, {65, "1 мин 05 с"},
        {754, "12 мин 34 с"}, {3599, "59 мин 59 с"}, {3600, "1 ч 00 мин"}, {3725, "1 ч 02 мин"},
        {3779, "1 ч 02 мин"}, {40000, "11 ч 06 мин"}, {360000, "100 ч 00 мин"},
    };
    // clang-format on
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(journal::durationText(seconds), text) << seconds;
    // The state's text is a C string, so the characters must be compared, not the pointers.
    EXPECT_STREQ(journal::stateText(journal::RunState::Finished), "завершён");
    EXPECT_STREQ(journal::stateText(journal::RunState::InProgress), "идёт");
    EXPECT_STREQ(journal::stateText(journal::RunState::Interrupted), "прерван");
}

TEST(JournalTexts, RussianDates)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The date depends on the time zone, hence the zone set above, which then holds for the rest
    // of the process. In UTC this second lies 42,360 s after midnight, which is 11 h 46 min.
    EXPECT_EQ(journal::russianMinute({1'798'112'760, 0}), "24.12.2026 11:46");
    EXPECT_EQ(journal::localMinute({1'798'112'760, 0}), "2026-12-24 11:46");
}

// A cell's text goes through three steps here: control characters are written out as visible
// escapes, a character that XML cannot hold is replaced, and the result is cut to a limit counted
// in characters.
TEST(JournalXlsx, CellTextsAreWhatAWorkbookCarries)
{
    // A leading "=" is left alone, unlike in a CSV field, where an apostrophe is put before it.
    EXPECT_EQ(journal::cellText("=HYPERLINK(\"x\")"), "=HYPERLINK(\"x\")");
    // clang-format off
    EXPECT_EQ(journal::cellText("a\x01" "b\tc\nd"), "a\\x01b\\x09c\\x0Ad");
    EXPECT_EQ(journal::cellText("esc\x1b[31mred"), "esc\\x1B[31mred");
    // U+202E turns the direction of the text after it. Written out, it shows in the cell and no
    // longer acts.
    EXPECT_EQ(journal::cellText("evil\xE2\x80\xAE" "cod.exe"), "evil\\u202Ecod.exe");
    // The character is replaced by U+FFFD, not written out as the controls are.
    EXPECT_EQ(journal::cellText("a\xEF\xBF\xBE" "b"), "a\xEF\xBF\xBD" "b"); // U+FFFE: no XML character
    // clang-format on
    EXPECT_EQ(journal::cellText("\xFF"), "\\xFF");
    // A text of exactly the limit must come back whole, without an ellipsis.
    const std::string longest(journal::kCellCharacters, 'x');
    EXPECT_EQ(journal::cellText(longest), longest);
    std::string cyrillic;
    // The "<=" makes the text one letter longer than a cell takes, the shortest that has to be
    // cut.
    for (std::size_t i = 0; i <= journal::kCellCharacters; ++i)
        cyrillic += "ж";
    const std::string cut = journal::cellText(cyrillic);
    EXPECT_TRUE(cut.ends_with("ж…"));
    // The ellipsis takes the last place within the limit, so one letter less than the limit
    // remains: two bytes for each "ж" in UTF-8 and three for the ellipsis. A limit counted in
    // bytes would give about half of this.
    EXPECT_EQ(cut.size(), 2 * (journal::kCellCharacters - 1) + 3);
    EXPECT_EQ(journal::cellText("abcdef", 3), "ab…");
    EXPECT_EQ(journal::cellText("abc", 3), "abc");
    // The escape turns the text into the six characters a\x1Bb, and the cut to three keeps "a",
    // the backslash and the ellipsis. Cutting first would find just three characters and then
    // write out a longer text. The literal is split because "b" would otherwise be read as part of
    // the hex escape.
    EXPECT_EQ(journal::cellText("a\x1b"
                                "b",
                                3),
              "a\\…"); // cut after it is written out
}

// Latin names come before Cyrillic ones, and case matters only between names otherwise equal, so
// "adams" precedes "Zorin". Ё needs care: by code point the capital would stand before А and the
// small letter after я, while the alphabet has both between Е and Ж.
TEST(ClassJournal, NamesSortAsTheAlphabetHasThem)
{
    std::vector<FolderFile> files;
    // A file of the single line "0" is enough for a row: a run of no questions, without a summary.
    for (const char* name : {"ёлкин", "Жуков", "Ершов", "Алексеев", "яковлев", "Zorin", "adams", "Ёлкин"})
        files.push_back(file(name, lines({"0"})));
    const auto journal = journal::buildJournal(std::move(files), nullptr);
    std::vector<std::string> names;
    for (const auto& pupil : journal.pupils)
        names.push_back(pupil.name);
    EXPECT_EQ(names, (std::vector<std::string>{"adams", "Zorin", "Алексеев", "Ершов", "Ёлкин", "ёлкин",
                                               "Жуков", "яковлев"}));
    // Without a test there is no question table, and no row here has a grade, so the mean is
    // absent rather than 0.
    EXPECT_TRUE(journal.questions.empty());
    EXPECT_FALSE(journal.meanGrade.has_value());
}

// A name that is valid UTF-8 is kept as it is; any other is decoded byte by byte as Windows-1251,
// where 0xD0 is the letter Р. The order matters, because the bytes of a UTF-8 name could also be
// read as Windows-1251 and would give nonsense.
TEST(ClassJournal, ANameThatIsNotUtf8IsReadAsWindows1251)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Иванов Иван", "Иванов Иван"},
        {cp1251("Иванов Иван"), "Иванов Иван"},
        {"plain", "plain"},
        {"\xD0", "Р"}, // a UTF-8 lead byte alone
    };
    for (const auto& [fileName, name] : cases)
        EXPECT_EQ(journal::pupilName(fileName), name) << fileName;
}

// A comma, a quote or a space at either end calls for quotes, and a quote inside is doubled. The
// line break does not: it is written out as \x0D\x0A first, so the quotes in that case are due to
// the comma. An empty field stays empty.
TEST(JournalCsv, FieldsAreQuotedOnlyWhereTheyMustBe)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Иванов Иван", "Иванов Иван"},       {"Петров, Пётр", "\"Петров, Пётр\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two,\r\nlines", "\"two,\\x0D\\x0Alines\""},
        {" padded ", "\" padded \""},         {"", ""},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(journal::csvField(text), field) << text;
}

// What a spreadsheet would compute is kept a text; numbers stay numbers.
TEST(JournalCsv, FormulasBecomeTexts)
{
    // Only the first character decides: "=", "+", "-" or "@" gets an apostrophe, while "a=b" does
    // not. A whole number such as -5 is let through, but "-" alone is no number. A leading tab or
    // carriage return is written out, so the field begins with a backslash and needs no
    // apostrophe. In the first case the apostrophe goes inside the quotes.
    const std::pair<const char*, const char*> cases[] = {
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"=1+1", "'=1+1"},
        {"+7 (900) 123", "'+7 (900) 123"},
        {"-1+2", "'-1+2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "\\x09cmd"},
        {"\rcmd", "\\x0Dcmd"},
        {"=cmd\x07", "'=cmd\\x07"},
        {"=", "'="},
        {"-", "'-"},
        {"-5", "-5"},
        {"12", "12"},
        {"7 (по тесту: 5)", "7 (по тесту: 5)"},
        {"a=b", "a=b"},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(journal::csvField(text), field) << text;
}

// Nothing in a field starts a new line or cell, moves a terminal's cursor or turns the text
// around: each control character is written out as the journal's messages show it.
TEST(JournalCsv, ControlsAreWrittenOut)
{
    // clang-format off
    const std::pair<std::string, const char*> cases[] = {
        {"esc\x1b[31mred", "esc\\x1B[31mred"},
        {"bell\x07", "bell\\x07"},
        {"del\x7f", "del\\x7F"},
        {"tab\there", "tab\\x09here"},
        {"two\r\nlines", "two\\x0D\\x0Alines"},
        {"line\nfeed", "line\\x0Afeed"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"next\xC2\x85line", "next\\x85line"},
        {"evil\xE2\x80\xAE" "cod.exe", "evil\\u202Ecod.exe"},
        {"\xE2\x81\xA7" "isolate\xE2\x81\xA9", "\\u2067isolate\\u2069"},
        {"mark\xE2\x80\x8F\xD8\x9C", "mark\\u200F\\u061C"},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
    };
    // clang-format on
    for (const auto& [text, field] : cases)
        EXPECT_EQ(journal::csvField(text), field) << text;
}

TEST(JournalCsv, StartsWithTheMarkAndTheColumns)
{
    // Rows left at their defaults show what the columns do without data: counts, grade and times
    // are empty, the attempt is 1 and the state is interrupted. The output begins with the UTF-8
    // byte order mark, and each row ends in CRLF, the last one too.
    journal::ClassJournal journal;
    journal.pupils.push_back({});
    journal.pupils.back().name = "A";
    journal.pupils.push_back({});
    journal.pupils.back().name = "B";
    journal.pupils.back().account = "petrov";
    const std::string csv = journal::journalCsv(journal);
    EXPECT_EQ(csv, "\xEF\xBB\xBFУченик,Вопросов,Правильных,Оценка,Завершён,Изменён,Попытка,Время,"
                   "Состояние,Учётная запись\r\nA,,,,нет,,1,,прерван,\r\nB,,,,нет,,1,,прерван,petrov\r\n");
}

// The owner of each file, as the system names the account: its login name, its uid where
// there is no such account, nothing where the owner is not known.
TEST(ClassJournal, EachRowNamesTheAccountThatOwnsItsFile)
{
    constexpr uid_t kNoAccount = 4'000'000'123;
    // The expected text for this uid is the number itself, which holds only where no account has
    // it. On a system that does have one, the test stops here with the reason instead of failing
    // later on a name.
    ASSERT_EQ(::getpwuid(kNoAccount), nullptr) << "this system has an account of uid " << kNoAccount;
    const passwd* root = ::getpwuid(0);
    ASSERT_NE(root, nullptr);
    // getpwuid returns a pointer to storage that a later call may overwrite, so the name is copied
    // before anything else looks up an account.
    const std::string rootName = root->pw_name;
    struct Case {
        const char* file;
        std::optional<uid_t> owner;
        std::string account;
    };
    // Both files of "b" have the same owner, so the search by name below may return either case.
    // An unknown owner is an absent value, since 0 is a real uid, that of root.
    const Case cases[] = {
        {"a", 0, rootName},
        {"b", kNoAccount, "4000000123"},
        {"b.~1~", kNoAccount, "4000000123"},
        {"c", std::nullopt, ""},
    };
    std::vector<FolderFile> files;
    for (const Case& c : cases) {
        files.push_back(file(c.file, finished("5")));
        files.back().owner = c.owner;
    }
    const auto journal = journal::buildJournal(std::move(files), nullptr);
    ASSERT_EQ(journal.pupils.size(), std::size(cases));
    for (const journal::PupilRow& pupil : journal.pupils) {
        // Goes back from a row to its case: the row bears the name without the backup suffix, so
        // the suffix is taken off the case's file name too. A name that is no backup stands for
        // itself.
        const auto expected = std::find_if(std::begin(cases), std::end(cases), [&](const Case& c) {
            return journal::backupName(c.file).value_or(journal::BackupName{c.file, 0}).name == pupil.name;
        });
        ASSERT_NE(expected, std::end(cases)) << pupil.name;
        EXPECT_EQ(pupil.account, expected->account) << pupil.name;
        EXPECT_EQ(journal::pupilCells(pupil)[journal::kAccountColumn], expected->account) << pupil.name;
    }
}

// An account's name is outside text like a pupil's: never markup, never a formula. The page
// counts each account's attempts and names the names its files bear.
TEST(JournalHtml, AttemptsAreCountedPerAccount)
{
    struct Row {
        const char* name;
        int attempt;
        const char* account;
    };
    // One account with two attempts of one pupil, one with two pupils, one whose name is markup,
    // and a row without an owner. Only the account with two pupils is to be marked.
    const Row rows[] = {
        {"Иванов", 1, "ivanov"}, {"Иванов", 2, "ivanov"},      {"Петров", 1, "=1+1"},
        {"Сидоров", 1, "=1+1"},  {"Фёдоров", 1, "<b>lab</b>"}, {"Юдин", 1, ""},
    };
    journal::ClassJournal journal;
    for (const Row& r : rows) {
        journal.pupils.push_back({});
        journal.pupils.back().name = r.name;
        journal.pupils.back().attempt = r.attempt;
        journal.pupils.back().account = r.account;
    }
    const std::string html = journal::journalHtml(journal, {"/f", "", "01.01.2026 10:00", ""});
    const std::size_t table = html.find("<table class=\"accounts\">");
    ASSERT_NE(table, std::string::npos);
    // Cut down to this one table, because the pupils' table holds the same names and accounts and
    // could satisfy the checks by itself.
    const std::string accounts = html.substr(table, html.find("</table>", table) - table);
    // By the accounts' names; an account of several names marked; the one without an owner
    // left out.
    EXPECT_EQ(
        accounts.substr(accounts.find("<tbody>")),
        "<tbody><tr><td><bdi>&lt;b&gt;lab&lt;/b&gt;</bdi></td><td class=\"number\">1</td>"
        "<td><bdi>Фёдоров</bdi></td></tr>"
        "<tr class=\"check\"><td><bdi>=1+1</bdi></td><td class=\"number\">2</td>"
        "<td><bdi>Петров</bdi>, <bdi>Сидоров</bdi></td></tr>"
        "<tr><td><bdi>ivanov</bdi></td><td class=\"number\">2</td><td><bdi>Иванов</bdi></td></tr></tbody>");
    // Searched in the whole page, so the raw name must not appear outside the table either.
    EXPECT_EQ(html.find("<b>lab"), std::string::npos);
    // The pupils' table's column, escaped the same way.
    EXPECT_NE(html.find("<td><bdi>&lt;b&gt;lab&lt;/b&gt;</bdi></td></tr>"), std::string::npos);
    // Each format guards against its own danger: the CSV puts an apostrophe before "=1+1" but
    // leaves the tags as they are, while the page escapes the tags and shows "=1+1" unchanged.
    const std::string csv = journal::journalCsv(journal);
    EXPECT_NE(csv.find(",прерван,'=1+1\r\n"), std::string::npos);
    EXPECT_NE(csv.find(",прерван,<b>lab</b>\r\n"), std::string::npos);

    // No owner known anywhere: no table.
    for (journal::PupilRow& pupil : journal.pupils)
        pupil.account.clear();
    EXPECT_EQ(journal::journalHtml(journal, {"/f", "", "01.01.2026 10:00", ""}).find("class=\"accounts\""),
              std::string::npos);
}

// Pupils and attempts counted on the page, each word in the form its number takes.
TEST(JournalHtml, CountsTakeTheFormsOfTheirNumbers)
{
    using journal::RunState;
    // Each inner list is one pupil, and its place in the list gives the attempt's number.
    struct Case {
        // Each pupil's attempts' states, the earliest first.
        std::vector<std::vector<RunState>> pupils;
        const char* line;
    };
    constexpr RunState F = RunState::Finished, G = RunState::InProgress, I = RunState::Interrupted;
    const std::vector<RunState> five(5, F);
    // The forms follow Russian counting: 1 and 21 take the singular, 2 to 4 the second form, 5 to
    // 20 the third, so 14 попыток but 21 попытка. A state that no attempt has is left out of the
    // line. In the last case 5 + 5 + 5 + 6 = 21 attempts split into 6 finished, 8 running and 7
    // interrupted.
    const Case cases[] = {
        {{}, "Файлов результатов в папке нет."},
        {{{F}}, "1 ученик, 1 попытка: 1 завершена."},
        {{{F, I}, {G}}, "2 ученика, 3 попытки: 1 завершена, 1 идёт, 1 прервана."},
        {{five, five, five, five, {F}}, "5 учеников, 21 попытка: 21 завершена."},
        {{five, five, {I, I, G, G}}, "3 ученика, 14 попыток: 10 завершено, 2 идут, 2 прерваны."},
        {{five, {I, I, I, I, I}, {I, I, F, G, G}, {G, G, G, G, G, G}},
         "4 ученика, 21 попытка: 6 завершено, 8 идут, 7 прервано."},
    };
    for (const Case& c : cases) {
        journal::ClassJournal journal;
        for (const auto& attempts : c.pupils) {
            // The rows get no name, so nothing but the attempt's number, which starts again at 1,
            // shows where the next pupil begins.
            for (std::size_t k = 0; k < attempts.size(); ++k) {
                journal.pupils.push_back({});
                journal.pupils.back().attempt = static_cast<int>(k) + 1;
                journal.pupils.back().state = attempts[k];
            }
        }
        const std::string html = journal::journalHtml(journal, {"/f", "", "01.01.2026 10:00", ""});
        EXPECT_NE(html.find(std::string("<p class=\"count\">") + c.line + "</p>"), std::string::npos)
            << c.line;
    }
}

TEST(JournalHtml, TextsAreNeverMarkup)
{
    // Both kinds of quotes are escaped as well, so the text can also stand inside an attribute's
    // value.
    EXPECT_EQ(journal::htmlText("<b>&\"'"), "&lt;b&gt;&amp;&quot;&#39;");
    journal::ClassJournal journal;
    journal.pupils.push_back({});
    journal.pupils.back().name = "<script>alert(1)</script>";
    const std::string html = journal::journalHtml(journal, {"/f<", "", "01.01.2026 10:00", ""});
    // Looks for the opening of the tag alone, so it holds only while the page has no script of its
    // own.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
    // 4.125 is exact in binary, a true tie, and goes up to 4,13; rounding ties to the even digit
    // would give 4,12.
    EXPECT_EQ(journal::russianDecimal(4.125), "4,13");
    // The link is built from the UTF-8 bytes, two for each Cyrillic letter. "#" and "?" must be
    // encoded, or a browser would take the rest of the name for a fragment or a query.
    EXPECT_EQ(journal::linkTo("Журнал 7Б#?.xlsx"),
              "%D0%96%D1%83%D1%80%D0%BD%D0%B0%D0%BB%207%D0%91%23%3F.xlsx");
    EXPECT_EQ(journal::russianDecimal(3.0), "3,00");
}

// Every name on the page stands in an isolate of its own, so that no letter of it turns its
// neighbours around; no control character reaches the page as it is.
TEST(JournalHtml, NamesAreIsolatedAndControlsWrittenOut)
{
    journal::ClassJournal journal;
    journal.pupils.push_back({});
    // The literal is split because the "c" that follows is a hex digit and would be read into the
    // escape before it.
    journal.pupils.back().name = "evil\xE2\x80\xAE"
                                 "cod.exe";
    journal.pupils.back().account = "acc\xE2\x81\xA7"
                                    "x";
    journal.pupils.back().answers.push_back({"Q\x1b[2J", "A\x07\x7f", std::nullopt, std::nullopt});
    journal.pupils.push_back({});
    // A name in Hebrew letters followed by a digit: without an isolate the digit and the text
    // after the name could change places on the screen. The letters themselves are not controls
    // and must come through unchanged.
    journal.pupils.back().name = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 5";
    journal.pupils.back().attempt = 2;
    journal.pupils.back().state = journal::RunState::Finished;
    journal.pupils.back().grade = 5;
    // The file claims 1 right and the recount says 0, so this row disagrees with the test. The
    // page is expected to name it in a heading and once more in running text, each time isolated
    // and with its attempt.
    journal.pupils.back().correct = 1;
    journal.pupils.back().recounted = 0;
    // A skipped file gets no row, yet its name reaches the page and needs the same treatment.
    journal.skipped.push_back({"skip\r\nped", "why"});
    const std::string html = journal::journalHtml(journal, {"/f", "t\x1b.txt", "01.01.2026 10:00", ""});
    // The raw characters must be absent from the whole page, so the page's own markup may not use
    // a carriage return either.
    for (const std::string_view raw : {"\x1b", "\x07", "\x7f", "\r", "\xE2\x80\xAE", "\xE2\x81\xA7"})
        EXPECT_EQ(html.find(raw), std::string::npos) << testing::PrintToString(std::string(raw));
    for (const char* shown : {
             "<a href=\"#p1\"><bdi>evil\\u202Ecod.exe</bdi></a>",
             "<td><bdi>acc\\u2067x</bdi></td>",
             "<h3><bdi>evil\\u202Ecod.exe</bdi>, попытка 1",
             "<h3><bdi>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 5</bdi>, попытка 2",
             "<bdi>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 5</bdi> (попытка 2)",
             "<bdi>skip\\x0D\\x0Aped</bdi>",
             "Q\\x1B[2J",
             "A\\x07\\x7F",
             "t\\x1B.txt",
         })
        EXPECT_NE(html.find(shown), std::string::npos) << shown;
}

} // namespace

// An unfinished run's file holds the answers given so far: with the test, those right are
// counted and shown beside how many were given; without it, or where a chosen text cannot
// be placed, nothing is.
TEST(ClassJournal, AnUnfinishedAttemptShowsItsRightAnswersSoFar)
{
    const std::vector<journal::TestQuestion> test = {{"Q1", {"R1", "W1", "W1b", "W1c"}},
                                                     {"Q2", {"R2", "W2", "W2b", "W2c"}},
                                                     {"Q3", {"R3", "W3", "W3b", "W3c"}},
                                                     {"Twins", {"Yes", "No", "Yes", "No"}}};
    // The optional keeps 0 right apart from no count at all: a single wrong answer gives 0 and "0
    // из 1", while a run without an answer gives no value and an empty cell.
    struct Case {
        const char* what;
        std::string bytes;
        bool withTest;
        const char* correct; // the Правильных cell
        std::optional<std::int32_t> rightByTest;
    };
    // clang-format off
    const Case cases[] = {
        {"two of three right so far", lines({"4", "Q1", "R1", "Q2", "W2", "Q3", "R3"}), true, "2 из 3", 2},
        {"one answer, right", lines({"3", "Q2", "R2"}), true, "1 из 1", 1},
        {"one answer, wrong", lines({"3", "Q2", "W2"}), true, "0 из 1", 0},
        {"no answer yet", lines({"3"}), true, "", std::nullopt},
        {"without the test", lines({"3", "Q1", "R1"}), false, "", std::nullopt},
        {"a question not of the test", lines({"3", "Q1", "R1", "Q9", "R1"}), true, "", std::nullopt},
        {"a right text that stands twice", lines({"3", "Q1", "R1", "Twins", "Yes"}), true, "", std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<FolderFile> files;
        // The file is closed and has no summary, which makes each of these runs an interrupted
        // one.
        files.push_back(file("pupil", c.bytes));
        const auto journal = journal::buildJournal(std::move(files), c.withTest ? &test : nullptr);
        ASSERT_EQ(journal.pupils.size(), 1u) << c.what;
        const journal::PupilRow& pupil = journal.pupils[0];
        EXPECT_EQ(pupil.state, journal::RunState::Interrupted) << c.what;
        // One answer that cannot be judged withholds the whole count: Q1 is answered right in the
        // last two cases, but beside it stands an unknown question or a right text that occurs
        // twice, and a partial count would mislead.
        EXPECT_EQ(pupil.rightByTest, c.rightByTest) << c.what;
        // The scale is applied only to a finished run, so neither a grade nor an expected one
        // appears, even where the answers so far are counted.
        EXPECT_FALSE(pupil.gradeByScale.has_value()) << c.what;
        EXPECT_EQ(journal::pupilCells(pupil)[journal::kCorrectColumn], c.correct) << c.what;
        EXPECT_EQ(journal::pupilCells(pupil)[journal::kGradeColumn], "") << c.what;
    }
}

// The question table counts each pupil once, by the latest finished attempt, as the mean
// does: an earlier finished attempt and a later unfinished one count only among the
// attempts. Every pupil's earlier attempt here is all wrong: counted, it would change every
// figure.
TEST(ClassJournal, QuestionFiguresCountEachPupilsLatestFinishedAttempt)
{
    const std::vector<journal::TestQuestion> test = {{"Q0", {"R0", "W0", "W0b", "W0c"}},
                                                     {"Q1", {"R1", "W1", "W1b", "W1c"}},
                                                     {"Q2", {"R2", "W2", "W2b", "W2c"}}};
    // Five pupils' latest finished attempts, as in the item analysis's worked example: for
    // question 0 an index of √(5/12), for question 1 of 0.
    // clang-format off
    const std::vector<std::vector<bool>> right = {
        {true, true, true}, {true, true, false}, {false, true, false}, {false, false, false}, {true, false, true}};
    // clang-format on
    const auto attempt = [&](const std::vector<bool>& rights, bool finished) {
        // Writes one attempt from a row of rights: "R0" or "W0" for question 0 and so on. As each
        // question has only one wrong text in use, all wrong answers to it fall together.
        std::vector<std::string> texts{"3"};
        int count = 0;
        for (std::size_t q = 0; q < rights.size(); ++q) {
            texts.push_back("Q" + std::to_string(q));
            texts.push_back((rights[q] ? "R" : "W") + std::to_string(q));
            count += rights[q] ? 1 : 0;
        }
        // The summary is computed with the quiz's own scale, so the finished files agree with the
        // test and no row is marked.
        if (finished) {
            texts.insert(texts.end(), {"Количество правильных ответов", std::to_string(count), "Ваша оценка",
                                       std::to_string(quiz::gradeFor(3, count))});
        }
        std::string bytes;
        for (const std::string& text : texts)
            bytes += cp1251(text) + "\r\n";
        return bytes;
    };
    const std::vector<bool> allWrong(3, false);
    std::vector<FolderFile> files;
    for (std::size_t p = 0; p < right.size(); ++p) {
        const std::string name = "pupil " + std::to_string(p);
        // Even pupils have the attempt that counts last, odd ones have it before an unfinished
        // retake. Together they rule out taking simply the first attempt or simply the latest one.
        if (p % 2 == 0) { // an earlier attempt, then the one that counts
            files.push_back(file(name + ".~1~", attempt(allWrong, true)));
            files.push_back(file(name, attempt(right[p], true)));
        } else { // the one that counts, then a retake left half-way
            files.push_back(file(name + ".~1~", attempt(right[p], true)));
            files.push_back(file(name, attempt(allWrong, false)));
        }
    }
    // A pupil without any finished attempt adds to the attempts of each question and to nothing
    // else.
    files.push_back(file("never finished", attempt(allWrong, false)));
    const auto journal = journal::buildJournal(std::move(files), &test);

    ASSERT_EQ(journal.questions.size(), 3u);
    // The columns of the table above: three pupils have question 0 right, three question 1 and two
    // question 2.
    const int expectedRight[] = {3, 3, 2};
    for (std::size_t q = 0; q < 3; ++q) {
        EXPECT_EQ(journal.questions[q].asked, 5) << q;
        EXPECT_EQ(journal.questions[q].right, expectedRight[q]) << q;
        // Two attempts for each of the five pupils and one of the pupil who never finished: 5 * 2
        // + 1 = 11.
        EXPECT_EQ(journal.questions[q].attempts, 11) << q;
        EXPECT_EQ(journal.questions[q].commonWrongCount, 5 - expectedRight[q]) << q;
    }
    ASSERT_TRUE(journal.questions[0].discrimination.has_value());
    // The index correlates a question with the score on the other questions. For question 0 the
    // rights are 1, 1, 0, 0, 1 and the other scores 2, 1, 1, 0, 1: the products of the deviations
    // add up to 1, their squares to 1.2 and 2, and 1 / √2.4 = √(5/12).
    EXPECT_NEAR(*journal.questions[0].discrimination, std::sqrt(5.0 / 12.0), 1e-12);
    ASSERT_TRUE(journal.questions[1].discrimination.has_value());
    // For question 1 the other scores are 2, 1, 0, 0, 2, and the products of the deviations cancel
    // out: 0.4 - 0.4 + 0.6 - 0.6 = 0.
    EXPECT_NEAR(*journal.questions[1].discrimination, 0.0, 1e-12);
    // Weak discrimination is the only reason, since three right of five is neither all nor none.
    EXPECT_EQ(journal.questions[1].checkReasons(),
              std::vector<journal::CheckReason>{journal::CheckReason::WeakDiscrimination});
}

// The flag on the page and in the workbook says why, and waits for five pupils as the index
// does: with four, all right is no reason yet.
TEST(JournalHtml, AQuestionsFlagSaysWhyFromFivePupilsOn)
{
    const auto test = threeQuestions();
    struct Case {
        int pupils;
        const char* answer; // every pupil's to Q2
        const char* flag;   // on the question's row; empty: none
    };
    // Four pupils and then five or six, for both extremes, so each reason is seen to stay silent
    // below five pupils and to appear from there on.
    const Case cases[] = {
        {4, "R2", ""},
        {5, "R2", "проверьте вопрос</span> <span class=\"why\">— все ответили верно</span>"},
        {4, "W2a", ""},
        {6, "W2a", "проверьте вопрос</span> <span class=\"why\">— никто не ответил верно</span>"},
    };
    for (const Case& c : cases) {
        std::vector<FolderFile> files;
        files.reserve(static_cast<std::size_t>(c.pupils));
        for (int p = 0; p < c.pupils; ++p)
            files.push_back(file("pupil " + std::to_string(p),
                                 lines({"1", "Q2", c.answer, "Количество правильных ответов",
                                        std::string(c.answer) == "R2" ? "1" : "0", "Ваша оценка", "3"})));
        const auto journal = journal::buildJournal(std::move(files), &test);
        const std::string html = journal::journalHtml(journal, {"/f", "t.txt", "01.01.2026 10:00", ""});
        const std::size_t row = html.find("<td>Q2");
        ASSERT_NE(row, std::string::npos);
        // Cut to the one cell, so that a flag elsewhere on the page can neither help nor spoil the
        // comparison.
        const std::string cell = html.substr(row, html.find("</td>", row) - row);
        // Without a flag the cell must end right after the question's text, so an empty flag
        // element would fail too.
        if (*c.flag == '\0')
            EXPECT_EQ(cell, "<td>Q2") << c.pupils << " " << c.answer;
        else
            EXPECT_EQ(cell, std::string("<td>Q2 <span class=\"flag\">") + c.flag)
                << c.pupils << " " << c.answer;
    }
}
