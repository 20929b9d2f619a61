// Arbitrary bytes as a test file through the checker: its report must be lines, each ended,
// one a problem and the last one about the whole file.
#include "check/LabelFit.h"
#include "check/Report.h"
#include "check/TestChecker.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Aborting makes a broken rule a crash, which libFuzzer reports together with the input that
// caused it.
void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Qt picks its platform while the application is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const check::LabelFit labels;
    static const int fd = memfd_create("test", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // Emptying the file first keeps a long earlier input's tail from following a shorter one, as
    // every run shares this descriptor.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;

    const check::TestReport report = check::checkTest(path, labels);
    const std::string text = check::formatReport("test.txt", report);
    require(!text.empty() && text.back() == '\n', "the report ends its last line");
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    require(lines == report.problems.size() + 1, "a line a problem and one about the file");
    // Searching from size - 2 skips the final newline: in "a\nb\n" it finds index 1, so the last
    // line starts at 2. With no problems there is one line, and npos means start at 0.
    const std::size_t last = text.rfind('\n', text.size() - 2);
    require(text.compare(last == std::string::npos ? 0 : last + 1, 10, "test.txt: ") == 0,
            "the last line is about the file");
    // The total above could still match if one message held a newline and another line lacked its
    // own.
    for (const check::Problem& problem : report.problems)
        require(problem.message.find('\n') == std::string::npos, "a problem on one line");
    return 0;
}
