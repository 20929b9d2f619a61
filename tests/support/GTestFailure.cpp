// Scripted dialogs' failures under GoogleTest: a non-fatal failure of the running test.
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace testing_support {

void failRunningTest(const std::string& message)
{
    ADD_FAILURE() << message;
}

} // namespace testing_support
