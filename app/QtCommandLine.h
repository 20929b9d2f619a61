// The command line a window's QApplication is given: the program's name and Qt's own options,
// nothing of the program's (they are read before Qt starts).
#pragma once

#include <string>
#include <vector>

namespace app {

class QtCommandLine {
public:
    QtCommandLine(const char* programName, const std::vector<std::string>& qtOptions);
    QtCommandLine(const QtCommandLine&) = delete;
    QtCommandLine& operator=(const QtCommandLine&) = delete;

    // Kept for as long as the QApplication lives; Qt takes its options out of them.
    int& argc() { return m_argc; }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
    int m_argc;
};

} // namespace app
