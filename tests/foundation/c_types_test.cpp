// The builtin C types: range checks of exports (NaN included) and imports, promotion, hashes,
// descriptions and the sizes the host ABI gives C's own types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"

namespace {

// Boxes a double in a new number. The holder comes back by value, so Real(x).Get() lends the raw
// reference until the end of the statement that contains it, long enough for one export call but
// not for keeping.
ZRAutoRef<ZRNumberRef> Real(double value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithReal(value, number.Out()));
    return number;
}

// The tests call a type's operations straight through this table of function pointers. The import
// and export entries take the descriptor itself as first argument, hence the repeated name in the
// calls below.
const ZRForeignTypeDescriptor* DescriptorOf(ZRTypeInfoRef type)
{
    return ZRForeignTypeInfoGetDescriptor(type);
}

// Copies the characters into a std::string, so that the text stays usable after the error that
// lent them has been released.
std::string MessageOf(ZRErrorRef error)
{
    return ZRStringGetCString(ZRErrorGetMessage(error));
}

// Each row exports one number into raw bytes. A success is read back with the same descriptor's
// importValue, so the comparison covers the round trip; a failure must raise the export error and
// leave the bytes alone.
TEST(CTypes, ExportChecksTheRange)
{
    // 2^53 ends the run of integers a double holds without gaps, and both 64-bit types use it as
    // their limit. The rows just above it take 2^53 + 2, because 2^53 + 1 is no double and would
    // round back to the accepted 2^53.
    constexpr double kTwo53 = 9007199254740992.0;
    struct Case {
        const char* what;
        ZRTypeInfoRef type;
        double value;
        bool exported;
        // Read only in rows that are exported; the refused rows carry a 0 there.
        int64_t stored;  // as the C type's value, widened
    };
    // The fraction is dropped toward zero, but the lower bound is held against the value before
    // that. So 127.9 gives 127 and 65535.5 gives 65535, while -128.7 and -0.5 are refused although
    // cutting them would give -128 and 0. An integer type thus takes values from its minimum up
    // to, but not including, its maximum plus one: 127.9 fits sint8, 128 does not.
    const Case cases[] = {
        {"127.9 into sint8", kZRSInt8TypeInfo, 127.9, true, 127},
        {"128 into sint8", kZRSInt8TypeInfo, 128, false, 0},
        {"-128 into sint8", kZRSInt8TypeInfo, -128, true, -128},
        {"-128.7 into sint8", kZRSInt8TypeInfo, -128.7, false, 0},
        {"65535.5 into uint16", kZRUInt16TypeInfo, 65535.5, true, 65535},
        {"-129 into sint8", kZRSInt8TypeInfo, -129, false, 0},
        {"-0.5 into uint8", kZRUInt8TypeInfo, -0.5, false, 0},
        {"0.5 into uint8", kZRUInt8TypeInfo, 0.5, true, 0},
        {"255 into uint8", kZRUInt8TypeInfo, 255, true, 255},
        {"65536 into uint16", kZRUInt16TypeInfo, 65536, false, 0},
        {"-32768 into sint16", kZRSInt16TypeInfo, -32768, true, -32768},
        {"4294967295 into uint32", kZRUInt32TypeInfo, 4294967295.0, true, 4294967295LL},
        {"2^31 into sint32", kZRSInt32TypeInfo, 2147483648.0, false, 0},
        {"2^53 into sint64", kZRSInt64TypeInfo, kTwo53, true, int64_t(kTwo53)},
        {"2^53 + 2 into sint64", kZRSInt64TypeInfo, kTwo53 + 2, false, 0},
        {"-2^53 into sint64", kZRSInt64TypeInfo, -kTwo53, true, -int64_t(kTwo53)},
        {"2^53 + 2 into uint64", kZRUInt64TypeInfo, kTwo53 + 2, false, 0},
        {"-1 into uint64", kZRUInt64TypeInfo, -1, false, 0},
        {"NaN into sint32", kZRSInt32TypeInfo, std::nan(""), false, 0},
        {"NaN into sint64", kZRSInt64TypeInfo, std::nan(""), false, 0},
        {"infinity into uint64", kZRUInt64TypeInfo, HUGE_VAL, false, 0},
        {"-5 into C long", kZRCSLongTypeInfo, -5, true, -5},
        {"3e9 into C unsigned long", kZRCULongTypeInfo, 3e9, true, 3000000000LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ZRForeignTypeDescriptor* descriptor = DescriptorOf(c.type);
        // Eight bytes hold the widest type in the table. The fill gives a known pattern, so a
        // refused export that wrote its first byte would show.
        uint8_t contents[8];
        std::memset(contents, 0xAB, sizeof contents);
        // With false for release the export only borrows the number; the temporary holder gives it
        // up when the statement ends.
        bool exported = descriptor->exportValue(descriptor, Real(c.value).Get(), false, contents);
        EXPECT_EQ(exported, c.exported);
        if (!exported) {
            // The error is taken in the row that raised it, so that it isn't still pending when
            // the next row runs.
            ZRAutoRef<ZRErrorRef> error;
            ASSERT_TRUE(ZRErrorCatch(error.Out()));
            EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRForeignExportErrorTypeInfo);
            std::string message = MessageOf(error.Get());
            // The text searched for stops right after the module prefix, so one check serves the
            // different types in the table.
            EXPECT_NE(message.find("error exporting foreign '<type: __builtin__."), std::string::npos) << message;
            // NaN lies on neither side of the range, so its rows ask only for the common start of
            // the message. Infinity does count as an overflow.
            if (!std::isnan(c.value)) {
                EXPECT_NE(message.find("numeric overflow"), std::string::npos) << message;
            }
            EXPECT_EQ(contents[0], 0xAB);  // nothing written
            continue;
        }
        ZRAutoRef<ZRValueRef> back;
        ASSERT_TRUE(descriptor->importValue(descriptor, contents, false, back.Out()));
        // The stored values stay within 2^53 on both sides, so turning them into double is exact.
        // The number read back from the 127.9 row must equal 127.0.
        EXPECT_EQ(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(back.Get())), double(c.stored));
    }
}

TEST(CTypes, ExportOfOtherKindsAndFloats)
{
    const ZRForeignTypeDescriptor* sint32 = DescriptorOf(kZRSInt32TypeInfo);
    int32_t value = 7;
    // A string isn't parsed, even when it spells a number. The call must fail with an error
    // pending and leave the 7 in place.
    EXPECT_FALSE(sint32->exportValue(sint32, ZRSTR("12"), false, &value));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(value, 7);

    const ZRForeignTypeDescriptor* boolean = DescriptorOf(kZRBoolTypeInfo);
    // Starting at 9, neither of the two bytes a bool export produces here, shows that the 1 was
    // really written.
    uint8_t flag = 9;
    ASSERT_TRUE(boolean->exportValue(boolean, kZRTrue, false, &flag));
    EXPECT_EQ(flag, 1);
    // Null exports as false instead of being refused. The flag holds 1 from the step before, so
    // the 0 must come from this call.
    ASSERT_TRUE(boolean->exportValue(boolean, kZRNull, false, &flag));
    EXPECT_EQ(flag, 0);

    const ZRForeignTypeDescriptor* single = DescriptorOf(kZRFloatTypeInfo);
    float narrowed = 0;
    // Unlike the integer types, float has no overflow error: 1e300 lies far beyond its largest
    // finite value of about 3.4e38, and the export succeeds with infinity.
    ASSERT_TRUE(single->exportValue(single, Real(1e300).Get(), false, &narrowed));
    EXPECT_EQ(narrowed, std::numeric_limits<float>::infinity());
    ASSERT_TRUE(single->exportValue(single, Real(-0.25).Get(), false, &narrowed));
    // A quarter is a power of two, so it survives the narrowing exactly and can be compared with
    // ==.
    EXPECT_EQ(narrowed, -0.25f);

    // With release, a successful export takes over the caller's reference.
    ZRNumberRef number = Real(3).Take();
    // Take has emptied the temporary holder, so nothing else releases this number. Passing true
    // with a reference that a holder still owns would release it twice.
    ASSERT_TRUE(sint32->exportValue(sint32, number, true, &value));
    EXPECT_EQ(value, 3);
}

// The opposite direction: raw bytes become numbers, and a 64-bit value that a double can't be
// trusted to hold exactly must be refused, not rounded.
TEST(CTypes, ImportOf64BitIntegers)
{
    constexpr int64_t kTwo53 = int64_t(1) << 53;
    struct Case {
        const char* what;
        ZRTypeInfoRef type;
        // Holds the C value's bit pattern. The uint32 rows read just the first four of its bytes,
        // which are the low ones on a little-endian host.
        uint64_t bits;
        bool imported;
        // Whether the number is kept as a real or as an integer. The rows put the border at 2^31:
        // -2^31 and 5 stay integers, 2^31 and 4294967295 become reals, whichever C type they came
        // from.
        bool real;
        double value;
    };
    // As a double, 2^53 + 1 would turn into 2^53, so it is an overflow for the signed and the
    // unsigned type alike, and so is -2^53 - 1.
    const Case cases[] = {
        {"sint64 2^31", kZRSInt64TypeInfo, uint64_t(int64_t(1) << 31), true, true, 2147483648.0},
        {"sint64 -2^31", kZRSInt64TypeInfo, uint64_t(-(int64_t(1) << 31)), true, false, -2147483648.0},
        {"sint64 2^53", kZRSInt64TypeInfo, uint64_t(kTwo53), true, true, double(kTwo53)},
        {"sint64 2^53 + 1", kZRSInt64TypeInfo, uint64_t(kTwo53 + 1), false, false, 0},
        {"sint64 -2^53 - 1", kZRSInt64TypeInfo, uint64_t(-kTwo53 - 1), false, false, 0},
        {"uint64 2^32 - 1", kZRUInt64TypeInfo, 4294967295u, true, true, 4294967295.0},
        {"uint64 2^53 + 1", kZRUInt64TypeInfo, uint64_t(kTwo53 + 1), false, false, 0},
        {"uint32 4294967295", kZRUInt32TypeInfo, 4294967295u, true, true, 4294967295.0},
        {"uint32 5", kZRUInt32TypeInfo, 5, true, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ZRForeignTypeDescriptor* descriptor = DescriptorOf(c.type);
        ZRAutoRef<ZRValueRef> value;
        uint64_t bits = c.bits;
        EXPECT_EQ(descriptor->importValue(descriptor, &bits, false, value.Out()), c.imported);
        if (!c.imported) {
            ZRAutoRef<ZRErrorRef> error;
            ASSERT_TRUE(ZRErrorCatch(error.Out()));
            EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRForeignImportErrorTypeInfo);
            EXPECT_NE(MessageOf(error.Get()).find("numeric overflow"), std::string::npos);
            continue;
        }
        ZRNumberRef number = static_cast<ZRNumberRef>(value.Get());
        // The kind needs a check of its own, since fetching as real gives 5.0 for an integer 5 as
        // well.
        EXPECT_EQ(ZRNumberIsReal(number), c.real);
        EXPECT_EQ(ZRNumberFetchAsReal(number), c.value);
    }
}

// Promotion widens a value in place, so the caller's buffer must already have room for the
// promoted type, not only for the original one.
TEST(CTypes, Promotion)
{
    struct Case {
        const char* what;
        ZRTypeInfoRef type;
        ZRTypeInfoRef promoted;
        uint64_t before;  // the C value's bytes
        uint64_t after;
    };
    // Signed types extend the sign and unsigned ones fill with zeros: 0xFF becomes 0xFFFFFFFF as
    // sint8 but stays 0xFF as uint8. The C char row turns 0xFD into 0xFFFFFFFD, which expects
    // plain char to be signed on the host.
    const Case cases[] = {
        {"sint8 -1", kZRSInt8TypeInfo, kZRSInt32TypeInfo, 0xFF, 0xFFFFFFFF},
        {"uint8 255", kZRUInt8TypeInfo, kZRUInt32TypeInfo, 0xFF, 0xFF},
        {"bool 1", kZRBoolTypeInfo, kZRUInt32TypeInfo, 1, 1},
        {"sint16 -2", kZRSInt16TypeInfo, kZRSInt32TypeInfo, 0xFFFE, 0xFFFFFFFE},
        {"uint16 65535", kZRCUShortTypeInfo, kZRUInt32TypeInfo, 0xFFFF, 0xFFFF},
        {"c char -3", kZRCCharTypeInfo, kZRSInt32TypeInfo, 0xFD, 0xFFFFFFFD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ZRForeignTypeDescriptor* descriptor = DescriptorOf(c.type);
        EXPECT_EQ(descriptor->promotedType, c.promoted);
        uint64_t contents = c.before;
        descriptor->promote(&contents);
        // Compares eight bytes although the promoted integers have four, so a promotion that wrote
        // past its 32 bits would fail here.
        EXPECT_EQ(contents, c.after);
    }
    const ZRForeignTypeDescriptor* single = DescriptorOf(kZRFloatTypeInfo);
    EXPECT_EQ(single->promotedType, kZRDoubleTypeInfo);
    // The union gives the float the size and alignment of the double that replaces it in the same
    // memory.
    union {
        float f;
        double d;
    } widened = {1.5f};
    single->promote(&widened);
    EXPECT_EQ(widened.d, 1.5);
    // A type that needs no widening has the null type and no function, so a caller has to test
    // promote before calling it.
    EXPECT_EQ(DescriptorOf(kZRSInt32TypeInfo)->promotedType, kZRNullTypeInfo);
    EXPECT_EQ(DescriptorOf(kZRSInt32TypeInfo)->promote, nullptr);
}

TEST(CTypes, ValuesDescribeHashAndCompare)
{
    struct Case {
        ZRTypeInfoRef type;
        uint64_t contents;
        const char* description;
    };
    // The bytes are read at the type's own width: 0xFE is -2 in eight signed bits. A bool byte of
    // 2 is described as true, not as a number. The 5000000000 row needs a C unsigned long wider
    // than 32 bits.
    const Case cases[] = {
        {kZRBoolTypeInfo, 2, "<foreign bool true>"},
        {kZRCBoolTypeInfo, 0, "<foreign c bool false>"},
        {kZRSInt8TypeInfo, 0xFE, "<foreign 8-bit signed integer -2>"},
        {kZRUInt32TypeInfo, 4000000000u, "<foreign 32-bit unsigned integer 4000000000>"},
        {kZRSInt64TypeInfo, uint64_t(-7), "<foreign 64-bit signed integer -7>"},
        {kZRCULongTypeInfo, 5000000000u, "<foreign c unsigned long 5000000000>"},
        {kZRCCharTypeInfo, 'A', "<foreign c char 'A'>"},
        {kZRUIntSizeTypeInfo, 12, "<foreign unsigned size 12>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        uint64_t contents = c.contents;
        ZRAutoRef<ZRForeignValueRef> value;
        ASSERT_TRUE(ZRForeignValueCreate(c.type, &contents, value.Out()));
        ZRAutoRef<ZRStringRef> description;
        ASSERT_TRUE(ZRValueCopyDescription(value.Get(), description.Out()));
        EXPECT_STREQ(ZRStringGetCString(description.Get()), c.description);
    }

    int8_t minus3 = -3, plus3 = 3;
    ZRAutoRef<ZRForeignValueRef> a, b;
    ASSERT_TRUE(ZRForeignValueCreate(kZRSInt8TypeInfo, &minus3, a.Out()));
    ASSERT_TRUE(ZRForeignValueCreate(kZRSInt8TypeInfo, &plus3, b.Out()));
    // Values that differ only in sign share a hash here, so a hash match alone proves nothing and
    // equality has to tell -3 from 3.
    EXPECT_EQ(ZRValueHash(a.Get()), ZRValueHash(b.Get()));
    EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), b.Get()));

    // Doubles compare by value and not by bytes: 0.0 equals -0.0 although their sign bits differ,
    // and a NaN differs from another with the very same bytes.
    double zero = 0.0, negativeZero = -0.0, nan = std::nan("");
    ZRAutoRef<ZRForeignValueRef> z, nz, n1, n2;
    ASSERT_TRUE(ZRForeignValueCreate(kZRDoubleTypeInfo, &zero, z.Out()));
    ASSERT_TRUE(ZRForeignValueCreate(kZRDoubleTypeInfo, &negativeZero, nz.Out()));
    ASSERT_TRUE(ZRForeignValueCreate(kZRDoubleTypeInfo, &nan, n1.Out()));
    ASSERT_TRUE(ZRForeignValueCreate(kZRDoubleTypeInfo, &nan, n2.Out()));
    EXPECT_TRUE(ZRValueIsEqualTo(z.Get(), nz.Get()));
    EXPECT_FALSE(ZRValueIsEqualTo(n1.Get(), n2.Get()));
}

TEST(CTypes, NamesSizesAndDistinctTypes)
{
    // C's char and signed char are separate types, as in the language, even though they share a
    // layout code. Code that tells types apart can't go by layout.
    EXPECT_NE(ZRForeignCCharTypeInfo(), ZRForeignCSCharTypeInfo());
    EXPECT_EQ(DescriptorOf(kZRCCharTypeInfo)->layout[0], DescriptorOf(kZRCSCharTypeInfo)->layout[0]);
    EXPECT_EQ(ZRForeignSInt32TypeInfo(), kZRSInt32TypeInfo);
    EXPECT_EQ(ZRForeignPointerTypeInfo(), kZRPointerTypeInfo);

    struct Case {
        ZRTypeInfoRef type;
        const char* name;
        // Taken from the compiler's sizeof, so the expected sizes follow the host on which the
        // test is built.
        uint64_t size;
    };
    const Case cases[] = {
        {kZRCSLongTypeInfo, "__builtin__.cslong", sizeof(long)},
        {kZRCULongTypeInfo, "__builtin__.culong", sizeof(unsigned long)},
        {kZRCSIntTypeInfo, "__builtin__.csint", sizeof(int)},
        {kZRCSLongLongTypeInfo, "__builtin__.cslonglong", sizeof(long long)},
        {kZRUIntSizeTypeInfo, "__builtin__.uintsize", sizeof(size_t)},
        {kZRPointerTypeInfo, "__builtin__.pointer", sizeof(void*)},
        {kZRNaturalFloatTypeInfo, "__builtin__.naturalfloat", sizeof(double)},
        {kZRCBoolTypeInfo, "__builtin__.cbool", sizeof(bool)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(ZRStringGetCString(ZRNameGetString(ZRNamedTypeInfoGetName(c.type))), c.name);
        EXPECT_EQ(DescriptorOf(c.type)->size, c.size);
    }

    // The pointer has no bridge: null is its undefined value.
    const ZRForeignTypeDescriptor* pointer = DescriptorOf(kZRPointerTypeInfo);
    EXPECT_EQ(pointer->bridgeType, kZRNullTypeInfo);
    // Without a bridge type there is no import function either, so the entry must be tested before
    // it is called.
    EXPECT_EQ(pointer->importValue, nullptr);
    // The slot begins with its own address, which can't be null, so the null found afterwards was
    // put there by initialize.
    void* slot = &slot;
    ASSERT_TRUE(pointer->initialize(&slot));
    EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(pointer->defined(&slot));
}

}  // namespace
