// The messages between the exam window and the helper: what each side may send, and the
// bounds every reader of them keeps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace exam::protocol {

// A line the window sends is at most this many bytes, its LF included.
inline constexpr std::size_t kMaxRequestLine = 1024;
// A header line the helper sends (and each text's length line) likewise.
inline constexpr std::size_t kMaxReplyLine = 1024;
// The longest text the window accepts from the helper.
inline constexpr std::size_t kMaxReplyText = std::size_t{1} << 30;

// Window -> helper, one line each. Names are Windows-1251 bytes, any but LF.
struct ClassRequest {
    std::string name;
};
struct TestRequest {
    std::string name;
};
struct DrawRequest {};
struct ResultsRequest {
    std::string name;
};
// The display position chosen for the question on screen, 1..4; 0 for none.
struct NextRequest {
    std::int32_t position = 0;
};
struct GradeRequest {};
struct SummaryRequest {};
struct CloseRequest {};

using Request = std::variant<ClassRequest, TestRequest, DrawRequest, ResultsRequest, NextRequest,
                             GradeRequest, SummaryRequest, CloseRequest>;

// Helper -> window.
struct OkReply {};
// Another attempt of this account in this class is running.
struct BusyReply {};
// The helper cannot go on and exits; UTF-8 text.
struct FailReply {
    std::string text;
};
struct SizeReply {
    std::int32_t total = 0;
    std::int32_t asked = 0;
};
// A runtime I/O error with its number.
struct ErrorReply {
    std::int32_t code = 0;
};
// A refusal, as the error box shows it: Windows-1251 text.
struct MessageReply {
    std::string text;
};
// The question put up, its answers in display order (all empty when past the last), and the
// count of right answers so far.
struct QuestionReply {
    std::int32_t number = 0;
    bool pastLast = false;
    std::int32_t correct = 0;
    std::string text;
    std::array<std::string, 4> answers;
};
struct GradeReply {
    std::int32_t grade = 0;
};

using Reply = std::variant<OkReply, BusyReply, FailReply, SizeReply, ErrorReply, MessageReply, QuestionReply,
                           GradeReply>;

} // namespace exam::protocol
