#include "quiz/core/Limits.h"

#include "runtime/Cp1251.h"
#include "runtime/Numbers.h"

namespace quiz {
namespace {

// The whole texts; each "%d" takes the next number, in the order the text names them.
const std::string kTooManyQuestions = runtime::utf8ToCp1251(
    "Тест не загружен: в нём указано %d вопросов, а допускается не больше %d");
const std::string kNegativeAsked = runtime::utf8ToCp1251(
    "Тест не загружен: число задаваемых вопросов %d меньше нуля");
const std::string kTooFewQuestions = runtime::utf8ToCp1251(
    "Тест не загружен: задать нужно %d вопросов из %d, а вопросов в тесте должно быть хотя бы на "
    "один больше");

} // namespace

std::optional<Refusal> refusalFor(std::int32_t total, std::int32_t asked)
{
    if (total > kMaxQuestions)
        return Refusal::TooManyQuestions;
    if (asked < 0)
        return Refusal::NegativeAsked;
    // total < asked + 1, without overflowing at the largest count.
    if (total <= asked)
        return Refusal::TooFewQuestions;
    return std::nullopt;
}

std::string refusalText(Refusal refusal, std::int32_t total, std::int32_t asked)
{
    switch (refusal) {
    case Refusal::TooManyQuestions:
        return runtime::formatNumbers(kTooManyQuestions, {total, kMaxQuestions});
    case Refusal::NegativeAsked:
        return runtime::formatNumbers(kNegativeAsked, {asked});
    case Refusal::TooFewQuestions:
        return runtime::formatNumbers(kTooFewQuestions, {asked, total});
    }
    return {};
}

} // namespace quiz
