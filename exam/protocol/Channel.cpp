/*
 * Turns a byte stream into whole messages and sends bytes in full. Both read methods share one
 * loop, which decodes what is held first and blocks for more only when that is an unfinished
 * message. Because m_held can run past the current message, one reader must serve a descriptor
 * throughout.
 */
#include "exam/protocol/Channel.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace exam::protocol {
namespace {

// The most bytes one read takes.
constexpr std::size_t kReadChunk = 64 * 1024;

template <class Message, class Decode>
Received<Message> receive(std::string& held, Decode decode, auto readMore)
{
    for (;;) {
        auto decoded = decode(std::string_view(held));
        if (decoded.status == Decoding::Complete) {
            held.erase(0, decoded.consumed);
            return {Receipt::Message, std::move(decoded.message)};
        }
        // The bad bytes stay held, so a further call reports Malformed again.
        if (decoded.status == Decoding::Malformed)
            return {Receipt::Malformed, {}};
        if (!readMore())
            return {Receipt::Ended, {}};
    }
}

} // namespace

bool MessageReader::readMore()
{
    const std::size_t size = m_held.size();
    m_held.resize(size + kReadChunk);
    ssize_t got = 0;
    do {
        got = ::read(m_fd, m_held.data() + size, kReadChunk);
    } while (got < 0 && errno == EINTR);
    // Cuts the buffer back to what arrived; after an end or an error it is as before the call.
    m_held.resize(size + (got > 0 ? static_cast<std::size_t>(got) : 0));
    return got > 0;
}

Received<Request> MessageReader::readRequest()
{
    return receive<Request>(m_held, decodeRequest, [this] { return readMore(); });
}

Received<Reply> MessageReader::readReply()
{
    return receive<Reply>(
        m_held, [this](std::string_view bytes) { return decodeReply(bytes, m_maxText); },
        [this] { return readMore(); });
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // send() works on sockets only; a pipe or file goes through write() instead.
        if (put < 0 && errno == ENOTSOCK)
            put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop could spin without progress.
        if (put <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

} // namespace exam::protocol
