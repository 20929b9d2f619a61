// The class journal as one page in Russian: no scripts, no fetched parts, fit to print on A4.
#pragma once

#include "journal/ClassJournal.h"

#include <string>
#include <string_view>

namespace journal {

struct PageHeading {
    std::string folder;   // where the results files were read
    std::string testName; // the test given, or empty
    std::string madeAt;   // when the page was made, YYYY-MM-DD HH:MM
};

// Text with the five characters that markup gives meaning to replaced by references.
std::string htmlText(std::string_view text);

// The mean grade as it is written in Russian: two decimals after a comma, a half
// rounded up ("4,13" for 4.125).
std::string russianDecimal(double value);

std::string journalHtml(const ClassJournal& journal, const PageHeading& heading);

} // namespace journal
