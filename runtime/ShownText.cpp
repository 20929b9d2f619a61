#include "runtime/ShownText.h"

#include "runtime/Cp1251.h"

#include <cstdio>

namespace runtime {
namespace {

// Control characters: C0, DEL and C1.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Characters that change how the rest of a line is laid out or shown: the line and paragraph
// separators and the direction marks, embeddings, overrides and isolates.
bool isLayoutControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069);
}

// How many bytes from `at` on are kept as they are, judged on the bytes alone: printable
// ASCII and the two-byte characters (Latin, Greek, Cyrillic, …) but C1 and U+061C. Most
// texts are all of them.
std::size_t plainBytes(std::string_view text, std::size_t at)
{
    std::size_t i = at;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            ++i;
            continue;
        }
        if (byte < 0xC2 || byte > 0xDF || i + 1 == text.size())
            break;
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if ((next & 0xC0) != 0x80 || (byte == 0xC2 && next < 0xA0) || (byte == 0xD8 && next == 0x9C))
            break;
        i += 2;
    }
    return i - at;
}

void appendHex(std::string& out, const char* format, unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

} // namespace

std::string shownText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t plain = plainBytes(text, pos);
        shown.append(text, pos, plain);
        pos += plain;
        if (pos == text.size())
            break;
        const std::size_t start = pos;
        const auto character = decodeUtf8(text, pos);
        if (!character) {
            for (std::size_t i = start; i < pos; ++i)
                appendHex(shown, "\\x%02X", static_cast<unsigned char>(text[i]));
        } else if (isControl(*character)) {
            appendHex(shown, "\\x%02X", static_cast<unsigned>(*character));
        } else if (isLayoutControl(*character)) {
            appendHex(shown, "\\u%04X", static_cast<unsigned>(*character));
        } else {
            shown.append(text.substr(start, pos - start));
        }
    }
    return shown;
}

} // namespace runtime
