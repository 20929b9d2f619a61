/*
 * Turns messages into bytes and back, keeping no state between calls. A request is one line,
 * matched by its verb; a reply is a header line that texts may follow, each counted in bytes so
 * that it can hold LFs. For a reply, ReplyReader keeps the position and the first failure,
 * parseReply() picks the type, and decodeReply() joins the two into a status. An incomplete
 * message consumes nothing: the caller decodes again from its first byte once more have come.
 * Numbers have one accepted spelling, so a decoded message encodes back to the same bytes.
 */
#include "exam/protocol/Codec.h"

#include <charconv>
#include <limits>
#include <type_traits>
#include <vector>

namespace exam::protocol {
namespace {

// Joins lambdas into one visitor. std::visit needs an overload for every alternative, so a message
// type added to a variant without a lambda in its encoder fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::optional<std::string> namedLine(std::string_view verb, std::string_view name)
{
    // The 2 counts the space and the LF: with "class" a name may have 1017 bytes, which makes a
    // line of exactly 1024. An LF inside the name would end the line early, and the rest would be
    // read as another request.
    if (name.find('\n') != std::string_view::npos || verb.size() + 2 + name.size() > kMaxRequestLine)
        return std::nullopt;
    std::string line;
    line.reserve(verb.size() + 2 + name.size());
    line.append(verb).append(" ").append(name).append("\n");
    return line;
}

// No LF follows the text; its byte count alone ends it. The header "fail" with the text "no" gives
// "fail 2\nno".
std::string withText(std::string header, std::string_view text)
{
    header.append(" ").append(std::to_string(text.size())).append("\n").append(text);
    return header;
}

// A decimal integer as the messages write it: an optional '-', no leading zero, no "-0".
std::optional<std::int64_t> parseInteger(std::string_view word, bool allowNegative)
{
    const bool negative = !word.empty() && word.front() == '-';
    std::string_view digits = negative ? word.substr(1) : word;
    // Ten digits are enough for any int32 and keep the sum at or below 9999999999, far inside
    // int64. "0" passes, while "-" alone and an empty word give nothing.
    if ((negative && !allowNegative) || digits.empty() || digits.size() > 10
        || (digits.front() == '0' && (digits.size() > 1 || negative)))
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::optional<std::int32_t> parseInt32(std::string_view word)
{
    const auto value = parseInteger(word, true);
    // Ten digits can still exceed int32: 2147483647 passes, 2147483648 gives nothing.
    if (!value || *value < std::numeric_limits<std::int32_t>::min()
        || *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::size_t> parseLength(std::string_view word, std::size_t maxText)
{
    const auto value = parseInteger(word, false);
    // The value cannot be negative here, so the cast keeps it.
    if (!value || static_cast<std::uint64_t>(*value) > maxText)
        return std::nullopt;
    return static_cast<std::size_t>(*value);
}

// The words of a header line: single spaces between them, none at either end.
std::optional<std::vector<std::string_view>> wordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    for (;;) {
        const std::size_t space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        // A doubled space, a space at either end and an empty line all show up as an empty word. A
        // returned list therefore has at least one word, which parseReply() relies on when it
        // takes the first. The words are views into the caller's bytes.
        if (word.empty())
            return std::nullopt;
        words.push_back(word);
        if (space == std::string_view::npos)
            return words;
        line.remove_prefix(space + 1);
    }
}

// Reads a reply's lines and texts from the front of its bytes, stopping at the first bound
// broken or byte missing.
class ReplyReader {
public:
    ReplyReader(std::string_view bytes, std::size_t maxText)
        : m_bytes(bytes)
        , m_maxText(maxText)
    {
    }

    Decoding status() const noexcept { return m_status; }
    std::size_t position() const noexcept { return m_pos; }
    void malformed() noexcept { m_status = Decoding::Malformed; }

    std::string_view line()
    {
        // After a failure further reads do nothing, so callers may chain them and check the status
        // once at the end.
        if (m_status != Decoding::Complete)
            return {};
        const std::string_view window = m_bytes.substr(m_pos, kMaxReplyLine);
        const std::size_t lf = window.find('\n');
        if (lf == std::string_view::npos) {
            // Without an LF, a full window of 1024 bytes breaks the bound, while a shorter one may
            // still be completed by later bytes.
            m_status = window.size() == kMaxReplyLine ? Decoding::Malformed : Decoding::Incomplete;
            return {};
        }
        m_pos += lf + 1;
        return window.substr(0, lf);
    }

    // A text of `lengthWord` bytes after the line just read.
    std::string text(std::string_view lengthWord)
    {
        // When line() finds its line incomplete it returns an empty view. Without this check that
        // view would be parsed as a bad length and turn a reply still arriving into a malformed
        // one.
        if (m_status != Decoding::Complete)
            return {};
        const auto length = parseLength(lengthWord, m_maxText);
        if (!length) {
            malformed();
            return {};
        }
        // m_pos never passes the end, so the subtraction cannot wrap. With "fail 5\nhel" three
        // bytes of five are there: the reply is incomplete and no text is copied.
        if (m_bytes.size() - m_pos < *length) {
            m_status = Decoding::Incomplete;
            return {};
        }
        std::string text(m_bytes.substr(m_pos, *length));
        m_pos += *length;
        return text;
    }

    // A text preceded by its own length line.
    std::string lengthAndText()
    {
        const std::string_view length = line();
        return text(length);
    }

private:
    std::string_view m_bytes;
    std::size_t m_maxText;
    std::size_t m_pos = 0;
    Decoding m_status = Decoding::Complete;
};

// Gives nothing for an unknown verb, a wrong number of words or a bad number, and also while the
// header is incomplete. A returned reply may hold empty texts that could not be read, so the
// caller must check the reader's status before using it.
std::optional<Reply> parseReply(ReplyReader& reader)
{
    const std::string_view header = reader.line();
    if (reader.status() != Decoding::Complete)
        return std::nullopt;
    const auto words = wordsOf(header);
    if (!words)
        return std::nullopt;
    const std::string_view verb = (*words)[0];
    const std::size_t args = words->size() - 1;
    const auto arg = [&](std::size_t i) { return (*words)[i + 1]; };

    if (verb == "ok" && args == 0)
        return OkReply{};
    if (verb == "busy" && args == 0)
        return BusyReply{};
    if (verb == "fail" && args == 1)
        return FailReply{reader.text(arg(0))};
    if (verb == "message" && args == 1)
        return MessageReply{reader.text(arg(0))};
    if (verb == "size" && args == 2) {
        const auto total = parseInt32(arg(0));
        const auto asked = parseInt32(arg(1));
        if (total && asked)
            return SizeReply{*total, *asked};
    }
    if (verb == "error" && args == 1) {
        if (const auto code = parseInt32(arg(0)))
            return ErrorReply{*code};
    }
    if (verb == "grade" && args == 1) {
        if (const auto grade = parseInt32(arg(0)))
            return GradeReply{*grade};
    }
    if (verb == "question" && args == 3) {
        const auto number = parseInt32(arg(0));
        const auto correct = parseInt32(arg(2));
        if (number && correct && (arg(1) == "0" || arg(1) == "1")) {
            // Braced initialisers run left to right and the answers are read after them, so the
            // texts are taken in the order encodeReply() writes them.
            QuestionReply question{*number, arg(1) == "1", *correct, reader.lengthAndText(), {}};
            for (std::string& answer : question.answers)
                answer = reader.lengthAndText();
            return question;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> encodeRequest(const Request& request)
{
    return std::visit(Overloaded{
                          [](const ClassRequest& r) { return namedLine("class", r.name); },
                          [](const TestRequest& r) { return namedLine("test", r.name); },
                          [](const ResultsRequest& r) { return namedLine("results", r.name); },
                          [](const DrawRequest&) { return std::optional<std::string>("draw\n"); },
                          [](const NextRequest& r) {
                              // The position must be 0 to 4, as decodeRequest() refuses any other.
                              return std::optional<std::string>("next " + std::to_string(r.position) + "\n");
                          },
                          [](const GradeRequest&) { return std::optional<std::string>("grade\n"); },
                          [](const SummaryRequest&) { return std::optional<std::string>("summary\n"); },
                          [](const CloseRequest&) { return std::optional<std::string>("close\n"); },
                      },
                      request);
}

std::string encodeReply(const Reply& reply)
{
    return std::visit(Overloaded{
                          [](const OkReply&) { return std::string("ok\n"); },
                          [](const BusyReply&) { return std::string("busy\n"); },
                          [](const FailReply& r) { return withText("fail", r.text); },
                          [](const MessageReply& r) { return withText("message", r.text); },
                          [](const SizeReply& r) {
                              return "size " + std::to_string(r.total) + " " + std::to_string(r.asked) + "\n";
                          },
                          [](const ErrorReply& r) { return "error " + std::to_string(r.code) + "\n"; },
                          [](const GradeReply& r) { return "grade " + std::to_string(r.grade) + "\n"; },
                          [](const QuestionReply& r) {
                              std::string bytes = "question " + std::to_string(r.number)
                                                  + (r.pastLast ? " 1 " : " 0 ") + std::to_string(r.correct)
                                                  + "\n";
                              // Each text's length line starts right after the text before it.
                              // With "Q2" and the answers A to D the bytes after the header are
                              // "2\nQ21\nA1\nB1\nC1\nD": the reader takes two bytes for "Q2", and
                              // the next "1" is a length.
                              for (const std::string* text :
                                   {&r.text, &r.answers[0], &r.answers[1], &r.answers[2], &r.answers[3]})
                                  bytes.append(std::to_string(text->size())).append("\n").append(*text);
                              return bytes;
                          },
                      },
                      reply);
}

Decoded<Request> decodeRequest(std::string_view bytes)
{
    // An LF beyond the first 1024 bytes counts as missing.
    const std::string_view window = bytes.substr(0, kMaxRequestLine);
    const std::size_t lf = window.find('\n');
    if (lf == std::string_view::npos)
        return {window.size() == kMaxRequestLine ? Decoding::Malformed : Decoding::Incomplete, {}, 0};
    const std::string_view line = window.substr(0, lf);
    const std::size_t consumed = lf + 1;
    const auto complete = [&](Request request) {
        return Decoded<Request>{Decoding::Complete, std::move(request), consumed};
    };
    // The name is everything after the first space: "class 7 B" gives "7 B", and "class " gives an
    // empty name. "class" alone matches nothing and ends as malformed.
    const auto nameAfter = [&](std::string_view verb) -> std::optional<std::string> {
        if (line.size() > verb.size() && line.starts_with(verb) && line[verb.size()] == ' ')
            return std::string(line.substr(verb.size() + 1));
        return std::nullopt;
    };

    if (auto name = nameAfter("class"))
        return complete(ClassRequest{std::move(*name)});
    if (auto name = nameAfter("test"))
        return complete(TestRequest{std::move(*name)});
    if (auto name = nameAfter("results"))
        return complete(ResultsRequest{std::move(*name)});
    // Requests without an argument must match the whole line, so a trailing space or CR makes them
    // malformed.
    if (line == "draw")
        return complete(DrawRequest{});
    if (line == "grade")
        return complete(GradeRequest{});
    if (line == "summary")
        return complete(SummaryRequest{});
    if (line == "close")
        return complete(CloseRequest{});
    // "next 3" has six bytes and gives position 3; "next 5" and "next 03" are malformed.
    if (line.size() == 6 && line.starts_with("next ") && line[5] >= '0' && line[5] <= '4')
        return complete(NextRequest{line[5] - '0'});
    return {Decoding::Malformed, {}, 0};
}

Decoded<Reply> decodeReply(std::string_view bytes, std::size_t maxText)
{
    ReplyReader reader(bytes, maxText);
    auto reply = parseReply(reader);
    // The reader's status is tested first, because parseReply() also gives nothing for a header
    // still arriving, and that must be reported as incomplete, not malformed.
    if (reader.status() != Decoding::Complete)
        return {reader.status(), {}, 0};
    if (!reply)
        return {Decoding::Malformed, {}, 0};
    return {Decoding::Complete, std::move(*reply), reader.position()};
}

} // namespace exam::protocol
