#include "runtime/IoError.h"

#include <cerrno>

namespace runtime {

int ioErrorFromErrno(int errnoValue, IoOperation operation)
{
    switch (errnoValue) {
    case ENOENT: // a missing file when opening, a missing folder when creating
        return operation == IoOperation::Create ? 3 : 2;
    case ENOTDIR:      // a part of the path is not a folder
    case ENAMETOOLONG: // ERROR_PATH_NOT_FOUND
        return 3;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: // ERROR_ACCESS_DENIED
        return 5;
    case EMFILE:
    case ENFILE: // ERROR_TOO_MANY_OPEN_FILES
        return 4;
    case ENOSPC:
    case EDQUOT: // ERROR_DISK_FULL
        return 112;
    case ETXTBSY:
    case EBUSY: // ERROR_SHARING_VIOLATION
        return 32;
    case EIO: // ERROR_WRITE_FAULT, ERROR_READ_FAULT
        return operation == IoOperation::Read ? 30 : 29;
    case EAGAIN: // ERROR_LOCK_VIOLATION
        return 33;
    case EBADF: // ERROR_INVALID_HANDLE
        return 6;
    case ENOMEM: // ERROR_NOT_ENOUGH_MEMORY
        return 8;
    case EEXIST: // ERROR_FILE_EXISTS
        return 80;
    case EPIPE: // ERROR_BROKEN_PIPE
        return 109;
    case EFBIG: // ERROR_FILE_TOO_LARGE
        return 223;
    case EILSEQ:
    case EINVAL: // ERROR_INVALID_NAME: the name holds what a file name may not
        return 123;
    case ELOOP: // ERROR_CANT_RESOLVE_FILENAME
        return 1921;
    case ENXIO:
    case ENODEV: // ERROR_BAD_UNIT
        return 20;
    default: // ERROR_GEN_FAILURE: shown as "I/O error 31", never a misleading message
        return 31;
    }
}

std::string ioErrorMessage(int errorCode)
{
    switch (errorCode) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}

EInOutError::EInOutError(int errorCode)
    : std::runtime_error(ioErrorMessage(errorCode))
    , m_errorCode(errorCode)
{
}

} // namespace runtime
