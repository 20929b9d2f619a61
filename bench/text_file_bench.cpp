// Reading a test and writing a results file through the runtime's text files, against a
// plain read(2) of the same bytes.
#include "runtime/TextFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string tempPath(const char* name)
{
    return std::string(P_tmpdir) + "/znanimetr-bench-" + name;
}

// A test file of `total` blocks; the first answer of block 1 is `longAnswer` bytes long.
std::string writeTest(const char* name, int total, std::size_t longAnswer)
{
    const std::string path = tempPath(name);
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

// What loading does with the file: two counts, then a question and four answers per block.
void readTest(const std::string& path)
{
    runtime::TextFile file;
    file.assign(path);
    file.reset();
    const int total = file.readInteger();
    file.skipLine();
    file.readInteger();
    file.skipLine();
    for (int i = 0; i < total * 5; ++i) {
        std::string_view text = file.readString();
        benchmark::DoNotOptimize(text);
        file.skipLine();
    }
    file.close();
}

void plainRead(const std::string& path)
{
    static char buffer[64 * 1024];
    const int fd = ::open(path.c_str(), O_RDONLY);
    while (::read(fd, buffer, sizeof buffer) > 0)
        benchmark::ClobberMemory();
    ::close(fd);
}

// The same bytes into one string, as a program must that keeps a whole line in memory.
void plainReadIntoString(const std::string& path)
{
    std::string bytes(fileSize(path), '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t done = 0;
    for (ssize_t count; (count = ::read(fd, bytes.data() + done, bytes.size() - done)) > 0;)
        done += static_cast<std::size_t>(count);
    ::close(fd);
    benchmark::DoNotOptimize(bytes);
}

template <void (*Read)(const std::string&)>
void readFile(benchmark::State& state, const char* name, int total, std::size_t longAnswer)
{
    const std::string path = writeTest(name, total, longAnswer);
    for (auto _ : state)
        Read(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
    std::remove(path.c_str());
}

void BM_Load100Questions(benchmark::State& state)
{
    readFile<readTest>(state, "100.txt", 100, 0);
}
void BM_PlainRead100Questions(benchmark::State& state)
{
    readFile<plainRead>(state, "100-plain.txt", 100, 0);
}
// One answer of 16, 32 or 64 MiB: the time grows with the size, no faster.
void BM_LoadWithLongAnswer(benchmark::State& state)
{
    const auto mebibytes = static_cast<std::size_t>(state.range(0));
    readFile<readTest>(state, "long.txt", 2, mebibytes << 20);
    state.SetComplexityN(state.range(0));
}
void BM_PlainReadWith64MiBAnswer(benchmark::State& state)
{
    readFile<plainRead>(state, "64m-plain.txt", 2, std::size_t(64) << 20);
}

void BM_PlainReadIntoStringWith64MiBAnswer(benchmark::State& state)
{
    readFile<plainReadIntoString>(state, "64m-string.txt", 2, std::size_t(64) << 20);
}

// A whole results file of 99 questions: the count, two lines per question, the summary.
void BM_WriteResults(benchmark::State& state)
{
    const std::string path = tempPath("results");
    const std::string question = "Question number 42 of the test, long enough to be realistic?";
    const std::string answer = "The right answer";
    for (auto _ : state) {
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
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize(path)));
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_Load100Questions);
BENCHMARK(BM_PlainRead100Questions);
BENCHMARK(BM_LoadWithLongAnswer)->Arg(16)->Arg(32)->Arg(64)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadWith64MiBAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadIntoStringWith64MiBAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteResults);
