// The journal as a spreadsheet workbook, written with libxlsxwriter in its constant-memory
// mode (each row goes to disk as soon as the next begins):
//   «Ученики» the pupils' table, numbers as numbers, the change as a date and time, the
//             header frozen;
//   «Вопросы» with the test: each question's figures;
//   «Ответы»  one row an attempt and a column a question (the test's in its order, then those
//             met in the files in the order first met): the answer chosen, green or red with
//             the test, empty where the question was not asked.
// Every text is written as a text cell, never as a formula. Each sheet prints on A4 landscape,
// one page wide, its header repeated at the top of each page, the page's number at the foot.
#pragma once

#include "journal/ClassJournal.h"

#include <string>

namespace journal {

// Writes the workbook as `path` (the library's working files go to the system's temporary
// folder). Returns an empty string, or why it failed (Russian).
std::string writeJournalXlsx(const ClassJournal& journal, bool withTest, const std::string& path);

// The most characters a cell holds.
inline constexpr std::size_t kCellCharacters = 32767;

// A text as a cell can hold it: every control character written out as runtime::shownText
// does (ESC as "\x1B", a line end as "\x0A", the right-to-left override as "\u202E"), U+FFFE
// and U+FFFF (no characters of XML) replaced by U+FFFD, and cut with "…" to `characters`
// (at most the longest a cell takes).
std::string cellText(std::string_view utf8, std::size_t characters = kCellCharacters);

} // namespace journal
