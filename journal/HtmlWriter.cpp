/*
 * Writes the journal as one HTML page with its style and chart inline. writeJournalHtml goes over
 * the rows once to count states and collect the attempts to be named in notes, then streams the
 * parts in page order to a ChunkedText. Texts that come from files, names and the heading are
 * escaped on the way by appendHtmlText, appendName or htmlText, while literals, column
 * descriptions and the results of helpers that build markup go out as they stand. The pupils'
 * table and the answer sections are tied by a pupil's index in journal.pupils, so both must go
 * through the rows in the same order.
 */
#include "journal/HtmlWriter.h"

#include "journal/ChunkedText.h"
#include "journal/PupilTable.h"
#include "runtime/RussianCount.h"
#include "runtime/ShownText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace journal {
namespace {

// The class names here are the ones the functions below write, so renaming one means changing both
// places. The text goes into the page unescaped. Table heads are declared as header groups so that
// a table running over several printed pages repeats its head on them.
constexpr std::string_view kStyle = R"(
@page { size: A4; margin: 15mm 12mm; }
* { box-sizing: border-box; }
body { font-family: "Liberation Sans", Arial, sans-serif; font-size: 11pt; color: #111;
       margin: 2em auto; max-width: 72em; padding: 0 1em; line-height: 1.35; }
h1 { font-size: 18pt; margin: 0 0 .2em; }
h2 { font-size: 14pt; margin: 1.4em 0 .5em; break-after: avoid; }
.heading { color: #444; margin: 0 0 1em; }
.overview { display: flex; flex-wrap: wrap; gap: 1em 3em; align-items: flex-end;
            break-inside: avoid; }
.overview p { margin: .2em 0; }
.mean { font-size: 14pt; }
table { border-collapse: collapse; width: 100%; }
thead { display: table-header-group; }
tr { break-inside: avoid; }
th, td { border: 1px solid #999; padding: .25em .4em; text-align: left; vertical-align: top;
         overflow-wrap: anywhere; }
/* A header breaks between its words only. */
th { background: #e8eef5; overflow-wrap: normal; word-break: normal; hyphens: manual; }
td.number { text-align: right; white-space: nowrap; }
/* A number with a note beside it may break before the note only. */
td.number.noted { white-space: normal; }
td.date { white-space: nowrap; }
tr.edited td { background: #fde9c9; }
tr.unfinished td { color: #555; }
tr.in-progress td.state { color: #1a5fb4; font-weight: bold; }
tr.interrupted td.state { color: #a51d2d; }
tr.check td { background: #fff3cd; }
.flag { color: #a51d2d; font-weight: bold; white-space: nowrap; }
td.right { color: #1e7b34; }
td.wrong { color: #a51d2d; }
a { color: #1a5fb4; }
section.pupil { break-inside: avoid; }
/* Every pupil's table with the same columns, the question the widest. */
table.answers { table-layout: fixed; }
table.answers th:first-child { width: 2.6em; }
table.answers th.question { width: 42%; }
table.answers th.mark { width: 4.5em; }
h3 { font-size: 12pt; margin: 1.1em 0 .4em; break-after: avoid; }
dl.figures dt { font-weight: bold; }
dl.figures dd { margin: 0 0 .4em 1.5em; }
dl.columns dt.what { font-size: 11pt; margin-bottom: .3em; }
.why { color: #a51d2d; }
.note { font-size: 10pt; color: #333; }
.skipped { font-size: 9pt; color: #555; }
.skip-count { color: #a51d2d; }
/* Under its pupil's row, one with it: no border between. */
tr.disagreement td { font-size: 7pt; line-height: 1; padding: 0 .4em; border-top-style: hidden; }
svg text { font-family: "Liberation Sans", Arial, sans-serif; }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
@media print { body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
               table { font-size: 9pt; } a { color: inherit; text-decoration: none; } }
)";

// The text escaped, appended to `html` (a string or a ChunkedText): its control characters
// written out, then markup's own characters as references.
template <typename Out>
void appendHtmlText(Out& html, std::string_view outside)
{
    // Kept in a named string because the view below points into it for the whole loop.
    const std::string shown = runtime::shownText(outside);
    const std::string_view text = shown;
    // Copies runs of plain text between special characters: "a<b" appends "a", then the reference
    // for "<", then "b", and returns. An empty text appends nothing.
    for (std::size_t start = 0;;) {
        const std::size_t special = text.find_first_of("&<>\"'", start);
        // When nothing special is left, `special` is npos and the length is far past the end;
        // substr cuts it to the rest of the text, so the tail is written before the return below.
        html += text.substr(start, special - start);
        if (special == std::string_view::npos)
            return;
        // clang-format off
        switch (text[special]) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        // Only the apostrophe reaches this branch. A character added to the search set above needs
        // a case of its own, or it would come out as an apostrophe.
        default: html += "&#39;";
        }
        // clang-format on
        start = special + 1;
    }
}

// A name (a pupil's, an account's, a file's) escaped in an isolate of its own, so that
// right-to-left letters in it never reorder the text around it.
template <typename Out>
void appendName(Out& html, std::string_view name)
{
    // The isolate's tags are written raw around the escaped name; passing the result through
    // appendHtmlText again would show them as text.
    html += "<bdi>";
    appendHtmlText(html, name);
    html += "</bdi>";
}

// The bars' colours, grade 1 to 5.
constexpr std::array<const char*, 5> kGradeColours{"#d9534f", "#f0ad4e", "#f5d76e", "#9ccc65", "#4caf50"};

// Draws the five bars in whole pixels, scaled so that the most frequent grade fills the plot's
// height. SVG's y grows downward, so a bar is placed by its top edge and reaches down to the axis.
std::string gradeChart(const std::array<int, 5>& counts)
{
    const int width = 330, height = 190, top = 22, bottom = 30, left = 15, bar = 44, gap = 18;
    // At least 1, so that a class with no counted grades gives five bars of height 0 rather than a
    // division by zero.
    const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
    // 190 - 22 - 30 leaves 138 pixels for the tallest bar; the top margin holds its count, the
    // bottom one the grades.
    const int plot = height - top - bottom;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width)
                      + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width)
                      + " " + std::to_string(height)
                      + "\" role=\"img\" aria-label=\"Сколько учеников получили каждую оценку\">"
                      + "<title>Сколько учеников получили каждую оценку</title>";
    for (int grade = 1; grade <= 5; ++grade) {
        const int count = counts[static_cast<std::size_t>(grade - 1)];
        // Bars start at 15, 77, 139, 201 and 263; the last ends at 307, inside the width of 330. A
        // wider bar or gap needs a wider picture.
        const int x = left + (grade - 1) * (bar + gap);
        // Multiplied before dividing, since integer division of count by most would give 0 for all
        // but the tallest. With a highest count of 4, a count of 2 gives 2 * 138 / 4 = 69 and its
        // top lies at 22 + 138 - 69 = 91.
        const int h = count * plot / most;
        const int y = top + plot - h;
        svg += "<rect class=\"bar\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\""
               + std::to_string(bar) + "\" height=\"" + std::to_string(h) + "\" fill=\""
               + kGradeColours[static_cast<std::size_t>(grade - 1)] + "\"/>";
        // The count stands 5 pixels above its bar; over the tallest, whose top is at 22, its
        // baseline is 17 and still inside the picture.
        svg += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\"" + std::to_string(y - 5)
               + "\" text-anchor=\"middle\" font-size=\"13\">" + std::to_string(count) + "</text>";
        svg += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\"" + std::to_string(height - 10)
               + "\" text-anchor=\"middle\" font-size=\"14\" " + "font-weight=\"bold\">"
               + std::to_string(grade) + "</text>";
    }
    // The axis at y = 160 is drawn last, so it lies over the bars' lower edges.
    svg += "<line x1=\"" + std::to_string(left - 5) + "\" y1=\"" + std::to_string(top + plot) + "\" x2=\""
           + std::to_string(width - 5) + "\" y2=\"" + std::to_string(top + plot)
           + "\" stroke=\"#333\"/></svg>";
    return svg;
}

// Gives the row's whole opening tag, not just its classes; a finished row with nothing to mark
// gets a tag without a class attribute.
std::string rowClasses(const PupilRow& row)
{
    std::string classes;
    const auto add = [&](const char* name) { classes += (classes.empty() ? "" : " ") + std::string(name); };
    // A row edited by hand and one whose file disagrees share a colour. The class combines with
    // those of the state: an interrupted attempt that disagrees is "edited unfinished
    // interrupted".
    if (row.editedByHand() || !row.disagreement.empty())
        add("edited");
    if (row.state == RunState::InProgress)
        add("unfinished in-progress");
    if (row.state == RunState::Interrupted)
        add("unfinished interrupted");
    return classes.empty() ? "<tr>" : "<tr class=\"" + classes + "\">";
}

// The text with no-break spaces (U+00A0) for its spaces.
std::string noBreaks(std::string text)
{
    // A no-break space takes two bytes in UTF-8 where the plain one took one, so the search goes
    // on two bytes further, past the character just put in.
    for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 2))
        text.replace(at, 1, "\u00A0");
    return text;
}

// Each column of a table, or of its sheet in the workbook, and what it holds.
using Columns = std::vector<std::pair<const char*, const char*>>;

// Names and descriptions are written unescaped, which lets the descriptions hold entities and
// italics. So the columns passed here must be literals of the program; a text read from a file
// would need escaping first.
void appendColumns(ChunkedText& html, const char* what, const Columns& columns)
{
    html += "<dl class=\"figures columns note\"><dt class=\"what\">";
    html += what;
    html += "</dt>";
    for (const auto& [name, text] : columns) {
        html += "<dt>";
        html += name;
        html += "</dt><dd>";
        html += text;
        html += "</dd>";
    }
    html += "</dl>\n";
}

// Starts from the cells pupilCells makes, as the CSV does, and changes two of them for the page.
// The cell positions must match kPupilColumns, since the classes and special cases below go by
// column index.
void appendPupilTable(ChunkedText& html, const ClassJournal& journal)
{
    html += "<table class=\"pupils\"><thead><tr>";
    for (const char* column : kPupilColumns)
        html += std::string("<th>") + column + "</th>";
    html += "</tr></thead><tbody>";
    for (std::size_t index = 0; index < journal.pupils.size(); ++index) {
        const PupilRow& row = journal.pupils[index];
        html += rowClasses(row);
        // A copy of this row's cells, changed below before they are written.
        auto cells = pupilCells(row);
        // The page shows the date in the Russian form in place of what pupilCells gives; an
        // unknown time leaves the cell empty.
        cells[kModifiedColumn] = row.modified ? russianMinute(*row.modified) : std::string();
        // Why the file disagrees with the test goes on a line of the row's own, the table's width.
        cells[kStateColumn] = stateText(row.state);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // The test relies on the columns from kAskedColumn to kGradeColumn standing together:
            // a text column put between them would be aligned as a number too.
            const bool number = (i >= kAskedColumn && i <= kGradeColumn) || i == kAttemptColumn
                                || i == kTimeColumn;
            // A note is what follows the number in brackets. In "5 (по тесту: 3)" the space after
            // 5 stays plain and those within the brackets become no-break, so a narrow column can
            // wrap before the note but not inside it.
            const std::size_t note = number ? cells[i].find(" (") : std::string::npos;
            if (note != std::string::npos)
                cells[i] = cells[i].substr(0, note + 1) + noBreaks(cells[i].substr(note + 1));
            // The order of the tests matters: a noted number must be recognised before a plain
            // one, and both before the date and state columns.
            html += note != std::string::npos ? "<td class=\"number noted\">"
                    : number                  ? "<td class=\"number\">"
                    : i == kModifiedColumn    ? "<td class=\"date\">"
                    : i == kStateColumn       ? "<td class=\"state\">"
                                              : "<td>";
            // The link's target is the section appendPupilSection writes for the same index, so a
            // click on the name leads to this attempt's answers.
            if (i == kNameColumn) {
                html += "<a href=\"#" + pupilAnchor(index) + "\">";
                appendName(html, cells[i]);
                html += "</a>";
            } else if (i == kAccountColumn && !cells[i].empty()) {
                // An empty account goes to the branch below, which leaves the cell empty instead
                // of writing an isolate with nothing in it.
                appendName(html, cells[i]);
            } else {
                appendHtmlText(html, cells[i]);
            }
            html += "</td>";
        }
        html += "</tr>";
        // The reason gets a second table row as wide as all the cells, taken from their number so
        // that it follows when a column is added. It is also classed "edited" to share the colour
        // of the row above.
        if (!row.disagreement.empty())
            html += "<tr class=\"edited disagreement\"><td colspan=\"" + std::to_string(cells.size()) + "\">"
                    + htmlText(row.disagreement) + "</td></tr>";
    }
    html += "</tbody></table>";
}

// One account's attempts and the names its files bear.
struct AccountAttempts {
    // This and the names are views of the journal's rows, so these records may not outlive the
    // journal they were gathered from.
    std::string_view account;
    int attempts = 0;
    std::vector<std::string_view> names; // in the pupils' order, each once
};

// The accounts of the pupils' rows, by their names' order.
std::vector<AccountAttempts> attemptsByAccount(const ClassJournal& journal)
{
    std::vector<AccountAttempts> accounts;
    // Holds positions in `accounts` rather than pointers, because the vector may move its elements
    // as it grows.
    std::unordered_map<std::string_view, std::size_t> index;
    for (const PupilRow& row : journal.pupils) {
        // Files whose owner is not known are in no account's count, so the table's attempts can
        // add up to fewer than the journal's rows.
        if (row.account.empty())
            continue;
        // Offers the next free position. For an account met before, emplace keeps the old position
        // and `added` is false, so the lookup and the insertion are one step.
        const auto [found, added] = index.emplace(row.account, accounts.size());
        if (added)
            accounts.push_back({row.account, 0, {}});
        // Taken after the push_back above, which could have left an earlier reference dangling.
        AccountAttempts& account = accounts[found->second];
        // Counts each row, while the name below is added only when it differs from the last one:
        // three attempts of one pupil under an account give 3 attempts and 1 name. This depends on
        // the pupils being sorted by name; in another order a name could be listed twice.
        ++account.attempts;
        // One name's rows stand together.
        if (account.names.empty() || account.names.back() != row.name)
            account.names.push_back(row.name);
    }
    // The sort keys are made once per account, before sorting, rather than anew in each
    // comparison; each is paired with its account's position.
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(accounts.size());
    for (std::size_t i = 0; i < accounts.size(); ++i)
        keys.emplace_back(nameSortKey(std::string(accounts[i].account)), i);
    // Accounts of equal keys, such as two that differ only in case, are ordered by their bytes, so
    // the table does not depend on the order they were met in.
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first
                                  : accounts[a.second].account < accounts[b.second].account;
    });
    std::vector<AccountAttempts> sorted;
    sorted.reserve(keys.size());
    // Each position occurs once in `keys`, so no account is moved from twice.
    for (const auto& key : keys)
        sorted.push_back(std::move(accounts[key.second]));
    return sorted;
}

// Whose accounts wrote the files: an account of several names stands out.
void appendAccountTable(ChunkedText& html, const std::vector<AccountAttempts>& accounts)
{
    html +=
        "<h2>Попытки по учётным записям</h2>\n<table class=\"accounts\"><thead><tr><th>Учётная запись</th>"
        "<th>Попыток</th><th>Имена в файлах</th></tr></thead><tbody>";
    for (const AccountAttempts& account : accounts) {
        // More than one name under an account gives the row the same highlight as a question to
        // check; the note under the table says what it can mean.
        html += account.names.size() > 1 ? "<tr class=\"check\"><td>" : "<tr><td>";
        appendName(html, account.account);
        html += "</td><td class=\"number\">" + std::to_string(account.attempts) + "</td><td>";
        for (std::size_t i = 0; i < account.names.size(); ++i) {
            html += i == 0 ? "" : ", ";
            appendName(html, account.names[i]);
        }
        html += "</td></tr>";
    }
    html += "</tbody></table>\n<p class=\"note\">Учётная запись — чей вход в систему записал файл. "
            "Выделены записи, под которыми файлы записаны под разными именами: один ученик "
            "назвался по-разному или за одним входом работали несколько учеников.</p>\n";
    appendColumns(html, "Столбцы таблицы «Попытки по учётным записям»",
                  {{"Учётная запись", "Чей вход в систему записал файлы (как в таблице «Ученики»)."},
                   {"Попыток", "Сколько попыток записано под этой учётной записью."},
                   {"Имена в файлах", "Под какими именами ученика записаны эти попытки."}});
}

std::string percent(int part, int whole)
{
    return std::to_string(static_cast<int>(std::lround(100.0 * part / whole))) + "&nbsp;%";
}

// A figure that may be negative, with the minus sign of print.
std::string signedDecimal(double value)
{
    // The size is rounded first and the sign added after, so that -0.004 comes out as "0,00" and
    // not as a negative zero, while -0.35 gives "−0,35".
    const std::string text = russianDecimal(std::fabs(value));
    return value < 0 && text != "0,00" ? "−" + text : text;
}

// Gives ready markup, the answers already escaped. Two answers chosen 3 times each read «А»; «Б»
// (каждый: 3), since the count belongs to each and is not their sum.
std::string wrongAnswers(const QuestionRow& row)
{
    if (row.commonWrong.empty())
        return "—";
    std::string html;
    for (const std::string_view answer : row.commonWrong) {
        html += html.empty() ? "" : "; ";
        // An empty text here means that no answer was chosen; it is set in italics without quotes,
        // so that it cannot be taken for an answer reading so.
        html += answer.empty() ? std::string("<i>без ответа</i>") : "«" + htmlText(answer) + "»";
    }
    return html + " (" + std::string(row.commonWrong.size() > 1 ? "каждый:&nbsp;" : "")
           + std::to_string(row.commonWrongCount) + ")";
}

// Writes the questions in the test's order, numbered from 1. A question with any reason to be
// checked is highlighted and has its reasons beside its text.
void appendQuestionTable(ChunkedText& html, const ClassJournal& journal)
{
    html += "<table class=\"questions\"><thead><tr><th>№</th><th>Вопрос</th>"
            "<th>Задан</th><th>Верно</th><th>Различение</th>"
            "<th>Чаще всего выбран неверный ответ</th><th>Попыток</th></tr></thead><tbody>";
    int number = 0;
    for (const QuestionRow& row : journal.questions) {
        // Asked for once and used twice, for the row's highlight and for the words after the
        // question, so the two cannot differ.
        const auto reasons = row.checkReasons();
        html += std::string(reasons.empty() ? "<tr>" : "<tr class=\"check\">") + "<td class=\"number\">"
                + std::to_string(++number) + "</td><td>" + htmlText(row.text);
        if (!reasons.empty())
            html += " <span class=\"flag\">проверьте вопрос</span> <span class=\"why\">— "
                    + htmlText(checkReasonsText(reasons)) + "</span>";
        // A question nobody was asked has no share of right answers: the test for `asked` shows a
        // dash and keeps percent from dividing by zero. Discrimination has a dash of its own, as
        // it can be missing for a question that was asked.
        html += "</td><td class=\"number\">" + std::to_string(row.asked) + "</td><td class=\"number\">"
                + (row.asked > 0 ? percent(row.right, row.asked) : "—") + "</td><td class=\"number\">"
                + (row.discrimination ? signedDecimal(*row.discrimination) : "—") + "</td><td>"
                + wrongAnswers(row) + "</td><td class=\"number\">" + std::to_string(row.attempts)
                + "</td></tr>";
    }
    html += "</tbody></table>";
}

// Explains the columns in words kept apart from the table itself. A column added to or renamed in
// kPupilColumns needs its entry changed here by hand, as nothing ties the two together.
void appendPupilColumns(ChunkedText& html, bool withTest)
{
    Columns columns{
        {"Ученик", "Имя, которое ученик ввёл в начале теста (так назван его файл результатов); "
                   "ссылка ведёт к его ответам."},
        {"Вопросов", "Сколько вопросов задаёт тест (первая строка файла результатов)."},
        {"Правильных", "Сколько правильных ответов записано в итоге файла. У попытки, которая "
                       "не завершена, — сколько верных среди уже данных ответов, например "
                       "«2 из 3»: 2 верных из 3 данных (только если указан тест)."},
        {"Оценка", "Оценка из итога файла. Если итог не сходится с ответами или со шкалой "
                   "(файл исправлен вручную), строка выделена, а рядом в скобках стоит то, что "
                   "получается по тесту или по шкале: «5 (по тесту: 3)»."},
        {"Завершён", "«да», если тест пройден до оценки."},
        {"Изменён", "Когда файл изменён в последний раз: дата и время."},
        {"Попытка", "Номер попытки под этим именем: 1 — самая ранняя (прежние файлы хранятся как "
                    "<i>ИМЯ</i>.~1~, <i>ИМЯ</i>.~2~…)."},
        {"Время", "Сколько длилась попытка: от создания файла до последней записи в него, "
                  "например «12&nbsp;мин&nbsp;33&nbsp;с» или «1&nbsp;ч&nbsp;02&nbsp;мин». Пусто, "
                  "если файловая система не хранит время создания файла или файл скопирован."},
        {"Состояние", "«завершён»; «идёт» — программа ученика сейчас держит файл открытым; "
                      "«прерван» — окно закрыли до конца теста."},
        {"Учётная запись", "Чей вход в систему записал файл: имя учётной записи владельца файла "
                           "или, если у неё нет имени, её номер (uid)."},
    };
    // Left out without a test, when there is nothing to recount the answers by; the scale's grade
    // below is described either way, because it can also come from the summary's own count.
    if (withTest)
        columns.emplace_back("Правильных по тесту",
                             "Только на листе «Ученики» файла .xlsx: сколько ответов файла верны по "
                             "тесту (у незавершённой попытки — из уже данных). Пусто для вопросов "
                             "не из теста и там, где выбранный текст не отличает верный ответ от "
                             "неверного (в тесте он пуст или повторён).");
    columns.emplace_back("Оценка по шкале",
                         "Только на листе «Ученики» файла .xlsx: оценка, которую шкала программы "
                         "ставит завершённой попытке за её правильные ответы. Выделена, как и "
                         "«Правильных по тесту», где не совпадает с итогом файла.");
    appendColumns(html, "Столбцы таблицы «Ученики» (и листа «Ученики», и journal.csv)", columns);
}

// Covers the page's table and the workbook's sheet in one list, so the entries that exist only on
// the sheet say so in their text. The names must be kept the same as the heads appendQuestionTable
// writes.
void appendQuestionColumns(ChunkedText& html)
{
    appendColumns(html, "Столбцы таблицы «Вопросы теста» (и листа «Вопросы»)",
                  {{"№", "Номер вопроса в файле теста."},
                   {"Вопрос", "Текст вопроса; отметка «проверьте вопрос» — с причиной (см. ниже)."},
                   {"Задан", "Скольким ученикам вопрос задан в их последней завершённой попытке. По этим "
                             "попыткам, как и средняя оценка, считаются «Верно», «Различение» и неверные "
                             "ответы: повторная попытка не считается дважды, прерванная — совсем."},
                   {"Верно", "Доля тех, кому вопрос задан, ответивших на него правильно."},
                   {"Различение", "Насколько чаще верно отвечают на этот вопрос те, кто лучше ответил на "
                                  "остальные вопросы: коэффициент корреляции от −1 до 1. Прочерк, если "
                                  "вопрос задан меньше чем пяти ученикам или все ответили на него "
                                  "одинаково."},
                   {"Чаще всего выбран неверный ответ", "Неверный ответ, который выбирали чаще других (все "
                                                        "при равном числе), и сколько раз его выбрали; "
                                                        "на листе «Вопросы» это число стоит в столбце "
                                                        "«Сколько раз»."},
                   {"Сколько раз", "Только на листе «Вопросы»: сколько учеников выбрали этот неверный ответ "
                                   "(каждый из них, если их несколько)."},
                   {"Попыток", "Во скольких попытках вопрос задан всего, считая повторные и "
                               "незавершённые."},
                   {"Отметка", "Только на листе «Вопросы»: «проверьте вопрос» и причина."}});
}

// What flags a question, with the thresholds of ItemAnalysis.h.
std::string checkExplained()
{
    // The numbers 5, 20, 90 and 0,2 are typed into the sentence, not taken from constants: a
    // threshold changed in the analysis must be changed here too, or the page will explain a rule
    // that is not applied.
    return "<p class=\"note check-explained\"><b>Проверьте вопрос.</b> Так отмечен вопрос, "
           "заданный хотя бы пяти ученикам (при меньшем числе доли и различение случайны), и "
           "рядом сказано почему: «все ответили верно» или «никто не ответил верно»; «верно "
           "ответили меньше 20&nbsp;%» или «больше 90&nbsp;%» — вопрос, возможно, слишком "
           "труден или слишком лёгок; «различение отрицательное» (меньше нуля) — сильные "
           "ученики ошибаются на нём чаще слабых: часто это значит, что в тесте первым стоит "
           "не тот ответ или вопрос понят не так; «различение слабое» (от 0 до 0,2) — вопрос "
           "почти не отличает знающих от незнающих, возможно, он неясно сформулирован. Доля и "
           "различение сравниваются такими, как показаны в таблице.</p>";
}

// `withTest` must be the value given to appendPupilSection, so that the two columns about right
// answers are explained just when the sections have them.
void appendAnswerColumns(ChunkedText& html, bool withTest)
{
    Columns columns{
        {"Ученик, Попытка", "Только на листе «Ответы»: чьи это ответы и какой попытки (на "
                            "странице — в заголовке раздела ученика)."},
        {"Столбец на каждый вопрос",
         "Только на листе «Ответы», строка на каждую попытку: в заголовке — текст вопроса (сначала "
         "вопросы теста по порядку, потом встреченные в файлах, а без теста — все в том порядке, "
         "в каком встретились), в ячейке — выбранный ответ: зелёная — верный, красная — неверный "
         "(только если указан тест), пустая — вопрос в этой попытке не задан. Ответ длиннее "
         "1000 знаков обрезан, целиком он — на странице."},
        {"№", "Номер вопроса в попытке, в том порядке, в каком вопросы были заданы."},
        {"Вопрос", "Текст заданного вопроса, как в файле результатов."},
        {"Выбранный ответ", "Ответ, который выбрал ученик; «без ответа», если ничего не выбрано."},
    };
    // These two stand last, in the order in which the sections add them after the chosen answer.
    if (withTest) {
        columns.emplace_back("Верный ответ", "Первый из четырёх ответов вопроса в файле теста; "
                                             "прочерк для вопроса не из теста.");
        columns.emplace_back("Верно", "«да» или «нет»: совпал ли выбранный ответ с верным.");
    }
    appendColumns(html, "Столбцы таблиц ответов (и листа «Ответы»)", columns);
}

// The right answers are the questions' own, written where an answer row points to one.
void appendPupilSection(ChunkedText& html, const PupilRow& row, std::size_t index, bool withTest,
                        const std::vector<QuestionRow>& questions)
{
    html += "<section class=\"pupil\" id=\"";
    // The same anchor the pupils' table links to; both are made from the row's index.
    html += pupilAnchor(index);
    html += "\"><h3>";
    appendName(html, row.name);
    html += ", попытка ";
    html += std::to_string(row.attempt);
    html += " (";
    html += stateText(row.state);
    html += ")</h3>";
    // An attempt without answers still gets its section, so the link from the table has a target.
    // The section is closed here, since the return skips the closing tags at the end.
    if (row.answers.empty()) {
        html += "<p class=\"note\">Ответов в файле нет.</p></section>";
        return;
    }
    html += "<table class=\"answers\"><thead><tr><th>№</th><th class=\"question\">Вопрос</th>"
            "<th>Выбранный ответ</th>";
    if (withTest)
        html += "<th>Верный ответ</th><th class=\"mark\">Верно</th>";
    html += "</tr></thead><tbody>";
    // Numbers the answers as they stand in the file, so it is the order of asking and not the
    // question's number in the test.
    int number = 0;
    for (const AnswerRow& answer : row.answers) {
        html += "<tr><td class=\"number\">";
        html += std::to_string(++number);
        html += "</td><td>";
        appendHtmlText(html, answer.question);
        html += "</td><td>";
        // An empty answer is written as a remark in italics, which sets it apart from an answer
        // with those very words.
        if (answer.answer.empty())
            html += "<i>без ответа</i>";
        else
            appendHtmlText(html, answer.answer);
        html += "</td>";
        if (withTest) {
            html += "<td>";
            // The index is used unchecked, so `questions` must come from the same journal as the
            // row. An answer to a question outside the test has no index and gets a dash.
            if (answer.testQuestion)
                appendHtmlText(html, questions[*answer.testQuestion].rightAnswer);
            else
                html += "—";
            html += "</td>";
            // Three outcomes: the first test asks whether the answer was judged at all, and only
            // then is the value read. It is separate from the test for testQuestion above, as the
            // two are optional on their own.
            html += !answer.right   ? "<td>—</td>"
                    : *answer.right ? "<td class=\"right\">да</td>"
                                    : "<td class=\"wrong\">нет</td>";
        }
        html += "</tr>";
    }
    html += "</tbody></table></section>";
}

// "11 учеников, 12 попыток: 9 завершено, 1 идёт, 2 прерваны." States no attempt is in
// are left out.
std::string countLine(std::size_t pupils, const std::array<std::size_t, 3>& states)
{
    using runtime::counted;
    using runtime::plural;
    // The attempts are the sum of the states, so the total and the parts listed after it agree.
    const std::size_t attempts = states[0] + states[1] + states[2];
    // With no attempts the line would end in a colon's place with nothing to list, so a sentence
    // of its own is given.
    if (attempts == 0)
        return "Файлов результатов в папке нет.";
    std::string line = counted(static_cast<std::int64_t>(pupils), "ученик", "ученика", "учеников") + ", "
                       + counted(static_cast<std::int64_t>(attempts), "попытка", "попытки", "попыток");
    // The rows follow the order of RunState, by which `states` is indexed; the three words of a
    // row are the forms for one, a few and many. A new state needs a row here and a wider array in
    // both functions.
    const std::array<std::array<const char*, 3>, 3> words{{{"завершена", "завершены", "завершено"},
                                                           {"идёт", "идут", "идут"},
                                                           {"прервана", "прерваны", "прервано"}}};
    // A colon before the first state written and commas after it. The change is made only when
    // something was written, so counts of 0, 1 and 2 give ": 1 идёт, 2 прерваны" with no stray
    // comma.
    const char* separator = ": ";
    for (std::size_t state = 0; state < states.size(); ++state) {
        if (states[state] == 0)
            continue;
        const auto n = static_cast<std::int64_t>(states[state]);
        line += separator + std::to_string(n) + " "
                + plural(n, words[state][0], words[state][1], words[state][2]);
        separator = ", ";
    }
    return line + ".";
}

// "Белов Кирилл", or "Белов Кирилл (попытка 2, оценка 99)" with the attempt after the first
// and what is said of it.
std::string attemptNamed(const std::string& name, int attempt, const std::string& said = {})
{
    // A first attempt is not mentioned, so with a grade it reads "Белов Кирилл (оценка 7)", and
    // with nothing said the brackets go too.
    std::string about = attempt > 1 ? "попытка " + std::to_string(attempt) : std::string();
    // `said` is put in unescaped, unlike the name: what is passed for it must be the program's own
    // words and numbers.
    if (!said.empty())
        about += (about.empty() ? "" : ", ") + said;
    std::string named;
    appendName(named, name);
    return named + (about.empty() ? "" : " (" + about + ")");
}

// Names the rows behind the pointers, which lead into the journal's pupils and are valid as long
// as those are not changed.
void appendNameList(ChunkedText& html, const std::vector<const PupilRow*>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        html += (i == 0 ? "" : ", ") + attemptNamed(rows[i]->name, rows[i]->attempt);
}

// The attempts left out of the mean, each named with its grade.
void appendGradedList(ChunkedText& html, const std::vector<OddGrade>& attempts)
{
    // Serves both lists left out of the mean, the grades outside 1 .. 5 and the files that
    // disagree; the sentence around it says which one it is.
    for (std::size_t i = 0; i < attempts.size(); ++i)
        html += (i == 0 ? "" : ", ")
                + attemptNamed(attempts[i].name, attempts[i].attempt,
                               "оценка " + std::to_string(attempts[i].grade));
}

} // namespace

// The escaped text as a string, for use inside the longer expressions that build a line. The room
// reserved is enough for a text with nothing to escape; references make it grow.
std::string htmlText(std::string_view text)
{
    std::string html;
    html.reserve(text.size());
    appendHtmlText(html, text);
    return html;
}

// Two decimals with a comma. std::round takes halves away from zero, so 3.125 becomes 312.5, then
// 313, and is shown as "3,13"; printing the value directly could give "3.12", as the formatting
// may round a tie to the even digit.
std::string russianDecimal(double value)
{
    char text[32];
    // Halves up, as marks are rounded at school.
    std::snprintf(text, sizeof text, "%.2f", std::round(value * 100) / 100);
    std::string result = text;
    // Where the C locale already prints a comma there is no dot to find, and the text stays as it
    // is.
    std::replace(result.begin(), result.end(), '.', ',');
    return result;
}

// Encodes the name byte by byte for a link to a file beside the page. A slash or a colon is
// encoded as well, so the name cannot be read as a path or a scheme. What comes out holds no
// character that is special in HTML, which is why the caller puts it into the attribute unescaped.
std::string linkTo(std::string_view fileName)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string link;
    for (const char c : fileName) {
        // Bytes of Cyrillic letters are negative where char is signed, and shifting such a value
        // would index kHex below its start.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~') {
            link += c;
        } else {
            link += '%';
            // The high half of the byte, then the low one: "Ж" is the bytes D0 96 and becomes
            // %D0%96.
            link += kHex[byte >> 4];
            link += kHex[byte & 15];
        }
    }
    return link;
}

// Made from the position rather than the name, so that several attempts of one pupil have
// different anchors and no name needs encoding. The first row is "p1".
std::string pupilAnchor(std::size_t index)
{
    return "p" + std::to_string(index + 1);
}

// Leaves `html` unfinished, as writeJournalCsv does with its stream: the caller finishes it. An
// empty heading.testName stands for no test and leaves out the question table and the columns of
// right answers, so the heading must be filled to match the journal.
void writeJournalHtml(const ClassJournal& journal, const PageHeading& heading, ChunkedText& html)
{
    // Indexed by the numeric value of RunState, so its size must be the number of states.
    std::array<std::size_t, 3> states{};
    std::size_t pupils = 0;
    // Pointers to the rows rather than copies; the journal is not changed while the page is
    // written, so they stay valid. An attempt can be in both lists.
    std::vector<const PupilRow*> edited, otherTest;
    for (const PupilRow& row : journal.pupils) {
        ++states[static_cast<std::size_t>(row.state)];
        // Each pupil has one row with attempt 1, so counting those counts pupils without comparing
        // names.
        pupils += row.attempt == 1 ? 1 : 0;
        if (row.editedByHand())
            edited.push_back(&row);
        if (row.otherTest)
            otherTest.push_back(&row);
    }

    html += "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Журнал класса</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<h1>Журнал класса</h1>\n<p class=\"heading\">Папка: "
            + htmlText(heading.folder);
    if (!heading.testName.empty())
        html += ". Тест: " + htmlText(heading.testName);
    html += ". Составлен " + htmlText(heading.madeAt) + ".";
    // The file's name appears twice in different encodings: percent-encoded as the link's address
    // and HTML-escaped as the text to read.
    if (!heading.workbook.empty())
        html += " Те же таблицы для LibreOffice Calc и Excel: <a href=\"" + linkTo(heading.workbook) + "\">"
                + htmlText(heading.workbook) + "</a>.";
    // Stands near the top so that a reader learns of passed-over files without scrolling to their
    // names at the page's end; nothing is written when the summary is empty.
    if (const std::string skipped = skipSummary(journal.skipCounts); !skipped.empty())
        html += " <span class=\"skip-count\">" + htmlText(skipped) + "</span>";
    html += "</p>\n";

    // The mean is a dash when no attempt counts toward it, as an absent value is not a mean of 0.
    html += "<section class=\"overview\"><div><p class=\"count\">" + countLine(pupils, states)
            + "</p><p class=\"mean\">Средняя оценка: <b>"
            + (journal.meanGrade ? russianDecimal(*journal.meanGrade) : "—") + "</b></p>"
            + "<p class=\"note\">Средняя и диаграмма — по последней завершённой попытке каждого "
              "ученика.</p>";
    if (!journal.oddGrades.empty()) {
        html += "<p class=\"note odd-grades\">Не учтены в средней и в диаграмме (оценка не от 1 до 5, "
                "итог исправлен вручную): ";
        appendGradedList(html, journal.oddGrades);
        html += ".</p>";
    }
    html += "</div><figure style=\"margin:0\">" + gradeChart(journal.gradeCounts)
            + "<figcaption class=\"note\">Сколько учеников получили каждую оценку</figcaption>"
            + "</figure></section>\n";

    html += "<h2>Ученики</h2>\n";
    appendPupilTable(html, journal);
    html += "\n";
    // Explains the highlight for rows edited by hand. Rows highlighted because their file
    // disagrees are named in the next note instead, since the cause differs.
    if (!edited.empty()) {
        html += "<p class=\"note\">Выделены строки, где итог файла не сходится с ответами или "
                "с оценкой по шкале (файл исправлен вручную): ";
        appendNameList(html, edited);
        html += ".</p>\n";
    }
    if (!journal.disagreeing.empty()) {
        html += "<p class=\"note disagreeing\">Не учтены в средней и в диаграмме (файл не совпадает с "
                "тестом; почему — под строкой ученика): ";
        appendGradedList(html, journal.disagreeing);
        html += ".</p>\n";
    }
    appendPupilColumns(html, !heading.testName.empty());
    // Without a single known owner the whole section is left out. The list is made inside the
    // condition, and its views of the journal are used up before it goes.
    if (const auto accounts = attemptsByAccount(journal); !accounts.empty())
        appendAccountTable(html, accounts);

    if (!heading.testName.empty()) {
        html += "<h2>Вопросы теста</h2>\n";
        appendQuestionTable(html, journal);
        html += "\n";
        html += "<p class=\"note\">Верным считается первый из четырёх ответов в файле теста.</p>\n";
        appendQuestionColumns(html);
        html += checkExplained() + "\n";
        // Placed after the question table because it says whose answers are missing from it;
        // without a test there is no such table and no such note.
        if (!otherTest.empty()) {
            html += "<p class=\"note\">Не учтены в таблице вопросов (в их файлах вопросы не из "
                    "этого теста): ";
            appendNameList(html, otherTest);
            html += ".</p>\n";
        }
    }
    html += "<h2>Ответы учеников</h2>\n";
    appendAnswerColumns(html, !heading.testName.empty());
    // Goes by index, not by element, because the section's anchor needs the same number the
    // pupils' table used for its link.
    for (std::size_t index = 0; index < journal.pupils.size(); ++index)
        appendPupilSection(html, journal.pupils[index], index, !heading.testName.empty(), journal.questions);
    html += "\n";
    if (!journal.skipped.empty()) {
        html += "<p class=\"skipped\">Пропущены файлы: ";
        bool first = true;
        for (const SkippedFile& file : journal.skipped) {
            html += first ? "" : "; ";
            appendName(html, file.name);
            html += " (";
            appendHtmlText(html, file.why);
            html += ")";
            first = false;
        }
        // skipCounts covers the named files too, so the unnamed ones are the difference: 1200
        // passed over with 1000 named leave "и ещё 200 файлов".
        std::size_t passedOver = 0;
        for (const SkipCount& count : journal.skipCounts)
            passedOver += count.files;
        // Compared before subtracting, as both numbers are unsigned and a negative difference
        // would wrap to a huge count.
        if (passedOver > journal.skipped.size())
            html += "; и ещё "
                    + runtime::counted(static_cast<std::int64_t>(passedOver - journal.skipped.size()), "файл",
                                       "файла", "файлов")
                    + " по тем же причинам, без имён";
        html += ".</p>\n";
    }
    html += "</body>\n</html>\n";
}

std::string journalHtml(const ClassJournal& journal, const PageHeading& heading)
{
    // Declared before `out`, whose callback appends to it by reference.
    std::string html;
    ChunkedText out([&](std::string_view chunk) { html += chunk; });
    writeJournalHtml(journal, heading, out);
    // Finished before the string is returned, which writeJournalHtml leaves to its caller.
    out.finish();
    return html;
}

} // namespace journal
