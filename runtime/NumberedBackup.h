// Numbered backups, named as `cp --backup=numbered` names them: NAME.~1~, NAME.~2~, ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

// A backup number has at most this many digits: what the class journal reads back as one.
inline constexpr std::size_t kMostBackupDigits = 18;

// The number that `digits` writes as a backup number (from 1, no leading 0, at most
// kMostBackupDigits digits); none for anything else.
std::optional<std::uint64_t> backupNumber(std::string_view digits);

// Moves the file at `path` (UTF-8) to NAME.~N~ in its folder, N one above the highest
// number its folder holds for NAME (1 when none, or when the folder cannot be listed),
// passing over a number whose successor would not be a backup number or would make
// NAME.~N~ longer than a file name may be, never replacing a file: when a backup of that number appears meanwhile, the next number
// is taken. Where the file system cannot rename without replacing, the file is linked to
// the backup name and then unlinked from its own. Returns 0, or the errno of the failure
// with the file left under its own name (ENAMETOOLONG when NAME.~N~ is longer than a file
// name may be).
int moveToNumberedBackup(const std::string& path);

} // namespace runtime
