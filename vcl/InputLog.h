// A record of the input the program gets, for finding out where a click went: with
// ZNANIMETR_INPUT_LOG=PATH every press and release is written to PATH as the X server sent
// it, as Qt delivered it (to which window and control, held back or not), and the event
// handler it raised; the keymap and device changes that come between are written too. One
// line each, milliseconds since the start first.
#pragma once

class QEvent;
class QObject;

namespace vcl {

// Creates the log named by ZNANIMETR_INPUT_LOG, if set, as a new file only its user may
// read (a name already there, a link among them, is refused on standard error), and starts
// recording the X server's input when the platform is X11. Call once the Qt application
// exists.
void startInputLog();

// Whether a log is being written.
bool inputLogging() noexcept;

// A press, release or key that Qt hands to `receiver`; `held` when it is held back for
// later. Other events are not written.
void logDelivery(const QObject* receiver, const QEvent& event, bool held);

// The event handler that `control` raises now, such as "OnClick".
void logHandler(const QObject* control, const char* event);

// A step of a modal dialog's life, such as "shown" or "finished".
void logDialog(const QObject* dialog, const char* step);

} // namespace vcl
