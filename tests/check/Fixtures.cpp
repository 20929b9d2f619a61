/*
 * Builds in memory the test files the checker is tried on, each with its name, its bytes and the
 * diagnostics expected at given lines. Five-line blocks, a question with its right answer and
 * three wrong ones, are put after the head lines by test(), changed by without(), with() and
 * wrapped(), and turned into bytes by cp1251Lines() or utf8Lines(). The tables are made at the
 * first call of their accessors and kept, and the clean-style one is derived from styledTests().
 * Expected line numbers count from 1 in the file as finally changed, so adding or moving a line in
 * the data below means counting them again.
 */
#include "tests/check/Fixtures.h"

#include "tests/support/Files.h"

#include <filesystem>

namespace testing_support {
namespace {

// Lines as they are (UTF-8 stays UTF-8), each ending with LF, as Linux editors save them.
std::string utf8Lines(const std::vector<std::string>& lines)
{
    std::string bytes;
    // The last line gets its LF too, so the results of several calls can be put end to end, as the
    // fixtures of mixed encodings do.
    for (const std::string& line : lines)
        bytes += line + "\n";
    return bytes;
}

// The order is that of the file: question, right answer, wrong ones. The defaults serve rows where
// the wrong answers do not matter: kMoscow gives only the first and gets "Омск" and "Тверь" for
// the others. A right answer equal to a default left in place would make two answers alike.
std::vector<std::string> block(const std::string& question, const std::string& right,
                               const std::string& wrong1 = "Казань", const std::string& wrong2 = "Омск",
                               const std::string& wrong3 = "Тверь")
{
    return {question, right, wrong1, wrong2, wrong3};
}

// `head` is a copy that grows into the result. It usually holds the two counts; an empty one gives
// the blocks alone, for a file whose parts are encoded differently.
std::vector<std::string> test(std::vector<std::string> head,
                              const std::vector<std::vector<std::string>>& blocks)
{
    for (const auto& b : blocks)
        head.insert(head.end(), b.begin(), b.end());
    return head;
}

const auto kMoscow = block("Столица России —", "Москва", "Санкт-Петербург");
const auto kBaikal = block("Самое глубокое озеро мира —", "Байкал", "Ладожское", "Онежское", "Каспийское");
const auto kOcean = block("Какой океан омывает Россию с севера?", "Северный Ледовитый", "Тихий",
                          "Атлантический", "Индийский");

// A test of formulas and Latin letters, without a Russian word.
const auto kSine = block("sin 30° = ?", "1/2", "√3/2", "1", "0");
const auto kSum = block("2 + 2 = ?", "4", "3", "5", "22");

// `bytes` with the byte `marker` replaced by `byte`.
std::string withByte(std::string bytes, char marker, char byte)
{
    // Only the first marker is replaced, and it must be there: find() would otherwise give npos as
    // the index. The change is made on finished bytes because a byte such as 0x98 stands for no
    // character in Windows-1251 and cannot be written in the source text for cp1251() to convert.
    bytes[bytes.find(marker)] = byte;
    return bytes;
}

// Appends the text with nothing between the copies; "x\n" 30000 times is 60 000 bytes. Zero times
// gives an empty string.
std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// One space between copies and none at the ends, since a blank at an edge would bring a
// BlanksAround the row does not expect. "Байкал, что в Сибири" five times is 5 × 20 + 4 = 104
// characters.
std::string longText(const std::string& words, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += (i ? " " : "") + words;
    return text;
}

// Tests of eight questions in the styles teachers write them in.
using Style = std::vector<std::vector<std::string>>;

const Style kInformatics = {
    block("Какое устройство предназначено для ввода информации?", "Клавиатура", "Монитор", "Принтер",
          "Колонки"),
    block("Сколько бит в одном байте?", "8", "2", "10", "16"),
    block("Какое расширение имеют файлы программ на Python?", ".py", ".exe", ".doc", ".txt"),
    block("Что такое алгоритм?", "Последовательность действий", "Устройство", "Программа для рисования",
          "Файл"),
    block("Какая единица информации самая маленькая?", "Бит", "Байт", "Килобайт", "Мегабайт"),
    block("Назовите устройство вывода информации:", "Монитор", "Мышь", "Клавиатура", "Сканер"),
    block("Как называется главная плата компьютера?", "Материнская", "Видеокарта", "Процессор",
          "Блок питания"),
    block("Выберите язык программирования:", "Python", "Word", "Paint", "Windows"),
};

const Style kDashes = {
    block("Столица России —", "Москва", "Санкт-Петербург", "Новосибирск", "Казань"),
    block("Самое глубокое озеро мира —", "Байкал", "Ладожское", "Онежское", "Каспийское"),
    block("Самая длинная река Европы —", "Волга", "Дунай", "Днепр", "Урал"),
    block("Самая высокая гора России —", "Эльбрус", "Казбек", "Белуха", "Народная"),
    block("Столица Франции —", "Париж", "Лион", "Марсель", "Ницца"),
    block("Самый большой океан —", "Тихий", "Атлантический", "Индийский", "Северный Ледовитый"),
    block("Самый большой остров —", "Гренландия", "Мадагаскар", "Сахалин", "Исландия"),
    block("Самая большая пустыня Африки —", "Сахара", "Калахари", "Намиб", "Ливийская"),
};

// Every question ends with a colon, while the answers include years, formulas and names with
// initials, so full stops and digits occur inside answers here.
const Style kColons = {
    block("Столица Италии:", "Рим", "Милан", "Венеция", "Неаполь"),
    block("Автор романа «Война и мир»:", "Л. Н. Толстой", "Ф. М. Достоевский", "А. П. Чехов",
          "И. С. Тургенев"),
    block("Химическая формула воды:", "H2O", "CO2", "NaCl", "O2"),
    block("Год основания Москвы:", "1147", "988", "1240", "1703"),
    block("Единица силы тока:", "Ампер", "Вольт", "Ом", "Ватт"),
    block("Самая маленькая планета:", "Меркурий", "Марс", "Венера", "Плутон"),
    block("Столица Японии:", "Токио", "Киото", "Осака", "Сеул"),
    block("Автор «Евгения Онегина»:", "А. С. Пушкин", "М. Ю. Лермонтов", "Н. В. Гоголь", "И. А. Крылов"),
};

// No question has a mark at its end, and many are about as short as their answers, so neither
// punctuation nor length tells the two apart.
const Style kBare = {
    block("Столица Германии", "Берлин", "Мюнхен", "Гамбург", "Вена"),
    block("Самое большое животное", "Синий кит", "Слон", "Жираф", "Акула"),
    block("Спутник Земли", "Луна", "Марс", "Фобос", "Титан"),
    block("Главный город Англии", "Лондон", "Ливерпуль", "Дублин", "Эдинбург"),
    block("Автор «Ревизора»", "Гоголь", "Пушкин", "Чехов", "Толстой"),
    block("Самая холодная планета", "Нептун", "Марс", "Венера", "Сатурн"),
    block("Столица Испании", "Мадрид", "Барселона", "Севилья", "Лиссабон"),
    block("Крупнейший город Сибири", "Новосибирск", "Омск", "Томск", "Иркутск"),
};

// The answers are bare numbers, and the questions end in "?", "=" or, in "Корень из 81", in a
// number of their own.
const Style kNumbers = {
    block("Сколько будет 2 + 2?", "4", "5", "3", "22"),
    block("7 · 8 =", "56", "54", "48", "64"),
    block("Сколько минут в часе?", "60", "100", "30", "24"),
    block("Корень из 81", "9", "8", "7", "18"),
    block("15 - 7 =", "8", "7", "9", "6"),
    block("Сколько сторон у треугольника?", "3", "4", "5", "6"),
    block("12 : 4 =", "3", "4", "2", "6"),
    block("Сколько дней в неделе?", "7", "5", "6", "8"),
};

// The usual lengths turned round: each question is a single word and each answer a phrase of two
// words or more, so a checker taking the longest line for the question would go wrong here.
const Style kLongAnswers = {
    block("Фотосинтез", "Образование веществ растениями на свету", "Дыхание животных и растений",
          "Испарение воды листьями", "Рост корней в глубину"),
    block("Испарение", "Переход воды из жидкости в пар", "Переход пара в жидкость", "Замерзание воды",
          "Таяние льда весной"),
    block("Лёд", "Вода в твёрдом состоянии", "Вода в виде пара", "Смесь воды и соли", "Горная порода"),
    block("Ураган", "Ветер огромной силы", "Сильный ливень с градом", "Землетрясение на море",
          "Извержение вулкана"),
    block("Глина", "Осадочная горная порода", "Металл из руды", "Вид пластмассы", "Драгоценный камень"),
    block("Компас", "Прибор для определения сторон света", "Прибор для измерения температуры",
          "Прибор для измерения давления", "Прибор для взвешивания"),
    block("Роса", "Капли воды на траве утром", "Снег на вершинах гор", "Туман над рекой", "Лёд на лужах"),
    block("Эхо", "Отражённый звук", "Очень громкий звук", "Свет, отражённый водой", "Шум ветра в лесу"),
};

// The answers are whole sentences with a full stop, and some open with words that could open a
// question, such as "Как", "Что-то" and "Где-то".
const Style kSentences = {
    block("Почему небо голубое?", "Воздух сильнее рассеивает синий свет.", "Как и море, оно отражает воду.",
          "Что-то в воздухе окрашивает его.", "Так его раскрашивают облака."),
    block("Почему зимой холодно?", "Солнце стоит ниже и греет слабее.", "Земля дальше от Солнца.",
          "Ветер приносит холод с полюса.", "Снег охлаждает воздух."),
    block("Зачем растениям листья?", "В них идёт фотосинтез.", "Чтобы их ели животные.",
          "Ими растения пьют дождь.", "Они защищают ствол от ветра."),
    block("Почему тонет камень?", "Он плотнее воды.", "Он холоднее воды.", "Вода тянет его вниз.",
          "Камень не умеет плавать."),
    block("Почему гремит гром?", "Молния резко нагревает воздух.", "Сталкиваются облака.",
          "Где-то падают камни.", "Дождь бьёт по крышам."),
    block("Зачем птицы улетают на юг?", "Зимой им не хватает корма.", "Им нравится путешествовать.",
          "Так велят старшие птицы.", "На юге меньше кошек."),
    block("Почему Луна светится?", "Она отражает свет Солнца.", "Она горит изнутри.", "Её освещают звёзды.",
          "Она сделана из льда."),
    block("Почему бывает радуга?", "Капли дождя разлагают свет.", "Солнце светит разными цветами.",
          "Облака окрашены по-разному.", "Так отражается море."),
};

const Style kNumbered = {
    block("1. Какой город — столица Австралии?", "Канберра", "Сидней", "Мельбурн", "Перт"),
    block("2. Сколько материков на Земле?", "6", "5", "7", "4"),
    block("3. Какая река самая длинная в мире?", "Нил", "Амазонка", "Янцзы", "Миссисипи"),
    block("4. Где находится Сахара?", "В Африке", "В Азии", "В Австралии", "В Америке"),
    block("5. Какое море самое солёное?", "Мёртвое", "Красное", "Чёрное", "Балтийское"),
    block("6. Какой материк самый холодный?", "Антарктида", "Евразия", "Северная Америка", "Африка"),
    block("7. Какой океан самый глубокий?", "Тихий", "Атлантический", "Индийский", "Северный Ледовитый"),
    block("8. Какая страна самая большая?", "Россия", "Канада", "Китай", "США"),
};

// Most answers begin with a small letter, but those about «Муму» are names with capitals, so the
// style is not uniform even within one test.
const Style kLowerCaseAnswers = {
    block("Где растут кактусы?", "в пустыне", "в тундре", "в тайге", "на болоте"),
    block("Когда была Куликовская битва?", "в 1380 году", "в 1240 году", "в 1612 году", "в 1812 году"),
    block("Чем питается коала?", "листьями эвкалипта", "бамбуком", "рыбой", "орехами"),
    block("Куда впадает Волга?", "в Каспийское море", "в Чёрное море", "в Балтийское море", "в Белое море"),
    block("Из чего делают бумагу?", "из древесины", "из глины", "из песка", "из нефти"),
    block("Кто написал «Муму»?", "И. С. Тургенев", "А. П. Чехов", "Н. В. Гоголь", "Л. Н. Толстой"),
    block("Чем дышат рыбы?", "жабрами", "лёгкими", "кожей", "плавниками"),
    block("Где живут пингвины?", "в Антарктиде", "в Арктике", "в Африке", "в Сибири"),
};

// A style's lines after the counts "8" and "5".
std::vector<std::string> linesOf(const Style& style)
{
    // The counts say 8 questions with 5 asked, and 2 + 8 × 5 makes 42 lines. Both "8" and the 42
    // and 43 of makeCleanStyleFixtures() hold only while each style has eight blocks.
    return test({"8", "5"}, style);
}

// The names become parts of file names and, with anything but letters and digits turned into "_",
// of test names. Two that differ only in such characters would clash, and GoogleTest stops on a
// repeated test name.
std::vector<StyledTest> makeStyledTests()
{
    // clang-format off
    return {{"informatics", linesOf(kInformatics)}, {"dashes", linesOf(kDashes)},
            {"colons", linesOf(kColons)}, {"bare", linesOf(kBare)},
            {"numbers", linesOf(kNumbers)}, {"long-answers", linesOf(kLongAnswers)},
            {"sentences", linesOf(kSentences)}, {"numbered", linesOf(kNumbered)},
            {"lower-case-answers", linesOf(kLowerCaseAnswers)}};
    // clang-format on
}

// Each file has a line lost, added or broken in two, and the expected line is where that shows,
// not always where the change was made. A line put in at 15 pushes the last answer of question 3
// from 17 to 18, one past its block, so ExtraLine is expected at 18. For a wrapped line it is the
// second half that is named.
std::vector<Fixture> makeShiftFixtures()
{
    using D = check::Diagnostic;
    // One copy serves all the rows, since without(), with() and wrapped() take their lines by
    // value and leave this one as it was.
    const auto informatics = linesOf(kInformatics);
    // clang-format off
    return {
        // Answer 4 of question 3 (line 17) left out: question 4 stands at its place.
        {"informatika-8.txt", utf8Lines(without(informatics, 17)), {{17, D::MissingLine}}, 1},
        // The same with a line added at the end, as the report on the end alone would have it
        // mended: the blocks come out whole, still shifted.
        {"informatika-8-end-added.txt", utf8Lines(with(without(informatics, 17), 42, "Конец теста")),
         {{17, D::MissingLine}}, 1},
        // Question 6 (line 27) left out: its first answer stands at the question's place.
        {"missing-question.txt", cp1251Lines(without(informatics, 27)), {{27, D::MissingLine}}, 1},
        // Answer 2 of question 2 left out in the style with dashes.
        {"missing-answer-dashes.txt", cp1251Lines(without(linesOf(kDashes), 10)), {{12, D::MissingLine}}, 1},
        // A numbered question left out.
        {"missing-numbered.txt", cp1251Lines(without(linesOf(kNumbered), 23)), {{23, D::MissingLine}}, 1},
        // A line too many among the answers of question 3.
        {"extra-line.txt", cp1251Lines(with(informatics, 15, "Лишняя строка")), {{18, D::ExtraLine}}, 0},
        // A blank line too many: its own error says to delete it, and nothing is said twice.
        {"extra-blank-line.txt", cp1251Lines(with(informatics, 15, "")), {{15, D::EmptyText}}, 1},
        // Question 4 wrapped onto two lines (18 and 19).
        {"wrapped-question.txt", cp1251Lines(wrapped(informatics, 18, 2)), {{19, D::WrappedLine}}, 0},
        // The right answer of question 4 wrapped onto two lines (19 and 20).
        {"wrapped-answer.txt", utf8Lines(wrapped(informatics, 19, 1)), {{20, D::WrappedLine}}, 0},
        // A line left out and a long tail after the last block (60 000 bytes of lines "x").
        {"missing-long-tail.txt", utf8Lines(without(informatics, 17)) + repeated("x\n", 30000),
         {{17, D::MissingLine}, {43, D::LinesAfterLastBlock}}, 1},
        // A question of the numbered style wrapped.
        {"wrapped-numbered.txt", cp1251Lines(wrapped(linesOf(kNumbered), 8, 3)), {{9, D::WrappedLine}}, 0},
    };
    // clang-format on
}

// The counterpart of the shift fixtures: whole tests in every style, in which no shift may be
// reported. Each style gives three files: as it is, with a note after the end, and without its
// last answer.
std::vector<Fixture> makeCleanStyleFixtures()
{
    using D = check::Diagnostic;
    std::vector<Fixture> fixtures;
    // Goes through the table kept by styledTests(), which is built by this very call if nothing
    // asked for it before; the references stay good for the whole loop.
    for (const auto& [name, lines] : styledTests()) {
        // No diagnostics at all are expected, so a style that draws even a warning fails here.
        fixtures.push_back({name + ".txt", cp1251Lines(lines), {}, 0});
        // A note after the last block and a last answer forgotten are what they are, no shift.
        fixtures.push_back({name + "-note.txt",
                            cp1251Lines(with(lines, 43, "Конец теста")),
                            {{43, D::LinesAfterLastBlock}},
                            0});
        fixtures.push_back(
            {name + "-short.txt", utf8Lines(without(lines, 42)), {{42, D::EndsInsideBlock}}, 1});
    }
    return fixtures;
}

std::vector<Fixture> makeFixtures()
{
    using D = check::Diagnostic;
    const std::string bom = "\xEF\xBB\xBF";
    // clang-format off
    std::vector<Fixture> fixtures = {
        // Good files.
        {"good.txt", cp1251Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})), {}, 0},
        {"good-utf8.txt", utf8Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})), {}, 0},
        {"good-words-blank-lines-hex.txt",
         cp1251Lines(test({"", "  $3 вопроса в тесте", "", "2 из них задать"}, {kMoscow, kBaikal, kOcean})), {}, 0},
        {"good-ampersands.txt",
         cp1251Lines(test({"2", "1"}, {block("Что значит «&&» в тексте?", "Знак «&&»", "И", "Или", "Не"), kOcean})), {}, 0},
        {"good-lf.txt", utf8Lines({"2", "1", "q", "a", "b", "c", "d", "Q", "A", "B", "C", "D"}), {}, 0},
        // The words after the counts decide nothing: UTF-8 blocks under Windows-1251 counts.
        {"good-utf8-counted-in-cp1251-words.txt",
         cp1251Lines({"3 вопроса", "2 задать"}) + utf8Lines(test({}, {kMoscow, kBaikal, kOcean})), {}, 0},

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
        {"empty.txt", "", {{1, D::EmptyFile}}, 1},
        {"тест-ü.txt", cp1251Lines(test({"3", "2"}, {kMoscow, kBaikal, kOcean})),
         {{0, D::FileNameNotCp1251}}, 1},

        // Warnings only.
        {"utf8-not-cp1251.txt", utf8Lines(test({"3", "2"}, {kMoscow, block("Сколько будет ½ + ½ ≈?", "1", "2", "½", "0"), kOcean})),
         {{8, D::NotInCp1251}, {8, D::NotInCp1251}, {11, D::NotInCp1251}}, 0},
        {"utf8-check-mark.txt", utf8Lines(test({"3", "2"}, {block("Верно ли, что 2 + 2 = 4? ✓", "Да", "Нет", "Не знаю", "Иногда"), kBaikal, kOcean})),
         {{3, D::NotInCp1251}}, 0},
        // Windows-1251 without a Russian word whose only non-ASCII bytes happen to be valid
        // UTF-8 ("±" and "Ж"): read byte for byte, as it was meant, but warned of all the same,
        // since the same bytes are what a test of formulas saved in UTF-8 holds.
        {"cp1251-valid-as-utf8.txt",
         cp1251Lines(test({"3", "2"}, {block("Voltage?", "220В±5", "110", "380", "12"), block("Tank?", "Р–1", "T-34", "KV-1", "IS-2"),
                                       block("Mass?", "5 kg", "1 kg", "2 kg", "3 kg")})),
         {{4, D::Utf8WithoutRussian}}, 0},
        {"utf8-formulas.txt", utf8Lines(test({"2", "1"}, {kSine, kSum})),
         {{3, D::Utf8WithoutRussian}}, 0},
        {"utf8-formulas-counted-in-words.txt", utf8Lines(test({"2 вопроса", "1 задать"}, {kSine, kSum})),
         {{3, D::Utf8WithoutRussian}}, 0},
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
    // clang-format on
    return fixtures;
}

} // namespace

// Shows a failed comparison with the diagnostic's own words in place of a bare enumerator value.
// It stands outside the unnamed namespace, next to the type, where GoogleTest looks it up.
void PrintTo(const Expected& expected, std::ostream* out)
{
    *out << "{" << expected.line << ", «" << check::diagnosticInfo(expected.id).text << "»}";
}

// The name alone is enough to find the row; the bytes would flood the output, as one fixture has a
// tail of 60 000 of them.
void PrintTo(const Fixture& fixture, std::ostream* out)
{
    *out << fixture.name;
}

const std::vector<Fixture>& checkerFixtures()
{
    // Made once, on the first call, after which every caller gets the same vector. The reference
    // stays valid until the program ends, so tests can keep it without copying.
    static const std::vector<Fixture> fixtures = makeFixtures();
    return fixtures;
}

// Takes UTF-8 text, as the literals here are, and gives Windows-1251 with CR LF, the last line
// included. Only the text of each line goes through cp1251(); the line ends are added after it.
std::string cp1251Lines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += cp1251(line) + "\r\n";
    return bytes;
}

std::vector<std::string> without(std::vector<std::string> lines, std::size_t at)
{
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at - 1));
    return lines;
}

// The text becomes line `at`, and the line that was there moves down with all after it. One past
// the last is allowed and appends: for 42 lines, 43 gives begin() + 42, which is end().
std::vector<std::string> with(std::vector<std::string> lines, std::size_t at, const std::string& text)
{
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at - 1), text);
    return lines;
}

// Breaks line `at` after its first `words` words. The line must have more words than that: with no
// space left to find, split would become npos and the cut would fall in the wrong place.
std::vector<std::string> wrapped(std::vector<std::string> lines, std::size_t at, int words)
{
    std::string& line = lines[at - 1];
    std::size_t split = 0;
    // Each pass goes on behind the space found last. In "Что такое алгоритм?" two passes find the
    // spaces at bytes 6 and 17. Searching bytes is enough, because a space never occurs inside a
    // longer UTF-8 character.
    for (int i = 0; i < words; ++i)
        split = line.find(' ', split + 1);
    // Copied before the line is shortened, or the second half would be gone. Starting at split + 1
    // drops the space itself, so neither half keeps a blank at the break.
    const std::string rest = line.substr(split + 1);
    line.erase(split);
    return with(lines, at + 1, rest);
}

const std::vector<StyledTest>& styledTests()
{
    // Kept here since makeCleanStyleFixtures() reads it while building its own table; being made
    // on first use, it is ready whichever accessor is called first.
    static const std::vector<StyledTest> tests = makeStyledTests();
    return tests;
}

const std::vector<Fixture>& shiftFixtures()
{
    static const std::vector<Fixture> fixtures = makeShiftFixtures();
    return fixtures;
}

const std::vector<Fixture>& cleanStyleFixtures()
{
    static const std::vector<Fixture> fixtures = makeCleanStyleFixtures();
    return fixtures;
}

// The paths begin with the folder's own, so they can be opened as they are.
std::vector<std::string> exampleTests()
{
    std::vector<std::string> paths;
    // Takes each entry of the folder itself, without going into subfolders, in an order the
    // standard leaves open, so callers must not count on one. A folder that cannot be opened ends
    // in an exception, not in an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(ZNANIMETR_EXAMPLES))
        paths.push_back(entry.path().string());
    return paths;
}

} // namespace testing_support
