#include "journal/ClassJournal.h"
#include "journal/CsvWriter.h"
#include "journal/HtmlWriter.h"
#include "journal/PupilTable.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace {

using journal::FolderFile;
using journal::Reading;
using testing_support::cp1251;

std::string lines(std::initializer_list<std::string> texts)
{
    std::string bytes;
    for (const std::string& text : texts)
        bytes += cp1251(text) + "\r\n";
    return bytes;
}

FolderFile file(const std::string& name, std::string bytes, Reading reading = Reading::Closed)
{
    FolderFile f;
    f.name = name;
    f.bytes = std::move(bytes);
    f.reading = reading;
    return f;
}

std::vector<journal::TestQuestion> threeQuestions()
{
    return {{cp1251("Столица России?"), {cp1251("Москва"), cp1251("Казань"), "Omsk", "Tver"}},
            {"Q2", {"R2", "W2a", "W2b", "W2c"}},
            {"Q3", {"R3", "W3a", "W3b", "W3c"}}};
}

const journal::PupilRow& row(const journal::ClassJournal& journal, const std::string& name)
{
    for (const auto& pupil : journal.pupils)
        if (pupil.name == name)
            return pupil;
    throw std::runtime_error("no row " + name);
}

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
    files.push_back(file("grade only", lines({"2", "Q2", "R2", "Q3", "R3",
                                              "Количество правильных ответов", "2", "Ваша оценка", "4"})));
    files.push_back(file("other test", lines({"1", "Unknown", "R2", "Количество правильных ответов",
                                              "0", "Ваша оценка", "1"})));
    files.push_back(file("still writing", lines({"3", "Q3", "W3b"}), Reading::BeingWritten));
    files.push_back(file("not results", "hello\r\n"));

    const auto journal = journal::buildJournal(std::move(files), &test);

    ASSERT_EQ(journal.pupils.size(), 5u);
    EXPECT_FALSE(row(journal, "honest").editedByHand());
    EXPECT_EQ(row(journal, "raised").recounted, 0);
    EXPECT_EQ(row(journal, "raised").expectedGrade, 1);
    EXPECT_FALSE(row(journal, "grade only").recounted.has_value());
    EXPECT_EQ(row(journal, "grade only").expectedGrade, 5);
    EXPECT_TRUE(row(journal, "other test").otherTest);
    EXPECT_FALSE(row(journal, "other test").editedByHand());
    EXPECT_FALSE(row(journal, "still writing").finished);
    ASSERT_EQ(journal.skipped.size(), 1u);
    EXPECT_EQ(journal.skipped[0].name, "not results");

    const auto cells = [&](const std::string& name) { return journal::pupilCells(row(journal, name)); };
    EXPECT_EQ(cells("raised")[2], "2 (по тесту: 0)");
    EXPECT_EQ(cells("raised")[3], "5 (по тесту: 1)");
    EXPECT_EQ(cells("grade only")[3], "4 (по шкале: 5)");
    EXPECT_EQ(cells("still writing")[2], "");
    EXPECT_EQ(cells("still writing")[4], "нет");

    // Every file of this test counts, finished or not; the other test's file does not.
    ASSERT_EQ(journal.questions.size(), 3u);
    EXPECT_EQ(journal.questions[0].asked, 2);
    EXPECT_EQ(journal.questions[0].right, 1);
    EXPECT_EQ(journal.questions[0].commonWrong, "Казань");
    EXPECT_EQ(journal.questions[1].asked, 3);
    EXPECT_EQ(journal.questions[1].right, 1);
    EXPECT_EQ(journal.questions[1].commonWrong, "W2a");
    EXPECT_EQ(journal.questions[1].commonWrongCount, 2);
    EXPECT_EQ(journal.questions[2].asked, 2);
    EXPECT_EQ(journal.questions[2].commonWrong, "W3b");

    // Grades of the finished runs, as their summaries give them.
    EXPECT_EQ(journal.gradeCounts, (std::array<int, 5>{1, 0, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(*journal.meanGrade, (3 + 5 + 4 + 1) / 4.0);
}

// A results file keeps the chosen answer's text, not its place: where the right answer's
// text is empty or stands twice, choosing it may have been wrong, and the count stands.
TEST(ClassJournal, AnAnswerTheTextCannotPlaceLeavesTheCountAsItIs)
{
    const std::vector<journal::TestQuestion> test = {{"Twins", {"Yes", "No", "Yes", "No"}},
                                                     {"Blank", {"", "A", "B", "C"}},
                                                     {"Plain", {"R", "W1", "W2", "W3"}}};
    std::vector<FolderFile> files;
    files.push_back(file("twin", lines({"1", "Twins", "Yes", "Количество правильных ответов", "0",
                                        "Ваша оценка", "1"})));
    files.push_back(file("unanswered", lines({"1", "Blank", "", "Количество правильных ответов", "0",
                                              "Ваша оценка", "1"})));
    files.push_back(file("plain", lines({"1", "Plain", "R", "Количество правильных ответов", "0",
                                         "Ваша оценка", "1"})));

    const auto journal = journal::buildJournal(std::move(files), &test);

    EXPECT_FALSE(row(journal, "twin").recounted.has_value());
    EXPECT_FALSE(row(journal, "unanswered").recounted.has_value());
    EXPECT_EQ(row(journal, "plain").recounted, 1); // a plain question is still recounted
}

TEST(ClassJournal, AnEqualCountOfWrongAnswersGoesToTheTestsOrder)
{
    const auto test = threeQuestions();
    std::vector<FolderFile> files;
    files.push_back(file("a", lines({"1", "Q2", "W2c"})));
    files.push_back(file("b", lines({"1", "Q2", "W2b"})));
    files.push_back(file("c", lines({"1", "Q2", ""})));
    const auto journal = journal::buildJournal(std::move(files), &test);
    EXPECT_EQ(journal.questions[1].commonWrong, "W2b");
    EXPECT_EQ(journal.questions[1].commonWrongCount, 1);
    EXPECT_FALSE(journal.questions[0].commonWrong.has_value());
}

TEST(ClassJournal, NamesSortAsTheAlphabetHasThem)
{
    std::vector<FolderFile> files;
    for (const char* name : {"ёлкин", "Жуков", "Ершов", "Алексеев", "яковлев", "Zorin", "adams", "Ёлкин"})
        files.push_back(file(name, lines({"0"})));
    const auto journal = journal::buildJournal(std::move(files), nullptr);
    std::vector<std::string> names;
    for (const auto& pupil : journal.pupils)
        names.push_back(pupil.name);
    EXPECT_EQ(names, (std::vector<std::string>{"adams", "Zorin", "Алексеев", "Ершов", "Ёлкин",
                                               "ёлкин", "Жуков", "яковлев"}));
    EXPECT_TRUE(journal.questions.empty());
    EXPECT_FALSE(journal.meanGrade.has_value());
}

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

TEST(JournalCsv, FieldsAreQuotedOnlyWhereTheyMustBe)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Иванов Иван", "Иванов Иван"},
        {"Петров, Пётр", "\"Петров, Пётр\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
        {" padded ", "\" padded \""},
        {"", ""},
    };
    for (const auto& [text, field] : cases)
        EXPECT_EQ(journal::csvField(text), field) << text;
}

// What a spreadsheet would compute is kept a text; numbers stay numbers.
TEST(JournalCsv, FormulasBecomeTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"=1+1", "'=1+1"},
        {"+7 (900) 123", "'+7 (900) 123"},
        {"-1+2", "'-1+2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "\"'\rcmd\""},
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

TEST(JournalCsv, StartsWithTheMarkAndTheColumns)
{
    journal::ClassJournal journal;
    journal.pupils.push_back({});
    journal.pupils.back().name = "A";
    const std::string csv = journal::journalCsv(journal);
    EXPECT_EQ(csv, "\xEF\xBB\xBFУченик,Вопросов,Правильных,Оценка,Завершён,Изменён\r\nA,,,,нет,\r\n");
}

TEST(JournalHtml, TextsAreNeverMarkup)
{
    EXPECT_EQ(journal::htmlText("<b>&\"'"), "&lt;b&gt;&amp;&quot;&#39;");
    journal::ClassJournal journal;
    journal.pupils.push_back({});
    journal.pupils.back().name = "<script>alert(1)</script>";
    const std::string html = journal::journalHtml(journal, {"/f<", "", "2026-01-01 10:00"});
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(journal::russianDecimal(4.125), "4,13");
    EXPECT_EQ(journal::russianDecimal(3.0), "3,00");
}

} // namespace
