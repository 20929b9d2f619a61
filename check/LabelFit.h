// Whether a question or an answer shows whole in the designed window: laid out in its label's
// rectangle with the label's font and wrapping, exactly as the label paints it. Needs a
// QGuiApplication (the offscreen platform will do).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace check {

// A text that does not show whole.
struct Cut {
    // Which field of the window shows it, and the field's designed size in pixels.
    const char* label;
    int width;
    int height;
    // What shows whole, as it is drawn (UTF-8): the lines above the bottom edge.
    std::string lastShown;
    // Some word is wider than the field and is cut at its right edge.
    bool tooWide;
};

class LabelFit {
public:
    // Texts are Windows-1251. A question is measured as Label1 shows it, after the caption's
    // prefix for question number `number`.
    std::optional<Cut> questionCut(std::int32_t number, std::string_view question) const;
    // An answer may land in any of the four answer labels: measured in the smallest.
    std::optional<Cut> answerCut(std::string_view answer) const;
};

} // namespace check
