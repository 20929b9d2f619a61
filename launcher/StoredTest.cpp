/*
 * Puts a teacher's test and a class's results folder into the exam store, with refusals returned
 * as Russian text for the teacher. storeTest reduces the test's path to a plain name, reads its
 * bytes within a size bound, then tries numbered names until one holds the same bytes or is free.
 * makeClassFolder uses the class name as given, so classNameProblem has to accept it first.
 * Nothing is remembered between calls: the folders on disk are the only shared state, and since
 * other teachers may change them meanwhile, a name that gets taken is looked at again.
 */
#include "launcher/StoredTest.h"

#include "runtime/Cp1251.h"
#include "runtime/Descriptor.h"
#include "runtime/FileNames.h"
#include "runtime/ShownText.h"
#include "runtime/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace launcher {
namespace {

namespace fs = std::filesystem;

// A test file is far smaller; the quiz's own bound on what it reads is no larger.
constexpr std::size_t kMaxTestBytes = std::size_t(16) << 20;
// Names tried for one test: its own, then with a number from 2 on.
constexpr int kMaxNumber = 999;

using runtime::Descriptor;

// The bytes of a regular file of at most kMaxTestBytes, or nothing with errno set.
std::optional<std::string> readSmallFile(int folder, const char* name)
{
    // O_NOFOLLOW makes a symbolic link as the last path component fail to open, and O_NONBLOCK
    // keeps the open from hanging on a FIFO that has no writer. What kind of file it is gets
    // settled on the open descriptor, so a swap of the name afterwards changes nothing.
    const Descriptor fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0)
        return std::nullopt;
    // Anything but a regular file gets the same EFBIG as an oversized one, so callers always find
    // errno set.
    if (!S_ISREG(status.st_mode) || static_cast<std::uintmax_t>(status.st_size) > kMaxTestBytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    // The extra byte reveals growth: for a 10-byte file the buffer holds 11, and a read that fills
    // all 11 means the file is longer than fstat said. A file that shrank simply ends earlier, and
    // the string is cut to what was read.
    std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t held = 0;
    for (;;) {
        const ssize_t got = ::read(fd.get(), bytes.data() + held, bytes.size() - held);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        held += static_cast<std::size_t>(got);
        if (held == bytes.size()) { // grown since it was looked at
            errno = EFBIG;
            return std::nullopt;
        }
    }
    bytes.resize(held);
    return bytes;
}

// "geo.txt" numbered: "geo-2.txt"; a name without an extension: "geo-2".
std::string numbered(const std::string& name, int number)
{
    if (number == 1)
        return name;
    // Only the last dot counts, so "a.b.txt" with 2 becomes "a.b-2.txt". A dot in first place
    // starts no extension: ".txt" becomes ".txt-2".
    const std::size_t dot = name.rfind('.');
    const std::size_t at = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, at) + "-" + std::to_string(number) + name.substr(at);
}

std::string userName()
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    // An account without a readable entry is named by its numeric id, so the advice built from it
    // still has something to show.
    return std::to_string(::getuid());
}

// Whether the group's entry lists `user` among its members: added, but not in this session.
bool listedIn(const std::string& group, const std::string& user)
{
    // getgrnam_r puts the member list into this buffer too, and fails with ERANGE when it does not
    // fit; that failure counts as "not listed".
    std::vector<char> buffer(1 << 20);
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrnam_r(group.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    for (char** member = found->gr_mem; member && *member; ++member)
        if (user == *member)
            return true;
    return false;
}

} // namespace

std::optional<std::string> membershipProblem(const exam::Store& store, const std::string& group)
{
    // Real access decides, not the group's member list: the process's groups were fixed at login,
    // so the list may already name a user who still has no rights. Creating a file in a folder
    // takes both write and search permission.
    if (::access(store.testsDir().c_str(), R_OK | W_OK | X_OK) == 0
        && ::access(store.resultsDir().c_str(), R_OK | W_OK | X_OK) == 0)
        return std::nullopt;
    const std::string user = userName();
    // The group's list only picks the advice: a listed user needs a new login, anyone else needs
    // the administrator first.
    if (listedIn(group, user))
        return "вы уже в группе " + group + ", но вошли в систему раньше, чем вас в неё добавили: "
               + "выйдите из системы и войдите снова";
    return "тесты экзамена сохраняют только учителя из группы " + group
           + ": попросите администратора выполнить «sudo adduser " + runtime::shownText(user) + " " + group
           + "», затем выйдите из системы и войдите снова";
}

std::optional<std::string> storedName(const fs::path& test)
{
    std::string name = test.filename().string();
    // For a name made of dots alone find_first_not_of returns npos, and erase then removes
    // everything, leaving the empty name refused below.
    name.erase(0, name.find_first_not_of('.'));
    if (name.empty() || exam::plainNameProblem(runtime::utf8ToCp1251(name)))
        return std::nullopt;
    return name;
}

std::variant<StoredTest, std::string> storeTest(const exam::Store& store, const fs::path& test)
{
    const auto name = storedName(test);
    if (!name)
        return "из имени теста " + runtime::quoted(test.filename().string())
               + " не выходит имя файла в хранилище: переименуйте тест";
    // The whole test is held in memory, so the bytes compared with stored files are the same ones
    // that get written.
    const auto bytes = readSmallFile(AT_FDCWD, test.c_str());
    if (!bytes)
        return "тест " + runtime::quoted(test.string()) + " не прочитан: " + std::strerror(errno);
    const Descriptor folder(
        ::open(store.testsDir().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return "папка " + runtime::quoted(store.testsDir()) + " не открывается: " + std::strerror(errno);

    for (int number = 1; number <= kMaxNumber; ++number) {
        const std::string candidate = numbered(*name, number);
        // The number lengthens the name, so each candidate is checked anew; once one is refused
        // the search ends with the "all names taken" message.
        if (exam::plainNameProblem(runtime::utf8ToCp1251(candidate)))
            break;
        struct stat status {};
        // A stored file that cannot be read yields an empty optional, which never equals the
        // test's bytes, so it counts as a different test. If "geo.txt" holds another test and
        // "geo-2.txt" holds this one, the result is {"geo-2.txt", true, true}.
        if (::fstatat(folder.get(), candidate.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            // Taken: by this very test, or by another (or by anything but a file).
            if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) == bytes->size()
                && readSmallFile(folder.get(), candidate.c_str()) == bytes)
                return StoredTest{candidate, true, number > 1};
            continue;
        }
        // Only ENOENT proves the name free; any other failure stops the search instead of risking
        // a write.
        if (errno != ENOENT)
            return "в папке " + runtime::quoted(store.testsDir()) + " не проверить имя "
                   + runtime::quoted(candidate) + ": " + std::strerror(errno);
        runtime::NewFile file(store.testsDir() + "/" + candidate, 0640);
        int error = file.write(*bytes);
        // commitAsNew refuses with EEXIST when the name has been taken since the check above, so
        // the file that got there first stays.
        if (error == 0)
            error = file.commitAsNew();
        // Stored meanwhile by someone else: the name is looked at again.
        if (error == EEXIST
            && ::fstatat(folder.get(), candidate.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            // Cancels the loop's increment, so the same number is tried again: if the newcomer
            // holds the same bytes it is returned as already there, otherwise the search moves on.
            --number;
            continue;
        }
        if (error != 0)
            return "тест не сохранён в " + runtime::quoted(store.testsDir() + "/" + candidate) + ": "
                   + std::strerror(error);
        return StoredTest{candidate, false, number > 1};
    }
    return "в папке " + runtime::quoted(store.testsDir()) + " заняты все имена вида "
           + runtime::quoted(numbered(*name, 2)) + ": уберите старые тесты";
}

std::optional<std::string> classNameProblem(const std::string& className)
{
    // Runs before the conversion below, so plainNameProblem judges only names that Windows-1251
    // can hold.
    if (runtime::shownText(className) != className || !runtime::cp1251CanHold(className))
        return "имя класса " + runtime::quoted(className)
               + " не подходит: в нём управляющие знаки или знаки, которых нет в Windows-1251";
    if (const auto problem = exam::plainNameProblem(runtime::utf8ToCp1251(className)))
        return "имя класса " + runtime::quoted(className) + " не подходит: " + *problem;
    return std::nullopt;
}

std::variant<bool, std::string> makeClassFolder(const exam::Store& store, const std::string& className)
{
    const std::string path = store.classDir(className);
    const Descriptor results(
        ::open(store.resultsDir().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (results.get() < 0)
        return "папка " + runtime::quoted(store.resultsDir()) + " не открывается: " + std::strerror(errno);
    // EEXIST is no failure here: `made` separates a new folder, whose rights are set below, from
    // an existing one, whose rights are only checked.
    const bool made = ::mkdirat(results.get(), className.c_str(), 0770) == 0;
    if (!made && errno != EEXIST)
        return "папка класса " + runtime::quoted(path) + " не создана: " + std::strerror(errno);
    // Opened without following links, so an existing file or symbolic link of that name is
    // refused, and the checks and changes below all act on this one folder.
    const Descriptor folder(
        ::openat(results.get(), className.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0)
        return runtime::quoted(path) + " — не папка класса: " + std::strerror(errno);
    if (!made) {
        // An existing folder's rights are never altered: another group, or any permission bit for
        // others, is refused and left for the teacher to mend.
        if (status.st_gid != store.groupId() || (status.st_mode & S_IRWXO) != 0)
            return "папка класса " + runtime::quoted(path)
                   + " не принадлежит группе хранилища или открыта другим: исправьте её права (chmod 3770)";
        return false;
    }
    // The group as the store's folders have it, whatever the umask or a missing setgid bit;
    // sticky, so that the helper, running as one pupil, never renames a classmate's file aside.
    if ((status.st_gid != store.groupId()
         && ::fchown(folder.get(), static_cast<uid_t>(-1), store.groupId()) != 0)
        || ::fchmod(folder.get(), 03770) != 0)
        return "папке класса " + runtime::quoted(path) + " не даны права: " + std::strerror(errno);
    return true;
}

} // namespace launcher
