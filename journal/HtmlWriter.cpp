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
.note { font-size: 10pt; color: #333; }
.skipped { font-size: 9pt; color: #555; }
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
    const std::string shown = runtime::shownText(outside);
    const std::string_view text = shown;
    for (std::size_t start = 0;;) {
        const std::size_t special = text.find_first_of("&<>\"'", start);
        html += text.substr(start, special - start);
        if (special == std::string_view::npos)
            return;
        // clang-format off
        switch (text[special]) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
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
    html += "<bdi>";
    appendHtmlText(html, name);
    html += "</bdi>";
}

// The bars' colours, grade 1 to 5.
constexpr std::array<const char*, 5> kGradeColours{"#d9534f", "#f0ad4e", "#f5d76e", "#9ccc65", "#4caf50"};

std::string gradeChart(const std::array<int, 5>& counts)
{
    const int width = 330, height = 190, top = 22, bottom = 30, left = 15, bar = 44, gap = 18;
    const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
    const int plot = height - top - bottom;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width)
                      + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width)
                      + " " + std::to_string(height)
                      + "\" role=\"img\" aria-label=\"Сколько учеников получили каждую оценку\">"
                      + "<title>Сколько учеников получили каждую оценку</title>";
    for (int grade = 1; grade <= 5; ++grade) {
        const int count = counts[static_cast<std::size_t>(grade - 1)];
        const int x = left + (grade - 1) * (bar + gap);
        const int h = count * plot / most;
        const int y = top + plot - h;
        svg += "<rect class=\"bar\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\""
               + std::to_string(bar) + "\" height=\"" + std::to_string(h) + "\" fill=\""
               + kGradeColours[static_cast<std::size_t>(grade - 1)] + "\"/>";
        svg += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\"" + std::to_string(y - 5)
               + "\" text-anchor=\"middle\" font-size=\"13\">" + std::to_string(count) + "</text>";
        svg += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\"" + std::to_string(height - 10)
               + "\" text-anchor=\"middle\" font-size=\"14\" " + "font-weight=\"bold\">"
               + std::to_string(grade) + "</text>";
    }
    svg += "<line x1=\"" + std::to_string(left - 5) + "\" y1=\"" + std::to_string(top + plot) + "\" x2=\""
           + std::to_string(width - 5) + "\" y2=\"" + std::to_string(top + plot)
           + "\" stroke=\"#333\"/></svg>";
    return svg;
}

std::string rowClasses(const PupilRow& row)
{
    std::string classes;
    const auto add = [&](const char* name) { classes += (classes.empty() ? "" : " ") + std::string(name); };
    if (row.editedByHand())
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
    for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 2))
        text.replace(at, 1, "\u00A0");
    return text;
}

void appendPupilTable(ChunkedText& html, const ClassJournal& journal)
{
    html += "<table class=\"pupils\"><thead><tr>";
    for (const char* column : kPupilColumns)
        html += std::string("<th>") + column + "</th>";
    html += "</tr></thead><tbody>";
    for (std::size_t index = 0; index < journal.pupils.size(); ++index) {
        const PupilRow& row = journal.pupils[index];
        html += rowClasses(row);
        auto cells = pupilCells(row);
        cells[kModifiedColumn] = row.modified ? russianMinute(*row.modified) : std::string();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const bool number = (i >= kAskedColumn && i <= kGradeColumn) || i == kAttemptColumn
                                || i == kTimeColumn;
            const std::size_t note = number ? cells[i].find(" (") : std::string::npos;
            if (note != std::string::npos)
                cells[i] = cells[i].substr(0, note + 1) + noBreaks(cells[i].substr(note + 1));
            html += note != std::string::npos ? "<td class=\"number noted\">"
                    : number                  ? "<td class=\"number\">"
                    : i == kModifiedColumn    ? "<td class=\"date\">"
                    : i == kStateColumn       ? "<td class=\"state\">"
                                              : "<td>";
            if (i == kNameColumn) {
                html += "<a href=\"#" + pupilAnchor(index) + "\">";
                appendName(html, cells[i]);
                html += "</a>";
            } else if (i == kAccountColumn && !cells[i].empty()) {
                appendName(html, cells[i]);
            } else {
                appendHtmlText(html, cells[i]);
            }
            html += "</td>";
        }
        html += "</tr>";
    }
    html += "</tbody></table>";
}

// One account's attempts and the names its files bear.
struct AccountAttempts {
    std::string_view account;
    int attempts = 0;
    std::vector<std::string_view> names; // in the pupils' order, each once
};

// The accounts of the pupils' rows, by their names' order.
std::vector<AccountAttempts> attemptsByAccount(const ClassJournal& journal)
{
    std::vector<AccountAttempts> accounts;
    std::unordered_map<std::string_view, std::size_t> index;
    for (const PupilRow& row : journal.pupils) {
        if (row.account.empty())
            continue;
        const auto [found, added] = index.emplace(row.account, accounts.size());
        if (added)
            accounts.push_back({row.account, 0, {}});
        AccountAttempts& account = accounts[found->second];
        ++account.attempts;
        // One name's rows stand together.
        if (account.names.empty() || account.names.back() != row.name)
            account.names.push_back(row.name);
    }
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(accounts.size());
    for (std::size_t i = 0; i < accounts.size(); ++i)
        keys.emplace_back(nameSortKey(std::string(accounts[i].account)), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first
                                  : accounts[a.second].account < accounts[b.second].account;
    });
    std::vector<AccountAttempts> sorted;
    sorted.reserve(keys.size());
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
}

std::string percent(int part, int whole)
{
    return std::to_string(static_cast<int>(std::lround(100.0 * part / whole))) + "&nbsp;%";
}

// A figure that may be negative, with the minus sign of print.
std::string signedDecimal(double value)
{
    const std::string text = russianDecimal(std::fabs(value));
    return value < 0 && text != "0,00" ? "−" + text : text;
}

std::string wrongAnswers(const QuestionRow& row)
{
    if (row.commonWrong.empty())
        return "—";
    std::string html;
    for (const std::string_view answer : row.commonWrong) {
        html += html.empty() ? "" : "; ";
        html += answer.empty() ? std::string("<i>без ответа</i>") : "«" + htmlText(answer) + "»";
    }
    return html + " (" + std::string(row.commonWrong.size() > 1 ? "каждый:&nbsp;" : "")
           + std::to_string(row.commonWrongCount) + ")";
}

void appendQuestionTable(ChunkedText& html, const ClassJournal& journal)
{
    html += "<table class=\"questions\"><thead><tr><th>№</th><th>Вопрос</th>"
            "<th>Задан</th><th>Верно</th><th>Различение</th>"
            "<th>Чаще всего выбран неверный ответ</th></tr></thead><tbody>";
    int number = 0;
    for (const QuestionRow& row : journal.questions) {
        const bool check = row.worthChecking();
        html += std::string(check ? "<tr class=\"check\">" : "<tr>") + "<td class=\"number\">"
                + std::to_string(++number) + "</td><td>" + htmlText(row.text);
        if (check)
            html += " <span class=\"flag\">проверьте вопрос</span>";
        html += "</td><td class=\"number\">" + std::to_string(row.asked) + "</td><td class=\"number\">"
                + (row.asked > 0 ? percent(row.right, row.asked) : "—") + "</td><td class=\"number\">"
                + (row.discrimination ? signedDecimal(*row.discrimination) : "—") + "</td><td>"
                + wrongAnswers(row) + "</td></tr>";
    }
    html += "</tbody></table>";
}

std::string figuresExplained()
{
    return "<dl class=\"figures note\">"
           "<dt>Верно</dt><dd>Доля попыток, в которых на вопрос ответили правильно, среди всех "
           "попыток, где он был задан.</dd>"
           "<dt>Различение</dt><dd>Насколько чаще верно отвечают на этот вопрос те, кто лучше "
           "ответил на остальные вопросы: коэффициент корреляции от −1 до 1 по завершённым "
           "попыткам (прочерк, если вопрос задан меньше чем в пяти из них или все ответили на "
           "него одинаково).</dd>"
           "<dt>Проверьте вопрос</dt><dd>Так отмечен вопрос, на который верно ответили меньше "
           "20&nbsp;% или больше 90&nbsp;%, или с различением меньше 0,2: он, возможно, слишком "
           "труден, слишком лёгок, неясно сформулирован или в тесте первым стоит не тот ответ.</dd>"
           "</dl>";
}

// The right answers are the questions' own, written where an answer row points to one.
void appendPupilSection(ChunkedText& html, const PupilRow& row, std::size_t index, bool withTest,
                        const std::vector<QuestionRow>& questions)
{
    html += "<section class=\"pupil\" id=\"";
    html += pupilAnchor(index);
    html += "\"><h3>";
    appendName(html, row.name);
    html += ", попытка ";
    html += std::to_string(row.attempt);
    html += " (";
    html += stateText(row.state);
    html += ")</h3>";
    if (row.answers.empty()) {
        html += "<p class=\"note\">Ответов в файле нет.</p></section>";
        return;
    }
    html += "<table class=\"answers\"><thead><tr><th>№</th><th class=\"question\">Вопрос</th>"
            "<th>Выбранный ответ</th>";
    if (withTest)
        html += "<th>Верный ответ</th><th class=\"mark\">Верно</th>";
    html += "</tr></thead><tbody>";
    int number = 0;
    for (const AnswerRow& answer : row.answers) {
        html += "<tr><td class=\"number\">";
        html += std::to_string(++number);
        html += "</td><td>";
        appendHtmlText(html, answer.question);
        html += "</td><td>";
        if (answer.answer.empty())
            html += "<i>без ответа</i>";
        else
            appendHtmlText(html, answer.answer);
        html += "</td>";
        if (withTest) {
            html += "<td>";
            if (answer.testQuestion)
                appendHtmlText(html, questions[*answer.testQuestion].rightAnswer);
            else
                html += "—";
            html += "</td>";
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
    const std::size_t attempts = states[0] + states[1] + states[2];
    if (attempts == 0)
        return "Файлов результатов в папке нет.";
    std::string line = counted(static_cast<std::int64_t>(pupils), "ученик", "ученика", "учеников") + ", "
                       + counted(static_cast<std::int64_t>(attempts), "попытка", "попытки", "попыток");
    const std::array<std::array<const char*, 3>, 3> words{{{"завершена", "завершены", "завершено"},
                                                           {"идёт", "идут", "идут"},
                                                           {"прервана", "прерваны", "прервано"}}};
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
    std::string about = attempt > 1 ? "попытка " + std::to_string(attempt) : std::string();
    if (!said.empty())
        about += (about.empty() ? "" : ", ") + said;
    std::string named;
    appendName(named, name);
    return named + (about.empty() ? "" : " (" + about + ")");
}

void appendNameList(ChunkedText& html, const std::vector<const PupilRow*>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        html += (i == 0 ? "" : ", ") + attemptNamed(rows[i]->name, rows[i]->attempt);
}

} // namespace

std::string htmlText(std::string_view text)
{
    std::string html;
    html.reserve(text.size());
    appendHtmlText(html, text);
    return html;
}

std::string russianDecimal(double value)
{
    char text[32];
    // Halves up, as marks are rounded at school.
    std::snprintf(text, sizeof text, "%.2f", std::round(value * 100) / 100);
    std::string result = text;
    std::replace(result.begin(), result.end(), '.', ',');
    return result;
}

std::string linkTo(std::string_view fileName)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string link;
    for (const char c : fileName) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~') {
            link += c;
        } else {
            link += '%';
            link += kHex[byte >> 4];
            link += kHex[byte & 15];
        }
    }
    return link;
}

std::string pupilAnchor(std::size_t index)
{
    return "p" + std::to_string(index + 1);
}

void writeJournalHtml(const ClassJournal& journal, const PageHeading& heading, ChunkedText& html)
{
    std::array<std::size_t, 3> states{};
    std::size_t pupils = 0;
    std::vector<const PupilRow*> edited, otherTest;
    for (const PupilRow& row : journal.pupils) {
        ++states[static_cast<std::size_t>(row.state)];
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
    if (!heading.workbook.empty())
        html += " Те же таблицы для LibreOffice Calc и Excel: <a href=\"" + linkTo(heading.workbook) + "\">"
                + htmlText(heading.workbook) + "</a>.";
    html += "</p>\n";

    html += "<section class=\"overview\"><div><p class=\"count\">" + countLine(pupils, states)
            + "</p><p class=\"mean\">Средняя оценка: <b>"
            + (journal.meanGrade ? russianDecimal(*journal.meanGrade) : "—") + "</b></p>"
            + "<p class=\"note\">Средняя и диаграмма — по последней завершённой попытке каждого "
              "ученика.</p>";
    if (!journal.oddGrades.empty()) {
        html += "<p class=\"note odd-grades\">Не учтены в средней и в диаграмме (оценка не от 1 до 5, "
                "итог исправлен вручную): ";
        bool first = true;
        for (const OddGrade& odd : journal.oddGrades) {
            html += (first ? "" : ", ")
                    + attemptNamed(odd.name, odd.attempt, "оценка " + std::to_string(odd.grade));
            first = false;
        }
        html += ".</p>";
    }
    html += "</div><figure style=\"margin:0\">" + gradeChart(journal.gradeCounts)
            + "<figcaption class=\"note\">Сколько учеников получили каждую оценку</figcaption>"
            + "</figure></section>\n";

    html += "<h2>Ученики</h2>\n";
    appendPupilTable(html, journal);
    html += "\n";
    if (!edited.empty()) {
        html += "<p class=\"note\">Выделены строки, где итог файла не сходится с ответами или "
                "с оценкой по шкале (файл исправлен вручную): ";
        appendNameList(html, edited);
        html += ".</p>\n";
    }
    if (const auto accounts = attemptsByAccount(journal); !accounts.empty())
        appendAccountTable(html, accounts);

    if (!heading.testName.empty()) {
        html += "<h2>Вопросы теста</h2>\n";
        appendQuestionTable(html, journal);
        html += "\n";
        html += "<p class=\"note\">Верным считается первый из четырёх ответов в файле теста.</p>\n"
                + figuresExplained() + "\n";
        if (!otherTest.empty()) {
            html += "<p class=\"note\">Не учтены в таблице вопросов (в их файлах вопросы не из "
                    "этого теста): ";
            appendNameList(html, otherTest);
            html += ".</p>\n";
        }
    }
    html += "<h2>Ответы учеников</h2>\n";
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
        html += ".</p>\n";
    }
    html += "</body>\n</html>\n";
}

std::string journalHtml(const ClassJournal& journal, const PageHeading& heading)
{
    std::string html;
    ChunkedText out([&](std::string_view chunk) { html += chunk; });
    writeJournalHtml(journal, heading, out);
    out.finish();
    return html;
}

} // namespace journal
