/*
 * Writes a timed trace of input to the file named by ZNANIMETR_INPUT_LOG, with what the X server
 * sent next to what Qt delivered and which handlers and dialogs ran. startInputLog opens the file
 * and, given an X11 connection, installs a filter that logs native events and lets them pass.
 * logDelivery, logHandler and logDialog add the lines from Qt's side. They share g_log and write
 * nothing while it is null. startInputLog needs an existing QGuiApplication, on which it installs
 * the filter.
 */
#include "vcl/InputLog.h"

#include "vcl/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace vcl {
namespace {

std::FILE* g_log = nullptr;
QElapsedTimer g_clock;

// Callers make sure that g_log is open and g_clock started. The flush after each line keeps the
// log complete up to a crash.
void writeLine(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    // Milliseconds since the start: 1234567 ns is printed as 1.235, padded to nine characters.
    std::fprintf(g_log, "%9.3f ", static_cast<double>(g_clock.nsecsElapsed()) / 1e6);
    std::vfprintf(g_log, format, arguments);
    std::fputc('\n', g_log);
    std::fflush(g_log);
    va_end(arguments);
}

// "RadioButton3 (QRadioButton)", or the class alone for an unnamed object.
QByteArray describe(const QObject* object)
{
    // The result is a temporary; its constData() stays valid until the end of the writeLine call
    // it is passed to.
    if (!object)
        return "none";
    QByteArray text = object->metaObject()->className();
    if (const auto* window = qobject_cast<const QWindow*>(object))
        text += " \"" + window->title().toUtf8() + "\"";
    const QString name = object->objectName();
    if (!name.isEmpty())
        text = name.toUtf8() + " (" + text + ")";
    return text;
}

double fixed1616(std::int32_t value)
{
    // X input coordinates are 16.16 fixed point: 98304 is 1.5.
    return value / 65536.0;
}

// What the X server sends, before Qt has seen it.
class X11InputLog : public QAbstractNativeEventFilter {
public:
    X11InputLog(int xinputOpcode, int xkbFirstEvent)
        : m_xinputOpcode(xinputOpcode)
        , m_xkbFirstEvent(xkbFirstEvent)
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // The cast below is right only for this event type; other platforms pass other structures.
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event made by a client's SendEvent. Masking it lets 0x84 be logged
        // as 4, a button press.
        const int type = event->response_type & 0x7f;
        switch (type) {
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            // xcb gives the release event the same layout as the press, so one cast serves both;
            // the key and focus pairs work alike.
            const auto& button = *reinterpret_cast<const xcb_button_press_event_t*>(event);
            writeLine("x11 core %s button %d at %d,%d in 0x%x (root %d,%d) time %u",
                      type == XCB_BUTTON_PRESS ? "press" : "release", button.detail, button.event_x,
                      button.event_y, button.event, button.root_x, button.root_y, button.time);
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            const auto& key = *reinterpret_cast<const xcb_key_press_event_t*>(event);
            writeLine("x11 core key %s keycode %d in 0x%x time %u",
                      type == XCB_KEY_PRESS ? "press" : "release", key.detail, key.event, key.time);
            break;
        }
        case XCB_MAPPING_NOTIFY: {
            const auto& mapping = *reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
            writeLine("x11 mapping notify request %d first keycode %d count %d", mapping.request,
                      mapping.first_keycode, mapping.count);
            break;
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            const auto& focus = *reinterpret_cast<const xcb_focus_in_event_t*>(event);
            writeLine("x11 focus %s 0x%x mode %d detail %d", type == XCB_FOCUS_IN ? "in" : "out", focus.event,
                      focus.mode, focus.detail);
            break;
        }
        case XCB_GE_GENERIC:
            xinputEvent(*reinterpret_cast<const xcb_ge_generic_event_t*>(event));
            break;
        default:
            // The server assigns this number at run time, so it cannot be a case label; -1 stands
            // for no XKB extension.
            if (m_xkbFirstEvent > 0 && type == m_xkbFirstEvent) {
                // The XKB event's kind is its second byte.
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(event);
                writeLine("x11 xkb event kind %d (0 new keyboard, 1 map, 2 state) device %d", bytes[1],
                          bytes[8]);
            }
            break;
        }
        // False leaves the event to Qt: the filter only watches.
        return false;
    }

private:
    void xinputEvent(const xcb_ge_generic_event_t& event)
    {
        // Other extensions send generic events too, and event_type has a meaning only within its
        // own extension.
        if (event.extension != m_xinputOpcode)
            return;
        switch (event.event_type) {
        case XCB_INPUT_BUTTON_PRESS:
        case XCB_INPUT_BUTTON_RELEASE: {
            const auto& button = reinterpret_cast<const xcb_input_button_press_event_t&>(event);
            writeLine(
                "x11 xinput %s button %u at %.1f,%.1f in 0x%x (root %.1f,%.1f) device %d source %d time %u",
                event.event_type == XCB_INPUT_BUTTON_PRESS ? "press" : "release", button.detail,
                fixed1616(button.event_x), fixed1616(button.event_y), button.event, fixed1616(button.root_x),
                fixed1616(button.root_y), button.deviceid, button.sourceid, button.time);
            break;
        }
        case XCB_INPUT_DEVICE_CHANGED: {
            const auto& changed = reinterpret_cast<const xcb_input_device_changed_event_t&>(event);
            writeLine("x11 xinput device changed device %d source %d reason %d time %u", changed.deviceid,
                      changed.sourceid, changed.reason, changed.time);
            break;
        }
        case XCB_INPUT_HIERARCHY:
            writeLine("x11 xinput hierarchy changed");
            break;
        default:
            break;
        }
    }

    int m_xinputOpcode;
    int m_xkbFirstEvent;
};

int xkbFirstEvent(xcb_connection_t* connection)
{
    static constexpr char kName[] = "XKEYBOARD";
    // The length leaves out the terminating null: 9 for "XKEYBOARD".
    const xcb_query_extension_cookie_t cookie = xcb_query_extension(connection, sizeof kName - 1, kName);
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
    const int first = reply && reply->present ? reply->first_event : -1;
    // xcb allocates the reply with malloc and leaves it to the caller; free accepts the null of a
    // failed query.
    std::free(reply);
    return first;
}

// logDelivery relies on this list: what is neither a key press nor a key release is cast to
// QMouseEvent there.
bool isLogged(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

// Only for types that isLogged accepts; the default then means a key release.
const char* typeName(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
        return "press";
    case QEvent::MouseButtonRelease:
        return "release";
    case QEvent::MouseButtonDblClick:
        return "double click";
    case QEvent::KeyPress:
        return "key press";
    default:
        return "key release";
    }
}

} // namespace

void startInputLog()
{
    const char* path = std::getenv("ZNANIMETR_INPUT_LOG");
    if (!path || !*path || g_log)
        return;
    // A new file of this user's alone: never one already there, nor through a link, which
    // would send the log into (and cut short) whatever the name points at.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // On success the stream owns fd. If fdopen fails, fd is still open and is closed below, after
    // perror has read errno.
    g_log = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (!g_log) {
        std::perror("znanimetr: ZNANIMETR_INPUT_LOG");
        if (fd >= 0)
            ::close(fd);
        return;
    }
    g_clock.start();
    writeLine("log started, platform %s", qPrintable(QGuiApplication::platformName()));
    xcb_connection_t* connection = x11Connection();
    // Without an X11 connection the log stays open and takes the lines from Qt's side alone.
    if (!connection)
        return;
    // Static, because Qt keeps only a pointer to the filter and calls it long after this function
    // has returned.
    static X11InputLog filter(xinputOpcode(connection), xkbFirstEvent(connection));
    qGuiApp->installNativeEventFilter(&filter);
}

bool inputLogging() noexcept
{
    return g_log != nullptr;
}

void logDelivery(const QObject* receiver, const QEvent& event, bool held)
{
    if (!g_log || !isLogged(event.type()))
        return;
    const char* how = held ? "held back for" : "to";
    if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) {
        const auto& key = static_cast<const QKeyEvent&>(event);
        writeLine("qt %s key 0x%x \"%s\" %s %s", typeName(event.type()), key.key(), qPrintable(key.text()),
                  how, describe(receiver).constData());
        return;
    }
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    writeLine("qt %s button %d at %.0f,%.0f (global %.0f,%.0f) time %llu %s %s", typeName(event.type()),
              static_cast<int>(mouse.button()), mouse.position().x(), mouse.position().y(),
              mouse.globalPosition().x(), mouse.globalPosition().y(),
              static_cast<unsigned long long>(mouse.timestamp()), how, describe(receiver).constData());
}

void logHandler(const QObject* control, const char* event)
{
    if (g_log)
        writeLine("handler %s of %s", event, describe(control).constData());
}

void logDialog(const QObject* dialog, const char* step)
{
    if (g_log)
        writeLine("dialog %s %s", describe(dialog).constData(), step);
}

} // namespace vcl
