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
    const std::string bom = "\xEF\xBB\xBF";
    std::vector<Fixture> fixtures = {
        // Good files.
        {"good.txt", cp1251Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})), {}, 0},
        {"good-utf8.txt", utf8Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})), {}, 0},
        {"good-words-blank-lines-hex.txt",
         cp1251Lines(test({"", "  $3 вопроса в тесте", "", "2 из них задать"}, {kMoscow, kBaikal, kOcean})), {}, 0},
        {"good-ampersands.txt",
         cp1251Lines(test({"2", "1"}, {block("Что значит «&&» в тексте?", "Знак «&&»", "И", "Или", "Не"), kOcean})), {}, 0},
        {"good-lf.txt", utf8Lines({"2", "1", "q", "a", "b", "c", "d", "Q", "A", "B", "C", "D"}), {}, 0},

        // Errors.
        {"not-a-number.txt", cp1251Lines(test({"три", "2"}, {kMoscow, kBaikal, kOcean})),
         {{"not-a-number.txt:1: ошибка", "а стоит «три»"}}, 1},
        {"asked-not-a-number.txt", cp1251Lines(test({"", "", "3", "2,5"}, {kMoscow, kBaikal, kOcean})),
         {{"asked-not-a-number.txt:4: ошибка", "сколько вопросов задать, а стоит «2,5»"}}, 1},
        {"bom.txt", bom + cp1251Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})),
         {{"bom.txt:1: ошибка", "(BOM)"}}, 1},
        {"bom-utf8.txt", bom + utf8Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})),
         {{"bom-utf8.txt:1: ошибка", "(BOM)"}}, 1},
        {"too-many.txt", cp1251Lines({"101", "3"}),
         {{"too-many.txt:1: ошибка", "Тест не загружен: в нём указано 101 вопросов, а допускается не больше 100"}}, 1},
        {"negative.txt", cp1251Lines(test({"3", "-1"}, {kMoscow, kBaikal, kOcean})),
         {{"negative.txt:2: ошибка", "Тест не загружен: число задаваемых вопросов -1 меньше нуля"}}, 1},
        {"too-few.txt", cp1251Lines(test({"3", "3"}, {kMoscow, kBaikal, kOcean})),
         {{"too-few.txt:2: ошибка", "Тест не загружен: задать нужно 3 вопросов из 3, а вопросов в тесте должно быть хотя бы на один больше"}}, 1},
        {"ends-inside.txt", cp1251Lines({"2", "1", "Q1", "A", "B", "C", "D", "Q2", "A", "B"}),
         {{"ends-inside.txt:11: ошибка", "внутри вопроса 2: нет его ответа 3"}}, 1},
        {"fewer-blocks.txt", cp1251Lines(test({"5", "2"}, {kMoscow, kBaikal, kOcean})),
         {{"fewer-blocks.txt:1: ошибка", "указано 5 вопросов, а полных вопросов в файле 3"}}, 1},
        {"fewer-and-inside.txt", cp1251Lines({"4", "2", "Q1", "A", "B", "C", "D", "Q2", "A"}),
         {{"fewer-and-inside.txt:1: ошибка", "указано 4 вопроса, а полных вопросов в файле 1"},
          {"fewer-and-inside.txt:10: ошибка", "внутри вопроса 2: нет его ответа 2"}}, 1},
        {"empty-lines.txt", cp1251Lines({"2", "1", "", "A", "B", "C", "D", "Q2", "A", "   ", "C", "D"}),
         {{"empty-lines.txt:3: ошибка", "пустая строка, а здесь должен быть вопрос 1"},
          {"empty-lines.txt:10: ошибка", "строка из одних пробелов, а здесь должен быть ответ 2 на вопрос 2"}}, 1},
        {"control-bytes.txt", cp1251Lines({"2", "1", "Q1", "A\x01", "B", "C", "D", "Q2", "A", "B", "C\x02", "D"}),
         {{"control-bytes.txt:4: ошибка", "байт 0x01 не бывает в тексте ни в Windows-1251, ни в UTF-8"}}, 1},
        {"unassigned-byte.txt", withByte(cp1251Lines({"2", "1", "Вопрос @", "A", "B", "C", "D", "Q2", "A", "B", "C", "D"}), '@', '\x98'),
         {{"unassigned-byte.txt:3: ошибка", "байт 0x98"}}, 1},
        {"utf8-and-cp1251.txt", utf8Lines(test({"3", "2"}, {kMoscow})) + cp1251Lines(test({}, {kBaikal, kOcean})),
         {{"utf8-and-cp1251.txt:3: ошибка", "ученик увидит «РЎС‚РѕР»РёС†Р° Р\u00A0РѕСЃСЃРёРё вЂ”» вместо «Столица России —» (и ещё 4 строки)"}}, 1},
        {"missing.txt", "", {{"missing.txt: ошибка", "нет такого файла"}}, 1, false},
        {"empty.txt", "", {{"empty.txt:1: ошибка", "задать нужно 0 вопросов из 0"}}, 1},
        {"тест-ü.txt", cp1251Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})),
         {{"тест-ü.txt: ошибка", "в имени файла есть знаки, которых нет в Windows-1251"}}, 1},

        // Warnings only.
        {"utf8-not-cp1251.txt", utf8Lines(test({"3", "2"}, {kMoscow, block("Сколько будет ½ + ½ ≈?", "1", "2", "½", "0"), kOcean})),
         {{"utf8-not-cp1251.txt:8: предупреждение", "знака «½» (U+00BD) нет в Windows-1251: ученики увидят вместо него «?»"},
          {"utf8-not-cp1251.txt:8: предупреждение", "знака «≈» (U+2248) нет в Windows-1251"},
          {"utf8-not-cp1251.txt:11: предупреждение", "знака «½» (U+00BD) нет в Windows-1251"}}, 0},
        {"more-blocks.txt", cp1251Lines(test({"2", "1"}, {kMoscow, kBaikal, kOcean})),
         {{"more-blocks.txt:13: предупреждение", "после вопроса 2 есть ещё 5 непустых строк (1 вопрос)"}}, 0},
        {"same-question.txt", cp1251Lines(test({"3", "2"}, {kMoscow, kBaikal, block("Столица России —", "Москва")})),
         {{"same-question.txt:13: предупреждение", "такой же вопрос уже есть в строке 3"}}, 0},
        {"equal-answers.txt",
         cp1251Lines(test({"3", "2"}, {block("Столица России —", "Москва", "Казань", "Москва", "Омск"), kBaikal,
                                       block("Какой океан омывает Россию с севера?", "Северный Ледовитый", "Тихий", "Тихий", "Индийский")})),
         {{"equal-answers.txt:6: предупреждение", "ответ 3 совпадает с правильным (в строке 4)"},
          {"equal-answers.txt:16: предупреждение", "ответ 3 совпадает с ответом 2 (в строке 15)"}}, 0},
        {"too-long.txt",
         cp1251Lines(test({"3", "2"}, {block(longText("Сколько будет дважды два, если считать очень внимательно?", 10), "Четыре"),
                                       block("Самое глубокое озеро мира —", longText("Байкал, что в Сибири", 5)),
                                       block("Какой океан омывает Россию с севера?", "Северный Ледовитый",
                                             "Тихий", "Атлантический", std::string(60, 'W'))})),
         {{"too-long.txt:3: предупреждение", "вопрос 1 не помещается в поле вопроса (689 × 185 пикс.) и будет обрезан: видно только до «…"},
          {"too-long.txt:9: предупреждение", "правильный ответ на вопрос 2 не помещается в поле ответа (641 × 33 пикс.) и будет обрезан: видно только до «…"},
          {"too-long.txt:17: предупреждение", "ответ 4 на вопрос 3: слово шире, чем поле ответа (641 × 33 пикс.), и обрезается справа"}}, 0},
        {"blanks-and-ampersand.txt",
         cp1251Lines(test({"3", "2"}, {block(" Столица России —", "Москва "), block("Самое глубокое озеро & мира —", "Байкал"), kOcean})),
         {{"blanks-and-ampersand.txt:3: предупреждение", "пробелы в начале текста"},
          {"blanks-and-ampersand.txt:4: предупреждение", "пробелы в конце текста"},
          {"blanks-and-ampersand.txt:8: предупреждение", "знак «&» не будет показан, а знак после него (« ») будет подчёркнут"}}, 0},
        // Refused on its count alone: nothing said of the lines after it.
        {"negative-total.txt", cp1251Lines(test({"-4", "2"}, {kMoscow})),
         {{"negative-total.txt:2: ошибка", "задать нужно 2 вопросов из -4"}}, 1},
        {"ampersand-at-end.txt",
         cp1251Lines(test({"3", "2"}, {kMoscow, block("Самое глубокое озеро мира —", "Байкал &"), kOcean})),
         {{"ampersand-at-end.txt:9: предупреждение", "знак «&» в конце текста не будет показан"}}, 0},
    };
    return fixtures;
}

} // namespace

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
