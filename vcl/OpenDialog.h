// The platform's file and folder choosers, for opening what exists and naming a new file.
#pragma once

#include <string>
#include <vector>

namespace vcl {

// A modal chooser captioned `caption` (UTF-8) that starts in `folder` and lets the person
// pick one or more text files. Returns their paths as the system gives them (UTF-8), none
// when it is cancelled.
std::vector<std::string> chooseFiles(const std::string& caption, const std::string& folder);
// The same for a folder; empty when it is cancelled.
std::string chooseFolder(const std::string& caption, const std::string& folder);
// A modal chooser for the name of a file to write, starting at `suggested` (a folder and a
// name) and listing the files `filter` matches (as "Страницы (*.html)"); replacing a file
// that exists is asked about first. Returns the path, empty when it is cancelled.
std::string chooseNewFile(const std::string& caption, const std::string& suggested,
                          const std::string& filter);

// What a chooser of a file that may be left out was answered.
struct OptionalFile {
    enum class Answer { Chosen, LeftOut, Cancelled };
    Answer answer;
    // The file chosen, when one was.
    std::string path;
};
// A chooser of one text file with a button of its own, captioned `leaveOut`, that goes on
// without a file; Cancel is then a way to give up.
OptionalFile chooseOptionalFile(const std::string& caption, const std::string& folder,
                                const std::string& leaveOut);

} // namespace vcl
