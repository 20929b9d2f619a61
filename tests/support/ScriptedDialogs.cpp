/*
 * Stands in for the user at the application's dialogs. The object registers itself as the dialog
 * driver, takes answers and expected error messages from two separate queues in the order they
 * were scripted, and records each dialog as it comes. What is still queued at destruction is a
 * failure, so the object has to outlive the handlers it serves.
 */
#include "tests/support/ScriptedDialogs.h"

#include "runtime/Cp1251.h"
#include "vcl/Events.h"

namespace testing_support {
namespace {

// Windows-1251 texts in a failure message are shown as UTF-8.
std::string readable(const std::string& text)
{
    return "\"" + runtime::cp1251ToUtf8(text) + "\"";
}

} // namespace

ScriptedDialogs::ScriptedDialogs()
{
    vcl::setDialogDriver(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // The driver is set to none, not back to an earlier one, so only one of these objects may live
    // at a time.
    vcl::setDialogDriver(nullptr);
    for (const Answer& left : m_answers)
        failRunningTest("an input box was scripted but never shown: answer "
                        + (left.cancel ? std::string("Cancel") : readable(left.text)));
    for (const std::string& left : m_expectedErrors)
        failRunningTest("an error box was expected but never shown: " + readable(left));
}

void ScriptedDialogs::answer(const std::string& text)
{
    m_answers.push_back({false, text});
}

void ScriptedDialogs::cancel()
{
    m_answers.push_back({true, {}});
}

void ScriptedDialogs::expectError(const std::string& message)
{
    m_expectedErrors.push_back(message);
}

std::vector<std::string> ScriptedDialogs::errors() const
{
    std::vector<std::string> messages;
    for (const Shown& shown : m_shown) {
        if (shown.kind == "error")
            messages.push_back(shown.text);
    }
    return messages;
}

std::string ScriptedDialogs::inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultText)
{
    m_shown.push_back({"input", caption, prompt});
    // The hook runs before the queue is looked at, so it may still script the answer to this very
    // box. The reference it gets points into m_shown and holds until another dialog is recorded.
    if (whileOpen)
        whileOpen(m_shown.back());
    if (m_answers.empty()) {
        failRunningTest("an input box the test did not script: " + readable(prompt));
        // Leaves the handler without an error box, so a missing answer does not cause a second
        // failure in errorBox.
        throw vcl::EAbort();
    }
    const Answer next = m_answers.front();
    m_answers.pop_front();
    return next.cancel ? defaultText : next.text;
}

int ScriptedDialogs::messageDlg(const std::string& message, vcl::TMsgDlgType, vcl::TMsgDlgButtons)
{
    m_shown.push_back({"message", "", message});
    if (whileOpen)
        whileOpen(m_shown.back());
    return vcl::mrYes;
}

void ScriptedDialogs::errorBox(const std::string& caption, const std::string& message)
{
    m_shown.push_back({"error", caption, message});
    if (m_expectedErrors.empty()) {
        failRunningTest("an error box the test did not expect: " + readable(message));
        return;
    }
    const std::string expected = m_expectedErrors.front();
    // Used up even when the message differs, so one wrong box neither shifts the later
    // expectations nor is reported again as left over.
    m_expectedErrors.pop_front();
    if (message != expected)
        failRunningTest("an error box shows " + readable(message) + ", the test expected "
                        + readable(expected));
}

} // namespace testing_support
