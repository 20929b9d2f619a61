#include "quiz/Limits.h"

#include "runtime/Cp1251.h"
#include "runtime/Numbers.h"

namespace quiz {
namespace {

// The whole texts; each "%d" takes the next number, in the order the text names them.
const std::string kTooManyQuestions = runtime::utf8ToCp1251(
    "Тест не загружен: в нём указано %d вопросов, а допускается не больше %d");
const std::string kAskedBelowZero = runtime::utf8ToCp1251(
    "Тест не загружен: число задаваемых вопросов %d меньше нуля");
const std::string kTooFewQuestions = runtime::utf8ToCp1251(
    "Тест не загружен: задать нужно %d вопросов из %d, а вопросов в тесте должно быть хотя бы на "
    "один больше");

} // namespace

std::optional<std::string> refusalOf(std::int32_t total, std::int32_t asked)
{
    if (total > kMaxQuestions)
        return runtime::formatNumbers(kTooManyQuestions, {total, kMaxQuestions});
    if (asked < 0)
        return runtime::formatNumbers(kAskedBelowZero, {asked});
    // total < asked + 1, without overflowing at the largest count.
    if (total <= asked)
        return runtime::formatNumbers(kTooFewQuestions, {asked, total});
    return std::nullopt;
}

} // namespace quiz
