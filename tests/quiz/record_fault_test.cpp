// A results file whose disk fails at every byte offset in turn, while an answer is logged,
// while the summary is written and at the close: after the retry the file is the one a run
// without the failure writes, and the class journal counts it.
#include "journal/ResultsFile.h"
#include "tests/quiz/QuizDriver.h"
#include "tests/support/SystemCallFaults.h"

#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::QuizDriver;
using testing_support::readBytes;
using testing_support::SystemCallFaults;
using testing_support::TestFile;

// Two of three asked, every question `questionLength` bytes and every answer 81: each logged
// answer is one record of questionLength + 85 bytes, the summary one of 50.
TestFile layout(std::size_t questionLength)
{
    TestFile test{3, 2, {}};
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        const std::string question = std::string(questionLength - 1, 'q') + n;
        test.blocks.push_back({question, std::string(80, 'R') + n, std::string(80, 'a') + n,
                               std::string(80, 'b') + n, std::string(80, 'c') + n});
    }
    return test;
}

// A disk that takes the results file's bytes up to offset `room` and then fails every write
// with an errno; when `shortWrite`, a write that crosses `room` puts its bytes up to there
// first, as a file system filling up does.
class FailingDisk {
public:
    explicit FailingDisk(std::string resultsPath)
        : m_resultsPath(std::move(resultsPath))
    {
        m_faults.onOpen([this](const char* path, int flags, mode_t mode) {
            const int fd = runtime::realSystemCalls().open(path, flags, mode);
            if (path == m_resultsPath)
                m_resultsFd = fd;
            return fd;
        });
        m_faults.onWrite([this](int fd, const void* data, size_t count) -> ssize_t {
            if (!m_armed || fd != m_resultsFd)
                return runtime::realSystemCalls().write(fd, data, count);
            const auto at = static_cast<std::size_t>(::lseek(fd, 0, SEEK_CUR));
            if (at + count <= m_room)
                return runtime::realSystemCalls().write(fd, data, count);
            if (m_shortWrite && at < m_room)
                return runtime::realSystemCalls().write(fd, data, m_room - at);
            m_fired = true;
            errno = m_errno;
            return -1;
        });
    }

    void arm(std::size_t room, int errnoValue, bool shortWrite)
    {
        m_room = room;
        m_errno = errnoValue;
        m_shortWrite = shortWrite;
        m_armed = true;
    }
    // The disk has room again (the filler deleted, the cable back).
    void disarm() { m_armed = false; }
    bool fired() const { return m_fired; }

private:
    SystemCallFaults m_faults;
    std::string m_resultsPath;
    int m_resultsFd = -1;
    std::size_t m_room = 0;
    int m_errno = 0;
    bool m_shortWrite = false;
    bool m_armed = false;
    bool m_fired = false;
};

constexpr int kClicks = 3; // the name; question 1 answered; question 2 answered, graded, closed
// By click, whether the right answer is chosen.
constexpr bool kRight[kClicks + 1] = {false, false, true, false};

struct QuizRun {
    std::string bytes;
    // The file's size on the disk after each click, from 1.
    std::size_t sizeAfter[kClicks + 1] = {};
};

// The quiz run without a failure.
QuizRun referenceRun(const TestFile& test)
{
    QuizDriver quiz;
    const std::string results = quiz.path("results");
    quiz.start(test);
    QuizRun run;
    for (int click = 1; click <= kClicks; ++click) {
        if (click == 1)
            quiz.dialogs.answer(results);
        else
            quiz.choose(kRight[click] ? quiz.rightPosition() : quiz.wrongPosition());
        quiz.click();
        run.sizeAfter[click] = std::filesystem::file_size(results);
    }
    run.bytes = readBytes(results);
    return run;
}

struct Failure {
    int errnoValue;
    bool shortWrite;
    const char* message;
};

// The quiz run with the disk failing at offset `room`, in the click `failingClick`, then
// retried as the pupil would: the same click again, and after a failed close the end step
// once more and the close box. Returns the results file as the end of the program leaves it.
std::string failingRun(const TestFile& test, const QuizRun& reference, std::size_t room,
                       const Failure& failure)
{
    int failingClick = 1;
    while (reference.sizeAfter[failingClick] <= room)
        ++failingClick;
    QuizDriver quiz;
    quiz.form.show();
    const std::string results = quiz.path("results");
    FailingDisk disk(results);
    quiz.start(test);
    disk.arm(room, failure.errnoValue, failure.shortWrite);
    for (int click = 1; click <= kClicks; ++click) {
        if (click == 1)
            quiz.dialogs.answer(results);
        else
            quiz.choose(kRight[click] ? quiz.rightPosition() : quiz.wrongPosition());
        if (click != failingClick) {
            quiz.click();
            continue;
        }
        quiz.dialogs.expectError(failure.message);
        quiz.click();
        EXPECT_TRUE(disk.fired());
        disk.disarm();
        // What reached the disk is what the run without the failure has there: never a line
        // of the record that failed, nor a part of one.
        const std::string onDisk = readBytes(results);
        EXPECT_EQ(onDisk, reference.bytes.substr(0, onDisk.size()));
        const auto meanwhile = journal::parseResults(onDisk, journal::Reading::BeingWritten);
        EXPECT_TRUE(meanwhile.results.has_value()) << meanwhile.whyNot;
        if (quiz.step() != quiz::kGraded) {
            quiz.click(); // the question or the grade again, logged now
        } else {
            EXPECT_TRUE(quiz.form.widget()->isVisible()) << "the failed close keeps the window";
            quiz.dialogs.expectError("I/O error 103.");
            quiz.click(); // the grade again, then the test file is found closed
        }
    }
    quiz.endProgram();
    return readBytes(results);
}

// The offsets at which the blocks go out: with questions of 215 bytes, question 1's record
// [3, 303) goes out in the blocks [0, 128) and [128, 256), question 2's [303, 603) in
// [256, 384) and [384, 512), the summary [603, 653) in [512, 640), and the close writes the
// last 13 bytes. With questions of 200 bytes the summary [573, 623) fills no block, and the
// close writes the last 111.
struct Layout {
    const char* name;
    std::size_t questionLength;
};
constexpr Layout kLayouts[] = {{"SummaryFillsABlock", 215}, {"LongCloseTail", 200}};

constexpr Failure kFailures[] = {
    {ENOSPC, true, "I/O error 112."},
    {EDQUOT, true, "I/O error 112."},
    {EIO, false, "I/O error 29."},
    {EFBIG, false, "I/O error 223."},
};

// The offsets of the failure a row takes: two blocks, those that the first record, the
// second one, or the summary and the close write out.
struct Offsets {
    const char* name;
    std::size_t from, to;
};
constexpr Offsets kOffsets[] = {
    {"Question1", 0, 256}, {"Question2", 256, 512}, {"SummaryAndClose", 512, 768}};

struct Row {
    Layout layout;
    Failure failure;
    Offsets offsets;
};

// A row's name: "SummaryFillsABlock_ENOSPC_Question1".
std::string nameOf(const Row& row)
{
    return std::string(row.layout.name) + "_" + strerrorname_np(row.failure.errnoValue) + "_"
           + row.offsets.name;
}

void PrintTo(const Row& row, std::ostream* out)
{
    *out << nameOf(row);
}

std::string rowName(const testing::TestParamInfo<Row>& info)
{
    return nameOf(info.param);
}

std::vector<Row> rows()
{
    std::vector<Row> table;
    for (const Layout& layout : kLayouts) {
        for (const Failure& failure : kFailures) {
            for (const Offsets& offsets : kOffsets)
                table.push_back({layout, failure, offsets});
        }
    }
    return table;
}

class RecordFaults : public testing::TestWithParam<Row> {};

// At every offset of the row's two blocks: each question once with its answer, the summary
// once, and the journal takes the pupil's run as finished.
TEST_P(RecordFaults, EveryOffsetLeavesEachRecordOnce)
{
    const Row& row = GetParam();
    const TestFile test = layout(row.layout.questionLength);
    const QuizRun reference = referenceRun(test);
    const auto parsed = journal::parseResults(reference.bytes, journal::Reading::Closed);
    ASSERT_TRUE(parsed.results && parsed.results->summary) << parsed.whyNot;
    const std::size_t to = std::min(row.offsets.to, reference.bytes.size());
    ASSERT_LT(row.offsets.from, to);
    for (std::size_t room = row.offsets.from; room < to; ++room) {
        SCOPED_TRACE("the disk full at offset " + std::to_string(room));
        const std::string bytes = failingRun(test, reference, room, row.failure);
        ASSERT_EQ(bytes, reference.bytes);
        const auto read = journal::parseResults(bytes, journal::Reading::Closed);
        ASSERT_TRUE(read.results.has_value()) << read.whyNot;
        ASSERT_TRUE(read.results->summary.has_value());
        EXPECT_EQ(read.results->answers.size(), 2u);
        EXPECT_EQ(read.results->summary->correct, parsed.results->summary->correct);
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOffsets, RecordFaults, testing::ValuesIn(rows()), rowName);

// The block layout the rows' comments describe.
TEST(RecordFaultLayout, BlocksGoOutWhereTheRowsSay)
{
    const QuizRun summaryFills = referenceRun(layout(215));
    EXPECT_EQ(summaryFills.bytes.size(), 653u);
    EXPECT_EQ(summaryFills.sizeAfter[2], 256u);
    EXPECT_EQ(summaryFills.sizeAfter[3], 653u);
    const QuizRun longTail = referenceRun(layout(200));
    EXPECT_EQ(longTail.bytes.size(), 623u);
    EXPECT_EQ(longTail.bytes.size() % 128, 111u);
}

} // namespace
