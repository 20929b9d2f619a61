/*
 * Counts and finds characters by their first bytes alone, without checking that the text is valid
 * UTF-8.
 */
#include "runtime/Utf8Length.h"

#include <algorithm>

namespace runtime {
namespace {

bool startsACharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

} // namespace

std::size_t utf8Length(std::string_view utf8)
{
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), startsACharacter));
}

std::size_t utf8Offset(std::string_view utf8, std::size_t characters)
{
    std::size_t started = 0;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        // The count rises only on first bytes: in "яб", character 1 is found at byte 2.
        if (startsACharacter(utf8[at]) && started++ == characters)
            return at;
    }
    return utf8.size();
}

} // namespace runtime
