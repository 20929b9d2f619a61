// Arbitrary bytes as either side of the exam protocol: both decoders, and the helper's whole
// loop over a quiz core fed them as the window's lines. A decoded message must encode back to
// the bytes it came from; the helper must answer only well-formed replies and stop when the
// bytes end.
#include "exam/ExamStore.h"
#include "exam/helper/Attempt.h"
#include "exam/protocol/Channel.h"
#include "exam/protocol/Codec.h"
#include "runtime/Random.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

namespace proto = exam::protocol;

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// The bytes fed to the helper at most: more than one socket buffer would need a writer thread.
constexpr std::size_t kMaxHelperInput = 64 * 1024;

std::uint32_t fixedSeed()
{
    return 7;
}

// A store with class "c" and test "t" (the first bytes decide nothing about it), made once.
const exam::Store& fuzzStore()
{
    static const exam::Store store = [] {
        char pattern[] = "/tmp/znanimetr-exam-fuzz-XXXXXX";
        require(::mkdtemp(pattern) != nullptr, "mkdtemp");
        const std::filesystem::path root = pattern;
        for (const char* folder : {"tests", "results", "results/c", "running"})
            std::filesystem::create_directory(root / folder);
        FILE* test = std::fopen((root / "tests/t").c_str(), "wb");
        require(test != nullptr, "the test file");
        std::fputs("5\r\n3\r\nQ1\r\nA\r\nB\r\nC\r\nD\r\nQ2\r\nA\r\nB\r\nC\r\nD\r\nQ3\r\nA\r\nB\r\nC\r\nD\r\n"
                   "Q4\r\nA\r\nB\r\nC\r\nD\r\nQ5\r\nA\r\nB\r\nC\r\nD\r\n",
                   test);
        std::fclose(test);
        return exam::Store(root.string(), ::getegid());
    }();
    return store;
}

void checkRoundTrips(std::string_view bytes)
{
    const auto request = proto::decodeRequest(bytes);
    require(request.consumed <= proto::kMaxRequestLine, "a request within its bound");
    if (request.status == proto::Decoding::Complete)
        require(proto::encodeRequest(request.message) == bytes.substr(0, request.consumed),
                "a request's bytes");
    const auto reply = proto::decodeReply(bytes, 1 << 16);
    if (reply.status == proto::Decoding::Complete)
        require(proto::encodeReply(reply.message) == bytes.substr(0, reply.consumed), "a reply's bytes");
}

void runHelperLoop(std::string_view bytes)
{
    int toHelper[2];
    int fromHelper[2];
    require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, toHelper) == 0, "socketpair");
    require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fromHelper) == 0, "socketpair");
    require(proto::writeAll(toHelper[1], bytes), "the input written");
    ::close(toHelper[1]);

    std::thread window([&] {
        proto::MessageReader reader(fromHelper[1]);
        for (;;) {
            const auto received = reader.readReply();
            require(received.receipt != proto::Receipt::Malformed, "the helper's replies well-formed");
            if (received.receipt == proto::Receipt::Ended)
                return;
        }
    });
    const int cwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::variant<exam::Store, std::string> store = fuzzStore();
    const int status = exam::serveAttempt(toHelper[0], fromHelper[0], store);
    require(status == 0 || status == 1 || status == 3, "an exit status of the helper's");
    // The helper's working folder moves into the store; the fuzzer's stays where it was.
    require(::fchdir(cwd) == 0, "back to the working folder");
    ::close(cwd);
    ::close(toHelper[0]);
    ::close(fromHelper[0]);
    window.join();
    ::close(fromHelper[1]);
    // Results files and their backups would pile up over the runs.
    for (const auto& entry : std::filesystem::directory_iterator(fuzzStore().classDir("c")))
        std::filesystem::remove_all(entry.path());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    runtime::setSeedClock(fixedSeed);
    checkRoundTrips(bytes);
    if (size <= kMaxHelperInput)
        runHelperLoop(bytes);
    return 0;
}
