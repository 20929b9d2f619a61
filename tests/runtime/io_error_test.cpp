/*
 * Pins two tables: from errno and the operation under way to an error number, and from that number
 * to the text shown. The exception is checked along with the second table, since it must carry
 * both the number and the same text. Six numbers in the second table, such as kFileNotOpen and
 * kReadBeyondEndOfFile, have no errno row in the first.
 */
#include "runtime/IoError.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

using namespace runtime;

// The operation matters as well as errno: ENOENT is kFileNotFound on Open but kInvalidFilename on
// Create, and EIO divides into kReadFault and kWriteFault. Several errno values may share a
// number, as ENOSPC and EDQUOT do. A change to the mapping has to keep both distinctions.
TEST(IoError, ErrnoMapsToThePlatformsNumbers)
{
    struct Case {
        int errnoValue;
        IoOperation operation;
        IoErrorCode expected;
    };
    const Case cases[] = {
        {ENOENT, IoOperation::Open, kFileNotFound},
        {ENOENT, IoOperation::Create, kInvalidFilename},
        {ENOTDIR, IoOperation::Create, kInvalidFilename},
        {ENAMETOOLONG, IoOperation::Open, kInvalidFilename},
        {EACCES, IoOperation::Create, kAccessDenied},
        {EPERM, IoOperation::Create, kAccessDenied},
        {EROFS, IoOperation::Create, kAccessDenied},
        {EISDIR, IoOperation::Create, kAccessDenied},
        {EMFILE, IoOperation::Open, kTooManyOpenFiles},
        {ENFILE, IoOperation::Create, kTooManyOpenFiles},
        {ENOSPC, IoOperation::Write, kDiskFull},
        {EDQUOT, IoOperation::Write, kDiskFull},
        {ETXTBSY, IoOperation::Create, kSharingViolation},
        {EBUSY, IoOperation::Create, kSharingViolation},
        {EIO, IoOperation::Write, kWriteFault},
        {EIO, IoOperation::Read, kReadFault},
        {EAGAIN, IoOperation::Create, kLockViolation},
        {EBADF, IoOperation::Read, kInvalidHandle},
        {ENOMEM, IoOperation::Read, kNotEnoughMemory},
        {EEXIST, IoOperation::Create, kFileExists},
        {EPIPE, IoOperation::Write, kBrokenPipe},
        {EFBIG, IoOperation::Write, kFileTooLarge},
        {EILSEQ, IoOperation::Create, kInvalidName},
        {EINVAL, IoOperation::Open, kInvalidName},
        {ELOOP, IoOperation::Open, kCannotResolveFilename},
        {ENXIO, IoOperation::Open, kBadUnit},
        {ENODEV, IoOperation::Open, kBadUnit},
        {EOWNERDEAD, IoOperation::Write, kGeneralFailure}, // any other
    };
    // The message names only errno, so for a value listed twice, such as ENOENT or EIO, the
    // expected number tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(ioErrorFromErrno(c.errnoValue, c.operation), c.expected) << "errno " << c.errnoValue;
}

// The numbers as the person sees them: a message of its own, or the number itself.
TEST(IoError, MessagesByNumber)
{
    // Seven numbers have wording of their own and the others fall back to "I/O error N". The two
    // disk-full codes differ here: kDiskFullOfRuntime reads "Disk full", while kDiskFull reads
    // "I/O error 112".
    const std::pair<IoErrorCode, const char*> cases[] = {
        {kFileNotFound, "File not found"},
        {kInvalidFilename, "Invalid filename"},
        {kTooManyOpenFiles, "Too many open files"},
        {kAccessDenied, "File access denied"},
        {kReadBeyondEndOfFile, "Read beyond end of file"},
        {kDiskFullOfRuntime, "Disk full"},
        {kInvalidNumericInput, "Invalid numeric input"},
        {kInvalidHandle, "I/O error 6"},
        {kNotEnoughMemory, "I/O error 8"},
        {kBadUnit, "I/O error 20"},
        {kWriteFault, "I/O error 29"},
        {kReadFault, "I/O error 30"},
        {kGeneralFailure, "I/O error 31"},
        {kSharingViolation, "I/O error 32"},
        {kLockViolation, "I/O error 33"},
        {kFileExists, "I/O error 80"},
        {kBrokenPipe, "I/O error 109"},
        {kDiskFull, "I/O error 112"},
        {kInvalidName, "I/O error 123"},
        {kFileTooLarge, "I/O error 223"},
        {kCannotResolveFilename, "I/O error 1921"},
        {kFileNotOpen, "I/O error 103"},
        {kFileNotOpenForInput, "I/O error 104"},
        {kFileNotOpenForOutput, "I/O error 105"},
    };
    for (const auto& [number, message] : cases) {
        EXPECT_EQ(ioErrorMessage(number), message);
        const EInOutError error(number);
        // what() returns a C string, so the characters are compared; EXPECT_EQ on two such
        // pointers would compare addresses.
        EXPECT_STREQ(error.what(), message);
        EXPECT_EQ(error.errorCode(), number);
    }
}

} // namespace
