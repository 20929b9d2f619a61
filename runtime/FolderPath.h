// A folder named by its path, opened so that nobody else can redirect what is written into
// it: where another user could swap a folder on the way for a link, the link is refused.
#pragma once

#include "runtime/Descriptor.h"

#include <filesystem>

namespace runtime {

struct OpenedFolder {
    Descriptor folder; // open for reading, when opened
    int error = 0;     // the errno of the failure; ELOOP for a symbolic link met
    // The path up to the name that failed, the name included.
    std::filesystem::path failedAt;
};

// Opens the absolute path `folder` one name at a time from the root. Above the first folder
// this user owns (the system's own folders, such as "/" and "/home") links are followed as
// usual; from that folder down none is: a link there is refused (ELOOP), as is anything
// that is not a folder (ENOTDIR).
OpenedFolder openFolderWithoutLinks(const std::filesystem::path& folder);

} // namespace runtime
