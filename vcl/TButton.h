// A push button. OnClick: the enabled button is clicked, or Enter or Space is pressed while
// it has the focus. While it is disabled, clicks on it go to the form's bare area.
#pragma once

#include "vcl/TControl.h"

namespace vcl {

class TButton : public TControl {
public:
    explicit TButton(TForm& owner);

    // "&" marks the mnemonic, as in a label.
    void setCaption(const std::string& caption);
    const std::string& caption() const noexcept { return m_caption; }

    TNotifyEvent OnClick;

    // Clicks the button as the user would: OnClick if it is enabled.
    void click();
    // The form's default button: the one its key hook may click for Enter wherever the focus
    // is (the quiz's keyboard-only mode does).
    void setDefault(bool isDefault);

    bool canFocus() const override { return true; }
    bool isTabStop() const override { return true; }

private:
    std::string m_caption;
};

} // namespace vcl
