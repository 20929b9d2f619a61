#include "check/Texts.h"

#include "quiz/Grading.h"
#include "runtime/Cp1251.h"
#include "runtime/FileNames.h"

#include <cstdio>

namespace check::texts {
namespace {

constexpr std::size_t kQuoteLength = 40;

std::string num(std::int64_t n)
{
    return std::to_string(n);
}

// "строке N", as in "в строке N".
std::string line(std::size_t number)
{
    return "строке " + num(static_cast<std::int64_t>(number));
}

// A text fit to print: a control character becomes "�".
std::string printable(const std::string& utf8)
{
    std::string text;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            text += "�";
        else
            text += c;
    }
    return text;
}

// A text in «», shortened to its first characters.
std::string quoted(const std::string& text)
{
    const std::string utf8 = printable(text);
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte & 0xC0) != 0x80 && ++characters > kQuoteLength)
            return runtime::quoted(shown + "…");
        shown += utf8[i];
    }
    return runtime::quoted(shown);
}

// The end of a text, in «», shortened to its last characters.
std::string quotedEnd(const std::string& text)
{
    const std::string utf8 = printable(text);
    std::size_t characters = 0;
    for (std::size_t i = utf8.size(); i > 0; --i) {
        const auto byte = static_cast<unsigned char>(utf8[i - 1]);
        if ((byte & 0xC0) != 0x80 && ++characters == kQuoteLength && i > 1)
            return runtime::quoted("…" + utf8.substr(i - 1));
    }
    return runtime::quoted(utf8);
}

const char* countName(Count count)
{
    return count == Count::Total ? "число вопросов в тесте" : "сколько вопросов задать";
}

} // namespace

std::string counted(std::int64_t n, const char* one, const char* few, const char* many)
{
    const std::int64_t last2 = (n < 0 ? -n : n) % 100;
    const std::int64_t last = last2 % 10;
    const char* word = many;
    if (last2 < 11 || last2 > 14) {
        if (last == 1)
            word = one;
        else if (last >= 2 && last <= 4)
            word = few;
    }
    return num(n) + " " + word;
}

Text Text::question(std::int32_t block)
{
    return {"вопрос " + num(block)};
}

Text Text::answer(std::int32_t block, int answer)
{
    if (answer == 1)
        return {"правильный ответ на вопрос " + num(block)};
    return {"ответ " + num(answer) + " на вопрос " + num(block)};
}

std::string cannotRead()
{
    return "файл не открывается для чтения: нет прав на чтение";
}

std::string readFailed(const std::string& runtimeMessage)
{
    return "файл не читается до конца: " + runtimeMessage;
}

std::string byteOrderMark()
{
    return "файл сохранён с меткой порядка байтов (BOM) в начале: программа не прочтёт число "
           "в первой строке и покажет «Invalid numeric input.»; сохраните файл без BOM, лучше "
           "в кодировке Windows-1251";
}

std::string notANumber(Count count, const std::string& text)
{
    return std::string("здесь должно стоять ") + countName(count) + ", а стоит " + quoted(text)
           + ": программа покажет «Invalid numeric input.»; начните строку с целого числа, "
             "слова можно писать после него";
}

std::string refused(quiz::Refusal refusal, const std::string& quizText, std::size_t totalLine,
                    std::size_t askedLine)
{
    switch (refusal) {
    case quiz::Refusal::TooManyQuestions:
        return quizText + ": разделите тест на файлы не больше чем по "
               + counted(quiz::kMaxQuestions, "вопросу", "вопроса", "вопросов");
    case quiz::Refusal::NegativeAsked:
        return quizText + ": укажите в " + line(askedLine) + ", сколько вопросов задать";
    case quiz::Refusal::TooFewQuestions:
        return quizText + ": уменьшите число в " + line(askedLine)
               + " или добавьте вопросы и исправьте число в " + line(totalLine);
    }
    return quizText;
}

std::string fewerBlocks(std::int32_t total, std::int32_t complete, std::size_t totalLine, bool loads)
{
    return "в " + line(totalLine) + " указано " + counted(total, "вопрос", "вопроса", "вопросов")
           + ", а полных вопросов в файле " + num(complete) + ": "
           + (loads ? "недостающие будут показаны пустыми и всё равно войдут в оценку; " : "")
           + "добавьте вопросы или исправьте число";
}

std::string endsInsideBlock(std::int32_t block, int missingAnswer)
{
    return "файл кончается внутри вопроса " + num(block) + ": нет его ответа "
           + num(missingAnswer)
           + " (у вопроса пять строк: сам вопрос и четыре ответа, правильный первым); если "
             "строка пропущена выше, все вопросы после неё сдвинулись";
}

std::string extraLines(std::int32_t total, std::size_t count, std::size_t totalLine)
{
    const auto n = static_cast<std::int64_t>(count);
    std::string blocks;
    if (count % 5 == 0)
        blocks = " (" + counted(n / 5, "вопрос", "вопроса", "вопросов") + ")";
    return "после вопроса " + num(total) + " есть ещё "
           + counted(n, "непустая строка", "непустые строки", "непустых строк") + blocks
           + ": программа их не прочтёт и не задаст; если это вопросы, исправьте число в "
           + line(totalLine);
}

std::string empty(const Text& what, bool onlyBlanks)
{
    return std::string(onlyBlanks ? "строка из одних пробелов" : "пустая строка") + ", а здесь должен быть "
           + what.name + "; если строка лишняя, удалите её: все строки после неё сдвинулись";
}

std::string sameQuestion(std::size_t earlierLine)
{
    return "такой же вопрос уже есть в " + line(earlierLine) + ": его могут задать дважды";
}

std::string rightAmongWrong(int answer, std::size_t rightLine)
{
    return "ответ " + num(answer) + " совпадает с правильным (в " + line(rightLine)
           + "): ученик их не различит, а засчитан будет только правильный";
}

std::string equalAnswers(int first, int second, std::size_t firstLine)
{
    return "ответ " + num(second) + " совпадает с ответом " + num(first) + " (в "
           + line(firstLine) + ")";
}

std::string cut(const Text& what, const Cut& cut)
{
    const std::string field = std::string(cut.label) + " (" + num(cut.width) + " × "
                              + num(cut.height) + " пикс.)";
    if (cut.tooWide)
        return what.name + ": слово шире, чем " + field + ", и обрезается справа; разбейте его";
    const std::string shown = cut.lastShown.empty() ? "не видно ни одной строки целиком"
                                                    : "видно только до " + quotedEnd(cut.lastShown);
    return what.name + " не помещается в " + field + " и будет обрезан: " + shown + "; сократите текст";
}

std::string blanksAround(bool leading, bool trailing)
{
    const char* where = leading && trailing ? "в начале и в конце" : leading ? "в начале" : "в конце";
    return std::string("пробелы ") + where
           + " текста: программа их сохраняет, и в файле результатов они останутся; уберите "
             "их, если они не нужны";
}

std::string ampersand(const std::string& underlined)
{
    if (underlined.empty())
        return "знак «&» в конце текста не будет показан; чтобы показать «&», напишите «&&»";
    return "знак «&» не будет показан, а знак после него (" + quoted(underlined)
           + ") будет подчёркнут; чтобы показать «&», напишите «&&»";
}

std::string notInCp1251(const std::vector<Character>& missing)
{
    std::string names;
    for (const Character& character : missing) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character.code));
        names += (names.empty() ? "" : ", ") + (runtime::quoted(character.utf8) + " (") + code + ")";
    }
    return std::string(missing.size() == 1 ? "знака " : "знаков ") + names
           + " нет в Windows-1251: замените "
           + (missing.size() == 1 ? "его" : "их");
}

std::string unmappedCharacter(char32_t code)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return "знака " + runtime::quoted(runtime::encodeUtf8(code)) + " (" + name + ") нет в Windows-1251: ученики увидят вместо него «?»; "
           "замените его";
}

std::string foreignBytes(unsigned char byte, std::size_t otherLines)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    std::string more;
    if (otherLines)
        more = "; такие байты есть ещё в "
               + counted(static_cast<std::int64_t>(otherLines), "строке", "строках", "строках");
    return std::string("байт ") + hex
           + " не бывает в тексте ни в Windows-1251, ни в UTF-8: это не текстовый файл или он "
             "испорчен; сохраните тест заново как текст в Windows-1251"
           + more;
}

std::string utf8ReadAsCp1251(const std::string& written, const std::string& shown,
                             std::size_t otherLines)
{
    std::string more;
    if (otherLines)
        more = " (и ещё "
               + counted(static_cast<std::int64_t>(otherLines), "строка", "строки", "строк") + ")";
    return "строка записана в UTF-8, но весь файл читается как Windows-1251: ученик увидит "
           + quoted(shown) + " вместо " + quoted(written) + more
           + "; файл читается как UTF-8, только если все его вопросы и ответы записаны в UTF-8 "
             "и в них есть русские слова: сохраните весь файл в UTF-8 или в Windows-1251";
}

std::string outline(const Outline& outline)
{
    std::string text = counted(outline.total, "вопрос", "вопроса", "вопросов") + ", "
                       + (outline.asked % 10 == 1 && outline.asked % 100 != 11 ? "задаётся " : "задаются ")
                       + num(outline.asked);
    // For each grade, the counts of right answers that give it.
    std::int32_t from[6], to[6];
    bool reached[6] = {};
    for (std::int32_t c = 0; c <= outline.asked; ++c) {
        const std::int32_t grade = quiz::gradeFor(outline.asked, c);
        if (!reached[grade])
            from[grade] = c;
        reached[grade] = true;
        to[grade] = c;
    }
    std::string grades, missing;
    for (int grade = 5; grade >= 1; --grade) {
        if (!reached[grade]) {
            missing += (missing.empty() ? "" : ", ") + num(grade);
            continue;
        }
        const std::string range = from[grade] == to[grade]
                                      ? num(from[grade])
                                      : num(from[grade]) + "–" + num(to[grade]);
        grades += (grades.empty() ? "" : ", ") + num(grade) + " — за " + range;
    }
    text += "; оценки по числу правильных ответов: " + grades;
    if (!missing.empty())
        text += "; не получить: " + missing;
    return text;
}

std::string notLoaded()
{
    return "программа не загрузит этот тест";
}

std::string readAsUtf8()
{
    return "файл прочитан как UTF-8";
}

} // namespace check::texts
