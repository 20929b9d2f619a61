/*
 * Drives journal::progressLines with a clock set by hand and compares all it printed, so the
 * one-second pacing is checked without waiting.
 */
#include "journal/ProgressLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(ProgressLines, QuietForASecondThenALineASecond)
{
    char* text = nullptr;
    std::size_t size = 0;
    // The buffer and its size are only settled by fclose, hence the close before the comparison;
    // the buffer is then the caller's to free.
    std::FILE* out = ::open_memstream(&text, &size);
    auto time = std::chrono::steady_clock::time_point{};
    const auto progress = journal::progressLines(out, "journal", [&] { return time; });

    // (elapsed since the start, files done of 1000)
    // clang-format off
    const std::pair<std::chrono::milliseconds, std::size_t> calls[] = {
        {0ms, 64}, {900ms, 128}, {1000ms, 130} /* not a 64th: the clock is not asked */, {1001ms, 192}, {1500ms, 256},
        {2100ms, 320}, {2200ms, 1000}, {3300ms, 1000},
    };
    // clang-format on
    for (const auto& [elapsed, done] : calls) {
        // The clock lambda holds `time` by reference, so this moves it. 256 files at 1500 ms print
        // nothing: only 499 ms have passed since the line at 1001.
        time = std::chrono::steady_clock::time_point{} + elapsed;
        progress(done, 1000);
    }
    std::fclose(out);
    EXPECT_EQ(std::string(text, size), "journal: прочитано файлов: 192 из 1000\n"
                                       "journal: прочитано файлов: 320 из 1000\n"
                                       "journal: прочитано файлов: 1000 из 1000\n");
    std::free(text);
}

} // namespace
