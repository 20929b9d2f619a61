#include "runtime/TextFile.h"
#include "tests/runtime/InOutErrorMatchers.h"
#include "tests/support/Files.h"
#include "tests/support/SystemCallFaults.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using testing_support::SystemCallFaults;
using testing_support::TempDir;
using testing_support::writeBytes;

class TextFileRead : public testing::Test {
protected:
    // Opens a file holding `bytes` for reading.
    runtime::TextFile& open(const std::string& bytes)
    {
        writeBytes(m_dir.file("test.txt"), bytes);
        m_file.assign(m_dir.file("test.txt"));
        m_file.reset();
        return m_file;
    }

    TempDir m_dir;
    runtime::TextFile m_file;
};

TEST_F(TextFileRead, NumbersByEveryRule)
{
    struct Case {
        std::string bytes;
        std::int32_t expected;
    };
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
    for (const Case& c : cases) {
        runtime::TextFile& file = open(c.bytes);
        EXPECT_EQ(file.readInteger(), c.expected) << c.bytes;
    }
}

TEST_F(TextFileRead, MalformedNumbersAreError106)
{
    const std::string cases[] = {
        "2147483648", "-2147483649", "1.5", "1,5", "+-1", "five",
        "\xEF\xBB\xBF" "5",          // a byte-order mark before the number
        std::string(33, '1'),        // the first 32 digits are far out of range
        "$100000000",
    };
    for (const std::string& bytes : cases) {
        runtime::TextFile& file = open(bytes + "\r\n");
        EXPECT_INOUT_ERROR(file.readInteger(), 106);
    }
}

TEST_F(TextFileRead, RestOfTheNumbersLineIsSkipped)
{
    runtime::TextFile& file = open("  5 questions here\r\n\r\n3 asked\nFirst line\r\n");
    EXPECT_EQ(file.readInteger(), 5);
    file.skipLine();
    EXPECT_EQ(file.readInteger(), 3);
    file.skipLine();
    EXPECT_EQ(file.readString(), "First line");
}

TEST_F(TextFileRead, LinesAsWritten)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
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
    for (const Case& c : cases) {
        runtime::TextFile& file = open(c.bytes);
        for (const std::string& expected : c.lines) {
            EXPECT_EQ(file.readString(), expected) << c.bytes;
            file.skipLine();
        }
    }
}

TEST_F(TextFileRead, LongLinesAcrossTheReadBuffer)
{
    std::string line;
    for (int i = 0; i < 300000; ++i)
        line += static_cast<char>('a' + i % 26);
    std::string withCarriageReturns = line;
    for (std::size_t at = 65535; at < withCarriageReturns.size(); at += 65536)
        withCarriageReturns.insert(at, "\r");
    runtime::TextFile& file = open(withCarriageReturns + "\r\nlast");
    EXPECT_EQ(file.readString(), line);
    file.skipLine();
    EXPECT_EQ(file.readString(), "last");
}

TEST_F(TextFileRead, AFileThatCannotBeOpenedFailsAtTheFirstRead)
{
    const std::string names[] = {m_dir.file("missing.txt"), m_dir.path().string(), ""};
    for (const std::string& name : names) {
        m_file.assign(name);
        m_file.reset(); // no check of its own
        EXPECT_FALSE(m_file.isOpen()) << name;
        EXPECT_INOUT_ERROR(m_file.readInteger(), 104);
        EXPECT_INOUT_ERROR(m_file.readString(), 104);
    }
}

TEST_F(TextFileRead, ReadErrorsCarryTheSystemsNumber)
{
    runtime::TextFile& file = open("5\r\n");
    SystemCallFaults faults;
    faults.onRead(SystemCallFaults::failRead(EIO));
    EXPECT_INOUT_ERROR(file.readInteger(), 30);
}

TEST_F(TextFileRead, WrongModeAndDoubleClose)
{
    runtime::TextFile& file = open("5\r\n");
    EXPECT_INOUT_ERROR(file.write("x"), 105);
    file.close();
    EXPECT_INOUT_ERROR(file.close(), 103);
    EXPECT_INOUT_ERROR(file.readInteger(), 104);
}

} // namespace
