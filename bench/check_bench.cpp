// The checker on a test of 100 questions: reading, every rule, and each text laid out in its
// label's font, as `znanimetr --check` does after Qt has started. Also the same test followed
// by 200 GiB of holes, of which the checker reads only a bounded tail.
#include "check/TestChecker.h"
#include "runtime/Cp1251.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A test of `total` blocks in Windows-1251, with questions of a few lines and one-line
// answers, the size of real ones.
std::string writeTest(int total)
{
    std::string path = std::string(P_tmpdir) + "/znanimetr-check-bench.txt";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto line = [&](const std::string& utf8) { out << runtime::utf8ToCp1251(utf8) << "\r\n"; };
    out << total << "\r\n" << total - 1 << "\r\n";
    for (int i = 1; i <= total; ++i) {
        const std::string n = std::to_string(i);
        line("Вопрос " + n
             + ": какой из четырёх ответов ниже верен, если прочесть условие внимательно "
               "и вспомнить, что было на уроке? Выберите один ответ.");
        line("Правильный ответ " + n);
        line("Неправильный ответ " + n + ", первый");
        line("Неправильный ответ " + n + ", второй");
        line("Неправильный ответ " + n + ", третий");
    }
    return path;
}

// Checks `path` over and over. With `holes`, the file is first made 200 GiB long.
void checkOverAndOver(benchmark::State& state, const std::string& path, bool holes)
{
    if (holes && ::truncate(path.c_str(), off_t(200) << 30) != 0) {
        state.SkipWithError("the file system holds no file of 200 GiB");
        std::remove(path.c_str());
        return;
    }
    const check::LabelFit labels;
    for (auto _ : state) {
        check::TestReport report = check::checkTest(path, labels);
        if (report.hasError())
            state.SkipWithError("the benchmark's test has an error");
        benchmark::DoNotOptimize(report);
    }
    std::remove(path.c_str());
}

void BM_Check100Questions(benchmark::State& state)
{
    checkOverAndOver(state, writeTest(100), false);
}
BENCHMARK(BM_Check100Questions)->Unit(benchmark::kMillisecond);

void BM_Check100QuestionsFollowedByHoles(benchmark::State& state)
{
    checkOverAndOver(state, writeTest(100), true);
}
BENCHMARK(BM_Check100QuestionsFollowedByHoles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication gui(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
