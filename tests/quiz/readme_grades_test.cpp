// The README's table of grades for 1..30 questions asked agrees with the grading.
#include "quiz/core/Grading.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A table cell as the README writes the counts that give one grade: "—", "4" or "4–5".
std::string cellFor(int asked, int grade)
{
    std::vector<int> counts;
    // Counts are tried in rising order, so front is the lowest and back the highest. The range
    // hides gaps: 2 and 4 alone would also read "2–4".
    for (int correct = 0; correct <= asked; ++correct) {
        if (quiz::gradeFor(asked, correct) == grade)
            counts.push_back(correct);
    }
    if (counts.empty())
        return "—";
    if (counts.size() == 1)
        return std::to_string(counts.front());
    return std::to_string(counts.front()) + "–" + std::to_string(counts.back());
}

std::string rowFor(int asked)
{
    std::string row = "| " + std::to_string(asked) + " |";
    // Grades run from 5 down to 1, the order of the README's columns.
    for (int grade = 5; grade >= 1; --grade)
        row += " " + cellFor(asked, grade) + " |";
    return row;
}

TEST(ReadmeGrades, TableForOneToThirtyQuestionsAgreesWithTheGrading)
{
    std::ifstream readme(ZNANIMETR_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme) << "README.md not found";
    std::vector<std::string> rows;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        // The header starts the table and is not kept as a row, the "|-" line is skipped, and the
        // first line without a leading bar ends it. If the header's wording changes, no row is
        // found and the comparison fails.
        if (line.starts_with("| Задано вопросов |"))
            inTable = true;
        else if (inTable && !line.starts_with("|"))
            break;
        else if (inTable && !line.starts_with("|-"))
            rows.push_back(line);
    }
    std::ostringstream expected;
    for (int asked = 1; asked <= 30; ++asked)
        expected << rowFor(asked) << "\n";
    std::ostringstream found;
    for (const std::string& row : rows)
        found << row << "\n";
    // Whole lines are compared, so a missing, extra or differently spaced row fails too.
    EXPECT_EQ(found.str(), expected.str());
}

} // namespace
