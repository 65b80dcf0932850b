// binaryEncode and binaryDecode bodies: every number letter against Python's struct module both
// ways, and the counts that reach past the data.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/system/system_test_support.h"
#include "library/binary_coding.h"
#include "support/script_harness.h"

namespace {

using system_test::CommandOutput;

// Passes the length along with the bytes, so a zero byte inside the text would be kept. A failed
// creation is recorded but does not stop the test. Written as Native(x).Get() inside a call's
// arguments, the temporary owner lives until that call returns.
ZRAutoRef<ZRStringRef> Native(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

// Writes two lowercase digits for each byte, so 0x1A 0xF2 becomes "1af2". A count of zero gives an
// empty string without touching the pointer.
std::string Hex(const uint8_t* bytes, uint32_t count)
{
    std::string text;
    // Two digits and the terminating zero that snprintf writes.
    char pair[3];
    for (uint32_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// The execution error list is global, so it is emptied after each test to keep one test's errors
// out of the next.
class BinaryCoding : public testing::Test {
protected:
    void TearDown() override { ZRErrorListClear(&ZRexecerrors); }
};

// Builds one Python script that prints a line of hex per value, then walks the same table in the
// same order, reading one line for each value it encodes. Both loops must keep the same order, or
// values are compared with the wrong lines.
TEST_F(BinaryCoding, NumberLettersMatchPythonStructBothWays)
{
    struct Letter {
        char letter;
        const char* python;
        std::vector<double> values;
    };
    // The values show both width and byte order: 16909060 is 0x01020304, so "<i" gives 04030201
    // and ">i" gives 01020304. The largest floats here still round to a finite single; beyond that
    // range struct.pack raises an error instead of printing a line.
    const Letter letters[] = {
        {'c', "<b", {-128, -1, 0, 127}},
        {'C', "<B", {0, 1, 255}},
        {'s', "<h", {-32768, -2, 0, 32767}},
        {'S', "<H", {0, 513, 65535}},
        {'n', ">h", {-32768, -2, 258}},
        {'m', ">H", {0, 258, 65535}},
        {'i', "<i", {-2147483648.0, -1, 16909060, 2147483647}},
        {'I', "<I", {0, 16909060, 4294967295.0}},
        {'N', ">i", {-2147483648.0, -1, 16909060}},
        {'M', ">I", {0, 16909060, 4294967295.0}},
        {'f', "<f", {0, 1.5, -2.25, 3.0e38, 3.4028235e38, -3.4028235e38}},
        {'d', "<d", {0, 0.1, -1e300, 123456.789}},
    };
    std::string script = "import struct\n";
    for (const Letter& l : letters)
        for (double v : l.values) {
            std::ostringstream line;
            // Seventeen significant digits are enough for Python to read back exactly the same
            // double.
            line.precision(17);
            // Python's integer codes refuse floats, hence int() for all letters but f and d. For
            // 's' and -2 the line is print(struct.pack('<h', int(-2)).hex()), which prints feff.
            line << "print(struct.pack('" << l.python << "', " << (l.letter == 'f' || l.letter == 'd' ? "" : "int(") << v
                 << (l.letter == 'f' || l.letter == 'd' ? "" : ")") << ").hex())\n";
            script += line.str();
        }
    // A single Python process serves the whole table. If it prints too little, the later lines
    // read as empty and the comparisons fail.
    std::istringstream expected(CommandOutput("python3 -c " + system_test::ShellQuote(script)));
    ScriptHarness harness;  // the engine's values and error lists
    for (const Letter& l : letters)
        for (double v : l.values) {
            SCOPED_TRACE(testing::Message() << l.letter << " " << v);
            std::string want;
            std::getline(expected, want);
            ZRAutoRef<ZRNumberRef> number;
            ASSERT_TRUE(ZRNumberCreateWithReal(v, number.Out()));
            ZRValueRef values[] = {number.Get()};
            ZRExecContext ctxt;
            ZRAutoRef<ZRDataRef> data;
            ZRFiltersEvalBinaryEncode(ctxt, Native(std::string(1, l.letter)).Get(), values, 1, data.Out());
            ASSERT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
            EXPECT_EQ(Hex(ZRDataGetBytePtr(data.Get()), ZRDataGetLength(data.Get())), want);

            // Starts out null, so the check after decoding shows that a value really was stored.
            ZRValueRef slots[1] = {nullptr};
            uint32_t converted = 0;
            ZRFiltersEvalBinaryDecode(ctxt, Native(std::string(1, l.letter)).Get(), data.Get(), slots, 1, &converted);
            EXPECT_EQ(converted, 1u);
            ASSERT_NE(slots[0], nullptr);
            double back;
            EXPECT_TRUE(ctxt.ConvertToReal(slots[0], &back));
            // A single cannot hold every double: 3.0e38 comes back slightly changed, so the result
            // is compared with the float in the encoded bytes. Copying those bytes straight into a
            // float relies on a little-endian host, as the expected format is "<f".
            if (l.letter == 'f') {
                float single;
                std::memcpy(&single, ZRDataGetBytePtr(data.Get()), sizeof single);
                EXPECT_EQ(back, double(single));
            } else {
                EXPECT_EQ(back, v);
            }
            // The decoded value belongs to the caller, who has to release it.
            ZRValueRelease(slots[0]);
        }
}

// A number too large for its field is no error: the fraction is dropped toward zero and the low
// bits of the rest are kept.
TEST_F(BinaryCoding, NumbersWrapModuloTheWidth)
{
    struct Case {
        const char* format;
        double value;
        const char* bytes;
    };
    // 65537 is 0x10001, whose low 16 bits are 0x0001, stored low byte first as 0100. 1e20 modulo
    // 2^32 is 0x63100000, hence 00001063. -2.9 is cut to -2, which is fe in one byte.
    const Case cases[] = {
        {"C", 256, "00"},          {"C", -1, "ff"},        {"c", 200, "c8"},         {"S", 65537, "0100"},
        {"n", -2, "fffe"},         {"I", 4294967296.0, "00000000"}, {"I", -1, "ffffffff"},
        {"i", 1e20, "00001063"},   {"C", 2.9, "02"},       {"C", -2.9, "fe"},
    };
    ScriptHarness harness;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.value);
        ZRAutoRef<ZRNumberRef> number;
        ASSERT_TRUE(ZRNumberCreateWithReal(c.value, number.Out()));
        ZRValueRef values[] = {number.Get()};
        ZRExecContext ctxt;
        ZRAutoRef<ZRDataRef> data;
        ZRFiltersEvalBinaryEncode(ctxt, Native(c.format).Get(), values, 1, data.Out());
        ASSERT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
        EXPECT_EQ(Hex(ZRDataGetBytePtr(data.Get()), ZRDataGetLength(data.Get())), c.bytes);
    }
    for (const char* text : {"nan", "inf", "-inf"}) {
        SCOPED_TRACE(text);
        harness.ClearErrors();
        ZRValueRef values[] = {Native(text).Get()};
        ZRExecContext ctxt;
        ZRAutoRef<ZRDataRef> data;
        ZRFiltersEvalBinaryEncode(ctxt, Native("i").Get(), values, 1, data.Out());
        EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusError);
        EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{49});
    }
}

// Digits that are not binary or hexadecimal fail the call before room is made for the field a
// count asks for (gigabytes here): the process's peak memory stays where it was.
TEST_F(BinaryCoding, BadDigitsFailBeforeTheFieldIsMade)
{
    struct Case {
        const char* format;
        const char* text;
    };
    // At two hexadecimal or eight binary digits a byte, the smallest of these fields is
    // 500,000,000 bytes. "1g" and "012" begin with valid digits, so checking only the first one
    // would not be enough.
    const Case cases[] = {
        {"H4000000000", "zz"},
        {"h4294967295", "1g"},
        {"B4294967295", "012"},
        {"b4000000000", "x"},
    };
    ScriptHarness harness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // With the list emptied first, finding exactly one code shows that this case raised it.
        harness.ClearErrors();
        struct rusage before, after;
        ZRAutoRef<ZRStringRef> text = Native(c.text);
        ZRValueRef values[] = {text.Get()};
        // ru_maxrss is the highest resident size so far and never falls, so the difference is how
        // far this call pushed the peak up.
        ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
        ZRExecContext ctxt;
        ZRAutoRef<ZRDataRef> data;
        ZRFiltersEvalBinaryEncode(ctxt, Native(c.format).Get(), values, 1, data.Out());
        // Read before the checks, so that memory they use is not counted.
        ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
        EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusError);
        EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{49});
        // 256 MiB lies below the smallest field, about 477 MiB, so filling any of them would go
        // over it.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024);  // kilobytes
    }
}

// A "U" field that no data value can hold fails at once, as the "a", "A" and "x" fields do,
// instead of being filled space by space first. The fields that fit are padded with whole
// encoded spaces and then zeros.
TEST_F(BinaryCoding, PaddedTextFieldsAreSizedBeforeTheyAreFilled)
{
    struct Case {
        const char* format;
        const char* expected;  // hexadecimal, "<fails>" when the call fails
    };
    // In "U{utf-16}7" the letter takes two bytes and two whole spaces take four; the byte left
    // over is zero. "U{utf-32}10" has room for one space and two zeros. In "U{utf-16}1" not even
    // the letter fits, so the single byte is zero.
    const Case cases[] = {
        {"U4294967295", "<fails>"},
        {"U{utf-16}4294967295", "<fails>"},
        {"U{utf-32}4294967295", "<fails>"},
        {"U5", "6120202020"},
        {"U{utf-16}7", "61002000200000"},
        {"U{utf-32}10", "61000000200000000000"},
        {"U{utf-8}1", "61"},
        {"U{utf-16}1", "00"},
    };
    ScriptHarness harness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        harness.ClearErrors();
        struct rusage before, after;
        ZRAutoRef<ZRStringRef> text = Native("a");
        ZRValueRef values[] = {text.Get()};
        ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
        ZRExecContext ctxt;
        ZRAutoRef<ZRDataRef> data;
        ZRFiltersEvalBinaryEncode(ctxt, Native(c.format).Get(), values, 1, data.Out());
        ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024);  // kilobytes
        if (std::strcmp(c.expected, "<fails>") == 0) {
            EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusError);
            // Running out of room sets the error status alone, unlike bad digits, which also add a
            // code.
            EXPECT_TRUE(harness.ExecErrorCodes().empty());
            continue;
        }
        ASSERT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
        EXPECT_EQ(Hex(ZRDataGetBytePtr(data.Get()), ZRDataGetLength(data.Get())), c.expected);
    }
}

// Fields whose size a script chose fail the call (status error, no number) when the host has not
// the memory to hold them, before anything is taken; the same fields are made on a host that has.
TEST_F(BinaryCoding, FieldsBeyondTheHostsMemoryFail)
{
    struct Case {
        const char* format;
        const char* text;
    };
    // Each format comes to 100,000,000 bytes: 200,000,000 hexadecimal digits at two a byte, or
    // 800,000,000 binary digits at eight a byte. One expected length therefore serves all of them.
    const Case cases[] = {
        {"x100000000", ""},
        {"a100000000", "ab"},
        {"A100000000", "ab"},
        {"H200000000", "1f"},
        {"b800000000", "1"},
        {"U100000000", "ab"},
        {"u{utf-16}100000000", "ab"},
    };
    ScriptHarness harness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ZRAutoRef<ZRStringRef> text = Native(c.text);
        ZRValueRef values[] = {text.Get()};
        // 64 MiB is less than the roughly 95 MiB a field needs, so the first pass must fail. In
        // the second pass, room 0 sets no limit and the same call must succeed.
        for (uint64_t room : {uint64_t(64) << 20, uint64_t(0)}) {
            SCOPED_TRACE(room);
            harness.ClearErrors();
            // Declared inside the loop, so each room lasts for one pass only.
            system_test::ScopedHostMemoryRoom scoped(room);
            struct rusage before, after;
            ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
            ZRExecContext ctxt;
            ZRAutoRef<ZRDataRef> data;
            ZRFiltersEvalBinaryEncode(ctxt, Native(c.format).Get(), values, 1, data.Out());
            ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
            EXPECT_TRUE(harness.ExecErrorCodes().empty());
            if (room != 0) {
                EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusError);
                EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16L * 1024);  // kilobytes
            } else {
                ASSERT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
                EXPECT_EQ(ZRDataGetLength(data.Get()), 100000000u);
            }
        }
    }
}

// Data that runs out is not an error: the status stays normal, and only the converted count and
// the slots show how far decoding got.
TEST_F(BinaryCoding, DecodingNeverReadsPastTheData)
{
    struct Case {
        const char* format;
        // A std::string with an explicit length, because the UTF-16 case has zero bytes that would
        // end a C string early.
        std::string bytes;
        uint32_t converted;
        const char* first;  // the first slot's text, "-" when nothing was stored
    };
    // A fixed count must be met in full: two bytes hold 16 bits, so "b17" converts nothing, while
    // "*" takes whatever is left. "U*" also drops the trailing spaces that "a*" and "u" are not
    // tested with. The "x4294967295C" case counts one conversion yet stores nothing, so a nonzero
    // count does not promise a filled slot.
    const Case cases[] = {
        {"u9", "ab", 0, "-"},
        {"U*", "ab  ", 1, "ab"},
        {"u{utf-16le}*", std::string("a\0b\0", 4), 1, "ab"},
        {"a3", "ab", 0, "-"},
        {"a*", "ab", 1, "ab"},
        {"h5", "ab", 0, "-"},
        {"b17", "ab", 0, "-"},
        {"H*", "\x1A\xF2", 1, "1af2"},
        {"x4294967295C", "ab", 1, "-"},
        {"i", "ab", 0, "-"},
        {"C4294967296", "ab", 0, "-"},  // a count past 32 bits does not parse: 0
    };
    ScriptHarness harness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ZRAutoRef<ZRDataRef> data;
        ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), uint32_t(c.bytes.size()),
                                          data.Out()));
        // All slots begin null, which is how an untouched one is told from a stored value.
        ZRValueRef slots[4] = {};
        uint32_t converted = 0;
        ZRExecContext ctxt;
        ZRFiltersEvalBinaryDecode(ctxt, Native(c.format).Get(), data.Get(), slots, 4, &converted);
        EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
        EXPECT_EQ(converted, c.converted);
        EXPECT_EQ(slots[0] == nullptr ? "-" : ScriptHarness::Text(slots[0]), c.first);
        for (ZRValueRef slot : slots)
            ZRValueRelease(slot);
    }
}

}  // namespace
