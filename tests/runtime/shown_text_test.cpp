#include "runtime/ShownText.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownText, ControlsAreWrittenOutAndTheRestKept)
{
    struct Case {
        const char* what;
        // A std::string with a given length can hold the NUL that would end a plain literal.
        std::string text;
        std::string shown;
    };
    // clang-format off
    const Case cases[] = {
        {"plain", "Петров Пётр 5Б.txt", "Петров Пётр 5Б.txt"},
        {"clear screen", "\x1b[2Jname", "\\x1B[2Jname"},
        {"window title", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"a forged line", "a\r\nznanimetr: all fine", "a\\x0D\\x0Aznanimetr: all fine"},
        {"tab, DEL, NUL", std::string("a\tb\x7f" "c\0d", 7), "a\\x09b\\x7Fc\\x00d"},
        {"C1 CSI as UTF-8", "a\xc2\x9b" "2J", "a\\u{009B}2J"},
        {"C1 CSI as a lone byte", "a\x9b" "2J", "a\\x9B2J"},
        {"right-to-left override", "evil\xe2\x80\xaetxt.exe", "evil\\u{202E}txt.exe"},
        {"line separator", "a\xe2\x80\xa8" "b", "a\\u{2028}b"},
        {"cut sequence", "\xd0", "\\xD0"},
        {"backslash kept", "a\\x1B", "a\\x1B"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A backslash is not doubled, so typed "\x1B" and a real escape byte look alike and the
        // result cannot be reversed.
        EXPECT_EQ(runtime::shownText(c.text), c.shown);
    }
}

} // namespace
