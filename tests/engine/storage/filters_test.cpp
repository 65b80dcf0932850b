// The byte filters: base64 against the standard vectors and the system's base64 program, gzip
// members (single and in series) both ways through the system's gzip and against damaged members,
// and URL form coding.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system_test_support.h"
#include "storage/base64.h"
#include "storage/gzip.h"
#include "storage/url_coding.h"

namespace {

using system_test::Data;
using system_test::Bytes;

using system_test::CommandOutput;
using system_test::ReadWithStdio;
using system_test::ScratchFolder;
using system_test::ShellQuote;
using system_test::Text;
using system_test::Utf8;
using system_test::WriteWithStdio;

// The returned reference owns the new string. Native text has one byte to a character in these
// tests, unlike the UTF-8 that Text and Utf8 deal in.
ZRAutoRef<ZRStringRef> Native(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

// The text is copied by its length, so a zero byte inside it does not cut it short.
std::string NativeText(ZRStringRef string)
{
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(string, &length);
    return std::string(chars, length);
}

std::string RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes)
        b = char(random() & 0xFF);
    return bytes;
}

std::string Encode64(const std::string& bytes)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRBase64Encode(Data(bytes).Get(), text.Out()));
    return NativeText(text.Get());
}

std::string Decode64(const std::string& text)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRBase64Decode(Native(text).Get(), data.Out()));
    return Bytes(data.Get());
}

TEST(Base64, EncodesAndDecodesTheVectors)
{
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},
        {"\xFF", "/w=="},
        {std::string(54, 'a'), std::string(72, 'x') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string encoded = Encode64(c.bytes);
        // 54 bytes give 54 / 3 * 4 = 72 characters, a full line, which gets its line feed even
        // with nothing after it: 73 in all. Decoding below then has to skip that line feed.
        if (c.bytes.size() == 54) {
            EXPECT_EQ(encoded.size(), 73u);
            EXPECT_EQ(encoded.back(), '\n');
        } else {
            EXPECT_EQ(encoded, c.text);
        }
        EXPECT_EQ(Decode64(encoded), c.bytes);
    }
}

TEST(Base64, DecodingSkipsWhatIsNotInTheAlphabet)
{
    struct Case {
        const char* text;
        std::string bytes;
    };
    // Characters outside the alphabet are passed over, but '=' ends the text, so "YQ==Zm9v" stops
    // after "a". A group cut short gives the whole bytes it holds: "YWJ" has 18 bits, two bytes
    // with 2 bits dropped, while "Y" has only 6 and gives nothing.
    const Case cases[] = {
        {"YW Jj", "abc"},
        {"Y\r\nW\tJ*j", "abc"},
        {"YQ==Zm9v", "a"},
        {"YWI=YWJj", "ab"},
        {"YWJ", "ab"},
        {"YW", "a"},
        {"Y", ""},
        {"=YWJj", ""},
        {"Y=WJj", ""},
        {"\xC3\xA9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decode64(c.text), c.bytes);
    }
}

TEST(Base64, MatchesTheSystemProgramWithLinesOf72)
{
    ScratchFolder folder;
    // Both 53 and 54 bytes fill one line of 72, 55 start a second line, and 108 fill two.
    for (size_t count : {0u, 1u, 53u, 54u, 55u, 108u, 1000u, 4096u}) {
        SCOPED_TRACE(count);
        const std::string bytes = RandomBytes(count, uint32_t(count));
        WriteWithStdio(folder / "in", bytes);
        std::string expected = CommandOutput("base64 -w 72 < " + ShellQuote(folder / "in"));
        // The program ends every text with a line feed; ours only ends a full line with one.
        if (!expected.empty() && (expected.size() - 1) % 73 != 72)
            expected.pop_back();
        EXPECT_EQ(Encode64(bytes), expected);
        EXPECT_EQ(Decode64(expected), bytes);
    }
}

std::string Compress(const std::string& bytes)
{
    ZRAutoRef<ZRDataRef> member;
    EXPECT_TRUE(ZRGzipCompress(Data(bytes).Get(), member.Out()));
    return Bytes(member.Get());
}

// The inflated bytes, or "<fails>" with the error caught.
std::string Decompress(const std::string& member)
{
    ZRAutoRef<ZRDataRef> data;
    if (!ZRGzipDecompress(Data(member).Get(), data.Out())) {
        // A failure must leave an error pending. It is cleared here because a later call that
        // succeeds expects to find none.
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
        return "<fails>";
    }
    EXPECT_FALSE(ZRErrorIsPending());
    return Bytes(data.Get());
}

TEST(Gzip, TheEmptyMemberIsAHeaderAnEmptyBlockAndZeros)
{
    const std::string member = Compress("");
    // Ten bytes of header, the two bytes 03 00 of an empty final block, then four zeros of
    // checksum and four of length. The count of 20 is needed because a string built from the bare
    // literal would end at the first zero. The time field is zero, so equal input does not differ
    // by the hour of writing.
    EXPECT_EQ(member, std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03\x03\0\0\0\0\0\0\0\0\0", 20));
    EXPECT_EQ(Decompress(member), "");
}

TEST(Gzip, RoundTripsThroughTheSystemProgram)
{
    ScratchFolder folder;
    // The run of one letter shrinks to very little, while random bytes hardly shrink; 70000 of
    // them are more than one stored deflate block, at most 65535 bytes, can hold.
    const std::string texts[] = {"", "a", std::string(100000, 'z'), RandomBytes(70000, 7),
                                 "The quick brown fox jumps over the lazy dog\n"};
    for (const std::string& bytes : texts) {
        SCOPED_TRACE(bytes.size());
        const std::string ours = Compress(bytes);
        EXPECT_TRUE(ZRGzipIsCompressed(Data(ours).Get()));
        WriteWithStdio(folder / "ours.gz", ours);
        EXPECT_EQ(CommandOutput("gzip -dc < " + ShellQuote(folder / "ours.gz")), bytes);
        EXPECT_EQ(Decompress(ours), bytes);

        // The system's members, without and with the file name in the header.
        WriteWithStdio(folder / "data.txt", bytes);
        EXPECT_EQ(Decompress(CommandOutput("gzip -c -n < " + ShellQuote(folder / "data.txt"))), bytes);
        // The file is given by name here, not through standard input, because -N can store a name
        // only if gzip knows it.
        EXPECT_EQ(Decompress(CommandOutput("gzip -c -N " + ShellQuote(folder / "data.txt"))), bytes);
    }
}

TEST(Gzip, OptionalHeaderFieldsAreSkipped)
{
    // The deflate data of "hi" from our own member, behind headers that carry extra fields.
    const std::string ours = Compress("hi");
    // Our members have no optional fields, so byte 10 is where the deflate data starts; the 8-byte
    // trailer comes along with it.
    const std::string body = ours.substr(10);
    // Just the two magic bytes and the method. Each case adds the other seven: flags, four bytes
    // of time, extra flags and system.
    const std::string header(ours.data(), 3);
    struct Case {
        const char* name;
        std::string member;
    };
    // Flag 04 announces a field with a little-endian length before it, here 4 for "wxyz". Flag 18
    // is 10 and 08 together, a name and a comment, each ended by a zero. Flag 02 adds two bytes of
    // header checksum.
    const Case cases[] = {
        {"extra field of 4", header + std::string("\x04\0\0\0\0\0\x03", 7) + std::string("\x04\0wxyz", 6) + body},
        {"name and comment", header + std::string("\x18\0\0\0\0\0\x03", 7) + std::string("n.txt\0c\0", 8) + body},
        {"header checksum", header + std::string("\x02\0\0\0\0\0\x03", 7) + "\x12\x34" + body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decompress(c.member), "hi");
    }
}

TEST(Gzip, DamagedMembersFailWithoutOutput)
{
    const std::string good = Compress(std::string(5000, 'q') + "tail");
    // Counted from the end, the trailer is the checksum at 8 to 5 and the length at 4 to 1, low
    // bytes first. Flipping the bit at 4 turns the length 5004 into 5005.
    auto flipped = [&](size_t fromEnd) {
        std::string member = good;
        member[member.size() - fromEnd] ^= 0x01;
        return member;
    };
    // A member whose trailer claims 4 GiB, around a tiny stream.
    std::string bomb = Compress("x");
    bomb.replace(bomb.size() - 4, 4, "\xFF\xFF\xFF\xFF");
    struct Case {
        const char* name;
        std::string member;
    };
    // Six bytes of FF after the header make the first block claim type 3, which deflate reserves,
    // so that stream fails at its start. The flipped trailer bytes leave the stream whole and show
    // only when the inflated data is compared with them.
    const Case cases[] = {
        {"checksum byte", flipped(8)},
        {"length byte", flipped(4)},
        {"truncated stream", good.substr(0, 20) + good.substr(good.size() - 8)},
        {"truncated trailer", good.substr(0, good.size() - 3)},
        {"bytes between stream and trailer", good.substr(0, good.size() - 8) + "!!" + good.substr(good.size() - 8)},
        {"stream bytes damaged", good.substr(0, 10) + std::string(6, '\xFF') + good.substr(16)},
        {"claimed length", bomb},
        {"header only", good.substr(0, 10)},
        {"name without end", good.substr(0, 3) + std::string("\x08\0\0\0\0\0\x03", 7) + "name"},
        {"not gzip", "PK\x03\x04 something longer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decompress(c.member), "<fails>");
    }
}

TEST(Gzip, MembersInSeriesGiveTheirContentsInOrder)
{
    ScratchFolder folder;
    // The first member's content is far longer than the last trailer's length, the inflater's
    // first guess, so the output grows while the first member inflates.
    const std::string first = std::string(20000, 'q') + "first member\n", second = "second member\n";
    WriteWithStdio(folder / "first", first);
    WriteWithStdio(folder / "second", second);
    const std::string system = CommandOutput("gzip -c -n < " + ShellQuote(folder / "first")) +
                               CommandOutput("gzip -c -N " + ShellQuote(folder / "second"));
    WriteWithStdio(folder / "both.gz", system);
    // The system's own gzip must read the series first; otherwise a failure below could come from
    // the input.
    ASSERT_EQ(CommandOutput("gzip -dc < " + ShellQuote(folder / "both.gz")), first + second);
    EXPECT_EQ(Decompress(system), first + second);

    const std::string ab = Compress("a") + Compress("b");
    std::string reserved = Compress("b");
    // Byte 3 holds the flags, and 20 is the lowest of the three bits that the format reserves.
    reserved[3] = '\x20';
    struct Case {
        const char* name;
        std::string members;
        std::string bytes;
    };
    // A bad later member fails the whole series, even though the first inflated correctly. Zeros
    // are accepted after the last member when they run to the end, but not between two members.
    // The flipped byte is cast back to char because the exclusive or gives an int, which cannot be
    // joined to a string.
    const Case cases[] = {
        {"three of ours", Compress("one,") + Compress("") + Compress("three"), "one,three"},
        {"two empty", Compress("") + Compress(""), ""},
        {"second checksum byte", ab.substr(0, ab.size() - 8) + char(ab[ab.size() - 8] ^ 1) + ab.substr(ab.size() - 7),
         "<fails>"},
        {"second truncated", ab.substr(0, ab.size() - 3), "<fails>"},
        {"trailing garbage", Compress("a") + "garbage after the member", "<fails>"},
        {"zero padding", Compress("a") + std::string(20, '\0'), "a"},
        {"zeros before a member", Compress("a") + std::string(4, '\0') + Compress("b"), "<fails>"},
        {"second with a reserved flag", Compress("a") + reserved, "<fails>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decompress(c.members), c.bytes);
    }
}

// A member of a few hundred kilobytes may inflate to gigabytes; output the host has not the memory
// for fails the decompression before it is taken, and the same member inflates on a host that has.
TEST(Gzip, OutputBeyondTheHostsMemoryFails)
{
    const std::string member = CommandOutput("head -c 200000000 /dev/zero | gzip -c -n");
    ASSERT_LT(member.size(), 1000000u);
    // The limited run, with room for 64 MiB, must come first: the peak that getrusage reports does
    // not go down, so after the full run the difference would hide any growth. With 0 the member
    // is expected to inflate in full.
    for (uint64_t room : {uint64_t(64) << 20, uint64_t(0)}) {
        SCOPED_TRACE(room);
        system_test::ScopedHostMemoryRoom scoped(room);
        struct rusage before, after;
        ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
        ZRAutoRef<ZRDataRef> data;
        const bool inflated = ZRGzipDecompress(Data(member).Get(), data.Out());
        ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
        EXPECT_EQ(ZRErrorIsPending(), !inflated);
        // The expected error of the limited run is cleared so that the next turn starts with none
        // pending.
        ZRErrorReset();
        if (room != 0) {
            EXPECT_FALSE(inflated);
            // Growing up to the room may copy it once; the 200 MB are never taken.
            EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 150L * 1024);  // kilobytes
        } else {
            ASSERT_TRUE(inflated);
            EXPECT_EQ(ZRDataGetLength(data.Get()), 200000000u);
        }
    }
}

TEST(Gzip, RecognisesMembersByTheirFirstBytes)
{
    struct Case {
        std::string bytes;
        bool compressed;
    };
    // A header needs 10 bytes, so 9 good ones are refused. The flags 1F are the five defined bits
    // together and are accepted; 20 is the first reserved one. The method must be 08, deflate.
    const Case cases[] = {
        {std::string("\x1F\x8B\x08\x1F\0\0\0\0\0\0", 10), true},
        {std::string("\x1F\x8B\x08\x20\0\0\0\0\0\0", 10), false},
        {std::string("\x1F\x8B\x08\0\0\0\0\0\0", 9), false},
        {std::string("\x1F\x8B\x07\0\0\0\0\0\0\0", 10), false},
        {"plain text, long enough", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes");
        EXPECT_EQ(ZRGzipIsCompressed(Data(c.bytes).Get()), c.compressed);
    }
}

TEST(URLCoding, EncodesAndDecodes)
{
    struct Case {
        const char* text;  // UTF-8
        bool native;
        const char* coded;
    };
    // The native form codes a character as one byte, so the e with an accent is %E9, while the
    // UTF-8 form gives %C3%A9. A line feed is sent as CR LF and comes back as one line feed.
    // Decoding must use the same form as encoding, or those two bytes would be read as two
    // characters.
    const Case cases[] = {
        {"a b&c", true, "a+b%26c"},
        {"a\nb", true, "a%0D%0Ab"},
        {"\xC3\xA9", true, "%E9"},
        {"\xC3\xA9", false, "%C3%A9"},
        {"\xE2\x82\xAC", true, "%80"},
        {"*-._~/", true, "*-._%7E%2F"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZRAutoRef<ZRStringRef> coded, decoded;
        ASSERT_TRUE(ZRFiltersURLEncodeBytes(Text(c.text).Get(), c.native, coded.Out()));
        EXPECT_EQ(Utf8(coded.Get()), c.coded);
        ASSERT_TRUE(ZRFiltersURLDecodeBytes(coded.Get(), c.native, decoded.Out()));
        EXPECT_EQ(Utf8(decoded.Get()), c.text);
    }
}

TEST(URLCoding, DecodingReadsNothingPastTheText)
{
    struct Case {
        std::string coded;
        std::string text;  // UTF-8
    };
    // A percent sign needs two characters after it to count as an escape; with fewer it stays as
    // text, as in "x%4". Two that are not hex digits give a zero byte, which is why that row
    // states its length of 2. An escaped plus stays a plus, while a bare one becomes a space.
    const Case cases[] = {
        {"a+b%26c", "a b&c"},
        {"%41%2b", "A+"},
        {"%0D%0A", "\n"},
        {"a\r\nb\rc", "a\nb\nc"},
        {"x%zz", std::string("x\0", 2)},
        {"x%4", "x%4"},
        {"x%", "x%"},
        {"%", "%"},
        {"%c3%a9", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coded);
        ZRAutoRef<ZRStringRef> decoded;
        ASSERT_TRUE(ZRURLDecode(Native(c.coded).Get(), decoded.Out()));
        EXPECT_EQ(Utf8(decoded.Get()), c.text);
    }
}

}  // namespace
