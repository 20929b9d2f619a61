// Unit1: the quiz's form. TForm1's handlers and methods move the one quiz a run carries out
// through its steps: they show on the window what the quiz session (the quiz core, or the exam
// helper in exam mode) answers, through the controls' Caption, Checked, Visible, Enabled and
// Tag, the dialogs and closing the form. The controls' places, fonts and the binding of their
// events are the window's design.
#pragma once

#include "quiz/core/QuizCore.h"
#include "quiz/core/QuizSession.h"
#include "vcl/TButton.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TRadioButton.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace quiz {

// The step value kept in Button1's Tag.
enum Step : int { kNotLoaded = 0, kAsking = 1, kGradingDue = 2, kGraded = 3 };

class TForm1 : public vcl::TForm {
public:
    TForm1() = default;

    vcl::TLabel Label1{*this};
    vcl::TRadioButton RadioButton1{*this};
    vcl::TRadioButton RadioButton2{*this};
    vcl::TRadioButton RadioButton3{*this};
    vcl::TRadioButton RadioButton4{*this};
    vcl::TRadioButton RadioButton5{*this};
    vcl::TLabel Label2{*this};
    vcl::TLabel Label3{*this};
    vcl::TLabel Label4{*this};
    vcl::TLabel Label5{*this};
    vcl::TButton Button1{*this};
    vcl::TLabel Label6{*this};

    // OnActivate of the form: asks for the test's name.
    void formactivate(vcl::TObject* Sender);
    // OnClick of Button1 and of the form: runs every step that the step value calls for.
    void button1click(vcl::TObject* Sender);
    // OnClick of RadioButton1..4: records the chosen position, enables Button1.
    void radiobuttonclick(vcl::TObject* Sender);

    // Reads the test, draws the questions, asks for the person and creates the results file.
    void loadtest();
    // Logs and scores the question on screen and puts up the next one.
    void nextquestion();
    // Clears the five texts, hides RadioButton5.
    void clearchoice();
    // Grades, shows the grade and appends the summary to the results file.
    void finishtest();

    // The state of the quiz run in this process (the usual mode).
    const QuizState& state() const noexcept { return m_inProcess.state(); }

    // Runs the quiz through `session` instead of in this process. Set before the form is
    // first activated.
    void setSession(std::unique_ptr<QuizSession> session) { m_session = std::move(session); }

    // The first prompt's default text in place of one space: the test named when the
    // program was started (Windows-1251). Set before the form is first activated.
    void setTestNameDefault(std::string name) { m_testNameDefault = std::move(name); }

private:
    QuizCore m_inProcess;
    std::unique_ptr<QuizSession> m_session;
    // The quiz the handlers drive: m_session when set, else m_inProcess.
    QuizSession& quiz() noexcept { return m_session ? *m_session : m_inProcess; }
    std::optional<std::string> m_testNameDefault;
    // The grade shown, for the end step's message.
    std::int32_t m_grade = 0;
};

} // namespace quiz
