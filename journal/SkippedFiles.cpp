/*
 * Groups the skipped files by the short form of their reason and words the totals as one Russian
 * sentence. skipSummary keeps the order it is given, so the sorting done by countSkips is what
 * puts the commonest reason first.
 */
#include "journal/SkippedFiles.h"

#include "runtime/RussianCount.h"

#include <algorithm>
#include <map>

namespace journal {
namespace {

// A reason's words before its details, if it has any: "не похож на файл результатов" of
// "не похож на файл результатов: файл пуст".
std::string gist(const std::string& why)
{
    // Without ": " find returns npos, and substr then gives the whole reason.
    return why.substr(0, why.find(": "));
}

} // namespace

std::vector<SkipCount> countSkips(const std::vector<SkippedFile>& named,
                                  const std::vector<SkipCount>& unnamed)
{
    std::map<std::string, std::size_t> byReason;
    for (const SkippedFile& file : named)
        ++byReason[gist(file.why)];
    for (const SkipCount& count : unnamed)
        byReason[gist(count.why)] += count.files;
    std::vector<SkipCount> counts;
    counts.reserve(byReason.size());
    for (auto& [why, files] : byReason)
        counts.push_back({why, files});
    // The map hands the reasons over in byte order, and only a stable sort keeps that order among
    // equal counts.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const SkipCount& a, const SkipCount& b) { return a.files > b.files; });
    return counts;
}

std::string skipSummary(const std::vector<SkipCount>& counts)
{
    std::size_t total = 0;
    for (const SkipCount& count : counts)
        total += count.files;
    // Covers an empty list as well as one whose counts are all zero.
    if (total == 0)
        return {};
    const auto n = static_cast<std::int64_t>(total);
    std::string line = std::string(runtime::plural(n, "Пропущен ", "Пропущено ", "Пропущено "))
                       + runtime::counted(n, "файл", "файла", "файлов") + ": ";
    for (std::size_t i = 0; i < counts.size(); ++i)
        line += (i == 0 ? "" : "; ") + std::to_string(counts[i].files) + " — " + counts[i].why;
    return line + ".";
}

} // namespace journal
