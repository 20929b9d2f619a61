// The scripted dialogs fail the running test for every dialog the test did not plan.
#include "tests/support/ScriptedDialogs.h"
#include "vcl/Events.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testing_support::ScriptedDialogs;

void showError(const std::string& message)
{
    // The exception becomes an error box, and the box adds the final full stop: "I/O error 104"
    // thrown here is shown as "I/O error 104."
    vcl::callEvent([&] { throw std::runtime_error(message); });
}

TEST(ScriptedDialogs, AnUnscriptedInputBoxFailsAndEndsItsHandler)
{
    bool after = false;
    // The macro wants exactly one non-fatal failure containing the given text. The driver is
    // created inside the statement, so failures from its destructor are counted as well.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            vcl::callEvent([&] {
                vcl::InputBox("Caption", "Name?", " ");
                after = true;
            });
            EXPECT_TRUE(dialogs.errors().empty()); // ended silently
        },
        "an input box the test did not script: \"Name?\"");
    // The handler was left at the InputBox call, so its next line never ran.
    EXPECT_FALSE(after);
}

TEST(ScriptedDialogs, AnErrorBoxMustBeExpectedWithItsMessage)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            showError("I/O error 104");
        },
        "an error box the test did not expect: \"I/O error 104.\"");
    // A single failure also shows that the wrong box used up the expectation; left in the queue,
    // it would be reported again by the destructor.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expectError("I/O error 112.");
            showError("I/O error 104");
        },
        "an error box shows \"I/O error 104.\", the test expected \"I/O error 112.\"");
}

TEST(ScriptedDialogs, AScriptLeftOverFailsAtTheEnd)
{
    // Nothing opens a dialog here: the failure comes from the destructor at the closing brace.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.answer("never asked");
        },
        "an input box was scripted but never shown: answer \"never asked\"");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.expectError("I/O error 2.");
        },
        "an error box was expected but never shown: \"I/O error 2.\"");
}

TEST(ScriptedDialogs, AScriptFollowedToTheEndPasses)
{
    // Stands outside the macro, so a failure the driver reports, even while being destroyed, fails
    // this test.
    ScriptedDialogs dialogs;
    dialogs.answer("test.txt");
    dialogs.cancel();
    dialogs.expectError("I/O error 104.");
    EXPECT_EQ(vcl::InputBox("Caption", "Test?", " "), "test.txt");
    // The second entry is the Cancel, so the default text comes back.
    EXPECT_EQ(vcl::InputBox("Caption", "Name?", " "), " ");
    showError("I/O error 104");
    EXPECT_EQ(vcl::MessageDlg("Grade", vcl::TMsgDlgType::mtConfirmation, vcl::mbYes), vcl::mrYes);
    // Two input boxes, one error box and one message dialog, all in the same record.
    EXPECT_EQ(dialogs.shown().size(), 4u);
}

} // namespace
