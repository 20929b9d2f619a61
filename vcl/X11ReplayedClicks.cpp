#include "vcl/X11ReplayedClicks.h"

#include "vcl/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <deque>

namespace vcl {
namespace {

// A press or release as its device reported it.
struct Reported {
    std::uint16_t kind;
    std::uint16_t source;
    std::uint32_t button;
    xcb_timestamp_t time;
    xcb_input_fp1616_t rootX;
    xcb_input_fp1616_t rootY;
};

// How long a device's report waits for the pointer's event: longer than any lag of a window
// manager that comes back at all. A report whose event never came (the window manager kept
// the press) is then dropped.
constexpr xcb_timestamp_t kLongestLag = 10'000;
// Bounds the reports kept when the pointer's events do not come at all.
constexpr std::size_t kMostReports = 64;

class ClickWhereReported : public QAbstractNativeEventFilter {
public:
    explicit ClickWhereReported(int xinputOpcode)
        : m_xinputOpcode(xinputOpcode)
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            return false;
        auto& generic = *reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (generic.extension != m_xinputOpcode)
            return false;
        if (generic.event_type == XCB_INPUT_BUTTON_PRESS || generic.event_type == XCB_INPUT_BUTTON_RELEASE)
            // Still in xcb's layout here: Qt rearranges XInput events only after the filters.
            buttonEvent(reinterpret_cast<xcb_input_button_press_event_t&>(generic));
        return false;
    }

private:
    void buttonEvent(xcb_input_button_press_event_t& event)
    {
        // A slave device's own event names itself as the source; the master pointer's
        // event names the slave it came from.
        if (event.deviceid == event.sourceid) {
            if (m_reports.size() == kMostReports)
                m_reports.pop_front();
            m_reports.push_back(
                {event.event_type, event.sourceid, event.detail, event.time, event.root_x, event.root_y});
            return;
        }
        while (!m_reports.empty() && m_reports.front().time + kLongestLag < event.time)
            m_reports.pop_front();
        for (auto report = m_reports.begin(); report != m_reports.end(); ++report) {
            if (report->source != event.sourceid)
                continue;
            if (report->kind == event.event_type && report->button == event.detail) {
                // The same shift in the window as on the screen.
                event.event_x += report->rootX - event.root_x;
                event.event_y += report->rootY - event.root_y;
                event.root_x = report->rootX;
                event.root_y = report->rootY;
                m_reports.erase(report);
            }
            // The source's oldest report is this event's, or the two no longer agree.
            return;
        }
    }

    int m_xinputOpcode;
    // Oldest first.
    std::deque<Reported> m_reports;
};

} // namespace

void keepReplayedClicksWhereTheyWere()
{
    xcb_connection_t* connection = x11Connection();
    const int opcode = connection ? xinputOpcode(connection) : -1;
    if (opcode < 0)
        return;
    static ClickWhereReported filter(opcode);
    qGuiApp->installNativeEventFilter(&filter);
}

} // namespace vcl
