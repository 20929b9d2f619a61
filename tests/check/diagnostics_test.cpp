// The kinds of problem in the manual pages: each page lists every kind of the checker's table
// under the word its problems are printed with.
#include "check/Diagnostics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A manual page's source with roff's escaped minus signs taken as plain hyphens.
std::string pageText(const std::string& name)
{
    std::ifstream file(std::string(ZNANIMETR_DATA) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    std::string page = text.str();
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    return page;
}

class ManualPage : public testing::TestWithParam<const char*> {};

TEST_P(ManualPage, ListsEveryKindUnderItsSeverity)
{
    const std::string page = pageText(GetParam());
    const auto errors = page.find(".SS ошибка\n");
    const auto warnings = page.find(".SS предупреждение\n");
    ASSERT_NE(errors, std::string::npos);
    ASSERT_NE(warnings, std::string::npos);
    ASSERT_LT(errors, warnings);
    const auto end = page.find(".SH ", warnings);
    for (const check::DiagnosticInfo& kind : check::kDiagnostics) {
        SCOPED_TRACE(std::string(kind.text));
        const auto at = page.find(".IP \\(bu 2\n" + std::string(kind.text) + "\n");
        ASSERT_NE(at, std::string::npos);
        if (kind.severity == check::Severity::Error) {
            EXPECT_GT(at, errors);
            EXPECT_LT(at, warnings);
        } else {
            EXPECT_GT(at, warnings);
            EXPECT_LT(at, end);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualPage, testing::Values("znanimetr.1", "znanimetr.ru.1"));

} // namespace
