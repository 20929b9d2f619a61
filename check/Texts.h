// The checker's messages, in Russian (UTF-8): what is wrong and how to mend it.
#pragma once

#include "check/LabelFit.h"
#include "check/Problem.h"
#include "check/ShiftFinder.h"
#include "quiz/core/Limits.h"
#include "runtime/RussianCount.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace check::texts {

using runtime::counted;
using runtime::plural;

// Which of the two counts at the top of a test.
enum class Count { Total, Asked };

// The part of a block a text line is, as the messages name it.
struct Text {
    std::string name;
    static Text question(std::int32_t block);
    static Text answer(std::int32_t block, int answer);
};

// A character that Windows-1251 lacks, and its bytes in the file.
struct Character {
    char32_t code;
    std::string utf8;
};

std::string cannotRead();
std::string readFailed(const std::string& runtimeMessage);

std::string emptyFile();
std::string byteOrderMark();
std::string notANumber(Count count, const std::string& line);
std::string refused(quiz::Refusal refusal, std::int32_t total, std::int32_t asked, std::size_t totalLine,
                    std::size_t askedLine);

// `loads`: the counts are accepted, so the missing questions would be asked.
std::string fewerBlocks(std::int32_t total, std::int32_t complete, std::size_t totalLine, bool loads);
std::string endsInsideBlock(std::int32_t block, int missingAnswer);
std::string extraLines(std::int32_t total, std::size_t count, std::size_t totalLine);
// Where a line is missing or extra; `signText` is the shift's sign line in UTF-8.
std::string shifted(const Shift& shift, const std::string& signText);

std::string empty(const Text& what, bool onlyBlanks);
std::string sameQuestion(std::size_t earlierLine);
std::string rightAmongWrong(int answer, std::size_t rightLine);
std::string equalAnswers(int first, int second, std::size_t firstLine);
std::string cut(const Text& what, const Cut& cut);
std::string blanksAround(bool leading, bool trailing);
std::string ampersand(const std::string& underlined);
std::string notInCp1251(const std::vector<Character>& missing);
// A character of a file read as UTF-8 that Windows-1251 lacks: the pupils see "?".
std::string unmappedCharacter(char32_t code);
std::string foreignBytes(unsigned char byte, std::size_t otherLines);
// A line of `bytes` bytes, or of more when `more` (the checker read no further), not looked
// into: longer than `lookedInto`.
std::string lineTooLong(std::size_t bytes, bool more, std::size_t lookedInto);
std::string utf8ReadAsCp1251(const std::string& written, const std::string& shown, std::size_t otherLines);
// A file in UTF-8 whose questions and answers hold no Russian word, read byte for byte:
// its first line with a character of more than one byte, as written and as shown.
std::string utf8WithoutRussian(const std::string& written, const std::string& shown, std::size_t otherLines);

// The report's last line for a file: its size, how many are asked, the reachable grades.
std::string outline(const Outline& outline);
// The last line for a file the quiz will not load.
std::string notLoaded();
// Added to the last line of a file whose texts were read as UTF-8.
std::string readAsUtf8();

} // namespace check::texts
