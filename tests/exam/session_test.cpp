// The window's exam session: the form driven through it against the tests' helper writes
// byte for byte what the form writes with the quiz core in its own process; the helper's file
// is checked before it is started; every failure of the helper is a HelperFailure.
#include "exam/client/ExamSession.h"
#include "runtime/Cp1251.h"
#include "runtime/IoError.h"
#include "tests/exam/ExamFixture.h"
#include "tests/quiz/QuizDriver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

using testing_support::cp1251;
using testing_support::QuizDriver;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::TestFile;
using testing_support::TestStore;
using testing_support::writeBytes;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test itself.
#define SKIP_UNLESS_ROOT()                                                                                   \
    if (!testing_support::runningAsRoot())                                                                   \
    GTEST_SKIP() << "the tests' store and helper belong to root and the tests' group: run the tests as root"

// The tests' paths with the helper a copy of the tests' helper (or of `program`) in a
// folder of this test, root:GROUP with `mode`.
struct HelperCopy {
    // Works on a copy, so a test can change the owner, the mode or the file itself without
    // touching the built helper.
    explicit HelperCopy(mode_t mode = 0755, const std::string& program = ZNANIMETR_EXAM_HELPER_FOR_TESTS)
    {
        paths = exam::compiledExamPaths();
        paths.helperPath = dir.file("znanimetr-exam");
        std::filesystem::copy_file(program, paths.helperPath);
        EXPECT_EQ(::chown(paths.helperPath.c_str(), 0, testing_support::testGroupId()), 0);
        // The mode is set after the owner: on Linux chown clears the setgid bit of an executable
        // file, so 02755 set earlier would be lost.
        EXPECT_EQ(::chmod(paths.helperPath.c_str(), mode), 0);
    }
    TempDir dir;
    exam::ExamPaths paths;
};

// What the window shows after each click.
std::string screen(const quiz::TForm1& form)
{
    // Joins the captions into one string, so that a whole run can be kept as a list and compared
    // with one expectation.
    return form.Label1.caption() + "|" + form.Label2.caption() + "|" + form.Label3.caption() + "|"
           + form.Label4.caption() + "|" + form.Label5.caption() + "|" + form.Label6.caption() + "|"
           + form.Button1.caption();
}

// Kept in UTF-8. It is typed into the form through cp1251(), while the results file is looked up
// by the UTF-8 name.
const std::string kPupil = "Петров Пётр";

TEST(ExamSession, TheFormWritesTheSameResultsThroughTheHelperAsInItsOwnProcess)
{
    SKIP_UNLESS_ROOT();
    const TestFile test = TestFile::numbered(12, 8);

    // The usual mode: the right answer's place is known here; every third question answered
    // wrongly, every fourth not at all. The last click grades and closes.
    std::vector<int> positions;
    std::vector<std::string> usualScreens;
    std::string usualResults;
    std::string usualGrade;
    {
        QuizDriver quiz;
        quiz.start(test);
        quiz.dialogs.answer(quiz.path(cp1251(kPupil)));
        quiz.click();
        while (quiz.step() == quiz::kAsking) {
            usualScreens.push_back(screen(quiz.form));
            const int n = quiz.state().current;
            // The test for 4 comes first, so a question divisible by both, such as 12, is left
            // unanswered. Question 3 is answered wrongly, 4 not at all and 5 rightly.
            const int position = n % 4 == 0 ? 0 : n % 3 == 0 ? quiz.wrongPosition() : quiz.rightPosition();
            // An unanswered question is recorded as 0, so that the second run skips at the same
            // places.
            positions.push_back(position);
            if (position > 0)
                quiz.choose(position);
            quiz.click();
        }
        // The loop records each screen before its click, so the one left after the last click is
        // added here.
        usualScreens.push_back(screen(quiz.form));
        usualGrade = quiz.dialogs.shown().back().text;
        usualResults = readBytes(quiz.path(kPupil));
    }

    // The exam mode, the same seed, the same places chosen.
    TestStore store;
    ASSERT_TRUE(store.ready);
    store.writeTest(test.bytes());
    HelperCopy helper;
    // Set before the session exists: a running process would not see a later change of this one's
    // environment.
    ASSERT_EQ(::setenv("ZNANIMETR_EXAM_SEED", "2024", 1), 0);
    std::vector<std::string> examScreens;
    {
        QuizDriver quiz;
        auto session = std::make_unique<exam::ExamSession>(helper.paths);
        // Connected while the local pointer still owns the session; after the move below it is
        // empty.
        session->connect(cp1251(store.className));
        quiz.form.setSession(std::move(session));
        // Answers are given before the step that asks for them: the test's name before activate(),
        // the pupil's before the click.
        quiz.dialogs.answer(store.testName);
        quiz.activate();
        quiz.dialogs.answer(cp1251(kPupil));
        quiz.click();
        // Replays the recorded places instead of running until the form stops asking. An exam with
        // fewer questions fails at the assertion, and one with more leaves a different last
        // screen.
        for (const int position : positions) {
            ASSERT_EQ(quiz.step(), quiz::kAsking);
            examScreens.push_back(screen(quiz.form));
            if (position > 0)
                quiz.choose(position);
            quiz.click();
        }
        examScreens.push_back(screen(quiz.form));
        EXPECT_EQ(quiz.dialogs.shown().back().text, usualGrade);
    }
    ::unsetenv("ZNANIMETR_EXAM_SEED");
    // Compared after the block has ended, when the form and its session are gone.
    EXPECT_EQ(examScreens, usualScreens);
    EXPECT_EQ(readBytes(store.resultsPath(kPupil)), usualResults);
    // Two empty files would be equal as well, so the summary's grade has to be present.
    EXPECT_NE(usualResults.find(testing_support::kSummaryGrade), std::string::npos);
    // The session waited for its helper: no child is left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // ECHILD means there are no children at all; waitpid would give 0 for one still running and
    // its pid for one that ended without being waited for.
    EXPECT_EQ(errno, ECHILD);
}

// Runs a step and returns the HelperFailure's text, turned from Windows-1251 into UTF-8 so it can
// be searched for the literals of this file. If nothing is thrown, the text returned holds none of
// the expected parts, so the caller's check fails and prints it. Other exceptions pass through.
std::string failureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const exam::HelperFailure& failure) {
        return runtime::cp1251ToUtf8(failure.what());
    }
    return "no HelperFailure";
}

// One way to spoil the helper's file or the paths that describe it, and a part of the message
// expected for it.
struct HelperFileCase {
    const char* label;
    std::function<void(exam::ExamPaths&)> spoil;
    const char* problem;
};

TEST(ExamSession, TheHelpersFileIsCheckedFirst)
{
    SKIP_UNLESS_ROOT();
    // An id of -1 leaves that owner or group as it is, so each chown changes one of them. The last
    // two cases leave the file alone and change what is demanded of it.
    const HelperFileCase cases[] = {
        {"missing", [](exam::ExamPaths& p) { ::unlink(p.helperPath.c_str()); }, "нет"},
        {"a folder",
         [](exam::ExamPaths& p) {
             ::unlink(p.helperPath.c_str());
             ::mkdir(p.helperPath.c_str(), 0755);
         },
         "не обычный файл"},
        {"not root's", [](exam::ExamPaths& p) { ::chown(p.helperPath.c_str(), 4242, -1); }, "не root"},
        {"not the group's", [](exam::ExamPaths& p) { ::chown(p.helperPath.c_str(), -1, 0); }, "не группе"},
        {"not setgid where it must be", [](exam::ExamPaths& p) { p.requireSetgid = true; }, "setgid"},
        {"no such group", [](exam::ExamPaths& p) { p.group = "znanimetr-no-such-group"; },
         "Группы znanimetr-no-such-group нет"},
    };
    for (const HelperFileCase& c : cases) {
        SCOPED_TRACE(c.label);
        HelperCopy helper;
        c.spoil(helper.paths);
        // The constructor alone has to throw; no connect() is made.
        const std::string problem = failureOf([&] { exam::ExamSession session(helper.paths); });
        // With an unknown group the message is about the group, so the helper's path is expected
        // only where the group was left unchanged.
        if (helper.paths.group == exam::compiledExamPaths().group) {
            EXPECT_NE(problem.find(helper.paths.helperPath), std::string::npos) << problem;
        }
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    // The counterpart of the setgid case above: with the bit set, the same demand is met and no
    // problem is reported.
    HelperCopy setgid(02755);
    setgid.paths.requireSetgid = true;
    EXPECT_EQ(exam::helperProblem(setgid.paths), std::nullopt);
}

// The script is the body of a shell script that plays the helper.
struct FakeHelperCase {
    const char* label;
    std::string script;
    const char* failure;
};

TEST(ExamSession, AHelperThatDiesOrAnswersWronglyIsAHelperFailure)
{
    SKIP_UNLESS_ROOT();
    // "read line" takes the first request before the script answers. "grade 5" is a correct reply,
    // but not one to that request. "Плохо!" is 5 letters of 2 bytes and a sign, 11 bytes in all;
    // printf writes it because echo would add an LF after the counted text.
    const FakeHelperCase cases[] = {
        {"ends at once", "exit 0", "завершилась"},
        {"answers nonsense", "read line; echo nonsense", "ответила неверно"},
        {"answers a text past the bound", "read line; echo 'fail 99999999999'", "ответила неверно"},
        {"answers out of order", "read line; echo 'grade 5'", "не по порядку"},
        {"is busy", "read line; echo busy", "уже идёт"},
        {"fails", "read line; printf 'fail 11\\nПлохо!'", "Плохо!"},
        {"is killed", "read line; kill -9 $$", "завершилась"},
    };
    for (const FakeHelperCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir scripts;
        writeBytes(scripts.file("helper"), "#!/bin/sh\n" + c.script + "\n");
        // The script goes through HelperCopy to get the owner, group and mode that the file check
        // demands, so that the failure comes from its behaviour.
        HelperCopy helper(0755, scripts.file("helper"));
        // Both steps are inside, since a dead helper may be noticed in either. The session is
        // destroyed here too, before the children are counted below.
        const std::string failure = failureOf([&] {
            exam::ExamSession session(helper.paths);
            session.connect("7A");
        });
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    }
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(ExamSession, TheHelpersErrorsAreTheQuizCoresErrors)
{
    SKIP_UNLESS_ROOT();
    TestStore store;
    ASSERT_TRUE(store.ready);
    store.writeTest("200\r\n3\r\n");
    HelperCopy helper;
    exam::ExamSession session(helper.paths);
    session.connect(store.className);
    // One session serves both names: an error in openTest() does not end it, and start() may be
    // called again. A name that leads up out of the folder gets the same 104 as a missing one,
    // although a test file of that plain name exists.
    for (const std::string& name : {std::string("missing"), std::string("../") + store.testName}) {
        session.start(name);
        try {
            session.openTest();
            ADD_FAILURE() << name;
        } catch (const runtime::EInOutError& error) {
            EXPECT_EQ(error.errorCode(), 104);
        }
    }
    // A refused test: the quiz core's own text.
    session.start(store.testName);
    // The HelperFailure handler stands first, so that such a failure cannot be taken for a refusal
    // by the wider handler after it.
    try {
        session.openTest();
        ADD_FAILURE();
    } catch (const exam::HelperFailure&) {
        ADD_FAILURE();
    } catch (const std::runtime_error& refusal) {
        EXPECT_EQ(std::string(refusal.what()).find(cp1251("200")) != std::string::npos, true)
            << refusal.what();
    }
}

TEST(ExamSession, ASecondSessionOfTheSameAccountAndClassIsBusy)
{
    SKIP_UNLESS_ROOT();
    TestStore store;
    ASSERT_TRUE(store.ready);
    HelperCopy helper;
    exam::ExamSession first(helper.paths);
    // The first session stays connected until the end of the test, so the second meets it while it
    // is in use.
    first.connect(store.className);
    const std::string failure = failureOf([&] {
        exam::ExamSession second(helper.paths);
        second.connect(store.className);
    });
    EXPECT_NE(failure.find("уже идёт"), std::string::npos) << failure;
}

TEST(ExamSession, NamesThatCannotBeSentAreRefusedAsTheHelperWould)
{
    SKIP_UNLESS_ROOT();
    TestStore store;
    ASSERT_TRUE(store.ready);
    store.writeTest(TestFile::numbered(3, 2).bytes());
    HelperCopy helper;
    // encodeRequest gives nothing for a name with an LF, so no request can carry it to the helper
    // and the refusal has to arise on this side.
    EXPECT_NE(failureOf([&] {
                  exam::ExamSession session(helper.paths);
                  session.connect("a\nb");
              }).find("Имя класса не подходит"),
              std::string::npos);
    // A fresh session goes through the steps in order, connect, start, openTest and drawQuestions,
    // so that only the pupil's name can be refused.
    exam::ExamSession session(helper.paths);
    session.connect(store.className);
    session.start(store.testName);
    session.openTest();
    session.drawQuestions();
    try {
        session.createResults("line\nbreak");
        ADD_FAILURE();
    } catch (const std::runtime_error& refusal) {
        // rfind with position 0 looks only at the start, so the message has to begin with these
        // words.
        EXPECT_EQ(std::string(refusal.what()).rfind(cp1251("Имя не подходит: "), 0), 0u);
    }
}

} // namespace
