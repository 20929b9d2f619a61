/*
 * Feeds journal::parseResults byte strings built in memory and checks which it accepts as results
 * and how much it takes from them. The reading given with the bytes decides as much as the bytes
 * do: a text still being written may stop anywhere and never counts as finished, while a closed
 * one must be whole, have ended early after a whole pair, or stop at a block boundary. A table
 * covers the forms one by one, a second test compares the texts byte for byte, and the last tries
 * each shorter prefix of a finished file under both readings.
 */
#include "journal/ResultsFile.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace {

using journal::parseResults;
using journal::Reading;
using testing_support::cp1251;

// Ends each text with CR LF, the last one too, so a case that needs an open last line appends it
// to the result.
std::string lines(std::initializer_list<std::string> texts)
{
    std::string bytes;
    for (const std::string& text : texts)
        bytes += text + "\r\n";
    return bytes;
}

// The summary's two headings as cp1251 bytes, the encoding in which the parser meets them; the
// source itself is UTF-8.
const std::string kCount = cp1251("Количество правильных ответов");
const std::string kGrade = cp1251("Ваша оценка");
// Two asked, two pairs, the second with an empty answer: an empty line there is an answer, not a
// missing one.
const std::string kFinished = lines({"2", "Q1", "A1", "Q2", "", kCount, "1", kGrade, "3"});

// `bytes` grown with filler answers to exactly `size` bytes, its last line left open.
std::string cutAt(std::string bytes, std::size_t size)
{
    // resize() also shortens, so `bytes` must not be longer than `size` for its lines to survive.
    bytes.resize(size, 'x');
    return bytes;
}

// One row of the table. Besides -1 and a real count, `asked` may be -2: the bytes are accepted,
// but the count's own line is not complete yet, so no count is known.
struct Case {
    const char* what;
    std::string bytes;
    Reading reading;
    // Expected: not results (-1), or the count, the whole pairs and whether finished.
    int asked;
    std::size_t pairs;
    bool finished;
};

TEST(ResultsFile, ReadsEveryFormAndRefusesTheRest)
{
    const auto closed = Reading::Closed, writing = Reading::BeingWritten;
    // Long enough to bring the cut cases near two blocks. With the heading, 3 + 202 + 4 + 31 = 240
    // bytes, and cutAt adds 16 to reach 256; with Q2 in its place it is 213 and 43.
    const std::string longQuestion(200, 'q');
    // 1 line for the count, 200 for the pairs and 4 for the summary: 205 lines are accepted, and
    // the same text with one empty line more is refused.
    std::string mostLines = lines({"100"});
    for (int k = 0; k < 100; ++k)
        mostLines += lines({"Q" + std::to_string(k), "A"});
    mostLines += lines({kCount, "100", kGrade, "5"});
    std::string onlyLineEnds;
    for (int k = 0; k < 4 << 20; ++k)
        onlyLineEnds += "\r\n";
    // A closed text whose last line is open passes only if its size is a whole number of blocks:
    // the cut cases end at 256 bytes, while the refused "Q2" ends at 13. In a text being written,
    // a lone CR does not complete a line, so that answer does not make a pair.
    const Case cases[] = {
        {"finished", kFinished, closed, 2, 2, true},
        {"asked 0, finished", lines({"0", kCount, "0", kGrade, "1"}), closed, 0, 0, true},
        {"ended early after one pair", lines({"2", "Q1", "A1"}), closed, 2, 1, false},
        {"ended early before any pair", lines({"3"}), closed, 3, 0, false},
        {"being written, finished form", kFinished, writing, 2, 2, false},
        {"being written, cut in a pair", lines({"3", "Q1", "A1", "Q2"}) + "A", writing, 3, 1, false},
        {"being written, cut between CR and LF", lines({"1", "Q1"}) + "A1\r", writing, 1, 0, false},
        {"being written, nothing on the disk yet", "", writing, -2, 0, false},
        {"being written, cut in the count", "1", writing, -2, 0, false},
        {"being written, cut in the summary", lines({"1", "Q1", "A1", kCount}) + "1", writing, 1, 1, false},
        {"closed, cut at a block in the summary",
         cutAt(lines({"1", longQuestion, "A1", kCount}), 2 * journal::kBlockSize), closed, 1, 1, false},
        {"closed, cut at a block in an answer",
         cutAt(lines({"5", longQuestion, "A1", "Q2"}), 2 * journal::kBlockSize), closed, 5, 1, false},
        {"closed, last line open off a block", lines({"2", "Q1", "A1"}) + "Q2", closed, -1, 0, false},
        {"closed, a question without its answer", lines({"2", "Q1", "A1", "Q2"}), closed, -1, 0, false},
        {"closed, summary without the grade", lines({"1", "Q1", "A1", kCount, "1"}), closed, -1, 0, false},
        {"empty", "", closed, -1, 0, false},
        {"LF line ends", "2\nQ1\nA1\n", closed, -1, 0, false},
        {"CR inside a line", lines({"1", "Q\r1", "A1"}), closed, -1, 0, false},
        {"count not a number", lines({"two", "Q1", "A1"}), closed, -1, 0, false},
        {"count with a leading zero", lines({"02", "Q1", "A1"}), closed, -1, 0, false},
        {"count negative", lines({"-1"}), closed, -1, 0, false},
        {"more answers than asked", lines({"1", "Q1", "A1", "Q2", "A2"}), closed, -1, 0, false},
        {"lines after the summary", kFinished + lines({"more"}), closed, -1, 0, false},
        {"grade line wrong", lines({"0", kCount, "0", "Grade", "1"}), closed, -1, 0, false},
        {"right answers not a number", lines({"0", kCount, "none", kGrade, "1"}), closed, -1, 0, false},
        {"a test file", lines({"1", "0", "Q", "A", "B", "C", "D"}), closed, -1, 0, false},
        {"the most lines a results file has", mostLines, closed, 100, 100, true},
        {"a line more than that", mostLines + lines({""}), closed, -1, 0, false},
        {"millions of empty lines", onlyLineEnds, closed, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = parseResults(c.bytes, c.reading);
        if (c.asked == -1) {
            EXPECT_FALSE(parsed.results.has_value());
            // A refusal has to come with a reason.
            EXPECT_FALSE(parsed.whyNot.empty());
            continue;
        }
        ASSERT_TRUE(parsed.results.has_value()) << parsed.whyNot;
        const auto& results = *parsed.results;
        if (c.asked == -2)
            EXPECT_FALSE(results.asked.has_value());
        else
            EXPECT_EQ(results.asked, c.asked);
        EXPECT_EQ(results.answers.size(), c.pairs);
        EXPECT_EQ(results.summary.has_value(), c.finished);
    }
}

TEST(ResultsFile, KeepsTextsAndSummaryByteForByte)
{
    // The leading spaces, the comma and the quotation marks would show any trimming, splitting or
    // conversion of the texts.
    const std::string question = cp1251("  Столица Франции?"), answer = cp1251("Париж, «город»");
    const auto parsed = parseResults(lines({"2", question, answer, "Q2", "", kCount, "1", kGrade, "3"}),
                                     Reading::Closed);
    ASSERT_TRUE(parsed.results.has_value()) << parsed.whyNot;
    const auto& results = *parsed.results;
    ASSERT_EQ(results.answers.size(), 2u);
    EXPECT_EQ(results.answers[0].question, question);
    EXPECT_EQ(results.answers[0].answer, answer);
    EXPECT_EQ(results.answers[1].answer, "");
    EXPECT_EQ(results.summary->correct, 1);
    EXPECT_EQ(results.summary->grade, 3);
}

TEST(ResultsFile, NoCutOfAFinishedFileReadsAsFinished)
{
    // Whatever reached the disk of a finished file, block by block or as a reader raced
    // the writer, is never taken for the whole.
    std::string bytes = lines(
        {"3", std::string(150, 'q'), "A1", "Q2", "A2", "Q3", "A3", kCount, "2", kGrade, "3"});
    // The uncut text must read as finished, or the loop below would pass without proving anything.
    ASSERT_TRUE(parseResults(bytes, Reading::Closed).results->summary.has_value());
    // Stops one short of the full 225 bytes. Of the sizes above 0 only 128 is a block boundary,
    // and it falls inside the long question.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        for (const Reading reading : {Reading::Closed, Reading::BeingWritten}) {
            const auto parsed = parseResults(std::string_view(bytes).substr(0, size), reading);
            // A refused prefix is as good as an unfinished one; only a summary would be wrong.
            if (parsed.results) {
                EXPECT_FALSE(parsed.results->summary.has_value()) << size;
            }
        }
    }
}

} // namespace
