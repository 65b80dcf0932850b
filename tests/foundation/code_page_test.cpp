// Code pages against Python's codecs: every byte of the single-byte pages, and texts of the
// double-byte pages both ways; what undefined bytes, missing characters and truncated sequences
// become; allocation failures.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/code_page.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "support/allocation_faults.h"
#include "foundation/system/system_test_support.h"

namespace {

using system_test::Data;
using system_test::Bytes;

using system_test::CommandOutput;
using system_test::Text;
using system_test::Utf8;

// Decodes and returns the result as UTF-8. It uses EXPECT because the ASSERT macros return without
// a value and so cannot be used here. The "<failed>" text keeps a missing result apart from a
// string that is validly empty.
std::string Decoded(const std::string& bytes, uint32_t codePage)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRCodePageDecode(Data(bytes).Get(), codePage, text.Out()));
    return text ? Utf8(text.Get()) : "<failed>";
}

// The reverse of Decoded, with the same marker for a missing result; the rows with empty text
// depend on that difference.
std::string Encoded(const std::string& utf8, uint32_t codePage)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRCodePageEncode(Text(utf8).Get(), codePage, data.Out()));
    return data ? Bytes(data.Get()) : "<failed>";
}

TEST(CodePages, SingleBytePagesDecodeEveryByteAsPythonDoes)
{
    struct Page { uint32_t codePage; const char* codec; };
    static constexpr Page kPages[] = {
        {874, "cp874"},   {1250, "cp1250"}, {1251, "cp1251"}, {1252, "cp1252"}, {1253, "cp1253"},
        {1254, "cp1254"}, {1255, "cp1255"}, {1256, "cp1256"}, {1257, "cp1257"}, {1258, "cp1258"},
        {10000, "mac_roman"}, {28591, "latin-1"},
    };
    // The codecs are passed in the order of kPages, and the loop below reads the numbers back in
    // that order, 256 for each page. Both must walk the same table.
    std::string codecs;
    for (const Page& page : kPages)
        codecs += std::string(" ") + page.codec;
    // Per page, one number per byte: its code point, or -1 where the codec defines none.
    std::istringstream expected(CommandOutput(
        "python3 -c 'import sys\nfor c in sys.argv[1:]:\n for b in range(256):\n"
        "  try: print(ord(bytes([b]).decode(c)))\n  except UnicodeDecodeError: print(-1)'" + codecs));
    std::string all;
    // The counter is an int because an 8-bit one would wrap to 0 and never reach 256.
    for (int b = 0; b < 256; ++b)
        all += char(b);
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.codec);
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRCodePageDecode(Data(all).Get(), page.codePage, text.Out()));
        // Each byte must yield exactly one code unit, or index b in the text would no longer
        // belong to byte b.
        ASSERT_EQ(ZRStringGetLength(text.Get()), 256u);
        for (int b = 0; b < 256; ++b) {
            // Neither a code point nor -1 can equal -2, so the value survives only if the output
            // ran out early. The assertion then stops the test.
            long codepoint = -2;
            expected >> codepoint;
            ASSERT_NE(codepoint, -2);
            const char16_t ours = ZRStringGetCharAtIndex(text.Get(), uint32_t(b));
            // A byte the page leaves undefined reads as the system's converter reads it (the
            // control of the same value, or a private-use character), or as U+FFFD.
            const bool privateUse = ours >= 0xE000 && ours <= 0xF8FF;
            if (codepoint < 0)
                EXPECT_TRUE(ours == b || privateUse || ours == 0xFFFD) << "byte " << b << " gave " << long(ours);
            else
                EXPECT_EQ(long(ours), codepoint) << "byte " << b;
        }
    }
}

TEST(CodePages, DoubleBytePagesAgreeWithPythonBothWays)
{
    struct Case { uint32_t codePage; const char* codec; const char* utf8; };
    static constexpr Case kCases[] = {
        {932, "cp932", "日本語のテキスト、ｶﾀｶﾅ and ASCII"},
        {936, "gbk", "简体中文文本，混合 ASCII"},
        {949, "cp949", "한국어 텍스트와 ASCII"},
        {950, "cp950", "繁體中文文本，混合 ASCII"},
        {65001, "utf-8", "mixed é ü 日本 \xF0\x9F\x98\x80"},
    };
    // Per case, the hexadecimal bytes of the text in its codec, one line each.
    std::string arguments;
    // Codec and text go in as pairs, which the script walks two at a time. The single quotes keep
    // the spaces of a text inside one argument, so a text must not contain a single quote itself.
    for (const Case& c : kCases)
        arguments += std::string(" ") + c.codec + " '" + c.utf8 + "'";
    std::istringstream expected(CommandOutput(
        "python3 -c 'import sys\na=sys.argv[1:]\nfor i in range(0,len(a),2): print(a[i+1].encode(a[i]).hex())'" +
        arguments));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.codec);
        std::string hex;
        std::getline(expected, hex);
        std::string bytes;
        // Two hexadecimal digits make one byte, so "93fa" becomes 0x93 and 0xFA.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        // Catches a missing output line, for which getline leaves hex empty.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(Encoded(c.utf8, c.codePage), bytes);
        EXPECT_EQ(Decoded(bytes, c.codePage), c.utf8);
    }
}

TEST(CodePages, WhatThePagesCannotHold)
{
    struct Case { uint32_t codePage; const char* utf8; const char* bytes; };
    // Characters a page lacks become "?".
    static constexpr Case kEncodings[] = {
        {28591, "a€b", "a?b"},
        {10000, "ÿ€¤", "\xD8\xDB?"},
        {1251, "Жé", "\xC6?"},
        {932, "中\xE2\x82\xAC", "\x92\x86?"},
        {28591, "", ""},
    };
    for (const Case& c : kEncodings) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Encoded(c.utf8, c.codePage), c.bytes);
    }
    // The literals are split before "a" because a hexadecimal escape takes every hex digit that
    // follows, and a is one. The overlong pair 0xC0 0xAF gives two U+FFFD, one for each byte.
    static constexpr Case kDecodings[] = {
        {1253, "\xEF\xBF\xBD" "a", "\xD2" "a"},          // undefined in Greek
        {932, "a\xEF\xBF\xBD", "a\x82"},                 // lead byte with nothing after it
        {65001, "\xEF\xBF\xBD\xEF\xBF\xBD", "\xC0\xAF"}, // overlong form
        {874, "", ""},
    };
    for (const Case& c : kDecodings) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Decoded(c.bytes, c.codePage), c.utf8);
    }

    // An unpaired surrogate has no valid UTF-8 form, so the string is built from code units and
    // not through Text. It becomes a single "?", like a character the page lacks.
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRStringCreateWithChars(lone, 3, text.Out()));
    ZRAutoRef<ZRDataRef> data;
    ASSERT_TRUE(ZRCodePageEncode(text.Get(), 1252, data.Out()));
    EXPECT_EQ(Bytes(data.Get()), "a?b");
}

TEST(CodePages, UnknownPagesFailWithNothingPending)
{
    for (uint32_t codePage : {0u, 437u, 1200u, 10001u, 65000u}) {
        SCOPED_TRACE(codePage);
        EXPECT_FALSE(ZRCodePageIsKnown(codePage));
        ZRAutoRef<ZRStringRef> text;
        EXPECT_FALSE(ZRCodePageDecode(Data("a").Get(), codePage, text.Out()));
        ZRAutoRef<ZRDataRef> data;
        EXPECT_FALSE(ZRCodePageEncode(Text("a").Get(), codePage, data.Out()));
        // An unknown page is reported by the false result alone, so callers cannot expect a
        // pending error to explain it.
        EXPECT_FALSE(ZRErrorIsPending());
    }
    // Guards against a lookup that rejects every page, which would pass the loop above.
    EXPECT_TRUE(ZRCodePageIsKnown(936));
}

TEST(CodePages, AllocationFailuresLeaveNothingBehind)
{
    // The input is made outside the lambda, so its own allocations are not among those of the
    // tested call. The bytes are the page 932 form of the text encoded below.
    ZRAutoRef<ZRDataRef> bytes = Data("\x93\xFA\x96\x7B abc");
    ExpectCleanAllocationFailures(
        [&] {
            ZRAutoRef<ZRStringRef> text;
            return ZRCodePageDecode(bytes.Get(), 932, text.Out());
        },
        [] {});
    ZRAutoRef<ZRStringRef> text = Text("日本 abc");
    ExpectCleanAllocationFailures(
        [&] {
            // Declared inside the lambda so that each run starts with an empty output and drops
            // its result on return.
            ZRAutoRef<ZRDataRef> data;
            return ZRCodePageEncode(text.Get(), 932, data.Out());
        },
        [] {});
}

}  // namespace
