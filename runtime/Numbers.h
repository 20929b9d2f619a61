// Conversions between 32-bit integers and their decimal or hexadecimal text, and rounding.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

// Decimal text: a leading "-" when negative, no leading zeros or spaces.
std::string intToStr(std::int32_t value);

// Parses a whole run of text as an integer. Accepted: an optional "-" or "+", then either
// decimal digits whose value lies in -2147483648 .. 2147483647, or a hexadecimal prefix
// ("$", "x", "X", "0x", "0X") and hexadecimal digits of which at most 8 are significant;
// a hexadecimal value of 80000000 or more is taken as the negative number of the same bits.
// Anything else, the empty text included, gives nothing.
std::optional<std::int32_t> strToInt(std::string_view text);

// `pattern` with each "%d" replaced by the decimal text of the next of `numbers`.
std::string formatNumbers(std::string_view pattern, std::initializer_list<std::int32_t> numbers);

// The nearest integer to `value`, an exact half going to the even neighbour.
std::int64_t roundHalfEven(double value);

} // namespace runtime
