#include "runtime/FolderPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runtime {
namespace {

bool ownedByThisUser(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && status.st_uid == ::geteuid();
}

} // namespace

OpenedFolder openFolderWithoutLinks(const std::filesystem::path& folder)
{
    OpenedFolder opened;
    opened.failedAt = folder.root_path();
    if (!folder.is_absolute()) {
        opened.error = EINVAL;
        return opened;
    }
    // O_PATH: a folder on the way need not be readable, only searchable.
    Descriptor at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (at.get() < 0) {
        opened.error = errno;
        return opened;
    }
    bool own = ownedByThisUser(at.get());
    for (const std::filesystem::path& name : folder.relative_path()) {
        if (name.empty())
            continue;
        opened.failedAt /= name;
        const int fd = ::openat(at.get(), name.c_str(),
                                O_PATH | O_DIRECTORY | O_CLOEXEC | (own ? O_NOFOLLOW : 0));
        if (fd < 0) {
            opened.error = errno;
            // With O_NOFOLLOW a link is "not a folder" to O_DIRECTORY.
            struct stat status {};
            if (own && (opened.error == ENOTDIR || opened.error == ELOOP)
                && ::fstatat(at.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(status.st_mode))
                opened.error = ELOOP;
            return opened;
        }
        at = Descriptor(fd);
        own = own || ownedByThisUser(at.get());
    }
    // The folder itself for reading: it is synced once a file is renamed in.
    opened.folder = Descriptor(::openat(at.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.folder.get() < 0)
        opened.error = errno;
    return opened;
}

} // namespace runtime
