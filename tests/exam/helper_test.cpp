// The tests' helper (not setgid) driven by hand over a socket pair: a whole quiz against the
// quiz core run in this process, the order it enforces, one attempt at a time, plain names.
#include "exam/protocol/Messages.h"
#include "quiz/core/QuizCore.h"
#include "runtime/Random.h"
#include "tests/exam/ExamFixture.h"
#include "tests/quiz/QuizDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace exam::protocol;
using testing_support::cp1251;
using testing_support::HelperProcess;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::TestFile;
using testing_support::TestStore;

// Has to name the same number as seed2024, or the helper and the core in this process draw
// different questions.
const std::string kSeed = "ZNANIMETR_EXAM_SEED=2024";

// Shaped as a function because setSeedClock takes one to call for the seed.
std::uint32_t seed2024()
{
    return 2024;
}

// The position chosen for question k: every one of 0..4 comes up.
std::int32_t positionFor(std::int32_t question)
{
    // Questions 1 to 5 give 1, 2, 3, 4 and 0, where 0 means that no answer was chosen. Both runs
    // of the quiz use it, so they answer alike.
    return question % 5;
}

// A macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in, which must be
// the test itself. The skip comes first: without root the store is never ready, and the assertion
// would fail instead of skipping.
#define SKIP_UNLESS_READY(store)                                                                             \
    if (!testing_support::runningAsRoot())                                                                   \
        GTEST_SKIP() << "the tests' store belongs to root and the tests' group: run the tests as root";      \
    ASSERT_TRUE((store).ready)

// What a quiz shows and writes.
struct QuizRecord {
    std::vector<std::string> shown; // each question's texts, joined
    // The count after each step, the one past the last question included, so it holds one entry
    // more than `shown`.
    std::vector<std::int32_t> correct;
    std::int32_t grade = 0;
    std::string results;
};

// Gives "text|a|b|c|d", so a failed comparison prints a whole question at once. Views are taken so
// that the core's texts and the helper's replies both fit.
std::string joined(std::string_view text, const std::array<std::string_view, 4>& answers)
{
    std::string all(text);
    for (const auto answer : answers)
        all.append("|").append(answer);
    return all;
}

// The reference run: the same test, seed and answers as the helper gets, but straight through the
// quiz core and into a folder of its own.
QuizRecord inProcess(const TestFile& test)
{
    TempDir dir;
    testing_support::writeBytes(dir.file("test"), test.bytes());
    // The seed clock outlives this function, so it is set before the core draws and taken away
    // again after the run.
    runtime::setSeedClock(seed2024);
    QuizRecord run;
    {
        // The inner scope ends the core before the results file is read back.
        quiz::QuizCore core;
        core.start(dir.file("test"));
        core.openTest();
        core.drawQuestions();
        core.createResults(dir.file("results"));
        std::int32_t position = 0;
        for (;;) {
            // Position 0 is expressed by not calling choose at all; the helper gets it as a number
            // in its request.
            if (position > 0)
                core.choose(position);
            const quiz::ShownQuestion shown = core.advance();
            // Recorded before the test for the end, since the step past the last question is the
            // one that counts the last answer.
            run.correct.push_back(core.correct());
            if (shown.pastLast)
                break;
            run.shown.push_back(joined(shown.text, shown.answers));
            position = positionFor(shown.number);
        }
        run.grade = core.grade();
        core.appendSummary();
        core.close();
    }
    runtime::setSeedClock(nullptr);
    run.results = readBytes(dir.file("results"));
    return run;
}

TEST(ExamHelper, AWholeQuizWritesWhatTheQuizCoreWrites)
{
    // A class with a Cyrillic name: it is sent in cp1251, while the folder on disk has the UTF-8
    // name. The pupil's name below goes the same two ways.
    TestStore store("7Б");
    SKIP_UNLESS_READY(store);
    const TestFile test = TestFile::numbered(7, 5);
    store.writeTest(test.bytes());
    const std::string pupil = "Иванов Иван";

    HelperProcess helper({kSeed});
    helper.ask<OkReply>(ClassRequest{cp1251(store.className)});
    const SizeReply size = helper.ask<SizeReply>(TestRequest{store.testName});
    EXPECT_EQ(size.total, 7);
    EXPECT_EQ(size.asked, 5);
    helper.ask<OkReply>(DrawRequest{});
    helper.ask<OkReply>(ResultsRequest{cp1251(pupil)});
    QuizRecord run;
    std::int32_t position = 0;
    for (;;) {
        // One request does two things: it hands in the answer to the question on show and fetches
        // the next. The first has no question before it and sends 0.
        const QuestionReply q = helper.ask<QuestionReply>(NextRequest{position});
        run.correct.push_back(q.correct);
        if (q.pastLast) {
            EXPECT_EQ(q.text, "");
            EXPECT_EQ(q.answers, (std::array<std::string, 4>{}));
            break;
        }
        // Also bounds the loop: if the helper never reported the end, a sixth question would stop
        // the test here.
        ASSERT_LE(q.number, 5);
        run.shown.push_back(joined(q.text, {q.answers[0], q.answers[1], q.answers[2], q.answers[3]}));
        position = positionFor(q.number);
    }
    // The order is fixed: grade, then summary, then close. Another order is refused, as the table
    // of bad lines further down checks.
    run.grade = helper.ask<GradeReply>(GradeRequest{}).grade;
    helper.ask<OkReply>(SummaryRequest{});
    helper.ask<OkReply>(CloseRequest{});
    EXPECT_EQ(helper.exitStatus(), 0);

    const QuizRecord expected = inProcess(test);
    EXPECT_EQ(run.shown, expected.shown);
    EXPECT_EQ(run.correct, expected.correct);
    EXPECT_EQ(run.grade, expected.grade);
    // The file is compared byte for byte, found under the UTF-8 form of the name that was sent in
    // cp1251.
    EXPECT_EQ(readBytes(store.resultsPath(pupil)), expected.results);
    // Guards the comparison above, which would also hold if both files lacked the summary.
    EXPECT_NE(expected.results.find(testing_support::kSummaryGrade), std::string::npos);

    struct stat status {};
    ASSERT_EQ(::stat(store.resultsPath(pupil).c_str(), &status), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    // The owner may write, the group may read, others get nothing.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_gid, store.gid);
    EXPECT_EQ(status.st_uid, ::getuid());
}

TEST(ExamHelper, TheSameSeedTheSameDrawAnotherSeedAnother)
{
    TestStore store;
    SKIP_UNLESS_READY(store);
    // Asking 10 of 30 leaves room for many draws, so two different seeds are unlikely to show the
    // same first three questions.
    store.writeTest(TestFile::numbered(30, 10).bytes());
    const auto firstQuestion = [&](const std::string& seed, const std::string& pupil) {
        // Local to the lambda, so its destructor waits for the helper to end before the next call
        // starts one; a class still taken by the same account would be answered as busy.
        HelperProcess helper({seed});
        helper.ask<OkReply>(ClassRequest{store.className});
        helper.ask<SizeReply>(TestRequest{store.testName});
        helper.ask<OkReply>(DrawRequest{});
        helper.ask<OkReply>(ResultsRequest{pupil});
        std::string shown;
        for (int i = 0; i < 3; ++i) {
            const QuestionReply q = helper.ask<QuestionReply>(NextRequest{0});
            shown += joined(q.text, {q.answers[0], q.answers[1], q.answers[2], q.answers[3]});
        }
        return shown;
    };
    EXPECT_EQ(firstQuestion(kSeed, "a"), firstQuestion(kSeed, "b"));
    EXPECT_NE(firstQuestion(kSeed, "c"), firstQuestion("ZNANIMETR_EXAM_SEED=2025", "d"));
    // Without a seed every run draws from getrandom.
    EXPECT_NE(firstQuestion("", "e"), firstQuestion("", "f"));
}

// The lines of a good attempt of a 3-question test asking 2, up to the grade.
std::vector<std::string> goodLines(const TestStore& store)
{
    // Written as raw lines so that bad ones can be mixed in. The place in the list matters, as
    // goodFirst counts from its start: after 5 lines the first question is up, after 6 the second,
    // after 7 the quiz is past its last.
    return {"class " + store.className + "\n",
            "test " + store.testName + "\n",
            "draw\n",
            "results pupil\n",
            "next 0\n",
            "next 1\n",
            "next 2\n",
            "grade\n",
            "summary\n",
            "close\n"};
}

struct BadLineCase {
    const char* label;
    std::size_t goodFirst; // how many of the good lines come first
    // A std::string because one case holds a NUL, where a C string would end.
    std::string bad;
};

TEST(ExamHelper, OutOfOrderOrMalformedLinesFailAndLeaveTheAttemptUnfinished)
{
    // Each case sends its good lines and then the bad one. The NUL case gives its length, 8, since
    // the literal would otherwise be cut at the NUL. The last case has no line end, so the helper
    // must give up on length alone and not wait for one.
    const BadLineCase cases[] = {
        {"draw before class", 0, "draw\n"},
        {"a test before class", 0, "test x\n"},
        {"close before class", 0, "close\n"},
        {"class twice", 1, "class x\n"},
        {"draw before a test", 1, "draw\n"},
        {"results before the draw", 2, "results pupil\n"},
        {"next before the results", 3, "next 1\n"},
        {"a test once asking", 5, "test x\n"},
        {"a draw once asking", 5, "draw\n"},
        {"results twice", 4, "results other\n"},
        {"grade while asking", 5, "grade\n"},
        {"close while asking", 6, "close\n"},
        {"next past the last", 7, "next 1\n"},
        {"summary before the grade", 7, "summary\n"},
        {"close before the summary", 8, "close\n"},
        {"grade twice", 8, "grade\n"},
        {"an unknown verb", 5, "jump\n"},
        {"a position past 4", 5, "next 5\n"},
        {"a CR LF line", 5, "next 1\r\n"},
        {"a NUL", 5, std::string("next\0 1\n", 8)},
        {"a line over the bound", 5, std::string(4000, 'x') + "\n"},
        {"a line over the bound without LF", 5, std::string(4000, 'x')},
    };
    for (const BadLineCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new store for each case, removed with it, so no results file of an earlier case is
        // found. It is declared before the helper and therefore outlives it.
        TestStore store;
        SKIP_UNLESS_READY(store);
        store.writeTest(TestFile::numbered(3, 2).bytes());
        const std::vector<std::string> good = goodLines(store);
        HelperProcess helper({kSeed});
        for (std::size_t i = 0; i < c.goodFirst; ++i) {
            helper.send(good[i]);
            const auto received = helper.reply();
            ASSERT_EQ(received.receipt, Receipt::Message);
            // Each good line has to be accepted, so that the failure below can be due to the bad
            // line alone.
            ASSERT_FALSE(std::holds_alternative<FailReply>(received.message)) << good[i];
        }
        helper.send(c.bad);
        const auto received = helper.reply();
        ASSERT_EQ(received.receipt, Receipt::Message);
        const auto* failure = std::get_if<FailReply>(&received.message);
        ASSERT_NE(failure, nullptr);
        // FailReply carries UTF-8, so the literal is searched for as it stands; the refusal of a
        // pupil's name further down is compared in cp1251.
        EXPECT_NE(failure->text.find("попытка прервана"), std::string::npos) << failure->text;
        EXPECT_EQ(helper.reply().receipt, Receipt::Ended);
        // Status 3 marks an attempt broken off by a bad line; a class that is busy or refused ends
        // the helper with 1.
        EXPECT_EQ(helper.exitStatus(), 3);
        // The fourth good line creates the results file. From there on it must be left with its
        // first line, 2, and without the summary, even when the grade had already been given.
        if (c.goodFirst >= 4) {
            const std::string results = readBytes(store.resultsPath("pupil"));
            EXPECT_EQ(results.rfind("2\r\n", 0), 0u) << results;
            EXPECT_EQ(results.find(testing_support::kSummaryCount), std::string::npos) << results;
        }
    }
}

TEST(ExamHelper, TheWindowGoingAwayLeavesTheAnswersSoFar)
{
    TestStore store;
    SKIP_UNLESS_READY(store);
    store.writeTest(TestFile::numbered(3, 2).bytes());
    HelperProcess helper({kSeed});
    const std::vector<std::string> good = goodLines(store);
    // Six lines go as far as "next 1", which answers the first question and brings up the second.
    for (std::size_t i = 0; i < 6; ++i) {
        helper.send(good[i]);
        ASSERT_EQ(helper.reply().receipt, Receipt::Message);
    }
    // Half a line, then the end.
    helper.send("ne");
    // exitStatus shuts the sending side, so the helper reads the half line and then the end. That
    // counts as an ordinary leave, status 0, and not as a malformed line.
    EXPECT_EQ(helper.exitStatus(), 0);
    const std::string results = readBytes(store.resultsPath("pupil"));
    // One line end belongs to the "2" written when the results are created; the other two come
    // with the two "next" lines.
    EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 3) << results;
    EXPECT_EQ(results.find(testing_support::kSummaryCount), std::string::npos);
}

TEST(ExamHelper, OneAttemptAtATimePerAccountAndClass)
{
    TestStore store;
    SKIP_UNLESS_READY(store);
    TestStore otherClass("other");
    ASSERT_TRUE(otherClass.ready);
    // Stops after the class is chosen: that alone takes the account's place in the class, with no
    // test asked for.
    auto first = std::make_unique<HelperProcess>();
    first->ask<OkReply>(ClassRequest{store.className});
    {
        HelperProcess second;
        // The refused helper ends by itself after the reply, with status 1, while the first keeps
        // its place.
        second.ask<BusyReply>(ClassRequest{store.className});
        EXPECT_EQ(second.reply().receipt, Receipt::Ended);
        EXPECT_EQ(second.exitStatus(), 1);
    }
    {
        HelperProcess elsewhere;
        // The same account may be at work in another class meanwhile, as the place is held for
        // account and class together.
        elsewhere.ask<OkReply>(ClassRequest{otherClass.className});
    }
    // Waits for the first helper to be gone; only then is the class free for the third.
    EXPECT_EQ(first->exitStatus(), 0);
    first.reset();
    HelperProcess third;
    third.ask<OkReply>(ClassRequest{store.className});
    struct stat status {};
    // Looked up while the third helper still holds the class. The file is named after the class
    // and the user id, as in "class-123.0" for root.
    ASSERT_EQ(
        ::stat((TestStore::root() + "/running/" + store.className + "." + std::to_string(::getuid())).c_str(),
               &status),
        0);
    EXPECT_EQ(status.st_mode & 07777, 0660u);
}

TEST(ExamHelper, ClassesThatAreNoPlainFolderOfTheStoreAreRefused)
{
    TestStore store;
    SKIP_UNLESS_READY(store);
    // Points to this test's own class folder, which is accepted under its real name, so being a
    // link is the one reason left to refuse it.
    const std::string link = TestStore::root() + "/results/link-" + std::to_string(::getpid());
    ASSERT_EQ(::symlink(store.classDir().c_str(), link.c_str()), 0);
    // The names "../tests" and "../running" lead to folders that do exist beside results, so they
    // have to be refused for their form and not as missing.
    const std::string names[] = {"",
                                 ".",
                                 "..",
                                 ".hidden",
                                 "../tests",
                                 "a/b",
                                 "a\tb",
                                 "no-such-class",
                                 "link-" + std::to_string(::getpid()),
                                 "../running"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A new helper for each name, because a refused class ends the helper; a refused test, in
        // contrast, may be followed by another.
        HelperProcess helper;
        const FailReply failure = helper.ask<FailReply>(ClassRequest{name});
        EXPECT_NE(failure.text, "");
        EXPECT_EQ(helper.exitStatus(), 1);
    }
    ::unlink(link.c_str());
}

TEST(ExamHelper, TestsThatAreNoPlainFileOfTheStoreAreAsMissing)
{
    TestStore store;
    SKIP_UNLESS_READY(store);
    store.writeTest(TestFile::numbered(3, 2).bytes());
    const std::string pid = std::to_string(::getpid());
    const std::string tests = TestStore::root() + "/tests/";
    ASSERT_EQ(::symlink(store.testPath().c_str(), (tests + "link-" + pid).c_str()), 0);
    // A plain blocking open of a FIFO for reading waits for a writer, so a helper that opened it
    // that way would hang here.
    ASSERT_EQ(::mkfifo((tests + "fifo-" + pid).c_str(), 0640), 0);
    ASSERT_EQ(::mkdir((tests + "dir-" + pid).c_str(), 0750), 0);
    HelperProcess helper;
    helper.ask<OkReply>(ClassRequest{store.className});
    const std::string names[] = {"",
                                 ".",
                                 "..",
                                 "." + store.testName,
                                 "../tests/" + store.testName,
                                 "a/b",
                                 "link-" + pid,
                                 "fifo-" + pid,
                                 "dir-" + pid,
                                 "missing-" + pid,
                                 store.testName + "\x01"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // One code for all, including the name that really is missing, so the reply does not tell
        // what lies under a name.
        EXPECT_EQ(helper.ask<ErrorReply>(TestRequest{name}).code, 104);
    }
    // A test is asked for again after a refusal, as the window does.
    EXPECT_EQ(helper.ask<SizeReply>(TestRequest{store.testName}).total, 3);
    // The store's destructor removes just its own test file, so these are cleared by hand; the
    // folder needs rmdir, as unlink does not remove directories.
    for (const char* kind : {"link-", "fifo-"})
        ::unlink((tests + kind + pid).c_str());
    ::rmdir((tests + "dir-" + pid).c_str());
}

TEST(ExamHelper, PupilsNamesThatAreNotPlainAreRefusedWithTheReason)
{
    TestStore store;
    SKIP_UNLESS_READY(store);
    store.writeTest(TestFile::numbered(3, 2).bytes());
    HelperProcess helper;
    helper.ask<OkReply>(ClassRequest{store.className});
    // The last name holds an escape character, which a terminal would act on when listing the
    // folder.
    const std::string names[] = {"", ".", "..", ".hidden", "../../tests/x", "a/b", "a\x1b[2Jb"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // After a refused name the attempt goes back to choosing a test, so test and draw are sent
        // again before each name, on the same helper.
        helper.ask<SizeReply>(TestRequest{store.testName});
        helper.ask<OkReply>(DrawRequest{});
        const MessageReply refusal = helper.ask<MessageReply>(ResultsRequest{name});
        EXPECT_EQ(refusal.text.rfind(cp1251("Имя не подходит: "), 0), 0u) << refusal.text;
    }
    // A refusal must come before any file is created; the class folder is still empty after all
    // seven names.
    EXPECT_EQ(testing_support::folderEntries(store.classDir()).size(), 0u);
    helper.ask<SizeReply>(TestRequest{store.testName});
    helper.ask<OkReply>(DrawRequest{});
    helper.ask<OkReply>(ResultsRequest{"pupil"});
    EXPECT_EQ(helper.exitStatus(), 0);
    // Leaving before the first question keeps a file with just its opening line, which shows that
    // the refusals before it left nothing behind.
    EXPECT_EQ(readBytes(store.resultsPath("pupil")), "2\r\n");
}

} // namespace
