#include "journal/ClassJournal.h"

#include "journal/AccountName.h"
#include "journal/ItemAnalysis.h"
#include "journal/TestAgreement.h"

#include "quiz/core/Grading.h"
#include "runtime/Cp1251.h"
#include "runtime/NumberedBackup.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace journal {
namespace {

// A text in UTF-8 as the journal keeps it, in no more memory than it needs: the conversion
// makes room for three bytes a character, and the journal keeps every answer of a class.
std::string keptUtf8(std::string_view cp1251)
{
    std::string text = runtime::cp1251ToUtf8(cp1251);
    if (text.capacity() > text.size() + text.size() / 8 + 32)
        text.shrink_to_fit();
    return text;
}

// Where a Windows-1251 byte sorts: letters of both cases together, Latin before Cyrillic,
// "ё" between "е" and "ж".
int sortKey(unsigned char byte)
{
    if (byte >= 'A' && byte <= 'Z')
        return byte + ('a' - 'A');
    if (byte == 0xA8 || byte == 0xB8) // Ё ё
        return 0x100 + 6;
    if (byte >= 0xC0) {
        const int letter = (byte - 0xC0) % 32; // а = 0 .. я = 31
        return 0x100 + (letter <= 5 ? letter : letter + 1);
    }
    return byte;
}

// Each test question's index by its text; the first of equal texts.
std::unordered_map<std::string_view, std::size_t> indexByText(const std::vector<TestQuestion>& test)
{
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t i = 0; i < test.size(); ++i)
        index.emplace(test[i].text, i);
    return index;
}

struct QuestionTally {
    int asked = 0;
    int right = 0;
    int attempts = 0;
    // Each wrong answer chosen, as an answer row holds it (UTF-8), and how often.
    std::unordered_map<std::string_view, int> wrong;
};

// Whether UTF-8 text `a` comes before `b` in the order of their Windows-1251 bytes.
bool beforeInCp1251(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto x = runtime::decodeUtf8(a, i), y = runtime::decodeUtf8(b, j);
        const int p = x ? runtime::unicodeToCp1251(*x).value_or('?') : '?';
        const int q = y ? runtime::unicodeToCp1251(*y).value_or('?') : '?';
        if (p != q)
            return p < q;
    }
    return i == a.size() && j < b.size();
}

QuestionRow questionRow(const TestQuestion& question, const QuestionTally& tally)
{
    QuestionRow row;
    row.text = keptUtf8(question.text);
    row.rightAnswer = keptUtf8(question.answers[0]);
    row.asked = tally.asked;
    row.right = tally.right;
    row.attempts = tally.attempts;
    for (const auto& [answer, count] : tally.wrong)
        row.commonWrongCount = std::max(row.commonWrongCount, count);
    // All of the greatest count: the test's own order first, then the rest by text.
    std::vector<std::string_view> listed;
    const auto list = [&](std::string_view answer) {
        const auto found = tally.wrong.find(answer);
        if (found != tally.wrong.end() && found->second == row.commonWrongCount
            && std::find(listed.begin(), listed.end(), answer) == listed.end())
            listed.push_back(found->first);
    };
    for (std::size_t i = 1; i < question.answers.size(); ++i)
        list(keptUtf8(question.answers[i]));
    std::vector<std::string_view> rest;
    for (const auto& [answer, count] : tally.wrong)
        if (count == row.commonWrongCount)
            rest.push_back(answer);
    std::sort(rest.begin(), rest.end(), beforeInCp1251);
    for (std::string_view answer : rest)
        list(answer);
    row.commonWrong = std::move(listed);
    return row;
}

// A results file as one attempt of its pupil, before the attempts are numbered.
struct Attempt {
    PupilRow row;
    std::string file;    // NAME of NAME or NAME.~N~
    std::uint64_t order; // N, or the greatest for NAME itself: the latest
};

// One attempt of the test in the question table: every one in the count of attempts, the
// pupil's latest finished one in the figures too (`scored`, for the index).
void tally(const PupilRow& row, bool latestFinished, std::vector<QuestionTally>& tallies,
           std::vector<ScoredAttempt>& scored)
{
    for (const AnswerRow& answer : row.answers)
        ++tallies[*answer.testQuestion].attempts;
    if (!latestFinished)
        return;
    ScoredAttempt& attempt = scored.emplace_back();
    for (const AnswerRow& answer : row.answers) {
        QuestionTally& question = tallies[*answer.testQuestion];
        ++question.asked;
        attempt.emplace_back(*answer.testQuestion, *answer.right);
        if (*answer.right)
            ++question.right;
        else
            ++question.wrong[answer.answer]; // the row's own text: the rows stay where they are
    }
}

std::optional<std::int64_t> secondsBetween(const std::optional<std::timespec>& from, const std::timespec& to)
{
    if (!from || to.tv_sec < from->tv_sec || (to.tv_sec == from->tv_sec && to.tv_nsec < from->tv_nsec))
        return std::nullopt;
    return static_cast<std::int64_t>(to.tv_sec - from->tv_sec) - (to.tv_nsec < from->tv_nsec ? 1 : 0);
}

// By each one's name's key, then by its bytes; each key made once.
template <typename Named>
void sortByName(std::vector<Named>& items)
{
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(nameSortKey(items[i].name), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return items[a.second].name < items[b.second].name;
    });
    std::vector<Named> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}

// By the pupil's name's key, its bytes, the file's own name, then the attempt's order.
void sortAttempts(std::vector<Attempt>& attempts)
{
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(attempts.size());
    for (std::size_t i = 0; i < attempts.size(); ++i)
        keys.emplace_back(nameSortKey(attempts[i].row.name), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        const Attempt& x = attempts[a.second];
        const Attempt& y = attempts[b.second];
        return std::tie(x.row.name, x.file, x.order) < std::tie(y.row.name, y.file, y.order);
    });
    std::vector<Attempt> sorted;
    sorted.reserve(attempts.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(attempts[key.second]));
    attempts = std::move(sorted);
}

// A name as the system gives it, in UTF-8: as it is, or read as Windows-1251 when it is not
// UTF-8.
std::string utf8Name(const std::string& name)
{
    for (std::size_t pos = 0; pos < name.size();) {
        if (!runtime::decodeUtf8(name, pos))
            return keptUtf8(name);
    }
    return name;
}

// The account's name of each owner, each asked of the system once.
class Accounts {
public:
    std::string nameOf(const std::optional<uid_t>& owner)
    {
        if (!owner)
            return {};
        auto found = m_names.find(*owner);
        if (found == m_names.end())
            found = m_names.emplace(*owner, utf8Name(accountName(*owner))).first;
        return found->second;
    }

private:
    std::unordered_map<uid_t, std::string> m_names;
};

} // namespace

std::string pupilName(const std::string& fileName)
{
    return utf8Name(fileName);
}

namespace {

std::string formatLocal(const std::timespec& time, const char* format)
{
    std::tm local{};
    ::localtime_r(&time.tv_sec, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

} // namespace

std::string localMinute(const std::timespec& time)
{
    return formatLocal(time, "%Y-%m-%d %H:%M");
}

std::string russianMinute(const std::timespec& time)
{
    return formatLocal(time, "%d.%m.%Y %H:%M");
}

std::optional<double> QuestionRow::facility() const
{
    if (asked == 0)
        return std::nullopt;
    return static_cast<double>(right) / asked;
}

std::vector<CheckReason> QuestionRow::checkReasons() const
{
    return journal::checkReasons(asked, right, discrimination);
}

std::u16string nameSortKey(const std::string& name)
{
    std::u16string key;
    for (const char byte : runtime::utf8ToCp1251(name))
        key.push_back(static_cast<char16_t>(sortKey(static_cast<unsigned char>(byte))));
    return key;
}

std::optional<BackupName> backupName(const std::string& fileName)
{
    constexpr std::string_view open = ".~";
    if (!fileName.ends_with('~'))
        return std::nullopt;
    const std::size_t mark = fileName.rfind(open, fileName.size() - 1);
    if (mark == std::string::npos || mark == 0)
        return std::nullopt;
    const auto number = runtime::backupNumber(
        std::string_view(fileName.data() + mark + open.size(), fileName.size() - 1 - mark - open.size()));
    if (!number)
        return std::nullopt;
    return BackupName{fileName.substr(0, mark), *number};
}

ClassJournal buildJournal(FolderContents folder, const std::vector<TestQuestion>* test,
                          std::optional<std::int32_t> testAsked)
{
    std::vector<FolderFile>& files = folder.files;
    const TestAgreement agreement(test, testAsked);
    ClassJournal journal;
    std::vector<QuestionTally> tallies(test ? test->size() : 0);
    std::unordered_map<std::string_view, std::size_t> index;
    if (test)
        index = indexByText(*test);
    std::vector<Attempt> attempts;
    attempts.reserve(files.size());
    Accounts accounts;

    for (FolderFile& file : files) {
        if (!file.unreadable.empty()) {
            journal.skipped.push_back({pupilName(file.name), file.unreadable});
            continue;
        }
        const ParsedResults parsed = parseResults(file.bytes, file.reading);
        // What the journal needs is copied out: the bytes of ten thousand files need not stay.
        std::string().swap(file.bytes);
        if (!parsed.results) {
            journal.skipped.push_back({pupilName(file.name), notResultsReason(parsed.whyNot)});
            continue;
        }
        const PupilResults& results = *parsed.results;
        Attempt attempt;
        if (auto backup = backupName(file.name)) {
            attempt.file = std::move(backup->name);
            attempt.order = backup->number;
        } else {
            attempt.file = file.name;
            attempt.order = UINT64_MAX;
        }
        PupilRow& row = attempt.row;
        row.name = pupilName(attempt.file);
        row.asked = results.asked;
        row.state = results.summary                         ? RunState::Finished
                    : file.reading == Reading::BeingWritten ? RunState::InProgress
                                                            : RunState::Interrupted;
        row.modified = file.modified;
        row.seconds = secondsBetween(file.born, file.modified);
        row.account = accounts.nameOf(file.owner);

        // Which test question each answer belongs to.
        std::vector<std::size_t> asked;
        if (test) {
            for (const AnsweredQuestion& answered : results.answers) {
                const auto found = index.find(answered.question);
                if (found == index.end()) {
                    row.otherTest = true;
                    break;
                }
                asked.push_back(found->second);
            }
        }
        const bool counted = test && !row.otherTest;
        row.answers.reserve(results.answers.size());
        for (std::size_t k = 0; k < results.answers.size(); ++k) {
            const AnsweredQuestion& answered = results.answers[k];
            AnswerRow answer{keptUtf8(answered.question), keptUtf8(answered.answer), {}, {}};
            if (test && k < asked.size()) {
                const TestQuestion& question = (*test)[asked[k]];
                answer.testQuestion = asked[k];
                answer.right = answered.answer == question.answers[0];
            }
            row.answers.push_back(std::move(answer));
        }

        int recount = 0;
        // The file keeps the answer's text, not its place: where the right answer's text is
        // empty or stands twice, a choice of it may have been wrong, so no recount is sure.
        bool recountSure = counted;
        if (counted) {
            for (std::size_t k = 0; k < asked.size(); ++k) {
                const TestQuestion& question = (*test)[asked[k]];
                const std::string& answer = results.answers[k].answer;
                if (answer != question.answers[0])
                    continue;
                ++recount;
                if (answer.empty()
                    || std::find(question.answers.begin() + 1, question.answers.end(), answer)
                           != question.answers.end())
                    recountSure = false;
            }
        }
        // An unfinished run of no answer yet has no right answers so far to tell.
        if (recountSure && (results.summary || !results.answers.empty()))
            row.rightByTest = recount;

        if (const auto& summary = results.summary) {
            row.correct = summary->correct;
            row.grade = summary->grade;
            if (recountSure && recount != summary->correct)
                row.recounted = recount;
            const std::int32_t expected = quiz::gradeFor(*results.asked,
                                                         row.recounted ? *row.recounted : summary->correct);
            row.gradeByScale = expected;
            if (expected != summary->grade)
                row.expectedGrade = expected;
        }
        row.disagreement = agreement.disagreement(row);
        attempts.push_back(std::move(attempt));
    }

    sortAttempts(attempts);
    sortByName(journal.skipped);
    journal.skipCounts = countSkips(journal.skipped, folder.unnamed);

    int gradeSum = 0, graded = 0;
    std::vector<ScoredAttempt> scoredAttempts;
    journal.pupils.reserve(attempts.size());
    // One pupil's attempts stand together, the latest last.
    for (std::size_t first = 0, end = 0; first < attempts.size(); first = end) {
        end = first + 1;
        while (end < attempts.size() && attempts[end].file == attempts[first].file)
            ++end;
        // The grade that counts is the pupil's latest finished one.
        std::size_t counted = end;
        for (std::size_t i = end; i-- > first;) {
            if (attempts[i].row.finished()) {
                counted = i;
                break;
            }
        }
        for (std::size_t i = first; i < end; ++i) {
            Attempt& attempt = attempts[i];
            attempt.row.attempt = static_cast<int>(i - first) + 1;
            if (test && !attempt.row.otherTest) // every question of it the test's
                tally(attempt.row, i == counted, tallies, scoredAttempts);
            if (i == counted) {
                const std::int32_t grade = *attempt.row.grade;
                if (grade < 1 || grade > 5) {
                    journal.oddGrades.push_back({attempt.row.name, attempt.row.attempt, grade});
                } else if (!attempt.row.disagreement.empty()) {
                    journal.disagreeing.push_back({attempt.row.name, attempt.row.attempt, grade});
                } else {
                    ++journal.gradeCounts[static_cast<std::size_t>(grade - 1)];
                    gradeSum += grade;
                    ++graded;
                }
            }
            journal.pupils.push_back(std::move(attempt.row));
        }
    }
    if (graded > 0)
        journal.meanGrade = static_cast<double>(gradeSum) / graded;

    const auto indices = discriminationIndices(scoredAttempts, tallies.size());
    for (std::size_t i = 0; i < tallies.size(); ++i) {
        journal.questions.push_back(questionRow((*test)[i], tallies[i]));
        journal.questions.back().discrimination = indices[i];
    }
    return journal;
}

} // namespace journal
