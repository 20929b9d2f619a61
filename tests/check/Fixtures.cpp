#include "tests/check/Fixtures.h"

#include "tests/support/Files.h"

#include <filesystem>

namespace testing_support {
namespace {

// Lines in Windows-1251 (written here in UTF-8), each ending with CR LF.
std::string cp1251Lines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += cp1251(line) + "\r\n";
    return bytes;
}

// Lines as they are (UTF-8 stays UTF-8), each ending with LF, as Linux editors save them.
std::string utf8Lines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\n";
    return bytes;
}

std::vector<std::string> block(const std::string& question, const std::string& right,
                               const std::string& wrong1 = "Казань", const std::string& wrong2 = "Омск",
                               const std::string& wrong3 = "Тверь")
{
    return {question, right, wrong1, wrong2, wrong3};
}

std::vector<std::string> test(std::vector<std::string> head, const std::vector<std::vector<std::string>>& blocks)
{
    for (const auto& b : blocks)
        head.insert(head.end(), b.begin(), b.end());
    return head;
}

const auto kMoscow = block("Столица России —", "Москва", "Санкт-Петербург");
const auto kBaikal = block("Самое глубокое озеро мира —", "Байкал", "Ладожское", "Онежское", "Каспийское");
const auto kOcean = block("Какой океан омывает Россию с севера?", "Северный Ледовитый", "Тихий",
                          "Атлантический", "Индийский");

// `bytes` with the byte `marker` replaced by `byte`.
std::string withByte(std::string bytes, char marker, char byte)
{
    bytes[bytes.find(marker)] = byte;
    return bytes;
}

std::string longText(const std::string& words, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += (i ? " " : "") + words;
    return text;
}

std::vector<Fixture> makeFixtures()
{
    using D = check::Diagnostic;
    const std::string bom = "\xEF\xBB\xBF";
    std::vector<Fixture> fixtures = {
        // Good files.
        {"good.txt", cp1251Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})), {}, 0},
        {"good-utf8.txt", utf8Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})), {}, 0},
        {"good-words-blank-lines-hex.txt",
         cp1251Lines(test({"", "  $3 вопроса в тесте", "", "2 из них задать"}, {kMoscow, kBaikal, kOcean})), {}, 0},
        {"good-ampersands.txt",
         cp1251Lines(test({"2", "1"}, {block("Что значит «&&» в тексте?", "Знак «&&»", "И", "Или", "Не"), kOcean})), {}, 0},
        // Windows-1251 whose only non-ASCII bytes happen to be valid UTF-8 ("±" and "Ж").
        {"good-cp1251-valid-as-utf8.txt",
         cp1251Lines(test({"3", "2"}, {block("Voltage?", "220В±5", "110", "380", "12"), block("Tank?", "Р–1", "T-34", "KV-1", "IS-2"),
                                       block("Mass?", "5 kg", "1 kg", "2 kg", "3 kg")})),
         {}, 0},
        {"good-lf.txt", utf8Lines({"2", "1", "q", "a", "b", "c", "d", "Q", "A", "B", "C", "D"}), {}, 0},

        // Errors.
        {"not-a-number.txt", cp1251Lines(test({"три", "2"}, {kMoscow, kBaikal, kOcean})),
         {{1, D::CountNotANumber}}, 1},
        {"asked-not-a-number.txt", cp1251Lines(test({"", "", "3", "2,5"}, {kMoscow, kBaikal, kOcean})),
         {{4, D::CountNotANumber}}, 1},
        {"bom.txt", bom + cp1251Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})),
         {{1, D::ByteOrderMark}}, 1},
        {"bom-utf8.txt", bom + utf8Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})),
         {{1, D::ByteOrderMark}}, 1},
        {"too-many.txt", cp1251Lines({"101", "3"}),
         {{1, D::TooManyQuestions}}, 1},
        {"negative.txt", cp1251Lines(test({"3", "-1"}, {kMoscow, kBaikal, kOcean})),
         {{2, D::NegativeAsked}}, 1},
        {"too-few.txt", cp1251Lines(test({"3", "3"}, {kMoscow, kBaikal, kOcean})),
         {{2, D::TooFewQuestions}}, 1},
        {"ends-inside.txt", cp1251Lines({"2", "1", "Q1", "A", "B", "C", "D", "Q2", "A", "B"}),
         {{11, D::EndsInsideBlock}}, 1},
        {"fewer-blocks.txt", cp1251Lines(test({"5", "2"}, {kMoscow, kBaikal, kOcean})),
         {{1, D::FewerBlocks}}, 1},
        {"fewer-and-inside.txt", cp1251Lines({"4", "2", "Q1", "A", "B", "C", "D", "Q2", "A"}),
         {{1, D::FewerBlocks}, {10, D::EndsInsideBlock}}, 1},
        {"empty-lines.txt", cp1251Lines({"2", "1", "", "A", "B", "C", "D", "Q2", "A", "   ", "C", "D"}),
         {{3, D::EmptyText}, {10, D::EmptyText}}, 1},
        {"control-bytes.txt", cp1251Lines({"2", "1", "Q1", "A\x01", "B", "C", "D", "Q2", "A", "B", "C\x02", "D"}),
         {{4, D::ForeignByte}}, 1},
        {"unassigned-byte.txt", withByte(cp1251Lines({"2", "1", "Вопрос @", "A", "B", "C", "D", "Q2", "A", "B", "C", "D"}), '@', '\x98'),
         {{3, D::ForeignByte}}, 1},
        {"utf8-and-cp1251.txt", utf8Lines(test({"3", "2"}, {kMoscow})) + cp1251Lines(test({}, {kBaikal, kOcean})),
         {{3, D::Utf8ReadAsCp1251}}, 1},
        {"missing.txt", "", {{0, D::FileMissing}}, 1, false},
        {"empty.txt", "", {{1, D::TooFewQuestions}}, 1},
        {"тест-ü.txt", cp1251Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})),
         {{0, D::FileNameNotCp1251}}, 1},

        // Warnings only.
        {"utf8-not-cp1251.txt", utf8Lines(test({"3", "2"}, {kMoscow, block("Сколько будет ½ + ½ ≈?", "1", "2", "½", "0"), kOcean})),
         {{8, D::NotInCp1251}, {8, D::NotInCp1251}, {11, D::NotInCp1251}}, 0},
        {"utf8-check-mark.txt", utf8Lines(test({"3", "2"}, {block("Верно ли, что 2 + 2 = 4? ✓", "Да", "Нет", "Не знаю", "Иногда"), kBaikal, kOcean})),
         {{3, D::NotInCp1251}}, 0},
        {"more-blocks.txt", cp1251Lines(test({"2", "1"}, {kMoscow, kBaikal, kOcean})),
         {{13, D::LinesAfterLastBlock}}, 0},
        {"same-question.txt", cp1251Lines(test({"3", "2"}, {kMoscow, kBaikal, block("Столица России —", "Москва")})),
         {{13, D::SameQuestion}}, 0},
        {"equal-answers.txt",
         cp1251Lines(test({"3", "2"}, {block("Столица России —", "Москва", "Казань", "Москва", "Омск"), kBaikal,
                                       block("Какой океан омывает Россию с севера?", "Северный Ледовитый", "Тихий", "Тихий", "Индийский")})),
         {{6, D::AnswerSameAsRight}, {16, D::EqualAnswers}}, 0},
        {"too-long.txt",
         cp1251Lines(test({"3", "2"}, {block(longText("Сколько будет дважды два, если считать очень внимательно?", 10), "Четыре"),
                                       block("Самое глубокое озеро мира —", longText("Байкал, что в Сибири", 5)),
                                       block("Какой океан омывает Россию с севера?", "Северный Ледовитый",
                                             "Тихий", "Атлантический", std::string(60, 'W'))})),
         {{3, D::TextCut}, {9, D::TextCut}, {17, D::TextCut}}, 0},
        {"blanks-and-ampersand.txt",
         cp1251Lines(test({"3", "2"}, {block(" Столица России —", "Москва "), block("Самое глубокое озеро & мира —", "Байкал"), kOcean})),
         {{3, D::BlanksAround}, {4, D::BlanksAround}, {8, D::Ampersand}}, 0},
        // Refused on its count alone: nothing said of the lines after it.
        {"negative-total.txt", cp1251Lines(test({"-4", "2"}, {kMoscow})),
         {{2, D::TooFewQuestions}}, 1},
        {"ampersand-at-end.txt",
         cp1251Lines(test({"3", "2"}, {kMoscow, block("Самое глубокое озеро мира —", "Байкал &"), kOcean})),
         {{9, D::Ampersand}}, 0},
    };
    return fixtures;
}

} // namespace

void PrintTo(const Expected& expected, std::ostream* out)
{
    *out << "{" << expected.line << ", «" << check::diagnosticInfo(expected.id).text << "»}";
}

void PrintTo(const Fixture& fixture, std::ostream* out)
{
    *out << fixture.name;
}

const std::vector<Fixture>& checkerFixtures()
{
    static const std::vector<Fixture> fixtures = makeFixtures();
    return fixtures;
}

std::vector<std::string> exampleTests()
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(ZNANIMETR_EXAMPLES))
        paths.push_back(entry.path().string());
    return paths;
}

} // namespace testing_support
