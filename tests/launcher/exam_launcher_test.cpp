// The exam's launcher and the store's listing, against a store made in a temporary folder as
// the package makes one (owned by root, the group this process's own), as root and as an
// account outside the group.
#include "exam/ExamStore.h"
#include "launcher/ExamList.h"
#include "launcher/Launcher.h"
#include "launcher/StoredTest.h"

#include "tests/launcher/ScratchHome.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::kKeyboardOnlyAdvice;
using testing_support::kTest;
using testing_support::readBytes;
using testing_support::ScratchHome;
using testing_support::TempDir;
using testing_support::writeBytes;

// The mask 07777 keeps the setuid, setgid and sticky bits beside the nine permission bits, so
// 03770 and 0770 compare as different. A path that cannot be examined throws, which fails the test
// at once.
mode_t modeOf(const fs::path& path)
{
    struct stat status {};
    // lstat does not follow a link: one standing where a file or folder is expected is judged by
    // its own mode, not by its target's.
    if (::lstat(path.c_str(), &status) != 0)
        throw std::runtime_error("no " + path.string());
    return status.st_mode & 07777;
}

// A store as the package makes it, in a folder everyone may search, and a scratch home.
struct ScratchStore {
    // Builds the whole store before a test's body runs and throws if a step fails, so no test goes
    // on with half a store. The folders belong to whoever runs the process, which is why the
    // ExamStore tests need root.
    ScratchStore()
    {
        // The store's group is given by name, so a group id with no entry in the group database
        // cannot serve. Using the process's own group saves creating one for the tests.
        const struct group* own = ::getgrgid(::getegid());
        if (!own)
            throw std::runtime_error("this process's group has no name");
        ::umask(022);
        // Search permission for other accounts lets a process running as nobody get as far as the
        // store.
        fs::permissions(dir.path(), fs::perms(0755));
        paths.configPath = dir.file("exam.conf");
        paths.defaultStore = dir.file("store");
        // Nothing is created at this path, and the launcher and the listing still have to succeed
        // with these paths.
        paths.helperPath = dir.file("znanimetr-exam");
        paths.group = own->gr_name;
        paths.requireSetgid = false;
        // Under the umask of 022 this folder comes out as 0755, so the owner alone may write in
        // it. One refusal below widens it to 0777.
        fs::create_directory(store());
        for (const char* sub : {"tests", "results", "running"}) {
            fs::create_directory(store() / sub);
            // The mode is set apart from the creation because the umask would take the group's
            // write permission away. The setgid bit in 02770 makes new entries take the folder's
            // group, and accounts outside it get no access.
            if (::chmod((store() / sub).c_str(), 02770) != 0)
                throw std::runtime_error("cannot set the mode of " + std::string(sub));
        }
    }

    fs::path store() const { return dir.path() / "store"; }
    // Writes into the scratch home, not the store, and returns the path to hand to exam(). Called
    // again with the same name it changes the bytes behind that name, which the numbering test
    // relies on.
    std::string test(const std::string& name, const std::string& bytes = kTest) const
    {
        writeBytes(home.path(name).string(), bytes);
        return home.path(name).string();
    }
    ScratchHome::Outcome exam(const std::string& testPath, const std::string& className,
                              std::optional<std::string> title = {}, bool keyboardOnly = false) const
    {
        return home.runExam(testPath, className, paths, std::move(title), keyboardOnly);
    }
    std::string menu(const std::string& name) const
    {
        return home.path("data/applications/" + name).string();
    }

    TempDir dir;
    // Its constructor sets HOME and the XDG variables for the whole process, so of two such stores
    // alive at once the later one decides where launchers go.
    ScratchHome home;
    exam::ExamPaths paths;
};

// GoogleTest makes a new fixture object for each test, so each one starts with an empty store.
// Protected inheritance still lets the test bodies use store(), exam() and menu() directly.
class ExamStore : public testing::Test, protected ScratchStore {
protected:
    // The base class has already built the store by now; a skip here keeps the test's body from
    // running. Root is also needed by asNobody, which changes to another account.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the store must be root's: run the tests as root";
    }
};

TEST_F(ExamStore, TheTestIsStoredTheClassMadeAndTheLauncherStartsTheExam)
{
    // ScratchHome names this desktop folder in its configuration but does not create it. With the
    // folder in place a second copy of the launcher is expected there.
    fs::create_directories(home.path("Рабочий стол"));
    const std::string geo = test("geo.txt");
    const auto outcome = exam(geo, "7Б");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string entryPath = menu("znanimetr-exam-geo-7Б.desktop");
    const std::string desktop = home.path("Рабочий стол/znanimetr-exam-geo-7Б.desktop").string();
    EXPECT_EQ(outcome.out, "Папка класса создана: " + (store() / "results/7Б").string() + "\n"
                               + "Тест сохранён в хранилище: " + (store() / "tests/geo.txt").string() + "\n"
                               + "Ярлык записан: " + entryPath + "\nЯрлык записан: " + desktop + "\n"
                               + kKeyboardOnlyAdvice);
    EXPECT_EQ(readBytes((store() / "tests/geo.txt").string()), kTest);
    EXPECT_EQ(modeOf(store() / "tests/geo.txt"), 0640u);
    // 03770 is 02000 (setgid) + 01000 (sticky) + 0770. Members of the group may add files, while
    // the sticky bit keeps them from deleting or renaming one another's.
    EXPECT_EQ(modeOf(store() / "results/7Б"), 03770u);
    // Exec carries the stored name and the class instead of paths, and there is no Path line: the
    // program has to find the store by itself.
    EXPECT_EQ(readBytes(entryPath), "[Desktop Entry]\n"
                                    "Type=Application\n"
                                    "Name=Знаниметр: geo.txt (экзамен)\n"
                                    "Comment=Экзамен: тест geo.txt, класс 7Б\n"
                                    "Icon=znanimetr\n"
                                    "Exec=/usr/bin/znanimetr --exam geo.txt 7Б\n"
                                    "Terminal=false\n"
                                    "Categories=Education;\n"
                                    "StartupWMClass=znanimetr\n");
    EXPECT_EQ(readBytes(desktop), readBytes(entryPath));

    // Again: the same test is found, the class kept, the launcher replaced.
    const auto again = exam(geo, "7Б");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "Папка класса уже есть: " + (store() / "results/7Б").string() + "\n"
                             + "Тест уже в хранилище: " + (store() / "tests/geo.txt").string() + "\n"
                             + "Ярлык заменён: " + entryPath + "\nЯрлык заменён: " + desktop + "\n"
                             + kKeyboardOnlyAdvice);
    // A second copy of the same bytes would show up here as another entry.
    EXPECT_EQ(testing_support::folderEntries(store() / "tests").size(), 1u);
}

// A different test under a stored test's name never replaces it: it gets the next number,
// and is found there again.
TEST_F(ExamStore, AnotherTestOfTheSameNameGetsANumber)
{
    const std::string other = "2\r\n1\r\nQ9\r\nA\r\nB\r\nC\r\nD\r\nQ8\r\nA\r\nB\r\nC\r\nD\r\n";
    const std::string third = "2\r\n1\r\nQ7\r\nA\r\nB\r\nC\r\nD\r\nQ8\r\nA\r\nB\r\nC\r\nD\r\n";
    struct Step {
        std::string bytes;
        const char* stored;
        bool renamed, already;
    };
    // The steps share one store, so their order matters. The fourth brings the second's bytes
    // again: geo.txt is taken by a different test, but geo-2.txt already holds these bytes, so
    // both the renaming and the earlier copy are reported.
    const Step steps[] = {
        {kTest, "geo.txt", false, false},  {other, "geo-2.txt", true, false},
        {third, "geo-3.txt", true, false}, {other, "geo-2.txt", true, true},
        {kTest, "geo.txt", false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.stored);
        const auto outcome = exam(test("geo.txt", step.bytes), "7Б");
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string path = (store() / "tests" / step.stored).string();
        std::string said = step.renamed ? "В хранилище уже есть другой тест «geo.txt», этот сохранён как «"
                                              + std::string(step.stored) + "»\n"
                                        : "";
        said += (step.already ? "Тест уже в хранилище: " : "Тест сохранён в хранилище: ") + path + "\n";
        // The line feed in front ties the text to the start of a line; the line about the class
        // comes before it in each step.
        EXPECT_NE(outcome.out.find("\n" + said), std::string::npos) << outcome.out;
        EXPECT_EQ(readBytes(path), step.bytes);
        // The launcher is named after the stored name, not the one given: geo-2.txt leads to
        // znanimetr-exam-geo-2-7Б.desktop, so tests sharing an original name do not overwrite one
        // another's launchers.
        EXPECT_NE(readBytes(menu(std::string("znanimetr-exam-") + fs::path(step.stored).stem().string()
                                 + "-7Б.desktop"))
                      .find(std::string("\nExec=/usr/bin/znanimetr --exam ") + step.stored + " 7Б\n"),
                  std::string::npos);
    }
    // Five runs brought three different contents, hence three files.
    EXPECT_EQ(testing_support::folderEntries(store() / "tests").size(), 3u);
}

TEST_F(ExamStore, TheTitleTheKeyboardModeAndADotFileTest)
{
    // The leading dot goes from the stored name. The space in the class turns into a hyphen in the
    // launcher's file name, is kept inside quotes on the Exec line and stays as it is in the
    // folder's name.
    const auto outcome = exam(test(".geo.txt"), "7 «Б»", "5 «А»", true);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string entry = readBytes(menu("znanimetr-exam-geo-7-«Б»-keyboard.desktop"));
    EXPECT_NE(entry.find("\nName=Знаниметр: 5 «А» (экзамен, управление с клавиатуры)\n"), std::string::npos)
        << entry;
    // The option follows the class here, whereas in a launcher of the usual mode it stands before
    // the test.
    EXPECT_NE(entry.find("\nExec=/usr/bin/znanimetr --exam geo.txt \"7 «Б»\" --accessible\n"),
              std::string::npos)
        << entry;
    EXPECT_TRUE(fs::is_regular_file(store() / "tests/geo.txt"));
    EXPECT_TRUE(fs::is_directory(store() / "results/7 «Б»"));
}

// Whatever is refused leaves the store as it was and writes no launcher.
TEST_F(ExamStore, RefusalsLeaveNothingBehind)
{
    // In `said`, "%" stands for the scratch home and "$" for the store. `spoil` damages a sound
    // store before the run; an empty `said` asks for no more than the program's prefix.
    struct Refusal {
        const char* what;
        std::string test;
        std::string className;
        const char* said;
        std::function<void(const fs::path& store)> spoil;
    };
    const auto nothing = [](const fs::path&) {};
    const Refusal table[] = {
        {"an empty class", "geo.txt", "", "имя класса «» не подходит: ", nothing},
        {"a class of dots", "geo.txt", "..", "имя класса «..» не подходит: ", nothing},
        {"a hidden class", "geo.txt", ".7Б", "имя класса «.7Б» не подходит: ", nothing},
        {"a class with a slash", "geo.txt", "7/Б", "имя класса «7/Б» не подходит: ", nothing},
        {"a class with a line feed", "geo.txt", "7\nБ", "имя класса «7\\x0AБ» не подходит: ", nothing},
        {"a class not in Windows-1251", "geo.txt", "7日", "имя класса «7日» не подходит: ", nothing},
        {"a missing test", "missing.txt", "7Б", "тест «%/missing.txt»: нет такого файла", nothing},
        {"a test with an error", "bom.txt", "7Б", "ярлык не записан: в тесте «%/bom.txt» есть ошибки",
         nothing},
        {"a class that is a link", "geo.txt", "7Б", "«$/results/7Б» — не папка класса",
         [](const fs::path& store) { fs::create_directory_symlink("/tmp", store / "results/7Б"); }},
        {"a class open to others", "geo.txt", "7Б", "папка класса «$/results/7Б» не принадлежит группе",
         [](const fs::path& store) {
             fs::create_directory(store / "results/7Б");
             // This replaces the whole mode, so any setgid bit taken over from the results folder
             // goes too, and others gain write permission.
             fs::permissions(store / "results/7Б", fs::perms(0777));
         }},
        {"a store others may write", "geo.txt", "7Б", "",
         [](const fs::path& store) { ::chmod(store.c_str(), 0777); }},
        {"no store", "geo.txt", "7Б", "",
         [](const fs::path& store) { fs::rename(store, store.string() + "-gone"); }},
    };
    for (const Refusal& row : table) {
        SCOPED_TRACE(row.what);
        // The fixture's own store is still alive, but this one's home takes over the environment
        // variables. On leaving it puts HOME back to the fixture's and unsets the XDG variables;
        // the next round sets them anew.
        const ScratchStore fresh;
        fresh.test("geo.txt");
        // The byte order mark is what turns an otherwise valid test into one with an error.
        fresh.test("bom.txt", "\xEF\xBB\xBF" + kTest);
        row.spoil(fresh.store());
        const auto outcome = fresh.exam(fresh.home.path(row.test).string(), row.className);
        EXPECT_EQ(outcome.status, 1);
        std::string said = row.said;
        // Joining an empty name leaves a trailing slash on the home's path, and parent_path takes
        // it off so that the message's own slash is the single one.
        if (const std::size_t at = said.find('%'); at != std::string::npos)
            said.replace(at, 1, fresh.home.path("").parent_path().string());
        if (const std::size_t at = said.find('$'); at != std::string::npos)
            said.replace(at, 1, fresh.store().string());
        // Searched for anywhere in the text, as the checker's own lines may come before the
        // refusal.
        EXPECT_NE(outcome.err.find("znanimetr: " + said), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with("\n")) << outcome.err;
        // In the row without a store the folder has been renamed away, so there is nothing to look
        // into.
        if (fs::exists(fresh.store() / "tests")) {
            EXPECT_TRUE(fs::is_empty(fresh.store() / "tests"));
        }
        // An applications folder that was created but left empty is accepted: what counts is that
        // no launcher is in it.
        EXPECT_FALSE(fs::exists(fresh.home.path("data/applications"))
                     && !fs::is_empty(fresh.home.path("data/applications")));
    }
}

// The status is the child's exit code, or -1 if it did not exit normally.
struct InChild {
    int status;
    std::string err;
};

// `run` as the account "nobody", outside every group, in a child process: its status and
// what it wrote on `err`.
InChild asNobody(const std::function<int(std::ostream& out, std::ostream& err)>& run)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        throw std::runtime_error("no account nobody");
    // The ids are copied out before the fork, as the record belongs to the C library and a later
    // lookup may overwrite it.
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("no pipe");
    const pid_t child = ::fork();
    // The child works on its own copy of the memory, so its text has to travel back through the
    // pipe. It leaves by _exit, which runs no destructors or exit handlers: the temporary folders
    // stay for the parent, and the test program does not finish twice.
    if (child == 0) {
        ::close(fds[0]);
        // The user id changes last, since without root's rights the groups could no longer be
        // changed. Exit code 99 marks a failure here and 98 a short write, both distinct from the
        // 1 the tests expect.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(99);
        std::ostringstream out, err;
        const int status = run(out, err);
        const std::string text = err.str();
        if (::write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ::_exit(98);
        ::_exit(status);
    }
    ::close(fds[1]);
    std::string err;
    char buffer[4096];
    // Reading goes on to the end of file before the wait: a child with more text than the pipe
    // holds would otherwise block in write while the parent waited for it. The end arrives because
    // the parent has closed its own writing end.
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

// Outside the store's group: one line saying how to be let in, nothing stored or written.
TEST_F(ExamStore, ANonMemberIsToldHowToBeAdded)
{
    const std::string geo = test("geo.txt");
    // The account may now reach and read the test file, so membership of the group is what remains
    // to stop it.
    fs::permissions(home.path(""), fs::perms(0755));
    ::chmod(geo.c_str(), 0644);
    const launcher::LauncherRequest request{geo, "7Б", {}, false, true};
    const auto launched = asNobody([&](std::ostream& out, std::ostream& err) {
        return launcher::runExam(request, "/usr/bin/znanimetr", paths, out, err);
    });
    const auto listed = asNobody(
        [&](std::ostream& out, std::ostream& err) { return launcher::listExamStore(paths, out, err); });
    // The command to run names the account the child runs as, not the one that started the tests.
    const std::string said = "znanimetr: тесты экзамена сохраняют только учителя из группы " + paths.group
                             + ": попросите администратора выполнить «sudo adduser nobody " + paths.group
                             + "», затем выйдите из системы и войдите снова\n";
    // Comparing the whole text, not a part of it, shows that storing and listing give the same
    // single line.
    for (const InChild& child : {launched, listed}) {
        EXPECT_EQ(child.status, 1);
        EXPECT_EQ(child.err, said);
    }
    EXPECT_TRUE(fs::is_empty(store() / "tests"));
    EXPECT_TRUE(fs::is_empty(store() / "results"));
    // Not even the folder for launchers has been made.
    EXPECT_FALSE(fs::exists(home.path("data/applications")));
}

TEST_F(ExamStore, TheListingNamesTestsAndClassesWithTheirResults)
{
    std::ostringstream out, err;
    ASSERT_EQ(launcher::listExamStore(paths, out, err), 0) << err.str();
    // An empty store is said to be empty in words, so it cannot be taken for a listing that
    // failed.
    EXPECT_EQ(out.str(), "Хранилище: " + store().string() + "\nТестов нет\nКлассов нет\n");

    writeBytes((store() / "tests/geo.txt").string(), kTest);
    // The name holds an escape sequence that a terminal would obey; the listing has to print the
    // escape byte as \x1B.
    writeBytes((store() / "tests/b\x1B[2J").string(), kTest);
    fs::create_directory(store() / "tests/folder");
    fs::create_directory(store() / "results/7Б");
    fs::create_directory(store() / "results/7А");
    for (const char* name : {"Иванов", "Иванов.~1~", "Петров"})
        writeBytes((store() / "results/7Б" / name).string(), "0\r\n");
    // The subfolder and the link do not count as results: 7Б has five entries, of which three are
    // files.
    fs::create_directory(store() / "results/7Б/sub");
    fs::create_symlink("/etc/passwd", store() / "results/7Б/link");
    // A plain file and a link to a folder are not classes, so neither may appear in the listing.
    writeBytes((store() / "results/notes").string(), "");
    fs::create_directory_symlink("/tmp", store() / "results/tmp");
    std::ostringstream again, errAgain;
    ASSERT_EQ(launcher::listExamStore(paths, again, errAgain), 0) << errAgain.str();
    // The names come out sorted, 7А before 7Б although it was made later, and the Russian word for
    // files changes its ending with the number.
    EXPECT_EQ(again.str(), "Хранилище: " + store().string()
                               + "\nТест «b\\x1B[2J»\nТест «geo.txt»\n"
                                 "Класс «7А»: 0 файлов результатов\nКласс «7Б»: 3 файла результатов\n");

    ::chmod(store().c_str(), 0777);
    std::ostringstream refusedOut, refused;
    // The same store is refused once others may write in it, and nothing of the listing is
    // printed.
    EXPECT_EQ(launcher::listExamStore(paths, refusedOut, refused), 1);
    EXPECT_EQ(refused.str().rfind("znanimetr: ", 0), 0u);
    EXPECT_EQ(refusedOut.str(), "");
}

// The last part of the path loses all its leading dots, while spaces and Cyrillic letters stay. A
// name made of dots alone leaves nothing to store under, which is told by an empty optional.
TEST(StoredName, APlainNameOfTheTestsFileName)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/srv/geo.txt", "geo.txt"}, {"/srv/.geo.txt", "geo.txt"},
        {"/srv/...geo", "geo"},      {"/srv/география 7.txt", "география 7.txt"},
        {"/srv/...", std::nullopt},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(launcher::storedName(path), name) << path;
}

} // namespace
