/*
 * Serves one attempt from the helper's side: reads requests in a loop, checks each against the
 * current stage, runs the matching step of the quiz core and writes one reply. A class request
 * comes first; it opens the folders and takes the lock that keeps a second attempt out. The core
 * is given bare file names, so the process's working directory decides where they lead: it is set
 * to the tests folder before a test is opened and to the class folder before the results are made.
 * A request out of its stage ends the attempt.
 */
#include "exam/helper/Attempt.h"

#include "exam/protocol/Channel.h"
#include "quiz/core/QuizCore.h"
#include "runtime/Cp1251.h"
#include "runtime/Descriptor.h"
#include "runtime/IoError.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace exam {
namespace {

namespace proto = exam::protocol;

// Where the attempt stands: which requests may come next.
enum class Stage {
    AwaitingClass,
    // Loading: a test may be opened (again) at any point before the results file is made;
    // the draw follows an opened test, the results file a draw.
    AwaitingTest,
    AwaitingDraw,
    AwaitingResults,
    // Stays here from question to question until the core reports that it is past the last one.
    Asking,
    AwaitingGrade,
    AwaitingSummary,
    AwaitingClose,
};

using runtime::Descriptor;

// Refuses a link in the last part of the path and anything that is not a folder. Failure shows as
// a negative descriptor, which callers must check.
Descriptor openFolder(const std::string& path)
{
    return Descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Keeps a reference to `store`, which must therefore outlive `run`.
class Attempt {
public:
    Attempt(int in, int out, const std::variant<Store, std::string>& store)
        : m_reader(in)
        , m_out(out)
        , m_store(store)
    {
    }

    int run()
    {
        for (;;) {
            auto received = m_reader.readRequest();
            // The window closing its end finishes the attempt at any stage, without a reply.
            if (received.receipt == proto::Receipt::Ended)
                return kAttemptDone;
            if (received.receipt == proto::Receipt::Malformed)
                return fail(kProtocolError, "Окно экзамена прислало неверную строку: попытка прервана");
            // The request's type picks the `handle` overload. An empty status means read the next
            // request; a value ends the loop and becomes the result of `run`.
            if (const auto status = std::visit([this](auto& request) { return handle(request); },
                                               received.message))
                return *status;
        }
    }

private:
    using Status = std::optional<int>;

    Status answer(const proto::Reply& reply)
    {
        // A reply that cannot be written means the window is gone, which ends the attempt just as
        // the end of input does.
        if (!proto::writeAll(m_out, proto::encodeReply(reply)))
            return kAttemptDone;
        return std::nullopt;
    }

    int fail(int status, const std::string& text)
    {
        proto::writeAll(m_out, proto::encodeReply(proto::FailReply{text}));
        return status;
    }

    Status outOfOrder()
    {
        return fail(kProtocolError, "Окно экзамена нарушило порядок обмена: попытка прервана");
    }

    // Runs a step of the quiz core and answers what it gives, or the error it throws as the
    // window's error box would show it; `next` is where the attempt stands after it.
    template <class Step>
    Status runStep(Step step, Stage next, Stage onError)
    {
        // The stage moves to `next` only once the step has returned; a step that throws leaves it
        // at `onError`, the point from which the window may try again. Exceptions of other types
        // are not caught here.
        proto::Reply reply;
        try {
            reply = step();
            m_stage = next;
        } catch (const runtime::EInOutError& error) {
            reply = proto::ErrorReply{error.errorCode()};
            m_stage = onError;
        } catch (const std::runtime_error& refusal) {
            reply = proto::MessageReply{refusal.what()};
            m_stage = onError;
        }
        return answer(reply);
    }

    Status handle(const proto::ClassRequest& request)
    {
        if (m_stage != Stage::AwaitingClass)
            return outOfOrder();
        if (const auto* problem = std::get_if<std::string>(&m_store))
            return fail(kAttemptRefused, *problem);
        const Store& store = std::get<Store>(m_store);
        const std::string shownName = runtime::cp1251ToUtf8(request.name);
        // Checked before the name becomes part of a path: a class called ".." would otherwise open
        // the store's root.
        if (const auto problem = plainNameProblem(request.name))
            return fail(kAttemptRefused, "Имя класса не подходит: " + *problem);
        m_classFolder = openFolder(store.classDir(shownName));
        if (m_classFolder.get() < 0)
            return fail(kAttemptRefused, "Класса «" + shownName
                                             + "» нет в хранилище экзамена: учитель создаёт его, запуская "
                                               "znanimetr --launcher ТЕСТ КЛАСС --exam");
        m_testsFolder = openFolder(store.testsDir());
        const Descriptor running = openFolder(store.runningDir());
        if (m_testsFolder.get() < 0 || running.get() < 0)
            return fail(kAttemptRefused, "Хранилище экзамена " + store.root() + " не открывается");

        // One file for each class and account: class "9A" with uid 1001 gives "9A.1001". Pupils
        // under different accounts do not block one another.
        const std::string lockName = shownName + "." + std::to_string(::getuid());
        // O_EXCL tells a file made just now from one that was there. A new one gets its mode set
        // again with fchmod, because the umask may have cut bits from 0660; an existing one is
        // simply opened.
        m_lock = Descriptor(::openat(running.get(), lockName.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0660));
        if (m_lock.get() >= 0)
            ::fchmod(m_lock.get(), 0660);
        else
            m_lock = Descriptor(
                ::openat(running.get(), lockName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (m_lock.get() < 0 || ::fstat(m_lock.get(), &status) != 0 || !S_ISREG(status.st_mode))
            return fail(kAttemptRefused,
                        "В хранилище экзамена не создать отметку о попытке в " + store.runningDir());
        // The flock, not the file's existence, marks a running attempt. The file stays behind
        // afterwards, but the kernel drops the lock when the process ends, even by a crash, so an
        // old file does not block a new attempt. LOCK_NB makes a second helper answer at once and
        // not wait.
        if (::flock(m_lock.get(), LOCK_EX | LOCK_NB) != 0) {
            answer(proto::BusyReply{});
            return kAttemptRefused;
        }
        m_stage = Stage::AwaitingTest;
        return answer(proto::OkReply{});
    }

    Status handle(const proto::TestRequest& request)
    {
        if (m_stage != Stage::AwaitingTest && m_stage != Stage::AwaitingDraw
            && m_stage != Stage::AwaitingResults)
            return outOfOrder();
        // A name that is no plain file of tests/ is as missing.
        struct stat status {};
        // The checks run left to right, and the working directory changes only for a name that
        // passed. AT_SYMLINK_NOFOLLOW looks at a link itself, so a link is not a regular file and
        // is refused.
        if (plainNameProblem(request.name)
            || ::fstatat(m_testsFolder.get(), runtime::cp1251ToUtf8(request.name).c_str(), &status,
                         AT_SYMLINK_NOFOLLOW)
                   != 0
            || !S_ISREG(status.st_mode) || ::fchdir(m_testsFolder.get()) != 0) {
            m_stage = Stage::AwaitingTest;
            return answer(proto::ErrorReply{runtime::kFileNotOpenForInput});
        }
        // Opening a test again after a draw leads back to `AwaitingDraw`, so the new test needs
        // its own draw.
        return runStep(
            [&]() -> proto::Reply {
                m_core.start(request.name);
                const quiz::TestSize size = m_core.openTest();
                return proto::SizeReply{size.total, size.asked};
            },
            Stage::AwaitingDraw, Stage::AwaitingTest);
    }

    Status handle(const proto::DrawRequest&)
    {
        if (m_stage != Stage::AwaitingDraw)
            return outOfOrder();
        return runStep(
            [&]() -> proto::Reply {
                m_core.drawQuestions();
                return proto::OkReply{};
            },
            Stage::AwaitingResults, Stage::AwaitingTest);
    }

    Status handle(const proto::ResultsRequest& request)
    {
        if (m_stage != Stage::AwaitingResults)
            return outOfOrder();
        if (const auto problem = plainNameProblem(request.name)) {
            m_stage = Stage::AwaitingTest;
            return answer(proto::MessageReply{runtime::utf8ToCp1251("Имя не подходит: " + *problem)});
        }
        // The results file is created under the bare name, so the class folder must be current
        // first. If the step fails, the window starts over from the test, and that request changes
        // back to the tests folder.
        if (::fchdir(m_classFolder.get()) != 0) {
            m_stage = Stage::AwaitingTest;
            return answer(proto::ErrorReply{runtime::kAccessDenied});
        }
        return runStep(
            [&]() -> proto::Reply {
                m_core.createResults(request.name);
                return proto::OkReply{};
            },
            Stage::Asking, Stage::AwaitingTest);
    }

    Status handle(const proto::NextRequest& request)
    {
        if (m_stage != Stage::Asking)
            return outOfOrder();
        // `runStep` needs its next stage before the step has run, but only the step learns whether
        // the questions are over. The flag carries that out, and the stage is corrected below
        // before another request is read.
        bool pastLast = false;
        const Status status = runStep(
            [&]() -> proto::Reply {
                // Position 0 means nothing was chosen, so the core is not told of a choice.
                if (request.position > 0)
                    m_core.choose(request.position);
                const quiz::ShownQuestion shown = m_core.advance();
                pastLast = shown.pastLast;
                proto::QuestionReply reply{shown.number, shown.pastLast, m_core.correct(), {}, {}};
                // Past the last question the window is shown nothing more of the test.
                if (!shown.pastLast) {
                    reply.text = shown.text;
                    for (std::size_t i = 0; i < reply.answers.size(); ++i)
                        reply.answers[i] = shown.answers[i];
                }
                return reply;
            },
            Stage::Asking, Stage::Asking);
        if (pastLast)
            m_stage = Stage::AwaitingGrade;
        return status;
    }

    Status handle(const proto::GradeRequest&)
    {
        if (m_stage != Stage::AwaitingGrade)
            return outOfOrder();
        // A second grade request is out of order unless a failed summary has set the stage back.
        m_stage = Stage::AwaitingSummary;
        return answer(proto::GradeReply{m_core.grade()});
    }

    Status handle(const proto::SummaryRequest&)
    {
        if (m_stage != Stage::AwaitingSummary)
            return outOfOrder();
        // A summary that failed is tried again from the grade, as the window does.
        return runStep(
            [&]() -> proto::Reply {
                m_core.appendSummary();
                return proto::OkReply{};
            },
            Stage::AwaitingClose, Stage::AwaitingGrade);
    }

    Status handle(const proto::CloseRequest&)
    {
        if (m_stage != Stage::AwaitingClose)
            return outOfOrder();
        // A successful `answer` gives an empty status, which would keep the loop reading; the flag
        // turns a completed close into the end of the attempt. A close that throws leaves the
        // stage as it is, so the window may send it again.
        bool closed = false;
        const Status status = runStep(
            [&]() -> proto::Reply {
                m_core.close();
                closed = true;
                return proto::OkReply{};
            },
            Stage::AwaitingClose, Stage::AwaitingClose);
        return closed ? Status(kAttemptDone) : status;
    }

    proto::MessageReader m_reader;
    int m_out;
    const std::variant<Store, std::string>& m_store;
    Stage m_stage = Stage::AwaitingClass;
    // Held open from the class request on, so later steps work in the very folders opened then,
    // whatever happens to their paths.
    Descriptor m_classFolder;
    Descriptor m_testsFolder;
    // The account's lock on this class, held until the helper exits.
    Descriptor m_lock;
    // Declared last and so destroyed first: the core is gone before the lock is released.
    quiz::QuizCore m_core;
};

} // namespace

int serveAttempt(int in, int out, const std::variant<Store, std::string>& store)
{
    return Attempt(in, out, store).run();
}

} // namespace exam
