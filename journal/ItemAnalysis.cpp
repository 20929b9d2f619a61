/*
 * Finds how well each question separates strong pupils from weak ones, and turns the figures for a
 * question into reasons to check it. One pass over the attempts feeds a running total per
 * question, and each total then yields a correlation between answering that question right and the
 * score on the attempt's other questions. The reasons are chosen separately, from counts and a
 * correlation the caller passes in, and are then joined into Russian text.
 */
#include "journal/ItemAnalysis.h"

#include <cmath>
#include <cstdint>

namespace journal {
namespace {

// The rest-score of one attempt on one question: right answers elsewhere over questions
// elsewhere, kept as a fraction so that "all equal" is decided exactly.
struct RestScore {
    std::int64_t right;
    std::int64_t asked;
};

struct Sums {
    int n = 0;
    int x = 0; // right answers to the question
    double y = 0, xy = 0, yy = 0;
    RestScore first{0, 1};
    bool restVaries = false;

    void add(bool right, RestScore rest)
    {
        // Comparing with the first fraction is enough to tell whether all are equal.
        // Cross-multiplying avoids rounding: 2/4 and 3/6 match because 3*4 == 2*6.
        if (n == 0)
            first = rest;
        else if (rest.right * first.asked != first.right * rest.asked)
            restVaries = true;
        const double score = static_cast<double>(rest.right) / static_cast<double>(rest.asked);
        ++n;
        x += right ? 1 : 0;
        y += score;
        xy += right ? score : 0;
        yy += score * score;
    }

    std::optional<double> correlation() const
    {
        // With x == 0 or x == n, spreadX is zero and the division below would have no meaning.
        if (n < kMinAttemptsForDiscrimination || x == 0 || x == n || !restVaries)
            return std::nullopt;
        const double count = n;
        // For a 0/1 score the sum of squares is the sum itself.
        const double covariance = count * xy - x * y;
        const double spreadX = count * x - static_cast<double>(x) * x;
        const double spreadY = count * yy - y * y;
        // Rounding can still leave no positive spread here, even when the exact fractions differ.
        if (spreadY <= 0)
            return std::nullopt;
        return covariance / std::sqrt(spreadX * spreadY);
    }
};

} // namespace

std::vector<CheckReason> checkReasons(int asked, int right, const std::optional<double>& discrimination)
{
    std::vector<CheckReason> reasons;
    if (asked < kMinAttemptsForDiscrimination)
        return reasons;
    const long percent = std::lround(100.0 * right / asked);
    // Compares counts, not the percent: 199 of 200 rounds to 100 but is not all right.
    if (right == asked)
        reasons.push_back(CheckReason::AllRight);
    else if (right == 0)
        reasons.push_back(CheckReason::NoneRight);
    else if (percent < kHardBelowPercent)
        reasons.push_back(CheckReason::Hard);
    else if (percent > kEasyAbovePercent)
        reasons.push_back(CheckReason::Easy);
    if (discrimination) {
        // Rounding comes before the sign test, so -0.004 counts as 0, while -0.006 becomes -1 and
        // is negative.
        const auto hundredths = static_cast<long>(std::round(*discrimination * 100));
        if (hundredths < 0)
            reasons.push_back(CheckReason::NegativeDiscrimination);
        else if (hundredths < kWeakDiscriminationBelowHundredths)
            reasons.push_back(CheckReason::WeakDiscrimination);
    }
    return reasons;
}

namespace {

const char* reasonText(CheckReason reason)
{
    // clang-format off
    switch (reason) {
    case CheckReason::AllRight: return "все ответили верно";
    case CheckReason::NoneRight: return "никто не ответил верно";
    // The percentages in these texts are literals and do not follow kHardBelowPercent or
    // kEasyAbovePercent.
    case CheckReason::Hard: return "верно ответили меньше 20\u00A0%";
    case CheckReason::Easy: return "верно ответили больше 90\u00A0%";
    case CheckReason::NegativeDiscrimination:
        return "различение отрицательное: сильные ученики ошибаются чаще слабых";
    case CheckReason::WeakDiscrimination:
        return "различение слабое: вопрос почти не отличает сильных учеников от слабых";
    }
    // clang-format on
    return "";
}

} // namespace

std::string checkReasonsText(const std::vector<CheckReason>& reasons)
{
    std::string text;
    for (const CheckReason reason : reasons)
        text += (text.empty() ? "" : "; ") + std::string(reasonText(reason));
    return text;
}

std::vector<std::optional<double>> discriminationIndices(const std::vector<ScoredAttempt>& attempts,
                                                         std::size_t questionCount)
{
    std::vector<Sums> sums(questionCount);
    for (const ScoredAttempt& attempt : attempts) {
        // A lone question has no others, so its rest-score would divide by zero.
        if (attempt.size() < 2)
            continue;
        std::int64_t right = 0;
        for (const auto& [question, isRight] : attempt)
            right += isRight ? 1 : 0;
        const auto others = static_cast<std::int64_t>(attempt.size()) - 1;
        // The question's own answer is taken out: with 3 of 5 right, a right one gets 2/4 and a
        // wrong one 3/4.
        for (const auto& [question, isRight] : attempt)
            sums[question].add(isRight, {right - (isRight ? 1 : 0), others});
    }
    std::vector<std::optional<double>> indices;
    indices.reserve(questionCount);
    // Results keep question order; a question nobody was asked gets nullopt.
    for (const Sums& question : sums)
        indices.push_back(question.correlation());
    return indices;
}

} // namespace journal
