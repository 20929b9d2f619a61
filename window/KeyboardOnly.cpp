#include "window/KeyboardOnly.h"

#include "runtime/Cp1251.h"
#include "runtime/Numbers.h"
#include "vcl/TButton.h"
#include "vcl/TLabel.h"
#include "vcl/TRadioButton.h"
#include "window/Form1Design.h"

#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace window {
namespace {

const std::string kPlace = runtime::utf8ToCp1251("%d из %d");
const std::string kChooseFirst = runtime::utf8ToCp1251("выберите ответ: стрелки вверх и вниз или цифры 1–%d");

// The answers that can be chosen now, from the top.
std::vector<vcl::TRadioButton*> answers(const vcl::TForm& form)
{
    std::vector<vcl::TRadioButton*> radios;
    for (vcl::TControl* control : form.controlsInTabOrder()) {
        auto* radio = dynamic_cast<vcl::TRadioButton*>(control);
        if (radio && radio->visible() && radio->enabled())
            radios.push_back(radio);
    }
    return radios;
}

// What screen readers hear of each answer as the focus comes to it: its name, its state and
// its place among the answers.
void speakPlaces(const std::vector<vcl::TRadioButton*>& radios)
{
    const auto count = static_cast<std::int32_t>(radios.size());
    for (std::int32_t place = 1; place <= count; ++place) {
        vcl::TRadioButton& radio = *radios[static_cast<std::size_t>(place - 1)];
        radio.setSpokenHeading(nullptr);
        radio.setSpokenDescription(runtime::formatNumbers(kPlace, {place, count}));
    }
}

// Focuses `radio` and checks it, as the arrows do; the news told with a new question is over.
// A screen reader tells a radio button checked only as the focus comes to it: one checked
// where the focus is already is read anew.
void reach(const vcl::TForm& form, vcl::TRadioButton& radio)
{
    speakPlaces(answers(form));
    if (radio.hasFocus())
        radio.setFocusAnew();
    else
        radio.setFocus();
    radio.selectByArrowKey();
}

// The keys of the keyboard-only mode; returns whether the key was taken.
bool keyboardOnlyKey(const vcl::TForm& form, vcl::TControl* current, const QKeyEvent& event)
{
    const int key = event.key();
    const std::vector<vcl::TRadioButton*> radios = answers(form);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        vcl::TButton* button = form.defaultButton();
        if (button && button->visible() && button->enabled()) {
            button->click();
        } else if (auto* radio = dynamic_cast<vcl::TRadioButton*>(current);
                   radio && button && button->visible()) {
            // Nothing chosen yet: a screen reader reads the answer in focus again, after its
            // place how to choose.
            speakPlaces(radios);
            radio->setSpokenDescription(
                radio->spokenDescription() + ". "
                + runtime::formatNumbers(kChooseFirst, {static_cast<std::int32_t>(radios.size())}));
            radio->setFocusAnew();
        }
        return button != nullptr;
    }
    vcl::TRadioButton* reached = nullptr;
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && !(event.modifiers() & ~Qt::KeypadModifier)) {
        const auto place = static_cast<std::size_t>(key - Qt::Key_1);
        if (place >= radios.size())
            return true;
        reached = radios[place];
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (radios.empty())
            return true;
        const bool down = key == Qt::Key_Down;
        const auto at = std::find(radios.begin(), radios.end(), current);
        if (at == radios.end())
            reached = down ? radios.front() : radios.back();
        else if (down)
            reached = std::next(at) == radios.end() ? radios.front() : *std::next(at);
        else
            reached = at == radios.begin() ? radios.back() : *std::prev(at);
    } else {
        return false;
    }
    reach(form, *reached);
    return true;
}

// Puts the focus on the first answer of a new question, and has a screen reader read it
// there at once, headed by the question, after its place the news: the count of right
// answers when it has changed, and `asked` (the line on how many questions will be asked)
// at the first question.
void tellNewQuestion(quiz::TForm1& f, bool countChanged, const std::string& asked)
{
    const std::vector<vcl::TRadioButton*> radios = answers(f);
    if (radios.empty())
        return;
    speakPlaces(radios);
    std::string news = radios.front()->spokenDescription();
    if (countChanged)
        news += ". " + kCountSpokenPrefix + f.Label6.caption();
    if (!asked.empty())
        news += ". " + asked;
    radios.front()->setSpokenHeading(&f.Label1);
    radios.front()->setSpokenDescription(news);
    radios.front()->setFocusAnew();
}

} // namespace

void useKeyboardOnly(quiz::TForm1& form)
{
    quiz::TForm1& f = form;
    f.setFocusFrames(true);
    f.setKeyHook(
        [&f](vcl::TControl* current, const QKeyEvent& event) { return keyboardOnlyKey(f, current, event); });
    f.Button1.setDefault(true);
    const auto advance = [&f](vcl::TObject* sender) {
        std::string asked;
        if (f.Button1.tag() == quiz::kNotLoaded) {
            f.loadtest();
            if (f.Button1.tag() != quiz::kAsking)
                return;
            // Shown until the first question replaces it.
            asked = f.Label5.caption();
        }
        const std::string count = f.Label6.caption();
        f.button1click(sender);
        // A new question waits for its answer.
        if (f.Button1.tag() == quiz::kAsking && !f.Button1.enabled())
            tellNewQuestion(f, !count.empty() && count != f.Label6.caption(), asked);
    };
    f.OnClick = advance;
    f.Button1.OnClick = advance;
    // A click on an answer's text is a click on its circle.
    const std::array<std::pair<vcl::TLabel*, vcl::TRadioButton*>, 4> named{{{&f.Label2, &f.RadioButton1},
                                                                            {&f.Label3, &f.RadioButton2},
                                                                            {&f.Label4, &f.RadioButton3},
                                                                            {&f.Label5, &f.RadioButton4}}};
    for (const auto& [label, radio] : named) {
        label->OnClick = [&f, radio = radio](vcl::TObject*) {
            if (radio->visible() && radio->enabled())
                reach(f, *radio);
        };
    }
}

} // namespace window
