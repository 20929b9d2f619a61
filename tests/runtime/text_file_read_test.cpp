#include "runtime/TextFile.h"
#include "tests/runtime/InOutErrorMatchers.h"
#include "tests/support/Files.h"
#include "tests/support/SystemCallFaults.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using testing_support::cp1251;
using testing_support::SystemCallFaults;
using testing_support::TempDir;
using testing_support::writeBytes;

class TextFileRead : public testing::Test {
protected:
    // Opens a file holding `bytes` for reading.
    runtime::TextFile& open(const std::string& bytes)
    {
        // In the table-driven tests m_file is still open from the previous case when this runs.
        // Nothing closes it in between, so those loops also rely on assign() and reset() starting
        // over with no position or text carried across.
        writeBytes(m_dir.file("test.txt"), bytes);
        m_file.assign(m_dir.file("test.txt"));
        m_file.reset();
        return m_file;
    }

    // Members are destroyed in reverse order, so m_file goes before the directory its file lies
    // in.
    TempDir m_dir;
    runtime::TextFile m_file;
};

TEST_F(TextFileRead, NumbersByEveryRule)
{
    // The literal "12\x01" "34" is split because a hex escape takes every hex digit that follows,
    // so "\x0134" would be one escape. In the case with 32 zeros, the 7 is the 33rd byte and is
    // not read, which gives 0 rather than 7. $80000000 fills all 32 bits and so comes out as the
    // lowest negative value.
    struct Case {
        std::string bytes;
        std::int32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {"  5 words\r\n", 5},
        {"\r\n\n \t\r\n7\r\n", 7}, // blank lines first
        {"\x01\x1A 9", 9},         // control bytes are blanks too
        {"$1F", 31},
        {"0x1f", 31},
        {"x10", 16},
        {"-$1", -1},
        {"$80000000", std::numeric_limits<std::int32_t>::min()},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"12\x01" "34", 12},                         // a byte below 33 ends the number
        {std::string(32, '0') + "7", 0},             // only the first 32 bytes are the number
        {"", 0},                                     // end of file
        {"  \r\n\r\n", 0},                           // only blanks before the end
    };
    // clang-format on
    for (const Case& c : cases) {
        runtime::TextFile& file = open(c.bytes);
        EXPECT_EQ(file.readInteger(), c.expected) << c.bytes;
    }
}

// The limits sit one step beyond those accepted above: 2147483648 needs a minus sign to fit, and
// $100000000 needs a 33rd bit. The byte-order mark fails because its first byte, 0xEF, is not
// below 33, so it counts as the start of the number and not as a blank.
TEST_F(TextFileRead, MalformedNumbersAreError106)
{
    // clang-format off
    const std::string cases[] = {
        "2147483648", "-2147483649", "1.5", "1,5", "+-1", "five",
        // a byte-order mark before the number
        "\xEF\xBB\xBF" "5", // NOLINT(bugprone-suspicious-missing-comma)
        std::string(33, '1'), // the first 32 digits are far out of range
        "$100000000",
    };
    // clang-format on
    for (const std::string& bytes : cases) {
        // The line end makes the number stop at a blank, not at the end of the file.
        runtime::TextFile& file = open(bytes + "\r\n");
        EXPECT_INOUT_ERROR(file.readInteger(), runtime::kInvalidNumericInput);
    }
}

TEST_F(TextFileRead, RestOfTheNumbersLineIsSkipped)
{
    runtime::TextFile& file = open("  5 questions here\r\n\r\n3 asked\nFirst line\r\n");
    EXPECT_EQ(file.readInteger(), 5);
    file.skipLine();
    // The number stands on the third line: the empty line before it is passed as leading blanks,
    // so one skipLine() is enough.
    EXPECT_EQ(file.readInteger(), 3);
    file.skipLine();
    EXPECT_EQ(file.readString(), "First line");
}

TEST_F(TextFileRead, LinesAsWritten)
{
    // Each entry of `lines` is one readString() followed by one skipLine(). A trailing "" is
    // therefore a read past the last line: "one\r\ntwo\nthree" has three lines, and the fourth
    // read finds the end of the file. In the Ctrl-Z case skipLine() passes the unread "cd" as
    // well, so the next text is "next".
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // clang-format off
    const Case cases[] = {
        {"one\r\ntwo\nthree", {"one", "two", "three", ""}},
        {"mid\rdle\r\n", {"middle", ""}},       // a lone CR is dropped
        {"x\r\r\nnext", {"x", "next"}},
        {"   leading\t \r\n", {"   leading\t "}}, // nothing trimmed
        {"\r\n\r\nafter", {"", "", "after"}},
        {"", {"", ""}},                           // end of file: empty texts
        {"ab\x1A" "cd\r\nnext\r\n", {"ab", "next"}}, // Ctrl-Z ends the text of its line
        {"\xCE\xEA\xED\xEE & \xEA\xEE\xF2\r\n", {"\xCE\xEA\xED\xEE & \xEA\xEE\xF2"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        runtime::TextFile& file = open(c.bytes);
        for (const std::string& expected : c.lines) {
            EXPECT_EQ(file.readString(), expected) << c.bytes;
            file.skipLine();
        }
    }
}

TEST_F(TextFileRead, LongLinesWithCarriageReturnsInside)
{
    // The second size takes the buffer for large files.
    for (const std::size_t size : {std::size_t(300000), runtime::FileBuffer::kMappedFrom + 12345}) {
        std::string line;
        for (std::size_t i = 0; i < size; ++i)
            line += static_cast<char>('a' + i % 26);
        std::string withCarriageReturns;
        // A CR follows each piece of up to 65535 letters. For 300000 letters that is four full
        // pieces and one of 37860, so five CRs, the last directly before the closing CR LF. The
        // text read back must be the letters alone, joined without a gap.
        for (std::size_t at = 0; at < size; at += 65535)
            withCarriageReturns += line.substr(at, 65535) + "\r";
        runtime::TextFile& file = open(withCarriageReturns + "\r\nlast");
        EXPECT_EQ(file.readString(), line) << size;
        file.skipLine();
        EXPECT_EQ(file.readString(), "last") << size;
    }
}

// Line ends at every place in and across the reader's 64-byte words: files of random
// letters, CRs, LFs and Ctrl-Zs read as a plain model of the rules reads them (the text
// up to the next LF or Ctrl-Z without its CRs, then past the next LF).
TEST_F(TextFileRead, LineEndsAnywhereReadAsTheRulesSay)
{
    // A fixed seed makes each run test the same files, so a failing round can be repeated.
    std::uint32_t seed = 20261222;
    auto random = [&seed](std::uint32_t below) {
        // The unsigned product wraps modulo 2^32, which is the modulus of this generator.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        const std::uint32_t size = random(300);
        // The density varies from file to file: with 1 every byte is a line byte, with 40 about
        // one in forty is, so both crowded words and long plain runs occur.
        const std::uint32_t lineBytes = 1 + random(40); // one in this many is a line byte
        for (std::uint32_t i = 0; i < size; ++i) {
            // The line feed is listed twice, so half of the line bytes really end a line.
            static constexpr char kLineBytes[] = {'\n', '\r', '\n', '\x1A'};
            bytes += random(lineBytes) == 0 ? kLineBytes[random(4)] : static_cast<char>('a' + random(26));
        }
        runtime::TextFile& file = open(bytes);
        std::size_t at = 0;
        // One line for each LF plus the rest after the last one, which may be empty: "a\nb" has
        // one LF and gives two lines.
        for (auto lines = std::count(bytes.begin(), bytes.end(), '\n') + 1; lines > 0; --lines) {
            std::string expected;
            for (; at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\x1A'; ++at) {
                if (bytes[at] != '\r')
                    expected += bytes[at];
            }
            // An assertion that stops the test, because once reader and model disagree on the
            // position every later line would fail too.
            ASSERT_EQ(file.readString(), expected) << "round " << round << ", byte " << at;
            file.skipLine();
            // The search starts where the text stopped. After a Ctrl-Z it passes the rest of that
            // line, including further Ctrl-Zs, just as skipLine() must.
            const auto lineFeed = bytes.find('\n', at);
            at = lineFeed == std::string::npos ? bytes.size() : lineFeed + 1;
        }
        EXPECT_EQ(file.readString(), "") << "round " << round;
    }
}

// The same through the lines read at once, whose line bytes are marked in one scan over
// whole words and blocks of them: any number of lines read at once, from any place of
// files of up to a few blocks, reads every line as the rules say.
TEST_F(TextFileRead, LinesReadAtOnceReadAsTheRulesSay)
{
    std::uint32_t seed = 20270101;
    auto random = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 600; ++round) {
        std::string bytes;
        const std::uint32_t size = random(1500);
        const std::uint32_t lineBytes = 1 + random(80); // one in this many is a line byte
        for (std::uint32_t i = 0; i < size; ++i) {
            static constexpr char kLineBytes[] = {'\n', '\r', '\n', '\n', '\x1A'};
            bytes += random(lineBytes) == 0 ? kLineBytes[random(5)] : static_cast<char>('a' + random(26));
        }
        const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
        const std::size_t before = random(static_cast<std::uint32_t>(lines)); // read one by one first
        const std::size_t atOnce = 1 + random(static_cast<std::uint32_t>(lines + 2));
        runtime::TextFile& file = open(bytes);
        std::size_t at = 0;
        for (std::size_t line = 0; line < lines; ++line) {
            if (line == before)
                file.bufferLines(atOnce);
            std::string expected;
            for (; at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\x1A'; ++at) {
                if (bytes[at] != '\r')
                    expected += bytes[at];
            }
            ASSERT_EQ(file.readString(), expected) << "round " << round << ", line " << line;
            file.skipLine();
            ASSERT_EQ(file.lineNumber(), std::min(line + 2, lines)) << "round " << round << ", line " << line;
            const auto lineFeed = bytes.find('\n', at);
            at = lineFeed == std::string::npos ? bytes.size() : lineFeed + 1;
        }
        EXPECT_EQ(file.readString(), "") << "round " << round;
    }
}

// Whether the lines read at once are UTF-8 is decided on the bytes up to the end of the last
// of them: Russian in UTF-8 on the line right after them is left for later, wherever in the
// scan's words and blocks that line starts, and read as it stands.
TEST_F(TextFileRead, Utf8AfterTheLinesReadAtOnceIsNotTheirs)
{
    const std::string russian = "Столица";
    for (std::size_t length = 0; length < 260; ++length) {
        const std::string ascii(length, 'a');
        runtime::TextFile& file = open(ascii + "\r\nb\r\n" + russian + "\r\n");
        file.bufferLines(2);
        EXPECT_EQ(file.readString(), ascii) << length;
        file.skipLine();
        EXPECT_EQ(file.readString(), "b") << length;
        file.skipLine();
        EXPECT_FALSE(file.convertedFromUtf8()) << length;

        open(ascii + "\r\n" + russian + "\r\n").bufferLines(2);
        EXPECT_EQ(m_file.readString(), ascii) << length;
        m_file.skipLine();
        EXPECT_EQ(m_file.readString(), cp1251(russian)) << length;
        EXPECT_TRUE(m_file.convertedFromUtf8()) << length;
    }
}

TEST_F(TextFileRead, LineNumberIsTheLineOfTheNextUnreadByte)
{
    // clang-format off
    runtime::TextFile& file = open("  5 x\r\n\r\n3\r\nmid\rdle\r\nab\x1A" "cd\nlast");
    // clang-format on
    EXPECT_EQ(file.lineNumber(), 1u);
    EXPECT_EQ(file.readInteger(), 5);
    // Reading the number does not leave its line; " x" and the line end are still unread.
    EXPECT_EQ(file.lineNumber(), 1u);
    file.skipLine();
    EXPECT_EQ(file.lineNumber(), 2u);
    EXPECT_EQ(file.readInteger(), 3); // across the blank line 2
    EXPECT_EQ(file.lineNumber(), 3u);
    file.skipLine();
    EXPECT_EQ(file.readString(), "middle");
    // The CR inside "mid\rdle" is dropped from the text and does not count as a line end.
    EXPECT_EQ(file.lineNumber(), 4u);
    file.skipLine();
    EXPECT_EQ(file.readString(), "ab");
    // Ctrl-Z ends the text but not the line, so the number only rises once skipLine() has passed
    // "cd" and its LF.
    EXPECT_EQ(file.lineNumber(), 5u);
    file.skipLine();
    EXPECT_EQ(file.lineNumber(), 6u);
    EXPECT_EQ(file.readString(), "last");
    file.skipLine(); // the end of the file ends no line
    EXPECT_EQ(file.lineNumber(), 6u);
    file.reset();
    EXPECT_EQ(file.lineNumber(), 1u);
}

TEST_F(TextFileRead, Utf8TextIsReadAsWindows1251)
{
    // `lines` holds Windows-1251 where the file is converted. In the last two cases it holds the
    // original UTF-8 bytes: one malformed sequence leaves the whole text as it is, including the
    // well-formed "да" before it.
    struct Case {
        const char* name;
        std::string bytes;
        bool converted;
        std::vector<std::string> lines; // after the two counts
    };
    const std::string wrongSign = "\xE2\x86\x92"; // →, which Windows-1251 lacks
    // clang-format off
    const Case cases[] = {
        {"Russian in UTF-8", "3\r\n2\r\nСтолица —\r\n«Ёж» №1\r\n", true,
         {cp1251("Столица —"), cp1251("«Ёж» №1")}},
        {"LF only, a CR inside, Ctrl-Z", "3\n2\nмоз\rг\nок\x1Aно\nдом", true,
         {cp1251("мозг"), cp1251("ок"), cp1251("дом")}},
        {"the same text in Windows-1251", "3\r\n2\r\n" + cp1251("Столица —") + "\r\n", false,
         {cp1251("Столица —")}},
        {"ASCII only", "3\r\n2\r\nCapital\r\n", false, {"Capital"}},
        {"a character Windows-1251 lacks", "3\r\n2\r\nда " + wrongSign + "\r\n", true,
         {cp1251("да ?")}},
        {"an overlong form", "3\r\n2\r\nда \xC0\xAF\r\n", false, {"да \xC0\xAF"}},
        {"a surrogate", "3\r\n2\r\nда \xED\xA0\x80\r\n", false, {"да \xED\xA0\x80"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        runtime::TextFile& file = open(c.bytes);
        EXPECT_EQ(file.readInteger(), 3) << c.name;
        file.skipLine();
        EXPECT_EQ(file.readInteger(), 2) << c.name;
        file.skipLine();
        // Called after both counts are read and before the first text, with the number of lines
        // the case expects.
        file.bufferLines(c.lines.size());
        for (const std::string& expected : c.lines) {
            EXPECT_EQ(file.readString(), expected) << c.name;
            file.skipLine();
        }
        // The flag tells that the text was recoded, not that nothing was lost: it is also true
        // where the arrow became "?".
        EXPECT_EQ(file.convertedFromUtf8(), c.converted) << c.name;
    }
}

TEST_F(TextFileRead, AByteOrderMarkIsStillError106)
{
    // clang-format off
    runtime::TextFile& file = open("\xEF\xBB\xBF" "3\r\n2\r\nСтолица\r\n");
    // clang-format on
    EXPECT_INOUT_ERROR(file.readInteger(), runtime::kInvalidNumericInput);
    EXPECT_FALSE(file.convertedFromUtf8());
}

TEST_F(TextFileRead, AFileThatGrowsWhileReadIsReadToItsEnd)
{
    const std::string head = "1\r\n0\r\n";
    const std::string tail(200000, 'x');
    runtime::TextFile& file = open(head);
    SystemCallFaults faults;
    bool grown = false;
    // The file holds 6 bytes when it is opened and 200006 by the time the first read reaches the
    // system. A reader that trusted the size at opening would lose the tail. `grown` keeps the
    // file from being rewritten on later reads.
    faults.onRead([&](int fd, void* data, size_t count) {
        if (!grown) {
            grown = true;
            writeBytes(m_dir.file("test.txt"), head + tail);
        }
        return runtime::realSystemCalls().read(fd, data, count);
    });
    EXPECT_EQ(file.readInteger(), 1);
    file.skipLine();
    // The first skip ends the line of the 1, this one passes the second count without reading it.
    file.skipLine();
    EXPECT_EQ(file.readString(), tail);
}

TEST_F(TextFileRead, ShortReadsAndInterruptionsLoseNothing)
{
    std::string bytes = "2\r\n1\r\n";
    for (int i = 0; i < 10; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    runtime::TextFile& file = open(bytes);
    SystemCallFaults faults;
    int calls = 0;
    faults.onRead([&](int fd, void* data, size_t count) -> ssize_t {
        if (++calls % 2 == 1) {
            errno = EINTR;
            return -1;
        }
        return runtime::realSystemCalls().read(fd, data, std::min<size_t>(count, 5));
    });
    EXPECT_EQ(file.readInteger(), 2);
    file.skipLine();
    file.skipLine();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(file.readString(), "line " + std::to_string(i));
        file.skipLine();
    }
}

TEST_F(TextFileRead, AFileThatCannotBeOpenedFailsAtTheFirstRead)
{
    // A missing file, a directory and an empty name: three ways to fail that must look the same to
    // the caller.
    const std::string names[] = {m_dir.file("missing.txt"), m_dir.path().string(), ""};
    for (const std::string& name : names) {
        m_file.assign(name);
        m_file.reset(); // no check of its own
        EXPECT_FALSE(m_file.isOpen()) << name;
        EXPECT_INOUT_ERROR(m_file.readInteger(), runtime::kFileNotOpenForInput);
        // The failed read before this one does not use up the error; it is raised again for the
        // next read.
        EXPECT_INOUT_ERROR(m_file.readString(), runtime::kFileNotOpenForInput);
    }
}

TEST_F(TextFileRead, ReadErrorsCarryTheSystemsNumber)
{
    runtime::TextFile& file = open("5\r\n");
    SystemCallFaults faults;
    faults.onRead(SystemCallFaults::failRead(EIO));
    EXPECT_INOUT_ERROR(file.readInteger(), runtime::kReadFault);
}

TEST_F(TextFileRead, WrongModeAndDoubleClose)
{
    runtime::TextFile& file = open("5\r\n");
    // The refused write leaves the file open for reading, so the close() that follows still
    // succeeds.
    EXPECT_INOUT_ERROR(file.write("x"), runtime::kFileNotOpenForOutput);
    file.close();
    EXPECT_INOUT_ERROR(file.close(), runtime::kFileNotOpen);
    // Once closed, a read reports a file not open for input, while close() reports one not open at
    // all.
    EXPECT_INOUT_ERROR(file.readInteger(), runtime::kFileNotOpenForInput);
}

} // namespace
