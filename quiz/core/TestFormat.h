// The test file's layout: two counts at the top, then a block of five lines a question (the
// question, then its four answers, the right one first). One reader for the quiz that loads
// a test, the checker that reads it beforehand and the journal that marks answers right.
#pragma once

#include "runtime/TextFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quiz {

inline constexpr int kAnswersPerQuestion = 4;
inline constexpr int kLinesPerBlock = 1 + kAnswersPerQuestion;

// A count at the top of the file and the line its number stood on.
struct CountLine {
    std::int32_t value;
    std::size_t line;
};

// Reads a number, then skips the rest of its line: blank lines before it are skipped and
// words after it ignored. Throws runtime::EInOutError as the reads do.
CountLine readCount(runtime::TextFile& file);

// A question's or an answer's line. The text is a view into the file's buffer, valid until
// the file is closed or reopened.
struct TextLine {
    std::string_view text;
    std::size_t number;
    // False when the file had ended before this line (its text is then empty).
    bool present;
};

// Reads a text line and skips its line end.
TextLine readTextLine(runtime::TextFile& file);

struct Block {
    TextLine question;
    std::array<TextLine, kAnswersPerQuestion> answers;

    // Whether the file holds all five lines.
    bool complete() const { return answers.back().present; }
};

// Reads the lines of the `total` blocks (at most kMaxQuestions) into memory at once, after the
// two counts: their code page is decided on them alone, and nothing after them is read but
// a bounded amount ahead (see runtime::TextFile::bufferLines).
void bufferBlocks(runtime::TextFile& file, std::int32_t total);

// Reads the next block: the question's line, then the four answers' lines, in this order.
Block readBlock(runtime::TextFile& file);

} // namespace quiz
