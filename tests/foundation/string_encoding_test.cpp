// Text encodings: the Windows-1252 tables checked against iconv, UTF-8/16/32 in both byte orders
// both ways, malformed input (overlong UTF-8, surrogates, values above U+10FFFF, truncated and
// stray bytes, partial units), and the conversions to native, ASCII and UTF-32 buffers.
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/string_encoding.h"
#include "native_charset_private.h"
#include "string_test_support.h"
#include "support/allocation_faults.h"
#include "utf8_private.h"

namespace {

// These bytes have no character in Windows-1252. They are kept out of the iconv comparison and
// checked on their own in UndefinedBytesAreTheC1Controls.
constexpr uint8_t kUndefinedBytes[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool IsUndefined(int byte)
{
    for (uint8_t undefined : kUndefinedBytes)
        if (byte == undefined)
            return true;
    return false;
}

// A failed conversion is recorded as a test failure, but the helper still returns, so callers go
// on to their own checks. The size passed is in bytes, not characters, for every encoding.
ZRAutoRef<ZRStringRef> Decode(const std::string& bytes, ZRStringEncoding encoding)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithBytes(bytes.data(), bytes.size(), encoding, false, string.Out()));
    return string;
}

// Returns a refusal as the text "<failed>", so a case table can list it as an expected result
// beside real byte strings.
std::string Encode(ZRStringRef string, ZRStringEncoding encoding)
{
    void* bytes = nullptr;
    size_t count = 0;
    if (!ZRStringConvertToBytes(string, encoding, false, &bytes, &count))
        return "<failed>";
    // The explicit count matters because UTF-16 and UTF-32 output contains zero bytes. The buffer
    // belongs to the caller and is freed once this copy exists.
    std::string result(static_cast<const char*>(bytes), count);
    ZRMemoryDeallocate(bytes);
    return result;
}

// iconv's UTF-8 for the bytes, or nullopt-like "" with *ok false when iconv cannot run.
std::string IconvToUTF8(const std::string& bytes, bool* ok)
{
    // mkstemp replaces the X characters in place, so the path must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/wexmoral-cp1252-XXXXXX";
    int fd = mkstemp(path);
    *ok = false;
    if (fd < 0)
        return "";
    // A short write counts as a failure. Otherwise iconv would convert only part of the input and
    // the comparison would blame the tables.
    bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(fd);
    std::string output;
    if (written) {
        std::string command = std::string("iconv -f CP1252 -t UTF-8 ") + path + " 2>/dev/null";
        // popen starts a shell, so it can succeed even when iconv is not installed. That case
        // shows up only as a nonzero status from pclose, which leaves *ok false.
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[1024];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, n);
            *ok = pclose(pipe) == 0;
        }
    }
    // Reached whether or not the write and the conversion worked, so no temporary file is left
    // behind.
    unlink(path);
    return output;
}

TEST(NativeCharset, DefinedBytesAgreeWithIconv)
{
    // Collects 251 bytes, the 256 possible ones less the five undefined, in ascending order. The
    // first is zero, so the text has to be carried by length throughout.
    std::string defined;
    for (int byte = 0; byte < 256; ++byte)
        if (!IsUndefined(byte))
            defined.push_back(char(byte));
    bool ok = false;
    std::string expected = IconvToUTF8(defined, &ok);
    // Skips instead of failing, because a machine without a working iconv says nothing about the
    // tables.
    if (!ok)
        GTEST_SKIP() << "iconv is not available";
    ZRAutoRef<ZRStringRef> native = NativeString(defined);
    EXPECT_EQ(Encode(native.Get(), kZRStringEncodingUTF8), expected);
    // And back: iconv's UTF-8 decodes to the same native bytes, one character per byte.
    ZRAutoRef<ZRStringRef> decoded = Decode(expected, kZRStringEncodingUTF8);
    // One character outside the native set would put the whole string in UTF-16 storage, so this
    // must hold before the native bytes are compared.
    ASSERT_TRUE(ZRStringIsNative(decoded.Get()));
    EXPECT_EQ(BytesOf(decoded.Get()), defined);
}

TEST(NativeCharset, UndefinedBytesAreTheC1Controls)
{
    // An undefined byte maps to the code point of the same number and back, so 0x81 is U+0081 in
    // both directions.
    for (uint8_t byte : kUndefinedBytes) {
        SCOPED_TRACE(int(byte));
        EXPECT_EQ(ZRNativeCharToUnicode(byte), char16_t(byte));
        uint8_t back = 0;
        ASSERT_TRUE(ZRUnicodeCharMapToNative(byte, &back));
        EXPECT_EQ(back, byte);
    }
    uint8_t out = 0;
    // Bytes 0x80 and 0x9E do have characters, € and ž, so the controls U+0080 and U+009E have no
    // native byte and the mapping must refuse them instead of copying the number across.
    EXPECT_FALSE(ZRUnicodeCharMapToNative(0x80, &out));
    EXPECT_FALSE(ZRUnicodeCharMapToNative(0x9E, &out));
    // The converting form cannot report failure and substitutes a question mark, unlike the
    // mapping form above, which returns false.
    EXPECT_EQ(ZRUnicodeCharToNative(0x03A9), '?');
}

// A full round trip also proves that no two bytes share a code point, since the reverse mapping
// could return only one of them.
TEST(NativeCharset, EveryByteRoundTripsThroughUnicode)
{
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        uint8_t back = 0;
        ASSERT_TRUE(ZRUnicodeCharMapToNative(ZRNativeCharToUnicode(uint8_t(byte)), &back));
        EXPECT_EQ(back, byte);
    }
}

TEST(NativeCharset, CaseTables)
{
    struct Case {
        uint8_t byte, lower, upper;
        bool cased;
    };
    // The distance between a pair varies: 0x20 for A and a, 0x10 for 0x8A and 0x9A, 0x60 for 0x9F
    // and 0xFF. The signs × (0xD7) and ÷ (0xF7) are 0x20 apart without being a pair, so flipping
    // one bit would be wrong for them.
    static constexpr Case kCases[] = {
        {'A', 'a', 'A', true},    {'z', 'z', 'Z', true},    {0x8A, 0x9A, 0x8A, true}, {0x9C, 0x9C, 0x8C, true},
        {0x9F, 0xFF, 0x9F, true}, {0xFF, 0xFF, 0x9F, true}, {0xC9, 0xE9, 0xC9, true}, {0xD7, 0xD7, 0xD7, false},
        {0xF7, 0xF7, 0xF7, false}, {0xDF, 0xDF, 0xDF, false}, {0xB5, 0xB5, 0xB5, false}, {'1', '1', '1', false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(ZRNativeCharLowercase(c.byte), c.lower);
        EXPECT_EQ(ZRNativeCharUppercase(c.byte), c.upper);
        EXPECT_EQ(ZRNativeCharIsCased(c.byte), c.cased);
    }
    // The total guards the rows not listed above: 52 ASCII letters, 60 from 0xC0 to 0xFE without
    // ×, ÷, ß and ÿ, then Š, Œ and Ž in both cases for 6, and Ÿ with ÿ for 2, which makes 120.
    int cased = 0;
    for (int byte = 0; byte < 256; ++byte)
        cased += ZRNativeCharIsCased(uint8_t(byte));
    EXPECT_EQ(cased, 120);
}

TEST(StringEncoding, UTF8Decoding)
{
    // The native field is the storage expected after malformed bytes are dropped, so a broken
    // sequence among ASCII letters still gives a native string.
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
        bool native;
    };
    // Malformed bytes vanish without a replacement character, and decoding resumes at the first
    // byte that can start a character: in the lone lead byte case C3 is dropped but the b after it
    // is kept. U+FFFF is well-formed and must survive. Some literals are split because a following
    // b would be read as part of the hexadecimal escape.
    const Case kCases[] = {
        {"e acute", "\xC3\xA9", u"\u00E9", true},
        {"euro", "\xE2\x82\xAC", u"\u20AC", true},
        {"emoji", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", false},
        {"lone lead byte", "a\xC3" "b", u"ab", true},
        {"stray continuation", "a\x80" "b", u"ab", true},
        {"overlong slash", "\xC0\xAF", u"", true},
        {"overlong three bytes", "a\xE0\x80\xAF", u"a", true},
        {"overlong four bytes", "\xF0\x80\x80\xAF", u"", true},
        {"encoded surrogate", "x\xED\xA0\x80y", u"xy", true},
        {"above U+10FFFF", "\xF4\x90\x80\x80!", u"!", true},
        {"F5 and up", "\xF5\x80\x80\x80\xFF", u"", true},
        {"truncated at the end", "ok\xE2\x82", u"ok", true},
        {"largest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", false},
        {"U+FFFF", "\xEF\xBF\xBF", u"\uFFFF", false},
        {"omega then ascii", "\xCE\xA9z", u"\u03A9z", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRStringRef> string = Decode(c.bytes, kZRStringEncodingUTF8);
        EXPECT_EQ(UnitsOf(string.Get()), c.text);
        EXPECT_EQ(ZRStringIsNative(string.Get()), c.native);
        // When nothing survives, the result must be the shared constant itself and not merely
        // another string of length zero.
        if (c.text.empty()) {
            EXPECT_EQ(string.Get(), kZREmptyString);
        }
    }
}

TEST(StringEncoding, DecodersNeverReadPastTheirInput)
{
    // Each case hands the decoder a heap block of exactly the bytes, so the sanitizer sees any
    // read past the end.
    struct Case {
        std::string bytes;
        ZRStringEncoding encoding;
        std::u16string text;
    };
    // UTF-16 ignores an incomplete unit while UTF-32 completes it with zeros. The bytes 00 00 01
    // read big-endian become 00 00 01 00, which is U+0100. The bytes 3D F6 01 read little-endian
    // become 0x0001F63D, which is stored as the pair D83D DE3D.
    const Case kCases[] = {
        {"\xE2", kZRStringEncodingUTF8, u""},
        {"\xF0\x9F\x98", kZRStringEncodingUTF8, u""},
        {"ab\xC3", kZRStringEncodingUTF8, u"ab"},
        {std::string("a\0b", 3), kZRStringEncodingUTF16LE, u"a"},  // the odd byte is ignored
        {std::string("\0a\0", 3), kZRStringEncodingUTF16BE, u"a"},
        // A partial last unit reads with zero bytes in place of the missing ones.
        {std::string("A\0\0\0B\0", 6), kZRStringEncodingUTF32LE, u"AB"},
        {std::string("\0\0", 2), kZRStringEncodingUTF32BE, std::u16string(1, u'\0')},
        {std::string("\0\0\0", 3), kZRStringEncodingUTF32BE, std::u16string(1, u'\0')},
        {std::string("\0\0\x01", 3), kZRStringEncodingUTF32BE, u"\u0100"},
        {std::string("\x3D\xF6\x01", 3), kZRStringEncodingUTF32LE, u"\xD83D\xDE3D"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "encoding " << c.encoding << " size " << c.bytes.size());
        // The copy is needed because a std::string keeps a readable terminating zero after its
        // characters, which would hide a read one byte too far.
        std::vector<char> exact(c.bytes.begin(), c.bytes.end());
        ZRAutoRef<ZRStringRef> string;
        ASSERT_TRUE(ZRStringCreateWithBytes(exact.data(), exact.size(), c.encoding, false, string.Out()));
        EXPECT_EQ(UnitsOf(string.Get()), c.text);
    }
}

TEST(StringEncoding, RoundTripsInEveryEncoding)
{
    // The last text passes its length of 10 explicitly, because construction from a plain pointer
    // would stop at the embedded zero.
    const std::u16string kTexts[] = {
        u"",
        u"plain ascii",
        u"caf\u00E9 \u20AC 5 \u2122",
        u"\u03A9mega \xD83D\xDE00 and \u4E2D\u6587",
        u"\u0081\u009D controls",
        std::u16string(u"nul\0inside", 10),
    };
    // The UTF-16 and UTF-32 entries that name no byte order only work if encoder and decoder
    // settle on the same one.
    const ZRStringEncoding kEncodings[] = {
        kZRStringEncodingUTF8,    kZRStringEncodingUTF16LE, kZRStringEncodingUTF16BE, kZRStringEncodingUTF32LE,
        kZRStringEncodingUTF32BE, kZRStringEncodingUTF16,   kZRStringEncodingUTF32,
    };
    for (const std::u16string& text : kTexts) {
        ZRAutoRef<ZRStringRef> source = CharsString(text);
        for (ZRStringEncoding encoding : kEncodings) {
            SCOPED_TRACE(testing::Message() << "encoding " << encoding << " length " << text.size());
            std::string bytes = Encode(source.Get(), encoding);
            ZRAutoRef<ZRStringRef> back = Decode(bytes, encoding);
            EXPECT_EQ(UnitsOf(back.Get()), text);
            // The storage must match as well as the text: characters that all fit the native set
            // must come back native, and the others must not.
            EXPECT_EQ(ZRStringIsNative(back.Get()), ZRStringIsNative(source.Get()));
        }
    }
}

TEST(StringEncoding, EncodedBytes)
{
    struct Case {
        const char* name;
        std::u16string text;
        ZRStringEncoding encoding;
        std::string bytes;
    };
    // Unpaired surrogates are treated differently by each encoding. UTF-8 writes one as three
    // bytes, which the decoder would drop again. UTF-32 passes on a low one, or a high one at the
    // very end, as a plain unit, but refuses a high one followed by something other than its
    // partner. ASCII and native output put a question mark for what they cannot hold, so é is lost
    // in ASCII and kept in native.
    const Case kCases[] = {
        {"euro UTF-8", u"\u20AC", kZRStringEncodingUTF8, "\xE2\x82\xAC"},
        {"euro UTF-16LE", u"\u20AC", kZRStringEncodingUTF16LE, "\xAC\x20"},
        {"euro UTF-16BE", u"\u20AC", kZRStringEncodingUTF16BE, "\x20\xAC"},
        {"euro UTF-32LE", u"\u20AC", kZRStringEncodingUTF32LE, std::string("\xAC\x20\0\0", 4)},
        {"euro UTF-32BE", u"\u20AC", kZRStringEncodingUTF32BE, std::string("\0\0\x20\xAC", 4)},
        {"lone surrogate UTF-8", u"\xD800", kZRStringEncodingUTF8, "\xED\xA0\x80"},
        {"final high surrogate UTF-32", u"a\xD800", kZRStringEncodingUTF32LE,
         std::string("a\0\0\0\0\xD8\0\0", 8)},
        {"lone low surrogate UTF-32", u"\xDC00", kZRStringEncodingUTF32LE, std::string("\0\xDC\0\0", 4)},
        {"pair UTF-32BE", u"\xD83D\xDE00", kZRStringEncodingUTF32BE, std::string("\0\x01\xF6\x00", 4)},
        {"high surrogate then a letter UTF-32", u"\xD800x", kZRStringEncodingUTF32LE, "<failed>"},
        {"ascii", u"\u00E9a", kZRStringEncodingASCII, "?a"},
        {"native", u"\u03A9\u00E9", kZRStringEncodingNative, "?\xE9"},
        {"unsupported 2", u"a", ZRStringEncoding(2), "<failed>"},
        {"unsupported 11", u"a", ZRStringEncoding(11), "<failed>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRStringRef> string = CharsString(c.text);
        EXPECT_EQ(Encode(string.Get(), c.encoding), c.bytes);
        // Holds for the refused rows too: a refusal is reported only by the return value, so
        // callers must check that and not wait for an error.
        EXPECT_FALSE(ZRErrorIsPending());
    }
}

TEST(StringEncoding, DecodingEdgeCases)
{
    ZRStringRef out = nullptr;
    EXPECT_FALSE(ZRStringCreateWithBytes("ab", 2, ZRStringEncoding(2), false, &out));
    EXPECT_FALSE(ZRErrorIsPending());
    // With no bytes to convert, even an encoding that was refused just above succeeds and gives
    // the empty constant.
    ASSERT_TRUE(ZRStringCreateWithBytes("", 0, ZRStringEncoding(2), false, &out));
    EXPECT_EQ(out, kZREmptyString);
    // The same raw variable receives each result in this test, so each reference is released
    // before the next call overwrites it.
    ZRValueRelease(out);

    // UTF-32 values above U+10FFFF are dropped like malformed UTF-8.
    const uint32_t values[] = {0x41, 0x110000, 0xFFFFFFFF, 0x1F600};
    // Of the four units two are dropped. The two kept give three UTF-16 units, as U+1F600 takes a
    // pair.
    ASSERT_TRUE(ZRStringCreateWithBytes(values, sizeof values, kZRStringEncodingUTF32, false, &out));
    EXPECT_EQ(UnitsOf(out), u"A\xD83D\xDE00");
    ZRValueRelease(out);

    // ASCII bytes are taken as native characters, unvalidated; adopting ones are kept as storage.
    void* bytes = nullptr;
    ASSERT_TRUE(ZRMemoryAllocateCopy("a\xE9", 2, &bytes));
    // On success the call takes over the allocated bytes, which is why the test never frees them.
    ASSERT_TRUE(ZRStringCreateWithBytesAndRelease(bytes, 2, kZRStringEncodingASCII, false, &out));
    EXPECT_EQ(BytesOf(out), "a\xE9");
    ZRValueRelease(out);
    ASSERT_TRUE(ZRMemoryAllocateCopy("\xC3\xA9", 2, &bytes));
    // Here the bytes cannot serve as storage unchanged, since C3 A9 becomes the single native byte
    // E9, yet the buffer still passes to the call.
    ASSERT_TRUE(ZRStringCreateWithBytesAndRelease(bytes, 2, kZRStringEncodingUTF8, false, &out));
    EXPECT_EQ(BytesOf(out), "\xE9");
    ZRValueRelease(out);
}

TEST(StringEncoding, DataValuesBothWays)
{
    struct Case { const char* name; std::u16string text; ZRStringEncoding encoding; std::string bytes; };
    const Case kCases[] = {
        {"native byte 0x80 to UTF-8", u"\u20AC", kZRStringEncodingUTF8, "\xE2\x82\xAC"},
        {"UTF-16LE", u"\u20AC", kZRStringEncodingUTF16LE, "\xAC\x20"},
        {"UTF-32LE", u"\u20AC", kZRStringEncodingUTF32LE, std::string("\xAC\x20\0\0", 4)},
        {"pair UTF-8", u"\xD83D\xDE00", kZRStringEncodingUTF8, "\xF0\x9F\x98\x80"},
        {"native", u"a\u00E9", kZRStringEncodingNative, "a\xE9"},
        {"empty", u"", kZRStringEncodingUTF16BE, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRStringRef> string = CharsString(c.text);
        ZRAutoRef<ZRDataRef> data;
        // Runs the same conversions through data values: the encoded bytes must come out as an
        // immutable value and decode back to the same text.
        ASSERT_TRUE(ZRStringEncode(string.Get(), c.encoding, false, data.Out()));
        EXPECT_FALSE(ZRDataIsMutable(data.Get()));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data.Get())), ZRDataGetLength(data.Get())),
                  c.bytes);
        ZRAutoRef<ZRStringRef> back;
        ASSERT_TRUE(ZRStringDecode(data.Get(), c.encoding, false, back.Out()));
        EXPECT_EQ(UnitsOf(back.Get()), c.text);
    }

    // The AndRelease forms consume the caller's reference on success only; a refused encoding
    // leaves no error pending and the reference with the caller.
    ZRAutoRef<ZRStringRef> string = CharsString(u"x\xD800y");
    ZRDataRef data = nullptr;
    // The string is lent without an extra reference. That is only correct because the call fails:
    // D800 followed by y has no UTF-32 form. Had the call consumed the reference, the holder would
    // later release it a second time.
    EXPECT_FALSE(ZRStringEncodeAndRelease(string.Get(), kZRStringEncodingUTF32LE, false, &data));
    EXPECT_FALSE(ZRStringEncodeAndRelease(string.Get(), ZRStringEncoding(3), false, &data));
    EXPECT_FALSE(ZRErrorIsPending());
    // This call succeeds and consumes a reference, so it is given an extra one. The count of 1
    // afterwards shows that the extra one is gone and the holder's remains.
    ASSERT_TRUE(ZRStringEncodeAndRelease(ZRRetain(string.Get()), kZRStringEncodingUTF16LE, false, &data));
    EXPECT_EQ(ZRValueGetRetainCount(string.Get()), 1u);
    ZRStringRef decoded = nullptr;
    EXPECT_FALSE(ZRStringDecodeAndRelease(data, ZRStringEncoding(2), false, &decoded));
    EXPECT_FALSE(ZRErrorIsPending());
    // The refused call above left data with the test, so it can be passed again. This success
    // consumes it, and releasing data afterwards would be one release too many.
    ASSERT_TRUE(ZRStringDecodeAndRelease(data, kZRStringEncodingUTF16LE, false, &decoded));
    EXPECT_EQ(UnitsOf(decoded), u"x\xD800y");
    ZRValueRelease(decoded);

    // Three bytes as UTF-16 use the first two only; an empty value decodes to the empty string.
    ZRAutoRef<ZRDataRef> odd;
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("a\0b"), 3, odd.Out()));
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRStringDecode(odd.Get(), kZRStringEncodingUTF16LE, false, text.Out()));
    EXPECT_EQ(UnitsOf(text.Get()), u"a");
    ASSERT_TRUE(ZRStringDecode(kZREmptyData, ZRStringEncoding(2), false, text.Out()));
    EXPECT_EQ(text.Get(), kZREmptyString);

    ZRAutoRef<ZRStringRef> wide = CharsString(std::u16string(300, u'\u20AC'));
    ZRAutoRef<ZRDataRef> encoded;
    // Both the string and the result holder stay outside the callback, so the final result can be
    // inspected: 300 euro signs at three bytes each make 900.
    ExpectCleanAllocationFailures([&] { return ZRStringEncode(wide.Get(), kZRStringEncodingUTF8, false, encoded.Out()); },
                                  [] {});
    EXPECT_EQ(ZRDataGetLength(encoded.Get()), 900u);
}

// Random byte runs, mostly of UTF-8 lead and continuation bytes: our decoding must keep exactly
// what ICU decodes as well-formed (ICU marks each ill-formed part with U+FFFD, which we drop),
// and every encoding must decode any bytes without failing or reading past them.
TEST(StringEncoding, ArbitraryBytesAgreeWithICU)
{
    std::mt19937 random(1234);
    // The values sit at the edges of the UTF-8 rules: C0 and C1 can only start overlong forms, C2
    // is the lowest valid lead byte, and F5 and above never occur. After E0, ED and F4 the second
    // byte has a narrower range, whose limits are A0, 9F and 8F.
    const uint8_t kInteresting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xDF,
                                    0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    // Applied to both sides, because input may contain a well-formed U+FFFD, which cannot be told
    // apart in ICU's output from the ones it inserts.
    auto withoutReplacement = [](std::u16string units) {
        std::erase(units, u'\uFFFD');
        return units;
    };
    for (int round = 0; round < 3000; ++round) {
        // Lengths from 0 to 23 are short enough that sequences are often cut off at the end. Three
        // bytes in four come from the table and the rest are arbitrary.
        std::vector<char> bytes(random() % 24);
        for (char& byte : bytes)
            byte = char(random() % 4 == 0 ? random() % 256 : kInteresting[random() % std::size(kInteresting)]);
        SCOPED_TRACE(testing::Message() << "round " << round);
        ZRAutoRef<ZRStringRef> ours;
        ASSERT_TRUE(ZRStringCreateWithBytes(bytes.data(), bytes.size(), kZRStringEncodingUTF8, false, ours.Out()));
        // Each UTF-8 byte yields at most one UTF-16 unit, even with replacements, so this size
        // suffices, with one more for the terminator.
        std::u16string icu(bytes.size() + 1, u'\0');
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(reinterpret_cast<UChar*>(icu.data()), int32_t(icu.size()), &length, bytes.data(),
                             int32_t(bytes.size()), 0xFFFD, nullptr, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        icu.resize(size_t(length));
        EXPECT_EQ(withoutReplacement(UnitsOf(ours.Get())), withoutReplacement(icu));
        ExpectClaimsHold(ours.Get());
        // There is no reference result for these encodings, so the check is only that arbitrary
        // bytes, including partial units, decode without a refusal.
        for (ZRStringEncoding encoding : {kZRStringEncodingUTF16LE, kZRStringEncodingUTF16BE, kZRStringEncodingUTF32LE,
                                          kZRStringEncodingUTF32BE, kZRStringEncodingNative}) {
            std::vector<char> exact(bytes);
            ZRAutoRef<ZRStringRef> decoded;
            ASSERT_TRUE(ZRStringCreateWithBytes(exact.data(), exact.size(), encoding, false, decoded.Out()));
        }
    }
}

TEST(StringEncoding, MeasuringAndBoundedCodec)
{
    const uint8_t bytes[] = {'a', 0xF0, 0x9F, 0x98, 0x80, 'b'};
    // A null buffer only measures. The result is in bytes, not units: a, a pair and b are four
    // units, hence 8.
    EXPECT_EQ(ZRUTF8Decode(bytes, sizeof bytes, nullptr, 0), 8u);
    char16_t units[4] = {};
    // Room for two units: the pair does not fit after 'a' and decoding stops before it.
    EXPECT_EQ(ZRUTF8Decode(bytes, sizeof bytes, units, 2 * sizeof(char16_t)), 2u);
    EXPECT_EQ(units[0], u'a');
    const char16_t text[] = {u'\u00E9', 0xD83D, 0xDE00};
    // Two bytes for é and four for the pair make 6.
    EXPECT_EQ(ZRUTF8Encode(text, sizeof text, nullptr, 0), 6u);
    char out[8] = {};
    EXPECT_EQ(ZRUTF8Encode(text, sizeof text, out, 5), 2u);  // the four-byte sequence does not fit
}

TEST(StringEncoding, BufferConversions)
{
    ZRAutoRef<ZRStringRef> wide = CharsString(u"e\u0301\u03A9\xD83D\xDE00");
    char* chars = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(ZRStringNormalizeAndConvertToNative(wide.Get(), &chars, &count));
    // The e and its accent are composed first and so become one native byte. Omega gives one
    // question mark, and the emoji gives two because each half of its pair is replaced separately.
    EXPECT_EQ(std::string(chars, count), "\xE9???");
    EXPECT_EQ(chars[count], '\0');
    ZRMemoryDeallocate(chars);

    uint32_t* utf32 = nullptr;
    ASSERT_TRUE(ZRStringConvertToUTF32(wide.Get(), &utf32, &count));
    // Nothing is composed here, so e and the accent count separately, while the pair becomes one
    // value. The zero after them is not part of the count.
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(utf32[3], 0x1F600u);
    EXPECT_EQ(utf32[4], 0u);
    ZRMemoryDeallocate(utf32);

    ZRAutoRef<ZRStringRef> lone = CharsString(u"a\xDC00");
    size_t size = 0;
    ASSERT_TRUE(ZRStringConvertToSysString(lone.Get(), &chars, &size));
    // The unpaired surrogate becomes U+FFFD here, so the system string is valid UTF-8.
    // ZRStringConvertToBytes, by contrast, writes a surrogate out as three bytes.
    EXPECT_EQ(std::string(chars, size), "a\xEF\xBF\xBD");
    ZRMemoryDeallocate(chars);

    char16_t* units = nullptr;
    // This form and the UTF-8 one below return no length, so the result can only be read up to its
    // terminating zero.
    ASSERT_TRUE(ZRStringConvertToWString(NativeString("\x80").Get(), &units));
    EXPECT_EQ(std::u16string(units), u"\u20AC");
    ZRMemoryDeallocate(units);
    ASSERT_TRUE(ZRStringConvertToUTF8String(NativeString("\xE9").Get(), &chars));
    EXPECT_STREQ(chars, "\xC3\xA9");
    ZRMemoryDeallocate(chars);
}

}  // namespace
