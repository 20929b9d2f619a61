/*
 * Checks conversion between Windows-1251 bytes and UTF-8 in both directions, then the UTF-8
 * decoder by itself. The decoder cases run each byte string to its end through decodeAll, which
 * keeps a place for each malformed sequence. The last test sends malformed input through the
 * encoder, where those places show up as question marks.
 */
#include "runtime/Cp1251.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace {

// "Привет, Ёж №1" in Windows-1251.
// clang-format off
const std::string kGreetingCp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6 \xB9" "1";
// clang-format on

TEST(Cp1251, DecodesRussianLettersAndSigns)
{
    EXPECT_EQ(runtime::cp1251ToUtf8(kGreetingCp1251), "Привет, Ёж №1");
    EXPECT_EQ(runtime::cp1251ToUtf8("\x88\x97\xAB\xBB"), "€—«»");
}

TEST(Cp1251, EncodesAndMarksWhatItLacks)
{
    EXPECT_EQ(runtime::utf8ToCp1251("Привет, Ёж №1"), kGreetingCp1251);
    // The arrow takes three bytes in UTF-8 and the superscript two takes two, yet each becomes one
    // mark: replacement goes by character, not by byte.
    EXPECT_EQ(runtime::utf8ToCp1251("x→y ²"), "x?y ?");
    // clang-format off
    EXPECT_EQ(runtime::utf8ToCp1251("a\xFF" "b"), "a?b"); // malformed UTF-8
    // clang-format on
}

TEST(Cp1251, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    // The counter is an int because an eight-bit one would wrap before reaching 256 and the loop
    // would not end.
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    EXPECT_EQ(runtime::utf8ToCp1251(runtime::cp1251ToUtf8(all)), all);
    // Windows-1251 assigns no character to 0x98; mapping it to the control with the same number is
    // what lets it survive the round trip above.
    EXPECT_EQ(runtime::cp1251ToUnicode(0x98), u'\u0098');
}

// What decodeUtf8 makes of a byte string, decoded to its end: a character per sequence,
// nothing for each malformed one.
std::vector<std::optional<char32_t>> decodeAll(std::string_view bytes)
{
    std::vector<std::optional<char32_t>> characters;
    // The loop has no step of its own: decodeUtf8 must move pos forward on every call, malformed
    // input included, or this would never end.
    for (std::size_t pos = 0; pos < bytes.size();)
        characters.push_back(runtime::decodeUtf8(bytes, pos));
    return characters;
}

// The count of bad entries pins how far the decoder moves after an error. E2 84 could still begin
// a valid character, so cut short it counts once; E0 cannot be followed by 80, so E0 80 AF counts
// as three separate errors.
TEST(Utf8Decoder, NamedByteStrings)
{
    constexpr std::nullopt_t bad = std::nullopt;
    struct Case {
        const char* name;
        // A view made from a bare literal stops at the first NUL, so the "nul" row gives its
        // length explicitly.
        std::string_view bytes;
        std::vector<std::optional<char32_t>> characters;
    };
    // clang-format off
    const Case cases[] = {
        {"ascii", "A", {U'A'}},
        {"nul", std::string_view("\0", 1), {U'\0'}},
        {"two bytes, Cyrillic", "\xD0\x96", {U'\u0416'}},
        {"three bytes, numero sign", "\xE2\x84\x96", {U'\u2116'}},
        {"four bytes, emoji", "\xF0\x9F\x98\x80", {U'\U0001F600'}},
        {"smallest two-byte", "\xC2\x80", {U'\u0080'}},
        {"smallest three-byte", "\xE0\xA0\x80", {U'\u0800'}},
        {"smallest four-byte", "\xF0\x90\x80\x80", {U'\U00010000'}},
        {"last before surrogates", "\xED\x9F\xBF", {U'\uD7FF'}},
        {"first after surrogates", "\xEE\x80\x80", {U'\uE000'}},
        {"largest character", "\xF4\x8F\xBF\xBF", {U'\U0010FFFF'}},
        {"overlong slash, two bytes", "\xC0\xAF", {bad, bad}},
        {"overlong nul, two bytes", "\xC0\x80", {bad, bad}},
        {"overlong two-byte lead C1", "\xC1\xBF", {bad, bad}},
        {"overlong three bytes", "\xE0\x80\xAF", {bad, bad, bad}},
        {"overlong three bytes, largest", "\xE0\x9F\xBF", {bad, bad, bad}},
        {"overlong four bytes", "\xF0\x80\x80\xAF", {bad, bad, bad, bad}},
        {"overlong four bytes, largest", "\xF0\x8F\xBF\xBF", {bad, bad, bad, bad}},
        {"high surrogate", "\xED\xA0\x80", {bad, bad, bad}},
        {"low surrogate", "\xED\xBF\xBF", {bad, bad, bad}},
        {"surrogate pair as CESU-8", "\xED\xA0\xBD\xED\xB8\x80", {bad, bad, bad, bad, bad, bad}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {bad, bad, bad, bad}},
        {"lead F5", "\xF5\x80\x80\x80", {bad, bad, bad, bad}},
        {"byte FF", "a\xFF" "b", {U'a', bad, U'b'}},
        {"lone continuation byte", "\x80", {bad}},
        {"cut short at the end", "\xE2\x84", {bad}},
        {"cut short by ASCII", "\xD0" "A", {bad, U'A'}},
        {"cut short by a new lead", "\xE2\x84\xD0\x96", {bad, U'\u0416'}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(decodeAll(c.bytes), c.characters) << c.name;
}

TEST(Utf8Decoder, MalformedSequencesBecomeOneQuestionMarkEach)
{
    // clang-format off
    EXPECT_EQ(runtime::utf8ToCp1251("\xC0\xAF" "x"), "??x");           // overlong
    EXPECT_EQ(runtime::utf8ToCp1251("\xED\xA0\x80" "x"), "???x");      // surrogate
    // The byte that breaks the sequence is not swallowed: E2 84 gives one mark, and D0 96 is then
    // read afresh as a whole letter.
    EXPECT_EQ(runtime::utf8ToCp1251("\xE2\x84" "\xD0\x96"), "?\xC6"); // cut short, then Ж
    // clang-format on
}

} // namespace
