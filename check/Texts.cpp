/*
 * Turns the checker's findings into Russian sentences in UTF-8 that say what is wrong in a test
 * file and how to mend it. The functions take counts, line numbers and texts already worked out by
 * the caller and return a string; they read no file and share no changing state. The helpers at
 * the top shorten long texts, make words agree with numbers and work out which grades can be had,
 * and the public messages are put together from them. The closing line for a test that loads goes
 * through the quiz's own grading function, so the grades it lists follow the quiz's rule.
 */
#include "check/Texts.h"

#include "quiz/core/Grading.h"
#include "runtime/Cp1251.h"
#include "runtime/FileNames.h"
#include "runtime/Utf8Length.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace check::texts {
namespace {

// Counted in characters, not bytes: a Russian letter takes two bytes in UTF-8, so a byte limit
// would show half as much Russian text as Latin. The ellipsis comes on top of these 40.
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

// A text in «», shortened to its first characters.
std::string quoted(const std::string& utf8)
{
    // A text of exactly 40 characters is shown whole; one of 41 becomes its first 40 and "…".
    if (runtime::utf8Length(utf8) <= kQuoteLength)
        return runtime::quoted(utf8);
    // The character count is turned into a byte offset before the cut, so that substr does not
    // split a letter of several bytes and leave broken UTF-8 in the report.
    return runtime::quoted(utf8.substr(0, runtime::utf8Offset(utf8, kQuoteLength)) + "…");
}

// The end of a text, in «», shortened to its last characters.
std::string quotedEnd(const std::string& utf8)
{
    const std::size_t length = runtime::utf8Length(utf8);
    // This return also guards the subtraction below: both numbers are unsigned, and a text shorter
    // than the limit would wrap round to a huge offset. A text of 100 characters is cut at
    // character 60, which leaves its last 40.
    if (length <= kQuoteLength)
        return runtime::quoted(utf8);
    return runtime::quoted("…" + utf8.substr(runtime::utf8Offset(utf8, length - kQuoteLength)));
}

// "указан 1 вопрос", "указано 5 вопросов".
std::string specifiedQuestions(std::int32_t total)
{
    return std::string(plural(total, "указан ", "указано ", "указано "))
           + counted(total, "вопрос", "вопроса", "вопросов");
}

// "задаются 3", as in "в тесте 5 вопросов, задаются 3".
std::string askedCount(std::int32_t asked)
{
    // Zero has words of its own, as no numeral fits here. The phrase has to read well both after
    // "а" in a refusal and after the comma in the outline.
    if (asked == 0)
        return "не задаётся ни одного";
    return std::string(plural(asked, "задаётся ", "задаются ", "задаются ")) + num(asked);
}

// "4 и 2", "5, 4 и 2".
std::string listed(const std::vector<int>& numbers)
{
    std::string text;
    // The first number takes no separator, the last takes " и " and those between take a comma. A
    // single number matches the first test, so it stands alone.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        text += (i == 0 ? "" : i + 1 == numbers.size() ? " и " : ", ") + num(numbers[i]);
    return text;
}

// The fewest questions to ask, more than `asked`, with which every grade can be had.
std::optional<std::int32_t> askedForEveryGrade(std::int32_t asked)
{
    // The bound is strict because a test must hold at least one question more than it asks: with
    // kMaxQuestions questions in the file, kMaxQuestions - 1 is the most that can be asked.
    for (std::int32_t n = asked + 1; n < quiz::kMaxQuestions; ++n) {
        // Indexed by the grade itself, 1 to 5, so element 0 stays out of the check below. A grade
        // above 5 from gradeFor would write past the array.
        bool reached[6] = {};
        for (std::int32_t c = 0; c <= n; ++c)
            reached[quiz::gradeFor(n, c)] = true;
        if (std::all_of(reached + 1, reached + 6, [](bool r) { return r; }))
            return n;
    }
    // No number within the limit gives the five grades; the caller then leaves out the advice on
    // how many to ask.
    return std::nullopt;
}

// Why some grades cannot be had with this many questions asked, and how many to ask instead.
std::string unreachableGrades(const Outline& outline, const std::vector<int>& missing)
{
    const bool one = missing.size() == 1;
    // With nothing asked, the count of right answers can only be 0, so a single grade is possible.
    // The message names that grade instead of listing the ones that are missing.
    std::string text = outline.asked == 0
                           ? std::string("когда не задаётся ни одного вопроса, оценка всегда 1")
                           : "при "
                                 + counted(outline.asked, "заданном вопросе", "заданных вопросах",
                                           "заданных вопросах")
                                 + (one ? " оценку " : " оценки ") + listed(missing) + " получить нельзя: "
                                 + (one ? "её" : "их") + " не даёт ни одно число правильных ответов";
    const auto enough = askedForEveryGrade(outline.asked);
    if (!enough)
        return text;
    text += "; чтобы можно было получить любую оценку, задавайте не меньше "
            + counted(*enough, "вопроса", "вопросов", "вопросов") + " (число в " + line(outline.askedLine)
            + ")";
    // Raising the number asked is not enough when the file is too small for it, as the total must
    // stay at least one above. If 6 must be asked and the test has 5 questions, the message also
    // asks for at least 7 in the file.
    if (outline.total < *enough + 1)
        text += ", а для этого в тесте должно быть хотя бы "
                + counted(*enough + 1, "вопрос", "вопроса", "вопросов") + ": добавьте вопросы";
    return text;
}

// A text in «», shortened to its first characters, with its last one kept when it is a
// sign of a question: «Какое расширение…?».
std::string quotedKeepingEnd(const std::string& text)
{
    std::string shown = quoted(text);
    constexpr std::string_view kClose = "»";
    // The ending "…»" marks a shortened text. A short text that itself ends in "…" gets past this
    // test too, but none of the signs below match its end, so it still comes back unchanged.
    if (!shown.ends_with("…" + std::string(kClose)))
        return shown;
    for (const std::string_view end : {"?", ":", "—"}) {
        // The sign goes between the ellipsis and the closing quote, which is taken off and put
        // back. A question of 60 characters ending in "?" becomes its first 40, then "…?»". The
        // signs are strings, not chars, because the dash takes several bytes.
        if (text.ends_with(end))
            return shown.substr(0, shown.size() - kClose.size()) + std::string(end) + std::string(kClose);
    }
    return shown;
}

const char* countName(Count count)
{
    return count == Count::Total ? "число вопросов в тесте" : "число задаваемых вопросов";
}

} // namespace

// The name is a masculine noun phrase in the nominative, because empty() puts it after "здесь
// должен быть" and cut() starts a sentence with it and goes on with "обрезан". A name of another
// gender would break both.
Text Text::question(std::int32_t block)
{
    return {"вопрос " + num(block)};
}

Text Text::answer(std::int32_t block, int answer)
{
    // The right answer is the first in the file, so answer 1 is named by its role; the others go
    // by their place in the block.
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

std::string emptyFile()
{
    return "файл пуст: в строке 1 должно стоять число вопросов в тесте, в строке 2 — сколько из "
           "них задавать, а дальше по пять строк на вопрос: вопрос и четыре ответа, правильный первым";
}

// The mark's bytes stand before the first digit, so the first line does not begin with a number
// even though an editor shows that it does. That is why the message names the mark and explains
// how to save without it.
std::string byteOrderMark()
{
    return "файл сохранён с меткой порядка байтов (BOM) в начале, и программа не прочтёт число в "
           "первой строке: покажет «Invalid numeric input.»; сохраните файл без метки: в Блокноте — "
           "«Сохранить как», кодировка «UTF-8» (а не «UTF-8 с BOM»); в LibreOffice — «Сохранить "
           "как», тип файла «Текст — выбор кодировки (.txt)», кодировка «Кириллица (Windows-1251)»; "
           "в gedit или Kate — «Сохранить как», кодировка «Кириллица (Windows-1251)»";
}

std::string notANumber(Count count, const std::string& text)
{
    return std::string("здесь должно стоять ") + countName(count) + ", а стоит " + quoted(text)
           + ": программа покажет «Invalid numeric input.»; начните строку с целого числа, "
             "слова можно писать после него";
}

std::string refused(quiz::Refusal refusal, std::int32_t total, std::int32_t asked, std::size_t totalLine,
                    std::size_t askedLine)
{
    // Two refusals return from inside the switch, while too few questions leaves it for the longer
    // text below. A new kind of refusal without a case of its own would end up in that text as
    // well.
    switch (refusal) {
    case quiz::Refusal::TooManyQuestions:
        return "в " + line(totalLine) + " " + specifiedQuestions(total) + ", а в тесте может быть не больше "
               + num(quiz::kMaxQuestions)
               + ": программа не загрузит его; разделите тест на файлы не больше чем по "
               + counted(quiz::kMaxQuestions, "вопросу", "вопроса", "вопросов");
    case quiz::Refusal::NegativeAsked:
        // The highest number that may be asked is one below the total: 5 questions give "от 0 до
        // 4". The max keeps the range from ending below zero when the total is itself 0 or
        // negative.
        return "в " + line(askedLine) + " указано число задаваемых вопросов " + num(asked)
               + ", а оно не может быть меньше нуля: программа не загрузит тест; укажите, сколько "
                 "вопросов задавать: от 0 до "
               + num(std::max(total - 1, 0));
    case quiz::Refusal::TooFewQuestions:
        break;
    }
    // Lowering the number asked is offered only if at least one question would still be asked:
    // with 5 in the test and 5 asked, the advice is 4. With a total of 1 or less it would come to
    // 0 or below, so only adding questions is suggested.
    const std::string fix = total >= 2 ? "уменьшите число в " + line(askedLine) + " до " + num(total - 1)
                                             + " или добавьте вопросы и исправьте число в " + line(totalLine)
                                       : "добавьте вопросы и исправьте число в " + line(totalLine);
    const std::string rule = "вопросов в тесте должно быть хотя бы на один больше, чем задаётся, иначе "
                             "программа не загрузит тест; ";
    // A total of zero or below is quoted as the number written in the file, since "в тесте -3
    // вопроса" would make no sense.
    if (total <= 0)
        return "в " + line(totalLine) + " указано число вопросов " + num(total) + ", а " + askedCount(asked)
               + ": " + rule + fix;
    return "в тесте " + counted(total, "вопрос", "вопроса", "вопросов") + ", а " + askedCount(asked) + ": "
           + rule + fix;
}

std::string fewerBlocks(std::int32_t total, std::int32_t complete, std::size_t totalLine, bool loads)
{
    const std::string found = complete == 0
                                  ? "а полных вопросов в файле нет"
                                  : "а в файле только " + counted(complete, "полный", "полных", "полных");
    // What the pupils would see is told only when the counts are accepted; a test that does not
    // load shows no blank questions.
    return "в " + line(totalLine) + " " + specifiedQuestions(total) + ", " + found + ": "
           + (loads ? "недостающие будут показаны пустыми и всё равно войдут в оценку; " : "")
           + "добавьте вопросы или исправьте число";
}

std::string endsInsideBlock(std::int32_t block, int missingAnswer)
{
    // missingAnswer is the first answer that is not there, and those after it are missing too.
    // With four answers, 3 gives the range "3–4", while 4 gives the singular form.
    const std::string missing = missingAnswer == quiz::kAnswersPerQuestion
                                    ? "нет его ответа " + num(missingAnswer)
                                    : "нет его ответов " + num(missingAnswer) + "–"
                                          + num(quiz::kAnswersPerQuestion);
    // The words "пять строк" and "четыре ответа" are fixed here, while the range above takes its
    // end from kAnswersPerQuestion; a change of that constant needs these words changed too.
    return "файл кончается посреди вопроса " + num(block) + ": " + missing
           + " (у вопроса пять строк: сам вопрос и четыре ответа, правильный первым), и ученик увидит "
           + (missingAnswer == quiz::kAnswersPerQuestion ? "пустой ответ" : "пустые ответы")
           + "; если строка пропущена выше, все вопросы после неё сдвинулись";
}

std::string extraLines(std::int32_t total, std::size_t count, std::size_t totalLine)
{
    const auto n = static_cast<std::int64_t>(count);
    const std::string lines = "после вопроса " + num(total) + " есть ещё "
                              + counted(n, "непустая строка", "непустые строки", "непустых строк");
    // Lines that make up whole blocks are taken for questions added without raising the count.
    // After 10 questions, 15 more lines at five to a block are 3 questions, and the advice is to
    // write 13. Otherwise a line is probably missing or extra higher up. The count must be above
    // zero, as zero would divide evenly too.
    if (count % quiz::kLinesPerBlock == 0) {
        const std::int64_t blocks = n / quiz::kLinesPerBlock;
        // Tests for exactly one, not for the Russian singular form: 21 takes the noun "вопрос" but
        // still needs "их" and "вопросы" further on.
        const bool one = blocks == 1;
        return lines + " — это ещё " + counted(blocks, "вопрос", "вопроса", "вопросов")
               + ", но программа не прочтёт "
               + (one ? "его и не задаст; если это вопрос теста" : "их и не задаст; если это вопросы теста")
               + ", исправьте число в " + line(totalLine) + " на " + num(total + blocks);
    }
    return lines + ": программа " + (count == 1 ? "её" : "их")
           + " не прочтёт; удалите лишнее или найдите выше пропущенную или лишнюю строку: из-за "
             "неё сдвигаются все вопросы после неё";
}

namespace {

// "вопроса 4", "ответа 2" (in the block the message is about) or "ответа 1 на вопрос 4".
std::string placeName(const Slot& slot, std::int32_t block)
{
    // Part 0 is the question and higher parts are its answers. The forms are genitive because they
    // follow "на месте".
    if (slot.part == 0)
        return "вопроса " + num(slot.block);
    return "ответа " + num(slot.part) + (slot.block == block ? "" : " на вопрос " + num(slot.block));
}

// The sign line, where it stands and what it reads as.
std::string sign(const Shift& shift, const std::string& signText)
{
    // The two halves are the evidence for a shift: signIsQuestion says what the line looks like,
    // signSlot what the reader takes it for by its position.
    return "строка " + num(static_cast<std::int64_t>(shift.sign)) + " " + quotedKeepingEnd(signText)
           + " похожа на " + (shift.signIsQuestion ? "вопрос" : "ответ") + ", а стоит на месте "
           + placeName(shift.signSlot, shift.block);
}

// The bare number, for ranges and after words such as "строку" or "строками", where the fixed case
// of line() would not fit.
std::string lineNumber(std::size_t number)
{
    return num(static_cast<std::int64_t>(number));
}

} // namespace

std::string shifted(const Shift& shift, const std::string& signText)
{
    const std::string where = "в вопросе " + num(shift.block) + " (строки " + lineNumber(shift.blockFirst)
                              + "–" + lineNumber(shift.blockLast) + "), похоже, ";
    switch (shift.kind) {
    case Shift::Kind::Missing: {
        const std::string place = shift.first == shift.last ? "перед строкой " + lineNumber(shift.last)
                                                            : "между строками " + lineNumber(shift.first - 1)
                                                                  + " и " + lineNumber(shift.last);
        return where + "не хватает строки: " + sign(shift, signText) + "; допишите пропущенную строку "
               + place
               + " (у вопроса пять строк: вопрос и четыре ответа, правильный первым) — из-за пропуска сдвинулись "
                 "все вопросы после него";
    }
    case Shift::Kind::Extra: {
        // Here first and last bound the lines that may be the extra one. Deleting is advised
        // outright only when a single line is left; for a range the teacher has to look, as the
        // line may be the second half of a wrapped text.
        const std::string place = shift.first == shift.last
                                      ? "удалите строку " + lineNumber(shift.first)
                                      : "найдите её среди строк " + lineNumber(shift.first) + "–"
                                            + lineNumber(shift.last)
                                            + " и удалите (или соедините с предыдущей, если это перенесённый "
                                              "на две строки текст)";
        return where + "есть лишняя строка: " + sign(shift, signText) + "; " + place
               + " — из-за неё сдвинулись все вопросы после него";
    }
    // Leaves the switch for the return below, where first and last are the two halves of one text
    // and signText is quoted as the text of line last.
    case Shift::Kind::Wrapped:
        break;
    }
    return where + "текст перенесён на две строки: строка " + lineNumber(shift.last) + " "
           + quotedKeepingEnd(signText) + " продолжает строку " + lineNumber(shift.first)
           + ", а стоит на месте " + placeName(shift.signSlot, shift.block) + "; соедините строки "
           + lineNumber(shift.first) + " и " + lineNumber(shift.last)
           + " в одну — из-за лишней строки сдвинулись все вопросы после него";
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
    // The later answer is the subject and the earlier one is pointed to by its line, so the two
    // numbers must be passed in file order.
    return "ответ " + num(second) + " совпадает с ответом " + num(first) + " (в " + line(firstLine)
           + "): ученик увидит два одинаковых ответа; замените один из них";
}

std::string cut(const Text& what, const Cut& cut)
{
    const std::string field = std::string(cut.label) + " (" + num(cut.width) + " × " + num(cut.height)
                              + " пикс.)";
    // Comes first because the cure differs: shortening the text does not help while one word is
    // wider than the field, so that word has to be broken up.
    if (cut.tooWide)
        return what.name + ": слово шире, чем " + field + ", и обрезается справа; разбейте его";
    // The end of the visible part is quoted, not its start, because it shows the teacher where the
    // text breaks off.
    const std::string shown = cut.lastShown.empty() ? "не видно ни одной строки целиком"
                                                    : "видно только до " + quotedEnd(cut.lastShown);
    return what.name + " не помещается в " + field + " и будет обрезан: " + shown + "; сократите текст";
}

std::string blanksAround(bool leading, bool trailing)
{
    // At least one of the two flags must be set; with both false the text would still say "в
    // конце".
    const char* where = leading && trailing ? "в начале и в конце" : leading ? "в начале" : "в конце";
    return std::string("пробелы ") + where
           + " текста: программа их сохраняет, и в файле результатов они останутся; уберите "
             "их, если они не нужны";
}

std::string ampersand(const std::string& underlined)
{
    if (underlined.empty())
        return "знак «&» в конце текста не будет показан; чтобы показать «&», напишите «&&»";
    // A space in quotes would be easy to overlook, so it is named in words. An empty string,
    // handled above, means that nothing follows the sign.
    if (underlined == " ")
        return "знак «&» не будет показан, а пробел после него будет подчёркнут; чтобы показать «&», напишите «&&»";
    return "знак «&» не будет показан, а знак после него (" + quoted(underlined)
           + ") будет подчёркнут; чтобы показать «&», напишите «&&»";
}

std::string notInCp1251(const std::vector<Character>& missing)
{
    std::string names;
    for (const Character& character : missing) {
        char code[16];
        // Pads to four hex digits and lets longer codes grow: 0x3B1 gives U+03B1, 0x1F600 gives
        // U+1F600. Eight digits, the prefix and the final zero take 11 of the 16 bytes.
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character.code));
        names += (names.empty() ? "" : ", ") + (runtime::quoted(character.utf8) + " (") + code + ")";
    }
    // The list must not be empty, or the sentence would speak of characters and name none.
    return std::string(missing.size() == 1 ? "знака " : "знаков ") + names + " нет в Windows-1251: замените "
           + (missing.size() == 1 ? "его" : "их");
}

std::string unmappedCharacter(char32_t code)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    return "знака " + runtime::quoted(runtime::encodeUtf8(code)) + " (" + name
           + ") нет в Windows-1251: ученики увидят вместо него «?»; "
             "замените его";
}

std::string foreignBytes(unsigned char byte, std::size_t otherLines)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    std::string more;
    // The count leaves out the line the message stands on, so zero means that there is nothing to
    // add.
    if (otherLines)
        more = "; такие байты есть ещё в "
               + counted(static_cast<std::int64_t>(otherLines), "строке", "строках", "строках");
    return std::string("байт ") + hex
           + " не бывает в тексте ни в Windows-1251, ни в UTF-8: это не текстовый файл или он "
             "испорчен; сохраните тест заново как текст в Windows-1251"
           + more;
}

std::string lineTooLong(std::size_t bytes, bool more, std::size_t lookedInto)
{
    const std::string size = counted(static_cast<std::int64_t>(bytes), "байт", "байта", "байт");
    // When the reader stopped early, the size is only a lower bound, so the words change from "в
    // строке" to "не кончается и через". lookedInto is used only in the other case.
    const std::string length = more ? "строка не кончается и через " + size : "в строке " + size;
    const std::string unread = more ? "дальше проверка файл не читает"
                                    : "строк длиннее "
                                          + counted(static_cast<std::int64_t>(lookedInto), "байта", "байт",
                                                    "байт")
                                          + " проверка не разбирает";
    return length + ": столько текста не покажет ни одно поле окна, и " + unread
           + "; похоже, это не текстовый файл или он испорчен; сохраните тест заново как текст";
}

std::string utf8ReadAsCp1251(const std::string& written, const std::string& shown, std::size_t otherLines)
{
    std::string more;
    if (otherLines)
        more = " (и ещё " + counted(static_cast<std::int64_t>(otherLines), "строка", "строки", "строк") + ")";
    // Both quotes come from the same bytes and are shortened separately. Read as Windows-1251, a
    // Russian letter turns into two characters, so a text of 30 letters is quoted whole as written
    // but cut as shown, after about 20 letters.
    return "строка записана в UTF-8, но весь файл читается как Windows-1251: ученик увидит " + quoted(shown)
           + " вместо " + quoted(written) + more
           + "; файл читается как UTF-8, только если все его вопросы и ответы записаны в UTF-8 "
             "и в них есть русские слова: сохраните весь файл в UTF-8 или в Windows-1251";
}

std::string utf8WithoutRussian(const std::string& written, const std::string& shown, std::size_t otherLines)
{
    std::string more;
    if (otherLines)
        more = " (и ещё " + counted(static_cast<std::int64_t>(otherLines), "строка", "строки", "строк") + ")";
    // Worded as a guess, with a way out at the end, because a file really meant as Windows-1251
    // can hold the same bytes.
    return "похоже, файл сохранён в UTF-8: в его вопросах и ответах нет русских слов, поэтому он "
           "читается как Windows-1251, и ученик увидит "
           + quoted(shown) + " вместо " + quoted(written) + more
           + "; сохраните файл в Windows-1251, например так: "
             "iconv -f UTF-8 -t WINDOWS-1251 тест-utf8.txt > тест.txt; если файл уже в Windows-1251 "
             "и так и задумано, менять ничего не нужно";
}

std::string outline(const Outline& outline)
{
    std::string text = counted(outline.total, "вопрос", "вопроса", "вопросов") + ", "
                       + askedCount(outline.asked);
    // For each grade, the counts of right answers that give it.
    std::int32_t from[6], to[6];
    bool reached[6] = {};
    for (std::int32_t c = 0; c <= outline.asked; ++c) {
        const std::int32_t grade = quiz::gradeFor(outline.asked, c);
        // The first count that gives a grade is kept, while the last is overwritten on each pass.
        // The two describe a grade fully only if its counts are consecutive, so gradeFor must not
        // return to a grade it has left.
        if (!reached[grade])
            from[grade] = c;
        reached[grade] = true;
        to[grade] = c;
    }
    std::string grades;
    std::vector<int> missing;
    // Runs from the best grade down, which also puts the missing grades in the order the
    // explanation lists them, as in "5, 4 и 2".
    for (int grade = 5; grade >= 1; --grade) {
        if (!reached[grade]) {
            missing.push_back(grade);
            continue;
        }
        const std::string range = from[grade] == to[grade] ? num(from[grade])
                                                           : num(from[grade]) + "–" + num(to[grade]);
        grades += (grades.empty() ? "" : ", ") + num(grade) + " — за " + range;
    }
    text += "; оценки по числу правильных ответов: " + grades;
    if (!missing.empty())
        text += "; " + unreachableGrades(outline, missing);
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
