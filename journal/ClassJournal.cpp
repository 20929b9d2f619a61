#include "journal/ClassJournal.h"

#include "quiz/Grading.h"
#include "runtime/Cp1251.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

namespace journal {
namespace {

using runtime::cp1251ToUtf8;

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
    std::map<std::string, int> wrong;
};

QuestionRow questionRow(const TestQuestion& question, const QuestionTally& tally)
{
    QuestionRow row;
    row.text = cp1251ToUtf8(question.text);
    row.asked = tally.asked;
    row.right = tally.right;
    // The most chosen; among equals the test's own order first, then the rest by text.
    std::vector<std::string_view> candidates{question.answers[1], question.answers[2],
                                             question.answers[3]};
    for (const auto& [answer, count] : tally.wrong)
        candidates.push_back(answer);
    for (std::string_view answer : candidates) {
        const auto found = tally.wrong.find(std::string(answer));
        if (found != tally.wrong.end() && found->second > row.commonWrongCount) {
            row.commonWrong = cp1251ToUtf8(answer);
            row.commonWrongCount = found->second;
        }
    }
    return row;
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

} // namespace

std::string pupilName(const std::string& fileName)
{
    for (std::size_t pos = 0; pos < fileName.size();) {
        if (!runtime::decodeUtf8(fileName, pos))
            return cp1251ToUtf8(fileName);
    }
    return fileName;
}

std::string localMinute(const std::timespec& time)
{
    std::tm local{};
    ::localtime_r(&time.tv_sec, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::u16string nameSortKey(const std::string& name)
{
    std::u16string key;
    for (const char byte : runtime::utf8ToCp1251(name))
        key.push_back(static_cast<char16_t>(sortKey(static_cast<unsigned char>(byte))));
    return key;
}

ClassJournal buildJournal(const std::vector<FolderFile>& files, const std::vector<TestQuestion>* test)
{
    ClassJournal journal;
    std::vector<QuestionTally> tallies(test ? test->size() : 0);
    std::unordered_map<std::string_view, std::size_t> index;
    if (test)
        index = indexByText(*test);
    int gradeSum = 0, graded = 0;

    for (const FolderFile& file : files) {
        if (!file.unreadable.empty()) {
            journal.skipped.push_back({pupilName(file.name), file.unreadable});
            continue;
        }
        const ParsedResults parsed = parseResults(file.bytes, file.reading);
        if (!parsed.results) {
            journal.skipped.push_back({pupilName(file.name), parsed.whyNot});
            continue;
        }
        const PupilResults& results = *parsed.results;
        PupilRow row;
        row.name = pupilName(file.name);
        row.asked = results.asked;
        row.finished = results.summary.has_value();
        row.modified = localMinute(file.modified);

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
        int recount = 0;
        // The file keeps the answer's text, not its place: where the right answer's text is
        // empty or stands twice, a choice of it may have been wrong, so no recount is sure.
        bool recountSure = counted;
        if (counted) {
            for (std::size_t k = 0; k < asked.size(); ++k) {
                const TestQuestion& question = (*test)[asked[k]];
                QuestionTally& tally = tallies[asked[k]];
                const std::string& answer = results.answers[k].answer;
                ++tally.asked;
                if (answer == question.answers[0]) {
                    ++tally.right;
                    ++recount;
                    if (answer.empty()
                        || std::find(question.answers.begin() + 1, question.answers.end(), answer)
                               != question.answers.end())
                        recountSure = false;
                } else {
                    ++tally.wrong[answer];
                }
            }
        }

        if (const auto& summary = results.summary) {
            row.correct = summary->correct;
            row.grade = summary->grade;
            if (recountSure && recount != summary->correct)
                row.recounted = recount;
            const std::int32_t expected =
                quiz::gradeFor(*results.asked, row.recounted ? *row.recounted : summary->correct);
            if (expected != summary->grade)
                row.expectedGrade = expected;
            if (summary->grade >= 1 && summary->grade <= 5)
                ++journal.gradeCounts[static_cast<std::size_t>(summary->grade - 1)];
            gradeSum += summary->grade;
            ++graded;
        }
        journal.pupils.push_back(std::move(row));
    }

    sortByName(journal.pupils);
    sortByName(journal.skipped);
    if (graded > 0)
        journal.meanGrade = static_cast<double>(gradeSum) / graded;
    for (std::size_t i = 0; i < tallies.size(); ++i)
        journal.questions.push_back(questionRow((*test)[i], tallies[i]));
    return journal;
}

} // namespace journal
