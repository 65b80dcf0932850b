// Stack-file headers: version characters, clamping, the legacy text header and its marker search,
// and the prologue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "io_test_support.h"
#include "storage/stack_file.h"

using storage_test::Bytes;
using storage_test::Handle;

namespace {

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A legacy header whose marker line starts after prefix, padded with zeros to 255 bytes.
Bytes LegacyHeader(const std::string& prefix, const char* version = "2.4")
{
    std::string text = prefix + "# Fenwarra " + version + " stack\n";
    Bytes bytes = Text(text);
    // The resize cuts as well as pads: with a prefix of 251 bytes only the first four bytes of the
    // marker line are left, which gives a header whose marker lies out of reach.
    bytes.resize(kZRStackFileLegacyHeaderLength, 0);
    return bytes;
}

}  // namespace

TEST(StackFileHeader, ParsesVersionCharacters)
{
    struct Case { const char* header; bool parses; uint32_t version; };
    // The four characters after the magic are digits worth 1000, 100, 10 and 1 each. Letters go on
    // after 9: Z counts 35 and a counts 36, so "2a00" is 2 * 1000 + 36 * 100 = 5600 and "Z000" is
    // 35000. Upper and lower case therefore differ, in the magic too, and a character outside this
    // set fails the whole header.
    static constexpr Case kCases[] = {
        {"WEXM8100", true, 8100}, {"WEXM2700", true, 2700}, {"WEXM2a00", true, 5600},
        {"WEXMZ000", true, 35000}, {"WEXM7-00", false, 0}, {"WEXN8100", false, 0}, {"wexm8100", false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.header);
        uint32_t version = 0;
        EXPECT_EQ(ZRStackFileHeaderParse(reinterpret_cast<const uint8_t*>(c.header), &version), c.parses);
        if (c.parses) {
            EXPECT_EQ(version, c.version);
        }
    }
}

TEST(StackFileHeader, ClampsAndEmits)
{
    struct Case { uint32_t asked; uint32_t clamped; const char* header; };
    // Clamping goes down to the nearest of 8100, 8000, 7000, 5500 and 2700, never up: 6999 becomes
    // 5500. A version below 2700 is kept as asked and has no eight-character header, so it gets
    // the legacy text.
    static constexpr Case kCases[] = {
        {9000, 8100, "WEXM8100"}, {8100, 8100, "WEXM8100"}, {8099, 8000, "WEXM8000"}, {7999, 7000, "WEXM7000"},
        {6999, 5500, "WEXM5500"}, {5499, 2700, "WEXM2700"}, {2700, 2700, "WEXM2700"}, {2699, 2699, nullptr},
        {2400, 2400, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(ZRStackFileVersionClamp(c.asked), c.clamped);
        // The length is known only after the call, so the buffer has room for the longer of the
        // two headers.
        uint8_t header[kZRStackFileLegacyHeaderLength];
        // The version is passed as asked and not clamped first, which shows that the emitter
        // clamps by itself: 9000 still gives "WEXM8100".
        uint32_t length = ZRStackFileHeaderEmit(c.asked, header);
        if (c.header != nullptr) {
            ASSERT_EQ(length, 8u);
            EXPECT_EQ(std::memcmp(header, c.header, 8), 0);
        } else {
            ASSERT_EQ(length, kZRStackFileLegacyHeaderLength);
            // The legacy text says 2.4 whichever version below 2700 was asked for, so 2699 reads
            // back as 2400. The text part ends with the line feed at 129, and zeros fill the rest.
            EXPECT_EQ(std::memcmp(header, "#!/bin/sh\n# Fenwarra 2.4 stack\n", 31), 0);
            EXPECT_EQ(header[129], '\n');
            for (uint32_t i = 130; i < length; ++i)
                ASSERT_EQ(header[i], 0) << i;
            // What is emitted reads back as the legacy version.
            Handle reader(Bytes(header, header + length));
            uint32_t version = 0;
            EXPECT_EQ(ZRStackFileReadHeader(reader.Get(), &version), kZRStackFileHeaderBinary);
            EXPECT_EQ(version, kZRStackFileVersionLegacy);
        }
    }
}

TEST(StackFileHeader, ReadsLegacyMarkerOnlyAfterBareLineFeed)
{
    Bytes shortFile = LegacyHeader("#!/bin/sh\n");
    // The marker is still there and well placed, but a file shorter than a whole legacy header
    // does not count as one.
    shortFile.resize(200);
    struct Case { const char* what; Bytes bytes; ZRStackFileHeaderKind kind; uint32_t version; };
    // A marker counts only directly after a line feed that has no carriage return before it. A
    // marker anywhere else, offset 0 included, means the file was altered on its way and is
    // reported as corrupted. With no marker in the first 255 bytes, or no digits in it, there is
    // no header at all. The version is worked out from the two digits: 1.3 gives 1 * 1000 + 3 *
    // 100 = 1300.
    const Case kCases[] = {
        {"bare line feed", LegacyHeader("#!/bin/sh\n"), kZRStackFileHeaderBinary, 2400},
        {"version 1.3", LegacyHeader("#!/bin/sh\n", "1.3"), kZRStackFileHeaderBinary, 1300},
        {"CR LF transfer", LegacyHeader("#!/bin/sh\r\n"), kZRStackFileHeaderCorrupted, 0},
        {"marker at offset 0", LegacyHeader(""), kZRStackFileHeaderCorrupted, 0},
        {"marker after a space", LegacyHeader("#!/bin/sh "), kZRStackFileHeaderCorrupted, 0},
        {"marker at offset 1", LegacyHeader("\n"), kZRStackFileHeaderBinary, 2400},
        {"under 255 bytes", shortFile, kZRStackFileHeaderNone, 0},
        {"no marker", Bytes(300, 'x'), kZRStackFileHeaderNone, 0},
        {"empty", Bytes(), kZRStackFileHeaderNone, 0},
        {"marker past 255 bytes", LegacyHeader(std::string(250, ' ') + "\n"), kZRStackFileHeaderNone, 0},
        {"digits missing", LegacyHeader("#!/bin/sh\n", "x.y"), kZRStackFileHeaderNone, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Handle reader(c.bytes);
        uint32_t version = 0;
        EXPECT_EQ(ZRStackFileReadHeader(reader.Get(), &version), c.kind);
        if (c.kind == kZRStackFileHeaderBinary) {
            EXPECT_EQ(version, c.version);
        }
    }
}

TEST(StackFileHeader, WritesAndReadsPrologue)
{
    ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(ZRStackFileWriteHeader(writer, 7000), kZRIOStatusNormal);
    void* buffer;
    uint64_t length;
    ASSERT_EQ(ZRIOHandleTakeBufferAndClose(writer, &buffer, &length), kZRIOStatusNormal);
    // Taking the buffer closes the writer and leaves the memory to the caller, so it is copied
    // before it is released.
    Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    ZRMemoryDeallocate(buffer);
    // Writing the header also writes a four-byte prologue after the eight version characters.
    EXPECT_EQ(bytes, (Bytes{'W', 'E', 'X', 'M', '7', '0', '0', '0', 0, 2, 0, 0}));

    struct Case { Bytes prologue; ZRIOStatus status; bool translate; };
    // The first byte is the translate flag. In these rows the fourth byte counts the bytes that
    // follow: 3 is met by 'a', 'b' and 0, while 9 with one byte left fails, as does a prologue of
    // three bytes.
    const Case kCases[] = {
        {{0, 2, 0, 0}, kZRIOStatusNormal, false},
        {{1, 2, 0, 0}, kZRIOStatusNormal, true},
        {{0, 2, 0, 3, 'a', 'b', 0}, kZRIOStatusNormal, false},
        {{0, 2, 0}, kZRIOStatusError, false},
        {{0, 2, 0, 9, 'a'}, kZRIOStatusError, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.prologue.size());
        Handle reader(c.prologue);
        // Starting from the opposite value makes the check fail if a successful read leaves the
        // flag untouched.
        bool translate = !c.translate;
        // Only success or failure is compared, so a failing read may return any status other than
        // normal.
        EXPECT_EQ(ZRStackFileReadPrologue(reader.Get(), &translate) == kZRIOStatusNormal,
                  c.status == kZRIOStatusNormal);
        if (c.status == kZRIOStatusNormal) {
            EXPECT_EQ(translate, c.translate);
        }
    }
}
