// The class journal as one page in Russian: no scripts, no fetched parts, fit to print on A4.
#pragma once

#include "journal/ChunkedText.h"
#include "journal/ClassJournal.h"

#include <string>
#include <string_view>

namespace journal {

struct PageHeading {
    std::string folder;   // where the results files were read
    std::string testName; // the test given, or empty
    std::string madeAt;   // when the page was made, DD.MM.YYYY HH:MM
    std::string workbook; // the workbook's file name beside the page, or empty
};

// Text with its control characters written out as runtime::shownText does, and the five
// characters that markup gives meaning to replaced by references.
std::string htmlText(std::string_view text);

// The mean grade as it is written in Russian: two decimals after a comma, a half
// rounded up ("4,13" for 4.125).
std::string russianDecimal(double value);

// A file name as a relative link: every byte but letters, digits and "-._~" as %XX.
std::string linkTo(std::string_view fileName);

// The section of the page that shows the pupil row `index`'s answers.
std::string pupilAnchor(std::size_t index);

// The page, handed on to `html` as it is made; the caller finishes `html`.
void writeJournalHtml(const ClassJournal& journal, const PageHeading& heading, ChunkedText& html);
// The same page as one string.
std::string journalHtml(const ClassJournal& journal, const PageHeading& heading);

} // namespace journal
