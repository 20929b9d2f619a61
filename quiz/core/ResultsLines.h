// The fixed lines of a results file's summary, in Windows-1251: the quiz writes them after
// the last answer, the class journal looks for them when it reads the file back.
#pragma once

#include <string>

namespace quiz {

// "Количество правильных ответов": the line before the number of right answers.
const std::string& correctCountLine();
// "Ваша оценка": the line before the grade.
const std::string& gradeLine();

} // namespace quiz
