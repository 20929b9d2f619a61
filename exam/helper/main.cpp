// znanimetr-exam: the exam helper. It runs setgid to the store's group, holds the stored test
// and writes the class's results file for the pupil's window, which talks to it over fd 0
// and 1. Its hardening comes before anything else it does.
#include "exam/ExamPaths.h"
#include "exam/ExamStore.h"
#include "exam/helper/Attempt.h"
#include "exam/helper/Hardening.h"

#include <string>
#include <variant>

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's tracer cannot attach to a process that made itself non-dumpable, and would
// end the helper with status 1: the sanitizer build of the helper runs without the leak check
// (the quiz core it runs is leak-checked in the other suites).
extern "C" const char* __asan_default_options() // NOLINT(bugprone-reserved-identifier)
{
    return "detect_leaks=0";
}
#endif

int main()
{
    const auto testSeed = exam::hardenProcess();
    exam::seedDrawsFrom(testSeed);
    try {
        const exam::ExamPaths& paths = exam::compiledExamPaths();
        std::variant<exam::Store, std::string> store = std::string();
        if (auto problem = exam::groupProblem(paths))
            store = std::move(*problem);
        else
            store = exam::findStore(paths);
        return exam::serveAttempt(0, 1, store);
    } catch (...) {
        // Memory ran out: the files are closed as they stand, the window sees the helper end.
        return exam::kAttemptRefused;
    }
}
