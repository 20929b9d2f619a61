// Where a test's block structure breaks: one line left out, one line too many or one text
// wrapped onto two lines shifts every block after it. Lines that read as questions standing
// at an answer's place, and answers at a question's place, tell where; of every single
// missing, extra or wrapped line, the one that explains the file best is the answer, when it
// explains the file clearly better than no shift at all.
#pragma once

#include "quiz/core/TestFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace check {

// A place in the blocks: block from 1, part 0 for the question and 1..4 for the answers.
struct Slot {
    std::int32_t block;
    int part;
};

struct Shift {
    enum class Kind {
        Missing,
        Extra,
        // An extra line that continues the line before it: one text wrapped onto two lines.
        Wrapped,
    };
    Kind kind;
    // The block the line is missing from or extra in, and its lines as the quiz reads them.
    std::int32_t block;
    std::size_t blockFirst;
    std::size_t blockLast;
    // Missing: the line belongs right before one of the lines first..last. Extra: one of these
    // lines is the extra one. Wrapped: `last` continues `first`, the line before it.
    std::size_t first;
    std::size_t last;
    // The clearest sign of the shift: a line at a place it does not read as, that place as the
    // quiz reads it, and whether the line reads as a question.
    std::size_t sign;
    std::string_view signText;
    Slot signSlot;
    bool signIsQuestion;
};

// `lines` are the file's lines from the first block's question to the end of the file
// (Windows-1251), `total` the number of blocks the file declares (1..100). Nothing when no
// single line explains a shift clearly; the blocks may come out whole and still be shifted
// (a line left out, and one added at the end).
std::optional<Shift> findShift(const std::vector<quiz::TextLine>& lines, std::int32_t total);

// Whether a text reads as a question: it ends in "?", ":", "=", a dash or an ellipsis, or
// starts with an imperative word, or with an interrogative one and does not end as a
// sentence that tells. Windows-1251.
bool readsAsQuestion(std::string_view text);

} // namespace check
