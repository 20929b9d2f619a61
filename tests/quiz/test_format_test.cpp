// The block reader on the test file's own layout: where each count and text line stands, and
// which lines a short file lacks.
#include "quiz/core/TestFormat.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace {

// Both lists keep the order in which the file was read: counts[0] is the first count line,
// blocks[0] the first block.
struct Read {
    std::vector<quiz::CountLine> counts;
    std::vector<quiz::Block> blocks;
};

// Takes the number of blocks from the caller, not from the counts just read, so a test can ask for
// a block the file cuts short. Blocks are appended, so `read` has to come in empty.
void readInto(runtime::TextFile& file, const std::string& path, int blocks, Read& read)
{
    file.assign(path);
    file.reset();
    // A braced list is evaluated left to right, so the two reads run in file order; the blocks
    // start only after both.
    read.counts = {quiz::readCount(file), quiz::readCount(file)};
    for (int i = 0; i < blocks; ++i)
        read.blocks.push_back(quiz::readBlock(file));
}

TEST(TestFormat, CountsSkipBlankLinesAndTheirWordsAndBlocksFollow)
{
    testing_support::TempDir dir;
    // Ten lines, some ended by CR LF and some by LF alone. The blank first line is passed over in
    // search of a count, while the blank sixth line, inside a block, is the second answer.
    testing_support::writeBytes(dir.file("t"),
                                "\r\n 2 questions\r\n1 asked\r\nQ1\r\nA\r\n\r\n C \r\nD\nQ2\nA2\n");
    runtime::TextFile file;
    Read read;
    readInto(file, dir.file("t"), 2, read);

    EXPECT_EQ(read.counts[0].value, 2);
    EXPECT_EQ(read.counts[0].line, 2u);
    EXPECT_EQ(read.counts[1].value, 1);
    EXPECT_EQ(read.counts[1].line, 3u);

    const quiz::Block& first = read.blocks[0];
    EXPECT_TRUE(first.complete());
    EXPECT_EQ(first.question.text, "Q1");
    EXPECT_EQ(first.question.number, 4u);
    const std::string_view answers[] = {"A", "", " C ", "D"};
    for (int k = 0; k < quiz::kAnswersPerQuestion; ++k) {
        EXPECT_EQ(first.answers[k].text, answers[k]);
        EXPECT_EQ(first.answers[k].number, 5u + k);
        EXPECT_TRUE(first.answers[k].present); // an empty line is a line
    }

    // The file ends after the second block's first answer: the rest reads as empty and absent.
    const quiz::Block& second = read.blocks[1];
    EXPECT_FALSE(second.complete());
    EXPECT_TRUE(second.question.present);
    EXPECT_TRUE(second.answers[0].present);
    EXPECT_EQ(second.answers[0].text, "A2");
    for (int k = 1; k < quiz::kAnswersPerQuestion; ++k) {
        EXPECT_FALSE(second.answers[k].present);
        EXPECT_EQ(second.answers[k].text, "");
        EXPECT_EQ(second.answers[k].number, 11u);
    }
}

TEST(TestFormat, ALastLineWithoutItsLineEndIsPresent)
{
    testing_support::TempDir dir;
    // D ends at the end of the file with no line feed; were it taken as absent, the block would be
    // incomplete.
    testing_support::writeBytes(dir.file("t"), "1\n0\nQ\nA\nB\nC\nD");
    runtime::TextFile file;
    Read read;
    readInto(file, dir.file("t"), 1, read);
    EXPECT_TRUE(read.blocks[0].complete());
    EXPECT_EQ(read.blocks[0].answers[3].text, "D");
}

// The blocks alone decide how they are read: words after a count, in either code page, change
// nothing.
TEST(TestFormat, TheWordsAfterTheCountsDoNotDecideTheReading)
{
    using runtime::TextEncoding;
    using testing_support::cp1251;
    struct Case {
        const char* name;
        std::string blocks;
        TextEncoding reading;
        std::string question; // as read
    };
    // Five lines make exactly one block, a question and its four answers, which matches the count
    // of 1 written before it.
    const std::string russian = "Столица —\nМосква\nОмск\nТверь\nКазань\n";
    // clang-format off
    const Case cases[] = {
        {"Russian in UTF-8", russian, TextEncoding::Utf8Russian, cp1251("Столица —")},
        {"formulas in UTF-8", "sin 30° = ?\n1/2\n√3/2\n1\n0\n", TextEncoding::Utf8WithoutRussian, "sin 30° = ?"},
        {"Russian in Windows-1251", cp1251(russian), TextEncoding::Cp1251, cp1251("Столица —")},
        {"ASCII", "Capital\nMoscow\nOmsk\nTver\nKazan\n", TextEncoding::Cp1251, "Capital"},
    };
    // clang-format on
    const std::string tails[] = {"", " вопроса", cp1251(" вопроса")};
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        for (const std::string& tail : tails) {
            SCOPED_TRACE(std::string(c.name) + ", counts followed by \"" + tail + "\"");
            // A Windows-1251 tail before UTF-8 blocks makes a file that isn't valid UTF-8 as a
            // whole, so the expected reading holds only if the count lines are left out of the
            // decision.
            testing_support::writeBytes(dir.file("t"), "1" + tail + "\n0" + tail + "\n" + c.blocks);
            runtime::TextFile file;
            file.assign(dir.file("t"));
            file.reset();
            const quiz::CountLine total = quiz::readCount(file);
            // Read only to move past its line, so that buffering starts at the question.
            quiz::readCount(file);
            quiz::bufferBlocks(file, total.value);
            EXPECT_EQ(file.linesEncoding(), c.reading);
            EXPECT_EQ(quiz::readBlock(file).question.text, c.question);
        }
    }
}

} // namespace
