// Runs a quiz through TForm1's handlers as the window would call them, with the dialogs
// answered from a script and the generator's clock fixed.
#pragma once

#include "quiz/Unit1.h"
#include "runtime/Random.h"
#include "tests/support/Files.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace testing_support {

// A test file: the two counts, then the blocks of a question and four answers.
struct TestFile {
    int total;
    int asked;
    std::vector<std::vector<std::string>> blocks;

    std::string bytes() const
    {
        std::string text = std::to_string(total) + "\r\n" + std::to_string(asked) + "\r\n";
        for (const auto& block : blocks) {
            for (const auto& line : block)
                text += line + "\r\n";
        }
        return text;
    }

    // `count` blocks "Question i" with answers "Right i", "Wrong i.1" .. "Wrong i.3".
    static TestFile numbered(int total, int asked)
    {
        TestFile file{total, asked, {}};
        for (int i = 1; i <= total; ++i) {
            const std::string n = std::to_string(i);
            file.blocks.push_back({"Question " + n, "Right " + n, "Wrong " + n + ".1", "Wrong " + n + ".2",
                                   "Wrong " + n + ".3"});
        }
        return file;
    }
};

// The summary's two fixed lines in the results file.
inline const std::string kSummaryCount = cp1251("Количество правильных ответов");
inline const std::string kSummaryGrade = cp1251("Ваша оценка");

inline std::uint32_t fixedSeed()
{
    return 2024;
}

class QuizDriver {
public:
    QuizDriver() { runtime::setSeedClock(fixedSeed); }
    ~QuizDriver() { runtime::setSeedClock(nullptr); }

    std::string path(const std::string& name) const { return dir.file(name); }

    // Writes the test file and runs the activation, answering the test's name.
    void start(const TestFile& test, const std::string& name = "test.txt")
    {
        writeBytes(path(name), test.bytes());
        dialogs.answer(path(name));
        activate();
    }
    void activate()
    {
        vcl::callEvent([&] { form.formactivate(&form); });
    }

    // A click on Button1 (or the bare window: the same handler).
    void click()
    {
        vcl::callEvent([&] { form.button1click(&form.Button1); });
    }
    // The user checks the radio button at display position n (1..4).
    void choose(int position)
    {
        vcl::TRadioButton* radios[] = {&form.RadioButton1, &form.RadioButton2, &form.RadioButton3,
                                       &form.RadioButton4};
        vcl::callEvent([&] { form.radiobuttonclick(radios[position - 1]); });
    }
    // The display position of the current question's right answer, and a wrong one.
    int rightPosition() const { return state().perm[1]; }
    int wrongPosition() const { return state().perm[2]; }

    const quiz::QuizState& state() const { return form.state(); }
    int step() const { return form.Button1.tag(); }

    // The program ends without the end step (the close box): the form and its files go.
    void endProgram() { m_form.reset(); }

    TempDir dir;
    ScriptedDialogs dialogs;

private:
    std::unique_ptr<quiz::TForm1> m_form = std::make_unique<quiz::TForm1>();

public:
    quiz::TForm1& form = *m_form;
};

} // namespace testing_support
