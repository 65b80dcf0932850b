// Named digests against Python's hashlib, unique identifiers against Python's uuid module, and the
// byte tables of the filters against iconv.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system/system_test_support.h"
#include "library/digests.h"
#include "library/filters.h"
#include "library/network_interfaces.h"
#include "library/runtime_types.h"
#include "library/uuid.h"

namespace {

using system_test::Data;

using system_test::CommandOutput;
using system_test::ScratchFolder;
using system_test::ShellQuote;
using system_test::WriteWithStdio;

// Writes two lower-case digits per byte, the form Python's hexdigest prints, so the two can be
// compared as plain strings.
std::string Hex(ZRDataRef data)
{
    std::string text;
    // Two digits and the terminator that snprintf adds.
    char pair[3];
    for (uint32_t i = 0; i < ZRDataGetLength(data); ++i) {
        std::snprintf(pair, sizeof pair, "%02x", ZRDataGetBytePtr(data)[i]);
        text += pair;
    }
    return text;
}

// Checks with EXPECT because gtest's ASSERT macros return void and cannot be used in a function
// that returns a value. The returned holder owns the name; in a call such as Name(x).Get() the
// temporary lives until the full expression ends, which covers the call it is passed to.
ZRAutoRef<ZRNameRef> Name(const std::string& text)
{
    ZRAutoRef<ZRNameRef> name;
    EXPECT_TRUE(ZRNameCreateWithNativeChars(text.data(), uint32_t(text.size()), name.Out()));
    return name;
}

ZRAutoRef<ZRStringRef> Native(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

class Codecs : public testing::Test {
protected:
    // The error list is global, so it is emptied after each test; otherwise entries left by one
    // test could upset another that expects a count of zero.
    void TearDown() override { ZRErrorListClear(&ZRexecerrors); }
};

TEST_F(Codecs, MessageDigestsMatchHashlib)
{
    struct Algorithm {
        const char* name;
        const char* python;
    };
    // The first column mixes upper and lower case on purpose, since lookup ignores case. The
    // second holds hashlib's spelling, which has no hyphen in sha1 and an underscore in sha3_224.
    const Algorithm algorithms[] = {
        {"md5", "md5"},           {"sha-1", "sha1"},        {"sha-224", "sha224"},     {"SHA-256", "sha256"},
        {"sha-384", "sha384"},    {"Sha-512", "sha512"},    {"sha3-224", "sha3_224"}, {"sha3-256", "sha3_256"},
        {"SHA3-384", "sha3_384"}, {"sha3-512", "sha3_512"},
    };
    // The 1000-byte input spans several blocks of every algorithm listed, and the zero bytes ahead
    // of the x show that the length, not a terminator, decides where the data ends.
    const std::string inputs[] = {"", "abc", std::string(1000, '\xE9'), std::string(200, '\0') + "x"};
    // One run of Python prints every expected digest, input by input, algorithm by algorithm.
    ScratchFolder folder;
    std::string files, names;
    for (size_t i = 0; i < std::size(inputs); ++i) {
        WriteWithStdio(folder / std::to_string(i), inputs[i]);
        files += " " + ShellQuote(folder / std::to_string(i));
    }
    // Names go in double quotes because the whole Python program sits inside single quotes for the
    // shell.
    for (const Algorithm& a : algorithms)
        names += std::string(names.empty() ? "" : ",") + "\"" + a.python + "\"";
    // The program prints one digest per line, files outermost and algorithms innermost: 4 inputs
    // by 10 algorithms make 40 lines.
    std::istringstream expected(CommandOutput("python3 -c 'import hashlib,sys\nfor f in sys.argv[1:]:\n for a in [" +
                                              names + "]: print(hashlib.new(a, open(f,\"rb\").read()).hexdigest())' " +
                                              files));
    // These loops must nest in the same order as the Python ones, because each pass simply takes
    // the next line. If Python printed too little, the fresh line stays empty and the comparison
    // fails.
    for (const std::string& input : inputs)
        for (const Algorithm& a : algorithms) {
            SCOPED_TRACE(testing::Message() << a.name << " over " << input.size() << " bytes");
            ZRAutoRef<ZRDataRef> digest;
            ASSERT_TRUE(ZRMessageDigest(Data(input).Get(), Name(a.name).Get(), digest.Out()));
            std::string line;
            std::getline(expected, line);
            EXPECT_EQ(Hex(digest.Get()), line);
        }
}

TEST_F(Codecs, MessageDigestNamesAreNotTrimmedOrGuessed)
{
    // Apart from case, a name has to match exactly: neither a missing hyphen, an extra one nor a
    // space at either end is forgiven.
    for (const char* name : {"sha256", " md5", "md5 ", "sha1", "sha-3-256", "", "md2"}) {
        SCOPED_TRACE(name);
        ZRAutoRef<ZRDataRef> digest;
        EXPECT_FALSE(ZRMessageDigest(Data("abc").Get(), Name(name).Get(), digest.Out()));
        // The plain function reports an unknown name by its return value alone, without raising an
        // error. The Eval form below turns the same outcome into an error status on its context
        // and still adds nothing to the global list.
        EXPECT_FALSE(ZRErrorIsPending());
        ZRExecContext ctxt;
        ZRDigestEvalMessageDigest(ctxt, Data("abc").Get(), Name(name).Get(), digest.Out());
        EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusError);
        EXPECT_EQ(ZRexecerrors.GetCount(), 0);
    }
    ZRExecContext ctxt;
    ZRAutoRef<ZRDataRef> md5, sha1;
    // These two entry points fix the algorithm themselves and take no name.
    ZRDigestEvalMD5Digest(ctxt, kZREmptyData, md5.Out());
    ZRDigestEvalSHA1Digest(ctxt, kZREmptyData, sha1.Out());
    EXPECT_EQ(Hex(md5.Get()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Hex(sha1.Get()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST_F(Codecs, RandomUuidsCarryVersionAndVariant)
{
    std::string previous;
    for (int i = 0; i < 50; ++i) {
        ZRExecContext ctxt;
        // Starts as null so that the check after the call can tell whether a string was handed
        // back.
        ZRStringRef text = nullptr;
        ZRRuntimeEvalRandomUuid(ctxt, text);
        ASSERT_NE(text, nullptr);
        const std::string uuid = ZRStringGetCString(text);
        // The caller owns the returned string; it is released only once its characters have been
        // copied into uuid.
        ZRValueRelease(text);
        SCOPED_TRACE(uuid);
        ASSERT_EQ(uuid.size(), 36u);
        // Counting the hyphens, index 14 is the version digit, 4 for random identifiers. Index 19
        // carries the variant in its top two bits, binary 10, which leaves only 8, 9, a or b.
        EXPECT_EQ(uuid[14], '4');
        EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos);
        EXPECT_EQ(uuid.find_first_not_of("0123456789abcdef-"), std::string::npos);
        EXPECT_NE(uuid, previous);
        previous = uuid;
    }
}

TEST_F(Codecs, NameBasedUuidsMatchPython)
{
    // The first two namespaces differ in a single digit, and the last two are the extremes of all
    // zeros and all ones.
    const char* spaces[] = {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "6ba7b811-9dad-11d1-80b4-00c04fd430c8",
                            "00000000-0000-0000-0000-000000000000", "ffffffff-ffff-ffff-ffff-ffffffffffff"};
    const char* names[] = {"", "python.org", "http://example.com/a b", "x"};
    // Builds a flat list of namespace and name pairs, which Python walks two at a time. Quoting
    // also keeps the empty name as an argument of its own; if it vanished, all later pairs would
    // shift.
    std::string arguments;
    for (const char* space : spaces)
        for (const char* name : names)
            arguments.append(" ").append(ShellQuote(space)).append(" ").append(ShellQuote(name));
    std::istringstream expected(CommandOutput(
        "python3 -c 'import uuid,sys\na=sys.argv[1:]\nfor i in range(0,len(a),2):\n s=uuid.UUID(a[i]); "
        "print(uuid.uuid3(s,a[i+1])); print(uuid.uuid5(s,a[i+1]))'" +
        arguments));
    for (const char* space : spaces)
        for (const char* name : names)
            for (bool md5 : {true, false}) {
                SCOPED_TRACE(testing::Message() << space << " " << name << (md5 ? " md5" : " sha1"));
                ZRExecContext ctxt;
                ZRStringRef text = nullptr;
                ZRRuntimeMakeNameBasedUuid(ctxt, Native(space).Get(), Native(name).Get(), md5, text);
                ASSERT_NE(text, nullptr);
                std::string line;
                std::getline(expected, line);
                EXPECT_EQ(ZRStringGetCString(text), line);
                ZRValueRelease(text);
            }
}

TEST_F(Codecs, UuidTextParsesAndFormats)
{
    ZRUuid uuid;
    // Parsing accepts upper-case digits, while formatting always writes lower case.
    ASSERT_TRUE(ZRUuidParse("6BA7B810-9DAD-11D1-80B4-00C04FD430C8", &uuid));
    // Room for 36 characters and a terminator; the returned length leaves the terminator out.
    char text[37];
    EXPECT_EQ(ZRUuidFormat(uuid, text), 36u);
    EXPECT_STREQ(text, "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    uint8_t bytes[16];
    ZRUuidToBytes(uuid, bytes);
    // Bytes follow the order of the text, so the first pair of digits, 6B, is byte 0 and the last,
    // C8, is byte 15.
    EXPECT_EQ(bytes[0], 0x6B);
    EXPECT_EQ(bytes[15], 0xC8);
    ZRUuid back;
    ZRUuidFromBytes(bytes, &back);
    ZRUuidFormat(back, text);
    EXPECT_STREQ(text, "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    // One digit short, one too many, a hyphen one place late, a letter that is no hex digit, and a
    // plus sign, which a general number parser such as strtoul would accept.
    for (const char* bad : {"6ba7b810-9dad-11d1-80b4-00c04fd430c", "6ba7b810-9dad-11d1-80b4-00c04fd430c88",
                            "6ba7b8109-dad-11d1-80b4-00c04fd430c8", "6ba7b810-9dad-11d1-80b4-00c04fd430cx",
                            "+ba7b810-9dad-11d1-80b4-00c04fd430c8"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ZRUuidParse(bad, &uuid));
    }
}

TEST_F(Codecs, IsoToMacMatchesIconvOnTheSharedBytes)
{
    // The bytes both character sets share: everything but the 65 that each table maps by hand.
    const std::string unshared = std::string("\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1B\x1C\x1D\x1E\x1F") +
                                 "\xA4\xA6\xAD\xB2\xB3\xB9\xBC\xBD\xBE\xD0\xD7\xDD\xDE\xF0\xFD\xFE";
    std::string shared;
    // Bytes 80 to 9F make up 32 of the 65 left out and the list above the other 33, so 256 - 65 =
    // 191 remain, zero among them.
    for (int b = 0; b < 256; ++b)
        if ((b < 0x80 || b >= 0xA0) && unshared.find(char(b)) == std::string::npos)
            shared += char(b);
    ASSERT_EQ(shared.size(), 191u);
    ScratchFolder folder;
    WriteWithStdio(folder / "iso", shared);
    const std::string expected = CommandOutput("iconv -f ISO-8859-1 -t MACINTOSH < " + ShellQuote(folder / "iso"));

    ZRExecContext ctxt;
    ZRAutoRef<ZRDataRef> mac, iso;
    ZRFiltersEvalIsoToMac(ctxt, Data(shared).Get(), mac.Out());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(mac.Get())), ZRDataGetLength(mac.Get())),
              expected);
    ZRFiltersEvalMacToIso(ctxt, mac.Get(), iso.Out());
    const std::string back(reinterpret_cast<const char*>(ZRDataGetBytePtr(iso.Get())), ZRDataGetLength(iso.Get()));
    // Must hold before the loop, which indexes both strings by the same position.
    ASSERT_EQ(back.size(), shared.size());
    for (size_t i = 0; i < shared.size(); ++i) {
        // The control bytes 01-07, 0B and 0C are the only shared ones the tables do not bring back:
        // their Mac places belong to ISO characters that Mac OS Roman lacks.
        const uint8_t b = uint8_t(shared[i]);
        if ((b >= 0x01 && b <= 0x07) || b == 0x0B || b == 0x0C)
            continue;
        EXPECT_EQ(uint8_t(back[i]), b) << "byte " << int(b);
    }
}

}  // namespace

namespace {

TEST(NetworkInterfaces, ListsTheHostsIPv4AddressesButLoopback)
{
    ZRAutoRef<ZRStringRef> list;
    ASSERT_TRUE(ZRNetworkListAdapterAddresses(list.Out()));
    // Sets make the comparison independent of the order in which either side lists the addresses.
    std::set<std::string> ours;
    std::istringstream lines(ZRStringGetCString(list.Get()));
    for (std::string line; std::getline(lines, line);)
        ours.insert(line);
    // With -o each address takes one row, so the rows can be parsed singly. Error output is
    // discarded, so a missing program shows up as empty text and the test is skipped.
    const std::string listing = CommandOutput("ip -4 -o addr show 2>/dev/null");
    if (listing.empty())
        GTEST_SKIP() << "no ip program to compare with";
    std::set<std::string> expected;
    std::istringstream rows(listing);
    for (std::string row; std::getline(rows, row);) {
        const size_t at = row.find(" inet ");
        if (at == std::string::npos || row.find(" lo ") != std::string::npos)
            continue;
        const std::string address = row.substr(at + 6, row.find('/', at) - at - 6);
        // Loopback addresses may also sit on an interface not called lo, so they are dropped by
        // prefix as well.
        if (address.rfind("127.", 0) != 0)
            expected.insert(address);
    }
    EXPECT_EQ(ours, expected);
}

}  // namespace
