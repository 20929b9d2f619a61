// Progress of a long read on standard error: quiet for the first second, then a line a second.
#pragma once

#include "journal/FolderReader.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace journal {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// Lines "PREFIX: прочитано файлов: DONE из TOTAL" to `out`.
Progress progressLines(
    std::FILE* out, const char* prefix, Clock now = [] { return std::chrono::steady_clock::now(); });

} // namespace journal
