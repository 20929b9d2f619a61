// A control on a form: position, visibility, enabled state, font, colour, cursor, tab order
// and the Tag integer. Texts are Windows-1251.
#pragma once

#include "vcl/Events.h"
#include "vcl/Graphics.h"

#include <string>

class QWidget;

namespace vcl {

class TForm;
class TLabel;

class TControl : public TObject {
public:
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    ~TControl() override;

    void setName(const std::string& name);

    void setBounds(int left, int top, int width, int height);

    // Hiding or disabling the control that has the keyboard focus leaves no control
    // with the focus.
    void setVisible(bool visible);
    bool visible() const;
    void setEnabled(bool enabled);
    bool enabled() const;
    // Whether the control is the one that has the keyboard focus in its window.
    bool hasFocus() const;

    void setFont(const TFont& font);
    void setColor(TColor color);
    void setCursor(TCursor cursor);

    void setTabOrder(int tabOrder) { m_tabOrder = tabOrder; }
    int tabOrder() const noexcept { return m_tabOrder; }

    void setTag(int tag) noexcept { m_tag = tag; }
    int tag() const noexcept { return m_tag; }

    // Whether the control can take the keyboard focus at all, and whether Tab stops on it.
    virtual bool canFocus() const { return false; }
    virtual bool isTabStop() const { return false; }
    // Called when an arrow key has moved the focus onto the control.
    virtual void selectByArrowKey() {}

    // Gives the keyboard focus to the control.
    void setFocus();
    // Gives it the focus and has screen readers read it in full, as an object they meet for
    // the first time, even when it had the focus already (they read a focused object they
    // know only by its changes).
    void setFocusAnew();

    QWidget* widget() const noexcept { return m_widget; }
    TForm& owner() const noexcept { return m_owner; }
    // The label that names the control for screen readers (TLabel::setLabelFor), if any.
    const TLabel* label() const noexcept { return m_label; }

    // For the widget's paintEvent: in the keyboard-only mode, a frame around the control
    // while it has the focus, plain to see on the form's colour.
    void paintFocusFrame() const;

protected:
    // Takes `widget`, a child of the owner's client area, and registers with the owner.
    TControl(TForm& owner, QWidget* widget);

private:
    friend class TLabel;

    TForm& m_owner;
    const TLabel* m_label = nullptr;
    QWidget* m_widget;
    int m_tabOrder = 0;
    int m_tag = 0;
};

} // namespace vcl
