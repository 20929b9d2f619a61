// The block reader on the test file's own layout: where each count and text line stands, and
// which lines a short file lacks.
#include "quiz/core/TestFormat.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace {

struct Read {
    std::vector<quiz::CountLine> counts;
    std::vector<quiz::Block> blocks;
};

void readInto(runtime::TextFile& file, const std::string& path, int blocks, Read& read)
{
    file.assign(path);
    file.reset();
    read.counts = {quiz::readCount(file), quiz::readCount(file)};
    for (int i = 0; i < blocks; ++i)
        read.blocks.push_back(quiz::readBlock(file));
}

TEST(TestFormat, CountsSkipBlankLinesAndTheirWordsAndBlocksFollow)
{
    testing_support::TempDir dir;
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
    testing_support::writeBytes(dir.file("t"), "1\n0\nQ\nA\nB\nC\nD");
    runtime::TextFile file;
    Read read;
    readInto(file, dir.file("t"), 1, read);
    EXPECT_TRUE(read.blocks[0].complete());
    EXPECT_EQ(read.blocks[0].answers[3].text, "D");
}

} // namespace
