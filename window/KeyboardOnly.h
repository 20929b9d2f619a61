// Form1 for pupils who cannot use a mouse: after each new question the focus is on the first
// answer, unchecked and framed; Up and Down move among the answers and check the one they
// reach, Space checks the focused one, the digits 1-4 check the answer in that place, and
// Enter, once an answer is chosen, does what a click on Button1 does; the focused control
// wears a frame that shows at once. The keys are the form's key hook (vcl::TForm::setKeyHook).
// A click on an answer's text chooses it as a click on its circle does. A screen reader reads
// each new question at once: the question, the first answer and its place («1 из 4»), the
// count of right answers when it has changed, at the first question how many will be asked;
// Enter with nothing chosen gets a hint on how to choose.
#pragma once

#include "quiz/Unit1.h"

namespace window {

// Turns `form` (as createForm1 made it) to the keyboard-only mode.
void useKeyboardOnly(quiz::TForm1& form);

} // namespace window
