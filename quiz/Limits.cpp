/*
 * Checks the two counts a test declares and words the refusal when they break a limit. refusalFor
 * picks the limit, and refusalText puts the same counts into its Windows-1251 message.
 */
#include "quiz/Limits.h"

#include "runtime/Cp1251.h"
#include "runtime/Numbers.h"

namespace quiz {
namespace {

std::string cp1251(const char* utf8)
{
    return runtime::utf8ToCp1251(utf8);
}

} // namespace

std::optional<Refusal> refusalFor(std::int32_t total, std::int32_t asked)
{
    // The order decides which refusal is told when several apply: 150 questions with -1 asked
    // gives TooManyQuestions.
    if (total > kMaxQuestions)
        return Refusal::TooManyQuestions;
    if (asked < 0)
        return Refusal::NegativeAsked;
    // total < asked + 1, without overflowing at the largest count.
    if (total <= asked)
        return Refusal::TooFewQuestions;
    // Here 0 <= asked < total <= kMaxQuestions, so asked + 1 different questions can be drawn.
    return std::nullopt;
}

std::string refusalText(Refusal refusal, std::int32_t total, std::int32_t asked)
{
    using runtime::intToStr;
    switch (refusal) {
    case Refusal::TooManyQuestions:
        return cp1251("Тест не загружен: в нём указано ") + intToStr(total)
               + cp1251(" вопросов, а допускается не больше ") + intToStr(kMaxQuestions);
    case Refusal::NegativeAsked:
        return cp1251("Тест не загружен: число задаваемых вопросов ") + intToStr(asked)
               + cp1251(" меньше нуля");
    case Refusal::TooFewQuestions:
        return cp1251("Тест не загружен: задать нужно ") + intToStr(asked) + cp1251(" вопросов из ")
               + intToStr(total) + cp1251(", а вопросов в тесте должно быть хотя бы на один больше");
    }
    return {};
}

} // namespace quiz
