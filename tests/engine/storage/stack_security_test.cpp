// The stack-security layer: text blocks and keyed object streams under a key and without one,
// pieces of a block undone at their own place, the legacy array's keyed mark, and the key in
// force set and cleared.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "io_test_support.h"
#include "storage/io_primitives.h"
#include "storage/keyed_object_stream.h"
#include "storage/stack_security.h"
#include "storage/value_serialiser.h"

using storage_test::Bytes;
using storage_test::Handle;
using storage_test::Reader;
using storage_test::Writer;
using storage_test::Written;

namespace {

// Puts a key in force for the scope; none for an empty text.
class WithKey {
public:
    // The local reference to the key data ends with the constructor while the key stays in force
    // until the destructor, so the security layer has to hold the key by itself.
    explicit WithKey(const std::string& key)
    {
        ZRAutoRef<ZRDataRef> data;
        EXPECT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(key.data()), uint32_t(key.size()),
                                          data.Out()));
        ZRStackSecuritySetKey(data.Get());
    }
    // This clears the key and does not bring back an earlier one. Scopes must therefore follow
    // each other: after a nested one ended, the outer scope would go on without its key.
    ~WithKey() { ZRStackSecuritySetKey(nullptr); }
};

bool Contains(const Bytes& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

std::string Text(ZRStringRef string)
{
    return ZRStringGetCString(string);
}

}  // namespace

TEST(StackSecurity, TextBlocksPassUnderAKeyAndPlainWithout)
{
    const std::string text = "on mouseUp\n  answer \"hidden\"\nend mouseUp\n" + std::string(600, 'z');
    for (const char* key : {"", "key one", "key two"}) {
        SCOPED_TRACE(key);
        Bytes written;
        {
            WithKey scope(key);
            EXPECT_EQ(ZRStackSecurityHasKey(), *key != '\0');
            Handle writer = Writer();
            ZRAutoRef<ZRStringRef> string;
            ASSERT_TRUE(ZRStringCreateWithCString(text.c_str(), string.Out()));
            // The same text is written in both forms, one after the other. The reads below must
            // pass the same flag and last argument in the same order, or they would take the wrong
            // number of bytes.
            ASSERT_EQ(ZRIOWriteString(string.Get(), writer.Get(), true, 0), kZRIOStatusNormal);
            ASSERT_EQ(ZRIOWriteString(string.Get(), writer.Get(), false, 4), kZRIOStatusNormal);
            written = Written(writer.Get());
        }
        // Lengths are kept; the text shows only without a key.
        EXPECT_EQ(Contains(written, "answer"), *key == '\0');
        {
            // The first scope has ended and taken its key with it, so reading depends on the key
            // being set anew and not on anything left over from the writing.
            WithKey scope(key);
            Handle reader = Reader(written);
            ZRAutoRef<ZRStringRef> unicode, native;
            ASSERT_EQ(ZRIOReadString(unicode.Out(), reader.Get(), true, 0), kZRIOStatusNormal);
            ASSERT_EQ(ZRIOReadString(native.Out(), reader.Get(), false, 4), kZRIOStatusNormal);
            EXPECT_EQ(Text(unicode.Get()), text);
            EXPECT_EQ(Text(native.Get()), text);
        }
        if (*key != '\0') {
            // Another key, or none, does not give the text back.
            WithKey other("wrong");
            Handle reader = Reader(written);
            ZRAutoRef<ZRStringRef> read;
            // Under the wrong key the bytes come out as arbitrary data, which may or may not still
            // read as a string. Both a failure and a different text are therefore accepted; only
            // getting the original text back is wrong.
            if (ZRIOReadString(read.Out(), reader.Get(), true, 0) == kZRIOStatusNormal) {
                EXPECT_NE(Text(read.Get()), text);
            }
        }
    }
    // The last scope has cleared its key, so none leaks into the tests that follow.
    EXPECT_FALSE(ZRStackSecurityHasKey());
}

TEST(StackSecurity, TheTransformIsItsOwnInverseAndWorksInPieces)
{
    ZRAutoRef<ZRDataRef> key;
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("k"), 1, key.Out()));
    Bytes plain(1000);
    // The product wraps at 256, so index 37 gives 259 - 256 = 3. Since 7 is odd, every byte value
    // turns up within the first 256 bytes.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i * 7);
    Bytes whole(plain.size());
    // The second argument is the offset of the first byte within its block. The result depends on
    // it, so a caller that works in pieces must pass each piece's own offset.
    ZRStackSecurityTransform(key.Get(), 0, plain.data(), whole.data(), plain.size());
    EXPECT_NE(whole, plain);
    // Pieces of any size at their offsets give the same bytes as the whole, so a writer that
    // flushes in pieces and a reader that fills in other pieces agree.
    for (size_t piece : {1u, 31u, 32u, 33u, 500u}) {
        SCOPED_TRACE(piece);
        Bytes pieces(plain.size());
        for (size_t at = 0; at < plain.size(); at += piece)
            ZRStackSecurityTransform(key.Get(), at, plain.data() + at, pieces.data() + at,
                                     std::min(piece, plain.size() - at));
        EXPECT_EQ(pieces, whole);
    }
    Bytes back(plain.size());
    // Coding and decoding are the same call: the coded bytes go in with the same key and offset,
    // and the plain ones come out.
    ZRStackSecurityTransform(key.Get(), 0, whole.data(), back.data(), whole.size());
    EXPECT_EQ(back, plain);
    // Without a key the default key is used: still a transform, still its own inverse.
    Bytes fixed(plain.size());
    ZRStackSecurityTransform(nullptr, 0, plain.data(), fixed.data(), plain.size());
    EXPECT_NE(fixed, plain);
    EXPECT_NE(fixed, whole);
}

TEST(StackSecurity, TheDefaultKeyComesFromTheSettingAndKeepsItsOldValue)
{
    // The text is 46 bytes long, so each expected value below has 92 hex digits.
    const std::string plain = "secret password and more than thirty-two bytes";
    // The bytes the built-in key always gave: stored files and coded texts depend on them.
    const std::string builtIn =
        "2f46060e9c2e23e4601b1f52fe50673e393fa7c71385cae2f2f31e6d1cae038f2ea3fbd445f3dcfa32d7b30dcab3";
    const std::string another =
        "34d5e92d2553100869eb0ae1f111eb42424ec1ac3fee00c666870c2330185c434d88cd4e0686f7048625a41747c6";
    struct Case {
        const char* setting;  // null: unset
        // The reference refers to one of the two strings above, which must outlive the table.
        const std::string& coded;
    };
    // The last row repeats the first after another key was set, which shows that unsetting the
    // variable really brings the built-in key back.
    const Case cases[] = {{nullptr, builtIn}, {"", builtIn}, {"another key", another}, {nullptr, builtIn}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.setting != nullptr ? test.setting : "(unset)");
        if (test.setting != nullptr)
            setenv("WEXMORAL_DEFAULT_KEY", test.setting, 1);
        else
            unsetenv("WEXMORAL_DEFAULT_KEY");
        // Setup runs again after each change of the variable and before the transform, so that the
        // new setting takes effect.
        ASSERT_TRUE(ZRStackSecuritySetup());
        Bytes coded(plain.size());
        ZRStackSecurityTransform(nullptr, 0, reinterpret_cast<const uint8_t*>(plain.data()), coded.data(),
                                 plain.size());
        std::string hex;
        for (uint8_t byte : coded) {
            // Two digits and the terminating zero that snprintf adds.
            char pair[3];
            snprintf(pair, sizeof pair, "%02x", byte);
            hex += pair;
        }
        EXPECT_EQ(hex, test.coded);
    }
    // A key in force is never replaced by the default.
    setenv("WEXMORAL_DEFAULT_KEY", "another key", 1);
    ASSERT_TRUE(ZRStackSecuritySetup());
    ZRAutoRef<ZRDataRef> key;
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("k"), 1, key.Out()));
    Bytes withSetting(plain.size()), without(plain.size());
    // Both runs use the same explicit key and plain text, and only the default behind them
    // changes. Equal results mean that the default has no part in them.
    ZRStackSecurityTransform(key.Get(), 0, reinterpret_cast<const uint8_t*>(plain.data()), withSetting.data(),
                             plain.size());
    // Besides preparing the second run, this leaves the variable unset and the built-in default in
    // place for later tests in the same process.
    unsetenv("WEXMORAL_DEFAULT_KEY");
    ASSERT_TRUE(ZRStackSecuritySetup());
    ZRStackSecurityTransform(key.Get(), 0, reinterpret_cast<const uint8_t*>(plain.data()), without.data(),
                             plain.size());
    EXPECT_EQ(withSetting, without);
}

TEST(StackSecurity, KeyedObjectStreamsCrossTheirBuffers)
{
    // Longer than two buffers, so that reads and writes are split differently.
    std::string text(2 * kZRObjectStreamBufferSize + 123, 'q');
    // The letters repeat every 26 bytes, which does not divide a buffer of 16384 bytes: 16384 =
    // 630 * 26 + 4. A buffer that is lost or doubled would shift the letters by four and be
    // noticed, where a text of one repeated letter would hide it.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char('a' + i % 26);
    for (const char* key : {"", "stream key"}) {
        SCOPED_TRACE(key);
        WithKey scope(key);
        Handle writer = Writer();
        {
            ZREncryptingObjectOutputStream stream(writer.Get());
            ASSERT_TRUE(stream.Valid());
            // The four-byte word in front moves the text off the buffer boundaries, so the long
            // write has to be split inside the text.
            ASSERT_EQ(stream.WriteUInt32(0xA1B2C3D4), kZRIOStatusNormal);
            ASSERT_EQ(stream.Write(text.data(), uint32_t(text.size())), kZRIOStatusNormal);
            ASSERT_EQ(stream.WriteUInt8(0), kZRIOStatusNormal);
            ASSERT_EQ(stream.Flush(true), kZRIOStatusNormal);
        }
        Bytes written = Written(writer.Get());
        // Coding adds no bytes, so a block's length can be worked out without regard to the key: 4
        // for the word, the text, and 1 for the closing byte.
        ASSERT_EQ(written.size(), 4 + text.size() + 1);
        EXPECT_EQ(Contains(written, text.substr(0, 40)), *key == '\0');

        Handle reader = Reader(written);
        ZRDecryptingObjectInputStream stream(reader.Get(), uint32_t(written.size()), false);
        uint32_t word = 0;
        ASSERT_EQ(stream.ReadUInt32(&word), kZRIOStatusNormal);
        EXPECT_EQ(word, 0xA1B2C3D4u);
        std::string read(text.size(), '\0');
        // This single read spans several refills. Each refill has to be undone at its own offset
        // in the block, or the text would turn wrong after the first buffer.
        ASSERT_EQ(stream.Read(read.data(), uint32_t(read.size())), kZRIOStatusNormal);
        EXPECT_EQ(read, text);
        uint8_t end = 1;
        ASSERT_EQ(stream.ReadUInt8(&end), kZRIOStatusNormal);
        EXPECT_EQ(end, 0);
        // The end of the block is reported in the same way with a key as without one.
        EXPECT_EQ(stream.ReadUInt8(&end), kZRIOStatusEOF);
    }
}

TEST(StackSecurity, LegacyArraysAreUndoneOnlyWhenTheirWriterHadAKey)
{
    ZRAutoRef<ZRArrayRef> array;
    ASSERT_TRUE(ZRArrayCreateMutable(array.Out()));
    ZRAutoRef<ZRStringRef> value;
    ASSERT_TRUE(ZRStringCreateWithCString("plain value", value.Out()));
    ASSERT_TRUE(ZRArrayStoreValue(array.Get(), true, ZRNAME("name"), value.Get()));
    for (const char* key : {"", "array key"}) {
        SCOPED_TRACE(key);
        Bytes written;
        {
            WithKey scope(key);
            Handle writer = Writer();
            ASSERT_EQ(ZRArraySaveLegacy(array.Get(), writer.Get()), kZRIOStatusNormal);
            written = Written(writer.Get());
        }
        EXPECT_EQ(Contains(written, "plain value"), *key == '\0');
        // The scope used for saving has cleared its key, so the same key is set again for loading.
        WithKey scope(key);
        // Both settings are tried on both kinds of array: a coded one must be undone although the
        // flag is false, and a plain one must be left alone although the flag is true.
        for (bool decode : {true, false}) {
            // The mark in the header decides; the flag the caller had comes back afterwards.
            ZRStackSecuritySetDecodeFlag(decode);
            Handle reader = Reader(written);
            ZRAutoRef<ZRArrayRef> read;
            ASSERT_TRUE(ZRArrayCreateMutable(read.Out()));
            ASSERT_EQ(ZRArrayLoadLegacy(read.Get(), reader.Get()), kZRIOStatusNormal);
            // The fetched value is held by a plain pointer and not released here, so it is used
            // only while the array it came from is alive.
            ZRValueRef stored = nullptr;
            ASSERT_TRUE(ZRArrayFetchValue(read.Get(), true, ZRNAME("name"), &stored));
            EXPECT_EQ(Text(static_cast<ZRStringRef>(stored)), "plain value");
            EXPECT_EQ(ZRStackSecurityGetDecodeFlag(), decode);
        }
        // The loop ends with the flag false, and the flag outlives the test, so it is set to true
        // again for whatever runs next.
        ZRStackSecuritySetDecodeFlag(true);
    }
}
