#include "check/Report.h"

#include "check/Texts.h"

namespace check {

std::string formatReport(const std::string& fileName, const TestReport& report)
{
    std::string text;
    for (const Problem& problem : report.problems) {
        text += fileName;
        if (problem.line)
            text += ":" + std::to_string(problem.line);
        text += ": " + std::string(severityWord(problem.severity())) + ": " + problem.message + "\n";
    }
    const bool loads = report.outline && !report.hasError();
    text += fileName + ": " + (report.outline ? texts::outline(*report.outline) : texts::notLoaded());
    if (report.readAsUtf8)
        text += "; " + texts::readAsUtf8();
    if (report.outline && !loads)
        text += "; исправьте ошибки";
    text += "\n";
    return text;
}

} // namespace check
