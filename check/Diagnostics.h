// Every kind of problem the checker reports: one id, how grave it is, and what it is, in a
// few words (Russian, UTF-8). The report and the check window take the kinds from this table;
// the manual pages describe them by hand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace check {

enum class Severity : std::uint8_t {
    // The quiz will not load the test, or the pupils will see broken questions.
    Error,
    // Worth mending: the test works, but not as it was most likely meant to.
    Warning,
};

// The one list of the kinds: X(id, severity, text) each. The enum and the table are both made
// from it, so they cannot fall out of step.
// clang-format off
#define ZNANIMETR_DIAGNOSTICS(X) \
    X(FileNameNotCp1251, Error, "в имени файла есть знаки, которых нет в Windows-1251") \
    X(FileMissing, Error, "файла нет") \
    X(FileIsFolder, Error, "назван не файл, а папка") \
    X(FileNotRegular, Error, "назван не обычный файл, а канал, сокет или устройство") \
    X(FileUnreadable, Error, "файл не открывается для чтения") \
    X(ReadFailed, Error, "файл не читается до конца") \
    X(EmptyFile, Error, "файл пуст") \
    X(ByteOrderMark, Error, "файл сохранён с меткой порядка байтов (BOM)") \
    X(CountNotANumber, Error, "в первой или второй строке не число") \
    X(TooManyQuestions, Error, "в тесте больше 100 вопросов") \
    X(NegativeAsked, Error, "число задаваемых вопросов меньше нуля") \
    X(TooFewQuestions, Error, "вопросов в тесте не больше, чем задаётся") \
    X(FewerBlocks, Error, "вопросов в файле меньше, чем указано в первой строке") \
    X(EndsInsideBlock, Error, "файл кончается посреди вопроса") \
    X(MissingLine, Error, "пропущена строка, и следующие вопросы сдвинулись") \
    X(EmptyText, Error, "пустая строка на месте вопроса или ответа") \
    X(ForeignByte, Error, "байт, которого не бывает в тексте (не текстовый или испорченный файл)") \
    X(LineTooLong, Error, "строка длиннее, чем бывает текст вопроса или ответа") \
    X(Utf8ReadAsCp1251, Error, "строки в UTF-8, а файл читается как Windows-1251") \
    X(ExtraLine, Warning, "лишняя строка, и следующие вопросы сдвинулись") \
    X(WrappedLine, Warning, "вопрос или ответ перенесён на две строки") \
    X(LinesAfterLastBlock, Warning, "после последнего вопроса есть строки, которые не будут прочитаны") \
    X(SameQuestion, Warning, "вопрос повторяется") \
    X(AnswerSameAsRight, Warning, "неверный ответ совпадает с правильным") \
    X(EqualAnswers, Warning, "неверные ответы совпадают") \
    X(TextCut, Warning, "текст не помещается в окне") \
    X(BlanksAround, Warning, "пробелы в начале или в конце текста") \
    X(Ampersand, Warning, "знак «&» не будет показан, а следующий подчёркнут") \
    X(NotInCp1251, Warning, "знаки, которых нет в Windows-1251") \
    X(Utf8WithoutRussian, Warning, "файл в UTF-8 без русских слов читается как Windows-1251")
// clang-format on

enum class Diagnostic : std::uint8_t {
#define ZNANIMETR_DIAGNOSTIC_ID(id, severity, text) id,
    ZNANIMETR_DIAGNOSTICS(ZNANIMETR_DIAGNOSTIC_ID)
#undef ZNANIMETR_DIAGNOSTIC_ID
};

struct DiagnosticInfo {
    Diagnostic id;
    Severity severity;
    // A view of a string literal, which lives as long as the program, so nothing has to own or
    // free it.
    std::string_view text;
};

// In the order of the ids.
inline constexpr std::array kDiagnostics = {
#define ZNANIMETR_DIAGNOSTIC_INFO(id, severity, text)                                                        \
    DiagnosticInfo{Diagnostic::id, Severity::severity, text},
    ZNANIMETR_DIAGNOSTICS(ZNANIMETR_DIAGNOSTIC_INFO)
#undef ZNANIMETR_DIAGNOSTIC_INFO
};

#undef ZNANIMETR_DIAGNOSTICS

// The reference points into the constant table, so it stays valid and callers may keep it.
constexpr const DiagnosticInfo& diagnosticInfo(Diagnostic id)
{
    // The index is not checked against the size, so the id must be a listed one that has its row.
    return kDiagnostics[static_cast<std::size_t>(id)];
}

// Problem::severity() asks here instead of storing a grade, so regrading a kind takes a change in
// its table row alone.
constexpr Severity severityOf(Diagnostic id)
{
    return diagnosticInfo(id).severity;
}

// The word the report puts before a problem of this severity.
constexpr std::string_view severityWord(Severity severity)
{
    return severity == Severity::Error ? "ошибка" : "предупреждение";
}

} // namespace check
