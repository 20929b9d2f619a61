// A radio button. All radio buttons of a form make one group: checking one unchecks the
// others. OnClick is raised only when the user turns it from unchecked to checked (mouse,
// Space, or an arrow key that moves the focus onto it); the program's own changes of
// Checked and Visible raise nothing. Tab stops on it only while it is checked. Screen readers
// read it by the label that names it, and may be given a heading and a description.
#pragma once

#include "vcl/TControl.h"

#include <string>
#include <string_view>

namespace vcl {

class TRadioButton : public TControl {
public:
    explicit TRadioButton(TForm& owner);

    void setChecked(bool checked);
    bool checked() const;

    TNotifyEvent OnClick;

    bool canFocus() const override { return true; }
    bool isTabStop() const override { return checked(); }
    void selectByArrowKey() override;

    // A label that screen readers read before the button's own name when the focus comes to
    // it (it is labelled by the heading first); nullptr for none.
    void setSpokenHeading(const TLabel* heading) { m_spokenHeading = heading; }
    const TLabel* spokenHeading() const noexcept { return m_spokenHeading; }

    // What screen readers read after its name and state (Windows-1251), such as its place
    // among its neighbours; changed without telling them.
    void setSpokenDescription(std::string_view description) { m_spokenDescription.assign(description); }
    const std::string& spokenDescription() const noexcept { return m_spokenDescription; }

private:
    bool m_programChange = false;
    const TLabel* m_spokenHeading = nullptr;
    std::string m_spokenDescription;
};

} // namespace vcl
