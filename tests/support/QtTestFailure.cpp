// Scripted dialogs' failures under Qt Test: the running test function fails.
#include "tests/support/ScriptedDialogs.h"

#include <QTest>

namespace testing_support {

void failRunningTest(const std::string& message)
{
    QTest::qFail(message.c_str(), __FILE__, __LINE__);
}

} // namespace testing_support
