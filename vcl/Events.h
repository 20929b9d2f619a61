// The one place where the window's events call the program's handlers: what a handler
// throws is reported in the application's error box, and the event loop goes on.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// The silent exception: ends the running handler without an error box. Raised by the
// dialogs when the application is terminating, so that no handler goes on behind them.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Runs a handler; an exception it throws is reported by reportException (EAbort silently), and
// one the application takes for fatal then terminates it (TApplication::setFatalErrors).
void callEvent(const std::function<void()>& handler) noexcept;

// Calls `event` with `sender` through callEvent, if it is set.
void raiseEvent(const TNotifyEvent& event, TObject* sender) noexcept;

// Shows the error box: the exception's message (Windows-1251) with "." added when its last
// character sorts after ".", the program's title as caption, an error icon and one OK button.
void reportException(const std::exception& error);

// The program's title: the executable's name up to its first ".", every character after
// the first in lower case, the first kept as it is ("ZnaniMetr.bin" gives "Znanimetr").
std::string applicationTitle();
std::string titleFromExecutableName(const std::string& executableName);

} // namespace vcl
