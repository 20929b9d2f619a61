/*
 * Opens a test, checks the two counts at its head, then copies the text of each question block and
 * its four answers into the result, in file order.
 */
#include "journal/TestQuestions.h"

#include "quiz/core/Limits.h"
#include "quiz/core/TestFormat.h"
#include "runtime/Cp1251.h"
#include "runtime/TextFile.h"

#include <stdexcept>
#include <utility>

namespace journal {

TestQuestions readTestQuestions(const std::string& path)
{
    runtime::TextFile file;
    file.assign(runtime::utf8ToCp1251(path));
    file.reset();
    const std::int32_t total = quiz::readCount(file).value;
    const std::int32_t asked = quiz::readCount(file).value;
    // The counts are checked before total becomes the vector's size: a negative number cast to
    // std::size_t would ask for an enormous one.
    if (const auto refusal = quiz::refusalFor(total, asked))
        throw std::runtime_error(runtime::cp1251ToUtf8(quiz::refusalText(*refusal, total, asked)));

    quiz::bufferBlocks(file, total);
    std::vector<TestQuestion> questions(static_cast<std::size_t>(total));
    for (TestQuestion& question : questions) {
        const quiz::Block block = quiz::readBlock(file);
        question.text = block.question.text;
        for (std::size_t j = 0; j < question.answers.size(); ++j)
            question.answers[j] = block.answers[j].text;
    }
    file.close();
    return {std::move(questions), asked};
}

} // namespace journal
