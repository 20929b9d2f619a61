// Russian words after a number: "1 строка", "2 строки", "5 строк". One rule for every message
// that counts something.
#pragma once

#include <cstdint>
#include <string>

namespace runtime {

// The form of a word for `n` things, as Russian counts them: for one (1, 21, 101), for few
// (2..4, 22..24) or for many (0, 5..20, 25..).
const char* plural(std::int64_t n, const char* one, const char* few, const char* many);

// `n` in decimal and the form of the word for it.
std::string counted(std::int64_t n, const char* one, const char* few, const char* many);

} // namespace runtime
