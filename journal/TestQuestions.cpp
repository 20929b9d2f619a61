#include "journal/TestQuestions.h"

#include "runtime/Cp1251.h"
#include "runtime/TextFile.h"

#include <stdexcept>

namespace journal {
namespace {

// The most questions a test may hold, as the quiz's tables.
constexpr std::int32_t kMaxQuestions = 100;

} // namespace

std::vector<TestQuestion> readTestQuestions(const std::string& path)
{
    runtime::TextFile file;
    file.assign(runtime::utf8ToCp1251(path));
    file.reset();
    const std::int32_t total = file.readInteger();
    file.skipLine();
    file.readInteger(); // how many are asked: not needed here
    file.skipLine();
    if (total < 0 || total > kMaxQuestions)
        throw std::runtime_error("в тесте указано " + std::to_string(total)
                                 + " вопросов, а допускается от 0 до 100");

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
