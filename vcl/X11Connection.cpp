/*
 * Finds Qt's own xcb connection and, on it, the opcode that marks XInput events.
 */
#include "vcl/X11Connection.h"

#include <QGuiApplication>

#include <xcb/xinput.h>

namespace vcl {

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11)
        return nullptr;
    return x11->connection();
}

int xinputOpcode(xcb_connection_t* connection)
{
    // The reply belongs to xcb's cache, so it must not be freed.
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection, &xcb_input_id);
    return xinput && xinput->present ? xinput->major_opcode : -1;
}

} // namespace vcl
