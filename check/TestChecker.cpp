#include "check/TestChecker.h"

#include "check/Texts.h"
#include "quiz/Limits.h"
#include "runtime/Cp1251.h"
#include "runtime/IoError.h"
#include "runtime/TextFile.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace check {
namespace {

using texts::Count;
using texts::Text;

constexpr unsigned char kUnassignedCp1251 = 0x98;
// How far past the last block the checker looks for lines the quiz would not read.
constexpr std::size_t kTailRead = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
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

// Whether a line read byte for byte is valid UTF-8 holding some multi-byte character.
bool asUtf8(std::string_view text)
{
    bool multiByte = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (!runtime::decodeUtf8(text, pos))
            return false;
        multiByte = multiByte || pos - start > 1;
    }
    return multiByte;
}

// A line of the file; not present when the file ended before it.
struct Line {
    std::string text;
    std::size_t number;
    bool present;
};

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
                error(m_file.lineNumber(), texts::readFailed(failure.what()));
            }
        }
        reportForeignBytes();
        std::stable_sort(m_report.problems.begin(), m_report.problems.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
        return std::move(m_report);
    }

private:
    void error(std::size_t line, std::string message)
    {
        m_report.problems.push_back({line, Severity::Error, std::move(message)});
    }
    void warning(std::size_t line, std::string message)
    {
        m_report.problems.push_back({line, Severity::Warning, std::move(message)});
    }

    bool open()
    {
        namespace fs = std::filesystem;
        m_cp1251Name = runtime::utf8ToCp1251(m_path);
        if (runtime::cp1251ToUtf8(m_cp1251Name) != m_path) {
            error(0, texts::nameNotCp1251());
            return false;
        }
        std::error_code failure;
        const auto status = fs::status(m_path, failure);
        // A folder on the way that may not be searched hides whether the file is there.
        if (failure && failure != std::errc::no_such_file_or_directory
            && failure != std::errc::not_a_directory) {
            error(0, texts::cannotRead());
            return false;
        }
        if (!fs::exists(status)) {
            error(0, texts::noSuchFile());
            return false;
        }
        if (fs::is_directory(status)) {
            error(0, texts::isFolder());
            return false;
        }
        // Opening a FIFO or a device for reading could block.
        if (!fs::is_regular_file(status)) {
            error(0, texts::notRegularFile());
            return false;
        }
        m_file.assign(m_cp1251Name);
        m_file.reset();
        if (!m_file.isOpen()) {
            error(0, texts::cannotRead());
            return false;
        }
        return true;
    }

    // A count as the quiz reads it, and the line it stood on.
    std::optional<std::int32_t> readCount(Count count, std::size_t& line)
    {
        try {
            const std::int32_t value = m_file.readInteger();
            line = m_file.lineNumber();
            m_file.skipLine();
            return value;
        } catch (const runtime::EInOutError& failure) {
            line = m_file.lineNumber();
            if (failure.errorCode() != runtime::kInvalidNumericInput) {
                error(line, texts::readFailed(failure.what()));
                return std::nullopt;
            }
            const std::string text = lineText(line);
            if (text.starts_with(kByteOrderMark))
                error(line, texts::byteOrderMark());
            else
                error(line, texts::notANumber(count, shownText(text)));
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
            error(line, texts::refused(*refusal, runtime::cp1251ToUtf8(quiz::refusalText(*refusal, m_total, m_asked)),
                                       m_totalLine, m_askedLine));
        } else {
            m_report.outline = Outline{m_total, m_asked};
        }
        return true;
    }

    Line readLine()
    {
        const std::size_t number = m_file.lineNumber();
        std::string text(m_file.readString());
        m_file.skipLine();
        const bool present = m_file.lineNumber() > number || !text.empty();
        return {std::move(text), number, present};
    }

    // The blocks as the quiz reads them, at once and converted when they are UTF-8; then
    // what follows them, no more than a bounded tail.
    bool bufferBlocks()
    {
        try {
            m_file.bufferLines(5 * static_cast<std::size_t>(std::clamp(m_total, 0, quiz::kMaxQuestions)));
        } catch (const runtime::EInOutError& failure) {
            error(m_file.lineNumber(), texts::readFailed(failure.what()));
            return false;
        }
        m_file.stopReadingAfter(kTailRead);
        m_readAsCp1251 = !m_file.convertedFromUtf8();
        m_report.readAsUtf8 = m_file.convertedFromUtf8();
        std::map<std::size_t, std::vector<char32_t>> named;
        for (const auto& unmapped : m_file.unmappedCharacters()) {
            auto& onLine = named[unmapped.line];
            if (std::find(onLine.begin(), onLine.end(), unmapped.character) != onLine.end())
                continue;
            onLine.push_back(unmapped.character);
            warning(unmapped.line, texts::unmappedCharacter(unmapped.character));
        }
        return true;
    }

    void readBlocks()
    {
        if (!bufferBlocks())
            return;
        for (std::int32_t block = 1; block <= m_total; ++block) {
            const Line question = readLine();
            if (!question.present) {
                reportFewerBlocks(block - 1);
                return;
            }
            checkText(question, Text::question(block));
            checkQuestion(question, block);
            Line answers[4];
            for (int k = 0; k < 4; ++k) {
                answers[k] = readLine();
                if (!answers[k].present) {
                    error(answers[k].number, texts::endsInsideBlock(block, k + 1));
                    if (block < m_total)
                        reportFewerBlocks(block - 1);
                    return;
                }
                checkText(answers[k], Text::answer(block, k + 1));
                if (const auto cut = m_labels.answerCut(answers[k].text))
                    warning(answers[k].number, texts::cut(Text::answer(block, k + 1), *cut));
            }
            checkAnswers(answers);
        }
        if (m_total >= 0) // a negative count is refused already; it has no "after"
            readExtraLines();
    }

    // A count already refused as too large says all there is to say about it.
    void reportFewerBlocks(std::int32_t complete)
    {
        if (m_total <= quiz::kMaxQuestions)
            error(m_totalLine, texts::fewerBlocks(m_total, complete, m_totalLine, m_report.outline.has_value()));
    }

    void readExtraLines()
    {
        std::size_t first = 0, count = 0;
        for (Line line = readLine(); line.present; line = readLine()) {
            if (trimmed(line.text).empty())
                continue;
            first = first ? first : line.number;
            ++count;
        }
        if (count)
            warning(first, texts::extraLines(m_total, count, m_totalLine));
    }

    void checkQuestion(const Line& question, std::int32_t block)
    {
        // The widest prefix Label1 shows is that of the last number asked.
        if (const auto cut = m_labels.questionCut(std::max(m_asked, 1), question.text))
            warning(question.number, texts::cut(Text::question(block), *cut));
        const std::string key(trimmed(question.text));
        if (key.empty())
            return;
        const auto [earlier, inserted] = m_questionLines.emplace(key, question.number);
        if (!inserted)
            warning(question.number, texts::sameQuestion(earlier->second));
    }

    void checkAnswers(const Line (&answers)[4])
    {
        for (int k = 1; k < 4; ++k) {
            const std::string_view text = trimmed(answers[k].text);
            if (text.empty())
                continue;
            for (int j = 0; j < k; ++j) {
                if (trimmed(answers[j].text) != text)
                    continue;
                if (j == 0)
                    warning(answers[k].number, texts::rightAmongWrong(k + 1, answers[0].number));
                else
                    warning(answers[k].number, texts::equalAnswers(j + 1, k + 1, answers[j].number));
                break;
            }
        }
    }

    void checkText(const Line& line, const Text& what)
    {
        const std::string_view text = line.text;
        // In a line of UTF-8 the byte 0x98 is part of a letter: such lines are reported apart.
        const bool utf8 = m_readAsCp1251 && asUtf8(text);
        if (const auto byte = foreignByte(text, m_readAsCp1251 && !utf8)) {
            if (!m_foreignByteLine)
                m_foreignByteLine = line.number, m_foreignByte = *byte;
            ++m_foreignByteLines;
            return;
        }
        if (trimmed(text).empty()) {
            error(line.number, texts::empty(what, !text.empty()));
            return;
        }
        if (utf8)
            checkUtf8(line);
        if (isBlank(text.front()) || isBlank(text.back()))
            warning(line.number, texts::blanksAround(isBlank(text.front()), isBlank(text.back())));
        if (const auto ampersand = loneAmpersand(text))
            warning(line.number, texts::ampersand(shownText(std::string(text.substr(*ampersand + 1, 1)))));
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
                missing.push_back({character, line.text.substr(start, pos - start)});
        }
        if (!missing.empty())
            warning(line.number, texts::notInCp1251(missing));
        if (m_utf8Lines++ == 0)
            m_firstUtf8Line = line;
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
            error(m_foreignByteLine, texts::foreignBytes(m_foreignByte, m_foreignByteLines - 1));
        if (m_utf8Lines)
            error(m_firstUtf8Line.number,
                  texts::utf8ReadAsCp1251(m_firstUtf8Line.text,
                                          runtime::cp1251ToUtf8(m_firstUtf8Line.text), m_utf8Lines - 1));
    }

    // A text as the teacher wrote it, for quoting: UTF-8 stays, anything else is Windows-1251.
    std::string shownText(const std::string& bytes) const
    {
        if (m_readAsCp1251 && asUtf8(bytes))
            return bytes;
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

    std::map<std::string, std::size_t> m_questionLines;
    std::size_t m_foreignByteLine = 0;
    unsigned char m_foreignByte = 0;
    std::size_t m_foreignByteLines = 0;
    std::size_t m_utf8Lines = 0;
    Line m_firstUtf8Line;
};

} // namespace

bool TestReport::hasError() const
{
    return std::any_of(problems.begin(), problems.end(),
                       [](const Problem& problem) { return problem.severity == Severity::Error; });
}

TestReport checkTest(const std::string& path, const LabelFit& labels)
{
    return Checker(path, labels).run();
}

} // namespace check
