/*
 * Runs the quiz window, with Button1's tag as the state that decides what a click does. The tag
 * goes from kNotLoaded through kAsking and kGradingDue to kGraded, and the handlers pass the work
 * to quiz() and show what it returns. One click can go through several states, because each step
 * may set the tag that the next check reads.
 */
#include "quiz/Unit1.h"

#include "quiz/core/QuestionCaption.h"
#include "runtime/Cp1251.h"
#include "runtime/Numbers.h"
#include "vcl/Dialogs.h"

#include <utility>

namespace quiz {
namespace {

using runtime::intToStr;

std::string cp1251(const char* utf8)
{
    return runtime::utf8ToCp1251(utf8);
}

const std::string kInputCaption = cp1251("Ввод данных");
const std::string kTestPrompt = cp1251("Введите название теста");
const std::string kNamePrompt = cp1251("Введите фамилию и имя");
const std::string kDefaultInput = " ";
const std::string kWelcome = cp1251("Вас приветствует программа тестирования");
// Filled with the asked count first, then the total: 20 and 50 give "Всего будет задано 20
// вопросов из 50".
const std::string kWillBeAsked = cp1251("Всего будет задано %d вопросов из %d");
const std::string kYourGrade = cp1251("Ваша оценка: ");
const std::string kBlank = " ";

} // namespace

void TForm1::formactivate(vcl::TObject*)
{
    quiz().start(vcl::InputBox(kInputCaption, kTestPrompt, m_testNameDefault.value_or(kDefaultInput)));
    Button1.setTag(kNotLoaded);
}

void TForm1::button1click(vcl::TObject*)
{
    // These checks are deliberately not an else chain: the first click loads the test and goes on
    // to show the first question, and the click that finds no question left also grades, shows the
    // grade and closes the window.
    if (Button1.tag() == kNotLoaded)
        loadtest();
    if (Button1.tag() == kAsking) {
        nextquestion();
        Label6.setCaption(intToStr(quiz().correct()));
    }
    if (Button1.tag() == kGradingDue) {
        Label6.setCaption(intToStr(quiz().correct()));
        finishtest();
    }
    if (Button1.tag() == kGraded) {
        vcl::MessageDlg(kYourGrade + intToStr(m_grade), vcl::TMsgDlgType::mtConfirmation, vcl::mbYes);
        quiz().close();
        close();
    }
}

void TForm1::radiobuttonclick(vcl::TObject* Sender)
{
    if (Sender == &RadioButton1)
        quiz().choose(1);
    else if (Sender == &RadioButton2)
        quiz().choose(2);
    else if (Sender == &RadioButton3)
        quiz().choose(3);
    else
        quiz().choose(4);
    Button1.setEnabled(true);
}

void TForm1::loadtest()
{
    const TestSize size = quiz().openTest();
    Label1.setCaption(kWelcome);
    Label5.setCaption(runtime::formatNumbers(kWillBeAsked, {size.asked, size.total}));
    quiz().drawQuestions();
    std::string username = vcl::InputBox(kInputCaption, kNamePrompt, kDefaultInput);
    // Only an accepted name ends this loop; the welcome and the counts stay visible meanwhile,
    // until the first question replaces them.
    while (const auto problem = quiz().nameProblem(username)) {
        vcl::MessageDlg(*problem, vcl::TMsgDlgType::mtWarning, vcl::mbOK);
        username = vcl::InputBox(kInputCaption, kNamePrompt, kDefaultInput);
    }
    quiz().createResults(std::move(username));
    // Set last, so that an exception from any step above leaves the tag at kNotLoaded.
    Button1.setTag(kAsking);
}

void TForm1::nextquestion()
{
    const ShownQuestion question = quiz().advance();
    // Disabled until radiobuttonclick records a choice, so a question cannot be passed unanswered.
    Button1.setEnabled(false);
    if (question.pastLast)
        Button1.setTag(kGradingDue);
    // Has to precede the captions, since it blanks the same labels.
    clearchoice();
    Label1.setCaption(questionCaption(question.number, question.text));
    Label2.setCaption(question.answers[0]);
    Label3.setCaption(question.answers[1]);
    Label4.setCaption(question.answers[2]);
    Label5.setCaption(question.answers[3]);
}

void TForm1::clearchoice()
{
    // Checking the hidden fifth button clears the visible four, as one radio button of a group is
    // checked at a time.
    RadioButton5.setChecked(true);
    Label1.setCaption(kBlank);
    Label2.setCaption(kBlank);
    Label3.setCaption(kBlank);
    Label4.setCaption(kBlank);
    Label5.setCaption(kBlank);
    RadioButton5.setVisible(false);
}

void TForm1::finishtest()
{
    clearchoice();
    // Kept in a member because button1click shows it again in the closing message.
    m_grade = quiz().grade();
    Label1.setCaption(kYourGrade + intToStr(m_grade));
    Button1.setCaption("OK");
    quiz().appendSummary();
    Button1.setTag(kGraded);
}

} // namespace quiz
