// Reading a test and writing a results file through the runtime's text files. Each figure
// of reading is printed at the end beside its yardstick from the same run: open, read(2)
// into memory and close of the same file.
// Run as it is, with the default allocator: the figures are those a user meets. The long
// answers' figures say how much of the process was in huge pages.
#include "quiz/core/TestFormat.h"
#include "runtime/TextFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string tempPath(const std::string& name)
{
    return std::string(P_tmpdir) + "/znanimetr-bench-" + std::to_string(::getpid()) + "-" + name;
}

// A test file of `total` blocks; the first answer of block 1 is `longAnswer` bytes long.
std::string writeTest(const std::string& name, int total, std::size_t longAnswer)
{
    std::string path = tempPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << total << "\r\n" << total - 1 << "\r\n";
    for (int i = 1; i <= total; ++i) {
        out << "Question number " << i << " of the test, long enough to be realistic?\r\n";
        out << (i == 1 && longAnswer ? std::string(longAnswer, 'a') : "The right answer") << "\r\n";
        out << "A wrong answer\r\nAnother wrong answer\r\nThe last wrong answer\r\n";
    }
    return path;
}

std::size_t fileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<std::size_t>(in.tellg());
}

// The huge pages the process holds now, in KiB.
long anonHugePagesKiB()
{
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string key; in >> key;) {
        long value = 0;
        if (key == "AnonHugePages:" && in >> value)
            return value;
    }
    return 0;
}

// What loading does with the file: two counts, then the blocks read at once, a question and
// four answers per block, each text kept as the quiz keeps it. With `sampleHugePages`,
// returns the huge pages the process holds while the test is open, else 0.
long loadTest(const std::string& path, bool sampleHugePages)
{
    runtime::TextFile file;
    file.assign(path);
    file.reset();
    const std::int32_t total = quiz::readCount(file).value;
    quiz::readCount(file);
    quiz::bufferBlocks(file, total);
    for (std::int32_t i = 0; i < total; ++i) {
        const quiz::Block block = quiz::readBlock(file);
        benchmark::DoNotOptimize(block);
    }
    const long hugePages = sampleHugePages ? anonHugePagesKiB() : 0;
    file.close();
    return hugePages;
}

// The yardstick: open, the file's bytes into memory of its size (fstat; a last read sees
// the end), close.
void readBytes(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    ::fstat(fd, &status);
    const auto size = static_cast<std::size_t>(status.st_size);
    const auto bytes = std::make_unique_for_overwrite<char[]>(size + 1);
    std::size_t done = 0;
    for (ssize_t count; (count = ::read(fd, bytes.get() + done, size + 1 - done)) > 0;)
        done += static_cast<std::size_t>(count);
    ::close(fd);
    benchmark::DoNotOptimize(bytes.get());
}

void setBytes(benchmark::State& state, const std::string& path)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
}

void BM_LoadTest100(benchmark::State& state)
{
    const std::string path = writeTest("100.txt", 100, 0);
    for (auto _ : state)
        loadTest(path, false);
    setBytes(state, path);
    std::remove(path.c_str());
}
// The same test followed by 200 GiB of holes: loading reads the blocks and a bounded
// amount ahead, never the holes.
void BM_LoadTest100FollowedByHoles(benchmark::State& state)
{
    const std::string path = writeTest("100-holes.txt", 100, 0);
    if (::truncate(path.c_str(), off_t(200) << 30) != 0) {
        state.SkipWithError("the file system holds no file of 200 GiB");
        std::remove(path.c_str());
        return;
    }
    for (auto _ : state)
        loadTest(path, false);
    std::remove(path.c_str());
}
void BM_ReadBytes100(benchmark::State& state)
{
    const std::string path = writeTest("100-bytes.txt", 100, 0);
    for (auto _ : state)
        readBytes(path);
    setBytes(state, path);
    std::remove(path.c_str());
}

std::size_t mebibytes(const benchmark::State& state)
{
    return static_cast<std::size_t>(state.range(0)) << 20;
}

// One answer of 16, 32 or 64 MiB. The counter HugeMiB: how much of the process was in huge
// pages while such a test was open (sampled once, after the timed runs).
void BM_LoadLongAnswer(benchmark::State& state)
{
    const std::string path = writeTest("long.txt", 2, mebibytes(state));
    for (auto _ : state)
        loadTest(path, false);
    setBytes(state, path);
    state.counters["HugeMiB"] = static_cast<double>(loadTest(path, true)) / 1024;
    std::remove(path.c_str());
}
void BM_ReadBytesLongAnswer(benchmark::State& state)
{
    const std::string path = writeTest("long-bytes.txt", 2, mebibytes(state));
    for (auto _ : state)
        readBytes(path);
    setBytes(state, path);
    std::remove(path.c_str());
}

// Writes a whole results file of 99 questions at `path`: the count, two lines per
// question, the summary.
void writeResults(const std::string& path)
{
    const std::string question = "Question number 42 of the test, long enough to be realistic?";
    const std::string answer = "The right answer";
    runtime::TextFile file;
    file.assign(path);
    file.rewrite();
    file.write(99);
    file.writeLineEnd();
    for (int i = 0; i < 99; ++i) {
        file.write(question);
        file.writeLineEnd();
        file.write(answer);
        file.writeLineEnd();
    }
    file.write("Summary");
    file.writeLineEnd();
    file.close();
}

// A first attempt: the name is free (removed before each run).
void BM_WriteResults(benchmark::State& state)
{
    const std::string path = tempPath("results");
    for (auto _ : state) {
        std::remove(path.c_str());
        writeResults(path);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
    std::remove(path.c_str());
}

// A retake in a class folder of `range(0)` other files: the earlier file is moved to
// NAME.~1~ (removed again after each run, so that the folder keeps its size).
void BM_WriteResultsRetake(benchmark::State& state)
{
    const std::string folder = tempPath("class");
    ::mkdir(folder.c_str(), 0700);
    for (int i = 0; i < state.range(0); ++i)
        std::ofstream(folder + "/pupil " + std::to_string(i)) << "1\r\n";
    const std::string path = folder + "/retaking";
    writeResults(path);
    for (auto _ : state) {
        writeResults(path);
        std::remove((path + ".~1~").c_str());
    }
    for (int i = 0; i < state.range(0); ++i)
        std::remove((folder + "/pupil " + std::to_string(i)).c_str());
    std::remove(path.c_str());
    ::rmdir(folder.c_str());
}

// Passes every run to the reporter that --benchmark_format chose, whose output is all of
// stdout, and prints at the end each figure beside its yardstick: the median of repetitions
// when there are several, else the one run; only figures that ran. After the console table
// on stdout; with another format on stderr, so that stdout stays JSON or CSV.
class YardstickReporter : public benchmark::BenchmarkReporter {
public:
    struct Figure {
        double seconds = 0; // per iteration
        double bytesPerSecond = 0;
        double hugeMiB = -1;
    };

    bool ReportContext(const Context& context) override { return m_display->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        m_display->ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const std::string name = run.run_name.str();
            if (!median && (run.run_type != Run::RT_Iteration || m_medians.count(name)))
                continue;
            if (median)
                m_medians[name] = true;
            Figure& figure = m_figures[name];
            figure.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (const auto it = run.counters.find("bytes_per_second"); it != run.counters.end())
                figure.bytesPerSecond = it->second;
            if (const auto it = run.counters.find("HugeMiB"); it != run.counters.end())
                figure.hugeMiB = it->second;
        }
    }

    void Finalize() override
    {
        m_display->Finalize();
        std::FILE* out = dynamic_cast<benchmark::ConsoleReporter*>(m_display) ? stdout : stderr;
        std::fflush(stdout);
        bool header = false;
        for (const auto& [figureName, yardstickName] : kPairs) {
            const auto figure = m_figures.find(figureName);
            const auto yardstick = m_figures.find(yardstickName);
            if (figure == m_figures.end() || yardstick == m_figures.end())
                continue;
            if (!header)
                std::fprintf(out, "\n%-26s %12s %9s  %-28s %12s %9s %7s\n", "figure", "time", "GB/s",
                             "yardstick", "time", "GB/s", "ratio");
            header = true;
            const Figure& f = figure->second;
            const Figure& y = yardstick->second;
            std::fprintf(out, "%-26s %9.3f ms %9.2f  %-28s %9.3f ms %9.2f %7.2f", figureName, f.seconds * 1e3,
                         f.bytesPerSecond / 1e9, yardstickName, y.seconds * 1e3, y.bytesPerSecond / 1e9,
                         f.seconds / y.seconds);
            if (f.hugeMiB >= 0)
                std::fprintf(out, "   huge pages while open: %.0f MiB", f.hugeMiB);
            std::fprintf(out, "\n");
        }
        std::string perMiB;
        for (const int mebibytes : {16, 32, 64}) {
            const auto it = m_figures.find("BM_LoadLongAnswer/" + std::to_string(mebibytes));
            if (it == m_figures.end())
                continue;
            char text[48];
            std::snprintf(text, sizeof text, "%s%d MiB %.3f", perMiB.empty() ? "" : ", ", mebibytes,
                          it->second.seconds * 1e3 / mebibytes);
            perMiB += text;
        }
        if (!perMiB.empty())
            std::fprintf(out, "loading, ms per MiB: %s\n", perMiB.c_str());
        std::fflush(out);
    }

private:
    static constexpr std::pair<const char*, const char*> kPairs[] = {
        {"BM_LoadTest100", "BM_ReadBytes100"},
        {"BM_LoadLongAnswer/16", "BM_ReadBytesLongAnswer/16"},
        {"BM_LoadLongAnswer/32", "BM_ReadBytesLongAnswer/32"},
        {"BM_LoadLongAnswer/64", "BM_ReadBytesLongAnswer/64"},
    };
    // The library's own, made from --benchmark_format; it owns it.
    benchmark::BenchmarkReporter* m_display = benchmark::CreateDefaultDisplayReporter();
    std::map<std::string, Figure> m_figures;
    std::map<std::string, bool> m_medians;
};

} // namespace

BENCHMARK(BM_LoadTest100);
BENCHMARK(BM_ReadBytes100);
BENCHMARK(BM_LoadTest100FollowedByHoles);
BENCHMARK(BM_LoadLongAnswer)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytesLongAnswer)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteResults);
BENCHMARK(BM_WriteResultsRetake)->Arg(0)->Arg(10000);

// --no_huge_pages: the figures a kernel without transparent huge pages would give.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc > 1 && std::string_view(argv[argc - 1]) == "--no_huge_pages") {
        if (::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
            std::perror("prctl(PR_SET_THP_DISABLE)");
            return 1;
        }
        --argc;
    }
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    YardstickReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
