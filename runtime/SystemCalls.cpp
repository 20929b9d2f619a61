/*
 * Fills the table of calls the text files go through; systemCalls() starts as a changeable copy of
 * the constant realSystemCalls().
 */
#include "runtime/SystemCalls.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace runtime {
namespace {

// open() and fcntl() are variadic, so the table's fixed-signature pointers need these wrappers.
int openFile(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

int lockFile(int fd, int command, struct flock* lock)
{
    return ::fcntl(fd, command, lock);
}

int renameWithoutReplacing(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

} // namespace

const SystemCalls& realSystemCalls()
{
    // Entries follow the order of the struct's fields.
    static const SystemCalls calls{
        openFile, ::read,   ::write, ::close,     ::fstat, lockFile, renameWithoutReplacing,
        ::link,   ::unlink, ::lseek, ::ftruncate, ::fsync, ::pread};
    return calls;
}

SystemCalls& systemCalls()
{
    static SystemCalls calls = realSystemCalls();
    return calls;
}

} // namespace runtime
