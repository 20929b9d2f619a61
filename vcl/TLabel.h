// A label: text painted on the form's colour from the top left corner of a fixed rectangle,
// laid out as LabelLayout says (broken between words, tabs, "&" underlining the next
// character, cut off at the edges). Always plain text. Clicks on it do nothing.
#pragma once

#include "vcl/TControl.h"

namespace vcl {

class TLabel : public TControl {
public:
    explicit TLabel(TForm& owner);

    void setCaption(const std::string& caption);
    const std::string& caption() const noexcept;
};

} // namespace vcl
