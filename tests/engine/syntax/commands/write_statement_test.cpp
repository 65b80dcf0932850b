// "write ... to stdout" and "to stderr": the grammar with its parse errors, text and numeric units
// as the bytes that reach the stream, and the outcome in the result.
#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <vector>

#include "support/script_harness.h"

namespace {

// Runs write statements through one script harness and compares the exact bytes that arrive on the
// captured streams, together with the result that the script is left with. Most tests go through a
// helper that compiles the lines as a handler, sends the message and discards whatever went to
// standard error. Capture of standard output is left to the tests and must start before the script
// runs. The harness is shared by all rows of a table, so the loops clear its errors before each
// row.
class WriteTest : public testing::Test {
protected:
    // Runs the lines as the body of a handler; the status of the send, or error when they do not
    // compile.
    ZRExecStatus Run(const std::string& lines)
    {
        // Returns before the capture starts, so a script that does not compile leaves no capture
        // open.
        if (!m_harness.SetScript("on test\n" + lines + "\nend test\n"))
            return kZRExecStatusError;
        m_harness.CaptureErrorOutput();
        ZRExecStatus status = m_harness.Send("test");
        m_harness.TakeErrorOutput();
        return status;
    }
    bool ExecErrorIs(int code)
    {
        std::vector<int> codes = m_harness.ExecErrorCodes();
        // Only the first code counts here, so an error reported ahead of the expected one fails
        // the check.
        return !codes.empty() && codes.front() == code;
    }
    bool ParseErrorsHold(int code)
    {
        std::vector<int> codes = m_harness.ParseErrorCodes();
        // Parse codes are accepted at any position in the list.
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }

    ScriptHarness m_harness;
};

}  // namespace

TEST_F(WriteTest, WritesBytesOfTheUnitToStandardOutput)
{
    struct Case { const char* script; std::string bytes; };
    // Integers keep their low bytes, lowest first: 300 is 256 + 44 and goes out as 2C for uint1,
    // -3 becomes FD, and 16909060 is 01020304 in hex and goes out as 04 03 02 01. " 2.9 " loses
    // its spaces and its fraction. The lengths are given explicitly because a zero byte would
    // otherwise end the string early.
    const Case kCases[] = {
        {"write \"abc\" to stdout", "abc"},
        {"write 5 to standardoutput", "5"},
        {"write \"\" to stdout", ""},
        // Native text goes out as its own bytes.
        {"write \"caf\xE9\" to stdout as lines", "caf\xE9"},
        {"write \"1,2,-3\" to stdout as int1", std::string("\x01\x02\xFD", 3)},
        {"write \"1,-1,-32768,2\" to stdout as int2s", std::string("\x01\x00\xFF\xFF\x00\x80\x02\x00", 8)},
        {"write \"258,300\" to stdout as uint1", std::string("\x02\x2C", 2)},
        {"write \"16909060\" to stdout as int4", std::string("\x04\x03\x02\x01", 4)},
        // Eight bytes, little-endian, for int8 and uint8.
        {"write \"-2\" to stdout as int8", std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)},
        {"write \"1\" to stdout as uint8", std::string("\x01\0\0\0\0\0\0\0", 8)},
        {"write \"1.5\" to stdout as real8", std::string("\0\0\0\0\0\0\xF8\x3F", 8)},
        {"write \"1.5\" to stdout as real4", std::string("\0\0\xC0\x3F", 4)},
        {"write \" 2.9 \" to stdout as int1", std::string("\x02", 1)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        m_harness.ClearErrors();
        m_harness.CaptureOutput();
        ZRExecStatus status = Run(std::string("put \"stale\" into msg\n") + c.script);
        std::string written = m_harness.TakeOutput();
        EXPECT_EQ(status, kZRExecStatusNormal);
        // Putting text into msg prints it with a line end, so "stale" comes ahead of the written
        // bytes.
        EXPECT_EQ(written, "stale\n" + c.bytes);
        EXPECT_EQ(m_harness.Result(), "");
    }
}

TEST_F(WriteTest, StandardErrorIsItsOwnStream)
{
    // Sent directly instead of through Run, which would take the standard error text and throw it
    // away.
    ASSERT_TRUE(m_harness.SetScript("on test\nwrite \"to err\" to stderr\nwrite \"to out\" to stdout\nend test\n"));
    m_harness.CaptureOutput();
    m_harness.CaptureErrorOutput();
    EXPECT_EQ(m_harness.Send("test"), kZRExecStatusNormal);
    std::string error = m_harness.TakeErrorOutput();
    std::string output = m_harness.TakeOutput();
    EXPECT_EQ(error, "to err");
    EXPECT_EQ(output, "to out");
}

TEST_F(WriteTest, ItemThatIsNotANumberStopsTheWrite)
{
    m_harness.CaptureOutput();
    // The first item is a good number, yet its byte must not appear once the second one fails.
    EXPECT_EQ(Run("write \"1,x,3\" to stdout as int1"), kZRExecStatusError);
    // Nothing reaches the stream: the units are written out whole or not at all.
    EXPECT_EQ(m_harness.TakeOutput(), "");
    EXPECT_TRUE(ExecErrorIs(222));
    EXPECT_EQ(m_harness.Result(), "error writing file");
}

TEST_F(WriteTest, StreamsNotOpenSayWhyInTheResult)
{
    struct Case { const char* script; const char* result; };
    // An unopened target is not a script error: the send ends normally and only the result tells.
    // The position "x" gives the seek error although nothing was opened, so it is converted before
    // the file is looked up.
    const Case kCases[] = {
        {"write \"a\" to file \"/tmp/never-opened-x\"", "file is not open for write"},
        {"write \"a\" to driver \"d\" at 1", "file is not open for write"},
        {"write \"a\" to file \"f\" at \"x\"", "error seeking in file"},
        {"write \"a\" to process \"cat\"", "process is not open for write"},
        {"write \"a\" to socket \"h:1\" with message \"m\"", "socket is not open"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        m_harness.ClearErrors();
        EXPECT_EQ(Run(c.script), kZRExecStatusNormal);
        EXPECT_EQ(m_harness.Result(), c.result);
    }
}

TEST_F(WriteTest, ParseErrors)
{
    struct Case { const char* script; int code; };
    // Code 453 covers several cases: an unknown or absent unit, with after stdout, and at without
    // a position.
    static const Case kCases[] = {
        {"write", 454},
        {"write 1 stdout", 457},
        {"write 1 to", 458},
        {"write 1 to banana", 456},
        {"write 1 to file", 455},
        {"write 1 to stdout as banana", 453},
        {"write 1 to stdout as", 453},
        {"write 1 to stdout with \"m\"", 453},
        {"write 1 to file \"f\" at", 453},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        m_harness.ClearErrors();
        EXPECT_EQ(Run(c.script), kZRExecStatusError);
        EXPECT_TRUE(ParseErrorsHold(c.code));
    }
}
