#include "runtime/Cp1251.h"

#include <gtest/gtest.h>

namespace {

// "Привет, Ёж №1" in Windows-1251.
const std::string kGreetingCp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6 \xB9" "1";

TEST(Cp1251, DecodesRussianLettersAndSigns)
{
    EXPECT_EQ(runtime::cp1251ToUtf8(kGreetingCp1251), "Привет, Ёж №1");
    EXPECT_EQ(runtime::cp1251ToUtf8("\x88\x97\xAB\xBB"), "€—«»");
}

TEST(Cp1251, EncodesAndMarksWhatItLacks)
{
    EXPECT_EQ(runtime::utf8ToCp1251("Привет, Ёж №1"), kGreetingCp1251);
    EXPECT_EQ(runtime::utf8ToCp1251("x→y ²"), "x?y ?");
    EXPECT_EQ(runtime::utf8ToCp1251("a\xFF" "b"), "a?b"); // malformed UTF-8
}

TEST(Cp1251, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    EXPECT_EQ(runtime::utf8ToCp1251(runtime::cp1251ToUtf8(all)), all);
    EXPECT_EQ(runtime::cp1251ToUnicode(0x98), u'\u0098');
}

} // namespace
