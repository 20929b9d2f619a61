/*
 * Builds the form in one pass: its own properties first, then its controls through the design
 * overloads, then the ties between answer labels and radio buttons, and the event handlers last.
 * useKeyboardOnly replaces some of these handlers, so it must run on the finished form.
 */
#include "window/Form1Design.h"

#include "runtime/Cp1251.h"

namespace window {

using namespace vcl;

const std::string kCountSpokenPrefix = runtime::utf8ToCp1251("Правильных ответов: ");

namespace {

const TFont kButtonFont{"Monotype Corsiva", -27, fsBold | fsItalic, clMaroon};
const TFont kCountFont{"Monotype Corsiva", -21, fsBold | fsItalic, clRed};

void design(TControl& control, const char* name, Place place)
{
    control.setName(name);
    control.setBounds(place.left, place.top, place.width, place.height);
}

// The caption is passed on unconverted, so text beyond ASCII needs runtime::utf8ToCp1251 first.
void design(TLabel& label, const LabelDesign& designed, const char* caption)
{
    design(label, designed.name, designed.place);
    label.setFont(designed.font);
    label.setCaption(caption);
}

void design(TRadioButton& radio, const char* name, Place place, int tabOrder)
{
    design(radio, name, place);
    radio.setTabOrder(tabOrder);
}

} // namespace

std::unique_ptr<quiz::TForm1> createForm1()
{
    auto form = std::make_unique<quiz::TForm1>();
    quiz::TForm1& f = *form;

    f.setName("Form1");
    f.setBounds(160, 94, 718, 584);
    f.setCaption(runtime::utf8ToCp1251("Знаниметр"));
    f.setColor(clSkyBlue);
    f.setFont(kFormFont);

    design(f.Label1, kLabel1, "    ");
    // The tab order runs from the top down, and the keyboard-only mode numbers the answers by it:
    // digit 2 takes radios[1], which is RadioButton2 while RadioButton1 is shown and enabled.
    design(f.RadioButton1, "RadioButton1", {8, 208, 33, 33}, 0);
    design(f.RadioButton2, "RadioButton2", {8, 264, 33, 41}, 1);
    design(f.RadioButton3, "RadioButton3", {8, 328, 33, 41}, 2);
    design(f.RadioButton4, "RadioButton4", {8, 392, 33, 41}, 3);
    design(f.RadioButton5, "RadioButton5", {8, 456, 33, 41}, 4);
    f.RadioButton5.setColor(clSkyBlue);
    design(f.Label2, kAnswerLabels[0], "");
    design(f.Label3, kAnswerLabels[1], "");
    design(f.Label4, kAnswerLabels[2], "");
    design(f.Label5, kAnswerLabels[3], "");
    design(f.Button1, "Button1", {528, 456, 145, 33});
    f.Button1.setFont(kButtonFont);
    f.Button1.setCaption(runtime::utf8ToCp1251("Дальше"));
    f.Button1.setCursor(TCursor::crHandPoint);
    f.Button1.setTabOrder(5);
    // Starts empty: the keyboard-only mode tells no changed count when the previous one was empty.
    design(f.Label6, {"Label6", {4, 488, 61, 57}, kCountFont}, "");

    // What screen readers hear: each answer names the radio button beside it, and the
    // bare count says what it counts.
    f.Label2.setLabelFor(f.RadioButton1);
    f.Label3.setLabelFor(f.RadioButton2);
    f.Label4.setLabelFor(f.RadioButton3);
    f.Label5.setLabelFor(f.RadioButton4);
    f.Label6.setSpokenPrefix(kCountSpokenPrefix);

    // The handlers refer to the form itself, not to the local pointer, so they stay valid once the
    // unique_ptr is returned.
    f.OnActivate = [&f](TObject* sender) { f.formactivate(sender); };
    f.OnClick = [&f](TObject* sender) { f.button1click(sender); };
    f.Button1.OnClick = [&f](TObject* sender) { f.button1click(sender); };
    // RadioButton5 gets no handler, though checking it still unchecks these four.
    for (TRadioButton* radio : {&f.RadioButton1, &f.RadioButton2, &f.RadioButton3, &f.RadioButton4})
        radio->OnClick = [&f](TObject* sender) { f.radiobuttonclick(sender); };
    return form;
}

} // namespace window
