/*
 * Turns errno values into the program's error numbers, and those numbers into text and an
 * exception. ioErrorFromErrno picks the number from errno and the operation that failed;
 * EInOutError takes a number and gets its text from ioErrorMessage.
 */
#include "runtime/IoError.h"

#include <cerrno>

namespace runtime {

IoErrorCode ioErrorFromErrno(int errnoValue, IoOperation operation)
{
    switch (errnoValue) {
    case ENOENT: // a missing file when opening, a missing folder when creating
        return operation == IoOperation::Create ? kInvalidFilename : kFileNotFound;
    case ENOTDIR: // a part of the path is not a folder
    case ENAMETOOLONG:
        return kInvalidFilename;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return kAccessDenied;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    case ETXTBSY:
    case EBUSY:
        return kSharingViolation;
    // Open and Create count as writing here: only Read gives kReadFault.
    case EIO:
        return operation == IoOperation::Read ? kReadFault : kWriteFault;
    case EAGAIN:
        return kLockViolation;
    case EBADF:
        return kInvalidHandle;
    case ENOMEM:
        return kNotEnoughMemory;
    case EEXIST:
        return kFileExists;
    case EPIPE:
        return kBrokenPipe;
    case EFBIG:
        return kFileTooLarge;
    case EILSEQ:
    case EINVAL:
        return kInvalidName;
    case ELOOP:
        return kCannotResolveFilename;
    case ENXIO:
    case ENODEV:
        return kBadUnit;
    // Errno values not listed share one number, so the errno cannot be recovered from it.
    default:
        return kGeneralFailure;
    }
}

std::string ioErrorMessage(int errorCode)
{
    switch (errorCode) {
    case kFileNotFound:
        return "File not found";
    case kInvalidFilename:
        return "Invalid filename";
    case kTooManyOpenFiles:
        return "Too many open files";
    case kAccessDenied:
        return "File access denied";
    case kReadBeyondEndOfFile:
        return "Read beyond end of file";
    case kDiskFullOfRuntime:
        return "Disk full";
    case kInvalidNumericInput:
        return "Invalid numeric input";
    // Numbers without words of their own end here: kDiskFull (112) reads "I/O error 112", while
    // kDiskFullOfRuntime (101) reads "Disk full".
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}

// The text is built from the parameter, because the base class is constructed before m_errorCode
// is set.
EInOutError::EInOutError(int errorCode)
    : std::runtime_error(ioErrorMessage(errorCode))
    , m_errorCode(errorCode)
{
}

} // namespace runtime
