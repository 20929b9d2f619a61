// A question's round trip through the exam helper: `next` sent and the question read back
// over the socket pair, against the quiz core's advance in this process. The helper is the
// tests' copy over the tests' store (made here; root only). The helper's peak memory over a
// whole quiz of 99 questions is printed at the end.
#include "exam/ExamPaths.h"
#include "exam/protocol/Channel.h"
#include "exam/protocol/Codec.h"
#include "quiz/core/QuizCore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace proto = exam::protocol;

// The process id keeps runs going on at the same time apart and lets removeStoreEntries delete
// this run's entries alone. kClass and kTest hold the same text, which is no clash: one names a
// folder under /results, the other a file under /tests.
const std::string kClass = "bench-" + std::to_string(::getpid());
const std::string kTest = "bench-" + std::to_string(::getpid());

// Both benchmarks load these same bytes, so their times can be compared. The first line counts the
// blocks and the second the questions to ask, 99 of 100; each block is a question and four
// answers, the right one first.
std::string testBytes()
{
    std::string bytes = "100\r\n99\r\n";
    for (int i = 1; i <= 100; ++i) {
        bytes += "Question number " + std::to_string(i) + " of the test, long enough to be realistic?\r\n";
        bytes += "The right answer\r\nA wrong answer\r\nAnother wrong answer\r\nThe last wrong answer\r\n";
    }
    return bytes;
}

// The tests' store with this run's class and test; false when it cannot be made.
bool makeStore()
{
    if (::geteuid() != 0)
        return false;
    const exam::ExamPaths& paths = exam::compiledExamPaths();
    // groupadd runs only when the lookup finds no group. Any failure returns here, because the
    // next line reads the group entry without a check of its own.
    if (!::getgrnam(paths.group.c_str()) && std::system(("groupadd -f " + paths.group).c_str()) != 0)
        return false;
    const gid_t gid = ::getgrnam(paths.group.c_str())->gr_gid;
    const std::string root = paths.defaultStore;
    std::filesystem::create_directories(root);
    ::chmod(std::filesystem::path(root).parent_path().c_str(), 0755);
    ::chmod(root.c_str(), 0755);
    // /results is listed as well as the class folder in it, since owner and mode are set only on
    // the folders named here. The leading 2 of mode 02770 is the set-group-ID bit: files made
    // inside take the folder's group.
    for (const std::string& sub :
         {std::string("/tests"), std::string("/results"), std::string("/running"), "/results/" + kClass}) {
        std::filesystem::create_directories(root + sub);
        ::chown((root + sub).c_str(), 0, gid);
        ::chmod((root + sub).c_str(), 02770);
    }
    // The stream is a temporary, closed at the end of this statement, so the test is written out
    // before a helper starts.
    std::ofstream(root + "/tests/" + kTest, std::ios::binary) << testBytes();
    return true;
}

// The entry under /running is named by class and user id: process 4242 run by user 0 removes
// "bench-4242.0". Errors are dropped, so an entry that was never made does no harm. The store's
// shared folders stay.
void removeStoreEntries()
{
    const std::string root = exam::compiledExamPaths().defaultStore;
    std::error_code ignored;
    std::filesystem::remove_all(root + "/results/" + kClass, ignored);
    std::filesystem::remove(root + "/tests/" + kTest, ignored);
    std::filesystem::remove(root + "/running/" + kClass + "." + std::to_string(::getuid()), ignored);
}

// The helper started over a socket pair, with an attempt loaded and ready for `next`.
class LiveHelper {
public:
    LiveHelper()
    {
        // Close-on-exec keeps both original descriptors out of the helper, which gets just the
        // copies on 0 and 1. If it inherited this side's end too, closing m_socket would not show
        // it the end of its input.
        int pair[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
        m_socket = pair[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
        char program[] = ZNANIMETR_EXAM_HELPER_FOR_TESTS;
        char* argv[] = {program, nullptr};
        char* envp[] = {nullptr};
        ::posix_spawn(&m_pid, program, &actions, nullptr, argv, envp);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        m_reader.emplace(m_socket);
        // The counter outlives each helper, so every attempt of the run has a new pupil name:
        // "pupil 1", then "pupil 2". The requests go in this order, and the first one refused
        // stops the chain and leaves `ok` false.
        static int attempt = 0;
        ok = ask(proto::ClassRequest{kClass}) && ask(proto::TestRequest{kTest}) && ask(proto::DrawRequest{})
             && ask(proto::ResultsRequest{"pupil " + std::to_string(++attempt)});
    }
    // Closes the socket before waiting, as the wait lasts until the helper exits. The wait also
    // adds the helper to the children that getrusage counts.
    ~LiveHelper()
    {
        ::close(m_socket);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }

    // One request, then one reply, in step. Each call overwrites `last`; a FailReply, or a receipt
    // other than a message, gives false.
    bool ask(const proto::Request& request)
    {
        proto::writeAll(m_socket, *proto::encodeRequest(request));
        last = m_reader->readReply();
        return last.receipt == proto::Receipt::Message
               && !std::holds_alternative<proto::FailReply>(last.message);
    }
    // Sends `next` with position 2; false past the last question.
    bool next()
    {
        if (!ask(proto::NextRequest{2}))
            return false;
        const auto* question = std::get_if<proto::QuestionReply>(&last.message);
        return question && !question->pastLast;
    }

    bool ok = false;
    proto::Received<proto::Reply> last;

private:
    int m_socket = -1;
    pid_t m_pid = -1;
    std::optional<proto::MessageReader> m_reader;
};

void BM_NextThroughTheHelper(benchmark::State& state)
{
    if (!makeStore()) {
        state.SkipWithError("the tests' store needs root");
        return;
    }
    // Held by pointer so that a used-up helper can be replaced inside the loop.
    auto helper = std::make_unique<LiveHelper>();
    for (auto _ : state) {
        // The call that runs past the last question is timed like the others; only the change of
        // helper after it is left out.
        if (!helper->next()) {
            state.PauseTiming();
            // The old attempt's lock goes with its helper first.
            helper.reset();
            helper = std::make_unique<LiveHelper>();
            state.ResumeTiming();
            if (!helper->ok) {
                state.SkipWithError("the helper refused the attempt");
                break;
            }
        }
    }
    // The helper must have ended before its files are removed, also when the loop was left early.
    helper.reset();
    removeStoreEntries();
}
BENCHMARK(BM_NextThroughTheHelper);

void BM_AdvanceInProcess(benchmark::State& state)
{
    const std::string folder = std::filesystem::temp_directory_path() / ("znanimetr-bench-" + kTest);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/test", std::ios::binary) << testBytes();
    // The same four steps as the helper's set-up: name the test, open it, draw the questions,
    // create the results.
    auto load = [&] {
        auto core = std::make_unique<quiz::QuizCore>();
        core->start(folder + "/test");
        core->openTest();
        core->drawQuestions();
        core->createResults(folder + "/results");
        return core;
    };
    auto core = load();
    for (auto _ : state) {
        core->choose(2);
        if (core->advance().pastLast) {
            state.PauseTiming();
            // The old core goes before its results file is deleted, and the file before load()
            // creates it again under the same name.
            core.reset();
            std::filesystem::remove_all(folder + "/results");
            core = load();
            state.ResumeTiming();
        }
    }
    core.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AdvanceInProcess);

// A whole quiz through one helper; its peak resident memory as the kernel counts it.
void printHelperPeakMemory()
{
    if (!makeStore())
        return;
    {
        // The inner block ends the helper before getrusage is called, since RUSAGE_CHILDREN covers
        // only children already waited for.
        LiveHelper helper;
        while (helper.next()) {
        }
        helper.ask(proto::GradeRequest{});
        helper.ask(proto::SummaryRequest{});
        helper.ask(proto::CloseRequest{});
    }
    removeStoreEntries();
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("helper peak memory over a whole quiz of 99 questions: %ld KiB (largest child's maxrss)\n",
                usage.ru_maxrss);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printHelperPeakMemory();
    return 0;
}
