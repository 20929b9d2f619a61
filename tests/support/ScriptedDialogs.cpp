#include "tests/support/ScriptedDialogs.h"

#include <stdexcept>

namespace testing_support {

ScriptedDialogs::ScriptedDialogs()
{
    vcl::setDialogDriver(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    vcl::setDialogDriver(nullptr);
}

void ScriptedDialogs::answer(const std::string& text)
{
    m_answers.push_back({false, text});
}

void ScriptedDialogs::cancel()
{
    m_answers.push_back({true, {}});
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
    if (whileOpen)
        whileOpen(m_shown.back());
    if (m_answers.empty())
        throw std::logic_error("an input box was shown that the test did not expect");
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
}

} // namespace testing_support
