// Qt's own options of a window's command line: given with one dash, they go to Qt untouched.
#pragma once

#include <string_view>

namespace app {

// How an argument stands as one of Qt's options.
enum class QtOption {
    // Not one of Qt's.
    None,
    // Whole in itself: a switch (-reverse), or a name and its value joined (-style=fusion).
    Whole,
    // Its value is the next argument (-platform offscreen).
    WithValue,
};

QtOption qtOption(std::string_view argument);

} // namespace app
