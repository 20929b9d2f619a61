// Opening a text file's name safely: for reading without blocking, for writing without ever
// overwriting a file that is not this account's own and empty, and the refusals.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace runtime {

// Opens the regular file under `path` for reading, without blocking, and holds a shared lock
// on it while the descriptor is open; `size` is its size then. -1 when it cannot be opened
// (missing, a folder, no access, not a regular file, locked for writing).
int openForReading(const std::string& path, std::size_t& size) noexcept;

// Creates the file under `path` for writing, as TextFile::rewrite tells, and returns its
// descriptor, locked for writing; `readingHere` are the descriptors this process reads
// files through. A refusal throws EInOutError with its error and leaves the name as it was.
int openForWriting(const std::string& path, std::span<const int> readingHere);

} // namespace runtime
