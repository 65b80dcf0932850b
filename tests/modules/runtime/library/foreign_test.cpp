/*
 * Tests three foreign string types, native, UTF-16 and UTF-8, through the function pointers in
 * their descriptors. Those functions take the descriptor itself and the address of a storage slot
 * that holds a buffer pointer. Export fills a slot from a string, import makes a string from it,
 * and copy, equal, hash, defined and finalize work on the slot directly. The fixture initializes
 * the module before a test and finalizes it after, so the type infos must be looked up inside the
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/foreign.h"
#include "foundation/memory.h"
#include "foundation/type_info.h"
#include "library_test_support.h"
#include "modules/standard_library.h"

namespace {

// The foreign module as linking leaves it: its three string types and its error type made.
class ForeignStrings : public testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs without
    // its types.
    void SetUp() override { ASSERT_TRUE(ZRForeignModuleInitialize()); }
    void TearDown() override { ZRForeignModuleFinalize(); }

    struct Type {
        const char* name;
        ZRTypeInfoRef info;
        // Bytes per code unit, which is also the size of the terminator.
        size_t unitSize;
    };
    // Built on each call rather than kept in a static table, because the type infos are only there
    // once SetUp has run.
    static std::vector<Type> Types()
    {
        return {{"native", ZRNativeCStringTypeInfo(), 1},
                {"UTF-16", ZRWStringTypeInfo(), 2},
                {"UTF-8", ZRUTF8StringTypeInfo(), 1}};
    }
    static const ZRForeignTypeDescriptor* Descriptor(ZRTypeInfoRef type)
    {
        return ZRForeignTypeInfoGetDescriptor(type);
    }
};

TEST_F(ForeignStrings, ExportAndImportRoundTrip)
{
    struct Case {
        std::string text;
        // The text expected back from the native type, which cannot hold every character.
        std::string nativeText;
    };
    // The native type keeps the accented letter but not the emoji. That lies outside the basic
    // plane and takes two UTF-16 units, so it comes back as two question marks.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\x01", "\x01"},
        {"h\xC3\xA9llo", "h\xC3\xA9llo"},
        {"smile \xF0\x9F\x98\x80", "smile ??"},
    };
    for (const Type& type : Types()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type.name) + ": " + c.text);
            const ZRForeignTypeDescriptor* descriptor = Descriptor(type.info);
            ZRAutoRef<ZRStringRef> text = Text(c.text);
            void* buffer = nullptr;
            ASSERT_TRUE(descriptor->exportValue(descriptor, text.Get(), false, &buffer));
            ASSERT_NE(buffer, nullptr);
            ZRValueRef imported = nullptr;
            // With false the import copies, so the buffer remains usable after the string is
            // released; the checks below still read it.
            ASSERT_TRUE(descriptor->importValue(descriptor, &buffer, false, &imported));
            const std::string& expected = type.info == ZRNativeCStringTypeInfo() ? c.nativeText : c.text;
            EXPECT_EQ(Utf8Of(static_cast<ZRStringRef>(imported)), expected);
            ZRValueRelease(imported);
            if (c.text.empty()) {
                EXPECT_EQ(static_cast<const char*>(buffer)[0], 0);
                // The check above sees only the first byte, so a two-byte terminator is read again
                // as a whole unit.
                if (type.unitSize == 2) {
                    EXPECT_EQ(static_cast<const char16_t*>(buffer)[0], 0);
                }
            }
            // Taking the buffer over leaves the storage empty, and the buffer goes with the string.
            ASSERT_TRUE(descriptor->importValue(descriptor, &buffer, true, &imported));
            EXPECT_EQ(buffer, nullptr);
            ZRValueRelease(imported);
            // The import took the buffer and left null in the slot, so this finalizes empty
            // storage.
            descriptor->finalize(&buffer);
        }
    }
}

TEST_F(ForeignStrings, U0000CannotBeExported)
{
    for (const Type& type : Types()) {
        // The lengths are given explicitly, since a string built from the pointer alone would stop
        // at the zero. The zero is tried both last and first.
        for (const std::u16string& units : {std::u16string(u"a\0", 2), std::u16string(u"\0b", 2)}) {
            SCOPED_TRACE(type.name);
            ZRAutoRef<ZRStringRef> text;
            ASSERT_TRUE(ZRStringCreateWithChars(units.data(), uint32_t(units.size()), text.Out()));
            void* buffer = nullptr;
            const ZRForeignTypeDescriptor* descriptor = Descriptor(type.info);
            EXPECT_FALSE(descriptor->exportValue(descriptor, text.Get(), true, &buffer));
            EXPECT_EQ(buffer, nullptr);
            ZRAutoRef<ZRErrorRef> error;
            ASSERT_TRUE(ZRErrorCatch(error.Out()));
            // The error has a type of its own, so callers can tell this case from other failures
            // without reading the message.
            EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRForeignNullInZStringErrorTypeInfo);
            EXPECT_EQ(Utf8Of(ZRErrorGetMessage(error.Get())),
                      "cannot export char U+0000 in nul-terminated string buffer");
            // Even when asked with true, a failed export must leave the caller's single reference
            // to the text alone.
            EXPECT_EQ(ZRValueGetRetainCount(text.Get()), 1u);
        }
    }
}

TEST_F(ForeignStrings, BuffersCompareByTextAndNullOnlyByStorage)
{
    for (const Type& type : Types()) {
        SCOPED_TRACE(type.name);
        const ZRForeignTypeDescriptor* descriptor = Descriptor(type.info);
        ZRAutoRef<ZRStringRef> text = Text("same");
        void* first = nullptr;
        void* second = nullptr;
        ASSERT_TRUE(descriptor->exportValue(descriptor, text.Get(), false, &first));
        ASSERT_TRUE(descriptor->copy(descriptor, &first, &second));
        // The copy has a buffer of its own, which is why both slots are finalized at the end.
        EXPECT_NE(first, second);
        bool equal = false;
        ASSERT_TRUE(descriptor->equal(descriptor, &first, &second, &equal));
        EXPECT_TRUE(equal);
        // The hashes start out different, so equality proves that both calls wrote them.
        uint32_t firstHash = 0, secondHash = 1;
        descriptor->hash(descriptor, &first, &firstHash);
        descriptor->hash(descriptor, &second, &secondHash);
        EXPECT_EQ(firstHash, secondHash);

        void* none = nullptr;
        void* otherNone = nullptr;
        // Starts as a non-null pointer, so the check shows that copying null really stores null.
        void* copied = &first;
        ASSERT_TRUE(descriptor->copy(descriptor, &none, &copied));
        EXPECT_EQ(copied, nullptr);
        EXPECT_FALSE(descriptor->defined(&none));
        EXPECT_TRUE(descriptor->defined(&first));
        // Two null slots are not equal although both hash to 0. Only a null slot compared with
        // itself is equal, so the address of the slot decides.
        descriptor->equal(descriptor, &none, &otherNone, &equal);
        EXPECT_FALSE(equal);
        descriptor->equal(descriptor, &none, &none, &equal);
        EXPECT_TRUE(equal);
        descriptor->equal(descriptor, &none, &first, &equal);
        EXPECT_FALSE(equal);
        uint32_t hash = 1;
        descriptor->hash(descriptor, &none, &hash);
        EXPECT_EQ(hash, 0u);
        descriptor->finalize(&first);
        descriptor->finalize(&second);
    }
}

TEST_F(ForeignStrings, BytesDecodeInTheTypesEncoding)
{
    // These two bytes are one character in UTF-8 but two in the native encoding. The buffer is a
    // local array, so it must be imported with false and never taken over.
    char bytes[] = "\xC3\xA9";
    void* buffer = bytes;
    ZRValueRef utf8 = nullptr;
    ZRValueRef native = nullptr;
    const ZRForeignTypeDescriptor* utf8Type = Descriptor(ZRUTF8StringTypeInfo());
    const ZRForeignTypeDescriptor* nativeType = Descriptor(ZRNativeCStringTypeInfo());
    ASSERT_TRUE(utf8Type->importValue(utf8Type, &buffer, false, &utf8));
    ASSERT_TRUE(nativeType->importValue(nativeType, &buffer, false, &native));
    EXPECT_EQ(ZRStringGetLength(static_cast<ZRStringRef>(utf8)), 1u);
    EXPECT_EQ(ZRStringGetLength(static_cast<ZRStringRef>(native)), 2u);
    ZRValueRelease(utf8);
    ZRValueRelease(native);

    // A null slot still imports successfully and gives the shared empty string.
    void* none = nullptr;
    ASSERT_TRUE(utf8Type->importValue(utf8Type, &none, false, &utf8));
    EXPECT_EQ(utf8, kZREmptyString);
    ZRValueRelease(utf8);
}

}  // namespace
