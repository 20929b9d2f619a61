#include "quiz/Unit1.h"

#include "quiz/Grading.h"
#include "quiz/QuestionCaption.h"
#include "quiz/ResultsLines.h"
#include "quiz/TestFormat.h"
#include "runtime/Cp1251.h"
#include "runtime/Numbers.h"
#include "runtime/Random.h"
#include "vcl/Dialogs.h"

#include <stdexcept>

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
const std::string kWillBeAsked = cp1251("Всего будет задано %d вопросов из %d");
const std::string kYourGrade = cp1251("Ваша оценка: ");
const std::string kBlank = " ";

// Whether `value` is one of table[1] .. table[count].
template <std::size_t N>
bool isAmong(const OneBasedArray<std::int32_t, N>& table, int count, std::int32_t value)
{
    for (int i = 1; i <= count; ++i) {
        if (table[i] == value)
            return true;
    }
    return false;
}

} // namespace

void TForm1::formactivate(vcl::TObject*)
{
    m_state.testname = vcl::InputBox(kInputCaption, kTestPrompt, m_testNameDefault.value_or(kDefaultInput));
    Button1.setTag(kNotLoaded);
    m_state.correct = -1;
}

void TForm1::button1click(vcl::TObject*)
{
    if (Button1.tag() == kNotLoaded)
        loadtest();
    if (Button1.tag() == kAsking) {
        nextquestion();
        Label6.setCaption(intToStr(m_state.correct));
    }
    if (Button1.tag() == kGradingDue) {
        Label6.setCaption(intToStr(m_state.correct));
        finishtest();
    }
    if (Button1.tag() == kGraded) {
        vcl::MessageDlg(kYourGrade + intToStr(m_state.grade), vcl::TMsgDlgType::mtConfirmation, vcl::mbYes);
        m_state.testfile.close();
        m_state.resultfile.close();
        close();
    }
}

void TForm1::radiobuttonclick(vcl::TObject* Sender)
{
    if (Sender == &RadioButton1)
        m_state.choice = 1;
    else if (Sender == &RadioButton2)
        m_state.choice = 2;
    else if (Sender == &RadioButton3)
        m_state.choice = 3;
    else
        m_state.choice = 4;
    Button1.setEnabled(true);
}

void TForm1::loadtest()
{
    auto& s = m_state;
    s.testfile.assign(s.testname);
    s.testfile.reset();
    s.total = readCount(s.testfile).value;
    s.asked = readCount(s.testfile).value;
    if (const auto refusal = refusalFor(s.total, s.asked))
        throw std::runtime_error(refusalText(*refusal, s.total, s.asked));

    Label1.setCaption(kWelcome);
    Label5.setCaption(runtime::formatNumbers(kWillBeAsked, {s.asked, s.total}));
    runtime::randomize();

    bufferBlocks(s.testfile, s.total);
    for (int i = 1; i <= s.total; ++i) {
        const Block block = readBlock(s.testfile);
        s.questions[i] = block.question.text;
        for (int j = 1; j <= kAnswersPerQuestion; ++j)
            s.answers[i][j] = block.answers[j - 1].text;
    }

    for (int e = 1; e <= s.asked + 1; ++e) {
        std::int32_t r = runtime::random(s.total) + 1;
        while (isAmong(s.order, e - 1, r))
            r = runtime::random(s.total) + 1;
        s.order[e] = r;
    }
    s.current = 0;

    s.username = vcl::InputBox(kInputCaption, kNamePrompt, kDefaultInput);
    s.resultfile.assign(s.username);
    s.resultfile.rewrite();
    s.resultfile.write(s.asked);
    s.resultfile.writeLineEnd();
    Button1.setTag(kAsking);
}

void TForm1::nextquestion()
{
    auto& s = m_state;
    if (s.current != 0)
        logchoice();
    if (s.current == 0 || s.choice == s.perm[1])
        s.correct += 1;
    Button1.setEnabled(false);
    s.current += 1;
    if (s.current > s.asked)
        Button1.setTag(kGradingDue);
    clearchoice();

    const int question = s.order[s.current];
    Label1.setCaption(questionCaption(s.current, s.questions[question]));
    for (int i = 1; i <= 4; ++i) {
        s.perm[i] = runtime::random(4) + 1;
        while (isAmong(s.perm, i - 1, s.perm[i]))
            s.perm[i] = runtime::random(4) + 1;
        s.shown[s.perm[i]] = s.answers[question][i];
    }
    Label2.setCaption(s.shown[1]);
    Label3.setCaption(s.shown[2]);
    Label4.setCaption(s.shown[3]);
    Label5.setCaption(s.shown[4]);
}

void TForm1::logchoice()
{
    auto& s = m_state;
    // No answer was ever chosen: no text belongs to position 0, the line stays empty.
    s.resultfile.writeRecord(
        {s.questions[s.order[s.current]], s.choice == 0 ? std::string_view() : s.shown[s.choice]});
}

void TForm1::clearchoice()
{
    // Nothing is chosen for the question put up next: an advance without a choice logs no
    // answer and scores nothing.
    m_state.choice = 0;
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
    auto& s = m_state;
    clearchoice();
    s.grade = gradeFor(s.asked, s.correct);
    Label1.setCaption(kYourGrade + intToStr(s.grade));
    Button1.setCaption("OK");
    s.resultfile.writeRecord({correctCountLine(), intToStr(s.correct), gradeLine(), intToStr(s.grade)});
    Button1.setTag(kGraded);
}

} // namespace quiz
