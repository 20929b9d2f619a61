// The checker's messages as a teacher reads them: whole sentences for the places of a shift,
// the number forms, the counts the quiz refuses in the checker's own words, how to save a
// file without a byte-order mark; and over every message, the shape of the report's lines.
#include "check/Texts.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace texts = check::texts;
using check::Shift;

// Runs every message of the table through two tests: one compares it with the exact sentence, the
// other checks the shape that all report lines share. A row holds a label, a function that builds
// the message and the text expected from it. The function is called inside each test, not when the
// table is set up, so a fault in building a message is reported against its own row. A new row in
// the table gets both tests with nothing more to write.
struct TextCase {
    const char* what;
    std::function<std::string()> make;
    const char* text;
};

// Shows a row by its label, since a std::function has no readable form of its own.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.what;
}

Shift shift(Shift::Kind kind, std::size_t first, std::size_t last, std::size_t sign, check::Slot slot,
            bool question)
{
    // Question 3 of a test, lines 13 to 17.
    return {kind, 3, 13, 17, first, last, sign, {}, slot, question};
}

// clang-format off
const TextCase kCases[] = {
    {"missing, one place",
     [] { return texts::shifted(shift(Shift::Kind::Missing, 17, 17, 17, {3, 4}, true), "Что такое алгоритм?"); },
     "в вопросе 3 (строки 13–17), похоже, не хватает строки: строка 17 «Что такое алгоритм?» похожа на вопрос, а "
     "стоит на месте ответа 4; допишите пропущенную строку перед строкой 17 (у вопроса пять строк: вопрос и четыре "
     "ответа, правильный первым) — из-за пропуска сдвинулись все вопросы после него"},
    {"missing, among lines",
     [] {
         return texts::shifted(shift(Shift::Kind::Missing, 14, 17, 17, {3, 4}, true),
                               "Какое расширение имеют файлы программ на Python?");
     },
     "в вопросе 3 (строки 13–17), похоже, не хватает строки: строка 17 «Какое расширение имеют файлы программ "
     "на…?» похожа на вопрос, а стоит на месте ответа 4; допишите пропущенную строку между строками 13 и 17 (у "
     "вопроса пять строк: вопрос и четыре ответа, правильный первым) — из-за пропуска сдвинулись все вопросы после "
     "него"},
    {"extra, one line",
     [] { return texts::shifted(shift(Shift::Kind::Extra, 15, 15, 18, {4, 0}, false), "Монитор"); },
     "в вопросе 3 (строки 13–17), похоже, есть лишняя строка: строка 18 «Монитор» похожа на ответ, а стоит на "
     "месте вопроса 4; удалите строку 15 — из-за неё сдвинулись все вопросы после него"},
    {"extra, among lines",
     [] { return texts::shifted(shift(Shift::Kind::Extra, 14, 18, 18, {4, 0}, false), ".txt"); },
     "в вопросе 3 (строки 13–17), похоже, есть лишняя строка: строка 18 «.txt» похожа на ответ, а стоит на месте "
     "вопроса 4; найдите её среди строк 14–18 и удалите (или соедините с предыдущей, если это перенесённый на две "
     "строки текст) — из-за неё сдвинулись все вопросы после него"},
    {"wrapped",
     [] { return texts::shifted(shift(Shift::Kind::Wrapped, 13, 14, 14, {3, 1}, true), "файлы программ на Python?"); },
     "в вопросе 3 (строки 13–17), похоже, текст перенесён на две строки: строка 14 «файлы программ на Python?» "
     "продолжает строку 13, а стоит на месте ответа 1; соедините строки 13 и 14 в одну — из-за лишней строки "
     "сдвинулись все вопросы после него"},
    {"a sign in the next question",
     [] { return texts::shifted(shift(Shift::Kind::Missing, 17, 17, 19, {4, 1}, true), "Сколько бит в байте?"); },
     "в вопросе 3 (строки 13–17), похоже, не хватает строки: строка 19 «Сколько бит в байте?» похожа на вопрос, а "
     "стоит на месте ответа 1 на вопрос 4; допишите пропущенную строку перед строкой 17 (у вопроса пять строк: "
     "вопрос и четыре ответа, правильный первым) — из-за пропуска сдвинулись все вопросы после него"},

    {"one answer missing at the end", [] { return texts::endsInsideBlock(8, 4); },
     "файл кончается посреди вопроса 8: нет его ответа 4 (у вопроса пять строк: сам вопрос и четыре ответа, "
     "правильный первым), и ученик увидит пустой ответ; если строка пропущена выше, все вопросы после неё "
     "сдвинулись"},
    {"answers missing at the end", [] { return texts::endsInsideBlock(2, 2); },
     "файл кончается посреди вопроса 2: нет его ответов 2–4 (у вопроса пять строк: сам вопрос и четыре ответа, "
     "правильный первым), и ученик увидит пустые ответы; если строка пропущена выше, все вопросы после неё "
     "сдвинулись"},
    {"one line after the last block", [] { return texts::extraLines(8, 1, 1); },
     "после вопроса 8 есть ещё 1 непустая строка: программа её не прочтёт; удалите лишнее или найдите выше "
     "пропущенную или лишнюю строку: из-за неё сдвигаются все вопросы после неё"},
    {"two lines after the last block", [] { return texts::extraLines(8, 2, 1); },
     "после вопроса 8 есть ещё 2 непустые строки: программа их не прочтёт; удалите лишнее или найдите выше "
     "пропущенную или лишнюю строку: из-за неё сдвигаются все вопросы после неё"},
    {"a question after the last block", [] { return texts::extraLines(8, 5, 1); },
     "после вопроса 8 есть ещё 5 непустых строк — это ещё 1 вопрос, но программа не прочтёт его и не задаст; если "
     "это вопрос теста, исправьте число в строке 1 на 9"},
    {"questions after the last block", [] { return texts::extraLines(21, 10, 3); },
     "после вопроса 21 есть ещё 10 непустых строк — это ещё 2 вопроса, но программа не прочтёт их и не задаст; "
     "если это вопросы теста, исправьте число в строке 3 на 23"},
    {"fewer blocks than 21", [] { return texts::fewerBlocks(21, 1, 1, true); },
     "в строке 1 указан 21 вопрос, а в файле только 1 полный: недостающие будут показаны пустыми и всё равно войдут "
     "в оценку; добавьте вопросы или исправьте число"},
    {"no whole block", [] { return texts::fewerBlocks(5, 0, 2, false); },
     "в строке 2 указано 5 вопросов, а полных вопросов в файле нет: добавьте вопросы или исправьте число"},

    {"more than 100", [] { return texts::refused(quiz::Refusal::TooManyQuestions, 101, 3, 1, 2); },
     "в строке 1 указан 101 вопрос, а в тесте может быть не больше 100: программа не загрузит его; разделите тест "
     "на файлы не больше чем по 100 вопросов"},
    {"more than 100, 102", [] { return texts::refused(quiz::Refusal::TooManyQuestions, 102, 3, 1, 2); },
     "в строке 1 указано 102 вопроса, а в тесте может быть не больше 100: программа не загрузит его; разделите тест "
     "на файлы не больше чем по 100 вопросов"},
    {"asked below zero", [] { return texts::refused(quiz::Refusal::NegativeAsked, 8, -1, 1, 2); },
     "в строке 2 указано число задаваемых вопросов -1, а оно не может быть меньше нуля: программа не загрузит тест; "
     "укажите, сколько вопросов задавать: от 0 до 7"},
    {"as many asked as there are", [] { return texts::refused(quiz::Refusal::TooFewQuestions, 8, 8, 1, 2); },
     "в тесте 8 вопросов, а задаются 8: вопросов в тесте должно быть хотя бы на один больше, чем задаётся, иначе "
     "программа не загрузит тест; уменьшите число в строке 2 до 7 или добавьте вопросы и исправьте число в строке 1"},
    {"one question, one asked", [] { return texts::refused(quiz::Refusal::TooFewQuestions, 1, 1, 1, 2); },
     "в тесте 1 вопрос, а задаётся 1: вопросов в тесте должно быть хотя бы на один больше, чем задаётся, иначе "
     "программа не загрузит тест; добавьте вопросы и исправьте число в строке 1"},
    {"21 asked of 21", [] { return texts::refused(quiz::Refusal::TooFewQuestions, 21, 21, 1, 2); },
     "в тесте 21 вопрос, а задаётся 21: вопросов в тесте должно быть хотя бы на один больше, чем задаётся, иначе "
     "программа не загрузит тест; уменьшите число в строке 2 до 20 или добавьте вопросы и исправьте число в строке 1"},
    {"no questions", [] { return texts::refused(quiz::Refusal::TooFewQuestions, 0, 0, 1, 2); },
     "в строке 1 указано число вопросов 0, а не задаётся ни одного: вопросов в тесте должно быть хотя бы на один "
     "больше, чем задаётся, иначе программа не загрузит тест; добавьте вопросы и исправьте число в строке 1"},

    {"not a number of questions to ask", [] { return texts::notANumber(texts::Count::Asked, "2,5"); },
     "здесь должно стоять число задаваемых вопросов, а стоит «2,5»: программа покажет «Invalid numeric input.»; "
     "начните строку с целого числа, слова можно писать после него"},
    {"ampersand before a space", [] { return texts::ampersand(" "); },
     "знак «&» не будет показан, а пробел после него будет подчёркнут; чтобы показать «&», напишите «&&»"},
    {"ampersand before a letter", [] { return texts::ampersand("м"); },
     "знак «&» не будет показан, а знак после него («м») будет подчёркнут; чтобы показать «&», напишите «&&»"},

    {"byte-order mark", [] { return texts::byteOrderMark(); },
     "файл сохранён с меткой порядка байтов (BOM) в начале, и программа не прочтёт число в первой строке: покажет "
     "«Invalid numeric input.»; сохраните файл без метки: в Блокноте — «Сохранить как», кодировка «UTF-8» (а не "
     "«UTF-8 с BOM»); в LibreOffice — «Сохранить как», тип файла «Текст — выбор кодировки (.txt)», кодировка "
     "«Кириллица (Windows-1251)»; в gedit или Kate — «Сохранить как», кодировка «Кириллица (Windows-1251)»"},
};
// clang-format on

// Whether a UTF-8 text starts with a lower-case Cyrillic letter (а..я, ё).
bool startsInLowerCase(const std::string& text)
{
    // A Cyrillic letter takes two bytes in UTF-8, so a shorter text can't start with one, and
    // reading text[1] of an empty string would be out of bounds.
    if (text.size() < 2)
        return false;
    // Plain char may be signed, and then the byte 0xD0 would be negative and never equal 0xD0
    // below.
    const auto first = static_cast<unsigned char>(text[0]), second = static_cast<unsigned char>(text[1]);
    // The lower-case letters lie under two lead bytes: а to п are D0 B0 to D0 BF, р to я are D1 80
    // to D1 8F, and ё is D1 91. Capitals from А to Я are D0 90 to D0 AF, just below the first
    // range, so a message starting with "В" (D0 92) is turned down, while "в" (D0 B2) passes.
    return (first == 0xD0 && second >= 0xB0 && second <= 0xBF)
           || (first == 0xD1 && second >= 0x80 && second <= 0x91);
}

// Both tests below take their rows from this one fixture, so no message can have its wording
// checked and its shape left out.
class CheckerText : public testing::TestWithParam<TextCase> {};

TEST_P(CheckerText, ReadsAsWritten)
{
    // `make` returns a std::string, so the characters are compared and not the pointers. A change
    // of wording in the messages has to be made in the table too.
    EXPECT_EQ(GetParam().make(), GetParam().text);
}

// What every line of the report is: it follows "ошибка: " or "предупреждение: ", so it starts
// in lower case and ends without a full stop, and it is one line of single spaces.
TEST_P(CheckerText, FitsTheReportLine)
{
    // The shape is checked on the message as built, not on the expected text, so it still says
    // something useful when the wording has changed and the other test fails.
    const std::string text = GetParam().make();
    // Has to stop the test here: back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    // The text is streamed along because the bare true or false would not show which letter it
    // started with.
    EXPECT_TRUE(startsInLowerCase(text)) << text;
    // Only the last character counts. Dots inside a message are fine, as in "(.txt)" or "Invalid
    // numeric input.".
    EXPECT_NE(text.back(), '.');
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // The messages are put together from pieces, in the code and in the table's split literals,
    // and a double space is the usual trace of a bad join.
    EXPECT_EQ(text.find("  "), std::string::npos);
    // A space before a comma is what an empty piece in front of the comma would leave behind.
    EXPECT_EQ(text.find(" ,"), std::string::npos);
    // Keeps this phrase out of every message, those for refused counts included.
    EXPECT_EQ(text.find("Тест не загружен"), std::string::npos);
}

// ValuesIn takes the whole array, so its length is not written down anywhere. The instances are
// numbered by position, and a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Messages, CheckerText, testing::ValuesIn(kCases));

} // namespace
