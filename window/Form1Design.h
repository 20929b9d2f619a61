// Form1 as designed: every property of the form and its controls, and its event bindings.
#pragma once

#include "quiz/Unit1.h"
#include "vcl/Graphics.h"

#include <memory>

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

// A new TForm1 with the designed properties and its events bound to its handlers.
std::unique_ptr<quiz::TForm1> createForm1();

} // namespace window
