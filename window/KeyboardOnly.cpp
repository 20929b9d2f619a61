#include "window/KeyboardOnly.h"

#include "vcl/TButton.h"
#include "vcl/TRadioButton.h"

#include <QKeyEvent>

#include <algorithm>
#include <iterator>
#include <vector>

namespace window {
namespace {

// The keys of the keyboard-only mode; returns whether the key was taken.
bool keyboardOnlyKey(const vcl::TForm& form, vcl::TControl* current, const QKeyEvent& event)
{
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        vcl::TButton* button = form.defaultButton();
        if (button && button->visible() && button->enabled())
            button->click();
        return button != nullptr;
    }
    std::vector<vcl::TRadioButton*> radios;
    for (vcl::TControl* control : form.controlsInTabOrder()) {
        auto* radio = dynamic_cast<vcl::TRadioButton*>(control);
        if (radio && radio->visible() && radio->enabled())
            radios.push_back(radio);
    }
    vcl::TRadioButton* reached = nullptr;
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && !(event.modifiers() & ~Qt::KeypadModifier)) {
        const auto place = static_cast<std::size_t>(key - Qt::Key_1);
        if (place >= radios.size())
            return true;
        reached = radios[place];
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (radios.empty())
            return true;
        const bool down = key == Qt::Key_Down;
        const auto at = std::find(radios.begin(), radios.end(), current);
        if (at == radios.end())
            reached = down ? radios.front() : radios.back();
        else if (down)
            reached = std::next(at) == radios.end() ? radios.front() : *std::next(at);
        else
            reached = at == radios.begin() ? radios.back() : *std::prev(at);
    } else {
        return false;
    }
    reached->setFocus();
    reached->selectByArrowKey();
    return true;
}

} // namespace

void useKeyboardOnly(quiz::TForm1& form)
{
    quiz::TForm1& f = form;
    f.setFocusFrames(true);
    f.setKeyHook(
        [&f](vcl::TControl* current, const QKeyEvent& event) { return keyboardOnlyKey(f, current, event); });
    f.Button1.setDefault(true);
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
