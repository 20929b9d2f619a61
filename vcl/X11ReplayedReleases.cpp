#include "vcl/X11ReplayedReleases.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace vcl {
namespace {

// The presses and releases of one kind of event (core or XInput 2), which share the
// fields: detail (the button), root_x, root_y, event_x, event_y and the event window. Only
// the last press is kept, so a release that never came leaves nothing behind.
template <class ButtonEvent>
class PressTracker {
public:
    void pressed(const ButtonEvent& press)
    {
        m_press = press;
        m_armed = true;
    }

    void moved() { m_armed = false; }

    // A release of the button last pressed, in its window, with no motion between: put
    // where the press was.
    void released(ButtonEvent& release)
    {
        if (m_armed && release.event == m_press.event && release.detail == m_press.detail) {
            release.root_x = m_press.root_x;
            release.root_y = m_press.root_y;
            release.event_x = m_press.event_x;
            release.event_y = m_press.event_y;
        }
        m_armed = false;
    }

private:
    bool m_armed = false;
    ButtonEvent m_press{};
};

class ReleaseWherePressed : public QAbstractNativeEventFilter {
public:
    explicit ReleaseWherePressed(int xinputOpcode)
        : m_xinputOpcode(xinputOpcode)
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
            m_core.pressed(*reinterpret_cast<xcb_button_press_event_t*>(event));
            break;
        case XCB_MOTION_NOTIFY:
            m_core.moved();
            break;
        case XCB_BUTTON_RELEASE:
            m_core.released(*reinterpret_cast<xcb_button_release_event_t*>(event));
            break;
        case XCB_GE_GENERIC:
            xinputEvent(*reinterpret_cast<xcb_ge_generic_event_t*>(event));
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Still in xcb's layout here: Qt rearranges XInput events only after the filters.
    void xinputEvent(xcb_ge_generic_event_t& event)
    {
        if (event.extension != m_xinputOpcode)
            return;
        auto& device = reinterpret_cast<xcb_input_button_press_event_t&>(event);
        switch (event.event_type) {
        case XCB_INPUT_BUTTON_PRESS:
            m_xinput.pressed(device);
            break;
        case XCB_INPUT_MOTION:
            m_xinput.moved();
            break;
        case XCB_INPUT_BUTTON_RELEASE:
            m_xinput.released(device);
            break;
        default:
            break;
        }
    }

    int m_xinputOpcode;
    PressTracker<xcb_button_press_event_t> m_core;
    PressTracker<xcb_input_button_press_event_t> m_xinput;
};

} // namespace

void keepReplayedReleasesWhereTheyWere()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(x11->connection(), &xcb_input_id);
    static ReleaseWherePressed filter(xinput && xinput->present ? xinput->major_opcode : -1);
    qGuiApp->installNativeEventFilter(&filter);
}

} // namespace vcl
