// Form1 as designed: every property of the form and its controls, and its event bindings;
// the places and fonts the checker needs too are in Form1Layout.h.
#pragma once

#include "quiz/Unit1.h"
#include "window/Form1Layout.h"

#include <memory>
#include <string>

namespace window {

// What screen readers hear before the bare count of right answers (Windows-1251).
extern const std::string kCountSpokenPrefix;

// A new TForm1 with the designed properties and its events bound to its handlers.
std::unique_ptr<quiz::TForm1> createForm1();

} // namespace window
