// The exam store: where the stored tests, the classes' results and the running attempts' locks
// are, the checks that refuse a store others could change, and the rule for a plain name.
#pragma once

#include "exam/ExamPaths.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <variant>

namespace exam {

// A store that passed every check of findStore. Paths are UTF-8, as the file system has them.
class Store {
public:
    Store(std::string root, gid_t groupId)
        : m_root(std::move(root))
        , m_groupId(groupId)
    {
    }

    const std::string& root() const noexcept { return m_root; }
    // The stored tests, the classes' results folders, the running attempts' locks.
    std::string testsDir() const { return m_root + "/tests"; }
    std::string resultsDir() const { return m_root + "/results"; }
    std::string runningDir() const { return m_root + "/running"; }
    // The results folder of class `utf8Name`, a plain name (plainNameProblem).
    std::string classDir(std::string_view utf8Name) const
    {
        return resultsDir() + "/" + std::string(utf8Name);
    }
    // The group's id, as getgrnam gave it when the store was checked.
    gid_t groupId() const noexcept { return m_groupId; }

private:
    std::string m_root;
    gid_t m_groupId;
};

// Reads the configuration and checks the store it names (the default store when the file is
// missing). Refused, with one Russian line (UTF-8) saying what is wrong and how to mend it: a
// configuration that is a link, not a regular file, not root's, writable by its group or by
// others, or not one line `store=PATH` with PATH absolute (empty lines and lines starting
// with '#' aside); a store that is missing, not a folder, not root's or writable by others;
// a group that does not exist; `tests/`, `results/` or `running/` missing, a link, not a
// folder, not the group's, or with any permission for others.
std::variant<Store, std::string> findStore(const ExamPaths& paths);

// Why a name, in Windows-1251, is not a plain file name (UTF-8 Russian, to follow "имя не
// подходит: "), or nothing when it is: 1..255 bytes, no '/', not "." or "..", no control
// byte (0..31, 127), not starting with '.' (a dot-file is hidden from listings).
std::optional<std::string> plainNameProblem(std::string_view cp1251);

} // namespace exam
