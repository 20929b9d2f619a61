// The class journal over a generated folder of results files, against `cat` of the same
// files: how long the journal takes beyond reading the bytes, that it grows linearly, and
// which part takes the time.
#include "journal/CsvWriter.h"
#include "journal/HtmlWriter.h"
#include "journal/MakeJournal.h"
#include "journal/TestQuestions.h"
#include "journal/XlsxWriter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The test holds kQuestions questions, and each pupil is asked kAsked of them.
constexpr int kQuestions = 20;
constexpr int kAsked = 10;

// The test file and the results files take their questions from here, so the texts match exactly
// when the journal looks them up.
std::string question(int i)
{
    return "Question number " + std::to_string(i) + " of the test, long enough to be realistic?";
}

fs::path benchRoot()
{
    return fs::temp_directory_path() / "znanimetr-journal-bench";
}

// A folder of `pupils` results files (a tenth of them ended early) and the test they came
// from, made once per size.
const fs::path& classFolder(int pupils)
{
    // Kept for the whole process, so benchmarks of one size share a folder. A std::map never moves
    // its elements, which keeps the returned references good as sizes are added.
    static std::map<int, fs::path> made;
    if (const auto found = made.find(pupils); found != made.end())
        return found->second;
    const fs::path folder = benchRoot() / std::to_string(pupils);
    // Clears what an earlier run left, since nothing deletes the folder at the end.
    fs::remove_all(folder);
    fs::create_directories(folder / "results");
    std::ofstream test(folder / "test.txt", std::ios::binary);
    test << kQuestions << "\r\n" << kAsked << "\r\n";
    for (int i = 1; i <= kQuestions; ++i)
        test << question(i) << "\r\nThe right answer\r\nA wrong answer\r\nAnother\r\nThe last\r\n";
    for (int pupil = 0; pupil < pupils; ++pupil) {
        std::ofstream out(folder / "results" / ("Pupil number " + std::to_string(pupil)), std::ios::binary);
        out << kAsked << "\r\n";
        int right = 0;
        for (int k = 0; k < kAsked; ++k) {
            // Every third answer is wrong, shifted by pupil: pupil 0 misses k = 0, 3, 6 and 9 and
            // has 6 right, pupil 1 misses 2, 5 and 8 and has 7.
            const bool isRight = (pupil + k) % 3 != 0;
            right += isRight ? 1 : 0;
            // Ten questions in a row, starting 7 further on for each pupil and wrapping round:
            // pupil 1 gets 8 to 17, pupil 2 gets 15 to 20 and then 1 to 4. As kAsked is below
            // kQuestions, no pupil meets a question twice.
            out << question((pupil * 7 + k) % kQuestions + 1) << "\r\n"
                << (isRight ? "The right answer" : "A wrong answer") << "\r\n";
        }
        // Pupils 0, 10, 20 and so on get no closing lines, which is 100 files of 1000.
        if (pupil % 10 != 0)
            out << "\xCA\xEE\xEB\xE8\xF7\xE5\xF1\xF2\xE2\xEE \xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xFB\xF5 "
                   "\xEE\xF2\xE2\xE5\xF2\xEE\xE2\r\n"
                << right << "\r\n\xC2\xE0\xF8\xE0 \xEE\xF6\xE5\xED\xEA\xE0\r\n4\r\n";
    }
    return made.emplace(pupils, folder).first->second;
}

void BM_Journal(benchmark::State& state)
{
    const fs::path& folder = classFolder(static_cast<int>(state.range(0)));
    journal::JournalRequest request;
    request.folder = (folder / "results").string();
    request.testFile = (folder / "test.txt").string();
    // The output base lies beside `results`, not in it, so nothing written there is read as a
    // pupil's file on the next iteration.
    request.outputBase = (folder / "journal").string();
    for (auto _ : state) {
        const auto made = journal::makeJournal(request, {});
        benchmark::DoNotOptimize(made.journal.pupils.size());
    }
    // The number of pupils is the N to which Complexity(oN) in classSizes fits the times.
    state.SetComplexityN(state.range(0));
}
// Class sizes from a year's to a decade's results.
void classSizes(benchmark::internal::Benchmark* benchmark)
{
    for (const int pupils : {1000, 2000, 4000, 8000, 10000})
        benchmark->Arg(pupils);
    // Wall-clock time, because the work of `cat` is done in a child process, whose processor time
    // is not this one's.
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);
}
BENCHMARK(BM_Journal)->Apply(classSizes);

// Where the time goes: the files read and the journal made of them, then each output alone.
void BM_ReadAndBuild(benchmark::State& state)
{
    const fs::path& folder = classFolder(static_cast<int>(state.range(0)));
    // The test is read once, outside the loop, so the time is that of the results files and the
    // journal alone.
    const auto test = journal::readTestQuestions((folder / "test.txt").string());
    for (auto _ : state) {
        auto journal = journal::buildJournal(journal::readFolder((folder / "results").string(), {}, {}),
                                             &test.questions, test.asked);
        benchmark::DoNotOptimize(journal.pupils.size());
    }
}
BENCHMARK(BM_ReadAndBuild)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Builds a journal on first use and keeps it for each pair of size and `withTest`. The callers
// fetch it before their loops, so building is never part of their times.
const journal::ClassJournal& builtJournal(int pupils, bool withTest = true)
{
    static std::map<std::pair<int, bool>, journal::ClassJournal> built;
    if (const auto found = built.find({pupils, withTest}); found != built.end())
        return found->second;
    const fs::path& folder = classFolder(pupils);
    const auto test = journal::readTestQuestions((folder / "test.txt").string());
    auto files = journal::readFolder((folder / "results").string(), {}, {});
    return built
        .emplace(std::pair(pupils, withTest),
                 withTest ? journal::buildJournal(std::move(files), &test.questions, test.asked)
                          : journal::buildJournal(std::move(files), nullptr))
        .first->second;
}

void BM_Workbook(benchmark::State& state)
{
    const auto& journal = builtJournal(static_cast<int>(state.range(0)));
    const std::string path = (classFolder(static_cast<int>(state.range(0))) / "workbook.xlsx").string();
    for (auto _ : state) {
        // An empty return value means the workbook was written.
        if (!journal::writeJournalXlsx(journal, true, path).empty())
            state.SkipWithError("the workbook was not written");
    }
}
BENCHMARK(BM_Workbook)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Without the test: «Ответы» by the questions as first met, looked up by their texts.
void BM_WorkbookWithoutTest(benchmark::State& state)
{
    // The false here goes with the false given to writeJournalXlsx below: the journal was built
    // without the test's questions.
    const auto& journal = builtJournal(static_cast<int>(state.range(0)), false);
    const std::string path =
        (classFolder(static_cast<int>(state.range(0))) / "workbook-without-test.xlsx").string();
    for (auto _ : state) {
        if (!journal::writeJournalXlsx(journal, false, path).empty())
            state.SkipWithError("the workbook was not written");
    }
}
BENCHMARK(BM_WorkbookWithoutTest)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageAndCsv(benchmark::State& state)
{
    const auto& journal = builtJournal(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::string page = journal::journalHtml(
            journal, {"results", "test.txt", "01.01.2026 10:00", "journal.xlsx"});
        const std::string csv = journal::journalCsv(journal);
        // Page and CSV are made in memory only; using both sizes keeps the compiler from dropping
        // either.
        benchmark::DoNotOptimize(page.size() + csv.size());
    }
}
BENCHMARK(BM_PageAndCsv)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: `cat` of every results file to /dev/null.
void BM_CatOfTheSameFiles(benchmark::State& state)
{
    const fs::path& folder = classFolder(static_cast<int>(state.range(0)));
    // The first argument is the program's own name. All paths go on one command line: with /tmp as
    // the temporary folder, 10000 of them at about 60 bytes come to some 600 KB, which must fit
    // the system's limit.
    std::vector<std::string> arguments{"cat"};
    for (const auto& entry : fs::directory_iterator(folder / "results"))
        arguments.push_back(entry.path().string());
    // The pointers lead into the strings of `arguments`, so they are taken only once that vector
    // is complete; growing it later could move the strings. The extra place is for the null
    // pointer that ends the list.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cat cannot be started");
            break;
        }
        // The wait is inside the timed loop, so each iteration runs from starting `cat` to its
        // exit, the cost of a new process included.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CatOfTheSameFiles)->Apply(classSizes);

} // namespace
