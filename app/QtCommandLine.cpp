/*
 * Builds argc and argv over strings the object itself owns.
 */
#include "app/QtCommandLine.h"

namespace app {

QtCommandLine::QtCommandLine(const char* programName, const std::vector<std::string>& qtOptions)
    : m_arguments{programName}
    , m_argc(static_cast<int>(qtOptions.size()) + 1)
{
    m_arguments.insert(m_arguments.end(), qtOptions.begin(), qtOptions.end());
    // Pointers come after the insert, which could have moved the strings.
    for (std::string& argument : m_arguments)
        m_argv.push_back(argument.data());
    m_argv.push_back(nullptr);
}

} // namespace app
