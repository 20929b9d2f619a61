// A results file whose disk fails at every byte offset in turn, while its first line, an
// answer or the summary is written: after the retry the file is the one a run without the
// failure writes, and the class journal counts it.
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

// Two of three asked, every question `questionLength` bytes and every answer 81: the first
// line is a record of 3 bytes, each logged answer one of questionLength + 85 bytes, the
// summary one of 50.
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
constexpr std::size_t kFirstLine = 3;
constexpr std::size_t kSummary = 50;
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
// retried as the pupil would: the same click again (the name given again), and after a
// failed close the end step once more and the close box. Returns the results file as the end of the program leaves it.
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
        if (!onDisk.empty()) {
            const auto meanwhile = journal::parseResults(onDisk, journal::Reading::BeingWritten);
            EXPECT_TRUE(meanwhile.results.has_value()) << meanwhile.whyNot;
        }
        if (click == 1) {
            quiz.dialogs.answer(results); // the name asked again
            quiz.click();
        } else if (quiz.step() != quiz::kGraded) {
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

// Each record reaches the disk when it is written: with questions of 215 bytes the first
// line is [0, 3), question 1's record [3, 303), question 2's [303, 603), the summary
// [603, 653); with questions of 200 bytes the records are 285 bytes long.
struct Layout {
    const char* name;
    std::size_t questionLength;
};
constexpr Layout kLayouts[] = {{"Questions215", 215}, {"Questions200", 200}};

constexpr Failure kFailures[] = {
    {ENOSPC, true, "I/O error 112."},
    {EDQUOT, true, "I/O error 112."},
    {EIO, false, "I/O error 29."},
    {EFBIG, false, "I/O error 223."},
};

// The offsets of the failure a row takes: those of the records from `first` to `last`,
// numbered from 0 (the first line) to 3 (the summary).
struct Offsets {
    const char* name;
    int first, last;
};
constexpr Offsets kOffsets[] = {{"FirstLineAndQuestion1", 0, 1}, {"Question2", 2, 2}, {"Summary", 3, 3}};

// Where record `index` begins in the file of a layout.
std::size_t recordStart(const Layout& layout, int index)
{
    const std::size_t answer = layout.questionLength + 85;
    return index == 0 ? 0 : kFirstLine + answer * static_cast<std::size_t>(std::min(index - 1, 2));
}

struct Row {
    Layout layout;
    Failure failure;
    Offsets offsets;
};

// A row's name: "Questions215_ENOSPC_Question2".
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

// At every offset of the row's records: each question once with its answer, the summary
// once, and the journal takes the pupil's run as finished.
TEST_P(RecordFaults, EveryOffsetLeavesEachRecordOnce)
{
    const Row& row = GetParam();
    const TestFile test = layout(row.layout.questionLength);
    const QuizRun reference = referenceRun(test);
    const auto parsed = journal::parseResults(reference.bytes, journal::Reading::Closed);
    ASSERT_TRUE(parsed.results && parsed.results->summary) << parsed.whyNot;
    const std::size_t from = recordStart(row.layout, row.offsets.first);
    const std::size_t to = row.offsets.last == 3 ? reference.bytes.size()
                                                 : recordStart(row.layout, row.offsets.last + 1);
    ASSERT_LT(from, to);
    for (std::size_t room = from; room < to; ++room) {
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

// The record layout the rows' comments describe: each click's records in the file once the
// click is over.
TEST(RecordFaultLayout, RecordsGoOutWhereTheRowsSay)
{
    for (const Layout& shape : kLayouts) {
        SCOPED_TRACE(shape.name);
        const QuizRun run = referenceRun(layout(shape.questionLength));
        EXPECT_EQ(run.sizeAfter[1], kFirstLine);
        EXPECT_EQ(run.sizeAfter[2], recordStart(shape, 2));
        EXPECT_EQ(run.sizeAfter[3], recordStart(shape, 3) + kSummary);
        EXPECT_EQ(run.bytes.size(), run.sizeAfter[3]);
    }
    EXPECT_EQ(recordStart(kLayouts[0], 3), 603u);
}

} // namespace
