// The class's results gathered: one row an attempt, the spread of grades and, with the test
// at hand, how each of its questions went. Texts here are UTF-8, ready to be written out.
#pragma once

#include "journal/FolderReader.h"
#include "journal/ItemAnalysis.h"
#include "journal/SkippedFiles.h"
#include "journal/TestQuestions.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

enum class RunState {
    Finished,    // the summary is in the file
    InProgress,  // a running quiz holds the file now
    Interrupted, // closed without its summary: the quiz was left or killed
};

struct AnswerRow {
    std::string question;
    std::string answer; // empty when no answer was chosen
    // With the test, for a question of it: where the question stands in the test (and in
    // ClassJournal::questions, which has its right answer) and whether that was chosen.
    std::optional<std::size_t> testQuestion;
    std::optional<bool> right;
};

struct PupilRow {
    std::string name;
    // 1 for the earliest of the pupil's files (NAME.~1~, NAME.~2~, …, NAME last).
    int attempt = 1;
    std::optional<std::int32_t> asked;
    RunState state = RunState::Interrupted;
    // From the file's summary, for a finished run.
    std::optional<std::int32_t> correct;
    std::optional<std::int32_t> grade;
    // Set only where they differ from the summary: the right answers recounted from the
    // test, and the grade those right answers (or the summary's own count) give.
    std::optional<std::int32_t> recounted;
    std::optional<std::int32_t> expectedGrade;
    // With the test, for a file of its questions: the right answers among those in the file
    // (all of a finished run's, those so far of an unfinished one that has any), wherever
    // each chosen text tells right from wrong; and, for a finished run, the grade the scale
    // gives those (or, without them, the summary's count).
    std::optional<std::int32_t> rightByTest;
    std::optional<std::int32_t> gradeByScale;
    // Its questions are not all in the test given: left out of the question table.
    bool otherTest = false;
    // Why the file cannot be the quiz's own for the test given, or, without a test, why its
    // grade is not its count's (TestAgreement.h); empty when nothing tells. Such an attempt
    // is left out of the mean and the chart.
    std::string disagreement;
    std::optional<std::timespec> modified;
    // From the file's birth to its last change; nothing where the birth time is not kept
    // (or lies after the change: a copied file).
    std::optional<std::int64_t> seconds;
    // Whose account wrote the file (UTF-8): its login name, or its uid where it has none;
    // empty where the file's owner is not known.
    std::string account;
    std::vector<AnswerRow> answers;

    bool finished() const { return state == RunState::Finished; }
    bool editedByHand() const { return recounted || expectedGrade; }
};

// A test question's figures are over each pupil's latest finished attempt, as the mean is:
// a retake or a run left half-way counts once, or not at all.
struct QuestionRow {
    std::string text;
    std::string rightAnswer;
    int asked = 0; // how many pupils' latest finished attempts asked it
    int right = 0;
    int attempts = 0; // how many attempts of every kind asked it: retakes and unfinished too
    // The wrong answers chosen most often (all of an equal count: the test's order first),
    // and how often each; none when no wrong answer was chosen. Each is the text of an
    // answer row of the journal's pupils, not a copy: a class's answers are kept once.
    std::vector<std::string_view> commonWrong;
    int commonWrongCount = 0;
    // How the question tells the stronger pupils from the weaker (see ItemAnalysis.h).
    std::optional<double> discrimination;

    std::optional<double> facility() const;
    // Too easy, too hard or telling nothing about who knows the subject; none when it
    // measures as it should or too few pupils were asked it to tell.
    std::vector<CheckReason> checkReasons() const;
};

// A finished run whose grade is not one of 1 .. 5 (its summary edited by hand).
struct OddGrade {
    std::string name;
    int attempt = 1;
    std::int32_t grade = 0;
};

struct ClassJournal {
    ClassJournal() = default;
    // Moved, never copied: the questions' answers are views of the pupils' rows.
    ClassJournal(ClassJournal&&) = default;
    ClassJournal& operator=(ClassJournal&&) = default;
    ClassJournal(const ClassJournal&) = delete;
    ClassJournal& operator=(const ClassJournal&) = delete;

    std::vector<PupilRow> pupils; // sorted by name, then attempt
    std::vector<SkippedFile> skipped;
    std::vector<QuestionRow> questions; // the test's, in its order; empty without a test
    // Over each pupil's latest finished attempt with a grade of 1 .. 5.
    std::array<int, 5> gradeCounts{};
    std::optional<double> meanGrade;
    std::vector<OddGrade> oddGrades; // latest finished attempts left out of both
    // Latest finished attempts with a grade of 1 .. 5 whose file disagrees (PupilRow::
    // disagreement), left out of both.
    std::vector<OddGrade> disagreeing;
    // Every file passed over, named or not, counted by reason.
    std::vector<SkipCount> skipCounts;
};

// `test` is null when no test was given; `testAsked` is its second count, without which the
// number of questions in a file is not checked.
ClassJournal buildJournal(FolderContents folder, const std::vector<TestQuestion>* test,
                          std::optional<std::int32_t> testAsked = std::nullopt);

// The name a file gives its pupil, in UTF-8: the file's name, or, when that is not UTF-8
// (a name made where file names were Windows-1251), the name read as Windows-1251.
std::string pupilName(const std::string& fileName);

// An earlier attempt's file, NAME.~N~ (N from 1, no leading zero): NAME and N.
struct BackupName {
    std::string name;
    std::uint64_t number = 0;
};
std::optional<BackupName> backupName(const std::string& fileName);

// "YYYY-MM-DD HH:MM" in local time.
std::string localMinute(const std::timespec& time);
// The same as it is written in Russian: "DD.MM.YYYY HH:MM".
std::string russianMinute(const std::timespec& time);

// What names are sorted by: the order of the Russian alphabet, letters of either case
// together, "ё" after "е", Latin letters before Cyrillic, other characters by code.
// Names of equal keys go by their bytes.
std::u16string nameSortKey(const std::string& name);

} // namespace journal
