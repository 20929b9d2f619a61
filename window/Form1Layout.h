// Form1's layout: the places and fonts of the form and of the labels that show the test's
// texts. Without the quiz: the test checker measures texts against it.
#pragma once

#include "vcl/Graphics.h"

namespace window {

struct Place {
    int left, top, width, height;
};

// A label's designed name, place and font.
struct LabelDesign {
    const char* name;
    Place place;
    vcl::TFont font;
};

// The form's own font, which its controls without a font of their own use.
extern const vcl::TFont kFormFont;
// Label1, the headline that carries each question.
extern const LabelDesign kLabel1;
// Label2 .. Label5, the four answers in display positions 1..4.
extern const LabelDesign kAnswerLabels[4];

} // namespace window
