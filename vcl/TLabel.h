// A label: text painted on the form's colour from the top left corner of a fixed rectangle,
// laid out as LabelLayout says (broken between words, tabs, "&" underlining the next
// character, cut off at the edges). Always plain text. Clicks on it do nothing.
#pragma once

#include "vcl/TControl.h"

#include <string>
#include <string_view>

namespace vcl {

class TLabel : public TControl {
public:
    explicit TLabel(TForm& owner);

    // The caption is copied into the label's own storage, which keeps its size for the next.
    void setCaption(std::string_view caption);
    const std::string& caption() const noexcept;
};

} // namespace vcl
