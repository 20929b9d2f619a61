// The bytes of every message, both ways, and their bounded decoding: pure functions over
// bytes, so that any bytes can be fed to them.
#pragma once

#include "exam/protocol/Messages.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace exam::protocol {

// The request's line, LF-ended; nothing when it cannot be sent: a name holding an LF, or a
// line longer than kMaxRequestLine.
std::optional<std::string> encodeRequest(const Request& request);

// The reply's bytes: a header line, then for a text its length line and bytes.
std::string encodeReply(const Reply& reply);

enum class Decoding {
    Complete,   // a whole message was decoded from the first `consumed` bytes
    Incomplete, // the bytes are the start of a message within the bounds: more are needed
    Malformed,  // no message starts so, or it breaks a bound
};

template <class Message>
struct Decoded {
    Decoding status = Decoding::Incomplete;
    Message message{};
    std::size_t consumed = 0;
};

// The request at the start of `bytes`. It looks at no more than kMaxRequestLine bytes.
Decoded<Request> decodeRequest(std::string_view bytes);

// The reply at the start of `bytes`, a text being at most `maxText` bytes. It looks at the
// header lines (each at most kMaxReplyLine bytes) and copies the texts; nothing else.
Decoded<Reply> decodeReply(std::string_view bytes, std::size_t maxText = kMaxReplyText);

} // namespace exam::protocol
