// The protocol's bytes both ways: round trips, the exact bytes, malformed and cut messages,
// the bounds, and the reader over a socket.
#include "exam/protocol/Channel.h"
#include "exam/protocol/Codec.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace exam::protocol;

// Equality is taken from the encoded bytes, so the message types need no comparison of their own.
// encodeRequest returns nullopt for what cannot be sent, and two such requests would compare
// equal; the callers first check that the expected request encodes to known bytes.
bool sameRequest(const Request& a, const Request& b)
{
    return encodeRequest(a) == encodeRequest(b);
}

// Works as sameRequest does. Which alternative the variant holds is compared apart, through
// index(), so a mismatch of kind is reported separately from a mismatch of content.
bool sameReply(const Reply& a, const Reply& b)
{
    return encodeReply(a) == encodeReply(b);
}

// A request and its whole encoded form, the closing LF included.
struct RequestCase {
    Request request;
    std::string bytes;
};

// Only LF ends a request, so names keep their Windows-1251 bytes, their trailing spaces and even a
// CR. An empty class name still keeps the space after the word: "class \n" is a request, while
// "class\n" stands among the malformed lines. The number after next covers both ends of its range,
// 0 and 4.
const RequestCase kRequests[] = {
    {ClassRequest{"7A"}, "class 7A\n"},
    {ClassRequest{"\xc0\xe1 \xe2"}, "class \xc0\xe1 \xe2\n"},
    {ClassRequest{""}, "class \n"},
    {TestRequest{"test.txt"}, "test test.txt\n"},
    {TestRequest{"a b  c "}, "test a b  c \n"},
    {DrawRequest{}, "draw\n"},
    {ResultsRequest{"Petrov Petr"}, "results Petrov Petr\n"},
    {ResultsRequest{"a\rb"}, "results a\rb\n"},
    {NextRequest{0}, "next 0\n"},
    {NextRequest{4}, "next 4\n"},
    {GradeRequest{}, "grade\n"},
    {SummaryRequest{}, "summary\n"},
    {CloseRequest{}, "close\n"},
};

TEST(ProtocolRequests, RoundTripsAndExactBytes)
{
    for (const RequestCase& c : kRequests) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(encodeRequest(c.request), c.bytes);
        // A second message follows in the same buffer. The decoder has to stop after the first LF
        // and report in consumed only the first message's bytes, or a reader would lose the start
        // of the next one.
        const auto decoded = decodeRequest(c.bytes + "next 1\n");
        ASSERT_EQ(decoded.status, Decoding::Complete);
        EXPECT_EQ(decoded.consumed, c.bytes.size());
        EXPECT_EQ(decoded.message.index(), c.request.index());
        EXPECT_TRUE(sameRequest(decoded.message, c.request));
        // Every shorter prefix asks for more.
        for (std::size_t n = 0; n < c.bytes.size(); ++n)
            EXPECT_EQ(decodeRequest(c.bytes.substr(0, n)).status, Decoding::Incomplete) << n;
    }
}

TEST(ProtocolRequests, MalformedLines)
{
    // The words are matched exactly, by case and by length, with one space before an argument and
    // nothing after a word that takes none. The number must be a single digit from 0 to 4, without
    // sign, padding or leading zero. The NUL case gives its length, 6, because a plain literal
    // would stop at "draw", which is merely incomplete.
    const std::string malformed[] = {
        "\n",         "class\n",   "Class 7A\n",  " class 7A\n", "classes 7A\n",
        "draw \n",    "draw\r\n",  "drawx\n",     "next\n",      "next \n",
        "next 5\n",   "next -1\n", "next 01\n",   "next 1 \n",   "next  1\n",
        "next 1\r\n", "grade 5\n", "summary x\n", "close\t\n",   "ok\n",
        "quit\n",     "results\n", "test\n",      "CLOSE\n",     std::string("draw\0\n", 6),
    };
    for (const std::string& line : malformed) {
        SCOPED_TRACE(line);
        EXPECT_EQ(decodeRequest(line).status, Decoding::Malformed);
    }
}

TEST(ProtocolRequests, TheLineBound)
{
    // 1024 bytes with the LF pass; one more does not, and is known to fail before its LF.
    const std::string longest = "results " + std::string(kMaxRequestLine - 9, 'a') + "\n";
    // "results " takes 8 bytes and the LF one, so 1015 letters fill the 1024 exactly. The
    // assertion guards this sum, on which the cases below depend.
    ASSERT_EQ(longest.size(), kMaxRequestLine);
    EXPECT_EQ(decodeRequest(longest).status, Decoding::Complete);
    EXPECT_EQ(encodeRequest(ResultsRequest{std::string(kMaxRequestLine - 9, 'a')}), longest);
    // 1016 letters, 1025 bytes with the LF.
    const std::string tooLong = "results " + std::string(kMaxRequestLine - 8, 'a') + "\n";
    EXPECT_EQ(decodeRequest(tooLong).status, Decoding::Malformed);
    // With 1024 bytes and no LF among them, even an LF as the next byte would make 1025, so the
    // answer is already certain. With 1023 bytes the LF could still come as the 1024th, so the
    // decoder must wait.
    EXPECT_EQ(decodeRequest(tooLong.substr(0, kMaxRequestLine)).status, Decoding::Malformed);
    EXPECT_EQ(decodeRequest(tooLong.substr(0, kMaxRequestLine - 1)).status, Decoding::Incomplete);
    // The encoder returns nullopt rather than cutting the name.
    EXPECT_EQ(encodeRequest(ResultsRequest{std::string(kMaxRequestLine - 8, 'a')}), std::nullopt);
    // Sent as it is, this name would reach the other side as two requests, "results a" and "next
    // 1".
    EXPECT_EQ(encodeRequest(ResultsRequest{"a\nnext 1"}), std::nullopt);
    EXPECT_EQ(encodeRequest(ClassRequest{"\n"}), std::nullopt);
}

// A reply and its whole encoded form; a std::string holds the NUL bytes that a C string would end
// at.
struct ReplyCase {
    Reply reply;
    std::string bytes;
};

// Builds a question whose five texts follow the header line, each as its length, an LF and then
// its bytes. Nothing closes a text, so the next length starts right after it: "3\nQ\r?" is
// followed at once by "1\na", then "0\n" for the empty answer. The last text is a NUL and an LF,
// which only the length can carry.
ReplyCase question(bool pastLast)
{
    QuestionReply q{3, pastLast, 2, "Q\r?", {"a", "", "long answer", std::string("\0\n", 2)}};
    std::string bytes = std::string("question 3 ") + (pastLast ? "1" : "0")
                        + " 2\n3\nQ\r?1\na0\n11\nlong answer2\n" + std::string("\0\n", 2);
    return {q, bytes};
}

// A length counts bytes, not letters: "Нет" is 3 letters and 6 bytes in UTF-8. Since the text is
// counted, the LFs in "a\nb\n" do not end it. The lowest int is written as -2147483647 - 1 because
// 2147483648 does not fit an int before the minus is applied.
const ReplyCase kReplies[] = {
    {OkReply{}, "ok\n"},
    {BusyReply{}, "busy\n"},
    {FailReply{"Нет"}, "fail 6\nНет"},
    {FailReply{""}, "fail 0\n"},
    {FailReply{"a\nb\n"}, "fail 4\na\nb\n"},
    {SizeReply{10, 5}, "size 10 5\n"},
    {SizeReply{-3, 0}, "size -3 0\n"},
    {ErrorReply{104}, "error 104\n"},
    {ErrorReply{1921}, "error 1921\n"},
    {MessageReply{"\xc2\xf1\xe5\xe3\xee"}, "message 5\n\xc2\xf1\xe5\xe3\xee"},
    {GradeReply{5}, "grade 5\n"},
    {GradeReply{2147483647}, "grade 2147483647\n"},
    {GradeReply{-2147483647 - 1}, "grade -2147483648\n"},
    question(false),
    question(true),
    {QuestionReply{1, false, 0, "", {}}, "question 1 0 0\n0\n0\n0\n0\n0\n"},
};

TEST(ProtocolReplies, RoundTripsAndExactBytes)
{
    for (const ReplyCase& c : kReplies) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(encodeReply(c.reply), c.bytes);
        const auto decoded = decodeReply(c.bytes + "ok\n");
        ASSERT_EQ(decoded.status, Decoding::Complete);
        EXPECT_EQ(decoded.consumed, c.bytes.size());
        EXPECT_EQ(decoded.message.index(), c.reply.index());
        EXPECT_TRUE(sameReply(decoded.message, c.reply));
        // The prefixes also cut inside counted texts: "fail 4\na\nb" has its LFs but only 3 of the
        // 4 bytes, and must still ask for more.
        for (std::size_t n = 0; n < c.bytes.size(); ++n)
            EXPECT_EQ(decodeReply(c.bytes.substr(0, n)).status, Decoding::Incomplete) << n;
    }
}

TEST(ProtocolReplies, MalformedReplies)
{
    // Numbers have one accepted spelling: no plus, no leading zero, no "-0", no exponent, and no
    // value above 2147483647. The question's second number must be 0 or 1, and each of its length
    // lines is checked, the fifth as strictly as the first. Requests are not accepted as replies.
    const std::string malformed[] = {
        "\n",
        "OK\n",
        "ok \n",
        "ok\r\n",
        "busy 1\n",
        "fail\n",
        "fail -1\nx",
        "fail 01\nx",
        "fail x\n",
        "fail 1 2\nx",
        "message\n",
        "size 1\n",
        "size 1 2 3\n",
        "size 1  2\n",
        "size +1 2\n",
        "size 2147483648 1\n",
        "error\n",
        "error -0\n",
        "error 1e3\n",
        "grade\n",
        "grade five\n",
        "question 1 2 0\n0\n0\n0\n0\n0\n",
        "question 1 0\n0\n0\n0\n0\n0\n",
        "question 1 0 0\nx\n0\n0\n0\n0\n",
        "question 1 0 0\n0\n0\n0\n0\n-1\n",
        "question 1 0 0\n0 \n0\n0\n0\n0\n",
        "next 1\n",
        "class 7A\n",
        "question 1 0 0\n99999999999\n",
    };
    for (const std::string& bytes : malformed) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(decodeReply(bytes).status, Decoding::Malformed);
    }
}

TEST(ProtocolReplies, TheBounds)
{
    // A header line or a length line of 1024 bytes without its LF is refused at once.
    EXPECT_EQ(decodeReply(std::string(kMaxReplyLine, 'o')).status, Decoding::Malformed);
    // One byte below the bound the LF may still arrive in time.
    EXPECT_EQ(decodeReply(std::string(kMaxReplyLine - 1, 'o')).status, Decoding::Incomplete);
    // The bound applies to each line apart, so a length line after a good header is held to it
    // too.
    EXPECT_EQ(decodeReply("question 1 0 0\n" + std::string(kMaxReplyLine, '1')).status, Decoding::Malformed);
    // A text longer than the bound is refused from its length alone, before its bytes came.
    EXPECT_EQ(decodeReply("message 11\n", 10).status, Decoding::Malformed);
    // The second argument is the longest text allowed. A length equal to it is accepted, and the
    // decoder then waits for the 10 bytes.
    EXPECT_EQ(decodeReply("message 10\n", 10).status, Decoding::Incomplete);
    // Without the second argument the bound is 1073741824, that is 2 to the power of 30: one more
    // is refused, the bound itself waits for its text.
    EXPECT_EQ(decodeReply("fail 1073741825\n").status, Decoding::Malformed);
    EXPECT_EQ(decodeReply("fail 1073741824\n").status, Decoding::Incomplete);
    // The bound holds for the last of the five texts as well, after four empty ones were accepted.
    EXPECT_EQ(decodeReply("question 1 0 0\n0\n0\n0\n0\n1073741825\n").status, Decoding::Malformed);
}

// Both ends of a connected socket pair.
struct SocketPair {
    // A stream socket keeps no message boundaries, so the reader has to find them itself. EXPECT
    // is used because ASSERT returns from the function, which a constructor does not allow.
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    ~SocketPair()
    {
        for (int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    // Marks the end as closed, so that the destructor does not close the same number again; by
    // then it could belong to another descriptor.
    void closeEnd(int i)
    {
        ::close(fds[i]);
        fds[i] = -1;
    }
    int fds[2] = {-1, -1};
};

TEST(ProtocolChannel, MessagesSentTogetherOrByteByByteAreReadOneByOne)
{
    std::string all;
    for (const ReplyCase& c : kReplies)
        all += c.bytes;
    // The two extremes: many messages may arrive in one read, or one message may take many reads.
    for (const bool byteByByte : {false, true}) {
        SCOPED_TRACE(byteByByte);
        SocketPair pair;
        // Writes from its own thread, because a socket's buffer is limited and a write may block
        // until the reader takes something.
        std::thread writer([&] {
            if (byteByByte) {
                for (const char byte : all)
                    EXPECT_TRUE(writeAll(pair.fds[1], std::string_view(&byte, 1)));
            } else {
                EXPECT_TRUE(writeAll(pair.fds[1], all));
            }
            ::shutdown(pair.fds[1], SHUT_WR);
        });
        // One reader serves all the replies, since bytes received past one message belong to the
        // next.
        MessageReader reader(pair.fds[0]);
        for (const ReplyCase& c : kReplies) {
            const auto received = reader.readReply();
            ASSERT_EQ(received.receipt, Receipt::Message);
            EXPECT_TRUE(sameReply(received.message, c.reply)) << c.bytes;
        }
        // The writer's shutdown, on a message boundary, is seen as the end of the stream.
        EXPECT_EQ(reader.readReply().receipt, Receipt::Ended);
        // Joined before pair goes out of scope, as the thread uses its descriptors by reference.
        writer.join();
    }
}

TEST(ProtocolChannel, RequestsEndMalformedOrCutShort)
{
    {
        SocketPair pair;
        ASSERT_TRUE(writeAll(pair.fds[1], "draw\nnext 9\n"));
        MessageReader reader(pair.fds[0]);
        EXPECT_EQ(reader.readRequest().receipt, Receipt::Message);
        // The bad line came together with the good one, yet it is reported only at its turn; draw
        // is still delivered.
        EXPECT_EQ(reader.readRequest().receipt, Receipt::Malformed);
    }
    {
        SocketPair pair;
        ASSERT_TRUE(writeAll(pair.fds[1], "draw\nclo"));
        // Bytes already sent stay readable after the close, so the reader gets draw, then "clo",
        // then the end.
        pair.closeEnd(1);
        MessageReader reader(pair.fds[0]);
        EXPECT_EQ(reader.readRequest().receipt, Receipt::Message);
        // A message cut by the end of the stream counts as an end, not as malformed.
        EXPECT_EQ(reader.readRequest().receipt, Receipt::Ended);
    }
    {
        // A line without its LF is refused once it passes the bound, not read for ever.
        SocketPair pair;
        // The result is not checked: the reader gives up after about a kilobyte of the mebibyte,
        // so this write may well fail.
        std::thread writer([&] { writeAll(pair.fds[1], std::string(1 << 20, 'x')); });
        MessageReader reader(pair.fds[0]);
        EXPECT_EQ(reader.readRequest().receipt, Receipt::Malformed);
        // Must come before the join. The writer may be blocked on a full buffer, and closing the
        // reading end makes its write fail and lets the thread finish.
        pair.closeEnd(0);
        writer.join();
    }
}

TEST(ProtocolChannel, WritingToAClosedPeerFailsWithoutASignal)
{
    SocketPair pair;
    // Closed before the first byte is written, so the outcome does not depend on timing.
    pair.closeEnd(0);
    // SIGPIPE would end this test's process.
    EXPECT_FALSE(writeAll(pair.fds[1], std::string(1 << 16, 'x')));
}

} // namespace
