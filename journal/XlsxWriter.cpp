#include "journal/XlsxWriter.h"

#include "journal/PupilTable.h"
#include "runtime/Cp1251.h"
#include "runtime/ShownText.h"
#include "runtime/Utf8Length.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <future>
#include <optional>
#include <unordered_map>
#include <vector>

namespace journal {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr double kWidestColumn = 60;
constexpr double kTallestRow = 409; // points, the most a row is
// A header that wraps makes its column no wider than this.
constexpr std::size_t kWrappedHeaderWidth = 12;

// Headers from column `from` on wrap in their columns (`format` wraps them), so that their
// columns are as wide as the cells below need, up to `widest`; the header row is `height`
// points tall, enough for the most lines of them.
struct WrappedHeaders {
    std::size_t from = SIZE_MAX;
    lxw_format* format = nullptr;
    double widest = kWidestColumn;
    double height = LXW_DEF_ROW_HEIGHT;
};

constexpr std::uint8_t kA4Paper = 9;
// The sheet's name on the left of each printed page, its number in the middle.
constexpr const char* kFooter = "&L&A&CСтраница &P из &N";

// One worksheet written row by row, each column as wide as its longest cell, printed on A4
// landscape as wide as one page, the header at the top of each page.
class Sheet {
public:
    Sheet(lxw_workbook* book, const char* name, const std::vector<std::string_view>& header,
          lxw_format* headerFormat, lxw_error& error, const WrappedHeaders& wrapped = {})
        : m_sheet(workbook_get_worksheet_by_name(book, name))
        , m_error(error)
        , m_widths(header.size(), 0)
        , m_wrapped(wrapped)
    {
        if (!m_sheet) {
            m_error = LXW_ERROR_MEMORY_MALLOC_FAILED;
            return;
        }
        if (wrapped.height != LXW_DEF_ROW_HEIGHT)
            keep(worksheet_set_row(m_sheet, 0, wrapped.height, nullptr));
        for (std::size_t column = 0; column < header.size(); ++column) {
            const auto at = static_cast<lxw_col_t>(column);
            const std::string cell(header[column]);
            if (column < wrapped.from)
                text(at, cell, headerFormat);
            else
                widen(at, std::min(kWrappedHeaderWidth, write(at, cell, wrapped.format)));
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
        worksheet_set_landscape(m_sheet);
        worksheet_set_paper(m_sheet, kA4Paper);
        worksheet_fit_to_pages(m_sheet, 1, 0);
        keep(worksheet_repeat_rows(m_sheet, 0, 0));
        keep(worksheet_set_footer(m_sheet, kFooter));
        nextRow();
    }

    // Whether another row fits in a sheet.
    bool full() const { return m_row >= LXW_ROW_MAX; }

    // There is no way back to an earlier row, so a row's cells must be written before this call.
    void nextRow() { ++m_row; }

    // The text, cut to `characters` with "…" where it is longer.
    void text(lxw_col_t column, const std::string& value, lxw_format* format = nullptr,
              std::size_t characters = kCellCharacters)
    {
        widen(column, write(column, value, format, characters));
    }

    void number(lxw_col_t column, double value, lxw_format* format = nullptr, std::size_t shown = 0)
    {
        // Without `shown` the width is that of the whole part, which suits integers: 125 takes 3.
        // A value shown through a format needs its own length: 0.5 shown as "50%" would otherwise
        // count as 1.
        widen(column, shown ? shown : std::to_string(static_cast<long long>(value)).size());
        keep(worksheet_write_number(m_sheet, m_row, column, value, format));
    }

    void dateTime(lxw_col_t column, const std::timespec& time, lxw_format* format)
    {
        // The cell stores a wall-clock time without a zone, so the moment is turned into local
        // time first; tm counts years from 1900 and months from 0, hence the additions.
        std::tm local{};
        ::localtime_r(&time.tv_sec, &local);
        lxw_datetime cell{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                          local.tm_hour,        local.tm_min,     static_cast<double>(local.tm_sec)};
        widen(column, 16); // DD.MM.YYYY HH:MM
        keep(worksheet_write_datetime(m_sheet, m_row, column, &cell, format));
    }

    // The widths as the cells need them; after the last row.
    void fitColumns()
    {
        for (std::size_t column = 0; column < m_widths.size(); ++column) {
            const double widest = column < m_wrapped.from ? kWidestColumn : m_wrapped.widest;
            const double width = std::min(widest, static_cast<double>(m_widths[column]) + 2);
            keep(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                      width, nullptr));
        }
    }

private:
    // Writes a text cell; its length in characters.
    std::size_t write(lxw_col_t column, const std::string& value, lxw_format* format,
                      std::size_t characters = kCellCharacters)
    {
        const std::string cell = cellText(value, characters);
        keep(worksheet_write_string(m_sheet, m_row, column, cell.c_str(), format));
        return runtime::utf8Length(cell);
    }

    void widen(lxw_col_t column, std::size_t width) { m_widths[column] = std::max(m_widths[column], width); }

    // The first failure stays and later calls cannot overwrite it, even with a success, so callers
    // need not test each cell.
    void keep(lxw_error error)
    {
        if (m_error == LXW_NO_ERROR)
            m_error = error;
    }

    lxw_worksheet* m_sheet;
    lxw_error& m_error;
    lxw_row_t m_row = 0;
    std::vector<std::size_t> m_widths;
    WrappedHeaders m_wrapped;
};

struct Formats {
    lxw_format* header;
    lxw_format* dateTime;
    lxw_format* duration;
    lxw_format* percent;
    lxw_format* decimal;
    lxw_format* edited;
    lxw_format* questionHeader;
    lxw_format* right;
    lxw_format* wrong;

    explicit Formats(lxw_workbook* book)
        : header(workbook_add_format(book))
        , dateTime(workbook_add_format(book))
        , duration(workbook_add_format(book))
        , percent(workbook_add_format(book))
        , decimal(workbook_add_format(book))
        , edited(workbook_add_format(book))
        , questionHeader(workbook_add_format(book))
        , right(workbook_add_format(book))
        , wrong(workbook_add_format(book))
    {
        format_set_bold(header);
        format_set_bg_color(header, 0xE8EEF5);
        format_set_num_format(dateTime, "dd.mm.yyyy hh:mm");
        // A time taken in words, as the page has it: "45 с", "12 мин 33 с", "1 ч 02 мин"
        // (a day is 1; a minute is 1/1440, an hour 1/24, each less a part of a second).
        format_set_num_format(
            duration, "[<0.000694444][s]\" с\";[<0.041666666][m]\" мин \"ss\" с\";[h]\" ч \"mm\" мин\"");
        format_set_num_format(percent, "0%");
        format_set_num_format(decimal, "0.00");
        format_set_bg_color(edited, 0xFDE9C9);
        format_set_bold(questionHeader);
        format_set_bg_color(questionHeader, 0xE8EEF5);
        format_set_text_wrap(questionHeader);
        format_set_align(questionHeader, LXW_ALIGN_VERTICAL_TOP);
        format_set_bg_color(right, 0xC6EFCE);
        format_set_font_color(right, 0x006100);
        format_set_bg_color(wrong, 0xFFC7CE);
        format_set_font_color(wrong, 0x9C0006);
        // Each format's index given now: the sheets, filled at once, then only read them.
        for (lxw_format* format :
             {header, dateTime, duration, percent, decimal, edited, questionHeader, right, wrong})
            lxw_format_get_xf_index(format);
    }
};

// The pupils' sheet: the pupils' table, then what the answers give by the test (only with
// the test) and by the scale, as numbers beside the summary's own.
namespace pupils {
constexpr const char* kRightByTest = "Правильных по тесту";
constexpr const char* kGradeByScale = "Оценка по шкале";
} // namespace pupils

// The questions' sheet, one row a question of the test.
namespace questions {
enum Column : lxw_col_t {
    kNumber,
    kText,
    kAsked,
    kFacility,
    kDiscrimination,
    kCommonWrong,
    kCommonWrongCount,
    kAttempts,
    kMark,
    kCount
};
constexpr std::array<const char*, kCount> kHeader{
    "№",           "Вопрос",  "Задан",  "Верно", "Различение", "Чаще всего выбран неверный ответ",
    "Сколько раз", "Попыток", "Отметка"};
} // namespace questions

// The answers' sheet, one row an attempt: the pupil, the attempt, then a column a question.
namespace answers {
enum Column : lxw_col_t { kPupil, kAttempt, kFirstQuestion };
constexpr std::size_t kWidestAnswer = 30;
// The most of an answer a cell shows (the page has it whole): the library holds six times a
// non-ASCII text's bytes for each cell of the row it writes.
constexpr std::size_t kLongestAnswer = 1000;
constexpr const char* kNoAnswer = "(без ответа)";
} // namespace answers

// A missing value leaves the cell blank, so that it does not count as 0 in sums and averages.
void optionalNumber(Sheet& sheet, lxw_col_t column, const std::optional<std::int32_t>& value,
                    lxw_format* format = nullptr)
{
    if (value)
        sheet.number(column, *value, format);
}

void pupilsSheet(lxw_workbook* book, const Formats& formats, const ClassJournal& journal, bool withTest,
                 lxw_error& error)
{
    std::vector<std::string_view> header(kPupilColumns.begin(), kPupilColumns.end());
    const auto rightByTestColumn = static_cast<lxw_col_t>(header.size());
    if (withTest)
        header.push_back(pupils::kRightByTest);
    const auto gradeByScaleColumn = static_cast<lxw_col_t>(header.size());
    header.push_back(pupils::kGradeByScale);
    Sheet sheet(book, "Ученики", header, formats.header, error);
    for (const PupilRow& row : journal.pupils) {
        const auto cells = pupilCells(row);
        lxw_format* edited = row.editedByHand() ? formats.edited : nullptr;
        sheet.text(kNameColumn, row.name);
        optionalNumber(sheet, kAskedColumn, row.asked);
        // An unfinished run's right answers so far, where the test tells them.
        optionalNumber(sheet, kCorrectColumn, row.finished() ? row.correct : row.rightByTest, edited);
        optionalNumber(sheet, kGradeColumn, row.grade, edited);
        sheet.text(kFinishedColumn, cells[kFinishedColumn]);
        if (row.modified)
            sheet.dateTime(kModifiedColumn, *row.modified, formats.dateTime);
        sheet.number(kAttemptColumn, row.attempt);
        if (row.seconds)
            sheet.number(kTimeColumn, static_cast<double>(*row.seconds) / 86400.0, formats.duration,
                         runtime::utf8Length(cells[kTimeColumn]));
        sheet.text(kStateColumn, cells[kStateColumn]);
        if (!row.account.empty())
            sheet.text(kAccountColumn, row.account);
        if (withTest)
            optionalNumber(sheet, rightByTestColumn, row.rightByTest,
                           row.recounted ? formats.edited : nullptr);
        optionalNumber(sheet, gradeByScaleColumn, row.gradeByScale,
                       row.expectedGrade ? formats.edited : nullptr);
        sheet.nextRow();
    }
    sheet.fitColumns();
}

void questionsSheet(lxw_workbook* book, const Formats& formats, const ClassJournal& journal, lxw_error& error)
{
    Sheet sheet(book, "Вопросы", {questions::kHeader.begin(), questions::kHeader.end()}, formats.header,
                error);
    int number = 0;
    for (const QuestionRow& row : journal.questions) {
        sheet.number(questions::kNumber, ++number);
        sheet.text(questions::kText, row.text);
        sheet.number(questions::kAsked, row.asked);
        if (const auto share = row.facility())
            sheet.number(questions::kFacility, *share, formats.percent, 4);
        if (row.discrimination)
            sheet.number(questions::kDiscrimination, *row.discrimination, formats.decimal, 5);
        // Only as much as the cell can show, and a character more to tell it is cut.
        constexpr std::size_t kShown = 4 * kCellCharacters + 4;
        std::string wrong;
        for (const std::string_view answer : row.commonWrong) {
            if (wrong.size() > kShown)
                break;
            wrong += wrong.empty() ? "" : "; ";
            wrong += answer.empty() ? std::string_view("(без ответа)") : answer.substr(0, kShown);
        }
        if (!wrong.empty()) {
            sheet.text(questions::kCommonWrong, wrong);
            sheet.number(questions::kCommonWrongCount, row.commonWrongCount);
        }
        sheet.number(questions::kAttempts, row.attempts);
        if (const auto reasons = row.checkReasons(); !reasons.empty())
            sheet.text(questions::kMark, "проверьте вопрос — " + checkReasonsText(reasons));
        sheet.nextRow();
    }
    sheet.fitColumns();
}

// How many lines `text` takes wrapped word by word at `width` characters.
std::size_t wrappedLines(std::string_view text, std::size_t width)
{
    width = std::max<std::size_t>(width, 1);
    std::size_t lines = 1, line = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        const std::size_t word = runtime::utf8Length(text.substr(at, space - at));
        if (line > 0 && line + 1 + word > width) {
            ++lines;
            line = 0;
        }
        line += (line > 0 ? 1 : 0) + word;
        // A word longer than the line breaks inside it.
        lines += line > width ? (line - 1) / width : 0;
        line = line > width ? (line - 1) % width + 1 : line;
        at = space + 1;
    }
    return lines;
}

// The answers' columns: with the test its questions in its order, then any other question
// met in the files in the order first met; as many as a sheet has columns.
struct QuestionColumns {
    std::vector<std::string_view> texts;
    // The longest answer of each, in characters as the files have them (a cell may show more).
    std::vector<std::size_t> longest;
    // Each question's column; kNone for one past the sheet's last column.
    std::unordered_map<std::string_view, lxw_col_t> byText;
    std::size_t leftOut = 0;
    static constexpr lxw_col_t kNone = LXW_COL_MAX;

    explicit QuestionColumns(const ClassJournal& journal)
    {
        for (const QuestionRow& question : journal.questions)
            add(question.text);
        for (const PupilRow& row : journal.pupils)
            for (const AnswerRow& answer : row.answers) {
                if (!answer.testQuestion && !byText.contains(answer.question))
                    add(answer.question);
                if (const auto column = of(answer)) {
                    std::size_t& most = longest[*column - answers::kFirstQuestion];
                    most = std::max(most, answer.answer.empty() ? runtime::utf8Length(answers::kNoAnswer)
                                                                : runtime::utf8Length(answer.answer));
                }
            }
    }

    // How tall the header row is for the questions wrapped in their columns: a line a
    // column's width of their words, as the sheet makes the widths.
    double headerHeight() const
    {
        std::size_t most = 1;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::size_t header = std::min(kWrappedHeaderWidth, runtime::utf8Length(texts[i]));
            const std::size_t width = std::min(answers::kWidestAnswer, std::max(header, longest[i]) + 2);
            // Bold letters are wider than the width's unit, a digit of the plain font.
            most = std::max(most, wrappedLines(texts[i], width * 9 / 10));
        }
        return std::min(kTallestRow, LXW_DEF_ROW_HEIGHT * static_cast<double>(most));
    }

    // The column of an answer's question, if it has one.
    std::optional<lxw_col_t> of(const AnswerRow& answer) const
    {
        if (answer.testQuestion)
            return answers::kFirstQuestion + static_cast<lxw_col_t>(*answer.testQuestion);
        const auto found = byText.find(answer.question);
        return found == byText.end() || found->second == kNone ? std::nullopt : std::optional(found->second);
    }

private:
    void add(std::string_view text)
    {
        // The last column is kept for the note on those left out.
        if (answers::kFirstQuestion + texts.size() + 1 >= LXW_COL_MAX) {
            leftOut += byText.emplace(text, kNone).second ? 1 : 0;
            return;
        }
        byText.emplace(text, static_cast<lxw_col_t>(answers::kFirstQuestion + texts.size()));
        texts.push_back(text);
        longest.push_back(0);
    }
};

// The answers of an attempt by their columns: the answer chosen, green where it was right and
// red where it was wrong (with the test), empty where the question was not asked; a question
// asked twice shows both answers, green only when both were right.
void answersSheet(lxw_workbook* book, const Formats& formats, const ClassJournal& journal, lxw_error& error)
{
    const QuestionColumns columns(journal);
    std::vector<std::string_view> header{"Ученик", "Попытка"};
    header.insert(header.end(), columns.texts.begin(), columns.texts.end());
    const std::string leftOut = "Вопросов, не поместившихся в лист: " + std::to_string(columns.leftOut)
                                + " (их ответы — на странице журнала)";
    if (columns.leftOut > 0)
        header.push_back(leftOut);
    Sheet sheet(
        book, "Ответы", header, formats.questionHeader, error,
        {answers::kFirstQuestion, formats.questionHeader, answers::kWidestAnswer, columns.headerHeight()});
    struct Cell {
        lxw_col_t column;
        const AnswerRow* answer;
    };
    std::vector<Cell> cells;
    std::string shown;
    for (const PupilRow& row : journal.pupils) {
        if (sheet.full()) {
            error = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            return;
        }
        sheet.text(answers::kPupil, row.name);
        sheet.number(answers::kAttempt, row.attempt);
        cells.clear();
        for (const AnswerRow& answer : row.answers)
            if (const auto column = columns.of(answer))
                cells.push_back({*column, &answer});
        std::stable_sort(cells.begin(), cells.end(),
                         [](const Cell& a, const Cell& b) { return a.column < b.column; });
        for (std::size_t first = 0, last = 0; first < cells.size(); first = last) {
            shown.clear();
            bool known = true, right = true;
            for (last = first; last < cells.size() && cells[last].column == cells[first].column; ++last) {
                const AnswerRow& answer = *cells[last].answer;
                shown += last == first ? "" : "; ";
                shown += answer.answer.empty() ? std::string_view(answers::kNoAnswer) : answer.answer;
                known = known && answer.right.has_value();
                right = right && answer.right.value_or(false);
            }
            sheet.text(cells[first].column, shown,
                       !known  ? nullptr
                       : right ? formats.right
                               : formats.wrong,
                       answers::kLongestAnswer);
        }
        sheet.nextRow();
    }
    sheet.fitColumns();
}

} // namespace

std::string cellText(std::string_view text, std::size_t characters)
{
    // A character more than the cell takes is enough to tell the text is cut: each character
    // is shown as one or more.
    std::string shown = runtime::shownText(text.substr(0, runtime::utf8Offset(text, characters + 1)));
    // Most texts are short and hold nothing that could be U+FFFE or U+FFFF (EF BF BE/BF).
    if (shown.size() < characters && shown.find("\xEF\xBF") == std::string::npos)
        return shown;
    std::string cell;
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < shown.size();) {
        const std::size_t start = pos;
        const auto c = runtime::decodeUtf8(shown, pos);
        if (++count == characters && pos < shown.size()) {
            cell += "…";
            break;
        }
        if (c == 0xFFFE || c == 0xFFFF)
            cell += kReplacement;
        else
            cell.append(shown, start, pos - start);
    }
    return cell;
}

std::string writeJournalXlsx(const ClassJournal& journal, bool withTest, const std::string& path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (!book)
        return "не хватило памяти";
    // From here on every failure is kept and the workbook still closed, which frees it.
    lxw_error error = LXW_NO_ERROR;
    const Formats formats(book);
    // The sheets in their order, then their rows: «Ответы», the largest, on a thread of its own
    // meanwhile. Filling a sheet changes only that sheet's own state (the formats' indices are
    // given), so the two threads share nothing either changes.
    for (const char* name : {"Ученики", withTest ? "Вопросы" : nullptr, "Ответы"})
        if (name && !workbook_add_worksheet(book, name))
            error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    lxw_error answersError = LXW_NO_ERROR;
    auto answers = std::async(std::launch::async,
                              [&] { answersSheet(book, formats, journal, answersError); });
    pupilsSheet(book, formats, journal, withTest, error);
    if (withTest)
        questionsSheet(book, formats, journal, error);
    answers.get();
    if (error == LXW_NO_ERROR)
        error = answersError;
    const lxw_error closed = workbook_close(book);
    if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        return "попыток больше, чем строк в листе таблицы";
    if (error == LXW_NO_ERROR)
        error = closed;
    // clang-format off
    switch (error) {
    case LXW_NO_ERROR: return {};
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return "не хватило памяти";
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE: return "файл не создаётся (нет права записи в папку?)";
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE: return "ошибка записи (диск полон?)";
    default: return std::string("ошибка библиотеки таблиц: ") + lxw_strerror(error);
    }
    // clang-format on
}

} // namespace journal
