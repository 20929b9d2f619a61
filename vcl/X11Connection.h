// The running application's connection to the X server, where its platform is X11.
#pragma once

#include <xcb/xcb.h>

namespace vcl {

// The xcb connection of Qt's X11 platform; nullptr on the others (offscreen, minimal,
// Wayland), which may still answer for X11 with no connection of their own.
xcb_connection_t* x11Connection();

// The major opcode of the XInput extension on `connection`; -1 when the server lacks it.
int xinputOpcode(xcb_connection_t* connection);

} // namespace vcl
