// Every kind of problem the checker reports: one id, how grave it is, and what it is, in a
// few words (Russian, UTF-8). The report, the check window and the manual pages all take
// the kinds from this table.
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

enum class Diagnostic : std::uint8_t {
    FileNameNotCp1251,
    FileMissing,
    FileIsFolder,
    FileNotRegular,
    FileUnreadable,
    ReadFailed,
    EmptyFile,
    ByteOrderMark,
    CountNotANumber,
    TooManyQuestions,
    NegativeAsked,
    TooFewQuestions,
    FewerBlocks,
    EndsInsideBlock,
    MissingLine,
    EmptyText,
    ForeignByte,
    LineTooLong,
    Utf8ReadAsCp1251,
    ExtraLine,
    WrappedLine,
    LinesAfterLastBlock,
    SameQuestion,
    AnswerSameAsRight,
    EqualAnswers,
    TextCut,
    BlanksAround,
    Ampersand,
    NotInCp1251,
    Utf8WithoutRussian,
};

struct DiagnosticInfo {
    Diagnostic id;
    Severity severity;
    std::string_view text;
};

// In the order of the ids.
inline constexpr std::array kDiagnostics = {
    DiagnosticInfo{Diagnostic::FileNameNotCp1251, Severity::Error,
                   "в имени файла есть знаки, которых нет в Windows-1251"},
    DiagnosticInfo{Diagnostic::FileMissing, Severity::Error, "файла нет"},
    DiagnosticInfo{Diagnostic::FileIsFolder, Severity::Error, "назван не файл, а папка"},
    DiagnosticInfo{Diagnostic::FileNotRegular, Severity::Error,
                   "назван не обычный файл, а канал, сокет или устройство"},
    DiagnosticInfo{Diagnostic::FileUnreadable, Severity::Error, "файл не открывается для чтения"},
    DiagnosticInfo{Diagnostic::ReadFailed, Severity::Error, "файл не читается до конца"},
    DiagnosticInfo{Diagnostic::EmptyFile, Severity::Error, "файл пуст"},
    DiagnosticInfo{Diagnostic::ByteOrderMark, Severity::Error, "файл сохранён с меткой порядка байтов (BOM)"},
    DiagnosticInfo{Diagnostic::CountNotANumber, Severity::Error, "в первой или второй строке не число"},
    DiagnosticInfo{Diagnostic::TooManyQuestions, Severity::Error, "в тесте больше 100 вопросов"},
    DiagnosticInfo{Diagnostic::NegativeAsked, Severity::Error, "число задаваемых вопросов меньше нуля"},
    DiagnosticInfo{Diagnostic::TooFewQuestions, Severity::Error, "вопросов в тесте не больше, чем задаётся"},
    DiagnosticInfo{Diagnostic::FewerBlocks, Severity::Error,
                   "вопросов в файле меньше, чем указано в первой строке"},
    DiagnosticInfo{Diagnostic::EndsInsideBlock, Severity::Error, "файл кончается посреди вопроса"},
    DiagnosticInfo{Diagnostic::MissingLine, Severity::Error,
                   "пропущена строка, и следующие вопросы сдвинулись"},
    DiagnosticInfo{Diagnostic::EmptyText, Severity::Error, "пустая строка на месте вопроса или ответа"},
    DiagnosticInfo{Diagnostic::ForeignByte, Severity::Error,
                   "байт, которого не бывает в тексте (не текстовый или испорченный файл)"},
    DiagnosticInfo{Diagnostic::LineTooLong, Severity::Error,
                   "строка длиннее, чем бывает текст вопроса или ответа"},
    DiagnosticInfo{Diagnostic::Utf8ReadAsCp1251, Severity::Error,
                   "строки в UTF-8, а файл читается как Windows-1251"},
    DiagnosticInfo{Diagnostic::ExtraLine, Severity::Warning, "лишняя строка, и следующие вопросы сдвинулись"},
    DiagnosticInfo{Diagnostic::WrappedLine, Severity::Warning, "вопрос или ответ перенесён на две строки"},
    DiagnosticInfo{Diagnostic::LinesAfterLastBlock, Severity::Warning,
                   "после последнего вопроса есть строки, которые не будут прочитаны"},
    DiagnosticInfo{Diagnostic::SameQuestion, Severity::Warning, "вопрос повторяется"},
    DiagnosticInfo{Diagnostic::AnswerSameAsRight, Severity::Warning, "неверный ответ совпадает с правильным"},
    DiagnosticInfo{Diagnostic::EqualAnswers, Severity::Warning, "неверные ответы совпадают"},
    DiagnosticInfo{Diagnostic::TextCut, Severity::Warning, "текст не помещается в окне"},
    DiagnosticInfo{Diagnostic::BlanksAround, Severity::Warning, "пробелы в начале или в конце текста"},
    DiagnosticInfo{Diagnostic::Ampersand, Severity::Warning,
                   "знак «&» не будет показан, а следующий подчёркнут"},
    DiagnosticInfo{Diagnostic::NotInCp1251, Severity::Warning, "знаки, которых нет в Windows-1251"},
    DiagnosticInfo{Diagnostic::Utf8WithoutRussian, Severity::Warning,
                   "файл в UTF-8 без русских слов читается как Windows-1251"},
};

constexpr bool idsInOrder()
{
    for (std::size_t i = 0; i < kDiagnostics.size(); ++i) {
        if (static_cast<std::size_t>(kDiagnostics[i].id) != i)
            return false;
    }
    return true;
}
static_assert(idsInOrder(), "kDiagnostics lists the ids in their order, each once");

constexpr const DiagnosticInfo& diagnosticInfo(Diagnostic id)
{
    return kDiagnostics[static_cast<std::size_t>(id)];
}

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
