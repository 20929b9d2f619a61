#include "journal/ProgressLines.h"

#include <utility>

namespace journal {

Progress progressLines(std::FILE* out, const char* prefix, Clock now)
{
    auto next = now() + std::chrono::seconds(1);
    return [out, prefix, now = std::move(now), next](std::size_t done, std::size_t total) mutable {
        // The clock is asked only now and then: it costs more than a small file.
        if (done % 64 != 0 && done != total)
            return;
        const auto time = now();
        if (time < next)
            return;
        next = time + std::chrono::seconds(1);
        std::fprintf(out, "%s: прочитано файлов: %zu из %zu\n", prefix, done, total);
        std::fflush(out);
    };
}

} // namespace journal
