// Takes a quiz through TForm1's handlers as whoever runs it (a test starts it as a second
// user): `pupil_quiz TEST NAME` answers the two prompts with TEST and NAME and every
// question with the first position shown. Prints each error box's message on standard
// output, one a line, and "step N" with the step the quiz ended at.
#include "quiz/Unit1.h"
#include "runtime/Cp1251.h"
#include "vcl/Dialogs.h"
#include "vcl/Events.h"

#include <QApplication>

#include <cstdio>
#include <deque>
#include <string>

namespace {

class CommandLineDialogs : public vcl::DialogDriver {
public:
    explicit CommandLineDialogs(std::deque<std::string> answers)
        : m_answers(std::move(answers))
    {
    }

    std::string inputBox(const std::string&, const std::string&, const std::string& defaultText) override
    {
        if (m_answers.empty())
            return defaultText;
        std::string answer = std::move(m_answers.front());
        m_answers.pop_front();
        return answer;
    }
    int messageDlg(const std::string&, vcl::TMsgDlgType, vcl::TMsgDlgButtons) override { return vcl::mrYes; }
    void errorBox(const std::string&, const std::string& message) override
    {
        std::printf("%s\n", runtime::cp1251ToUtf8(message).c_str());
    }

private:
    std::deque<std::string> m_answers;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pupil_quiz TEST NAME\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CommandLineDialogs dialogs({runtime::utf8ToCp1251(argv[1]), runtime::utf8ToCp1251(argv[2])});
    vcl::setDialogDriver(&dialogs);
    {
        quiz::TForm1 form;
        vcl::callEvent([&] { form.formactivate(&form); });
        vcl::callEvent([&] { form.button1click(&form.Button1); });
        while (form.Button1.tag() == 1) {
            vcl::callEvent([&] { form.radiobuttonclick(&form.RadioButton1); });
            vcl::callEvent([&] { form.button1click(&form.Button1); });
        }
        std::printf("step %d\n", static_cast<int>(form.Button1.tag()));
    }
    vcl::setDialogDriver(nullptr);
    return 0;
}
