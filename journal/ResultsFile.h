// A results file read back: the questions a pupil was asked, the answers chosen, and the
// summary of a finished run. Texts are Windows-1251, byte for byte as the file holds them.
#pragma once

#include "quiz/core/Limits.h"
#include "runtime/TextFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

struct AnsweredQuestion {
    std::string question;
    std::string answer; // empty when no answer was chosen
};

struct Summary {
    std::int32_t correct = 0;
    std::int32_t grade = 0;
};

struct PupilResults {
    // Nothing while a program writing the file has not yet put its first line on the disk.
    std::optional<std::int32_t> asked;
    std::vector<AnsweredQuestion> answers;
    // Only for a finished run.
    std::optional<Summary> summary;
};

// How the bytes were found.
enum class Reading {
    // No program holds the file for writing: its bytes are all there will be.
    Closed,
    // A program holds it for writing: the bytes are what has reached the disk so far.
    BeingWritten,
};

// Output reaches the disk in blocks of this many bytes: a file cut off while it was written
// (the program killed) is a whole number of them long.
inline constexpr std::size_t kBlockSize = runtime::TextFile::kBufferSize;

// The most lines a results file can hold: the count, a pair a question, the summary.
inline constexpr std::size_t kMaxResultsLines = 1 + 2 * quiz::kMaxQuestions + 4;

struct ParsedResults {
    std::optional<PupilResults> results;
    // Why the bytes are not a results file (UTF-8), when they are not.
    std::string whyNot;
};

// A finished file: the count, two lines a question, the four summary lines, every line ended
// by CR LF. An unfinished one: the count and whole pairs. A file being written is unfinished
// whatever it holds, and so is a closed one a whole number of blocks long that stops short
// of its summary (cut off while it was written): their count and the pairs whole on the
// disk are taken, the rest dropped.
ParsedResults parseResults(std::string_view bytes, Reading reading);

// Why a file whose bytes are not a results file is skipped, in the journal's words.
std::string notResultsReason(std::string_view whyNot);

} // namespace journal
