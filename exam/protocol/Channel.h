// One side of the window-helper connection: whole messages read from a descriptor, blocking
// and within the bounds, and bytes written to it without a SIGPIPE.
#pragma once

#include "exam/protocol/Codec.h"
#include "exam/protocol/Messages.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace exam::protocol {

enum class Receipt {
    Message,   // a whole message came
    Malformed, // the bytes that came are no message, or break a bound
    Ended,     // the other side closed (or reading failed) before a whole message
};

template <class Message>
struct Received {
    Receipt receipt = Receipt::Ended;
    Message message{};
};

// Reads messages from `fd`, which it does not own. Holds at most one message and one read's
// bytes beyond it: a request line is at most kMaxRequestLine bytes, a reply's text at most
// `maxText`. Bytes after a message are kept for the next one.
class MessageReader {
public:
    explicit MessageReader(int fd, std::size_t maxText = kMaxReplyText)
        : m_fd(fd)
        , m_maxText(maxText)
    {
    }

    Received<Request> readRequest();
    Received<Reply> readReply();

private:
    // Reads more bytes onto m_held; false at the end or on a failure.
    bool readMore();

    int m_fd;
    std::size_t m_maxText;
    std::string m_held;
};

// Writes all of `bytes` to `fd` (a socket: never raising SIGPIPE), retrying after a signal.
// False when the other side is gone or writing failed.
bool writeAll(int fd, std::string_view bytes);

} // namespace exam::protocol
