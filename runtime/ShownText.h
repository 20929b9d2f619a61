// Text from outside (a file's name, a path) made safe to show in a message: on a terminal
// or in a window, nothing in it can move the cursor, clear the screen, start a new line or
// turn the text around.
#pragma once

#include <string>
#include <string_view>

namespace runtime {

// `text` with every control character written out: C0, DEL and C1 controls as "\xHH" (ESC is
// "\x1B"), the Unicode line separators and direction controls as "\uHHHH" (the right-to-left
// override is "\u202E"), and each byte that is not part of valid UTF-8 as "\xHH". The rest,
// valid UTF-8, is kept.
std::string shownText(std::string_view text);

} // namespace runtime
