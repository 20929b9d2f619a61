// A window that shows a long plain text, such as a report.
#pragma once

#include "vcl/Graphics.h"

#include <string>

namespace vcl {

// Shows `text` (UTF-8, which may hold characters Windows-1251 lacks) read-only and
// selectable in `font`, under `caption`, with a close button; returns when it is closed.
void showTextWindow(const std::string& caption, const std::string& text, const TFont& font);

} // namespace vcl
