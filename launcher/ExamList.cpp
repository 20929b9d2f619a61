/*
 * Lists the exam store for a teacher: its place, the tests in it, then each class folder with its
 * number of results files. The store and the group membership are checked first, and both top
 * folders are read before the first line goes to out, so a refusal leaves out empty. A class
 * folder that cannot be read spoils only its own line.
 */
#include "launcher/ExamList.h"

#include "exam/ExamStore.h"
#include "launcher/StoredTest.h"
#include "runtime/FileNames.h"
#include "runtime/RussianCount.h"
#include "runtime/ShownText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace launcher {
namespace {

struct DirCloser {
    // closedir also closes the descriptor given to fdopendir, so entries closes it by hand only
    // where fdopendir failed.
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

struct Entry {
    std::string name;
    struct stat status;
};

// The entries of `folder` but "." and "..", sorted, each as it stands (links not followed);
// nothing with errno set when it cannot be read.
std::optional<std::vector<Entry>> entries(int parent, const std::string& folder)
{
    // O_NOFOLLOW refuses a folder whose last path part is a symbolic link.
    const int fd = ::openat(parent, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<Entry> found;
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared before each call, since a failed fstatat would otherwise pass for a failed read.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        Entry item{std::string(name), {}};
        // An entry whose status cannot be had, such as one deleted since readdir gave it, is left
        // out and the listing goes on.
        if (::fstatat(fd, entry->d_name, &item.status, AT_SYMLINK_NOFOLLOW) == 0)
            found.push_back(std::move(item));
        errno = 0;
    }
    if (errno != 0)
        return std::nullopt;
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return found;
}

} // namespace

int listExamStore(const exam::ExamPaths& paths, std::ostream& out, std::ostream& err)
{
    auto found = exam::findStore(paths);
    if (const auto* problem = std::get_if<std::string>(&found)) {
        err << "znanimetr: " << *problem << "\n";
        return 1;
    }
    const exam::Store& store = std::get<exam::Store>(found);
    if (const auto problem = membershipProblem(store, paths.group)) {
        err << "znanimetr: " << *problem << "\n";
        return 1;
    }
    const auto tests = entries(AT_FDCWD, store.testsDir());
    const auto classes = entries(AT_FDCWD, store.resultsDir());
    if (!tests || !classes) {
        err << "znanimetr: " << runtime::quoted(!tests ? store.testsDir() : store.resultsDir())
            << " не прочитана: " << std::strerror(errno) << "\n";
        return 1;
    }
    out << "Хранилище: " << runtime::shownText(store.root()) << "\n";
    std::size_t shown = 0;
    for (const Entry& test : *tests) {
        // The status is the entry's own, so a symbolic link is not listed even when it leads to a
        // regular file.
        if (S_ISREG(test.status.st_mode)) {
            out << "Тест " << runtime::quoted(test.name) << "\n";
            ++shown;
        }
    }
    if (shown == 0)
        out << "Тестов нет\n";
    shown = 0;
    for (const Entry& folder : *classes) {
        if (!S_ISDIR(folder.status.st_mode))
            continue;
        // Counted before the folder is read: an unreadable class is still a class, and the exit
        // status stays 0.
        ++shown;
        out << "Класс " << runtime::quoted(folder.name) << ": ";
        const auto files = entries(AT_FDCWD, store.resultsDir() + "/" + folder.name);
        if (!files) {
            out << "не прочитан (" << std::strerror(errno) << ")\n";
            continue;
        }
        const auto count = std::count_if(files->begin(), files->end(),
                                         [](const Entry& file) { return S_ISREG(file.status.st_mode); });
        out << runtime::counted(count, "файл результатов", "файла результатов", "файлов результатов") << "\n";
    }
    if (shown == 0)
        out << "Классов нет\n";
    return 0;
}

} // namespace launcher
