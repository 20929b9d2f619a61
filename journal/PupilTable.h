// The pupils' table as text: its columns and each row's cells, the same in the CSV and on
// the page.
#pragma once

#include "journal/ClassJournal.h"

#include <array>
#include <cstdint>
#include <string>

namespace journal {

inline constexpr std::size_t kPupilColumnCount = 10;

// The account stands last: a table read by column number finds the others where they were.
inline constexpr std::array<const char*, kPupilColumnCount> kPupilColumns{
    "Ученик",  "Вопросов", "Правильных", "Оценка",    "Завершён",
    "Изменён", "Попытка",  "Время",      "Состояние", "Учётная запись"};

// Where each column stands.
enum PupilColumn : std::size_t {
    kNameColumn,
    kAskedColumn,
    kCorrectColumn,
    kGradeColumn,
    kFinishedColumn,
    kModifiedColumn,
    kAttemptColumn,
    kTimeColumn,
    kStateColumn,
    kAccountColumn,
};

// An unfinished run has an empty Оценка, and Правильных only as its answers so far give it
// with the test: "2 из 3", right of those given. A summary that its answers or its own count
// contradict shows what they give beside it: "7 (по тесту: 5)", "5 (по шкале: 3)".
// Изменён is "YYYY-MM-DD HH:MM" in local time. Состояние is followed by the file's
// disagreement with the test, if any: "завершён; не совпадает с тестом: …".
std::array<std::string, kPupilColumnCount> pupilCells(const PupilRow& row);

// "завершён", "идёт" or "прерван".
const char* stateText(RunState state);

// A time taken in words, never like a time of day: "45 с", "12 мин 33 с", from an hour on
// to the minute, "1 ч 02 мин".
std::string durationText(std::int64_t seconds);

} // namespace journal
