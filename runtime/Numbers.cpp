/*
 * Turns integers into text and back, and rounds doubles to integers. strToInt takes off the sign
 * and any hexadecimal prefix, has parseHex or parseDecimal read the digits, then applies the sign;
 * a failure in either comes back as an empty optional. formatNumbers gets its digits from
 * intToStr.
 */
#include "runtime/Numbers.h"

#include <charconv>
#include <cmath>

namespace runtime {
namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> parseHex(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // Leading zeros are not counted, so 0000000001 passes; with at most 8 significant digits
        // the shift below loses no set bit.
        if (value != 0 || digit != 0)
            ++significant;
        if (significant > 8)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::optional<std::uint64_t> parseDecimal(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the next multiplication cannot overflow 64 bits. 2147483648
        // itself passes, since only strToInt knows whether a minus makes it fit.
        if (value > 2147483648u)
            return std::nullopt;
    }
    return value;
}

} // namespace

std::string intToStr(std::int32_t value)
{
    // The longest text, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<std::int32_t> strToInt(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    std::string_view hexDigits;
    bool hex = true;
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        hexDigits = text.substr(1);
    else if (text.starts_with("0x") || text.starts_with("0X"))
        hexDigits = text.substr(2);
    else
        hex = false;

    if (hex) {
        const auto bits = parseHex(hexDigits);
        if (!bits)
            return std::nullopt;
        // Unsigned arithmetic: a value of 0x80000000 or more wraps to the negative range.
        const std::uint32_t result = negative ? 0u - *bits : *bits;
        return static_cast<std::int32_t>(result);
    }

    const auto magnitude = parseDecimal(text);
    if (!magnitude || (*magnitude == 2147483648u && !negative))
        return std::nullopt;
    // Negated in 64 bits, as 2147483648 does not fit in 32 until it is negative.
    const auto signedValue = negative ? -static_cast<std::int64_t>(*magnitude)
                                      : static_cast<std::int64_t>(*magnitude);
    return static_cast<std::int32_t>(signedValue);
}

std::int64_t roundHalfEven(double value)
{
    const double floor = std::floor(value);
    // Measured up from the floor, so never negative: -2.5 gives floor -3 and fraction 0.5, and the
    // odd -3 goes up to -2.
    const double fraction = value - floor;
    auto result = static_cast<std::int64_t>(floor);
    if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0))
        ++result;
    return result;
}

std::string formatNumbers(std::string_view pattern, std::initializer_list<std::int32_t> numbers)
{
    std::string text;
    const std::int32_t* next = numbers.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Once the numbers run out, a further %d is copied as it stands.
        if (pattern.compare(i, 2, "%d") == 0 && next != numbers.end()) {
            text += intToStr(*next++);
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

} // namespace runtime
