/*
 * Judges whether a path names a usable file or folder, and words the refusal when it does not.
 * whyNotAFile tests the characters of the name first and asks the file system only if they pass:
 * pathKind sorts what stands there, and notAFile turns the kind into a phrase, empty for the kind
 * wanted. No state is kept, so an answer holds only for the moment of the call.
 */
#include "runtime/FileNames.h"

#include "runtime/ShownText.h"

#include "runtime/Cp1251.h"

#include <system_error>

namespace runtime {

namespace fs = std::filesystem;

std::string quoted(std::string_view text)
{
    return "«" + shownText(text) + "»";
}

bool cp1251CanHold(std::string_view utf8Name)
{
    // A character the code page lacks comes back as "?", so "é" fails the comparison, while a real
    // "?" in the name passes.
    return cp1251ToUtf8(utf8ToCp1251(utf8Name)) == utf8Name;
}

PathKind pathKind(const fs::path& path)
{
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    // A missing path sets `failure` too, so those two errors go on to the Missing test below.
    if (failure && failure != std::errc::no_such_file_or_directory && failure != std::errc::not_a_directory)
        return PathKind::Hidden;
    if (!fs::exists(status))
        return PathKind::Missing;
    if (fs::is_directory(status))
        return PathKind::Folder;
    return fs::is_regular_file(status) ? PathKind::File : PathKind::Other;
}

std::string_view notAFile(PathKind kind)
{
    // clang-format off
    switch (kind) {
    case PathKind::Missing: return "нет такого файла";
    case PathKind::Hidden: return "нет доступа к папке, в которой лежит файл";
    case PathKind::Folder: return "это папка, а не файл";
    case PathKind::Other: return "это не обычный файл (канал, сокет или устройство)";
    case PathKind::File: break;
    }
    // clang-format on
    return {};
}

std::string_view notAFolder(PathKind kind)
{
    // clang-format off
    switch (kind) {
    case PathKind::Missing: return "нет такой папки";
    case PathKind::Hidden: return "нет доступа к папке, в которой она лежит";
    case PathKind::File:
    case PathKind::Other: return "это не папка";
    case PathKind::Folder: break;
    }
    // clang-format on
    return {};
}

std::string_view whyNotAFile(const std::string& utf8Name)
{
    if (!cp1251CanHold(utf8Name))
        return kNameNotCp1251;
    return notAFile(pathKind(utf8Name));
}

fs::path shownPath(const fs::path& path)
{
    std::error_code failure;
    fs::path shown = fs::absolute(path, failure).lexically_normal();
    // On failure `absolute` gives an empty path, so the name is shown as it was given, perhaps
    // relative.
    if (failure)
        shown = path.lexically_normal();
    // lexically_normal keeps a final "/" as an empty filename: "/a/b/" becomes "/a/b" here, while
    // the root "/" stays.
    if (shown.filename().empty() && shown.has_parent_path() && shown != shown.root_path())
        shown = shown.parent_path();
    return shown;
}

} // namespace runtime
