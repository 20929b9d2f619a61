// The journal made from a folder: the files read, the CSV, the page and the workbook written
// beside each other.
#pragma once

#include "journal/ClassJournal.h"
#include "journal/FolderReader.h"
#include "journal/JournalRequest.h"

#include <stdexcept>
#include <string>

namespace journal {

struct JournalMade {
    ClassJournal journal;
    std::string csvPath;
    std::string htmlPath;
    std::string xlsxPath;
};

// A failure that stops the journal, with its message in Russian.
class JournalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the folder and the test, writes the three files (each whole or not at all: written
// beside and renamed into place). The output files themselves are not read as results.
// Throws JournalError, with every name in it shown as runtime::shownText makes it.
JournalMade makeJournal(const JournalRequest& request, const Progress& progress);

} // namespace journal
