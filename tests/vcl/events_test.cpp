/*
 * Tests how an exception thrown in an event handler becomes an error box, and how the
 * application's title is made from the executable's name. Handlers run through vcl::callEvent
 * while a ScriptedDialogs object receives the box and compares its message, so the expected text
 * has to be scripted before the event runs.
 */
#include "runtime/IoError.h"
#include "tests/support/Files.h"
#include "tests/support/ScriptedDialogs.h"
#include "vcl/Events.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using testing_support::cp1251;
using testing_support::ScriptedDialogs;

TEST(Events, TitleFromTheExecutablesName)
{
    // The name is cut at its first dot, the first letter keeps its case and the rest come out in
    // lower case: "ZNANI.METR.bin" gives "Znani".
    const std::pair<const char*, const char*> cases[] = {
        {"znanimetr", "znanimetr"},
        {"Znanimetr.exe", "Znanimetr"},
        {"ZNANI.METR.bin", "Znani"},
        {"", ""},
    };
    for (const auto& [name, title] : cases)
        EXPECT_EQ(vcl::titleFromExecutableName(name), title);
    // The name of this test's own executable, which the error box's caption below depends on too.
    EXPECT_EQ(vcl::applicationTitle(), "vcl_tests");
}

TEST(Events, ErrorBoxAddsAFullStopAfterCharactersThatSortAfterIt)
{
    struct Case {
        std::string message;
        std::string shown;
    };
    // The last byte is compared with "." (0x2E): "4" (0x34) lies above it and gets a full stop,
    // "-" (0x2D) lies below and gets none, and "." itself is not doubled.
    const Case cases[] = {
        {"I/O error 104", "I/O error 104."},
        {"Invalid numeric input", "Invalid numeric input."},
        {cp1251("меньше нуля"), cp1251("меньше нуля.")}, // Cyrillic bytes sort after "."
        {"Done.", "Done."},
        {"Really?!", "Really?!"}, // "!" sorts before ".": only the last character counts
        {"Wait-", "Wait-"},
        {"", ""},
    };
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        dialogs.expectError(c.shown);
        vcl::callEvent([&] { throw std::runtime_error(c.message); });
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].kind, "error");
        EXPECT_EQ(dialogs.shown()[0].caption, "vcl_tests");
        EXPECT_EQ(dialogs.shown()[0].text, c.shown);
    }
}

TEST(Events, HandlerFailuresAreReportedAndTheRestIsSkipped)
{
    ScriptedDialogs dialogs;
    dialogs.expectError("I/O error 112.");
    bool after = false;
    vcl::callEvent([&] {
        throw runtime::EInOutError(runtime::kDiskFull);
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(dialogs.errors().size(), 1u);

    // A box here would fail the test as unexpected, besides changing the count.
    vcl::callEvent([] { throw vcl::EAbort(); }); // silent
    EXPECT_EQ(dialogs.errors().size(), 1u);

    int raised = 0;
    vcl::TNotifyEvent event = [&](vcl::TObject*) { ++raised; };
    vcl::raiseEvent(event, nullptr);
    vcl::raiseEvent(nullptr, nullptr); // an unset event is nothing
    EXPECT_EQ(raised, 1);
}

} // namespace
