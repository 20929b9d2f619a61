// The files of a folder the journal passes over: each named with why, and all of them
// counted by reason for the page's top and the command's last line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace journal {

struct SkippedFile {
    std::string name;
    std::string why;
};

// How many files were passed over for one reason.
struct SkipCount {
    std::string why;
    std::size_t files = 0;
};

// The named files and those counted only (`unnamed`), by the gist of their reason (its
// words before ": ", each file's line has the rest): the commonest first, equal counts by
// their words.
std::vector<SkipCount> countSkips(const std::vector<SkippedFile>& named,
                                  const std::vector<SkipCount>& unnamed);

// "Пропущено 21 файл: 20 — why; 1 — why." Nothing when no file was passed over.
std::string skipSummary(const std::vector<SkipCount>& counts);

} // namespace journal
