#include "app/ExamCommand.h"

#include "app/QtCommandLine.h"
#include "exam/ExamPaths.h"
#include "exam/client/ExamSession.h"
#include "runtime/Cp1251.h"
#include "vcl/Events.h"
#include "vcl/TApplication.h"
#include "window/Form1Design.h"
#include "window/KeyboardOnly.h"

#include <cstdio>
#include <memory>

namespace app {
namespace {

bool isHelperFailure(const std::exception& error)
{
    return dynamic_cast<const exam::HelperFailure*>(&error) != nullptr;
}

// The failure on standard error too, for a teacher who started the window from a terminal.
void tell(const exam::HelperFailure& failure)
{
    std::fprintf(stderr, "znanimetr: %s\n", runtime::cp1251ToUtf8(failure.what()).c_str());
}

} // namespace

int runExam(const ExamRequest& request, const char* programName)
{
    QtCommandLine qt(programName, request.qtOptions);
    vcl::TApplication application(qt.argc(), qt.argv());
    application.initialize(vcl::TApplication::OnSignal::EndTheLoop);
    // Once the helper is gone, the quiz cannot go on: its box closes the program.
    application.setFatalErrors(isHelperFailure);

    std::unique_ptr<exam::ExamSession> session;
    try {
        session = std::make_unique<exam::ExamSession>(exam::compiledExamPaths());
        session->connect(runtime::utf8ToCp1251(request.className));
    } catch (const exam::HelperFailure& failure) {
        tell(failure);
        vcl::reportException(failure);
        return 1;
    }
    auto& form = application.createForm(window::createForm1);
    if (request.keyboardOnly)
        window::useKeyboardOnly(form);
    form.setTestNameDefault(runtime::utf8ToCp1251(request.test));
    form.setSession(std::move(session));
    return application.run();
}

} // namespace app
