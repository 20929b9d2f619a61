// The headline's text while a question is up, without Qt: the checker measures it as shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quiz {

// Label1's text while question number `number` is up (Windows-1251).
std::string questionCaption(std::int32_t number, std::string_view question);

} // namespace quiz
