// The runtime's I/O errors: the exception EInOutError, its messages, and the mapping of
// the operating system's errno values to the error numbers the program reports.
#pragma once

#include <stdexcept>
#include <string>

namespace runtime {

// The error numbers the program reports, the platform's: the operating system's below
// 100, the runtime's own checks from 100 on.
enum IoErrorCode : int {
    kFileNotFound = 2,
    kInvalidFilename = 3, // the path's folder is missing, or the name is none
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kNotEnoughMemory = 8,
    kBadUnit = 20,
    kWriteFault = 29,
    kReadFault = 30,
    kGeneralFailure = 31,   // shown only by number: never a misleading message
    kSharingViolation = 32, // another program, or this one, holds the file
    kLockViolation = 33,
    kFileExists = 80,
    kBrokenPipe = 109,
    kDiskFull = 112,
    kInvalidName = 123, // the name holds what a file name may not
    kFileTooLarge = 223,
    kCannotResolveFilename = 1921,
    kReadBeyondEndOfFile = 100,
    kDiskFullOfRuntime = 101,
    kFileNotOpen = 103,          // a file that is not open is closed
    kFileNotOpenForInput = 104,  // a file not open for input is read
    kFileNotOpenForOutput = 105, // a file not open for output is written
    kInvalidNumericInput = 106,  // a number read from a file is malformed
};

// What a failed system call was doing; a few errno values mean different things for each.
enum class IoOperation { Open, Create, Read, Write };

// The platform's number for a failed system call's errno.
IoErrorCode ioErrorFromErrno(int errnoValue, IoOperation operation);

// The message shown for an error number: "File not found", ..., "I/O error %d" for the rest.
std::string ioErrorMessage(int errorCode);

// Raised by the I/O check of every file operation; what() is ioErrorMessage(errorCode()).
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int errorCode);
    int errorCode() const noexcept { return m_errorCode; }

private:
    int m_errorCode;
};

} // namespace runtime
