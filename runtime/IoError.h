// The runtime's I/O errors: the exception EInOutError, its messages, and the mapping of
// the operating system's errno values to the error numbers the program reports.
#pragma once

#include <stdexcept>
#include <string>

namespace runtime {

// Error numbers of the runtime's own checks.
inline constexpr int kFileNotOpen = 103;          // a file that is not open is closed
inline constexpr int kFileNotOpenForInput = 104;  // a file not open for input is read
inline constexpr int kFileNotOpenForOutput = 105; // a file not open for output is written
inline constexpr int kInvalidNumericInput = 106;  // a number read from a file is malformed
inline constexpr int kInvalidFilename = 3;
inline constexpr int kSharingViolation = 32; // another program, or this one, holds the file

// What a failed system call was doing; a few errno values mean different things for each.
enum class IoOperation { Open, Create, Read, Write };

// The platform's number for a failed system call's errno.
int ioErrorFromErrno(int errnoValue, IoOperation operation);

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
