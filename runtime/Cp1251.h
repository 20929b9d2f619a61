// Windows-1251, the single-byte code page of every text the program keeps, to Unicode and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace runtime {

// The Unicode character of a Windows-1251 byte. The one unassigned byte, 0x98, maps to U+0098.
char16_t cp1251ToUnicode(unsigned char byte);

// The Windows-1251 byte of a Unicode character, or nothing when the code page lacks it.
std::optional<unsigned char> unicodeToCp1251(char32_t character);

// Windows-1251 bytes as UTF-8. Never fails: every byte has a character.
std::string cp1251ToUtf8(std::string_view cp1251);

// UTF-8 as Windows-1251 bytes. A character the code page lacks, or a malformed UTF-8
// sequence, becomes "?".
std::string utf8ToCp1251(std::string_view utf8);

} // namespace runtime
