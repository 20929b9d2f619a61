/*
 * Lets a test put its own functions in place of the system calls that go through the table
 * runtime::systemCalls(). Each setter keeps the test's callable in a global and points one table
 * entry at a plain hook, which passes its arguments on to that callable. Entries not set keep what
 * they had. The table and the globals are shared by the whole process, so two objects alive
 * together would overwrite each other's calls, and the first to go would remove both sets.
 */
#include "tests/support/SystemCallFaults.h"

#include <cerrno>
#include <unistd.h>

namespace testing_support {
namespace {

// Empty until the matching setter runs; a hook may be called only while its callable is set.
SystemCallFaults::OpenCall g_open;
SystemCallFaults::WriteCall g_write;
SystemCallFaults::ReadCall g_read;
SystemCallFaults::CloseCall g_close;
SystemCallFaults::LockCall g_lock;
SystemCallFaults::RenameCall g_rename;
SystemCallFaults::RenameCall g_link;
SystemCallFaults::UnlinkCall g_unlink;
SystemCallFaults::TruncateCall g_truncate;
SystemCallFaults::SyncCall g_sync;

int openHook(const char* path, int flags, mode_t mode)
{
    return g_open(path, flags, mode);
}
ssize_t writeHook(int fd, const void* buffer, size_t count)
{
    return g_write(fd, buffer, count);
}
ssize_t readHook(int fd, void* buffer, size_t count)
{
    return g_read(fd, buffer, count);
}
int closeHook(int fd)
{
    return g_close(fd);
}
int lockHook(int fd, int command, struct flock* lock)
{
    return g_lock(fd, command, lock);
}
int renameHook(const char* from, const char* to)
{
    return g_rename(from, to);
}
int linkHook(const char* from, const char* to)
{
    return g_link(from, to);
}
int unlinkHook(const char* path)
{
    return g_unlink(path);
}
int truncateHook(int fd, off_t length)
{
    return g_truncate(fd, length);
}
int syncHook(int fd)
{
    return g_sync(fd);
}

} // namespace

SystemCallFaults::SystemCallFaults() = default;

// The real calls come back before the callables are emptied, so the table never points at a hook
// with nothing behind it. The whole table is restored, whichever entries were changed.
SystemCallFaults::~SystemCallFaults()
{
    runtime::systemCalls() = runtime::realSystemCalls();
    g_open = nullptr;
    g_write = nullptr;
    g_read = nullptr;
    g_close = nullptr;
    g_lock = nullptr;
    g_rename = nullptr;
    g_link = nullptr;
    g_unlink = nullptr;
    g_truncate = nullptr;
    g_sync = nullptr;
}

// The callable is stored before the hook is installed, so the hook never finds it empty. A second
// call replaces the first; the other setters work alike.
void SystemCallFaults::onOpen(OpenCall call)
{
    g_open = std::move(call);
    runtime::systemCalls().open = openHook;
}

void SystemCallFaults::onWrite(WriteCall call)
{
    g_write = std::move(call);
    runtime::systemCalls().write = writeHook;
}

void SystemCallFaults::onRead(ReadCall call)
{
    g_read = std::move(call);
    runtime::systemCalls().read = readHook;
}

void SystemCallFaults::onClose(CloseCall call)
{
    g_close = std::move(call);
    runtime::systemCalls().close = closeHook;
}

void SystemCallFaults::onLock(LockCall call)
{
    g_lock = std::move(call);
    runtime::systemCalls().lock = lockHook;
}

// Takes the place of the rename that does not replace an existing target.
void SystemCallFaults::onRename(RenameCall call)
{
    g_rename = std::move(call);
    runtime::systemCalls().renameNoReplace = renameHook;
}

void SystemCallFaults::onLink(RenameCall call)
{
    g_link = std::move(call);
    runtime::systemCalls().link = linkHook;
}

void SystemCallFaults::onUnlink(UnlinkCall call)
{
    g_unlink = std::move(call);
    runtime::systemCalls().unlink = unlinkHook;
}

void SystemCallFaults::onTruncate(TruncateCall call)
{
    g_truncate = std::move(call);
    runtime::systemCalls().truncate = truncateHook;
}

void SystemCallFaults::onSync(SyncCall call)
{
    g_sync = std::move(call);
    runtime::systemCalls().sync = syncHook;
}

// Opens nothing: the caller sees -1 and the given errno each time.
SystemCallFaults::OpenCall SystemCallFaults::failOpen(int errnoValue)
{
    return [errnoValue](const char*, int, mode_t) {
        errno = errnoValue;
        return -1;
    };
}

SystemCallFaults::WriteCall SystemCallFaults::failWrite(int errnoValue)
{
    return [errnoValue](int, const void*, size_t) -> ssize_t {
        errno = errnoValue;
        return -1;
    };
}

SystemCallFaults::ReadCall SystemCallFaults::failRead(int errnoValue)
{
    return [errnoValue](int, void*, size_t) -> ssize_t {
        errno = errnoValue;
        return -1;
    };
}

// Really reads, and adds the bytes got to `total`, which must outlive the callable. Reads
// returning 100, 20, 0 and -1 add 120.
SystemCallFaults::ReadCall SystemCallFaults::countRead(std::size_t& total)
{
    return [&total](int fd, void* buffer, size_t count) {
        // Through systemCalls() this would come back to the hook without end.
        const ssize_t got = runtime::realSystemCalls().read(fd, buffer, count);
        total += got > 0 ? static_cast<std::size_t>(got) : 0;
        return got;
    };
}

// The descriptor is really closed, so the reported failure leaks nothing. errno is set afterwards
// because close may change it.
SystemCallFaults::CloseCall SystemCallFaults::failClose(int errnoValue)
{
    return [errnoValue](int fd) {
        ::close(fd);
        errno = errnoValue;
        return -1;
    };
}

} // namespace testing_support
