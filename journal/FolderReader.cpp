#include "journal/FolderReader.h"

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

class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const noexcept { return m_fd; }

private:
    int m_fd;
};

// Why a file could not be read, in words a teacher knows.
std::string errorText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return "нет права читать этот файл";
    case ELOOP: return "это ссылка на другой файл";
    case ENOENT: return "файл удалён, пока журнал составлялся";
    case EIO: return "ошибка чтения с диска";
    case EMFILE:
    case ENFILE:
    case ENOMEM: return "не хватило памяти";
    default: return std::string("не прочитан: ") + std::strerror(error);
    }
}

bool sameState(const struct stat& before, const struct stat& after)
{
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec
           && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec && before.st_ino == after.st_ino;
}

// Reads from the start to the end of the file; false with errno on failure.
bool readAll(int fd, std::size_t sizeHint, std::string& bytes)
{
    bytes.resize(std::max<std::size_t>(sizeHint + 1, 256));
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(done));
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
    FolderFile file;
    file.name = std::move(name);
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        file.unreadable = errorText(errno);
        return file;
    }
    if (!S_ISREG(before.st_mode)) {
        file.unreadable = S_ISDIR(before.st_mode) ? "это папка" : "это не обычный файл, а устройство или канал";
        return file;
    }
    // A few attempts; a file that keeps changing without a lock is taken as it was last read.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!readAll(fd, static_cast<std::size_t>(before.st_size), file.bytes)) {
            file.unreadable = errorText(errno);
            return file;
        }
        // After the bytes: a writer that began while they were read holds its lock by now.
        file.reading = isBeingWritten(fd) ? Reading::BeingWritten : Reading::Closed;
        struct stat after {};
        if (::fstat(fd, &after) != 0) {
            file.unreadable = errorText(errno);
            return file;
        }
        file.modified = after.st_mtim;
        if (file.reading == Reading::BeingWritten
            || (sameState(before, after)
                && static_cast<std::size_t>(after.st_size) == file.bytes.size()))
            break;
        before = after;
    }
    file.born = birthTime(fd);
    return file;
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
        if (name != "." && name != ".." && std::find(skip.begin(), skip.end(), name) == skip.end())
            names.emplace_back(name);
    }
    if (errno != 0)
        throw std::system_error(errno, std::generic_category(), folder);

    const int dirFd = ::dirfd(dir.get());
    std::vector<FolderFile> files;
    files.reserve(names.size());
    for (std::string& name : names) {
        // Without blocking: a FIFO must not wait for a writer.
        const Descriptor fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (fd.get() < 0) {
            FolderFile file;
            file.name = std::move(name);
            file.unreadable = errorText(errno);
            files.push_back(std::move(file));
        } else {
            files.push_back(readOpenFile(fd.get(), std::move(name)));
        }
        if (progress)
            progress(files.size(), names.size());
    }
    return files;
}

} // namespace journal
