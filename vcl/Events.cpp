/*
 * Runs the program's event handlers so that nothing they throw reaches the event loop. raiseEvent
 * goes through callEvent, which reports a failure in the error box, or on stderr if that throws
 * too, before a fatal one terminates the application.
 */
#include "vcl/Events.h"

#include "vcl/Dialogs.h"
#include "vcl/TApplication.h"

#include <cctype>
#include <cerrno>
#include <cstdio>

namespace vcl {

void callEvent(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
        try {
            reportException(error);
        } catch (...) {
            std::fprintf(stderr, "znanimetr: %s\n", error.what());
        }
        if (Application && Application->isFatal(error))
            Application->terminate(1);
    } catch (...) {
        std::fprintf(stderr, "znanimetr: unknown exception in an event handler\n");
    }
}

void raiseEvent(const TNotifyEvent& event, TObject* sender) noexcept
{
    if (event)
        callEvent([&] { event(sender); });
}

void reportException(const std::exception& error)
{
    std::string message = error.what();
    // "failed" gains a dot, "failed!" does not. Without the cast, Cyrillic letters could be
    // negative as char and would get none.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    showErrorBox(applicationTitle(), message);
}

std::string titleFromExecutableName(const std::string& executableName)
{
    // Without a dot find gives npos, and substr keeps the whole name.
    std::string title = executableName.substr(0, executableName.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    return title;
}

std::string applicationTitle()
{
    return titleFromExecutableName(program_invocation_short_name);
}

} // namespace vcl
