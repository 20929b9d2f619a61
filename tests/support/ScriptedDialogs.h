// Answers the dialogs in place of the user, from a script, and records what they showed.
#pragma once

#include "vcl/Dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Installed while it lives. Each input box takes the next scripted answer: a text, or
// Cancel (the default text comes back). With nothing scripted an input box fails the test
// by throwing. The message dialogs are answered at once.
class ScriptedDialogs : public vcl::DialogDriver {
public:
    struct Shown {
        std::string kind; // "input", "message" or "error"
        std::string caption;
        std::string text; // the prompt or the message
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void answer(const std::string& text);
    void cancel();
    // Runs while an input box or the message dialog is open, before it is answered.
    std::function<void(const Shown&)> whileOpen;

    const std::vector<Shown>& shown() const noexcept { return m_shown; }
    // The messages of the error boxes shown so far.
    std::vector<std::string> errors() const;

    std::string inputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override;
    int messageDlg(const std::string& message, vcl::TMsgDlgType type,
                   vcl::TMsgDlgButtons buttons) override;
    void errorBox(const std::string& caption, const std::string& message) override;

private:
    struct Answer {
        bool cancel;
        std::string text;
    };
    std::deque<Answer> m_answers;
    std::vector<Shown> m_shown;
};

} // namespace testing_support
