#include "journal/FolderReader.h"

#include "runtime/Descriptor.h"
#include "runtime/RussianCount.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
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

// How far a read went.
enum class Read { Whole, PastLineLimit, Failed };

// Reads the first `size` bytes, fewer when the file is shorter by now, or as far as the line
// end that passes kMaxResultsLines; Failed with errno. A file that grows meanwhile is not
// followed.
Read readSize(int fd, std::size_t size, std::string& bytes)
{
    // The first block alone at first: a file of many short lines, no results file, is told
    // by it before room is made for the whole file.
    constexpr std::size_t kFirstBlock = std::size_t(64) << 10;
    bytes.clear();
    std::size_t lineEnds = 0;
    while (bytes.size() < size) {
        const std::size_t done = bytes.size();
        const std::size_t want = done == 0 ? std::min(size, kFirstBlock) : size - done;
        bytes.resize(done + want);
        const ssize_t got = ::pread(fd, bytes.data() + done, want, static_cast<off_t>(done));
        bytes.resize(done + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Read::Failed;
        }
        if (got == 0)
            break;
        for (std::size_t lf = bytes.find('\n', done); lf != std::string::npos;
             lf = bytes.find('\n', lf + 1)) {
            if (++lineEnds > kMaxResultsLines) {
                bytes.resize(lf + 1);
                return Read::PastLineLimit;
            }
        }
    }
    return Read::Whole;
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
        const Read read = readSize(fd, static_cast<std::size_t>(before.st_size), file.bytes);
        if (read == Read::Failed) {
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
        // Its first lines tell it is no results file, whatever follows them.
        if (read == Read::PastLineLimit)
            return;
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

constexpr const char* kHiddenReason = "имя начинается с точки: это скрытый файл, а Знаниметр таких не пишет";
std::string tooManyReason()
{
    return "в папке больше " + runtime::counted(kMaxFolderEntries, "файла", "файлов", "файлов")
           + " результатов: прочитаны первые по имени";
}

std::string folderLimitReason()
{
    return "вместе с уже прочитанными файлами результатов больше " + std::to_string(kMaxFolderBytes >> 20)
           + " МиБ: в папке результатов столько не бывает";
}

// The files passed over: named as far as kMaxNamedSkips, then counted by reason.
class PassedOver {
public:
    explicit PassedOver(FolderContents& contents)
        : m_files(contents.files)
    {
    }

    void add(std::string name, std::string why)
    {
        if (m_named < kMaxNamedSkips) {
            ++m_named;
            m_files.push_back(unread(std::move(name), std::move(why)));
        } else {
            ++m_unnamed[std::move(why)];
        }
    }

    // `files` more passed over for `why`, none of them named.
    void count(const std::string& why, std::size_t files)
    {
        if (files > 0)
            m_unnamed[why] += files;
    }

    std::vector<SkipCount> unnamed() const
    {
        std::vector<SkipCount> counts;
        counts.reserve(m_unnamed.size());
        for (const auto& [why, files] : m_unnamed)
            counts.push_back({why, files});
        return counts;
    }

private:
    std::vector<FolderFile>& m_files;
    std::size_t m_named = 0;
    std::map<std::string, std::size_t> m_unnamed;
};

// Keeps `file` in `files` when it was read, is a results file and fits the folder's limit
// beside the `kept` so far; else why not, its bytes dropped.
std::string keepResults(FolderFile file, std::size_t& kept, std::vector<FolderFile>& files)
{
    if (!file.unreadable.empty())
        return std::move(file.unreadable);
    const ParsedResults parsed = parseResults(file.bytes, file.reading);
    if (!parsed.results)
        return notResultsReason(parsed.whyNot);
    const std::string& bytes = file.bytes;
    const std::size_t cost = bytes.size()
                             + kLineCost
                                   * static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    if (kept + cost > kMaxFolderBytes)
        return folderLimitReason();
    kept += cost;
    files.push_back(std::move(file));
    return {};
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

FolderContents readFolder(const std::string& folder, const std::vector<std::string>& skip,
                          const Progress& progress)
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        throw std::system_error(errno, std::generic_category(), folder);
    FolderContents contents;
    PassedOver passedOver(contents);
    // The first kMaxFolderEntries names by their bytes, whatever order the folder lists
    // them in; never more than twice as many held.
    std::vector<std::string> names;
    const auto keepFirst = [&] {
        if (names.size() <= kMaxFolderEntries)
            return;
        std::nth_element(names.begin(), names.begin() + kMaxFolderEntries, names.end());
        for (auto name = names.begin() + kMaxFolderEntries; name != names.end(); ++name)
            passedOver.add(std::move(*name), tooManyReason());
        names.resize(kMaxFolderEntries);
    };
    std::vector<std::string> hidden;
    std::size_t hiddenUnnamed = 0;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || std::find(skip.begin(), skip.end(), name) != skip.end())
            continue;
        if (name.starts_with('.')) {
            // Named last, after the files that may be results.
            if (hidden.size() < kMaxNamedSkips)
                hidden.emplace_back(name);
            else
                ++hiddenUnnamed;
        } else {
            names.emplace_back(name);
            if (names.size() == 2 * kMaxFolderEntries)
                keepFirst();
        }
        errno = 0;
    }
    if (errno != 0)
        throw std::system_error(errno, std::generic_category(), folder);
    keepFirst();
    // In order of name: which results the folder's limit keeps does not hang on the listing.
    std::sort(names.begin(), names.end());

    const int dirFd = ::dirfd(dir.get());
    std::size_t kept = 0; // what the results kept so far count
    for (std::size_t done = 0; done < names.size(); ++done) {
        std::string& name = names[done];
        struct stat status {};
        std::string why;
        // The entry itself, never what a link points at; only a regular file is opened.
        if (::fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            why = errorText(errno);
        else if (why = whyNotRead(status);
                 why.empty() && kept + static_cast<std::size_t>(status.st_size) > kMaxFolderBytes)
            why = folderLimitReason();
        if (why.empty()) {
            // Without blocking, should a FIFO have taken the name meanwhile.
            const Descriptor fd(
                ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            if (fd.get() < 0)
                why = errno == ELOOP ? kLinkReason : errorText(errno);
            else
                why = keepResults(readOpened(fd.get(), name, &status), kept, contents.files);
        }
        if (!why.empty())
            passedOver.add(std::move(name), std::move(why));
        if (progress)
            progress(done + 1, names.size());
    }
    for (std::string& name : hidden)
        passedOver.add(std::move(name), kHiddenReason);
    passedOver.count(kHiddenReason, hiddenUnnamed);
    contents.unnamed = passedOver.unnamed();
    return contents;
}

} // namespace journal
