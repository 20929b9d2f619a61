/*
 * Turns one row of the journal into its text cells: numbers the row lacks become empty text, and a
 * figure worked out from the test or the scale goes in brackets after the one the file gave.
 */
#include "journal/PupilTable.h"

#include <cstdio>

namespace journal {
namespace {

std::string number(const std::optional<std::int32_t>& value)
{
    return value ? std::to_string(*value) : std::string();
}

} // namespace

const char* stateText(RunState state)
{
    // clang-format off
    switch (state) {
    case RunState::Finished: return "завершён";
    case RunState::InProgress: return "идёт";
    case RunState::Interrupted: return "прерван";
    }
    // clang-format on
    return "";
}

std::string durationText(std::int64_t seconds)
{
    char text[48];
    // 3753 seconds give h = 1, m = 62 % 60 = 2 and s = 33, shown as "1 ч 02 мин": from an hour on
    // the seconds are dropped, not rounded.
    const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        std::snprintf(text, sizeof text, "%lld ч %02lld мин", h, m);
    else if (m > 0)
        std::snprintf(text, sizeof text, "%lld мин %02lld с", m, s);
    else
        std::snprintf(text, sizeof text, "%lld с", s);
    return text;
}

std::array<std::string, kPupilColumnCount> pupilCells(const PupilRow& row)
{
    std::string correct = number(row.correct);
    // This replaces the file's count instead of adding to it; the total is the answers given so
    // far, not the questions asked.
    if (!row.finished() && row.rightByTest)
        correct = number(row.rightByTest) + " из " + std::to_string(row.answers.size());
    if (row.recounted)
        correct += " (по тесту: " + number(row.recounted) + ")";
    std::string grade = number(row.grade);
    if (row.expectedGrade)
        grade += (row.recounted ? " (по тесту: " : " (по шкале: ") + number(row.expectedGrade) + ")";
    // The order must follow kPupilColumns and PupilColumn: two cells swapped would still compile
    // and stand under each other's headings.
    return {row.name,
            number(row.asked),
            correct,
            grade,
            row.finished() ? "да" : "нет",
            row.modified ? localMinute(*row.modified) : std::string(),
            std::to_string(row.attempt),
            row.seconds ? durationText(*row.seconds) : std::string(),
            row.disagreement.empty() ? stateText(row.state)
                                     : stateText(row.state) + ("; " + row.disagreement),
            row.account};
}

} // namespace journal
