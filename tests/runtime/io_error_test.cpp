#include "runtime/IoError.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

using runtime::IoOperation;

TEST(IoError, ErrnoMapsToThePlatformsNumbers)
{
    struct Case {
        int errnoValue;
        IoOperation operation;
        int expected;
    };
    const Case cases[] = {
        {ENOENT, IoOperation::Open, 2},   {ENOENT, IoOperation::Create, 3},
        {ENOTDIR, IoOperation::Create, 3}, {ENAMETOOLONG, IoOperation::Open, 3},
        {EACCES, IoOperation::Create, 5}, {EPERM, IoOperation::Create, 5},
        {EROFS, IoOperation::Create, 5},  {EISDIR, IoOperation::Create, 5},
        {EMFILE, IoOperation::Open, 4},   {ENFILE, IoOperation::Create, 4},
        {ENOSPC, IoOperation::Write, 112}, {EDQUOT, IoOperation::Write, 112},
        {ETXTBSY, IoOperation::Create, 32}, {EBUSY, IoOperation::Create, 32},
        {EIO, IoOperation::Write, 29},    {EIO, IoOperation::Read, 30},
        {EILSEQ, IoOperation::Create, 123},
        {EOWNERDEAD, IoOperation::Write, 31}, // unknown: a number with no message of its own
    };
    for (const Case& c : cases)
        EXPECT_EQ(runtime::ioErrorFromErrno(c.errnoValue, c.operation), c.expected)
            << "errno " << c.errnoValue;
}

TEST(IoError, MessagesByNumber)
{
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},      {3, "Invalid filename"},
        {4, "Too many open files"}, {5, "File access denied"},
        {100, "Read beyond end of file"}, {101, "Disk full"},
        {106, "Invalid numeric input"}, {104, "I/O error 104"},
        {112, "I/O error 112"},     {31, "I/O error 31"},
    };
    for (const auto& [number, message] : cases) {
        EXPECT_EQ(runtime::ioErrorMessage(number), message);
        const runtime::EInOutError error(number);
        EXPECT_STREQ(error.what(), message);
        EXPECT_EQ(error.errorCode(), number);
    }
}

} // namespace
