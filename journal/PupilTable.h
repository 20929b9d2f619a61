// The pupils' table as text: its columns and each row's cells, the same in the CSV and on
// the page.
#pragma once

#include "journal/ClassJournal.h"

#include <array>
#include <string>

namespace journal {

inline constexpr std::array<const char*, 6> kPupilColumns{
    "Ученик", "Вопросов", "Правильных", "Оценка", "Завершён", "Изменён"};

// An unfinished run has empty Правильных and Оценка. A summary that its answers or its own
// count contradict shows what they give beside it: "7 (по тесту: 5)", "5 (по шкале: 3)".
std::array<std::string, 6> pupilCells(const PupilRow& row);

} // namespace journal
