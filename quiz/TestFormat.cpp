#include "quiz/TestFormat.h"

#include "quiz/Limits.h"

#include <algorithm>

namespace quiz {

CountLine readCount(runtime::TextFile& file)
{
    const std::int32_t value = file.readInteger();
    const std::size_t line = file.lineNumber();
    file.skipLine();
    return {value, line};
}

TextLine readTextLine(runtime::TextFile& file)
{
    const std::size_t number = file.lineNumber();
    const std::string_view text = file.readString();
    file.skipLine();
    // At the end of the file a text reads as empty and the line number stays.
    return {text, number, file.lineNumber() > number || !text.empty()};
}

void bufferBlocks(runtime::TextFile& file, std::int32_t total)
{
    file.bufferLines(kLinesPerBlock * static_cast<std::size_t>(std::clamp(total, 0, kMaxQuestions)));
}

Block readBlock(runtime::TextFile& file)
{
    Block block;
    block.question = readTextLine(file);
    for (TextLine& answer : block.answers)
        answer = readTextLine(file);
    return block;
}

} // namespace quiz
