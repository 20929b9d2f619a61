// Every file of a folder read whole, safely while other programs are still writing some and
// whatever else anyone may have left there: links, devices, FIFOs, huge or growing files.
#pragma once

#include "journal/ResultsFile.h"
#include "journal/SkippedFiles.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace journal {

// A results file is far smaller: a larger one is not read.
inline constexpr std::size_t kMaxResultsFileSize = std::size_t(16) << 20;
// What the results files kept from one folder come to at most; the results beyond are not
// kept. Files that are not results are not counted: they never crowd out those that are.
inline constexpr std::size_t kMaxFolderBytes = std::size_t(64) << 20;
// What the journal keeps of a file grows with its lines as well as its bytes (a few bytes a
// line make a text, an answer counted, a row): each line kept counts as this many bytes more
// toward kMaxFolderBytes, so that many small files of short lines stay within it too.
inline constexpr std::size_t kLineCost = 128;
// The most files of a folder read as results, the first by name: a class has far fewer.
// The rest are passed over, each named.
inline constexpr std::size_t kMaxFolderEntries = 100'000;
// The most files passed over that are named, each with why; the rest are only counted.
inline constexpr std::size_t kMaxNamedSkips = 1000;

struct FolderFile {
    std::string name; // the file's name in the folder, as the system gives it
    // Empty when the file was read; else why not (UTF-8).
    std::string unreadable;
    std::string bytes;
    Reading reading = Reading::Closed;
    std::timespec modified{};
    // When the file was made; nothing where the file system does not keep it.
    std::optional<std::timespec> born;
    // Whose account the file belongs to, for a file that was opened.
    std::optional<uid_t> owner;
};

// The birth time of the open file `fd`, where the file system keeps one.
std::optional<std::timespec> birthTime(int fd);

// Whether another open file description holds a write lock on any part of the open file
// `fd`: a program is writing it.
bool isBeingWritten(int fd);

// Reads a regular file `fd` of at most kMaxResultsFileSize bytes: as many bytes as its size
// said when it was looked at, never more, and no further than the line end that passes
// kMaxResultsLines (such a file is no results file, and its bytes tell so). A file that
// changed while it was read (size or modification time), and is no longer held for
// writing, is read again, so the bytes are one state of the file. Anything else comes back
// unread with the reason; so does a file the memory would not hold.
FolderFile readOpenFile(int fd, std::string name);

// What a folder gave: the results files kept, with their bytes, and the files passed over,
// named with why (unread) as far as kMaxNamedSkips, then only counted in `unnamed`.
struct FolderContents {
    std::vector<FolderFile> files;
    std::vector<SkipCount> unnamed;

    // Files alone, none passed over unnamed.
    FolderContents(std::vector<FolderFile> read = {}) // NOLINT(google-explicit-constructor)
        : files(std::move(read))
    {
    }
};

// Called now and then with how many files have been read of how many.
using Progress = std::function<void(std::size_t done, std::size_t total)>;

// The files of `folder` but "." and "..", in no particular order. Throws
// std::system_error when the folder cannot be listed. A name that begins with a dot (a
// hidden file, which no quiz writes) is passed over unread, and of the others the first
// kMaxFolderEntries by name are read, the rest passed over. Each entry is looked at before
// it is opened, and only a regular file is: a symbolic link, a subfolder, a FIFO or a
// device is passed over, never opened, never followed. A file read that is not a results
// file is passed over with why, its bytes dropped; results files are kept, in order of
// name, while they come to kMaxFolderBytes, their lines counted at kLineCost bytes each as
// well, and those beyond are passed over. `skip` names files left out unmentioned.
FolderContents readFolder(const std::string& folder, const std::vector<std::string>& skip,
                          const Progress& progress);

} // namespace journal
