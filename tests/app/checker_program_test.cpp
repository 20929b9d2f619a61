// The built program's --check on each fixture: the exact places and kinds of the lines it
// prints, and its exit status; its answers to the command line.
#include "check/Diagnostics.h"
#include "tests/check/FixtureFileTest.h"
#include "tests/check/Fixtures.h"
#include "tests/support/Files.h"
#include "tests/support/TimeLimits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::checkerFixtures;
using testing_support::Fixture;

// What a run printed, one entry per line without its line feed, and its exit status, or -1 when it
// did not end by exiting.
struct ProgramRun {
    std::vector<std::string> lines;
    int status;
};

// The program run in `folder` with `arguments`, with no display to reach; killed beyond
// `cpuSeconds` of CPU time (scaled: testing_support::cpuLimitPrefix) when they are given.
ProgramRun runProgram(const std::string& folder, const std::string& arguments, int cpuSeconds = 0)
{
    const std::string limit = cpuSeconds > 0 ? testing_support::cpuLimitPrefix(cpuSeconds) : "";
    // The shell splits `arguments`, so callers may pass several words, quotes or a redirection;
    // `folder` stands in single quotes and must hold none itself. As 2>&1 comes last, error
    // messages land among the lines in the order printed, and follow standard output wherever
    // `arguments` redirects it.
    const std::string command = "cd '" + folder + "' && " + limit
                                + "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + ZNANIMETR_PROGRAM
                                + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("popen failed");
    ProgramRun run;
    std::string line;
    // An int, so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        // A line is stored when its line feed arrives: an empty line becomes an empty entry, and
        // text after the last line feed is not kept.
        run.lines.push_back(line);
        line.clear();
    }
    const int status = ::pclose(pipe);
    // Exit codes run from 0 to 255, so -1 cannot be mistaken for one.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// "NAME:LINE: ошибка" of "NAME:LINE: ошибка: текст".
std::string placeOf(const std::string& line)
{
    for (const char* kind : {": ошибка: ", ": предупреждение: "}) {
        const auto at = line.find(kind);
        // Sizes are in bytes, two for each Cyrillic letter: in "bad.txt:1: ошибка: текст" the mark
        // begins at 9 and takes 16, so 9 + 16 - 2 = 23 bytes are kept, which drops the closing ":
        // ".
        if (at != std::string::npos)
            return line.substr(0, at + std::string(kind).size() - 2);
    }
    // A line with neither severity gets a prefix that placeFor does not build, so it cannot pass
    // for an expected problem; the table test also uses the prefix to recognise the outline.
    return "(no problem) " + line;
}

// Where and of what severity the report prints `expected` for the file `name`.
std::string placeFor(const std::string& name, const testing_support::Expected& expected)
{
    return name + (expected.line ? ":" + std::to_string(expected.line) : "") + ": "
           + std::string(check::severityWord(check::severityOf(expected.id)));
}

class CheckerProgramTable : public testing_support::FixtureFileTest {};

TEST_P(CheckerProgramTable, PrintsEachProblemInPlaceAndTheOutlineLast)
{
    const Fixture& fixture = GetParam();
    const ProgramRun run = runProgram(dir.path().string(), "--check '" + fixture.name + "'");

    ASSERT_FALSE(run.lines.empty());
    // One line for each problem plus the outline. This has to be an ASSERT: the loop below indexes
    // run.lines by the number of problems and would run past its end if lines were missing.
    ASSERT_EQ(run.lines.size(), fixture.problems.size() + 1) << testing::PrintToString(run.lines);
    for (std::size_t i = 0; i < fixture.problems.size(); ++i)
        EXPECT_EQ(placeOf(run.lines[i]), placeFor(fixture.name, fixture.problems[i]));
    // rfind from position 0 can match only at the very start, so this asks whether the line begins
    // with the file's name.
    EXPECT_EQ(run.lines.back().rfind(fixture.name + ": ", 0), 0u) << run.lines.back();
    // The last line must carry no severity, or a further problem printed in the outline's place
    // would go unnoticed.
    EXPECT_EQ(placeOf(run.lines.back()).rfind("(no problem)", 0), 0u) << run.lines.back();
    EXPECT_EQ(run.status, fixture.status);
}

ZNANIMETR_ON_EVERY_FIXTURE(CheckerProgramTable);

TEST(CheckerProgram, ExamplesHaveNothingToReport)
{
    for (const std::string& path : testing_support::exampleTests()) {
        // Run from the root folder, so the example paths have to be absolute; the program prints a
        // path just as it was given.
        const ProgramRun run = runProgram("/", "--check '" + path + "'");
        EXPECT_EQ(run.status, 0) << path;
        ASSERT_EQ(run.lines.size(), 1u) << testing::PrintToString(run.lines);
        EXPECT_EQ(run.lines[0].rfind(path + ": ", 0), 0u) << run.lines[0];
    }
}

TEST(CheckerProgram, ExamplesOutlineTheirGrades)
{
    const ProgramRun run = runProgram(ZNANIMETR_EXAMPLES, "--check geografiya.txt matematika.txt");
    EXPECT_EQ(run.status, 0);
    // Three questions asked leave only four possible results, 0 to 3 right, so five grades can't
    // all be reached and the outline gives advice; ten leave eleven results, and all five grades
    // appear.
    EXPECT_EQ(
        run.lines,
        (std::vector<std::string>{
            "geografiya.txt: 5 вопросов, задаются 3; оценки по числу правильных ответов: 5 — за 3, "
            "3 — за 2, 1 — за 0–1; при 3 заданных вопросах оценки 4 и 2 получить нельзя: их не даёт ни одно "
            "число правильных ответов; чтобы можно было получить любую оценку, задавайте не меньше 7 вопросов "
            "(число в строке 2), а для этого в тесте должно быть хотя бы 8 вопросов: добавьте вопросы",
            "matematika.txt: 20 вопросов, задаются 10; оценки по числу правильных ответов: 5 — за 9–10, "
            "4 — за 7–8, 3 — за 5–6, 2 — за 3–4, 1 — за 0–2"}));
}

TEST(CheckerProgram, OneBrokenFileAmongGoodOnesGivesOne)
{
    testing_support::TempDir dir;
    testing_support::writeBytes(dir.file("good.txt"), checkerFixtures().front().bytes);
    testing_support::writeBytes(dir.file("bad.txt"), "x\r\n");
    const ProgramRun run = runProgram(dir.path().string(), "--check good.txt bad.txt good.txt");
    EXPECT_EQ(run.status, 1);
    // Each file ends with one line of its own, so four lines are two for the good file, named
    // twice, and two for bad.txt: its error and its last line. That holds only while the first
    // fixture has no problems.
    ASSERT_EQ(run.lines.size(), 4u) << testing::PrintToString(run.lines);
    EXPECT_EQ(placeOf(run.lines[1]), "bad.txt:1: ошибка");
}

// A character Windows-1251 lacks in a file read as UTF-8 is named on its own line, and the
// last line says how the file was read.
TEST(CheckerProgram, NamesACharacterWindows1251LacksAndSaysTheFileWasUtf8)
{
    testing_support::TempDir dir;
    testing_support::writeBytes(dir.file("tick.txt"),
                                "2\n1\nВерно ли ✓ и ✓?\nДа\nНет\nНе знаю\nИногда\nQ\nA\nB\nC\nD\n");
    const ProgramRun run = runProgram(dir.path().string(), "--check tick.txt");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u) << testing::PrintToString(run.lines);
    EXPECT_EQ(run.lines[0],
              "tick.txt:3: предупреждение: знака «✓» (U+2713) нет в Windows-1251: ученики увидят "
              "вместо него «?»; замените его");
    EXPECT_TRUE(run.lines[1].ends_with("; файл прочитан как UTF-8")) << run.lines[1];
}

// A test of formulas saved in UTF-8 is read byte for byte: the warning shows its first line
// as the pupil will see it, and how to save the file in Windows-1251.
TEST(CheckerProgram, ShowsAUtf8TestWithoutRussianAsThePupilWillSeeIt)
{
    testing_support::TempDir dir;
    testing_support::writeBytes(dir.file("formulas.txt"),
                                "2 вопроса\n1\nsin 30° = ?\n1/2\n√3/2\n1\n0\nQ\nA\nB\nC\nD\n");
    const ProgramRun run = runProgram(dir.path().string(), "--check formulas.txt");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u) << testing::PrintToString(run.lines);
    EXPECT_EQ(run.lines[0],
              "formulas.txt:3: предупреждение: похоже, файл сохранён в UTF-8: в его вопросах и "
              "ответах нет русских слов, поэтому он читается как Windows-1251, и ученик увидит "
              "«sin 30В° = ?» вместо «sin 30° = ?» (и ещё 1 строка); сохраните файл в "
              "Windows-1251, например так: iconv -f UTF-8 -t WINDOWS-1251 тест-utf8.txt > "
              "тест.txt; если файл уже в Windows-1251 и так и задумано, менять ничего не нужно");
    EXPECT_FALSE(run.lines[1].ends_with("; файл прочитан как UTF-8")) << run.lines[1];
}

// Files of zero bytes, of holes or of lines that never end: the checker reads no more of them
// than it needs and says what they are. Five seconds of CPU time stand far above what a check
// takes and far below a full read of 200 GiB.
TEST(CheckerProgram, FilesOfHolesOrEndlessLinesAreCheckedAtOnce)
{
    // A file to build and the whole output expected for it. `bytes` is a std::string because some
    // cases hold zero bytes, which would end a plain literal early; such a literal needs its
    // length given, as the 7 of blanks-zero.txt.
    struct Case {
        const char* name;
        std::string bytes;
        // The file is then made this long with holes (0: left as written).
        off_t size;
        std::vector<std::string> lines;
    };
    const std::string notText =
        ": ошибка: байт 0x00 не бывает в тексте ни в Windows-1251, ни в UTF-8: это не текстовый "
        "файл или он испорчен; сохраните тест заново как текст в Windows-1251";
    // Two limits are told apart. A line with no end within 16777216 bytes stops the reading, as
    // the 100 MiB question does; the 2 MiB answer is over 1048576 bytes but ends before that, so
    // its exact length, 2097152, is reported. The line number is part of this text, so it suits
    // only cases whose endless line is the third.
    const std::string endless =
        ":3: ошибка: строка не кончается и через 16777216 байт: столько текста не покажет ни "
        "одно поле окна, и дальше проверка файл не читает; похоже, это не текстовый файл или "
        "он испорчен; сохраните тест заново как текст";
    const std::string oneQuestion =
        ": 1 вопрос, не задаётся ни одного; оценки по числу правильных ответов: 1 — за 0; "
        "когда не задаётся ни одного вопроса, оценка всегда 1; чтобы можно было получить "
        "любую оценку, задавайте не меньше 7 вопросов (число в строке 2), а для этого в "
        "тесте должно быть хотя бы 8 вопросов: добавьте вопросы; исправьте ошибки";
    // The outline goes by the numbers in the first two lines, here 2 and 1, even though the file
    // holds no complete question.
    const std::string twoQuestions =
        ": 2 вопроса, задаётся 1; оценки по числу правильных ответов: 3 — за 1, 1 — за 0; "
        "при 1 заданном вопросе оценки 5, 4 и 2 получить нельзя: их не даёт ни одно "
        "число правильных ответов; чтобы можно было получить любую оценку, задавайте не "
        "меньше 7 вопросов (число в строке 2), а для этого в тесте должно быть хотя бы 8 "
        "вопросов: добавьте вопросы; исправьте ошибки";
    // Widened before the shift, since 200 << 30 does not fit in an int. The length is made of
    // holes, which take up next to no disk space.
    const off_t huge = off_t(200) << 30;
    // clang-format off
    const Case cases[] = {
        {"holes.txt", "", huge, {"holes.txt:1" + notText, "holes.txt: программа не загрузит этот тест"}},
        {"zeros.txt", std::string(1 << 20, '\0'), 0, {"zeros.txt:1" + notText, "zeros.txt: программа не загрузит этот тест"}},
        {"blanks-zero.txt", std::string("  \r\n\t\n\0", 7), 0, {"blanks-zero.txt:3" + notText, "blanks-zero.txt: программа не загрузит этот тест"}},
        {"count-holes.txt", "2", huge,
         {"count-holes.txt:1: ошибка: в строке 1 указано 2 вопроса, а полных вопросов в файле нет: недостающие будут "
          "показаны пустыми и всё равно войдут в оценку; добавьте вопросы или исправьте число",
          "count-holes.txt: 2 вопроса, не задаётся ни одного; оценки по числу правильных ответов: 1 — за 0; когда не "
          "задаётся ни одного вопроса, оценка всегда 1; чтобы можно было получить любую оценку, задавайте не меньше 7 "
          "вопросов (число в строке 1), а для этого в тесте должно быть хотя бы 8 вопросов: добавьте вопросы; "
          "исправьте ошибки"}},
        {"line-of-holes.txt", "2\n1\n", huge, {"line-of-holes.txt" + endless, "line-of-holes.txt" + twoQuestions}},
        {"long-question.txt", "1\n0\n" + std::string(100 << 20, 'a') + "?\nb\nc\nd\ne\n", 0,
         {"long-question.txt" + endless, "long-question.txt" + oneQuestion}},
        {"long-answer.txt", "1\n0\nQ?\n" + std::string(2 << 20, 'a') + "\nb\nc\nd\n", 0,
         {"long-answer.txt:4: ошибка: в строке 2097152 байта: столько текста не покажет ни одно поле окна, и строк "
          "длиннее 1048576 байт проверка не разбирает; похоже, это не текстовый файл или он испорчен; сохраните "
          "тест заново как текст",
          "long-answer.txt" + oneQuestion}},
    };
    // clang-format on
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        testing_support::writeBytes(path, c.bytes);
        if (c.size != 0) {
            // Lengthening comes after the bytes are written, so the hole follows them and reads as
            // zero bytes.
            ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
        }
        const ProgramRun run = runProgram(dir.path().string(), std::string("--check ") + c.name, 5);
        // (killed, status -1, when the check takes too long)
        EXPECT_EQ(run.status, 1);
        // Whole texts are compared here, not just places, so a change of wording in the program
        // has to be repeated above.
        EXPECT_EQ(run.lines, c.lines);
        std::filesystem::remove(path);
    }
}

// One command line and what it must give. firstLine may come from standard output or standard
// error, as runProgram merges them.
struct Usage {
    const char* arguments;
    int status;
    const char* firstLine;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Usage;
// failures then show the command line instead of raw bytes.
void PrintTo(const Usage& usage, std::ostream* out)
{
    *out << usage.arguments;
}

class CheckerUsage : public testing::TestWithParam<Usage> {};

TEST_P(CheckerUsage, AnswersAsAGnuProgram)
{
    // The cases that name a missing file rely on the root folder having no "-x.txt" or "--help".
    const ProgramRun run = runProgram("/", GetParam().arguments);
    // The cases tell 1, a file that fails the check, from 2, a command line that cannot be carried
    // out.
    EXPECT_EQ(run.status, GetParam().status);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines[0], GetParam().firstLine);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(CommandLine, CheckerUsage, testing::Values(
    Usage{"--version", 0, "znanimetr 1.0"},
    Usage{"--help", 0, "Знаниметр: тесты с выбором ответа и оценкой по пятибалльной шкале."},
    Usage{"--check", 2, "znanimetr: --check: не указан файл теста"},
    Usage{"--check --strict x.txt", 2, "znanimetr: --check: неизвестный параметр «--strict»"},
    Usage{"--frobnicate", 2, "znanimetr: неизвестный параметр «--frobnicate»"},
    Usage{"--check -- -x.txt", 1, "-x.txt: ошибка: нет такого файла"},
    Usage{"--check x.txt --version", 0, "znanimetr 1.0"},
    Usage{"--check -- --help", 1, "--help: ошибка: нет такого файла"}));
// clang-format on

TEST(CheckerProgram, HelpListsEveryWayToStart)
{
    const ProgramRun run = runProgram("/", "--help");
    std::string text;
    for (const std::string& line : run.lines)
        text += line + "\n";
    // The search is literal, so brackets and dots stand for themselves. An option added to the
    // program is not noticed here until it is listed too.
    for (const char* option : {"--check ФАЙЛ...", "--check-window [ФАЙЛ...]", "--journal ПАПКА",
                               "--journal-window", "--launcher ТЕСТ ПАПКА", "--help", "--version"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

TEST(CheckerProgram, AnUnwritableOutputIsAFailure)
{
    // Writes to /dev/full fail with ENOSPC. Standard error is sent there as well, so no lines come
    // back and the status is all that can be checked.
    const ProgramRun run = runProgram(ZNANIMETR_EXAMPLES, "--check geografiya.txt >/dev/full");
    EXPECT_EQ(run.status, 2);
}

} // namespace
