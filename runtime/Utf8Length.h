// Counting the characters of UTF-8 text: a character is each byte that does not continue one.
#pragma once

#include <cstddef>
#include <string_view>

namespace runtime {

// How many characters `utf8` holds.
std::size_t utf8Length(std::string_view utf8);

// Where character number `characters` (from 0) of `utf8` begins, in bytes; the whole size
// when `utf8` holds no more than that.
std::size_t utf8Offset(std::string_view utf8, std::size_t characters);

} // namespace runtime
