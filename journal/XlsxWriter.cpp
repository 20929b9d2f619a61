#include "journal/XlsxWriter.h"

#include "journal/PupilTable.h"
#include "runtime/Cp1251.h"
#include "runtime/Utf8Length.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <vector>

namespace journal {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
constexpr double kWidestColumn = 60;

bool allowedInCell(char32_t c)
{
    return c >= 0x20 ? c != 0xFFFE && c != 0xFFFF : c == '\t' || c == '\n' || c == '\r';
}

// Whether a text can go into a cell unchanged, judged on its bytes alone: short enough
// whatever its characters, no control character, nothing that could begin U+FFFE or
// U+FFFF (EF BF BE/BF), and well-formed UTF-8.
bool fitsACell(std::string_view text)
{
    if (text.size() >= kCellCharacters)
        return false;
    const auto continuation = [&](std::size_t at) {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x80) {
            ++i;
        } else if (byte < 0x20) {
            if (byte != '\t' && byte != '\n' && byte != '\r')
                return false;
            ++i;
        } else if (byte >= 0xC2 && byte <= 0xDF && continuation(i + 1)) {
            i += 2;
        } else if (byte >= 0xE0 && byte <= 0xEE && continuation(i + 1) && continuation(i + 2)) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            if ((byte == 0xE0 && second < 0xA0) || (byte == 0xED && second >= 0xA0))
                return false; // overlong, or a surrogate
            i += 3;
        } else {
            return false; // U+F000 and above, or not UTF-8: looked at one by one
        }
    }
    return true;
}

// One worksheet written row by row, each column as wide as its longest cell.
class Sheet {
public:
    Sheet(lxw_workbook* book, const char* name, const std::vector<const char*>& header,
          lxw_format* headerFormat, lxw_error& error)
        : m_sheet(workbook_add_worksheet(book, name))
        , m_error(error)
        , m_widths(header.size(), 0)
    {
        if (!m_sheet) {
            m_error = LXW_ERROR_MEMORY_MALLOC_FAILED;
            return;
        }
        for (std::size_t column = 0; column < header.size(); ++column)
            text(static_cast<lxw_col_t>(column), header[column], headerFormat);
        worksheet_freeze_panes(m_sheet, 1, 0);
        nextRow();
    }

    // Whether another row fits in a sheet.
    bool full() const { return m_row >= LXW_ROW_MAX; }

    void nextRow() { ++m_row; }

    void text(lxw_col_t column, const std::string& value, lxw_format* format = nullptr)
    {
        // Most texts need no change, and are written as they are.
        std::string changed;
        const bool asIs = fitsACell(value);
        if (!asIs)
            changed = cellText(value);
        const std::string& cell = asIs ? value : changed;
        widen(column, runtime::utf8Length(cell));
        keep(worksheet_write_string(m_sheet, m_row, column, cell.c_str(), format));
    }

    void number(lxw_col_t column, double value, lxw_format* format = nullptr, std::size_t shown = 0)
    {
        widen(column, shown ? shown : std::to_string(static_cast<long long>(value)).size());
        keep(worksheet_write_number(m_sheet, m_row, column, value, format));
    }

    void dateTime(lxw_col_t column, const std::timespec& time, lxw_format* format)
    {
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
            const double width = std::min(kWidestColumn, static_cast<double>(m_widths[column]) + 2);
            keep(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                      width, nullptr));
        }
    }

private:
    void widen(lxw_col_t column, std::size_t width) { m_widths[column] = std::max(m_widths[column], width); }

    void keep(lxw_error error)
    {
        if (m_error == LXW_NO_ERROR)
            m_error = error;
    }

    lxw_worksheet* m_sheet;
    lxw_error& m_error;
    lxw_row_t m_row = 0;
    std::vector<std::size_t> m_widths;
};

struct Formats {
    lxw_format* header;
    lxw_format* dateTime;
    lxw_format* duration;
    lxw_format* percent;
    lxw_format* decimal;
    lxw_format* edited;

    explicit Formats(lxw_workbook* book)
        : header(workbook_add_format(book))
        , dateTime(workbook_add_format(book))
        , duration(workbook_add_format(book))
        , percent(workbook_add_format(book))
        , decimal(workbook_add_format(book))
        , edited(workbook_add_format(book))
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

// The answers' sheet, one row an answer; the last two only with the test.
namespace answers {
enum Column : lxw_col_t { kPupil, kAttempt, kNumber, kQuestion, kChosen, kRight, kWasRight, kCount };
constexpr std::array<const char*, kCount> kHeader{"Ученик",          "Попытка",      "№",    "Вопрос",
                                                  "Выбранный ответ", "Верный ответ", "Верно"};
} // namespace answers

void optionalNumber(Sheet& sheet, lxw_col_t column, const std::optional<std::int32_t>& value,
                    lxw_format* format = nullptr)
{
    if (value)
        sheet.number(column, *value, format);
}

void pupilsSheet(lxw_workbook* book, const Formats& formats, const ClassJournal& journal, bool withTest,
                 lxw_error& error)
{
    std::vector<const char*> header(kPupilColumns.begin(), kPupilColumns.end());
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

void answersSheet(lxw_workbook* book, const Formats& formats, const ClassJournal& journal, bool withTest,
                  lxw_error& error)
{
    const std::vector<const char*> header(
        answers::kHeader.begin(), answers::kHeader.begin() + (withTest ? answers::kCount : answers::kRight));
    Sheet sheet(book, "Ответы", header, formats.header, error);
    for (const PupilRow& row : journal.pupils) {
        int number = 0;
        for (const AnswerRow& answer : row.answers) {
            if (sheet.full()) {
                error = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
                return;
            }
            sheet.text(answers::kPupil, row.name);
            sheet.number(answers::kAttempt, row.attempt);
            sheet.number(answers::kNumber, ++number);
            sheet.text(answers::kQuestion, answer.question);
            sheet.text(answers::kChosen, answer.answer);
            if (withTest && answer.testQuestion)
                sheet.text(answers::kRight, journal.questions[*answer.testQuestion].rightAnswer);
            if (withTest && answer.right)
                sheet.text(answers::kWasRight, *answer.right ? "да" : "нет");
            sheet.nextRow();
        }
    }
    sheet.fitColumns();
}

} // namespace

std::string cellText(std::string_view utf8)
{
    std::string cell;
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const auto c = runtime::decodeUtf8(utf8, pos);
        if (++count == kCellCharacters && pos < utf8.size()) {
            cell += "…";
            break;
        }
        if (c && allowedInCell(*c))
            cell.append(utf8.substr(start, pos - start));
        else
            cell += kReplacement;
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
    pupilsSheet(book, formats, journal, withTest, error);
    if (withTest)
        questionsSheet(book, formats, journal, error);
    answersSheet(book, formats, journal, withTest, error);
    const lxw_error closed = workbook_close(book);
    if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        return "ответов больше, чем строк в листе таблицы";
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
