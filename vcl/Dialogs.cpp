#include "vcl/Dialogs.h"

#include "vcl/Events.h"
#include "vcl/TApplication.h"

namespace vcl {
namespace {

DialogDriver* g_driver = nullptr;

DialogDriver& driver()
{
    return g_driver ? *g_driver : qtDialogs();
}

// A dialog closed because the application is terminating answers nothing: the handler
// that opened it must not go on as if the user had answered.
void abortIfTerminating()
{
    if (Application && Application->terminated())
        throw EAbort();
}

} // namespace

void setDialogDriver(DialogDriver* newDriver)
{
    g_driver = newDriver;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText)
{
    std::string text = driver().inputBox(caption, prompt, defaultText);
    abortIfTerminating();
    return text;
}

int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons)
{
    const int result = driver().messageDlg(message, type, buttons);
    abortIfTerminating();
    return result;
}

void showErrorBox(const std::string& caption, const std::string& message)
{
    driver().errorBox(caption, message);
}

} // namespace vcl
