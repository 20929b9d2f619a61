// On X11 a window manager may take every press on a window with a synchronous grab and
// replay it (openbox does, to focus and raise the window it lands on). Until it has, the
// pointer is frozen: the X server queues the presses and releases made meanwhile and reports
// them, once the window manager lets them go, where the pointer has gone by then. A window
// manager that lags (openbox re-reads the keymap and grabs its keys again after every
// keymap change, and typing text with characters the keymap lacks changes it twice a
// character) so turns quick clicks into clicks on the wrong controls.
//
// The pointing device itself (the slave device of XInput 2) reports each press and release
// at once, where it happened; the frozen pointer's events follow later in the same order.
// Each of these is put back where its device reported it.
#pragma once

namespace vcl {

// Puts the repair on the application's X11 events; does nothing on other platforms.
void keepReplayedClicksWhereTheyWere();

} // namespace vcl
