// The standard dialogs: the input box, the message dialog and the application's error box.
// They are real Qt dialogs unless a test installs a DialogDriver that answers them.
#pragma once

#include <string>

namespace vcl {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Texts are Windows-1251.
// A modal box centred on the screen with `prompt`, an edit field that starts with
// `defaultText` selected and takes at most 255 characters, "OK" (default) and "Cancel".
// OK returns the field's text unchanged; Cancel, Esc and the close box return `defaultText`.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultText);

// A modal message box centred on the screen, captioned and iconed by its type ("Confirm"
// and a question mark for mtConfirmation), one button per flag in the order Yes, No, OK,
// Cancel, the first being the default. Esc answers Cancel when there is a Cancel button
// and does nothing otherwise. Returns the button's result, mrCancel for the close box.
int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons);

// The application's error box: `message` under `caption`, an error icon, one OK button.
void showErrorBox(const std::string& caption, const std::string& message);

// Answers the dialogs in place of the user; tests install one.
class DialogDriver {
public:
    virtual ~DialogDriver() = default;
    virtual std::string inputBox(const std::string& caption, const std::string& prompt,
                                 const std::string& defaultText) = 0;
    virtual int messageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    virtual void errorBox(const std::string& caption, const std::string& message) = 0;
};

// Installs `driver` (not owned); nullptr goes back to the real dialogs.
void setDialogDriver(DialogDriver* driver);

// The real Qt dialogs.
DialogDriver& qtDialogs();

} // namespace vcl
