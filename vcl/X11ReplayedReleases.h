// On X11 a window manager may take every press on a window with a synchronous grab and
// replay it (openbox does, to focus and raise the window it lands on). Until it has, the
// pointer is frozen: the X server queues the release and the motion made meanwhile, and then
// reports the release where the pointer has gone by that time. A release that comes with no
// motion since its press happened where the press was, and is put back there: a quick click
// stays a click on what it pressed, whatever the pointer did next.
#pragma once

namespace vcl {

// Puts the repair on the application's X11 events; does nothing on other platforms.
void keepReplayedReleasesWhereTheyWere();

} // namespace vcl
