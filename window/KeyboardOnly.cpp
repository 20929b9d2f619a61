/*
 * Wraps button1click so that a click that brings a new question also moves the focus.
 */
#include "window/KeyboardOnly.h"

namespace window {

void useKeyboardOnly(quiz::TForm1& form)
{
    quiz::TForm1& f = form;
    f.setKeyboardOnly(true);
    f.Button1.setDefault(true);
    // Captures the form by reference, so the form must outlive both handlers.
    const auto advance = [&f](vcl::TObject* sender) {
        f.button1click(sender);
        // A new question waits for its answer.
        if (f.Button1.tag() == quiz::kAsking && !f.Button1.enabled())
            f.RadioButton1.setFocus();
    };
    f.OnClick = advance;
    f.Button1.OnClick = advance;
}

} // namespace window
