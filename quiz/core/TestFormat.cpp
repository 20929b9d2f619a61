#include "quiz/core/TestFormat.h"

#include "quiz/core/Limits.h"

#include <algorithm>

namespace quiz {

CountLine readCount(runtime::TextFile& file)
{
    const std::int32_t value = file.readInteger();
    const std::size_t line = file.lineNumber();
    file.skipLine();
    return {value, line};
}

namespace {

// Reads a text line into `line`, field by field: a block's lines are filled where they stand,
// with no copy of a whole line through the stack.
void readLineInto(runtime::TextFile& file, TextLine& line)
{
    line.number = file.lineNumber();
    line.text = file.readString();
    file.skipLine();
    // At the end of the file a text reads as empty and the line number stays.
    line.present = file.lineNumber() > line.number || !line.text.empty();
}

} // namespace

TextLine readTextLine(runtime::TextFile& file)
{
    TextLine line;
    readLineInto(file, line);
    return line;
}

void bufferBlocks(runtime::TextFile& file, std::int32_t total)
{
    file.bufferLines(kLinesPerBlock * static_cast<std::size_t>(std::clamp(total, 0, kMaxQuestions)));
}

Block readBlock(runtime::TextFile& file)
{
    Block block;
    readLineInto(file, block.question);
    for (TextLine& answer : block.answers)
        readLineInto(file, answer);
    return block;
}

} // namespace quiz
