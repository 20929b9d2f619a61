// What the teacher's exam launcher puts into the exam store: the test, under a plain name of
// its own, and the class's results folder. Only a member of the store's group can.
#pragma once

#include "exam/ExamStore.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace launcher {

// Why this process may not put tests into the store, with how to mend it (one Russian line:
// the administrator adds the user to `group`, then the user logs in again), or nothing.
std::optional<std::string> membershipProblem(const exam::Store& store, const std::string& group);

// The plain name a test is stored under: its file name without leading dots (a dot-file
// would hide), or nothing when no plain name is left.
std::optional<std::string> storedName(const std::filesystem::path& test);

struct StoredTest {
    std::string name;  // in tests/, UTF-8
    bool alreadyThere; // the same bytes were stored under it before
    bool renamed;      // another test held the test's own name: this one got a number
};

// Copies the test into the store's tests/ (mode 0640, the store's group): under its stored
// name, or, where a different test holds that, under "NAME-2.txt", "NAME-3.txt", …; the same
// test stored before is found again and not copied twice. Nothing stored is ever replaced: a
// name taken meanwhile moves on to the next. Or why not (UTF-8).
std::variant<StoredTest, std::string> storeTest(const exam::Store& store, const std::filesystem::path& test);

// Makes the class's results folder, `results/CLASS`, mode 3770 (sticky) with the store's group; a
// folder of the class already there is kept. Whether it was made, or why not (UTF-8).
std::variant<bool, std::string> makeClassFolder(const exam::Store& store, const std::string& className);

// Why `className` cannot name a class in the store (UTF-8), or nothing.
std::optional<std::string> classNameProblem(const std::string& className);

} // namespace launcher
