// The platform's file and folder choosers, for opening what exists and naming a new file.
#pragma once

#include <string>
#include <vector>

namespace vcl {

// A modal chooser captioned `caption` (UTF-8) that starts in `folder` and lets the person
// pick one or more text files. Returns their paths as the system gives them (UTF-8), none
// when it is cancelled.
std::vector<std::string> chooseFiles(const std::string& caption, const std::string& folder);
// The same for one file; empty when it is cancelled.
std::string chooseFile(const std::string& caption, const std::string& folder);
// The same for a folder.
std::string chooseFolder(const std::string& caption, const std::string& folder);
// A modal chooser for the name of a file to write, starting at `suggested` (a folder and a
// name) and listing the files `filter` matches (as "Страницы (*.html)"); replacing a file
// that exists is asked about first. Returns the path, empty when it is cancelled.
std::string chooseNewFile(const std::string& caption, const std::string& suggested,
                          const std::string& filter);

} // namespace vcl
