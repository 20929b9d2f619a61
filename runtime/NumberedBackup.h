// Numbered backups, named as `cp --backup=numbered` names them: NAME.~1~, NAME.~2~, ...
#pragma once

#include <string>

namespace runtime {

// Moves the file at `path` (UTF-8) to NAME.~N~ in its folder, N one above the highest
// number its folder holds for NAME (1 when none, or when the folder cannot be listed),
// never replacing a file: when a backup of that number appears meanwhile, the next number
// is taken. Where the file system cannot rename without replacing, the file is linked to
// the backup name and then unlinked from its own. Returns 0, or the errno of the failure
// with the file left under its own name (ENAMETOOLONG when NAME.~N~ is longer than a file
// name may be).
int moveToNumberedBackup(const std::string& path);

} // namespace runtime
