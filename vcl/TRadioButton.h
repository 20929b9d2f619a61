// A radio button. All radio buttons of a form make one group: checking one unchecks the
// others. OnClick is raised only when the user turns it from unchecked to checked (mouse,
// Space, or an arrow key that moves the focus onto it); the program's own changes of
// Checked and Visible raise nothing. Tab stops on it only while it is checked.
#pragma once

#include "vcl/TControl.h"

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

private:
    bool m_programChange = false;
};

} // namespace vcl
