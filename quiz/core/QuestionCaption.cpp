/*
 * Joins a prefix, converted to Windows-1251 once on the first call, with the number and the
 * unchanged question bytes.
 */
#include "quiz/core/QuestionCaption.h"

#include "runtime/Cp1251.h"
#include "runtime/Numbers.h"

namespace quiz {

std::string questionCaption(std::int32_t number, std::string_view question)
{
    static const std::string kQuestionNumber = runtime::utf8ToCp1251("Вопрос № ");
    return kQuestionNumber + runtime::intToStr(number) + ": " + std::string(question);
}

} // namespace quiz
