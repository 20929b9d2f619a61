/*
 * Converts each fixed summary line to Windows-1251 on its first call, then keeps returning the
 * same string by reference.
 */
#include "quiz/core/ResultsLines.h"

#include "runtime/Cp1251.h"

namespace quiz {

const std::string& correctCountLine()
{
    static const std::string line = runtime::utf8ToCp1251("Количество правильных ответов");
    return line;
}

const std::string& gradeLine()
{
    static const std::string line = runtime::utf8ToCp1251("Ваша оценка");
    return line;
}

} // namespace quiz
