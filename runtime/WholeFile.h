// A file written whole or not at all, safely in a folder where others may have left names.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace runtime {

// A file that will replace `path` once it is committed. It is created new in the target's
// folder (without a name where the file system allows, else under a random name made
// exclusively), so no name already there is opened: a link, a FIFO or a file planted under
// the target's name or any other is never written through, only replaced at the commit.
// Not committed, it leaves nothing behind.
class NewFile {
public:
    // `mode` is the file's mode once committed, whatever the umask.
    NewFile(const std::string& path, mode_t mode);
    // The same for the file `name` in the open folder `folder` (kept open on a copy of the
    // descriptor): the file goes into that folder whatever its path comes to name meanwhile.
    NewFile(int folder, const std::string& name, mode_t mode);
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    // 0, or the errno of why the file could not be begun (nothing else then works).
    int error() const noexcept { return m_error; }

    // A name by which the new file itself can be opened for writing, for a library that
    // writes to a file name: it reaches this file even if someone renames or replaces names
    // in the folder meanwhile.
    std::string writablePath() const;

    // Appends `bytes` at the end of what was written; 0 or the errno. A write that makes
    // no progress is an error (ENOSPC), not a reason to try for ever.
    int write(std::string_view bytes);

    // Flushes the file to the disk and renames it over the target: readers see the old
    // file or the new one whole. 0 or the errno; after a failure nothing is left behind.
    int commit();
    // The same, but only where the target's name is free: EEXIST, with nothing left behind,
    // when a file of that name is there by then.
    int commitAsNew();

private:
    void begin();
    int finish(unsigned int renameFlags);
    int fail(int error);
    void discard() noexcept;

    std::string m_target;    // the target's name in its folder
    std::string m_temporary; // the new file's name in the folder, while it has one
    int m_folder = -1;
    int m_fd = -1;
    mode_t m_mode;
    int m_error = 0;
    bool m_committed = false;
};

// Whether users other than this one (and root) may remove or rename files in the open
// folder `folder`, so that a file written there could be replaced behind its writer's back:
// the folder is another's, or others may write in it and it is not sticky (as /tmp is). A
// group of this user's own is not "others". False when the folder cannot be looked at:
// writing will say.
bool othersMayReplaceFilesIn(int folder);

// `mode` less this process's umask, as a file created with it gets it. The umask is read from
// the kernel, not changed, so other threads creating files meanwhile are not affected; only
// where /proc does not tell it is it set and set back at once.
mode_t lessTheUmask(mode_t mode);

// Writes `bytes` as `path` through a NewFile. Returns 0, or the errno of the failure with
// nothing left behind and the old file, if any, as it was.
int writeWholeFile(const std::string& path, std::string_view bytes, mode_t mode);

} // namespace runtime
