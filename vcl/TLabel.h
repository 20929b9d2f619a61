// A label: text painted on the form's colour from the top left corner of a fixed rectangle,
// laid out as LabelLayout says (broken between words, tabs, "&" underlining the next
// character, cut off at the edges). Always plain text. A click on it (left press and release
// inside it) raises OnClick and never reaches the form. Screen readers read it as a label
// whose name is its caption as shown.
#pragma once

#include "vcl/TControl.h"

#include <string>
#include <string_view>

namespace vcl {

class TLabel : public TControl {
public:
    explicit TLabel(TForm& owner);

    // The caption is copied into the label's own storage, which keeps its size for the next.
    // Screen readers are told of the new name, the label's and its control's.
    void setCaption(std::string_view caption);
    const std::string& caption() const noexcept;

    // Screen readers hear the caption after `prefix` (Windows-1251), so that a bare number
    // says what it counts; an empty caption is heard as nothing.
    void setSpokenPrefix(std::string_view prefix);

    // The control that this label names: screen readers read the label's caption as the
    // control's name, and relate the two (labelled by, label for).
    void setLabelFor(TControl& control);

    TNotifyEvent OnClick;
};

} // namespace vcl
