// The system calls under the text files, behind a table that tests may change to make a
// call fail the way a real disk or file system would.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace runtime {

struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    int (*close)(int fd);
    int (*fstat)(int fd, struct stat* status);
    // fcntl with a lock command (F_OFD_SETLK, F_OFD_GETLK).
    int (*lock)(int fd, int command, struct flock* lock);
    // rename that fails with EEXIST instead of replacing `to` (renameat2, RENAME_NOREPLACE).
    int (*renameNoReplace)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);
    int (*unlink)(const char* path);
    // lseek; SEEK_DATA finds where a file's holes end.
    off_t (*seek)(int fd, off_t offset, int whence);
    // ftruncate: cuts a file back to `length` bytes.
    int (*truncate)(int fd, off_t length);
    // fsync: what was written is on the disk.
    int (*sync)(int fd);
    // pread: reads at `offset` without moving the file's position.
    ssize_t (*readAt)(int fd, void* buffer, size_t count, off_t offset);
};

// The table in use; it starts with the real calls.
SystemCalls& systemCalls();

// The real calls, for a test to restore or wrap.
const SystemCalls& realSystemCalls();

} // namespace runtime
