// Foreign values and aggregate types: structures laid out as libffi lays them out, import to and
// export from proper lists with their errors, foreign values' equality and description, and C
// arrays to and from proper lists.
#include <gtest/gtest.h>

#include <ffi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "support/allocation_faults.h"

namespace {

// Compiles a layout string, one letter per field, into an aggregate type. A refusal is recorded by
// EXPECT_TRUE, which does not stop the test, so the caller carries on with whatever reference is
// left in type.
ZRAutoRef<ZRTypeInfoRef> Aggregate(const char* layout)
{
    ZRAutoRef<ZRTypeInfoRef> type;
    EXPECT_TRUE(ZRAggregateTypeInfo(layout, type.Out()));
    return type;
}

ZRAutoRef<ZRNumberRef> Integer(int32_t value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithInteger(value, number.Out()));
    return number;
}

// The vector holds raw references, so the caller's own references must stay alive until the list
// has been made. Several tests pass ListOf(...).Get() straight to a call; that works because the
// temporary list lives until the end of the full expression.
ZRAutoRef<ZRProperListRef> ListOf(std::vector<ZRValueRef> values)
{
    ZRAutoRef<ZRProperListRef> list;
    EXPECT_TRUE(ZRProperListCreate(values.data(), uint32_t(values.size()), list.Out()));
    return list;
}

// Falls back to an empty string when no description was made, so that the std::string is not built
// from a missing ZRStringRef and the caller's comparison fails normally.
std::string Describe(ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRValueCopyDescription(value, text.Out()));
    return text ? ZRStringGetCString(text.Get()) : "";
}

// Checks each layout twice: its size against a structure that libffi measures here independently,
// then its export by reading every field back at the offset libffi reports.
TEST(Foreign, AggregatesAreLaidOutAsLibffiLaysThemOut)
{
    const char* layouts[] = {"aE", "Ea", "rn", "x", "abDjKnNr", "a", "Dq", "nnn", "cIeGrahN", "PaOd"};
    for (const char* layout : layouts) {
        SCOPED_TRACE(layout);
        ZRAutoRef<ZRTypeInfoRef> type;
        // The layout "x" is the one expected to be refused. The refusal is a plain false with no
        // pending error, which the check after the call holds for valid layouts too.
        bool valid = std::strchr(layout, 'x') == nullptr;
        EXPECT_EQ(ZRAggregateTypeInfo(layout, type.Out()), valid);
        EXPECT_FALSE(ZRErrorIsPending());
        if (!valid)
            continue;
        const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(type.Get());
        ffi_type* layoutType = static_cast<ffi_type*>(ZRForeignTypeInfoGetLayoutType(type.Get()));
        size_t count = std::strlen(layout);
        ASSERT_EQ(descriptor->layoutCount, count);
        EXPECT_EQ(descriptor->bridgeType, kZRProperListTypeInfo);
        EXPECT_EQ(descriptor->size, layoutType->size);

        // libffi's own placement of the same elements, and where the export writes each field.
        std::vector<size_t> offsets(count);
        // Size and alignment start at zero and are filled in by ffi_get_struct_offsets, so
        // structure.size means something only after that call.
        ffi_type structure = {};
        std::vector<ffi_type*> elements;
        // With a single field the layout type is the field's own ffi_type rather than a structure
        // around it, so it has no elements to read. Only longer layouts are taken apart.
        for (size_t i = 0; i < count; ++i)
            elements.push_back(count == 1 ? layoutType : layoutType->elements[i]);
        // libffi finds the end of a structure's elements by this null entry; without it the walk
        // would run past the vector.
        elements.push_back(nullptr);
        structure.type = FFI_TYPE_STRUCT;
        structure.elements = elements.data();
        ASSERT_EQ(ffi_get_struct_offsets(FFI_DEFAULT_ABI, &structure, offsets.data()), FFI_OK);
        EXPECT_EQ(descriptor->size, structure.size);

        // Owns the numbers while values holds only raw references to them. Growing the vector
        // moves the owning references but not the number objects, so the pointers already stored
        // in values stay good.
        std::vector<ZRAutoRef<ZRNumberRef>> numbers;
        std::vector<ZRValueRef> values;
        for (size_t i = 0; i < count; ++i) {
            // Field i gets i + 1, except that 'a' gets true and 'r' gets null. For "aE" the list
            // is [true, 2], and the bytes should hold 1 at offset 0 and 2 at offset 4.
            numbers.push_back(Integer(layout[i] == 'a' ? 1 : int32_t(i + 1)));
            values.push_back(layout[i] == 'a' ? ZRValueRef(kZRTrue) : ZRValueRef(numbers.back().Get()));
            if (layout[i] == 'r')
                values.back() = kZRNull;
        }
        std::vector<uint8_t> bytes(descriptor->size);
        ASSERT_TRUE(descriptor->exportValue(descriptor, ListOf(values).Get(), false, bytes.data()));
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(testing::Message() << "field " << i);
            uint8_t expected = layout[i] == 'a' ? 1 : layout[i] == 'r' ? 0 : uint8_t(i + 1);
            const uint8_t* field = bytes.data() + offsets[i];
            // Floating-point fields are compared whole because their first byte says little: 2.0f
            // is stored as 00 00 00 40, so a look at the low byte would find 0.
            if (layout[i] == 'n')
                EXPECT_EQ(*reinterpret_cast<const float*>(field), float(i + 1));
            else if (layout[i] == 'N' || layout[i] == 'q')
                EXPECT_EQ(*reinterpret_cast<const double*>(field), double(i + 1));
            else
                EXPECT_EQ(field[0], expected);  // little-endian: the low byte first
        }
    }
    // The sizes include the tail padding.
    EXPECT_EQ(ZRForeignTypeInfoGetDescriptor(Aggregate("aE").Get())->size, 8u);
    // Four bytes and one byte make 5, rounded up to 8 by the four-byte alignment, so that array
    // elements stay aligned.
    EXPECT_EQ(ZRForeignTypeInfoGetDescriptor(Aggregate("Ea").Get())->size, 8u);
    // A pointer and a float take 8 + 4 = 12 bytes where pointers have 64 bits, rounded up to 16 by
    // the pointer's alignment.
    EXPECT_EQ(ZRForeignTypeInfoGetDescriptor(Aggregate("rn").Get())->size, 16u);
}

TEST(Foreign, EachAggregateIsANewType)
{
    // Both types are alive at the comparison, so different addresses really mean two types and not
    // one address used again.
    ZRAutoRef<ZRTypeInfoRef> a = Aggregate("EE"), b = Aggregate("EE");
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_TRUE(ZRTypeInfoIsForeign(a.Get()));
    // rfind with position 0 can match only at the start, which makes this a prefix test; what
    // follows the bracket is left open.
    EXPECT_EQ(Describe(a.Get()).rfind("<type: unnamed[", 0), 0u);
    ExpectCleanAllocationFailures([&] { return ZRAggregateTypeInfo("EGn", b.Out()); }, [] {});
}

TEST(Foreign, AggregateImportAndExport)
{
    ZRAutoRef<ZRTypeInfoRef> type = Aggregate("Er");
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(type.Get());
    // Mirrors the layout "Er": the compiler puts the pointer after the same padding as the
    // aggregate does, so the struct can be handed over directly as the contents.
    struct {
        int32_t number;
        void* pointer;
    } value = {-4, nullptr};
    ZRAutoRef<ZRValueRef> list;
    ASSERT_TRUE(descriptor->importValue(descriptor, &value, false, list.Out()));
    EXPECT_EQ(Describe(list.Get()), "[-4, <null>]");
    EXPECT_FALSE(ZRProperListIsMutable(static_cast<ZRProperListRef>(list.Get())));

    // Both fields get values that differ from the list's, so the checks below show that the export
    // wrote each of them, including the null pointer.
    value = {9, &value};
    ASSERT_TRUE(descriptor->exportValue(descriptor, list.Get(), false, &value));
    EXPECT_EQ(value.number, -4);
    EXPECT_EQ(value.pointer, nullptr);

    // A non-null pointer imports as a foreign pointer value, which exports back as it is.
    value = {1, &value};
    ASSERT_TRUE(descriptor->importValue(descriptor, &value, false, list.Out()));
    ZRValueRef pointer = ZRProperListFetchElementAtIndex(static_cast<ZRProperListRef>(list.Get()), 1);
    EXPECT_EQ(ZRValueGetTypeInfo(pointer), kZRPointerTypeInfo);
    // Cleared first, so the address found afterwards can only have come out of the list.
    value = {};
    ASSERT_TRUE(descriptor->exportValue(descriptor, list.Get(), false, &value));
    EXPECT_EQ(value.pointer, &value);

    // A foreign value of another type with the same bridge converts through it.
    int16_t small = 12;
    ZRAutoRef<ZRForeignValueRef> boxed;
    ASSERT_TRUE(ZRForeignValueCreate(kZRSInt16TypeInfo, &small, boxed.Out()));
    ASSERT_TRUE(descriptor->exportValue(descriptor, ListOf({boxed.Get(), kZRNull}).Get(), false, &value));
    EXPECT_EQ(value.number, 12);

    // Values whose fields agree are equal and hash alike whatever their padding bytes hold.
    ZRAutoRef<ZRTypeInfoRef> padded = Aggregate("aE");
    // Byte 0 is the 'a' field, bytes 1 to 3 are padding and bytes 4 to 7 hold the integer 5. The
    // arrays differ only in the padding, so comparing or hashing raw memory would tell them apart.
    const uint8_t clean[8] = {1, 0, 0, 0, 5, 0, 0, 0}, dirty[8] = {1, 0xAA, 0x55, 0xAA, 5, 0, 0, 0};
    ZRAutoRef<ZRForeignValueRef> a, b;
    ASSERT_TRUE(ZRForeignValueCreate(padded.Get(), const_cast<uint8_t*>(clean), a.Out()));
    ASSERT_TRUE(ZRForeignValueCreate(padded.Get(), const_cast<uint8_t*>(dirty), b.Out()));
    EXPECT_TRUE(ZRValueIsEqualTo(a.Get(), b.Get()));
    EXPECT_EQ(ZRValueHash(a.Get()), ZRValueHash(b.Get()));
    // Differs from clean only in the integer field, 6 against 5, so equality has to look past the
    // first field.
    const uint8_t other[8] = {1, 0, 0, 0, 6, 0, 0, 0};
    ASSERT_TRUE(ZRForeignValueCreate(padded.Get(), const_cast<uint8_t*>(other), b.Out()));
    EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), b.Get()));
}

// An export can fail in two ways: with a pending error that names the field, or with a plain false
// and no error. Callers must look at the pending slot to tell them apart.
TEST(Foreign, AggregateExportFailures)
{
    ZRAutoRef<ZRTypeInfoRef> type = Aggregate("EE");
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(type.Get());
    int32_t bytes[2] = {};
    ZRAutoRef<ZRNumberRef> one = Integer(1);

    // The second element is the wrong one and the message says field 2: fields are counted from 1
    // in messages, although list indexes start at 0.
    EXPECT_FALSE(descriptor->exportValue(descriptor, ListOf({one.Get(), kZRTrue}).Get(), false, bytes));
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRForeignAggregateExportErrorTypeInfo);
    EXPECT_STREQ(ZRStringGetCString(ZRErrorGetMessage(error.Get())), "error exporting aggregate field 2: type mismatch");

    // A failing field export gives its own message as the reason.
    ZRAutoRef<ZRNumberRef> huge;
    // Far above the int32_t maximum of 2147483647, so the element has the right kind but its value
    // does not fit.
    ASSERT_TRUE(ZRNumberCreateWithReal(1e12, huge.Out()));
    EXPECT_FALSE(descriptor->exportValue(descriptor, ListOf({huge.Get(), one.Get()}).Get(), false, bytes));
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    std::string message = ZRStringGetCString(ZRErrorGetMessage(error.Get()));
    EXPECT_EQ(message.rfind("error exporting aggregate field 1: error exporting foreign", 0), 0u) << message;

    // One element for two fields is a refusal and not an error, so nothing may be left pending.
    EXPECT_FALSE(descriptor->exportValue(descriptor, ListOf({one.Get()}).Get(), false, bytes));
    EXPECT_FALSE(ZRErrorIsPending());

    ZRAutoRef<ZRTypeInfoRef> empty = Aggregate("");
    const ZRForeignTypeDescriptor* none = ZRForeignTypeInfoGetDescriptor(empty.Get());
    EXPECT_EQ(none->size, 0u);
    EXPECT_TRUE(none->exportValue(none, kZREmptyProperList, false, bytes));
}

TEST(Foreign, ValuesOfForeignTypes)
{
    int32_t five = 5;
    ZRAutoRef<ZRForeignValueRef> signedFive, otherFive, unsignedFive;
    ASSERT_TRUE(ZRForeignValueCreate(kZRSInt32TypeInfo, &five, signedFive.Out()));
    ASSERT_TRUE(ZRForeignValueCreate(kZRSInt32TypeInfo, &five, otherFive.Out()));
    // The same four bytes under another type: the equality check below must take the type into
    // account and not just the contents.
    ASSERT_TRUE(ZRForeignValueCreate(kZRUInt32TypeInfo, &five, unsignedFive.Out()));
    EXPECT_TRUE(ZRValueIsEqualTo(signedFive.Get(), otherFive.Get()));
    EXPECT_EQ(ZRValueHash(signedFive.Get()), ZRValueHash(otherFive.Get()));
    EXPECT_FALSE(ZRValueIsEqualTo(signedFive.Get(), unsignedFive.Get()));
    EXPECT_EQ(ZRValueGetTypeInfo(signedFive.Get()), kZRSInt32TypeInfo);
    // The value took its own copy of the contents when it was made, so changing the source
    // variable must not show through.
    five = 6;
    EXPECT_EQ(*static_cast<int32_t*>(ZRForeignValueGetContentsPtr(signedFive.Get())), 5);

    ZRAutoRef<ZRValueRef> copy;
    // Copying a foreign value gives back the same object, so code must not count on a copy having
    // separate contents.
    ASSERT_TRUE(ZRValueCopy(signedFive.Get(), copy.Out()));
    EXPECT_EQ(copy.Get(), signedFive.Get());

    ZRAutoRef<ZRForeignValueRef> exported;
    ZRAutoRef<ZRNumberRef> number = Integer(-9);
    ASSERT_TRUE(ZRForeignValueExport(kZRSInt16TypeInfo, number.Get(), exported.Out()));
    EXPECT_EQ(*static_cast<int16_t*>(ZRForeignValueGetContentsPtr(exported.Get())), -9);
    // 300 lies outside the int8_t range of -128 to 127, so the conversion was attempted and
    // failed, which leaves an error.
    EXPECT_FALSE(ZRForeignValueExport(kZRSInt8TypeInfo, Integer(300).Get(), exported.Out()));
    EXPECT_TRUE(ZRErrorIsPending());
    // Emptied here because the next check expects no pending error and would otherwise see this
    // one.
    ZRErrorReset();
    // A number has no conversion to a pointer at all; that is answered by false alone, unlike the
    // range failure above.
    EXPECT_FALSE(ZRForeignValueExport(kZRPointerTypeInfo, number.Get(), exported.Out()));
    EXPECT_FALSE(ZRErrorIsPending());

    ExpectCleanAllocationFailures([&] { return ZRForeignValueCreate(kZRSInt32TypeInfo, &five, exported.Out()); }, [] {});
}

// A C type whose values own a heap block: its finalise must run once per value.
int s_finalized = 0;

TEST(Foreign, OwnedContentsAndPlainDescriptions)
{
    // Describes a C type whose contents are one pointer to a four-byte heap block. The callbacks
    // have no captures, since they must convert to plain function pointers, so the count is kept
    // in a static. Equality and hash always fail, which shows how the value functions treat a
    // failing callback.
    ZRForeignTypeDescriptor descriptor = {
        .size = sizeof(void*),
        .baseType = kZRNullTypeInfo,
        .bridgeType = kZRNullTypeInfo,
        .layout = nullptr,
        .layoutCount = 0,
        .initialize = nullptr,
        .finalize = [](void* contents) {
            ++s_finalized;
            // contents is the address of the slot that holds the pointer, hence the extra
            // dereference before the block is freed.
            ZRMemoryDeallocate(*static_cast<void**>(contents));
        },
        .defined = nullptr,
        .move = [](const ZRForeignTypeDescriptor*, void* source, void* target) {
            // Moving hands the pointer over without duplicating the block. The source must not be
            // finalised afterwards, or the block would be freed twice.
            std::memcpy(target, source, sizeof(void*));
            return true;
        },
        .copy = [](const ZRForeignTypeDescriptor*, void* source, void* target) {
            // Copying duplicates the block, so each value frees its own. The 4 must match the size
            // allocated for block below.
            return ZRMemoryAllocateCopy(*static_cast<void**>(source), 4, static_cast<void**>(target));
        },
        .equal = [](const ZRForeignTypeDescriptor*, void*, void*, bool*) { return ZRErrorThrowOutOfMemory(); },
        .hash = [](const ZRForeignTypeDescriptor*, void*, uint32_t*) { return ZRErrorThrowOutOfMemory(); },
        .importValue = nullptr,
        .exportValue = nullptr,
        .describe = nullptr,
        .promotedType = kZRNullTypeInfo,
        .promote = nullptr,
    };
    uint8_t layout = kZRForeignLayoutPointer;
    descriptor.layout = &layout;
    descriptor.layoutCount = 1;
    ZRAutoRef<ZRTypeInfoRef> type;
    ASSERT_TRUE(ZRForeignTypeInfoCreate(&descriptor, type.Out()));
    layout = kZRForeignLayoutUInt8;  // the type keeps its own copy of the codes
    EXPECT_EQ(ZRForeignTypeInfoGetDescriptor(type.Get())->layout[0], kZRForeignLayoutPointer);
    // A layout of one code uses libffi's own type for it directly, with no structure around it.
    EXPECT_EQ(ZRForeignTypeInfoGetLayoutType(type.Get()), &ffi_type_pointer);

    void* block;
    ASSERT_TRUE(ZRMemoryAllocate(4, &block));
    s_finalized = 0;
    {
        // The inner scope releases both values before the count is checked.
        ZRAutoRef<ZRForeignValueRef> moved, copied;
        // Takes over block, so the test does not free it. Copying it and finalising the source as
        // well would bring the final count to 3 instead of 2.
        ASSERT_TRUE(ZRForeignValueCreateAndRelease(type.Get(), &block, moved.Out()));
        ASSERT_TRUE(ZRForeignValueCreate(type.Get(), ZRForeignValueGetContentsPtr(moved.Get()), copied.Out()));
        // With no describe callback the description falls back to a general form with a
        // hexadecimal part.
        std::string description = Describe(moved.Get());
        EXPECT_EQ(description.rfind("<foreign: 0x", 0), 0u) << description;
        EXPECT_EQ(description.back(), '>');
        // Failing operations count as unequal and hash to 0, and leave no error behind.
        EXPECT_FALSE(ZRValueIsEqualTo(moved.Get(), copied.Get()));
        EXPECT_EQ(ZRValueHash(moved.Get()), 0u);
        EXPECT_FALSE(ZRErrorIsPending());
    }
    EXPECT_EQ(s_finalized, 2);
}

// A foreign value made through a named type finalises with the type it was made under, also once
// the name is unbound or bound to another type.
int s_namedFinalized = 0;

TEST(Foreign, ValuesOutliveTheirNamesBinding)
{
    // Starts from the 32-bit integer's descriptor and replaces only finalize, so the values behave
    // as integers while their end can be counted.
    ZRForeignTypeDescriptor descriptor = *ZRForeignTypeInfoGetDescriptor(kZRSInt32TypeInfo);
    descriptor.finalize = [](void*) { ++s_namedFinalized; };
    ZRAutoRef<ZRNameRef> name;
    // 18 is the length of the name without its terminating null and must change along with the
    // text.
    ASSERT_TRUE(ZRNameCreateWithNativeChars("test.RebindableInt", 18, name.Out()));
    ZRAutoRef<ZRTypeInfoRef> named;
    ASSERT_TRUE(ZRNamedForeignTypeInfoCreate(name.Get(), &descriptor, named.Out()));
    s_namedFinalized = 0;

    int32_t five = 5;
    // Held as a plain reference and not in a ZRAutoRef, so that the explicit release below decides
    // when it is finalised.
    ZRForeignValueRef value = nullptr, refused = nullptr;
    ASSERT_TRUE(ZRForeignValueCreate(named.Get(), &five, &value));
    ZRAutoRef<ZRForeignValueRef> same;
    ASSERT_TRUE(ZRForeignValueCreate(named.Get(), &five, same.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));
    // An unbound name cannot make new values and leaves an error, while the values made earlier
    // can still be compared.
    EXPECT_FALSE(ZRForeignValueCreate(named.Get(), &five, &refused));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_TRUE(ZRValueIsEqualTo(value, same.Get()));
    // Bound now to a type whose values finalise with nothing of this test's.
    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), ZRNamedTypeInfoGetBoundTypeInfo(kZRSInt32TypeInfo)));
    ZRAutoRef<ZRForeignValueRef> rebound;
    ASSERT_TRUE(ZRForeignValueCreate(named.Get(), &five, rebound.Out()));
    // Both hold 5 and were made through the same name, but under different bindings; the type at
    // creation decides, not the name.
    EXPECT_FALSE(ZRValueIsEqualTo(value, rebound.Get()));
    // The count follows each value's original type: releasing value makes it 1, rebound leaves it
    // at 1, and same brings it to 2.
    ZRValueRelease(value);
    EXPECT_EQ(s_namedFinalized, 1);
    rebound.Reset();
    EXPECT_EQ(s_namedFinalized, 1);
    same.Reset();
    EXPECT_EQ(s_namedFinalized, 2);
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));
}

TEST(Foreign, ProperListsOfCArrays)
{
    int16_t values[] = {-1, 300, 7};
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRProperListCreateWithForeignValues(kZRSInt16TypeInfo, values, 3, list.Out()));
    EXPECT_EQ(Describe(list.Get()), "[-1, 300, 7]");

    // The conversion allocates the array and hands it to the caller, who frees it with
    // ZRMemoryDelete after each success.
    void* array = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(ZRProperListConvertToForeignValues(list.Get(), kZRSInt16TypeInfo, &array, &count));
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::memcmp(array, values, sizeof values), 0);
    ZRMemoryDelete(array);

    // Pointers: no bridge, so C values become foreign values, and null stays a null pointer.
    void* pointers[] = {values, nullptr};
    ASSERT_TRUE(ZRProperListCreateWithForeignValues(kZRPointerTypeInfo, pointers, 2, list.Out()));
    EXPECT_EQ(ZRValueGetTypeInfo(ZRProperListFetchHead(list.Get())), kZRPointerTypeInfo);
    ZRAutoRef<ZRProperListRef> withNull;
    // The null is added to a mutable copy, giving three elements: a pointer, a null pointer held
    // as a foreign value, and kZRNull itself.
    ASSERT_TRUE(ZRProperListMutableCopy(list.Get(), withNull.Out()));
    ASSERT_TRUE(ZRProperListPushElementOntoBack(withNull.Get(), kZRNull));
    ASSERT_TRUE(ZRProperListConvertToForeignValues(withNull.Get(), kZRPointerTypeInfo, &array, &count));
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(static_cast<void**>(array)[0], values);
    EXPECT_EQ(static_cast<void**>(array)[2], nullptr);
    ZRMemoryDelete(array);

    // An element of another kind fails; an export error stays pending.
    ZRAutoRef<ZRNumberRef> big;
    // Above the int16_t maximum of 32767: a number, so of the right kind, but one that cannot be
    // exported.
    ASSERT_TRUE(ZRNumberCreateWithInteger(70000, big.Out()));
    EXPECT_FALSE(ZRProperListConvertToForeignValues(ListOf({kZRTrue}).Get(), kZRSInt16TypeInfo, &array, &count));
    EXPECT_FALSE(ZRErrorIsPending());
    EXPECT_FALSE(ZRProperListConvertToForeignValues(ListOf({big.Get()}).Get(), kZRSInt16TypeInfo, &array, &count));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();

    // An empty list is a success with count 0, and its array result is released in the same way as
    // a filled one.
    ASSERT_TRUE(ZRProperListConvertToForeignValues(kZREmptyProperList, kZRSInt16TypeInfo, &array, &count));
    EXPECT_EQ(count, 0u);
    ZRMemoryDelete(array);
}

}  // namespace
