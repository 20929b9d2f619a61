// What the teacher asks the journal for: the results folder, the test, where the files go.
#pragma once

#include <optional>
#include <string>

namespace journal {

struct JournalRequest {
    std::string folder;
    std::optional<std::string> testFile;
    // BASENAME.csv, BASENAME.html and BASENAME.xlsx; by default "journal" in the current
    // folder. Its folder must be one where no other user may replace files.
    std::optional<std::string> outputBase;
};

} // namespace journal
