// Input made right after a modal dialog ends waits for the handler that showed the dialog.
// Qt's nested event loop of a dialog goes on delivering input after the dialog has closed
// and before exec() returns: a click made at once would run in the middle of that handler,
// before the window shows what the handler puts up next. Such input is held back and
// delivered, in the order it came, when the event loop runs again.
#pragma once

class QDialog;
class QEvent;
class QObject;

namespace vcl {

// Runs `dialog` modally and returns its result, holding back the input that arrives after
// it has finished.
int execHoldingLaterInput(QDialog& dialog);

// For the application's notify(): whether `event` for `receiver` is held back, to be
// delivered later.
bool holdBackInput(QObject* receiver, QEvent* event);

} // namespace vcl
