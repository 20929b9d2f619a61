/*
 * Carries out the window's quiz steps by sending each as a request to a helper process and turning
 * the reply into a return value or an exception. The constructor checks and starts the helper on
 * one end of a socket pair; after that `exchange` is the one path by which requests go out and
 * replies come back. `start` and `choose` only store a value, which `openTest` and `advance` send
 * later. Replies a step does not expect end in `unexpected`, which separates errors of the quiz
 * from a broken exchange. The destructor closes the socket before it waits for the process.
 */
#include "exam/client/ExamSession.h"

#include "exam/ExamStore.h"
#include "exam/protocol/Codec.h"
#include "runtime/Cp1251.h"
#include "runtime/FileNames.h"
#include "runtime/IoError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace exam {
namespace {

namespace proto = exam::protocol;

[[noreturn]] void failWith(const std::string& utf8)
{
    throw HelperFailure(runtime::utf8ToCp1251(utf8));
}

// What a step's reply means when it is none the step expects.
[[noreturn]] void unexpected(const proto::Reply& reply)
{
    // `error` and `message` are ordinary outcomes of a step, so they keep the quiz core's
    // exception types and the window can try again. The message text is thrown as it came, since
    // it is already Windows-1251.
    if (const auto* error = std::get_if<proto::ErrorReply>(&reply))
        throw runtime::EInOutError(error->code);
    if (const auto* refusal = std::get_if<proto::MessageReply>(&reply))
        throw std::runtime_error(refusal->text);
    failWith("Программа экзамена ответила не по порядку обмена: попытка прервана");
}

} // namespace

std::optional<std::string> helperProblem(const ExamPaths& paths)
{
    const std::string helper = runtime::quoted(paths.helperPath);
    const std::string mend = "установите пакет znanimetr заново (sudo apt-get install --reinstall znanimetr)";
    struct stat status {};
    if (::stat(paths.helperPath.c_str(), &status) != 0)
        return "Программы экзамена " + helper + " нет (" + std::strerror(errno) + "): " + mend;
    if (!S_ISREG(status.st_mode))
        return "Программа экзамена " + helper + " — не обычный файл: " + mend;
    if (status.st_uid != 0)
        return "Программа экзамена " + helper + " принадлежит не root: " + mend;
    const struct group* entry = ::getgrnam(paths.group.c_str());
    if (!entry)
        return "Группы " + paths.group + " нет: " + mend;
    if (status.st_gid != entry->gr_gid)
        return "Программа экзамена " + helper + " принадлежит не группе " + paths.group + ": " + mend;
    // Mode 2755 has the S_ISGID bit and passes; 0755 lacks it and is refused when `requireSetgid`
    // is on.
    if (paths.requireSetgid && (status.st_mode & S_ISGID) == 0)
        return "Программе экзамена " + helper + " не дан setgid (mode 2755): " + mend;
    return std::nullopt;
}

ExamSession::ExamSession(const ExamPaths& paths)
{
    if (const auto problem = helperProblem(paths))
        failWith(*problem);

    int pair[2];
    // Both ends are close-on-exec, so the helper keeps only the copies made on its fds 0 and 1. It
    // must not inherit `pair[0]`: holding that end itself, it would never see the end of input
    // when this process closes its own.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        failWith(std::string("Программу экзамена не запустить: ") + std::strerror(errno));
    m_socket = pair[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A spawned process inherits the caller's blocked signals; the empty mask lets the helper
    // start with none blocked.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    // `environment` holds a bare pointer into `seed`, so `seed` must stay alive and unchanged
    // until posix_spawn has returned.
    std::string seed;
    std::vector<char*> environment;
    if (const char* value = std::getenv("ZNANIMETR_EXAM_SEED")) {
        seed = std::string("ZNANIMETR_EXAM_SEED=") + value;
        environment.push_back(seed.data());
    }
    environment.push_back(nullptr);
    std::string program = paths.helperPath;
    char* arguments[] = {program.data(), nullptr};

    // posix_spawn returns the error number itself, which is why the message below uses `spawned`
    // and not errno. This process then drops its copy of `pair[1]` either way; while it stayed
    // open, the helper's death would not show as the end of the stream.
    const int spawned = ::posix_spawn(&m_helper, program.c_str(), &actions, &attributes, arguments,
                                      environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
    // A constructor that throws gets no destructor call, so the socket is closed here by hand.
    if (spawned != 0) {
        m_helper = -1;
        ::close(m_socket);
        m_socket = -1;
        failWith("Программу экзамена " + runtime::quoted(paths.helperPath)
                 + " не запустить: " + std::strerror(spawned));
    }
    m_reader.emplace(m_socket);
}

ExamSession::~ExamSession()
{
    // The order matters: the helper sits reading requests until the socket closes, so waiting for
    // it first could block forever.
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_helper > 0) {
        int status = 0;
        while (::waitpid(m_helper, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

proto::Reply ExamSession::exchange(const proto::Request& request)
{
    const auto line = proto::encodeRequest(request);
    // A request that cannot be sent whole is never sent in part; callers refuse it first.
    if (!line)
        failWith("Окно экзамена не может отправить такую строку");
    // The helper may have answered `fail` and left before reading: its answer still counts.
    proto::writeAll(m_socket, *line);
    auto received = m_reader->readReply();
    if (received.receipt == proto::Receipt::Ended)
        failWith("Программа экзамена завершилась посреди попытки: попытка прервана");
    if (received.receipt == proto::Receipt::Malformed)
        failWith("Программа экзамена ответила неверно: попытка прервана");
    // The text of `fail` is UTF-8, unlike that of `message`, so it goes through `failWith` to be
    // converted.
    if (const auto* failure = std::get_if<proto::FailReply>(&received.message))
        failWith(failure->text);
    return std::move(received.message);
}

void ExamSession::simpleStep(const proto::Request& request)
{
    const proto::Reply reply = exchange(request);
    if (!std::holds_alternative<proto::OkReply>(reply))
        unexpected(reply);
}

void ExamSession::connect(std::string_view className)
{
    if (const auto problem = plainNameProblem(className))
        failWith("Имя класса не подходит: " + *problem);
    const proto::Reply reply = exchange(proto::ClassRequest{std::string(className)});
    if (std::holds_alternative<proto::BusyReply>(reply))
        failWith("Попытка этого ученика в классе «" + runtime::cp1251ToUtf8(className)
                 + "» уже идёт: вторую не начать, пока не закончена первая");
    // Before the attempt is open there is no step to retry, so even `error` or `message` counts as
    // a broken exchange here and does not go to `unexpected`.
    if (!std::holds_alternative<proto::OkReply>(reply))
        failWith("Программа экзамена ответила не по порядку обмена: попытка прервана");
}

void ExamSession::start(std::string testname)
{
    // Nothing is sent yet: the name travels with `openTest`. -1 stands until the first question
    // arrives.
    m_testname = std::move(testname);
    m_correct = -1;
}

quiz::TestSize ExamSession::openTest()
{
    // The helper opens only a plain name in the store's tests; any other is as missing.
    if (plainNameProblem(m_testname))
        throw runtime::EInOutError(runtime::kFileNotOpenForInput);
    const proto::Reply reply = exchange(proto::TestRequest{m_testname});
    if (const auto* size = std::get_if<proto::SizeReply>(&reply))
        return {size->total, size->asked};
    unexpected(reply);
}

void ExamSession::drawQuestions()
{
    simpleStep(proto::DrawRequest{});
}

std::optional<std::string> ExamSession::nameProblem(std::string_view username) const
{
    // The first problem found is the one reported. Three spaces, for example, pass
    // `plainNameProblem`, as 32 is no control byte, and are caught by the next check.
    std::optional<std::string> problem = plainNameProblem(username);
    if (!problem && username.find_first_not_of(' ') == std::string_view::npos)
        problem = "в имени одни пробелы";
    if (!problem && username.find('?') != std::string_view::npos)
        problem = "в имени есть «?»: так показана буква, которой нет в кодировке Windows-1251; наберите имя "
                  "русскими или латинскими буквами";
    if (!problem)
        return std::nullopt;
    return runtime::utf8ToCp1251("Имя не подходит: " + *problem + ". Введите фамилию и имя ещё раз");
}

void ExamSession::createResults(std::string username)
{
    if (const auto problem = plainNameProblem(username))
        throw std::runtime_error(runtime::utf8ToCp1251("Имя не подходит: " + *problem));
    simpleStep(proto::ResultsRequest{std::move(username)});
}

void ExamSession::choose(std::int32_t position)
{
    // Kept until the next `advance`, so a later choice replaces an earlier one.
    m_choice = position;
}

quiz::ShownQuestion ExamSession::advance()
{
    // After `choose(3)` this sends 3; with no choice since the last question it sends 0, which the
    // helper takes as no answer chosen. If the reply is an error, `unexpected` throws before the
    // reset below, so a repeated `advance` sends the same choice again.
    proto::Reply reply = exchange(proto::NextRequest{m_choice});
    auto* question = std::get_if<proto::QuestionReply>(&reply);
    if (!question)
        unexpected(reply);
    // The reply is moved into the member before the views are taken, because they must outlive
    // this call. They hold until the next successful `advance` replaces `m_question`.
    m_question = std::move(*question);
    m_choice = 0;
    m_correct = m_question.correct;
    const auto& a = m_question.answers;
    return {m_question.number, m_question.text, {a[0], a[1], a[2], a[3]}, m_question.pastLast};
}

std::int32_t ExamSession::grade()
{
    const proto::Reply reply = exchange(proto::GradeRequest{});
    if (const auto* grade = std::get_if<proto::GradeReply>(&reply))
        return grade->grade;
    unexpected(reply);
}

void ExamSession::appendSummary()
{
    simpleStep(proto::SummaryRequest{});
}

void ExamSession::close()
{
    simpleStep(proto::CloseRequest{});
}

} // namespace exam
