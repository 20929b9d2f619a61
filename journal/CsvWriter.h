// The pupils' table as CSV: UTF-8 with a byte-order mark, so that spreadsheet programs take
// the Cyrillic right; fields quoted as RFC 4180 says, lines ended by CR LF.
#pragma once

#include "journal/ChunkedText.h"
#include "journal/ClassJournal.h"

#include <string>
#include <string_view>

namespace journal {

// A field as it stands in a line: every control character written out as runtime::shownText
// does (a tab is "\x09", a line end "\x0D\x0A"), so a field is one line; quoted, with its
// quotes doubled, when it holds a comma or a quote, or begins or ends with a space. A text a
// spreadsheet would take for a formula (beginning with "=", "+", "-" or "@") gets a leading
// "'", so it stays a text; a whole number stays as it is.
std::string csvField(std::string_view text);

// The table, handed on to `csv` as it is made; the caller finishes `csv`.
void writeJournalCsv(const ClassJournal& journal, ChunkedText& csv);
// The same table as one string.
std::string journalCsv(const ClassJournal& journal);

} // namespace journal
