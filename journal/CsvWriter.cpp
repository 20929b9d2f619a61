/*
 * Turns the pupils' rows into CSV lines: appendLine joins a row's cells with commas, and csvField
 * makes each cell fit to stand between them. The header and the rows must list their columns in
 * the same order, which kPupilColumns and pupilCells keep between them.
 */
#include "journal/CsvWriter.h"

#include "journal/PupilTable.h"
#include "runtime/ShownText.h"

namespace journal {
namespace {

template <typename Cells>
void appendLine(ChunkedText& csv, const Cells& cells)
{
    bool first = true;
    for (const auto& cell : cells) {
        if (!first)
            csv += ',';
        csv += csvField(cell);
        first = false;
    }
    csv += "\r\n";
}

// "-12" passes, while "-", an empty text, "1,5" and "+7" do not, so "+7" still counts as a
// formula.
bool isWholeNumber(std::string_view text)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == text.npos;
}

// Whether a spreadsheet would compute the cell rather than show it.
bool looksLikeFormula(std::string_view text)
{
    return !text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos
           && !isWholeNumber(text);
}

} // namespace

std::string csvField(std::string_view cell)
{
    const std::string shown = runtime::shownText(cell);
    // Guarded before the quoting test, so the apostrophe lands inside the quotes: =A1,B1 becomes
    // "'=A1,B1".
    const std::string guarded = looksLikeFormula(shown) ? "'" + shown : shown;
    const std::string_view text = guarded;
    const bool quoted = text.find_first_of(",\"") != text.npos || text.starts_with(' ')
                        || text.ends_with(' ');
    if (!quoted)
        return std::string(text);
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

void writeJournalCsv(const ClassJournal& journal, ChunkedText& csv)
{
    csv += "\xEF\xBB\xBF";
    appendLine(csv, kPupilColumns);
    for (const PupilRow& row : journal.pupils)
        appendLine(csv, pupilCells(row));
}

std::string journalCsv(const ClassJournal& journal)
{
    std::string csv;
    // The callback appends to `csv` by reference, so the string is declared first and outlives it.
    ChunkedText out([&](std::string_view chunk) { csv += chunk; });
    writeJournalCsv(journal, out);
    out.finish();
    return csv;
}

} // namespace journal
