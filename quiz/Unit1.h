// Unit1: the quiz. TForm1 holds the state of the one quiz a run carries out and the
// handlers and methods that move it through its steps; it reaches the window only through
// the controls' Caption, Checked, Visible, Enabled and Tag, the dialogs and closing the form.
// The controls' places, fonts and the binding of their events are the window's design.
#pragma once

#include "quiz/Limits.h"
#include "quiz/OneBasedArray.h"
#include "runtime/TextFile.h"
#include "vcl/TButton.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TRadioButton.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quiz {

// Texts are Windows-1251, byte for byte as read or typed. The test's texts are views into
// the open test file's buffer, valid until the test file is closed or reopened.
struct QuizState {
    runtime::TextFile testfile;
    runtime::TextFile resultfile;
    std::string testname;
    std::string username;
    std::int32_t total = 0;
    std::int32_t asked = 0;
    OneBasedArray<std::string_view, kMaxQuestions> questions;
    OneBasedArray<OneBasedArray<std::string_view, 4>, kMaxQuestions> answers;
    // Question numbers in the order they are asked; entries 1 .. asked+1 are drawn.
    OneBasedArray<std::int32_t, kMaxQuestions> order;
    // How many questions have been put up; the one shown is questions[order[current]].
    std::int32_t current = 0;
    // The display position (1..4) given to answer i of the current question.
    OneBasedArray<std::int32_t, 4> perm;
    // The current question's answers in display order.
    OneBasedArray<std::string_view, 4> shown;
    // Display position of the radio button chosen for the question on screen; 0 for none.
    std::int32_t choice = 0;
    std::int32_t correct = 0;
    std::int32_t grade = 0;
};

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
    // Appends the question on screen and the chosen answer to the results file.
    void logchoice();
    // Clears the choice and the five texts, hides RadioButton5.
    void clearchoice();
    // Grades, shows the grade and appends the summary to the results file.
    void finishtest();

    const QuizState& state() const noexcept { return m_state; }

    // The first prompt's default text in place of one space: the test named when the
    // program was started (Windows-1251). Set before the form is first activated.
    void setTestNameDefault(std::string name) { m_testNameDefault = std::move(name); }

private:
    QuizState m_state;
    std::optional<std::string> m_testNameDefault;
};

} // namespace quiz
