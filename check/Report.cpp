/*
 * Turns a finished TestReport into text: formatReport passes the problems through formatProblem in
 * the order they are stored, then closes with the verdict.
 */
#include "check/Report.h"

#include "check/Texts.h"

namespace check {

std::string formatProblem(const std::string& fileName, const Problem& problem)
{
    std::string text = fileName;
    if (problem.line)
        text += ":" + std::to_string(problem.line);
    return text + ": " + std::string(severityWord(problem.severity())) + ": " + problem.message;
}

std::string verdict(const TestReport& report)
{
    std::string text = report.outline ? texts::outline(*report.outline) : texts::notLoaded();
    if (report.readAsUtf8)
        text += "; " + texts::readAsUtf8();
    // Without an outline there is no call to mend errors, as the text already opens with
    // notLoaded.
    if (report.outline && report.hasError())
        text += "; исправьте ошибки";
    return text;
}

std::string formatReport(const std::string& fileName, const TestReport& report)
{
    std::string text;
    for (const Problem& problem : report.problems)
        text += formatProblem(fileName, problem) + "\n";
    // Added even when there are no problems, so a report is never empty.
    return text + fileName + ": " + verdict(report) + "\n";
}

} // namespace check
