// A file written whole or not at all.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace runtime {

// The new file's name while it is written: the path and this.
inline constexpr std::string_view kPartialSuffix = ".new";

// Writes `bytes` to a new file beside `path` and renames it over `path`, so a reader sees
// the old file or the new one, never part of one; the file gets `mode`. Returns 0, or the
// errno of the failure with nothing left behind.
int writeWholeFile(const std::string& path, std::string_view bytes, mode_t mode);

} // namespace runtime
