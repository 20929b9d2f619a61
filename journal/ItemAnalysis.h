// How well each question of a test measures: its facility (the share of right answers) and
// its discrimination index, the Pearson correlation between the question's score (1 right,
// 0 not) and the pupil's share of right answers on the other questions asked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace journal {

// One finished attempt: the test questions asked (by index) and whether each was right.
using ScoredAttempt = std::vector<std::pair<std::size_t, bool>>;

// Fewer attempts asked a question than this, and its index says nothing; nor is the
// question flagged, whatever its share right.
inline constexpr int kMinAttemptsForDiscrimination = 5;

// Flagged for the teacher to look at: answered right by almost nobody or almost everybody,
// or not telling the stronger pupils from the weaker. Each is judged on the figure as the
// journal shows it (a whole per cent, an index to hundredths), so the flag and the figure
// beside it never disagree.
inline constexpr long kHardBelowPercent = 20;
inline constexpr long kEasyAbovePercent = 90;
inline constexpr long kWeakDiscriminationBelowHundredths = 20;

// Why a question is worth checking, the first that holds of its share right, then the first
// of its index.
enum class CheckReason {
    AllRight,  // everyone right: it tells nobody from anybody
    NoneRight, // nobody right: too hard, or the test's first answer is not the right one
    Hard,      // right below kHardBelowPercent
    Easy,      // right above kEasyAbovePercent
    NegativeDiscrimination,
    WeakDiscrimination, // from 0 to below kWeakDiscriminationBelowHundredths
};

// The reasons for a question `asked` attempts were asked, `right` of them right, with its
// index where it has one; none below kMinAttemptsForDiscrimination attempts.
std::vector<CheckReason> checkReasons(int asked, int right, const std::optional<double>& discrimination);

// The reasons in words, as the page and the workbook give them: "все ответили верно; …".
std::string checkReasonsText(const std::vector<CheckReason>& reasons);

// Each question's index, for `questionCount` questions. Only attempts asked at least two
// questions count; nothing for a question fewer than kMinAttemptsForDiscrimination of them
// were asked, or where its score or the rest-score is the same for all of them.
std::vector<std::optional<double>> discriminationIndices(const std::vector<ScoredAttempt>& attempts,
                                                         std::size_t questionCount);

} // namespace journal
