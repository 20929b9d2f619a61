#include "check/TestChecker.h"

#include "check/Blanks.h"
#include "check/ShiftFinder.h"
#include "check/Texts.h"
#include "quiz/core/Limits.h"
#include "quiz/core/TestFormat.h"
#include "runtime/Cp1251.h"
#include "runtime/FileNames.h"
#include "runtime/IoError.h"
#include "runtime/TextFile.h"

#include <algorithm>
#include <map>

namespace check {
namespace {

using texts::Count;
using texts::Text;

constexpr unsigned char kUnassignedCp1251 = 0x98;
// How much the checker reads beyond the blocks, looking for lines the quiz would not read.
constexpr std::size_t kTailRead = 64 * 1024;
// How much of the blocks the checker reads, and how much of one line it looks into: far more
// than any window shows, far less than a file of holes or of one endless line holds.
constexpr std::size_t kBlocksRead = 16 * 1024 * 1024;
constexpr std::size_t kLineLookedInto = 1024 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kCtrlZ = 0x1A;

Diagnostic diagnosticFor(quiz::Refusal refusal)
{
    switch (refusal) {
    case quiz::Refusal::TooManyQuestions:
        return Diagnostic::TooManyQuestions;
    case quiz::Refusal::NegativeAsked:
        return Diagnostic::NegativeAsked;
    case quiz::Refusal::TooFewQuestions:
        break;
    }
    return Diagnostic::TooFewQuestions;
}

// What the report calls a name at which no regular file stands.
Diagnostic diagnosticFor(runtime::PathKind kind)
{
    switch (kind) {
    case runtime::PathKind::Missing:
        return Diagnostic::FileMissing;
    case runtime::PathKind::Folder:
        return Diagnostic::FileIsFolder;
    case runtime::PathKind::Other:
        return Diagnostic::FileNotRegular;
    case runtime::PathKind::Hidden:
    case runtime::PathKind::File:
        break;
    }
    return Diagnostic::FileUnreadable;
}

// The first byte that no text of either code page holds: a control byte, or in a file read
// as Windows-1251 its one unassigned byte.
std::optional<unsigned char> foreignByte(std::string_view text, bool readAsCp1251)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || (readAsCp1251 && byte == kUnassignedCp1251))
            return byte;
    }
    return std::nullopt;
}

using Line = quiz::TextLine;

class Checker {
public:
    Checker(const std::string& path, const LabelFit& labels)
        : m_path(path)
        , m_labels(labels)
    {
    }

    TestReport run()
    {
        if (open() && readCounts()) {
            try {
                readBlocks();
            } catch (const runtime::EInOutError& failure) {
                report(m_file.lineNumber(), Diagnostic::ReadFailed, texts::readFailed(failure.what()));
            }
            reportShift();
        }
        reportForeignBytes();
        std::stable_sort(m_report.problems.begin(), m_report.problems.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
        return std::move(m_report);
    }

private:
    void report(std::size_t line, Diagnostic id, std::string message)
    {
        m_report.problems.push_back({line, id, std::move(message)});
    }

    bool open()
    {
        if (!runtime::cp1251CanHold(m_path)) {
            report(0, Diagnostic::FileNameNotCp1251, std::string(runtime::kNameNotCp1251));
            return false;
        }
        if (const runtime::PathKind kind = runtime::pathKind(m_path); kind != runtime::PathKind::File) {
            report(0, diagnosticFor(kind), std::string(runtime::notAFile(kind)));
            return false;
        }
        m_cp1251Name = runtime::utf8ToCp1251(m_path);
        m_file.assign(m_cp1251Name);
        m_file.reset();
        if (!m_file.isOpen()) {
            report(0, Diagnostic::FileUnreadable, texts::cannotRead());
            return false;
        }
        return true;
    }

    // A count as the quiz reads it, and the line it stood on.
    std::optional<std::int32_t> readCount(Count count, std::size_t& line)
    {
        try {
            const quiz::CountLine read = quiz::readCount(m_file);
            line = read.line;
            return read.value;
        } catch (const runtime::EInOutError& failure) {
            line = m_file.lineNumber();
            if (failure.errorCode() != runtime::kInvalidNumericInput) {
                report(line, Diagnostic::ReadFailed, texts::readFailed(failure.what()));
                return std::nullopt;
            }
            const std::string text = lineText(line);
            if (text.starts_with(kByteOrderMark))
                report(line, Diagnostic::ByteOrderMark, texts::byteOrderMark());
            else
                report(line, Diagnostic::CountNotANumber, texts::notANumber(count, shownText(text)));
            return std::nullopt;
        }
    }

    bool readCounts()
    {
        const auto total = readCount(Count::Total, m_totalLine);
        if (!total)
            return false;
        const auto asked = readCount(Count::Asked, m_askedLine);
        if (!asked)
            return false;
        m_total = *total;
        m_asked = *asked;
        if (const auto refusal = quiz::refusalFor(m_total, m_asked)) {
            const std::size_t line = *refusal == quiz::Refusal::TooManyQuestions ? m_totalLine : m_askedLine;
            if (const auto control = controlByteOfBlankFile())
                report(control->line, Diagnostic::ForeignByte, texts::foreignBytes(control->byte, 0));
            else if (isBlankFile())
                report(m_totalLine, Diagnostic::EmptyFile, texts::emptyFile());
            else
                report(line, diagnosticFor(*refusal),
                       texts::refused(*refusal, m_total, m_asked, m_totalLine, m_askedLine));
        } else {
            m_report.outline = Outline{m_total, m_asked, m_askedLine};
        }
        return true;
    }

    // The blocks as the quiz reads them, at once and converted when they are UTF-8; then
    // what follows them, no more than a bounded tail.
    bool bufferBlocks()
    {
        m_file.stopReadingAfter(kBlocksRead);
        try {
            quiz::bufferBlocks(m_file, m_total);
        } catch (const runtime::EInOutError& failure) {
            report(m_file.lineNumber(), Diagnostic::ReadFailed, texts::readFailed(failure.what()));
            return false;
        }
        m_blocksCut = m_file.stoppedAtLimit();
        m_file.stopReadingAfter(m_blocksCut ? 0 : kTailRead);
        m_readAsCp1251 = !m_file.convertedFromUtf8();
        m_report.readAsUtf8 = m_file.convertedFromUtf8();
        m_utf8WithoutRussian = m_file.linesEncoding() == runtime::TextEncoding::Utf8WithoutRussian;
        std::map<std::size_t, std::vector<char32_t>> named;
        for (const auto& unmapped : m_file.unmappedCharacters()) {
            auto& onLine = named[unmapped.line];
            if (std::find(onLine.begin(), onLine.end(), unmapped.character) != onLine.end())
                continue;
            onLine.push_back(unmapped.character);
            report(unmapped.line, Diagnostic::NotInCp1251, texts::unmappedCharacter(unmapped.character));
        }
        return true;
    }

    void readBlocks()
    {
        if (!bufferBlocks())
            return;
        readEachBlock();
        reportLongLines();
    }

    void readEachBlock()
    {
        for (std::int32_t block = 1; block <= m_total; ++block) {
            const quiz::Block read = quiz::readBlock(m_file);
            if (!read.question.present) {
                if (!m_blocksCut)
                    reportFewerBlocks(block - 1);
                return;
            }
            m_lines.push_back(read.question);
            if (!isTooLong(read.question)) {
                checkText(read.question, Text::question(block));
                checkQuestion(read.question, block);
            }
            for (int k = 0; k < quiz::kAnswersPerQuestion; ++k) {
                const Line& answer = read.answers[k];
                if (!answer.present) {
                    if (m_blocksCut)
                        return;
                    report(answer.number, Diagnostic::EndsInsideBlock, texts::endsInsideBlock(block, k + 1));
                    if (block < m_total)
                        reportFewerBlocks(block - 1);
                    return;
                }
                m_lines.push_back(answer);
                if (isTooLong(answer))
                    continue;
                checkText(answer, Text::answer(block, k + 1));
                if (const auto cut = m_labels.answerCut(answer.text))
                    report(answer.number, Diagnostic::TextCut, texts::cut(Text::answer(block, k + 1), *cut));
            }
            checkAnswers(read.answers);
        }
        if (m_total >= 0 && !m_blocksCut) // a negative count is refused already; it has no "after"
            readExtraLines();
    }

    // A line too long to look into is not checked but reported, with the others, by
    // reportLongLines.
    bool isTooLong(const Line& line)
    {
        if (line.text.size() <= kLineLookedInto)
            return false;
        m_longLines.push_back(line);
        return true;
    }

    // The lines too long to look into, and the one that the blocks' reading stopped in.
    void reportLongLines()
    {
        const Line* const cut = m_blocksCut && !m_lines.empty() ? &m_lines.back() : nullptr;
        for (const Line& line : m_longLines) {
            if (cut == nullptr || line.number != cut->number)
                report(line.number, Diagnostic::LineTooLong,
                       texts::lineTooLong(line.text.size(), false, kLineLookedInto));
        }
        if (cut != nullptr)
            report(cut->number, Diagnostic::LineTooLong,
                   texts::lineTooLong(cut->text.size(), true, kLineLookedInto));
    }

    // A line left out or one too many: said where it is instead of only at the end it shifts.
    void reportShift()
    {
        if (!m_report.outline || m_blocksCut)
            return;
        const auto shift = findShift(m_lines, m_total);
        if (!shift)
            return;
        // What the shift explains is not said again: the end it cuts short, or the one line it
        // pushes past the last block.
        const Diagnostic explained = shift->kind == Shift::Kind::Missing ? Diagnostic::EndsInsideBlock
                                                                         : Diagnostic::LinesAfterLastBlock;
        if (explained == Diagnostic::EndsInsideBlock || m_linesAfterLastBlock == 1)
            std::erase_if(m_report.problems, [&](const Problem& p) { return p.id == explained; });
        // A blank extra line has its own error, which says to delete it.
        if (shift->kind == Shift::Kind::Extra && shift->first == shift->last && isBlankLine(shift->first))
            return;
        const Diagnostic id = shift->kind == Shift::Kind::Missing ? Diagnostic::MissingLine
                              : shift->kind == Shift::Kind::Extra ? Diagnostic::ExtraLine
                                                                  : Diagnostic::WrappedLine;
        report(shift->sign, id, texts::shifted(*shift, shownText(shift->signText)));
    }

    bool isBlankLine(std::size_t number) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const Line& line) {
            return line.number == number && trimmed(line.text).empty();
        });
    }

    // Whether the quiz read to the end of the file for its counts: both read as 0 on one line,
    // and the file holds only bytes 0..32.
    bool countsAtEnd() const { return m_total == 0 && m_asked == 0 && m_totalLine == m_askedLine; }

    // In a file that holds only bytes 0..32, the first that is not a blank or a line end (a
    // zero byte, another control byte), and its line; looked for in the file's first bytes.
    struct ControlByte {
        unsigned char byte;
        std::size_t line;
    };
    std::optional<ControlByte> controlByteOfBlankFile() const
    {
        if (!countsAtEnd())
            return std::nullopt;
        const auto bytes = firstBytes();
        if (!bytes)
            return std::nullopt;
        std::size_t line = 1;
        for (const char c : *bytes) {
            if (c == '\n')
                ++line;
            else if (c != ' ' && c != '\t' && c != '\r' && c != kCtrlZ)
                return ControlByte{static_cast<unsigned char>(c), line};
        }
        return std::nullopt;
    }

    // Whether the file holds nothing but blanks and line ends: none but those in its first
    // bytes, and no more of it.
    bool isBlankFile() const
    {
        if (!countsAtEnd())
            return false;
        const auto bytes = firstBytes();
        return bytes && bytes->size() <= kTailRead;
    }

    // The file's first bytes, one more than are looked at for blanks, none when they cannot
    // be read: through the descriptor the file was opened with, so that nothing swapped in
    // under its name is ever opened.
    std::optional<std::string> firstBytes() const
    {
        try {
            return m_file.firstBytes(kTailRead + 1);
        } catch (const runtime::EInOutError&) {
            return std::nullopt;
        }
    }

    // A count already refused as too large says all there is to say about it.
    void reportFewerBlocks(std::int32_t complete)
    {
        if (m_total <= quiz::kMaxQuestions)
            report(m_totalLine, Diagnostic::FewerBlocks,
                   texts::fewerBlocks(m_total, complete, m_totalLine, m_report.outline.has_value()));
    }

    void readExtraLines()
    {
        std::size_t first = 0, count = 0;
        for (Line line = quiz::readTextLine(m_file); line.present; line = quiz::readTextLine(m_file)) {
            m_lines.push_back(line);
            if (trimmed(line.text).empty())
                continue;
            first = first ? first : line.number;
            ++count;
        }
        m_linesAfterLastBlock = count;
        if (count)
            report(first, Diagnostic::LinesAfterLastBlock, texts::extraLines(m_total, count, m_totalLine));
    }

    void checkQuestion(const Line& question, std::int32_t block)
    {
        // The widest prefix Label1 shows is that of the last number asked.
        if (const auto cut = m_labels.questionCut(std::max(m_asked, 1), question.text))
            report(question.number, Diagnostic::TextCut, texts::cut(Text::question(block), *cut));
        const std::string key(trimmed(question.text));
        if (key.empty())
            return;
        const auto [earlier, inserted] = m_questionLines.emplace(key, question.number);
        if (!inserted)
            report(question.number, Diagnostic::SameQuestion, texts::sameQuestion(earlier->second));
    }

    void checkAnswers(const std::array<Line, quiz::kAnswersPerQuestion>& answers)
    {
        for (int k = 1; k < quiz::kAnswersPerQuestion; ++k) {
            const std::string_view text = trimmed(answers[k].text);
            if (text.empty())
                continue;
            for (int j = 0; j < k; ++j) {
                if (trimmed(answers[j].text) != text)
                    continue;
                if (j == 0)
                    report(answers[k].number, Diagnostic::AnswerSameAsRight,
                           texts::rightAmongWrong(k + 1, answers[0].number));
                else
                    report(answers[k].number, Diagnostic::EqualAnswers,
                           texts::equalAnswers(j + 1, k + 1, answers[j].number));
                break;
            }
        }
    }

    void checkText(const Line& line, const Text& what)
    {
        const std::string_view text = line.text;
        if (m_utf8WithoutRussian && hasMultiByteCharacter(text) && m_multiByteLines++ == 0)
            m_firstMultiByteLine = line;
        // A line the quiz would read as UTF-8, were the whole file so; in it the byte 0x98 is
        // part of a letter: such lines are reported apart.
        const bool utf8 = m_readAsCp1251 && runtime::isUtf8RussianText(text);
        if (const auto byte = foreignByte(text, m_readAsCp1251 && !utf8)) {
            if (!m_foreignByteLine)
                m_foreignByteLine = line.number, m_foreignByte = *byte;
            ++m_foreignByteLines;
            return;
        }
        if (trimmed(text).empty()) {
            report(line.number, Diagnostic::EmptyText, texts::empty(what, !text.empty()));
            return;
        }
        if (utf8)
            checkUtf8(line);
        if (isBlank(text.front()) || isBlank(text.back()))
            report(line.number, Diagnostic::BlanksAround,
                   texts::blanksAround(isBlank(text.front()), isBlank(text.back())));
        if (const auto ampersand = loneAmpersand(text))
            report(line.number, Diagnostic::Ampersand,
                   texts::ampersand(shownText(text.substr(*ampersand + 1, 1))));
    }

    // In a file read byte for byte, a line in UTF-8 shows as other letters.
    void checkUtf8(const Line& line)
    {
        std::vector<texts::Character> missing;
        for (std::size_t pos = 0; pos < line.text.size();) {
            const std::size_t start = pos;
            const char32_t character = *runtime::decodeUtf8(line.text, pos);
            const bool named = std::any_of(missing.begin(), missing.end(),
                                           [&](const auto& c) { return c.code == character; });
            if (!runtime::unicodeToCp1251(character) && !named)
                missing.push_back({character, std::string(line.text.substr(start, pos - start))});
        }
        if (!missing.empty())
            report(line.number, Diagnostic::NotInCp1251, texts::notInCp1251(missing));
        if (m_utf8Lines++ == 0)
            m_firstUtf8Line = line;
    }

    static bool hasMultiByteCharacter(std::string_view text)
    {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    }

    static std::optional<std::size_t> loneAmpersand(std::string_view text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '&')
                continue;
            if (i + 1 < text.size() && text[i + 1] == '&') {
                ++i;
                continue;
            }
            return i;
        }
        return std::nullopt;
    }

    void reportForeignBytes()
    {
        if (m_foreignByteLine)
            report(m_foreignByteLine, Diagnostic::ForeignByte,
                   texts::foreignBytes(m_foreignByte, m_foreignByteLines - 1));
        if (m_utf8Lines)
            report(m_firstUtf8Line.number, Diagnostic::Utf8ReadAsCp1251,
                   texts::utf8ReadAsCp1251(std::string(m_firstUtf8Line.text),
                                           runtime::cp1251ToUtf8(m_firstUtf8Line.text), m_utf8Lines - 1));
        if (m_multiByteLines)
            report(m_firstMultiByteLine.number, Diagnostic::Utf8WithoutRussian,
                   texts::utf8WithoutRussian(std::string(m_firstMultiByteLine.text),
                                             runtime::cp1251ToUtf8(m_firstMultiByteLine.text),
                                             m_multiByteLines - 1));
    }

    // A text as the teacher wrote it, for quoting: Russian UTF-8 stays, anything else is
    // Windows-1251.
    std::string shownText(std::string_view bytes) const
    {
        if (m_readAsCp1251 && runtime::isUtf8RussianText(bytes))
            return std::string(bytes);
        return runtime::cp1251ToUtf8(bytes);
    }

    // Line `number` of the file as the quiz's reader gives it.
    std::string lineText(std::size_t number) const
    {
        runtime::TextFile file;
        file.assign(m_cp1251Name);
        file.reset();
        try {
            for (std::size_t at = file.lineNumber(); at < number; at = file.lineNumber()) {
                file.skipLine();
                if (file.lineNumber() == at)
                    return {};
            }
            return std::string(file.readString());
        } catch (const runtime::EInOutError&) {
            return {};
        }
    }

    const std::string& m_path;
    const LabelFit& m_labels;
    TestReport m_report;

    std::string m_cp1251Name;
    runtime::TextFile m_file;
    bool m_readAsCp1251 = true;
    std::int32_t m_total = 0;
    std::int32_t m_asked = 0;
    std::size_t m_totalLine = 1;
    std::size_t m_askedLine = 2;

    // The lines from the first question on, as read.
    std::vector<Line> m_lines;
    std::size_t m_linesAfterLastBlock = 0;
    // Whether the blocks did not end within what the checker reads of them.
    bool m_blocksCut = false;
    std::vector<Line> m_longLines;
    std::map<std::string, std::size_t> m_questionLines;
    std::size_t m_foreignByteLine = 0;
    unsigned char m_foreignByte = 0;
    std::size_t m_foreignByteLines = 0;
    std::size_t m_utf8Lines = 0;
    Line m_firstUtf8Line{};
    // The blocks are valid UTF-8 without a Russian word, read byte for byte; the lines with
    // a character of more than one byte, and the first of them.
    bool m_utf8WithoutRussian = false;
    std::size_t m_multiByteLines = 0;
    Line m_firstMultiByteLine{};
};

} // namespace

bool TestReport::hasError() const
{
    return std::any_of(problems.begin(), problems.end(),
                       [](const Problem& problem) { return problem.severity() == Severity::Error; });
}

TestReport checkTest(const std::string& path, const LabelFit& labels)
{
    return Checker(path, labels).run();
}

} // namespace check
