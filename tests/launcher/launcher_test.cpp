/*
 * Checks how a desktop entry is composed and where it is written. The first tests call the
 * quoting, escaping, entry and file name functions on fixed strings; the later ones go through
 * ScratchHome::run, which calls launcher::run and returns its status and both output streams.
 * ScratchHome points HOME and the XDG variables at a temporary folder, so the entries land there
 * and can be read back. Those variables belong to the whole process, so a table of cases that
 * needs a clean home makes a new one in each round.
 */
#include "launcher/Launcher.h"

#include "tests/launcher/ScratchHome.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::kKeyboardOnlyAdvice;
using testing_support::kTest;
using testing_support::readBytes;
using testing_support::ScratchHome;
using testing_support::TempDir;
using testing_support::writeBytes;

struct Quoting {
    const char* argument;
    const char* quoted;
};

// A space, quote, bracket, dollar sign, backtick or backslash puts the whole argument in double
// quotes, and inside them a backslash goes before each double quote, backtick, dollar sign and
// backslash. A per cent sign is doubled with or without quotes, since it would otherwise begin a
// field code.
TEST(Launcher, ExecArgumentsAreQuotedByTheDesktopEntryRules)
{
    // For example "/srv/50% (a)" is quoted for its space and brackets, and its per cent sign is
    // doubled as well. The empty argument needs its pair of quotes, or it would vanish from the
    // command line.
    const Quoting table[] = {
        {"/usr/bin/znanimetr", "/usr/bin/znanimetr"},
        {"/srv/Тесты/geografiya.txt", "/srv/Тесты/geografiya.txt"},
        {"/srv/5 класс/тест.txt", "\"/srv/5 класс/тест.txt\""},
        {"/srv/\"А\"/t", "\"/srv/\\\"А\\\"/t\""},
        {"/srv/$HOME", "\"/srv/\\$HOME\""},
        {"/srv/a`b`", "\"/srv/a\\`b\\`\""},
        {"/srv/back\\slash", "\"/srv/back\\\\slash\""},
        {"/srv/it's", "\"/srv/it's\""},
        {"/srv/50%", "/srv/50%%"},
        {"/srv/50% (a)", "\"/srv/50%% (a)\""},
        {"", "\"\""},
    };
    for (const Quoting& row : table)
        EXPECT_EQ(launcher::quoteExecArgument(row.argument), row.quoted) << row.argument;
}

// This is the second layer, applied to a value as a whole: a raw line break would end the value
// and let the rest be read as another key. Text without such characters passes unchanged.
TEST(Launcher, StringValuesEscapeBackslashesAndLineBreaks)
{
    EXPECT_EQ(launcher::escapeValue("a\\b\nc\td\re"), "a\\\\b\\nc\\td\\re");
    EXPECT_EQ(launcher::escapeValue("Знаниметр: 5 «А»"), "Знаниметр: 5 «А»");
}

TEST(Launcher, EntryStartsTheProgramWithTheTestInTheResultsFolder)
{
    // The backslash belongs to the file's name, so it shows both layers at work. On the Comment
    // line it is escaped once and becomes two; on the Exec line quoting makes two of it and
    // escaping the value then makes four.
    const launcher::Launcher entry{"/usr/bin/znanimetr", "/srv/тесты/5 класс\\geo.txt", "/srv/results",
                                   "География"};
    EXPECT_EQ(launcher::desktopEntry(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Знаниметр: География\n"
              "Comment=Тест 5 класс\\\\geo.txt, результаты в папке /srv/results\n"
              "Icon=znanimetr\n"
              "Exec=/usr/bin/znanimetr \"/srv/тесты/5 класс\\\\\\\\geo.txt\"\n"
              "Path=/srv/results\n"
              "Terminal=false\n"
              "Categories=Education;\n"
              "StartupWMClass=znanimetr\n");
}

// The name joins the test's file name without its extension to the last part of the folder's path,
// so one test can have a launcher for each class.
TEST(Launcher, FileNamedAfterTheTestAndTheResultsFolder)
{
    // In the third row each character of "a;b=c $(x)" that is not a letter becomes a hyphen, one
    // for one: the space, the dollar sign and the bracket give the three in a row. The per cent
    // sign stays. The root folder has no last part, so nothing is added for it.
    const struct {
        const char* test;
        const char* folder;
        const char* name;
    } table[] = {
        {"/srv/тесты/5 класс.txt", "/srv/results/7Б", "znanimetr-5-класс-7Б.desktop"},
        {"/srv/geo.txt", "/srv/results/7А", "znanimetr-geo-7А.desktop"},
        {"/srv/geo 50%.txt", "/home/t/a;b=c $(x)", "znanimetr-geo-50%-a-b-c---x-.desktop"},
        {"/srv/geo.txt", "/", "znanimetr-geo.desktop"},
    };
    for (const auto& row : table)
        EXPECT_EQ(launcher::fileName(row.test, row.folder), row.name) << row.folder;
}

TEST(Launcher, WrittenIntoTheApplicationsAndTheDesktopFolder)
{
    ScratchHome home;
    fs::create_directories(home.path("Рабочий стол"));
    // The folder is given with a trailing slash, which must not leave the launcher's name without
    // its last part or show up on the Path line.
    const auto outcome = home.run(home.path("tests/geo.txt").string(), home.path("results/").string(),
                                  "5 «А»");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const fs::path menu = home.path("data/applications/znanimetr-geo-results.desktop");
    const fs::path desktop = home.path("Рабочий стол/znanimetr-geo-results.desktop");
    // The menu's entry is reported before the desktop's, and the advice about the other mode
    // closes the output.
    EXPECT_EQ(outcome.out, "Ярлык записан: " + menu.string() + "\nЯрлык записан: " + desktop.string() + "\n"
                               + kKeyboardOnlyAdvice);
    const std::string entry = readBytes(menu.string());
    EXPECT_EQ(readBytes(desktop.string()), entry);
    EXPECT_NE(entry.find("\nName=Знаниметр: 5 «А»\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=/usr/bin/znanimetr " + home.path("tests/geo.txt").string() + "\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nPath=" + home.path("results").string() + "\n"), std::string::npos) << entry;
    EXPECT_EQ(fs::status(menu).permissions() & fs::perms::all, fs::perms(0644));
    // The copy on the desktop is executable, as some desktop environments start a launcher lying
    // there on that condition; the one in the menu does not need it.
    EXPECT_EQ(fs::status(desktop).permissions() & fs::perms::all, fs::perms(0755));
}

TEST(Launcher, TheKeyboardOnlyModeHasALauncherOfItsOwn)
{
    ScratchHome home;
    const std::string test = home.path("tests/geo.txt").string();
    const std::string results = home.path("results").string();
    // The usual launcher comes first, so that the second run has something it could wrongly
    // replace.
    ASSERT_EQ(home.run(test, results).status, 0);
    const auto outcome = home.run(test, results, "5 «А»", true);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const fs::path usual = home.path("data/applications/znanimetr-geo-results.desktop");
    const fs::path keyboard = home.path("data/applications/znanimetr-geo-results-keyboard.desktop");
    // The entry is new, not a replacement, because its file name ends in "-keyboard". The advice
    // is left out: it would recommend the mode this launcher already has.
    EXPECT_EQ(outcome.out, "Ярлык записан: " + keyboard.string() + "\n");
    const std::string entry = readBytes(keyboard.string());
    EXPECT_NE(entry.find("\nName=Знаниметр: 5 «А» (управление с клавиатуры)\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=/usr/bin/znanimetr --accessible " + test + "\n"), std::string::npos)
        << entry;
    EXPECT_NE(entry.find("\nPath=" + results + "\n"), std::string::npos) << entry;
    // The usual launcher is still there and still starts the usual mode.
    EXPECT_EQ(readBytes(usual.string()).find("--accessible"), std::string::npos);
}

TEST(Launcher, NamedAfterTheTestWithoutADesktopFolder)
{
    ScratchHome home;
    const fs::path here = fs::current_path();
    // Relative paths are resolved against the working folder, so it is moved into the home for the
    // run. An entry may be started from anywhere and must hold absolute paths.
    fs::current_path(home.path("tests"));
    const auto outcome = home.run("geo.txt", "../results");
    // Put back before the first assertion: a failing ASSERT leaves the test at once, and the
    // process would be left in a folder about to be removed.
    fs::current_path(here);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const fs::path menu = home.path("data/applications/znanimetr-geo-results.desktop");
    EXPECT_EQ(outcome.out, "Ярлык записан: " + menu.string() + "\n" + kKeyboardOnlyAdvice);
    const std::string entry = readBytes(menu.string());
    // Without a title the test's file name, extension included, takes its place.
    EXPECT_NE(entry.find("\nName=Знаниметр: geo.txt\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find(" " + home.path("tests/geo.txt").string() + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nPath=" + home.path("results").string() + "\n"), std::string::npos) << entry;
    // A desktop folder that is configured but missing is passed over, not created.
    EXPECT_FALSE(fs::exists(home.path("Рабочий стол")));
}

TEST(Launcher, ADesktopFolderThatIsTheHomeIsNone)
{
    ScratchHome home;
    // Under the XDG convention, a desktop folder set to the home itself means that there is none.
    // The trailing slash checks that the two are compared as paths rather than as strings.
    writeBytes(home.path("config/user-dirs.dirs").string(), "XDG_DESKTOP_DIR=\"$HOME/\"\n");
    const auto outcome = home.run(home.path("tests/geo.txt").string(), home.path("results").string());
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "Ярлык записан: " + home.path("data/applications/znanimetr-geo-results.desktop").string() + "\n"
                  + kKeyboardOnlyAdvice);
    EXPECT_FALSE(fs::exists(home.path("znanimetr-geo-results.desktop")));
}

// Both paths are relative to the scratch home.
struct Refusal {
    const char* test;
    const char* folder;
    const char* message; // "%" stands for the scratch home
};

TEST(Launcher, RefusesATestOrAFolderThatCannotServe)
{
    // The rows take the test first and then the folder, each once missing and once of the wrong
    // kind, and each has a message of its own.
    const Refusal table[] = {
        {"tests/missing.txt", "results", "znanimetr: тест «%/tests/missing.txt»: нет такого файла\n"},
        {"tests", "results", "znanimetr: тест «%/tests»: это папка, а не файл\n"},
        {"tests/geo.txt", "nowhere", "znanimetr: папка результатов «%/nowhere»: нет такой папки\n"},
        {"tests/geo.txt", "tests/geo.txt", "znanimetr: папка результатов «%/tests/geo.txt»: это не папка\n"},
    };
    for (const Refusal& row : table) {
        ScratchHome home;
        const auto outcome = home.run(home.path(row.test).string(), home.path(row.folder).string());
        std::string message = row.message;
        // Every message in the table holds one per cent sign, so the position found is always
        // valid.
        message.replace(message.find('%'), 1, home.path("").parent_path().string());
        EXPECT_EQ(outcome.status, 1) << row.test;
        EXPECT_EQ(outcome.err, message);
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(fs::exists(home.path("data/applications/znanimetr-geo-results.desktop")));
    }
}

TEST(Launcher, RefusesAResultsFolderThatCannotBeWritten)
{
    ScratchHome home;
    const fs::path folder = home.path("results");
    // Permission bits do not hold root back, so for root an empty read-only file system is mounted
    // over the folder. Any other account never reaches the mount call, because the first condition
    // is already false.
    const bool mounted = geteuid() == 0
                         && ::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=4k") == 0;
    // Root without the right to mount, as in many containers, has no way to make the folder
    // unwritable.
    if (geteuid() == 0 && !mounted)
        GTEST_SKIP() << "root may write any folder but on a read-only file system, and none can be mounted";
    if (!mounted)
        fs::permissions(folder, fs::perms(0555));
    const auto outcome = home.run(home.path("tests/geo.txt").string(), folder.string());
    // Undone before the results are checked, so that the scratch home can be removed whatever they
    // say. MNT_DETACH takes the mount away even if something still holds it.
    if (mounted)
        ::umount2(folder.c_str(), MNT_DETACH);
    else
        fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "znanimetr: в папку результатов «" + folder.string() + "» нельзя записывать\n");
}

TEST(Launcher, RefusesATestThePromptCannotHold)
{
    ScratchHome home;
    // At 250 bytes the name stays within the 255 that common Linux file systems allow, so the file
    // does exist and the refusal concerns its name.
    const std::string longName(250, 'a');
    writeBytes(home.path("tests/" + longName).string(), kTest);
    writeBytes(home.path("tests/日本.txt").string(), kTest);
    for (const std::string& name : {longName, std::string("日本.txt")}) {
        const auto outcome = home.run(home.path("tests/" + name).string(), home.path("results").string());
        EXPECT_EQ(outcome.status, 1) << name;
        // Just the program's prefix is looked for, so the wording of either refusal may change
        // without breaking this test.
        EXPECT_NE(outcome.err.find("znanimetr: "), std::string::npos) << outcome.err;
    }
}

TEST(Launcher, EachClassItsOwnAndAReplacementIsTold)
{
    ScratchHome home;
    fs::create_directories(home.path("7А"));
    fs::create_directories(home.path("7Б"));
    const std::string test = home.path("tests/geo.txt").string();
    const fs::path menu = home.path("data/applications");
    const auto first = home.run(test, home.path("7А").string());
    const auto second = home.run(test, home.path("7Б").string());
    // The same test and folder as in the first run give the same file name, so this run must say
    // that it replaced the launcher.
    const auto again = home.run(test, home.path("7А").string());
    EXPECT_EQ(first.out,
              "Ярлык записан: " + (menu / "znanimetr-geo-7А.desktop").string() + "\n" + kKeyboardOnlyAdvice);
    EXPECT_EQ(second.out,
              "Ярлык записан: " + (menu / "znanimetr-geo-7Б.desktop").string() + "\n" + kKeyboardOnlyAdvice);
    EXPECT_EQ(again.out,
              "Ярлык заменён: " + (menu / "znanimetr-geo-7А.desktop").string() + "\n" + kKeyboardOnlyAdvice);
    // Replacing the launcher of 7А has left the one of 7Б pointing at its own folder.
    EXPECT_NE(readBytes((menu / "znanimetr-geo-7Б.desktop").string())
                  .find("\nPath=" + home.path("7Б").string() + "\n"),
              std::string::npos);
}

// What the checker says of the test is told; an error refuses it, a warning does not.
TEST(Launcher, TheCheckerDecides)
{
    ScratchHome home;
    writeBytes(home.path("tests/bom.txt").string(), "\xEF\xBB\xBF" + kTest);
    writeBytes(home.path("tests/twice.txt").string(),
               "2\r\n1\r\nQ1\r\nA\r\nA\r\nC\r\nD\r\nQ2\r\nA\r\nB\r\nC\r\nD\r\n");
    const std::string bom = home.path("tests/bom.txt").string();
    const auto refused = home.run(bom, home.path("results").string());
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    // Searching backwards from position 0 can match at the very start alone, so the checker's line
    // has to open the output.
    EXPECT_EQ(refused.err.rfind(bom + ":1: ошибка: ", 0), 0u) << refused.err;
    // The launcher's own refusal follows the checker's findings on a line of its own.
    EXPECT_NE(refused.err.find("\nznanimetr: ярлык не записан: в тесте «" + bom + "» есть ошибки"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(home.path("data/applications/znanimetr-bom-results.desktop")));

    const std::string twice = home.path("tests/twice.txt").string();
    const auto warned = home.run(twice, home.path("results").string());
    EXPECT_EQ(warned.status, 0) << warned.err;
    // The warning goes to the error stream although the run succeeds and the launcher is written.
    EXPECT_EQ(warned.err.rfind(twice + ":5: предупреждение: ", 0), 0u) << warned.err;
    EXPECT_TRUE(fs::exists(home.path("data/applications/znanimetr-twice-results.desktop")));
}

// A desktop entry holds UTF-8 text on one line: anything else is refused, not written.
TEST(Launcher, RefusesWhatADesktopEntryCannotHold)
{
    // clang-format off
    const struct {
        // In `said`, "%" stands for the scratch home, and the offending bytes are written as \x
        // and two hexadecimal digits.
        const char* what;
        std::string folder;
        std::string title;
        const char* said;
    } table[] = {
        {"a folder not in UTF-8", "results-\xC7\xE0", "geo", "в пути к папке результатов «%/results-\\xC7\\xE0»"},
        {"a line feed in the folder", "results\nPath=/tmp", "geo", "в пути к папке результатов «%/results\\x0APath=/tmp»"},
        {"an escape in the title", "results", "5\x1B[2J", "в названии «5\\x1B[2J»"},
        {"a carriage return in the title", "results", "5\rА", "в названии «5\\x0DА»"},
    };
    // clang-format on
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        ScratchHome home;
        // The folder has to exist, or the run would be refused for a missing folder instead. Linux
        // allows any byte in a name but the slash and zero. The slash in the second row makes two
        // nested folders, and written raw its line feed would start a second Path line.
        fs::create_directories(home.path(row.folder));
        const auto outcome = home.run(home.path("tests/geo.txt").string(), home.path(row.folder).string(),
                                      row.title);
        std::string said = row.said;
        if (const std::size_t homeAt = said.find('%'); homeAt != said.npos)
            said.replace(homeAt, 1, home.path("").parent_path().string());
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        // The space after the quoted value makes sure that the value ends there and that an
        // explanation follows.
        EXPECT_EQ(outcome.err.rfind("znanimetr: " + said + " ", 0), 0u) << outcome.err;
        // The refused text is repeated in the message, so its control characters must not reach
        // the terminal raw.
        EXPECT_EQ(outcome.err.find_first_of("\r\x1B"), std::string::npos);
        EXPECT_FALSE(fs::exists(home.path("data/applications"))
                     && !fs::is_empty(home.path("data/applications")));
    }
}

} // namespace
