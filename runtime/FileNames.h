// The rules for a file or folder the teacher names: whether the quiz can open it by its
// Windows-1251 name, what stands at the name, how the name is quoted and shown. One set of
// messages for every tool that refuses a name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace runtime {

// A name or a text in «», as every message quotes one, its control characters written out
// (runtime::shownText).
std::string quoted(std::string_view text);

// Whether a UTF-8 name survives the trip to Windows-1251 and back: the quiz opens its files
// by their Windows-1251 names.
bool cp1251CanHold(std::string_view utf8Name);

inline constexpr std::string_view kNameNotCp1251 =
    "в имени файла есть знаки, которых нет в Windows-1251: программа не откроет файл с таким "
    "именем; переименуйте его";

// What stands at a path, links followed.
enum class PathKind {
    Missing,
    // A folder on the way may not be searched: whether anything is there cannot be seen.
    Hidden,
    File,
    Folder,
    // A FIFO, a socket or a device: opening one to read could block.
    Other,
};

PathKind pathKind(const std::filesystem::path& path);

// Why a file to read cannot be at a path of this kind; empty for a regular file.
std::string_view notAFile(PathKind kind);

// Why a folder cannot be at a path of this kind; empty for a folder.
std::string_view notAFolder(PathKind kind);

// Why the quiz could not open `utf8Name` as a file to read: its name, or what stands there.
// Empty when it could.
std::string_view whyNotAFile(const std::string& utf8Name);

// The path as the teacher is shown it: absolute, without "." and "..", without a final "/".
std::filesystem::path shownPath(const std::filesystem::path& path);

} // namespace runtime
