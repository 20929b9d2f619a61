// Which texts are read as UTF-8: the conversion's own rules, and the proof that a real
// Windows-1251 test is practically never taken for UTF-8.
#include "runtime/Cp1251.h"
#include "runtime/TextFile.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::cp1251;

// Gives nothing when the recogniser refuses the text, otherwise the Windows-1251 bytes. The text
// comes by value because the conversion overwrites its buffer; the caller's string keeps its
// bytes.
std::optional<std::string> converted(std::string text)
{
    if (!runtime::isUtf8RussianText(text))
        return std::nullopt;
    std::vector<runtime::UnmappedCharacter> unmapped;
    // The conversion returns the new length, and without the resize stale bytes would stay at the
    // end: "ёж" takes four bytes in UTF-8 and two after. What it reports in `unmapped` is not
    // checked here.
    text.resize(runtime::convertUtf8ToCp1251InPlace(text.data(), text.size(), unmapped));
    return text;
}

TEST(Utf8Detection, WhatIsConvertedAndWhatIsLeftAsItIs)
{
    // No `result` means the text must be refused, not converted to itself. Windows-1251 "Р–1"
    // shows why valid UTF-8 is not enough: its bytes D0 96 31 also read as "Ж1", but one Cyrillic
    // letter alone does not make the text Russian.
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> result;
    };
    // Puts the only Russian letters at byte 200, with as many ASCII bytes after them, so a look at
    // the beginning or the end alone would miss them.
    const std::string longAscii(200, 'a');
    // clang-format off
    const Case cases[] = {
        {"Russian", "Столица — Москва", cp1251("Столица — Москва")},
        {"every sign the code page has", "«Ёж» №1 € ‰ ™ ґ", cp1251("«Ёж» №1 € ‰ ™ ґ")},
        {"after a long ASCII run", longAscii + "ёж" + longAscii, longAscii + cp1251("ёж") + longAscii},
        {"line ends and control bytes stay", "да\r\n\x1A\tнет\n", cp1251("да\r\n\x1A\tнет\n")},
        {"ASCII only", "Capital\r\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"a character the code page lacks becomes ?", "Столица → Москва ✓", cp1251("Столица ? Москва ?")},
        {"a character of four bytes", "Ответ 😀", cp1251("Ответ ?")},
        {"Chinese", "首都", std::nullopt},
        {"no two Cyrillic letters side by side", "220 В ± 5 Ж", std::nullopt},
        {"Windows-1251 that happens to be UTF-8: a sign", cp1251("220В±5"), std::nullopt},
        {"Windows-1251 that happens to be UTF-8: one letter", cp1251("Р–1"), std::nullopt},
        {"an overlong form", "Столица \xC0\xAF", std::nullopt},
        {"a surrogate", "Столица \xED\xA0\x80", std::nullopt},
        {"above U+10FFFF", "Столица \xF4\x90\x80\x80", std::nullopt},
        {"cut short at the end", "Столица \xD0", std::nullopt},
        {"Windows-1251 bytes", cp1251("Столица"), std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(converted(c.bytes), c.result) << c.name;
}

// UTF-8 without a Russian word is told apart from Windows-1251 and from Russian UTF-8: it is
// read byte for byte all the same, and the checker warns of it.
TEST(Utf8Detection, UnicodeWithoutRussianIsNamedApart)
{
    using runtime::TextEncoding;
    // ASCII and empty text count as Cp1251, and so does "30\xC2", whose last byte starts a
    // sequence that never ends.
    const std::pair<std::string, TextEncoding> cases[] = {
        {"sin 30° = ?", TextEncoding::Utf8WithoutRussian},
        {"1/2, √3/2, 1, 0", TextEncoding::Utf8WithoutRussian},
        {"首都", TextEncoding::Utf8WithoutRussian},
        {"220 В ± 5 Ж", TextEncoding::Utf8WithoutRussian},
        {cp1251("220В±5"), TextEncoding::Utf8WithoutRussian}, // the same bytes as "220±5"
        {"Столица", TextEncoding::Utf8Russian},
        {cp1251("Столица"), TextEncoding::Cp1251},
        {"Capital", TextEncoding::Cp1251},
        {"", TextEncoding::Cp1251},
        {"30\xC2", TextEncoding::Cp1251},
    };
    for (const auto& [text, encoding] : cases)
        EXPECT_EQ(runtime::textEncoding(text), encoding) << text;
}

// Every sample test loads byte for byte as it is stored.
TEST(Utf8Detection, TheExamplesAreReadByteForByte)
{
    // Counted so that a folder without .txt files fails the test instead of passing with nothing
    // checked.
    int examples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZNANIMETR_EXAMPLES_DIR)) {
        if (entry.path().extension() != ".txt")
            continue;
        ++examples;
        const std::string bytes = testing_support::readBytes(entry.path().string());
        EXPECT_EQ(converted(bytes), std::nullopt) << entry.path();
        // The same file again through the reader itself: the flag is asked only after the two
        // leading numbers and the lines after them were requested.
        runtime::TextFile file;
        file.assign(entry.path().string());
        file.reset();
        const std::int32_t total = file.readInteger();
        file.skipLine();
        file.readInteger();
        file.skipLine();
        // Five lines for each unit of the first number: 20 there asks for 100 lines.
        file.bufferLines(5 * static_cast<std::size_t>(total));
        EXPECT_FALSE(file.convertedFromUtf8()) << entry.path();
    }
    EXPECT_GT(examples, 0);
}

// A line of Russian words, numbers and signs in Windows-1251: letters drawn uniformly, which
// gives the rare letters that could start a UTF-8 sequence more often than real text does.
std::string randomRussianLine(std::mt19937& random)
{
    // One byte per letter after the conversion, so an index below size() picks a whole letter; in
    // UTF-8 it could pick half of one.
    static const std::string letters = cp1251("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    static const std::string capitals = cp1251("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    // A plain space fills four of the twelve places, so it is drawn about one time in three.
    static const std::array<std::string, 12> separators = {
        " ", " ", " ", " ", ", ", ". ", "? ", cp1251(" — "), cp1251(" «"), cp1251("» "), cp1251(" №"), " - "};
    // The standard fixes the output of mt19937 but not that of its distributions, so the plain
    // remainder gives the same lines with every library. `n` must not be zero.
    const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::string line;
    const std::size_t words = 1 + below(12);
    for (std::size_t w = 0; w < words; ++w) {
        if (w > 0)
            line += separators[below(separators.size())];
        // About one word in ten is a number from 0 to 1999, so a line may have no letters at all.
        if (below(10) == 0) {
            line += std::to_string(below(2000));
            continue;
        }
        const std::size_t length = 1 + below(10);
        for (std::size_t i = 0; i < length; ++i)
            line += (i == 0 && below(4) == 0) ? capitals[below(capitals.size())]
                                              : letters[below(letters.size())];
    }
    return line;
}

// The loop has no step of its own: decodeUtf8 moves `pos` past each character. Empty and pure
// ASCII text count as valid.
bool isValidUtf8(std::string_view bytes)
{
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (!runtime::decodeUtf8(bytes, pos))
            return false;
    }
    return true;
}

TEST(Utf8Detection, RandomRussianLinesInWindows1251AreNeverTakenForUtf8)
{
    // A fixed seed: each run checks the same 5000 lines.
    std::mt19937 random(20261222);
    int withLetters = 0;
    for (int i = 0; i < 5000; ++i) {
        const std::string line = randomRussianLine(random);
        const bool hasLetters = line.find_first_of(cp1251(
                                    "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"))
                                != std::string::npos;
        withLetters += hasLetters;
        // Stricter than the check below, which lets valid UTF-8 without Russian pass. Lines
        // without letters are left out, since plain numbers are valid UTF-8 anyway.
        if (hasLetters && isValidUtf8(line))
            ADD_FAILURE() << "valid UTF-8: " << runtime::cp1251ToUtf8(line);
        if (converted(line + "\r\n"))
            ADD_FAILURE() << "taken for UTF-8: " << runtime::cp1251ToUtf8(line);
    }
    // A line lacks letters only if each of its words is a number, which is expected in about 1% of
    // lines, some 50 of 5000.
    EXPECT_GT(withLetters, 4500); // the lines are Russian text, not numbers alone
}

} // namespace
