// How well each question of a test measures: its facility (the share of right answers) and
// its discrimination index, the Pearson correlation between the question's score (1 right,
// 0 not) and the pupil's share of right answers on the other questions asked.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace journal {

// One finished attempt: the test questions asked (by index) and whether each was right.
using ScoredAttempt = std::vector<std::pair<std::size_t, bool>>;

// Fewer attempts asked a question than this, and its index says nothing.
inline constexpr int kMinAttemptsForDiscrimination = 5;

// Flagged for the teacher to look at: answered right by almost nobody or almost everybody,
// or not telling the stronger pupils from the weaker.
inline constexpr double kHardBelow = 0.2;
inline constexpr double kEasyAbove = 0.9;
inline constexpr double kWeakDiscriminationBelow = 0.2;

// Each question's index, for `questionCount` questions. Only attempts asked at least two
// questions count; nothing for a question fewer than kMinAttemptsForDiscrimination of them
// were asked, or where its score or the rest-score is the same for all of them.
std::vector<std::optional<double>> discriminationIndices(const std::vector<ScoredAttempt>& attempts,
                                                         std::size_t questionCount);

} // namespace journal
