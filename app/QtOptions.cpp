#include "app/QtOptions.h"

#include <algorithm>
#include <array>

namespace app {
namespace {

struct Known {
    std::string_view name;
    bool valued;
    // "-NAME=VALUE" is taken as well as "-NAME VALUE".
    bool joinable;
};

// The options Qt 6.4 takes out of the command line: QCoreApplication's, QGuiApplication's,
// QApplication's and the X11 platform's (-display, -name, -visual, -nograb, -dograb;
// -geometry, -title and -icon are X11's names of the -qwindow ones).
constexpr std::array kKnown = {
    Known{"platform", true, false},
    Known{"platformpluginpath", true, false},
    Known{"platformtheme", true, false},
    Known{"plugin", true, false},
    Known{"qwindowgeometry", true, false},
    Known{"qwindowtitle", true, false},
    Known{"qwindowicon", true, false},
    Known{"geometry", true, false},
    Known{"title", true, false},
    Known{"icon", true, false},
    Known{"session", true, false},
    Known{"display", true, false},
    Known{"name", true, false},
    Known{"visual", true, false},
    Known{"style", true, true},
    Known{"stylesheet", true, true},
    Known{"qmljsdebugger", true, true},
    Known{"reverse", false, false},
    Known{"widgetcount", false, false},
    Known{"testability", false, false},
    Known{"nograb", false, false},
    Known{"dograb", false, false},
};

} // namespace

QtOption qtOption(std::string_view argument)
{
    if (!argument.starts_with('-') || argument.starts_with("--"))
        return QtOption::None;
    const std::string_view name = argument.substr(1, argument.find('=') - 1);
    const bool joined = name.size() + 1 < argument.size();
    const auto known = std::find_if(kKnown.begin(), kKnown.end(), [&](const Known& option) {
        return option.name == name && (!joined || option.joinable);
    });
    if (known == kKnown.end())
        return QtOption::None;
    return known->valued && !joined ? QtOption::WithValue : QtOption::Whole;
}

} // namespace app
