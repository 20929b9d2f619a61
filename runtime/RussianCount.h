// A number with the form of the Russian word that goes with it.
#pragma once

#include <cstdint>
#include <string>

namespace runtime {

// The form of a word for `n` things, as Russian counts them: for one (1, 21, 101), for few
// (2..4, 22..24) or for many (0, 5..20, 25..).
const char* plural(std::int64_t n, const char* one, const char* few, const char* many);

// `n` and the form of the word for it: "1 строка", "2 строки", "5 строк".
std::string counted(std::int64_t n, const char* one, const char* few, const char* many);

} // namespace runtime
