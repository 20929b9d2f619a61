#include "journal/FolderReader.h"

#include "runtime/Descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace journal {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

using runtime::Descriptor;

constexpr const char* kLinkReason =
    "это символическая ссылка: она может вести к чужому файлу, поэтому не читается";

// Why a file could not be read, in words a teacher knows.
std::string errorText(int error)
{
    // clang-format off
    switch (error) {
    case EACCES:
    case EPERM: return "нет права читать этот файл";
    case ELOOP: return kLinkReason;
    case ENOENT: return "файл удалён, пока журнал составлялся";
    case EIO: return "ошибка чтения с диска";
    case EMFILE:
    case ENFILE:
    case ENOMEM: return "не хватило памяти";
    default: return std::string("не прочитан: ") + std::strerror(error);
    }
    // clang-format on
}

bool sameState(const struct stat& before, const struct stat& after)
{
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec
           && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec && before.st_ino == after.st_ino;
}

// Reads the first `size` bytes, fewer when the file is shorter by now; false with errno on
// failure. A file that grows meanwhile is not followed.
bool readSize(int fd, std::size_t size, std::string& bytes)
{
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

FolderFile unread(std::string name, std::string why)
{
    FolderFile file;
    file.name = std::move(name);
    file.unreadable = std::move(why);
    return file;
}

std::string sizeReason(std::size_t limit)
{
    return "больше " + std::to_string(limit >> 20) + " МиБ, а файл результатов не бывает таким большим";
}

// Why a file of this status is not read, or nothing.
std::string whyNotRead(const struct stat& status)
{
    if (S_ISLNK(status.st_mode))
        return kLinkReason;
    if (S_ISDIR(status.st_mode))
        return "это папка";
    if (!S_ISREG(status.st_mode))
        return "это не обычный файл, а устройство или канал";
    if (static_cast<std::uintmax_t>(status.st_size) > kMaxResultsFileSize)
        return sizeReason(kMaxResultsFileSize);
    return {};
}

// Reads the regular file `fd` of status `before` into `file`.
void readRegular(int fd, struct stat before, FolderFile& file)
{
    file.born = birthTime(fd);
    // A few attempts; a file that keeps changing without a lock is taken as it was last read.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!readSize(fd, static_cast<std::size_t>(before.st_size), file.bytes)) {
            file.unreadable = errorText(errno);
            return;
        }
        // After the bytes: a writer that began while they were read holds its lock by now.
        file.reading = isBeingWritten(fd) ? Reading::BeingWritten : Reading::Closed;
        struct stat after {};
        if (::fstat(fd, &after) != 0) {
            file.unreadable = errorText(errno);
            return;
        }
        file.modified = after.st_mtim;
        if (file.reading == Reading::BeingWritten
            || (sameState(before, after) && static_cast<std::size_t>(after.st_size) == file.bytes.size()))
            return;
        if (file.unreadable = whyNotRead(after); !file.unreadable.empty())
            return;
        before = after;
    }
}

// `fd` read as readOpenFile says; `seen`, when given, is what the folder's entry was before
// it was opened, and the open file must still be it.
FolderFile readOpened(int fd, std::string name, const struct stat* seen)
{
    FolderFile file;
    file.name = std::move(name);
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        file.unreadable = errorText(errno);
    else if (seen && (status.st_dev != seen->st_dev || status.st_ino != seen->st_ino))
        file.unreadable = "подменён другим файлом, пока открывался";
    else
        file.unreadable = whyNotRead(status);
    if (!file.unreadable.empty())
        return file;
    file.owner = status.st_uid;
    try {
        readRegular(fd, status, file);
    } catch (const std::bad_alloc&) {
        file.unreadable = "не хватило памяти, чтобы прочитать";
    }
    if (!file.unreadable.empty())
        file.bytes = {};
    return file;
}

} // namespace

std::optional<std::timespec> birthTime(int fd)
{
    struct statx times {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BTIME, &times) != 0
        || (times.stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    return std::timespec{static_cast<std::time_t>(times.stx_btime.tv_sec),
                         static_cast<long>(times.stx_btime.tv_nsec)};
}

bool isBeingWritten(int fd)
{
    struct flock lock {};
    // A read lock conflicts with write locks only.
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    // Where locks cannot be asked about, the file's own form still tells a cut one.
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type == F_WRLCK;
}

FolderFile readOpenFile(int fd, std::string name)
{
    return readOpened(fd, std::move(name), nullptr);
}

std::vector<FolderFile> readFolder(const std::string& folder, const std::vector<std::string>& skip,
                                   const Progress& progress)
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        throw std::system_error(errno, std::generic_category(), folder);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || std::find(skip.begin(), skip.end(), name) != skip.end())
            continue;
        if (names.size() == kMaxFolderEntries)
            throw TooManyFiles("more than " + std::to_string(kMaxFolderEntries) + " entries in " + folder);
        names.emplace_back(name);
    }
    if (errno != 0)
        throw std::system_error(errno, std::generic_category(), folder);

    const int dirFd = ::dirfd(dir.get());
    std::vector<FolderFile> files;
    files.reserve(names.size());
    std::size_t kept = 0; // what the files read so far count
    for (std::string& name : names) {
        struct stat status {};
        std::string why;
        // The entry itself, never what a link points at; only a regular file is opened.
        if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            why = errorText(errno);
        else if (why = whyNotRead(status);
                 why.empty() && kept + static_cast<std::size_t>(status.st_size) > kMaxFolderBytes)
            why = "вместе с уже прочитанными файлами больше " + std::to_string(kMaxFolderBytes >> 20)
                  + " МиБ: в папке результатов столько не бывает";
        if (why.empty()) {
            // Without blocking, should a FIFO have taken the name meanwhile.
            const Descriptor fd(
                ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            if (fd.get() < 0) {
                files.push_back(unread(std::move(name), errno == ELOOP ? kLinkReason : errorText(errno)));
            } else {
                files.push_back(readOpened(fd.get(), std::move(name), &status));
                const std::string& bytes = files.back().bytes;
                kept += bytes.size()
                        + kLineCost * static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
            }
        } else {
            files.push_back(unread(std::move(name), std::move(why)));
        }
        if (progress)
            progress(files.size(), names.size());
    }
    return files;
}

} // namespace journal
