// Temporary folders and whole-file reads and writes for tests.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace testing_support {

// A fresh folder, removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const noexcept { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

void writeBytes(const std::string& path, const std::string& bytes);

// What a folder holds, by name: a file's bytes, "-> TARGET" for a symbolic link (never
// followed), "<folder>" for a folder, "<other>" for anything else.
std::map<std::string, std::string> folderEntries(const std::filesystem::path& folder);
std::string readBytes(const std::string& path);

// Windows-1251 bytes of UTF-8 text, for fixtures written in readable form.
std::string cp1251(const std::string& utf8);

} // namespace testing_support
