/*
 * Creates throwaway folders for tests and moves whole files in and out of strings. The streams are
 * binary, so line ends and Windows-1251 bytes pass unchanged, and a file that cannot be opened
 * throws, which ends the test at its setup.
 */
#include "tests/support/Files.h"

#include "runtime/Cp1251.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "znanimetr-test-XXXXXX").string();
    // mkdtemp writes the generated name over the six X's in place, so the pattern is a usable path
    // only after it succeeds.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // Errors are dropped because a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::map<std::string, std::string> folderEntries(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string& shown = entries[entry.path().filename().string()];
        // Links come first because the two other checks follow them: a link to a file would
        // otherwise be shown as that file's bytes.
        if (entry.is_symlink())
            shown = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            shown = readBytes(entry.path().string());
        else
            shown = entry.is_directory() ? "<folder>" : "<other>";
    }
    return entries;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string cp1251(const std::string& utf8)
{
    return runtime::utf8ToCp1251(utf8);
}

} // namespace testing_support
