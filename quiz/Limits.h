// The counts a test may declare, and the texts that refuse a test outside them: one place
// for the quiz that loads a test and the checker that reads it beforehand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quiz {

// The most questions a test may hold: the size of the quiz's tables.
inline constexpr int kMaxQuestions = 100;

// Why a test that holds `total` questions and asks `asked` of them cannot be loaded, in
// Windows-1251 and without the final "." the error box adds; nothing when it can be.
// Outside the limits the tables would overrun or the draw would never end.
std::optional<std::string> refusalOf(std::int32_t total, std::int32_t asked);

} // namespace quiz
