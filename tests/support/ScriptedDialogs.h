// Answers the dialogs in place of the user, from a script, and records what they showed.
#pragma once

#include "vcl/Dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Installed while it lives. Each input box takes the next scripted answer: a text, or
// Cancel (the default text comes back); each error box must show the next expected
// message. An input box with nothing scripted, an error box not expected or showing
// another message, and a script left over at the end each fail the running test through
// its framework; the unscripted input box also ends the handler that opened it, silently.
// The message dialogs are answered Yes at once.
class ScriptedDialogs : public vcl::DialogDriver {
public:
    struct Shown {
        std::string kind; // "input", "message" or "error"
        std::string caption;
        std::string text; // the prompt or the message
    };

    ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
    ~ScriptedDialogs() override;

    void answer(const std::string& text);
    void cancel();
    // The next error box shows `message` (Windows-1251, with the final "." the box adds).
    void expectError(const std::string& message);
    // Runs while an input box or the message dialog is open, before it is answered.
    std::function<void(const Shown&)> whileOpen;

    const std::vector<Shown>& shown() const noexcept { return m_shown; }
    // The messages of the error boxes shown so far.
    std::vector<std::string> errors() const;

    std::string inputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultText) override;
    int messageDlg(const std::string& message, vcl::TMsgDlgType type, vcl::TMsgDlgButtons buttons) override;
    void errorBox(const std::string& caption, const std::string& message) override;

private:
    struct Answer {
        bool cancel;
        std::string text;
    };
    std::deque<Answer> m_answers;
    std::deque<std::string> m_expectedErrors;
    std::vector<Shown> m_shown;
};

// Marks the running test failed with `message`; defined once for each test framework.
void failRunningTest(const std::string& message);

} // namespace testing_support
