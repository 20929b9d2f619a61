#include "journal/TestQuestions.h"

#include "quiz/Limits.h"
#include "runtime/Cp1251.h"
#include "runtime/TextFile.h"

#include <stdexcept>

namespace journal {

std::vector<TestQuestion> readTestQuestions(const std::string& path)
{
    runtime::TextFile file;
    file.assign(runtime::utf8ToCp1251(path));
    file.reset();
    const std::int32_t total = file.readInteger();
    file.skipLine();
    const std::int32_t asked = file.readInteger();
    file.skipLine();
    if (const auto refusal = quiz::refusalFor(total, asked))
        throw std::runtime_error(runtime::cp1251ToUtf8(quiz::refusalText(*refusal, total, asked)));

    std::vector<TestQuestion> questions(static_cast<std::size_t>(total));
    for (TestQuestion& question : questions) {
        question.text = std::string(file.readString());
        file.skipLine();
        for (std::string& answer : question.answers) {
            answer = std::string(file.readString());
            file.skipLine();
        }
    }
    file.close();
    return questions;
}

} // namespace journal
