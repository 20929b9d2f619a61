#include "runtime/WholeFile.h"

#include "runtime/SystemCalls.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <random>
#include <stdio.h> // renameat2
#include <sys/stat.h>
#include <unistd.h>

namespace runtime {
namespace {

// Tries of a fresh random name before giving up; each has 64 random bits.
constexpr int kNameTries = 16;

// A name of the folder's own that nobody can have foreseen: ".TARGET.XXXXXXXXXXXXXXXX".
std::string randomName(const std::string& target)
{
    static constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::random_device device;
    std::uint64_t bits = (std::uint64_t(device()) << 32) ^ device();
    // The target's part is cut so the whole stays a valid name.
    std::string name = "." + target.substr(0, 200) + ".";
    for (int i = 0; i < 16; ++i, bits >>= 4)
        name += kHex[bits & 15];
    return name;
}

std::string procPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Whether `group` is this user's own: its primary group, of its name, with no other members.
bool isOwnGroup(gid_t group)
{
    std::string buffer(16384, '\0');
    struct passwd user {};
    struct passwd* foundUser = nullptr;
    if (::getpwuid_r(::geteuid(), &user, buffer.data(), buffer.size() / 2, &foundUser) != 0 || !foundUser
        || user.pw_gid != group)
        return false;
    struct group entry {};
    struct group* foundGroup = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data() + buffer.size() / 2, buffer.size() / 2, &foundGroup) != 0
        || !foundGroup)
        return false;
    return std::string_view(entry.gr_name) == user.pw_name && (!entry.gr_mem || !entry.gr_mem[0]);
}

} // namespace

bool othersMayReplaceFilesIn(int folder)
{
    struct stat status {};
    if (::fstat(folder, &status) != 0)
        return false;
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        return true;
    if (status.st_mode & S_ISVTX)
        return false;
    return (status.st_mode & S_IWOTH) || ((status.st_mode & S_IWGRP) && !isOwnGroup(status.st_gid));
}

mode_t lessTheUmask(mode_t mode)
{
    // The kernel tells it since Linux 4.7; elsewhere it is set back at once.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned int mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return mode & ~static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mode & ~mask;
}

NewFile::NewFile(const std::string& path, mode_t mode)
    : m_mode(mode)
{
    const std::size_t slash = path.rfind('/');
    m_target = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (m_target.empty() || m_target == "." || m_target == "..") {
        m_error = EISDIR;
        return;
    }
    m_folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        m_error = errno;
        return;
    }
    begin();
}

NewFile::NewFile(int folder, const std::string& name, mode_t mode)
    : m_target(name)
    , m_mode(mode)
{
    if (m_target.empty() || m_target == "." || m_target == "..") {
        m_error = EISDIR;
        return;
    }
    if (m_target.find('/') != std::string::npos) { // a path, not a name in the folder
        m_error = EINVAL;
        return;
    }
    m_folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (m_folder < 0) {
        m_error = errno;
        return;
    }
    begin();
}

void NewFile::begin()
{
    // A file without a name cannot be reached by anyone else until it is linked in.
    m_fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        return;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        fail(errno);
        return;
    }
    // Where the file system has no unnamed files: a name made exclusively, never a link.
    for (int attempt = 0; attempt < kNameTries && m_fd < 0; ++attempt) {
        const std::string name = randomName(m_target);
        m_fd = ::openat(m_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            m_temporary = name;
        else if (errno != EEXIST) {
            fail(errno);
            return;
        }
    }
    if (m_fd < 0)
        fail(EEXIST);
}

NewFile::~NewFile()
{
    discard();
    if (m_folder >= 0)
        ::close(m_folder);
}

std::string NewFile::writablePath() const
{
    return m_fd >= 0 ? procPath(m_fd) : std::string();
}

int NewFile::write(std::string_view bytes)
{
    if (m_error != 0)
        return m_error;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = systemCalls().write(m_fd, bytes.data() + done, bytes.size() - done);
        if (written > 0)
            done += static_cast<std::size_t>(written);
        else if (written == 0)
            return fail(ENOSPC);
        else if (errno != EINTR)
            return fail(errno);
    }
    return 0;
}

int NewFile::commit()
{
    return finish(0);
}

int NewFile::commitAsNew()
{
    return finish(RENAME_NOREPLACE);
}

int NewFile::finish(unsigned int renameFlags)
{
    if (m_error != 0)
        return m_error;
    if (::fchmod(m_fd, m_mode) != 0 || ::fsync(m_fd) != 0)
        return fail(errno);
    // An unnamed file gets a random name first: a link cannot replace an existing name.
    for (int attempt = 0; attempt < kNameTries && m_temporary.empty(); ++attempt) {
        const std::string name = randomName(m_target);
        int linked = ::linkat(AT_FDCWD, procPath(m_fd).c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) // no /proc; this form needs a privilege
            linked = ::linkat(m_fd, "", m_folder, name.c_str(), AT_EMPTY_PATH);
        if (linked == 0)
            m_temporary = name;
        else if (errno != EEXIST)
            return fail(errno);
    }
    if (m_temporary.empty())
        return fail(EEXIST);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    if (::renameat2(m_folder, m_temporary.c_str(), m_folder, m_target.c_str(), renameFlags) != 0)
        return fail(errno);
    m_committed = true;
    // The new name itself on the disk too; a file system that cannot is no failure.
    ::fsync(m_folder);
    return 0;
}

int NewFile::fail(int error)
{
    m_error = error;
    discard();
    return error;
}

void NewFile::discard() noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty() && !m_committed)
        ::unlinkat(m_folder, m_temporary.c_str(), 0);
    m_temporary.clear();
}

int writeWholeFile(const std::string& path, std::string_view bytes, mode_t mode)
{
    NewFile file(path, mode);
    if (const int error = file.write(bytes))
        return error;
    return file.commit();
}

} // namespace runtime
