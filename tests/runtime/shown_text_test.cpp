#include "runtime/ShownText.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownText, ControlsAreWrittenOutAndTheRestKept)
{
    // Literals are split where a hex escape would swallow the next character, as in "\x85" "b".
    // The NUL row passes its length, 7, or the string would stop at the NUL. In the lead byte row
    // each D0 without a continuation byte is escaped alone, and the last D0 still joins B6 as ж.
    struct Case {
        const char* what;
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
        {"C1 CSI as UTF-8", "a\xc2\x9b" "2J", "a\\x9B2J"},
        {"C1 next line", "a\xc2\x85" "b", "a\\x85b"},
        {"C1 CSI as a lone byte", "a\x9b" "2J", "a\\x9B2J"},
        {"right-to-left override", "evil\xe2\x80\xaetxt.exe", "evil\\u202Etxt.exe"},
        {"left-to-right embedding", "a\xe2\x80\xaa" "b", "a\\u202Ab"},
        {"pop directional formatting", "a\xe2\x80\xac" "b", "a\\u202Cb"},
        {"left-to-right isolate", "a\xe2\x81\xa6" "b", "a\\u2066b"},
        {"pop directional isolate", "a\xe2\x81\xa9" "b", "a\\u2069b"},
        {"left-to-right mark", "a\xe2\x80\x8e" "b", "a\\u200Eb"},
        {"right-to-left mark", "a\xe2\x80\x8f" "b", "a\\u200Fb"},
        {"Arabic letter mark", "a\xd8\x9c" "b", "a\\u061Cb"},
        {"line separator", "a\xe2\x80\xa8" "b", "a\\u2028b"},
        {"zero-width joiner kept", "a\xe2\x80\x8d" "b", "a\xe2\x80\x8d" "b"},
        {"Hebrew letters kept", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},
        {"cut sequence", "\xd0", "\\xD0"},
        {"a lead byte before a letter", "\xd0" "A\xd0\xd0\xb6", "\\xD0A\\xD0ж"},
        {"guillemets and a no-break space kept", "«a\xc2\xa0" "b»", "«a\xc2\xa0" "b»"},
        {"Arabic letters kept", "\xd8\xa7\xd9\x84", "\xd8\xa7\xd9\x84"},
        {"backslash kept", "a\\x1B", "a\\x1B"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runtime::shownText(c.text), c.shown);
    }
}

} // namespace
