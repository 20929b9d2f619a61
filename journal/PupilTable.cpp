#include "journal/PupilTable.h"

namespace journal {
namespace {

std::string number(const std::optional<std::int32_t>& value)
{
    return value ? std::to_string(*value) : std::string();
}

} // namespace

std::array<std::string, 6> pupilCells(const PupilRow& row)
{
    std::string correct = number(row.correct);
    if (row.recounted)
        correct += " (по тесту: " + number(row.recounted) + ")";
    std::string grade = number(row.grade);
    if (row.expectedGrade)
        grade += (row.recounted ? " (по тесту: " : " (по шкале: ") + number(row.expectedGrade) + ")";
    return {row.name, number(row.asked), correct, grade, row.finished ? "да" : "нет", row.modified};
}

} // namespace journal
