#include "runtime/Cp1251.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace runtime {
namespace {

// Characters of the bytes 0x80..0xFF; the lower half is ASCII.
// clang-format off
constexpr std::array<char16_t, 128> kUpperHalf = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',
    u'\u0410', u'\u0411', u'\u0412', u'\u0413', u'\u0414', u'\u0415', u'\u0416', u'\u0417',
    u'\u0418', u'\u0419', u'\u041A', u'\u041B', u'\u041C', u'\u041D', u'\u041E', u'\u041F',
    u'\u0420', u'\u0421', u'\u0422', u'\u0423', u'\u0424', u'\u0425', u'\u0426', u'\u0427',
    u'\u0428', u'\u0429', u'\u042A', u'\u042B', u'\u042C', u'\u042D', u'\u042E', u'\u042F',
    u'\u0430', u'\u0431', u'\u0432', u'\u0433', u'\u0434', u'\u0435', u'\u0436', u'\u0437',
    u'\u0438', u'\u0439', u'\u043A', u'\u043B', u'\u043C', u'\u043D', u'\u043E', u'\u043F',
    u'\u0440', u'\u0441', u'\u0442', u'\u0443', u'\u0444', u'\u0445', u'\u0446', u'\u0447',
    u'\u0448', u'\u0449', u'\u044A', u'\u044B', u'\u044C', u'\u044D', u'\u044E', u'\u044F',
};
// clang-format on

// The length of the run of ASCII bytes at the start of `text`: 64 bytes at a time while
// they are all ASCII, then byte by byte.
std::size_t asciiPrefix(const char* text, std::size_t size)
{
    using Block = unsigned char __attribute__((vector_size(16)));
    std::size_t pos = 0;
    for (; pos + 64 <= size; pos += 64) {
        Block blocks[4];
        std::memcpy(blocks, text + pos, sizeof blocks);
        const Block any = blocks[0] | blocks[1] | blocks[2] | blocks[3];
        std::uint64_t halves[2];
        std::memcpy(halves, &any, sizeof halves);
        if ((halves[0] | halves[1]) & 0x8080808080808080u)
            break;
    }
    while (pos < size && static_cast<unsigned char>(text[pos]) < 0x80)
        ++pos;
    return pos;
}

// The character of every byte.
constexpr std::array<char16_t, 256> kUtf16 = [] {
    std::array<char16_t, 256> table{};
    for (std::size_t byte = 0; byte < 0x80; ++byte)
        table[byte] = static_cast<char16_t>(byte);
    for (std::size_t byte = 0x80; byte < 0x100; ++byte)
        table[byte] = kUpperHalf[byte - 0x80];
    return table;
}();

// Writes the UTF-8 bytes of a character to `out`, which has room for four; returns their count.
constexpr std::size_t writeUtf8(char32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// The UTF-8 bytes of every byte's character (at most three), with their count in the last of four.
constexpr std::array<std::array<char, 4>, 256> kUtf8 = [] {
    std::array<std::array<char, 4>, 256> table{};
    for (std::size_t byte = 0; byte < 0x100; ++byte)
        table[byte][3] = static_cast<char>(writeUtf8(kUtf16[byte], table[byte].data()));
    return table;
}();

} // namespace

std::optional<char32_t> decodeUtf8(std::string_view in, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(in[pos++]);
    if (lead < 0x80)
        return lead;
    // How many bytes follow the lead, and the range the first of them must lie in: the
    // narrow ranges are what rule out overlong forms, surrogates and values past U+10FFFF.
    int extra = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return std::nullopt;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= in.size())
            return std::nullopt;
        const auto next = static_cast<unsigned char>(in[pos]);
        if (next < low || next > high)
            return std::nullopt;
        low = 0x80;
        high = 0xBF;
        c = (c << 6) | (next & 0x3F);
        ++pos;
    }
    return c;
}

char16_t cp1251ToUnicode(unsigned char byte)
{
    return kUtf16[byte];
}

void cp1251ToUtf16(std::string_view cp1251, char16_t* out) noexcept
{
    for (const char byte : cp1251)
        *out++ = kUtf16[static_cast<unsigned char>(byte)];
}

std::optional<unsigned char> unicodeToCp1251(char32_t character)
{
    if (character < 0x80)
        return static_cast<unsigned char>(character);
    // А..я, most of any Russian text, lie in one run in both.
    if (character >= 0x0410 && character <= 0x044F)
        return static_cast<unsigned char>(0xC0 + (character - 0x0410));
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == character)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

std::string cp1251ToUtf8(std::string_view cp1251)
{
    // At most three bytes a character; each table entry is copied whole and the pointer
    // moves on by its length, so the loop has no branch.
    std::string out(cp1251.size() * 3 + 1, '\0');
    char* end = out.data();
    for (const char byte : cp1251) {
        const auto& utf8 = kUtf8[static_cast<unsigned char>(byte)];
        std::memcpy(end, utf8.data(), 4);
        end += utf8[3];
    }
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

std::string encodeUtf8(char32_t character)
{
    char bytes[4];
    return {bytes, writeUtf8(character, bytes)};
}

std::string utf8ToCp1251(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto c = decodeUtf8(utf8, pos);
        const auto byte = c ? unicodeToCp1251(*c) : std::nullopt;
        out += byte ? static_cast<char>(*byte) : '?';
    }
    return out;
}

namespace {

// The Cyrillic letters Windows-1251 holds: U+0400..U+045F and Ґ, ґ.
bool isCyrillicLetter(char32_t c)
{
    return (c >= 0x0400 && c <= 0x045F) || c == 0x0490 || c == 0x0491;
}

} // namespace

TextEncoding textEncoding(std::string_view text)
{
    bool multiByte = false;
    bool russian = false;
    bool afterCyrillic = false;
    for (std::size_t pos = asciiPrefix(text.data(), text.size()); pos < text.size();) {
        const std::size_t ascii = asciiPrefix(text.data() + pos, text.size() - pos);
        if (ascii > 0) {
            pos += ascii;
            afterCyrillic = false;
            continue;
        }
        const auto character = decodeUtf8(text, pos);
        if (!character)
            return TextEncoding::Cp1251;
        multiByte = true;
        const bool cyrillic = isCyrillicLetter(*character);
        russian = russian || (cyrillic && afterCyrillic);
        afterCyrillic = cyrillic;
    }
    if (!multiByte)
        return TextEncoding::Cp1251;
    return russian ? TextEncoding::Utf8Russian : TextEncoding::Utf8WithoutRussian;
}

std::size_t convertUtf8ToCp1251InPlace(char* text, std::size_t size, std::vector<UnmappedCharacter>& unmapped)
{
    const std::string_view in(text, size);
    // Each character takes one byte now and took at least one before: writing never
    // overtakes reading.
    std::size_t out = asciiPrefix(text, size);
    for (std::size_t pos = out; pos < size;) {
        const std::size_t ascii = asciiPrefix(text + pos, size - pos);
        std::memmove(text + out, text + pos, ascii);
        out += ascii;
        pos += ascii;
        if (pos == size)
            break;
        const auto character = decodeUtf8(in, pos);
        const auto byte = character ? unicodeToCp1251(*character) : std::nullopt;
        if (!byte)
            unmapped.push_back({out, character.value_or(0xFFFD)});
        text[out++] = byte ? static_cast<char>(*byte) : '?';
    }
    return out;
}

} // namespace runtime
