// Arbitrary bytes as a file of the results folder: read as closed and as being written, then
// the journal built from it, with a name taken from the same bytes, and written as CSV and
// HTML. What a results file holds must agree with its count; a formula never reaches the CSV.
#include "journal/ClassJournal.h"
#include "journal/CsvWriter.h"
#include "journal/HtmlWriter.h"
#include "journal/ResultsFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// As the CSV writer has it: what a spreadsheet reads as a number.
bool isWholeNumber(std::string_view text)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

const std::vector<journal::TestQuestion>& test()
{
    static const std::vector<journal::TestQuestion> questions{
        {"Q1", {"A", "B", "C", "D"}}, {"Q2", {"", "B", "B", "D"}}, {"Q3", {"A", "A", "A", "A"}}};
    return questions;
}

void checkParsed(std::string_view bytes, journal::Reading reading)
{
    const journal::ParsedResults parsed = journal::parseResults(bytes, reading);
    require(parsed.results.has_value() == parsed.whyNot.empty(), "a reason exactly when not results");
    if (!parsed.results)
        return;
    const journal::PupilResults& results = *parsed.results;
    require(results.asked || reading == journal::Reading::BeingWritten, "a closed file has its count");
    if (results.asked) {
        require(*results.asked >= 0, "the count is not negative");
        require(results.answers.size() <= static_cast<std::size_t>(*results.asked),
                "no more pairs than asked");
    }
    if (results.summary) {
        require(reading == journal::Reading::Closed, "a file being written is never finished");
        require(results.answers.size() == static_cast<std::size_t>(*results.asked),
                "a finished file has every pair");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkParsed(input, journal::Reading::Closed);
    checkParsed(input, journal::Reading::BeingWritten);

    // The first line names the file, the rest is its bytes.
    const std::size_t end = input.find('\n');
    journal::FolderFile file;
    file.name = std::string(input.substr(0, end));
    file.bytes = end == input.npos ? std::string() : std::string(input.substr(end + 1));
    if (file.name.empty())
        file.name = "pupil";
    std::vector<journal::FolderFile> files{file, file};
    files[1].reading = journal::Reading::BeingWritten;
    const journal::ClassJournal made = journal::buildJournal(std::move(files), &test());
    require(made.pupils.size() + made.skipped.size() == 2, "each file a row or a skipped line");

    const std::string csv = journal::journalCsv(made);
    for (const journal::PupilRow& row : made.pupils) {
        const std::string field = journal::csvField(row.name);
        const std::size_t first = field.starts_with('"') ? 1 : 0;
        require(isWholeNumber(row.name) || field.size() <= first
                    || std::string_view("=+-@\t\r").find(field[first]) == std::string_view::npos,
                "no CSV cell starts as a formula");
        require(csv.find(field) != std::string::npos, "the name's field is in the CSV");
    }
    const std::string html = journal::journalHtml(made, {"/class", "test.txt", "01.01.2026 10:00", ""});
    require(html.find("<script") == std::string::npos, "no script on the page");
    for (const journal::PupilRow& row : made.pupils)
        require(html.find(journal::htmlText(row.name)) != std::string::npos, "the name on the page, escaped");
    return 0;
}
