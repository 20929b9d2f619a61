// Characters of UTF-8 text: how many, and where one begins.
#include "runtime/Utf8Length.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

namespace {

struct Case {
    std::string_view text;
    std::size_t length;
    // Where characters 0, 1 and 2 begin.
    std::size_t offsets[3];
};

TEST(Utf8Length, CountsEachCharacterOnceWhateverItsBytes)
{
    const Case table[] = {
        {"", 0, {0, 0, 0}},
        {"ab", 2, {0, 1, 2}},
        {"Тест", 4, {0, 2, 4}},
        {"a€b", 3, {0, 1, 4}},          // € is three bytes
        {"😀z", 2, {0, 4, 5}},           // four bytes
        {"\xD2\xE5\xF1", 3, {0, 1, 2}}, // Windows-1251: each byte starts a character
    };
    for (const Case& row : table) {
        EXPECT_EQ(runtime::utf8Length(row.text), row.length) << row.text;
        for (std::size_t character = 0; character < 3; ++character)
            EXPECT_EQ(runtime::utf8Offset(row.text, character), row.offsets[character])
                << row.text << " character " << character;
    }
}

} // namespace
