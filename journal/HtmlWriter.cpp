#include "journal/HtmlWriter.h"

#include "journal/PupilTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace journal {
namespace {

constexpr std::string_view kStyle = R"(
@page { size: A4; margin: 15mm 12mm; }
* { box-sizing: border-box; }
body { font-family: "Liberation Sans", Arial, sans-serif; font-size: 11pt; color: #111;
       margin: 2em auto; max-width: 60em; padding: 0 1em; line-height: 1.35; }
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
th, td { border: 1px solid #999; padding: .25em .45em; text-align: left; vertical-align: top;
         overflow-wrap: anywhere; }
th { background: #e8eef5; }
td.number { text-align: right; white-space: nowrap; }
tr.edited td { background: #fde9c9; }
tr.unfinished td { color: #555; }
.note { font-size: 10pt; color: #333; }
.skipped { font-size: 9pt; color: #555; }
svg text { font-family: "Liberation Sans", Arial, sans-serif; }
* { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
@media print { body { margin: 0; max-width: none; padding: 0; font-size: 10pt; } }
)";

// The bars' colours, grade 1 to 5.
constexpr std::array<const char*, 5> kGradeColours{"#d9534f", "#f0ad4e", "#f5d76e", "#9ccc65",
                                                   "#4caf50"};

std::string gradeChart(const std::array<int, 5>& counts)
{
    const int width = 330, height = 190, top = 22, bottom = 30, left = 15, bar = 44, gap = 18;
    const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
    const int plot = height - top - bottom;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width)
                      + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 "
                      + std::to_string(width) + " " + std::to_string(height)
                      + "\" role=\"img\" aria-label=\"Сколько учеников получили каждую оценку\">"
                      + "<title>Сколько учеников получили каждую оценку</title>";
    for (int grade = 1; grade <= 5; ++grade) {
        const int count = counts[static_cast<std::size_t>(grade - 1)];
        const int x = left + (grade - 1) * (bar + gap);
        const int h = count * plot / most;
        const int y = top + plot - h;
        svg += "<rect class=\"bar\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y)
               + "\" width=\"" + std::to_string(bar) + "\" height=\"" + std::to_string(h)
               + "\" fill=\"" + kGradeColours[static_cast<std::size_t>(grade - 1)] + "\"/>";
        svg += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\"" + std::to_string(y - 5)
               + "\" text-anchor=\"middle\" font-size=\"13\">" + std::to_string(count) + "</text>";
        svg += "<text x=\"" + std::to_string(x + bar / 2) + "\" y=\""
               + std::to_string(height - 10) + "\" text-anchor=\"middle\" font-size=\"14\" "
               + "font-weight=\"bold\">" + std::to_string(grade) + "</text>";
    }
    svg += "<line x1=\"" + std::to_string(left - 5) + "\" y1=\"" + std::to_string(top + plot)
           + "\" x2=\"" + std::to_string(width - 5) + "\" y2=\"" + std::to_string(top + plot)
           + "\" stroke=\"#333\"/></svg>";
    return svg;
}

std::string pupilTable(const ClassJournal& journal)
{
    std::string html = "<table class=\"pupils\"><thead><tr>";
    for (const char* column : kPupilColumns)
        html += std::string("<th>") + column + "</th>";
    html += "</tr></thead><tbody>";
    for (const PupilRow& row : journal.pupils) {
        std::string classes = row.editedByHand() ? "edited" : "";
        if (!row.finished)
            classes += classes.empty() ? "unfinished" : " unfinished";
        html += classes.empty() ? "<tr>" : "<tr class=\"" + classes + "\">";
        const auto cells = pupilCells(row);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const bool number = i >= 1 && i <= 3;
            html += number ? "<td class=\"number\">" : "<td>";
            html += htmlText(cells[i]) + "</td>";
        }
        html += "</tr>";
    }
    return html + "</tbody></table>";
}

std::string percent(int part, int whole)
{
    return std::to_string(static_cast<int>(std::lround(100.0 * part / whole))) + "&nbsp;%";
}

std::string questionTable(const ClassJournal& journal)
{
    std::string html = "<table class=\"questions\"><thead><tr><th>№</th><th>Вопрос</th>"
                       "<th>Задан</th><th>Верно</th><th>Чаще всего выбран неверный ответ</th>"
                       "</tr></thead><tbody>";
    int number = 0;
    for (const QuestionRow& row : journal.questions) {
        html += "<tr><td class=\"number\">" + std::to_string(++number) + "</td><td>"
                + htmlText(row.text) + "</td><td class=\"number\">" + std::to_string(row.asked)
                + "</td><td class=\"number\">"
                + (row.asked > 0 ? percent(row.right, row.asked) : "—") + "</td><td>";
        if (row.commonWrong) {
            html += (row.commonWrong->empty() ? std::string("<i>без ответа</i>")
                                              : htmlText(*row.commonWrong))
                    + " (" + std::to_string(row.commonWrongCount) + ")";
        } else {
            html += "—";
        }
        html += "</td></tr>";
    }
    return html + "</tbody></table>";
}

std::string nameList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + htmlText(name);
    return list;
}

} // namespace

std::string htmlText(std::string_view text)
{
    std::string html;
    html.reserve(text.size());
    for (const char c : text) {
        // clang-format off
        switch (c) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        case '\'': html += "&#39;"; break;
        default: html += c;
        }
        // clang-format on
    }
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

std::string journalHtml(const ClassJournal& journal, const PageHeading& heading)
{
    int finished = 0;
    std::vector<std::string> edited, otherTest;
    for (const PupilRow& row : journal.pupils) {
        finished += row.finished ? 1 : 0;
        if (row.editedByHand())
            edited.push_back(row.name);
        if (row.otherTest)
            otherTest.push_back(row.name);
    }

    std::string html = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>Журнал класса</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<h1>Журнал класса</h1>\n<p class=\"heading\">Папка: "
            + htmlText(heading.folder);
    if (!heading.testName.empty())
        html += ". Тест: " + htmlText(heading.testName);
    html += ". Составлен " + htmlText(heading.madeAt) + ".</p>\n";

    html += "<section class=\"overview\"><div><p>Учеников: " + std::to_string(journal.pupils.size())
            + ", закончили тест: " + std::to_string(finished) + ".</p><p class=\"mean\">Средняя оценка: <b>"
            + (journal.meanGrade ? russianDecimal(*journal.meanGrade) : "—") + "</b></p></div>"
            + "<figure style=\"margin:0\">" + gradeChart(journal.gradeCounts)
            + "<figcaption class=\"note\">Сколько учеников получили каждую оценку</figcaption>"
            + "</figure></section>\n";

    html += "<h2>Ученики</h2>\n" + pupilTable(journal) + "\n";
    if (!edited.empty())
        html += "<p class=\"note\">Выделены строки, где итог файла не сходится с ответами или "
                "с оценкой по шкале (файл исправлен вручную): "
                + nameList(edited) + ".</p>\n";

    if (!heading.testName.empty()) {
        html += "<h2>Вопросы теста</h2>\n" + questionTable(journal) + "\n";
        html += "<p class=\"note\">Верным считается первый из четырёх ответов в файле теста.</p>\n";
        if (!otherTest.empty())
            html += "<p class=\"note\">Не учтены в таблице вопросов (в их файлах вопросы не из "
                    "этого теста): "
                    + nameList(otherTest) + ".</p>\n";
    }
    if (!journal.skipped.empty()) {
        html += "<p class=\"skipped\">Пропущены файлы, не похожие на файлы результатов: ";
        bool first = true;
        for (const SkippedFile& file : journal.skipped) {
            html += (first ? "" : "; ") + htmlText(file.name) + " (" + htmlText(file.why) + ")";
            first = false;
        }
        html += ".</p>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

} // namespace journal
