// The exam store's checks on configurations and stores made in a temporary folder, and the
// plain-name rule.
#include "exam/ExamStore.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::cp1251;
using testing_support::TempDir;
using testing_support::writeBytes;

// One name and the verdict expected of exam::plainNameProblem.
struct NameCase {
    const char* label;
    std::string name;    // Windows-1251
    const char* problem; // a part of the reason, or nullptr for a plain name
};

// The limit is 255 bytes, and both sides of it are tried. Some names break two rules, and the part
// expected shows which is reported: "../x" is refused for its leading dot, not for its slash,
// while "." and ".." have a reason of their own, apart from "..." and ".hidden". The name with a
// NUL gives its length, 3, or the literal would end at "a".
const NameCase kNameCases[] = {
    {"a Russian name", cp1251("Иванов Иван"), nullptr},
    {"a class", cp1251("7Б"), nullptr},
    {"spaces and commas", "Petrov, Petr  2", nullptr},
    {"a dot inside", "a.b", nullptr},
    {"255 bytes", std::string(255, 'a'), nullptr},
    {"a cp1251 letter above 127", std::string("\xff\xc0"), nullptr},
    {"empty", "", "пустое"},
    {"256 bytes", std::string(256, 'a'), "255"},
    {"a dot", ".", "«.» и «..»"},
    {"two dots", "..", "«.» и «..»"},
    {"a dot-file", ".hidden", "точки"},
    {"three dots", "...", "точки"},
    {"a slash", "a/b", "«/»"},
    {"a path up", "../x", "точки"},
    {"a trailing slash", "a/", "«/»"},
    {"a line feed", "a\nb", "управляющий"},
    {"a NUL", std::string("a\0b", 3), "управляющий"},
    {"a tab", "a\tb", "управляющий"},
    {"DEL", "a\x7f", "управляющий"},
    {"ESC", "\x1b[2J", "управляющий"},
};

TEST(PlainName, TableOfNames)
{
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.label);
        const auto problem = exam::plainNameProblem(c.name);
        if (!c.problem) {
            // The streamed *problem is evaluated only if the expectation fails, that is, only when
            // there is a value.
            EXPECT_FALSE(problem.has_value()) << *problem;
        } else {
            // ASSERT and not EXPECT, because the next line reads the value.
            ASSERT_TRUE(problem.has_value());
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}

// A configuration and a store as the package makes them, in a temporary folder, owned by
// root and the group of this process; each case spoils one thing.
class StoreChecks : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running.
        if (::geteuid() != 0)
            GTEST_SKIP() << "the store's checks need files owned by root: run the tests as root";
        // ExamPaths names the group, so the process's effective id is turned into a name. An id
        // without an entry in the group database gives null, and the test stops here.
        const struct group* own = ::getgrgid(::getegid());
        ASSERT_NE(own, nullptr);
        paths.configPath = dir.file("exam.conf");
        paths.defaultStore = dir.file("store");
        paths.group = own->gr_name;
        makeStore(paths.defaultStore);
    }

    // Makes a store that passes every check: the root folder with 0755 and three folders with
    // 02770. It takes the path as an argument because one test builds a second store beside the
    // default one.
    static void makeStore(const std::string& root)
    {
        ::umask(022);
        ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
        for (const char* sub : {"tests", "results", "running"}) {
            const std::string path = root + "/" + sub;
            ASSERT_EQ(::mkdir(path.c_str(), 0770), 0);
            // The umask set above takes the group's write bit from mkdir's 0770, leaving 0750, and
            // on Linux mkdir does not take the setgid bit from its mode. chmod is not subject to
            // the umask and sets 02770 exactly.
            ASSERT_EQ(::chmod(path.c_str(), 02770), 0);
        }
    }

    // Sets the mode by chmod, so it does not depend on the umask or on a file already there.
    void writeConfig(const std::string& bytes, mode_t mode = 0644)
    {
        writeBytes(paths.configPath, bytes);
        ASSERT_EQ(::chmod(paths.configPath.c_str(), mode), 0);
    }

    // The problem findStore reports, or "" with the store's root.
    std::string found(std::string* root = nullptr)
    {
        // findStore returns either a Store or the text of a problem. A text is passed on, and an
        // empty string stands for success.
        auto result = exam::findStore(paths);
        if (auto* problem = std::get_if<std::string>(&result))
            return *problem;
        // Written only on success; after a problem the caller's string keeps its old value.
        if (root)
            *root = std::get<exam::Store>(result).root();
        return "";
    }

public:
    // Public because the functions in the case tables reach them through a StoreChecks reference,
    // from outside the class.
    TempDir dir;
    exam::ExamPaths paths;
};

TEST_F(StoreChecks, NoConfigurationMeansTheDefaultStore)
{
    // SetUp makes the default store but writes no configuration, so the file is absent here.
    std::string root;
    EXPECT_EQ(found(&root), "");
    EXPECT_EQ(root, paths.defaultStore);
}

TEST_F(StoreChecks, TheConfigurationNamesAnotherStore)
{
    const std::string other = dir.file("other store");
    // The default store is valid too, so only the root returned shows that the configuration was
    // followed.
    makeStore(other);
    // The last line may lack its LF, and comments and empty lines are skipped. The path holds a
    // space and is taken whole, without quotes.
    for (const std::string& config :
         {"store=" + other, "store=" + other + "\n", "# the lab's store\n\nstore=" + other + "\n\n"}) {
        SCOPED_TRACE(config);
        writeConfig(config);
        std::string root;
        EXPECT_EQ(found(&root), "");
        EXPECT_EQ(root, other);
    }
}

// The function gets the fixture as well as the file's path, since some cases need the store's path
// or a second file in the temporary folder.
struct ConfigCase {
    const char* label;
    std::function<void(StoreChecks&, const std::string& config)> spoil;
    const char* problem;
};

TEST_F(StoreChecks, RefusedConfigurations)
{
    const std::string good = "store=" + paths.defaultStore + "\n";
    // Each case starts from a good file and breaks one rule. The expected parts separate the kinds
    // of refusal: the file's owner and mode, its type, its contents, its length, and the store it
    // names.
    const ConfigCase cases[] = {
        {"owned by another user",
         [](StoreChecks&, const std::string& c) { ASSERT_EQ(::chown(c.c_str(), 4242, -1), 0); },
         "принадлежит не root"},
        {"writable by the group",
         [](StoreChecks&, const std::string& c) { ASSERT_EQ(::chmod(c.c_str(), 0664), 0); }, "chmod go-w"},
        {"writable by others",
         [](StoreChecks&, const std::string& c) { ASSERT_EQ(::chmod(c.c_str(), 0646), 0); }, "chmod go-w"},
        {"a link to a good file",
         [](StoreChecks& t, const std::string& c) {
             // The target keeps its owner, mode and contents, so being a link is the only thing
             // wrong with it.
             const std::string target = t.dir.file("real.conf");
             ASSERT_EQ(::rename(c.c_str(), target.c_str()), 0);
             ASSERT_EQ(::symlink(target.c_str(), c.c_str()), 0);
         },
         "символическая ссылка"},
        {"a folder",
         [](StoreChecks&, const std::string& c) {
             ASSERT_EQ(::unlink(c.c_str()), 0);
             ASSERT_EQ(::mkdir(c.c_str(), 0755), 0);
         },
         "не обычный файл"},
        {"a FIFO",
         [](StoreChecks&, const std::string& c) {
             ASSERT_EQ(::unlink(c.c_str()), 0);
             // An ordinary open of a FIFO for reading waits for a writer, and there is none here:
             // a check that opened it so would hang instead of reporting.
             ASSERT_EQ(::mkfifo(c.c_str(), 0644), 0);
         },
         "не обычный файл"},
        {"a relative store", [](StoreChecks&, const std::string& c) { writeBytes(c, "store=store\n"); },
         "записан неверно"},
        {"an empty store", [](StoreChecks&, const std::string& c) { writeBytes(c, "store=\n"); },
         "записан неверно"},
        {"two stores",
         [](StoreChecks& t, const std::string& c) {
             // Both lines name the same good store, so it is the repetition that is refused.
             writeBytes(c, "store=" + t.paths.defaultStore + "\nstore=" + t.paths.defaultStore + "\n");
         },
         "записан неверно"},
        {"another key",
         [](StoreChecks&, const std::string& c) { writeBytes(c, "folder=/var/lib/znanimetr\n"); },
         "записан неверно"},
        {"spaces round the key",
         [](StoreChecks&, const std::string& c) { writeBytes(c, " store = /var/lib/znanimetr\n"); },
         "записан неверно"},
        {"empty", [](StoreChecks&, const std::string& c) { writeBytes(c, ""); }, "записан неверно"},
        {"a NUL in the path",
         [](StoreChecks& t, const std::string& c) {
             // The NUL is added as a string of one character, because appending the literal "\0"
             // would add nothing.
             writeBytes(c, "store=" + t.paths.defaultStore + std::string(1, '\0'));
         },
         "записан неверно"},
        {"too long",
         [](StoreChecks&, const std::string& c) { writeBytes(c, "store=/" + std::string(5000, 'a')); },
         "слишком длинный"},
        {"naming a missing store",
         [](StoreChecks&, const std::string& c) { writeBytes(c, "store=/nonexistent/store\n"); },
         "не найдено"},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The case before may have left a folder, a FIFO or a link at this path. remove_all takes
        // any of them, and of a link only the link itself.
        std::filesystem::remove_all(paths.configPath);
        writeConfig(good);
        c.spoil(*this, paths.configPath);
        const std::string problem = found();
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        // A problem has to fit on one line, even when the file it speaks of has several.
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
}

// Here the root of the store is enough, since what is spoiled is the store itself.
struct StoreCase {
    const char* label;
    std::function<void(const std::string& root)> spoil;
    const char* problem;
};

TEST_F(StoreChecks, RefusedStores)
{
    const auto path = [](const std::string& root, const char* sub) { return root + "/" + sub; };
    // The root folder may be read and searched by others, as 0755 passes, but not written: 0757 is
    // refused. The three inner folders must give others nothing, and the last three cases each add
    // a single bit to 02770: 4 to read, 1 to search, 2 to write. The group cases leave the owner
    // as it is and change only the group.
    const StoreCase cases[] = {
        {"missing", [](const std::string& r) { std::filesystem::remove_all(r); }, "не найдено"},
        {"a file",
         [](const std::string& r) {
             std::filesystem::remove_all(r);
             writeBytes(r, "");
         },
         "не папка"},
        {"owned by another user", [](const std::string& r) { ASSERT_EQ(::chown(r.c_str(), 4242, -1), 0); },
         "принадлежит не root"},
        {"writable by others", [](const std::string& r) { ASSERT_EQ(::chmod(r.c_str(), 0757), 0); },
         "chmod o-w"},
        {"tests/ missing", [&](const std::string& r) { ASSERT_EQ(::rmdir(path(r, "tests").c_str()), 0); },
         "нет папки"},
        {"results/ missing", [&](const std::string& r) { ASSERT_EQ(::rmdir(path(r, "results").c_str()), 0); },
         "нет папки"},
        {"running/ missing", [&](const std::string& r) { ASSERT_EQ(::rmdir(path(r, "running").c_str()), 0); },
         "нет папки"},
        {"tests/ a file",
         [&](const std::string& r) {
             // rmdir is enough, as makeStore leaves the folder empty; the file then takes its
             // name.
             ASSERT_EQ(::rmdir(path(r, "tests").c_str()), 0);
             writeBytes(path(r, "tests"), "");
         },
         "не папка"},
        {"results/ a link to a good folder",
         [&](const std::string& r) {
             // The real folder keeps its group and mode under another name. The link's target
             // "real" is relative and is resolved from the folder the link lies in, so it leads to
             // a good folder and only the link is at fault.
             ASSERT_EQ(::rename(path(r, "results").c_str(), path(r, "real").c_str()), 0);
             ASSERT_EQ(::symlink("real", path(r, "results").c_str()), 0);
         },
         "(ссылка)"},
        {"tests/ another group",
         [&](const std::string& r) { ASSERT_EQ(::chown(path(r, "tests").c_str(), -1, 4242), 0); },
         "не группе"},
        {"running/ another group",
         [&](const std::string& r) { ASSERT_EQ(::chown(path(r, "running").c_str(), -1, 4242), 0); },
         "не группе"},
        {"results/ readable by others",
         [&](const std::string& r) { ASSERT_EQ(::chmod(path(r, "results").c_str(), 02774), 0); }, "chmod o="},
        {"tests/ searchable by others",
         [&](const std::string& r) { ASSERT_EQ(::chmod(path(r, "tests").c_str(), 02771), 0); }, "chmod o="},
        {"running/ writable by others",
         [&](const std::string& r) { ASSERT_EQ(::chmod(path(r, "running").c_str(), 02772), 0); }, "chmod o="},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Built anew for each case, so that no damage carries over to the next.
        std::filesystem::remove_all(paths.defaultStore);
        makeStore(paths.defaultStore);
        // Shows that the fresh store passes, so the problem found after spoil() comes from that
        // change alone.
        ASSERT_EQ(found(), "");
        c.spoil(paths.defaultStore);
        const std::string problem = found();
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
}

TEST_F(StoreChecks, AMissingGroupIsNamed)
{
    // The store on disk stays good; only the name to look up changes.
    paths.group = "znanimetr-no-such-group";
    const std::string problem = found();
    // The message has to give the command that creates the group, with the name from the paths
    // filled in.
    EXPECT_NE(problem.find("addgroup --system znanimetr-no-such-group"), std::string::npos) << problem;
}

TEST_F(StoreChecks, TheStoresFoldersAreAtItsRoot)
{
    // Kept in a variable, because store below is a reference into it.
    auto result = exam::findStore(paths);
    ASSERT_TRUE(std::holds_alternative<exam::Store>(result));
    const exam::Store& store = std::get<exam::Store>(result);
    EXPECT_EQ(store.testsDir(), paths.defaultStore + "/tests");
    EXPECT_EQ(store.resultsDir(), paths.defaultStore + "/results");
    EXPECT_EQ(store.runningDir(), paths.defaultStore + "/running");
    // The class's name becomes the folder's name under results unchanged, here as UTF-8 bytes.
    EXPECT_EQ(store.classDir("7Б"), paths.defaultStore + "/results/7Б");
    // The id belongs to the group named in the paths, which SetUp took from this process.
    EXPECT_EQ(store.groupId(), ::getegid());
}

} // namespace
