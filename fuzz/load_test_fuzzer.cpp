// Feeds arbitrary bytes as a test file through the quiz: loading (numbers, lines, limits,
// the draw) and then every question, with a fixed seed and the dialogs answered at once.
#include "quiz/Unit1.h"
#include "runtime/Random.h"
#include "vcl/Dialogs.h"
#include "vcl/Events.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The test's name at the first prompt of a run, the person's after it: results go nowhere.
class AnsweringDialogs : public vcl::DialogDriver {
public:
    std::string testName;
    int prompts = 0;

    std::string inputBox(const std::string&, const std::string&, const std::string&) override
    {
        return prompts++ == 0 ? testName : "/dev/null";
    }
    int messageDlg(const std::string&, vcl::TMsgDlgType, vcl::TMsgDlgButtons) override { return vcl::mrYes; }
    // A test's fault is reported and the run goes on; an index outside a table is a bug.
    void errorBox(const std::string&, const std::string& message) override
    {
        if (message.rfind(quiz::kRangeCheckError, 0) == 0) {
            std::fprintf(stderr, "%s\n", message.c_str());
            std::abort();
        }
    }
};

std::uint32_t fixedSeed()
{
    return 12345;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    runtime::setSeedClock(fixedSeed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static AnsweringDialogs dialogs;
    static const int fd = [] {
        const int memory = memfd_create("test", 0);
        dialogs.testName = "/proc/self/fd/" + std::to_string(memory);
        vcl::setDialogDriver(&dialogs);
        return memory;
    }();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;

    dialogs.prompts = 0;
    quiz::TForm1 form;
    vcl::callEvent([&] { form.formactivate(&form); });
    // Loading, then one click per question; a refused test stays at step 0.
    for (int click = 0; click < 102 && form.Button1.tag() != quiz::kGraded; ++click) {
        vcl::callEvent([&] { form.button1click(&form.Button1); });
        if (form.Button1.tag() == quiz::kNotLoaded)
            break;
        vcl::callEvent([&] { form.radiobuttonclick(&form.RadioButton1); });
    }
    return 0;
}
