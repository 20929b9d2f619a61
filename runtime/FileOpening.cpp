#include "runtime/FileOpening.h"

#include "runtime/IoError.h"
#include "runtime/NumberedBackup.h"
#include "runtime/SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace runtime {
namespace {

// What the openings below return for a name they do not take.
constexpr int kNotTaken = -1;

bool isBlank(std::string_view name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return c == ' '; });
}

// An open-file-description lock on the whole file, taken without waiting: shared for
// reading, exclusive for writing. It lasts until the descriptor is closed.
bool lockWholeFile(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return systemCalls().lock(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether a file this process reads, through one of `readingHere`, is `file`.
bool isOpenForReadingHere(std::span<const int> readingHere, const struct stat& file)
{
    return std::any_of(readingHere.begin(), readingHere.end(), [&](int fd) {
        struct stat status {};
        return systemCalls().fstat(fd, &status) == 0 && status.st_dev == file.st_dev
               && status.st_ino == file.st_ino;
    });
}

[[noreturn]] void throwOpenError(const std::string& path, int error)
{
    if (error == ENXIO) // a FIFO that nobody reads, a socket, a device that is not there
        throw EInOutError(kFileNotOpenForOutput);
    struct stat status {};
    if (error == ELOOP && ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        throw EInOutError(kAccessDenied);
    throw EInOutError(ioErrorFromErrno(error, IoOperation::Create));
}

// Opens the empty file `seen` at `path` for writing, locked; kNotTaken when it cannot
// be opened for writing or is no longer empty, with `refusal` set when another program
// replaced or holds it.
int openOwnEmpty(const std::string& path, const struct stat& seen, int& refusal)
{
    const int fd = systemCalls().open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) // made read-only, or gone: it is moved aside like any other, or refused there
        return kNotTaken;
    struct stat status {};
    if (systemCalls().fstat(fd, &status) != 0)
        refusal = ioErrorFromErrno(errno, IoOperation::Create);
    else if (status.st_dev != seen.st_dev || status.st_ino != seen.st_ino || !lockWholeFile(fd, F_WRLCK))
        refusal = kSharingViolation; // replaced meanwhile, or held by another program
    else if (systemCalls().fstat(fd, &status) == 0 && status.st_size == 0)
        return fd;
    // Replaced or held (refused by the caller), or written meanwhile (kept aside).
    systemCalls().close(fd);
    return kNotTaken;
}

// Opens the file under `path` for reading, without following a link nor blocking;
// throws the error of a failure.
int openExisting(const std::string& path)
{
    const int fd = systemCalls().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0 && errno == ENOENT) // another program moved it away since
        throw EInOutError(kSharingViolation);
    if (fd < 0)
        throwOpenError(path, errno);
    return fd;
}

// Creates `path` new, locked for writing; kNotTaken when the name is taken. Throws the
// error of any other failure.
int createNew(const std::string& path)
{
    // Never through a symbolic link, and never group- or other-writable, whatever the
    // umask: no classmate may write into it.
    const int fd = systemCalls().open(
        path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST)
        return kNotTaken;
    if (fd < 0)
        throwOpenError(path, errno);
    if (!lockWholeFile(fd, F_WRLCK)) { // another program opened the new file first
        systemCalls().close(fd);
        throw EInOutError(kSharingViolation);
    }
    return fd;
}

// Moves the file that `heldFd` holds locked, `held` its status, from `path` to its next
// numbered backup, closes `heldFd` and returns a new file at `path`, locked.
int replaceKeepingBackup(const std::string& path, int heldFd, const struct stat& held)
{
    // Each step leaves the earlier file whole under one of its two names: it is moved only
    // while locked and only while `path` still names it, and the new file comes under
    // `path` only where `path` is free.
    int refusal = 0;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        refusal = kSharingViolation; // another program moved it aside meanwhile
    else if (const int error = moveToNumberedBackup(path); error != 0)
        refusal = ioErrorFromErrno(error, IoOperation::Create);
    systemCalls().close(heldFd);
    if (refusal != 0)
        throw EInOutError(refusal);
    const int fd = createNew(path);
    if (fd == kNotTaken) // another program made the name anew meanwhile
        throw EInOutError(kSharingViolation);
    return fd;
}

} // namespace

int openForReading(const std::string& path, std::size_t& size) noexcept
{
    const int fd = systemCalls().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct stat status {};
    // A folder, a FIFO, a socket or a device is not read; nor a file being written.
    if (systemCalls().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !lockWholeFile(fd, F_RDLCK)) {
        systemCalls().close(fd);
        return -1;
    }
    size = static_cast<std::size_t>(status.st_size);
    return fd;
}

int openForWriting(const std::string& path, std::span<const int> readingHere)
{
    if (isBlank(path))
        throw EInOutError(kInvalidFilename);
    if (const int fd = createNew(path); fd != kNotTaken)
        return fd;
    // The name is taken. Nothing changes before the file there is known to be safe to
    // move: read-locked, so that only a quiz still writing it holds it back, never a reader.
    const int held = openExisting(path);
    int refusal = 0;
    struct stat status {};
    if (systemCalls().fstat(held, &status) != 0)
        refusal = ioErrorFromErrno(errno, IoOperation::Create); // NOLINT(bugprone-branch-clone)
    else if (S_ISDIR(status.st_mode))
        refusal = kAccessDenied;
    else if (!S_ISREG(status.st_mode))
        refusal = kFileNotOpenForOutput;
    else if (isOpenForReadingHere(readingHere, status))
        refusal = kSharingViolation;
    else if (status.st_uid == ::geteuid() && status.st_size == 0) {
        // An empty file of this account's own is taken as it is.
        if (const int fd = openOwnEmpty(path, status, refusal); fd != kNotTaken) {
            systemCalls().close(held);
            return fd;
        }
    }
    if (refusal == 0 && !lockWholeFile(held, F_RDLCK)) // a quiz is writing it
        refusal = kSharingViolation;
    else if (refusal == 0 && systemCalls().fstat(held, &status) != 0) // its size now no quiz writes it
        refusal = ioErrorFromErrno(errno, IoOperation::Create);
    if (refusal != 0) {
        systemCalls().close(held);
        throw EInOutError(refusal);
    }
    return replaceKeepingBackup(path, held, status);
}

} // namespace runtime
