#include "check/ShiftFinder.h"

#include "check/Blanks.h"
#include "runtime/Cp1251.h"

#include <algorithm>
#include <limits>

namespace check {
namespace {

using quiz::kLinesPerBlock;

// How much each thing weighs against a hypothesis. A line that reads as a question at an
// answer's place costs its question score; a question's place costs what its line lacks of
// kQuestionScore. A blank line is out of place anywhere.
constexpr int kQuestionScore = 4;
// A line much longer than the lines around it is a weak sign, unless it ends as a sentence.
constexpr int kLongerScore = 1;
constexpr int kBlankCost = 6;
// A question's place holding a line that starts in lower case: the end of a wrapped line.
constexpr int kLowerCaseQuestionCost = 4;
// A question taken as missing: what a question that reads as one only in part costs, so
// that a missing question does not explain a line that is no clear question for free.
constexpr int kMissingQuestionCost = 2;
// A line taken as missing or extra.
constexpr int kEditCost = 4;
// The last block cut short; lines after the last block that are no whole blocks (a note
// after a test is common).
constexpr int kCutShortCost = 4;
constexpr int kLeftOverCost = 2;
// How much better than no shift at all a shift must explain the file.
constexpr int kMargin = 4;

// Windows-1251 letters: Latin, and Cyrillic from 0xC0 with Ё (0xA8) and ё (0xB8).
bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 || c == 0xA8 || c == 0xB8;
}

bool isLowerCase(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || c >= 0xE0 || c == 0xB8;
}

unsigned char toLower(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))
        return static_cast<unsigned char>(c + 0x20);
    return c == 0xA8 ? 0xB8 : c;
}

std::vector<std::string> inCp1251(std::initializer_list<const char*> words)
{
    std::vector<std::string> cp1251;
    for (const char* word : words)
        cp1251.push_back(runtime::utf8ToCp1251(word));
    return cp1251;
}

// The words a question starts with, lower case, Windows-1251.
const std::vector<std::string>& interrogatives()
{
    static const std::vector<std::string> words = inCp1251(
        {"какой",   "какая",   "какое",   "какие",  "какую",  "каким",  "какими",  "каких",
         "какого",  "какому",  "каков",   "какова", "каково", "каковы", "который", "которая",
         "которое", "которые", "сколько", "что",    "чего",   "чему",   "чем",     "кто",
         "кого",    "кому",    "кем",     "где",    "куда",   "откуда", "когда",   "почему",
         "зачем",   "как",     "чей",     "чья",    "чьё",    "чьи",    "ли"});
    return words;
}

// The words a task starts with.
const std::vector<std::string>& taskWords()
{
    static const std::vector<std::string> words = inCp1251(
        {"назовите", "укажите", "выберите", "определите", "найдите", "вычислите", "отметьте", "перечислите",
         "продолжите", "вставьте", "решите", "сравните", "объясните", "дайте"});
    return words;
}

bool endsAsQuestion(std::string_view text)
{
    if (text.empty())
        return false;
    if (text.ends_with("...") || text.ends_with(" -"))
        return true;
    // "?", ":", "=" of a sum to work out, the em and en dashes and the ellipsis of Windows-1251.
    const auto last = static_cast<unsigned char>(text.back());
    return last == '?' || last == ':' || last == '=' || last == 0x97 || last == 0x96 || last == 0x85;
}

// Whether a text ends as a sentence that tells something: with a full stop or "!".
bool tells(std::string_view text)
{
    return (text.ends_with('.') && !text.ends_with("...")) || text.ends_with('!');
}

bool startsWithQuestionWord(std::string_view text)
{
    // A question's own number goes first: "3. Какой…", "№3) Сколько…".
    std::size_t at = 0;
    while (at < text.size() && !isLetter(static_cast<unsigned char>(text[at]))
           && std::string_view("0123456789.)\xB9 \t").find(text[at]) != std::string_view::npos)
        ++at;
    // The whole word: "Что-то" is no "Что".
    std::string word;
    for (; at < text.size() && (isLetter(static_cast<unsigned char>(text[at])) || text[at] == '-'); ++at)
        word += static_cast<char>(toLower(static_cast<unsigned char>(text[at])));
    const auto has = [&](const std::vector<std::string>& words) {
        return std::find(words.begin(), words.end(), word) != words.end();
    };
    // "Как и море, оно отражает воду." is a sentence that tells, no question.
    return has(taskWords()) || (has(interrogatives()) && !tells(text));
}

int questionScore(std::string_view text)
{
    text = trimmed(text);
    return (endsAsQuestion(text) ? kQuestionScore : 0) + (startsWithQuestionWord(text) ? kQuestionScore : 0);
}

// One line taken as missing right before lines[at], lines[at] taken as extra, or lines[at]
// taken as the end of the text on lines[at - 1]; or none of these.
struct Hypothesis {
    enum class Edit { None, Missing, Extra, Wrapped };
    Edit edit;
    std::size_t at;
};

constexpr std::size_t kNoRole = std::numeric_limits<std::size_t>::max();

class Finder {
public:
    Finder(const std::vector<quiz::TextLine>& lines, std::int32_t total)
        : m_lines(lines)
        , m_places(static_cast<std::size_t>(total) * kLinesPerBlock)
    {
        for (const quiz::TextLine& line : lines) {
            const std::string_view text = trimmed(line.text);
            m_blank.push_back(text.empty());
            m_score.push_back(questionScore(text));
            m_length.push_back(text.size());
            m_lowerStart.push_back(!text.empty() && isLowerCase(static_cast<unsigned char>(text.front())));
        }
        m_joinedScore.push_back(0);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string joined = std::string(trimmed(lines[i - 1].text)) + " "
                                       + std::string(trimmed(lines[i].text));
            m_joinedScore.push_back(questionScore(joined));
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!tells(trimmed(lines[i].text)) && longerThanAround(i)) {
                m_score[i] += kLongerScore;
                if (i + 1 < lines.size())
                    m_joinedScore[i + 1] += kLongerScore;
            }
        }
        m_lastText = lines.size();
        for (std::size_t i = lines.size(); i > 0; --i) {
            if (!m_blank[i - 1]) {
                m_lastText = i - 1;
                break;
            }
        }
    }

    std::optional<Shift> find() const
    {
        const Hypothesis none{Hypothesis::Edit::None, 0};
        if (m_lastText == m_lines.size())
            return std::nullopt;
        const int noShift = cost(none);

        int best = noShift;
        std::vector<Hypothesis> bests;
        for (const auto edit :
             {Hypothesis::Edit::Missing, Hypothesis::Edit::Extra, Hypothesis::Edit::Wrapped}) {
            // A line missing or extra after the last block's places shifts none of them.
            for (std::size_t at = 0; at <= std::min(m_lastText, m_places - 1); ++at) {
                if (edit == Hypothesis::Edit::Wrapped && !mayContinue(at))
                    continue;
                const Hypothesis h{edit, at};
                const int c = cost(h);
                if (c < best)
                    best = c, bests.clear();
                if (c == best)
                    bests.push_back(h);
            }
        }
        if (best > noShift - kMargin)
            return std::nullopt;
        preferWrapped(bests);
        if (bests.empty())
            return std::nullopt;
        // The explanations that fit equally well must agree on the kind and on the block.
        const std::size_t block = blockOf(bests.front());
        for (const Hypothesis& h : bests) {
            if (h.edit != bests.front().edit || blockOf(h) != block)
                return std::nullopt;
        }
        return describe(bests, block);
    }

private:
    // A wrapped text is the answer when it is the one such and the extra lines that fit as well
    // are the two lines it joins, or when it is the one such whose end starts in lower case;
    // otherwise the extra lines are.
    void preferWrapped(std::vector<Hypothesis>& bests) const
    {
        const auto isWrapped = [](const Hypothesis& h) { return h.edit == Hypothesis::Edit::Wrapped; };
        const auto inLowerCase = [&](const Hypothesis& h) { return isWrapped(h) && m_lowerStart[h.at]; };
        const auto wrapped = std::count_if(bests.begin(), bests.end(), isWrapped);
        if (wrapped == 0)
            return;
        if (std::count_if(bests.begin(), bests.end(), inLowerCase) == 1) {
            std::erase_if(bests, [&](const Hypothesis& h) { return !inLowerCase(h); });
            return;
        }
        const std::size_t at = std::find_if(bests.begin(), bests.end(), isWrapped)->at;
        const bool joinsTheSameLines = wrapped == 1
                                       && std::all_of(bests.begin(), bests.end(), [&](const Hypothesis& h) {
                                              return h.edit != Hypothesis::Edit::Extra || h.at + 1 == at
                                                     || h.at == at;
                                          });
        if (joinsTheSameLines)
            std::erase_if(bests, [&](const Hypothesis& h) { return !isWrapped(h); });
        else
            std::erase_if(bests, isWrapped);
    }

    // The block, from 0, a line is missing from (the block of the place it would take) or
    // extra in (the block of the line before it).
    static std::size_t blockOf(const Hypothesis& h)
    {
        if (h.edit != Hypothesis::Edit::Missing && h.at > 0)
            return (h.at - 1) / kLinesPerBlock;
        return h.at / kLinesPerBlock;
    }

    std::size_t roleOf(const Hypothesis& h, std::size_t i) const
    {
        switch (h.edit) {
        case Hypothesis::Edit::None:
            return i;
        case Hypothesis::Edit::Missing:
            return i >= h.at ? i + 1 : i;
        case Hypothesis::Edit::Extra:
        case Hypothesis::Edit::Wrapped:
            return i == h.at ? kNoRole : i > h.at ? i - 1 : i;
        }
        return i;
    }

    // What a line costs at a place in the blocks (part 0 the question), read as a question as
    // much as `score` says.
    int placeCost(std::size_t i, std::size_t part, int score) const
    {
        if (m_blank[i])
            return kBlankCost;
        if (part == 0)
            return std::max(0, kQuestionScore - score) + (m_lowerStart[i] ? kLowerCaseQuestionCost : 0);
        return score;
    }
    int placeCost(std::size_t i, std::size_t part) const { return placeCost(i, part, m_score[i]); }

    // Whether lines[at] may be the end of the text on the line before it: that line does not
    // end as a sentence or a question does, and this one starts in lower case, or reads on
    // from it (no question word of its own) so that the two read more as a question.
    bool mayContinue(std::size_t at) const
    {
        if (at == 0 || m_blank[at] || m_blank[at - 1])
            return false;
        const std::string_view before = trimmed(m_lines[at - 1].text), text = trimmed(m_lines[at].text);
        if (endsAsQuestion(before) || tells(before))
            return false;
        return m_lowerStart[at] || (m_joinedScore[at] > m_score[at - 1] && !startsWithQuestionWord(text));
    }

    // What the end costs when the lines up to the last one with text fill the blocks unevenly:
    // the last block cut short, or lines after the last block that are no whole blocks.
    int endCost(const Hypothesis& h) const
    {
        // The places up to that of the last line with text, or of the line before it when it is
        // the one taken out.
        std::size_t role = roleOf(h, m_lastText);
        if (role == kNoRole)
            role = m_lastText > 0 ? roleOf(h, m_lastText - 1) : kNoRole;
        const std::size_t used = role == kNoRole ? 0 : role + 1;
        if (used < m_places)
            return used % kLinesPerBlock != 0 ? kCutShortCost : 0;
        return (used - m_places) % kLinesPerBlock != 0 ? kLeftOverCost : 0;
    }

    int cost(const Hypothesis& h) const
    {
        int total = 0;
        // A line beyond the last block's places, even moved up by one, stands at none.
        const std::size_t lines = std::min(m_lines.size(), m_places + 1);
        for (std::size_t i = 0; i < lines; ++i) {
            const std::size_t role = roleOf(h, i);
            const bool joined = h.edit == Hypothesis::Edit::Wrapped && i + 1 == h.at;
            if (role != kNoRole && role < m_places)
                total += placeCost(i, role % kLinesPerBlock, joined ? m_joinedScore[h.at] : m_score[i]);
        }
        if (h.edit != Hypothesis::Edit::None)
            total += kEditCost;
        if (h.edit == Hypothesis::Edit::Missing && h.at % kLinesPerBlock == 0)
            total += kMissingQuestionCost;
        total += endCost(h);
        return total;
    }

    Slot slotOf(std::size_t role) const
    {
        return {static_cast<std::int32_t>(role / kLinesPerBlock) + 1,
                static_cast<int>(role % kLinesPerBlock)};
    }

    std::optional<Shift> describe(const std::vector<Hypothesis>& bests, std::size_t block) const
    {
        const bool missing = bests.front().edit == Hypothesis::Edit::Missing;
        const bool wrapped = bests.front().edit == Hypothesis::Edit::Wrapped;
        // A line is missing right before the latest of the candidates, or the earliest is extra:
        // then every line the quiz misplaces lies after it.
        const Hypothesis& chosen = missing ? bests.back() : bests.front();
        Shift shift{};
        shift.kind = missing ? Shift::Kind::Missing : Shift::Kind::Extra;
        shift.block = static_cast<std::int32_t>(block) + 1;
        shift.blockFirst = m_lines[block * kLinesPerBlock].number;
        shift.blockLast = m_lines[std::min(m_lines.size(), (block + 1) * kLinesPerBlock) - 1].number;
        shift.first = m_lines[bests.front().at].number;
        shift.last = m_lines[bests.back().at].number;

        const std::size_t at = chosen.at;
        if (wrapped && bests.size() == 1) {
            shift.kind = Shift::Kind::Wrapped;
            shift.first = m_lines[at - 1].number;
            shift.last = m_lines[at].number;
            return withSign(shift, at);
        }
        // The first line after the break that the quiz reads at a place it clearly does not fit.
        std::optional<std::size_t> sign;
        for (std::size_t i = at; i < m_lines.size() && i < m_places && i < at + 2 * kLinesPerBlock; ++i) {
            const std::size_t role = roleOf(chosen, i);
            const int now = placeCost(i, i % kLinesPerBlock);
            const int explained = role == kNoRole || role >= m_places ? 0
                                                                      : placeCost(i, role % kLinesPerBlock);
            if (now - explained >= kQuestionScore) {
                sign = i;
                break;
            }
        }
        if (!sign)
            return std::nullopt;
        return withSign(shift, *sign);
    }

    Shift withSign(Shift shift, std::size_t i) const
    {
        shift.sign = m_lines[i].number;
        shift.signText = m_lines[i].text;
        shift.signSlot = slotOf(i);
        shift.signIsQuestion = m_score[i] > 0;
        return shift;
    }

    // Whether line i is at least half as long again as the longest of the lines around it: the
    // one before it and the three after it (its answers when it is a question, even with one
    // of them left out).
    bool longerThanAround(std::size_t i) const
    {
        constexpr std::size_t kAfter = 3;
        if (i + kAfter >= m_lines.size())
            return false;
        std::size_t longest = i > 0 ? m_length[i - 1] : 0;
        for (std::size_t j = i + 1; j <= i + kAfter; ++j)
            longest = std::max(longest, m_length[j]);
        return longest > 0 && 2 * m_length[i] >= 3 * longest;
    }

    const std::vector<quiz::TextLine>& m_lines;
    const std::size_t m_places;
    std::vector<bool> m_blank;
    std::vector<int> m_score;
    std::vector<bool> m_lowerStart;
    std::vector<std::size_t> m_length;
    // The score of lines[i - 1] and lines[i] read as one text.
    std::vector<int> m_joinedScore;
    // The last line that holds more than blanks; lines.size() when there is none.
    std::size_t m_lastText;
};

} // namespace

bool readsAsQuestion(std::string_view text)
{
    return questionScore(text) > 0;
}

std::optional<Shift> findShift(const std::vector<quiz::TextLine>& lines, std::int32_t total)
{
    if (total < 1 || lines.empty())
        return std::nullopt;
    return Finder(lines, total).find();
}

} // namespace check
