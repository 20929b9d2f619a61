/*
 * Reads the bytes of a results file in one pass from the top: the question count, the question and
 * answer pairs, then up to four summary lines. splitLines first cuts the bytes into lines and
 * flags line ends the format does not have; parseResults refuses those before it looks at any
 * content. Whether the file may have been cut short is settled early, and decides if a missing end
 * is an error or merely an unfinished run.
 */
#include "journal/ResultsFile.h"

#include "quiz/core/ResultsLines.h"
#include "runtime/Numbers.h"
#include "runtime/RussianCount.h"

namespace journal {
namespace {

// A number exactly as the quiz writes one.
std::optional<std::int32_t> writtenNumber(std::string_view text)
{
    // The number is turned back into text and compared, so "05" is refused even where it parses,
    // because it would come back as "5".
    const auto value = runtime::strToInt(text);
    if (!value || runtime::intToStr(*value) != text)
        return std::nullopt;
    return value;
}

ParsedResults notResults(std::string whyNot)
{
    return {std::nullopt, std::move(whyNot)};
}

// The lines are views into the bytes given to splitLines and must not outlive them; parseResults
// copies the texts it keeps.
struct Lines {
    std::vector<std::string_view> whole; // each ended by CR LF, without it
    std::string_view tail;               // after the last line end
    bool bareLineFeed = false;
    bool strayCarriageReturn = false;
    bool tooMany = false; // more than kMaxResultsLines; the rest not split
};

Lines splitLines(std::string_view bytes)
{
    Lines lines;
    std::size_t start = 0;
    for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', start)) {
        // Testing lf == start first keeps lf - 1 from wrapping below zero when the file opens with
        // a line feed. An empty line ended by CR LF passes and is kept, as an answer may be empty.
        if (lf == start || bytes[lf - 1] != '\r') {
            lines.bareLineFeed = true;
            return lines;
        }
        // Checked before the line is added, so exactly kMaxResultsLines lines pass and the list
        // stays bounded however long the file is.
        if (lines.whole.size() == kMaxResultsLines) {
            lines.tooMany = true;
            return lines;
        }
        // For "3\r\n" start is 0 and lf is 2: the line is the one byte "3", and the next starts at
        // 3.
        lines.whole.push_back(bytes.substr(start, lf - 1 - start));
        start = lf + 1;
    }
    lines.tail = bytes.substr(start);
    for (std::string_view line : lines.whole)
        lines.strayCarriageReturn = lines.strayCarriageReturn || line.find('\r') != line.npos;
    // A tail cut between CR and LF keeps its CR.
    const std::string_view tailText = lines.tail.ends_with('\r') ? lines.tail.substr(0, lines.tail.size() - 1)
                                                                 : lines.tail;
    lines.strayCarriageReturn = lines.strayCarriageReturn || tailText.find('\r') != tailText.npos;
    return lines;
}

} // namespace

ParsedResults parseResults(std::string_view bytes, Reading reading)
{
    const bool beingWritten = reading == Reading::BeingWritten;
    if (bytes.empty() && !beingWritten)
        return notResults("файл пуст");

    const Lines lines = splitLines(bytes);
    if (lines.bareLineFeed)
        return notResults("строки разделены не так, как их разделяет Знаниметр: "
                          "файл, видимо, сохранён в другой программе");
    if (lines.tooMany)
        return notResults("в нём больше " + runtime::counted(kMaxResultsLines, "строки", "строк", "строк")
                          + ", а в файле результатов столько не бывает");
    if (lines.strayCarriageReturn)
        return notResults("внутри строки стоит знак конца строки: "
                          "файл, видимо, сохранён в другой программе");
    // Cut off while it was written: the rest never reached the disk.
    const bool cut = beingWritten || bytes.size() % kBlockSize == 0;
    // In a file that may be cut the half line is let through and then dropped: the pairs and the
    // summary are taken from whole lines only.
    if (!lines.tail.empty() && !cut)
        return notResults("файл обрывается посреди строки");

    PupilResults results;
    // Without a first line only a file still being written is accepted, with asked left empty; a
    // closed one is refused even if its length suggests a cut.
    if (lines.whole.empty()) {
        if (!beingWritten)
            return notResults("в первой строке нет числа вопросов");
        return {results, {}};
    }
    const auto asked = writtenNumber(lines.whole[0]);
    if (!asked || *asked < 0)
        return notResults("в первой строке нет числа вопросов");
    results.asked = asked;

    // Widened before doubling, so a large count in the first line cannot overflow 32 bits.
    const std::size_t pairLines = 2 * static_cast<std::size_t>(*asked);
    const std::size_t after = lines.whole.size() - 1;
    // With 3 asked and 6 whole lines, after is 5, pairLines 6 and answered 2; the fifth line, a
    // question without its answer, is left for the parity check at the end.
    const std::size_t answered = std::min(after, pairLines) / 2;
    for (std::size_t k = 0; k < answered; ++k)
        results.answers.push_back({std::string(lines.whole[1 + 2 * k]), std::string(lines.whole[2 + 2 * k])});

    // The summary's lines, as far as they go; each must be what the quiz writes there.
    const std::size_t summaryLines = after > pairLines ? after - pairLines : 0;
    if (summaryLines > 4)
        return notResults("после оценки в файле есть ещё строки");
    std::optional<std::int32_t> numbers[2];
    for (std::size_t i = 0; i < summaryLines; ++i) {
        const std::string_view line = lines.whole[1 + pairLines + i];
        if (i == 0 && line != quiz::correctCountLine())
            return notResults("ответов больше, чем задано вопросов, или после ответов нет "
                              "строки «Количество правильных ответов»");
        if (i == 2 && line != quiz::gradeLine())
            return notResults("после числа правильных ответов нет строки «Ваша оценка»");
        if (i % 2 == 1 && !(numbers[i / 2] = writtenNumber(line)))
            return notResults(i == 1 ? "вместо числа правильных ответов стоит не число"
                                     : "вместо оценки стоит не число");
    }

    // Stands before the check on cut, so a complete file that happens to be a whole number of
    // blocks long still counts as finished.
    if (summaryLines == 4 && lines.tail.empty() && !beingWritten) {
        results.summary = Summary{*numbers[0], *numbers[1]};
        return {results, {}};
    }
    if (!cut && (summaryLines != 0 || after % 2 != 0))
        return notResults(summaryLines != 0 ? "итог в конце файла не полон"
                                            : "у последнего вопроса нет ответа");
    return {results, {}};
}

std::string notResultsReason(std::string_view whyNot)
{
    return "не похож на файл результатов: " + std::string(whyNot);
}

} // namespace journal
