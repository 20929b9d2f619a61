// Every file of a folder read whole, safely while other programs are still writing some.
#pragma once

#include "journal/ResultsFile.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace journal {

struct FolderFile {
    std::string name; // the file's name in the folder, as the system gives it
    // Empty when the file was read; else why not (UTF-8).
    std::string unreadable;
    std::string bytes;
    Reading reading = Reading::Closed;
    std::timespec modified{};
    // When the file was made; nothing where the file system does not keep it.
    std::optional<std::timespec> born;
};

// The birth time of the open file `fd`, where the file system keeps one.
std::optional<std::timespec> birthTime(int fd);

// Whether another open file description holds a write lock on any part of the open file
// `fd`: a program is writing it.
bool isBeingWritten(int fd);

// Reads `fd` whole. A file that changed while it was read (size or modification time), and
// is no longer held for writing, is read again, so the bytes are one state of the file.
FolderFile readOpenFile(int fd, std::string name);

// Called now and then with how many files have been read of how many.
using Progress = std::function<void(std::size_t done, std::size_t total)>;

// The files of `folder` but "." and "..", in no particular order. Throws
// std::system_error when the folder cannot be listed. Nothing is followed into subfolders;
// a subfolder, a FIFO or a device comes back unread. `skip` names files left out unread.
std::vector<FolderFile> readFolder(const std::string& folder, const std::vector<std::string>& skip,
                                   const Progress& progress);

} // namespace journal
