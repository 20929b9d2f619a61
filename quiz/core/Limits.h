// The counts a test may declare, and the texts that refuse a test outside them: one place
// for the quiz that loads a test and the checker that reads it beforehand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quiz {

// The most questions a test may hold: the size of the quiz's tables.
inline constexpr int kMaxQuestions = 100;

// Why a test with these counts is refused right after they are read: the tables cannot
// hold it or the draw cannot be made. Each names the count it is about.
enum class Refusal { TooManyQuestions, NegativeAsked, TooFewQuestions };

// The refusal of a test that holds `total` questions and asks `asked` of them, if any.
std::optional<Refusal> refusalFor(std::int32_t total, std::int32_t asked);

// The error box's text for a refusal, the numbers put in: Windows-1251, without the
// final "." that the error box adds.
std::string refusalText(Refusal refusal, std::int32_t total, std::int32_t asked);

} // namespace quiz
