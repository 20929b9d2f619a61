// A form: a top-level window whose client area, at a fixed designed size, carries the
// controls, with scroll bars when the window is made smaller. It raises OnActivate the
// first time it becomes the active window, and OnClick for a left click on its bare area.
// The keyboard moves among its controls: Tab among the tab stops, arrow keys to the next
// or previous visible, enabled control in tab order, wrapping around. A key hook takes keys
// before that (a mode of the form's own, such as the quiz's keyboard-only mode), and focus
// frames make the focused control wear a frame that shows at once.
#pragma once

#include "vcl/Events.h"
#include "vcl/Graphics.h"

#include <functional>
#include <string>
#include <vector>

class QKeyEvent;
class QObject;
class QScrollArea;
class QWidget;

namespace vcl {

class TButton;
class TControl;

class TForm : public TObject {
public:
    TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    ~TForm() override;

    void setName(const std::string& name);
    // Position and outer size; the client area is the size less the window frame.
    void setBounds(int left, int top, int width, int height);
    void setCaption(const std::string& caption);
    void setColor(TColor color);
    // The font of every control that has none of its own.
    void setFont(const TFont& font);

    // Raised once, the first time the form becomes the active window.
    TNotifyEvent OnActivate;
    // A left press and release on the client area where no label and no enabled, visible
    // control lies (a disabled button counts as bare area); a double click raises it once.
    TNotifyEvent OnClick;

    // Shows the form at its place, activates it and focuses the first tab stop.
    void show();
    void close();

    QWidget* widget() const noexcept { return m_window; }
    QWidget* clientArea() const noexcept { return m_client; }

    // Kept up to date by the controls themselves.
    void insertControl(TControl& control);
    void removeControl(TControl& control);
    // Leaves the focus with the form itself, so that no control has it.
    void focusNoControl();

    // Keys offered before the form's own: the hook is given the control with the key (none
    // when it is not one of the form's) and the key, and returns whether it took it.
    using KeyHook = std::function<bool(TControl* current, const QKeyEvent& event)>;
    void setKeyHook(KeyHook hook) { m_keyHook = std::move(hook); }
    // Whether the focused control wears a frame that shows at once; not at first.
    void setFocusFrames(bool shown) { m_focusFrames = shown; }
    bool focusFrames() const noexcept { return m_focusFrames; }
    // The button that Enter clicks (TButton::setDefault); none at first.
    void setDefaultButton(TButton* button) { m_defaultButton = button; }
    TButton* defaultButton() const noexcept { return m_defaultButton; }
    // The controls that can take the focus, in tab order.
    std::vector<TControl*> controlsInTabOrder() const;

    // Width and height of the window frame: the designed outer size less the client area.
    static constexpr int kFrameWidth = 16;
    static constexpr int kFrameHeight = 38;

private:
    friend class FormEvents;

    void activated();
    // Returns whether the key was taken.
    bool keyPressed(QObject* target, const QKeyEvent& event);
    TControl* controlOf(QObject* widget) const;
    // The next control after `from` (forward or back, wrapping) for which `accept` holds.
    template <class Predicate>
    TControl* nextControl(TControl& from, bool forward, Predicate accept) const;

    QWidget* m_window;
    QScrollArea* m_scrollArea;
    QWidget* m_client;
    QObject* m_events;
    std::vector<TControl*> m_controls;
    bool m_activated = false;
    KeyHook m_keyHook;
    bool m_focusFrames = false;
    TButton* m_defaultButton = nullptr;
};

} // namespace vcl
