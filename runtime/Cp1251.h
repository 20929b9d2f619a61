// Windows-1251, the single-byte code page of every text the program keeps, to Unicode and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

// The Unicode character of a Windows-1251 byte. The one unassigned byte, 0x98, maps to U+0098.
char16_t cp1251ToUnicode(unsigned char byte);

// Writes the UTF-16 characters of the bytes to `out`, which holds cp1251.size() of them.
void cp1251ToUtf16(std::string_view cp1251, char16_t* out) noexcept;

// The Windows-1251 byte of a Unicode character, or nothing when the code page lacks it.
std::optional<unsigned char> unicodeToCp1251(char32_t character);

// Windows-1251 bytes as UTF-8. Never fails: every byte has a character.
std::string cp1251ToUtf8(std::string_view cp1251);

// Decodes the one UTF-8 sequence that starts at `pos` and moves `pos` past it. A malformed
// sequence gives nothing: a byte that cannot begin one, a sequence cut short, an overlong
// form, a surrogate (U+D800..U+DFFF) or a value above U+10FFFF. Then `pos` has moved past
// the lead byte and past those bytes after it that could still have belonged to a valid
// sequence, so the next call starts at the first byte that did not fit. `pos` must be less
// than `in.size()`.
std::optional<char32_t> decodeUtf8(std::string_view in, std::size_t& pos);

// The UTF-8 bytes of a character: one to four.
std::string encodeUtf8(char32_t character);

// UTF-8 as Windows-1251 bytes. A character the code page lacks, or a malformed UTF-8
// sequence (as decodeUtf8 delimits it), becomes "?".
std::string utf8ToCp1251(std::string_view utf8);

// How the bytes of a text are read.
enum class TextEncoding {
    // Windows-1251, byte for byte: not valid UTF-8, or nothing but ASCII.
    Cp1251,
    // UTF-8 written for this program, converted to Windows-1251: valid UTF-8, holding a
    // character of more than one byte and two Cyrillic letters side by side.
    Utf8Russian,
    // Valid UTF-8 with characters of more than one byte but no Russian word (formulas, Latin
    // letters): read byte for byte all the same, so its characters show as other letters.
    Utf8WithoutRussian,
};

// Russian words in Windows-1251 are never valid UTF-8, and a Windows-1251 text without them
// (such as "220В±5") is left as it is.
TextEncoding textEncoding(std::string_view text);

// Whether a text is UTF-8 written for this program, so to be read as Windows-1251.
inline bool isUtf8RussianText(std::string_view text)
{
    return textEncoding(text) == TextEncoding::Utf8Russian;
}

// A character of a converted text that Windows-1251 lacks, and where its "?" stands.
struct UnmappedCharacter {
    std::size_t offset;
    char32_t character;
};

// Converts valid UTF-8 to Windows-1251 in place: each character takes one byte, "?" for one
// the code page lacks, which is added to `unmapped`. Returns the new size (never more).
std::size_t convertUtf8ToCp1251InPlace(char* text, std::size_t size,
                                       std::vector<UnmappedCharacter>& unmapped);

} // namespace runtime
