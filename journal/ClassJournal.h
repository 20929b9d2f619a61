// The class's results gathered: one row a pupil, the spread of grades and, with the test at
// hand, how each of its questions went. Texts here are UTF-8, ready to be written out.
#pragma once

#include "journal/FolderReader.h"
#include "journal/TestQuestions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace journal {

struct PupilRow {
    std::string name;
    std::optional<std::int32_t> asked;
    bool finished = false;
    // From the file's summary, for a finished run.
    std::optional<std::int32_t> correct;
    std::optional<std::int32_t> grade;
    // Set only where they differ from the summary: the right answers recounted from the
    // test, and the grade those right answers (or the summary's own count) give.
    std::optional<std::int32_t> recounted;
    std::optional<std::int32_t> expectedGrade;
    // Its questions are not all in the test given: left out of the question table.
    bool otherTest = false;
    std::string modified; // YYYY-MM-DD HH:MM, local time

    bool editedByHand() const { return recounted || expectedGrade; }
};

struct QuestionRow {
    std::string text;
    int asked = 0; // how many pupils were asked it
    int right = 0;
    // The wrong answer chosen most often, and how often; nothing when none was.
    std::optional<std::string> commonWrong;
    int commonWrongCount = 0;
};

struct SkippedFile {
    std::string name;
    std::string why;
};

struct ClassJournal {
    std::vector<PupilRow> pupils; // sorted by name
    std::vector<SkippedFile> skipped;
    std::vector<QuestionRow> questions; // the test's, in its order; empty without a test
    std::array<int, 5> gradeCounts{};   // finished runs with grade 1 .. 5
    std::optional<double> meanGrade;    // of finished runs
};

// `test` is null when no test was given.
ClassJournal buildJournal(const std::vector<FolderFile>& files, const std::vector<TestQuestion>* test);

// The name a file gives its pupil, in UTF-8: the file's name, or, when that is not UTF-8
// (a name made where file names were Windows-1251), the name read as Windows-1251.
std::string pupilName(const std::string& fileName);

// "YYYY-MM-DD HH:MM" in local time.
std::string localMinute(const std::timespec& time);

// What names are sorted by: the order of the Russian alphabet, letters of either case
// together, "ё" after "е", Latin letters before Cyrillic, other characters by code.
// Names of equal keys go by their bytes.
std::u16string nameSortKey(const std::string& name);

} // namespace journal
