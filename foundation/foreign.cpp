// Foreign values, aggregate (C structure) types and the errors of foreign conversion. A foreign
// value's contents sit behind its type at an offset aligned for any scalar, and are filled by the
// type's own operations only; a value whose filling failed is freed without its finalise running.
// Aggregates place fields exactly as libffi does, so their size includes the tail padding that a C
// compiler (and libffi, when it passes or returns the structure) gives them.
#include "foundation/foreign.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/hash.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "foreign_private.h"
#include "foundation_private.h"
#include "memory_private.h"
#include "type_info_private.h"

// Builds foreign values, supplies the operations the value core runs on them, and makes type infos
// for C structures from layout strings. The three value constructors share CreateValue and differ
// in the step that fills the contents; afterwards destruction, equality, hashing and description
// go through the type as it was bound when the value was made. Aggregate size, comparison,
// hashing, import and export all walk the fields with ZRForeignLayoutPlaceField, so they agree on
// where a field lies. ZRForeignInitialize must run first, since it registers the value kind and
// fills the error type infos below.
ZRTypeInfoRef kZRForeignImportErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRForeignExportErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRForeignAggregateExportErrorTypeInfo = nullptr;

namespace {

void* ContentsOf(ZRValueRef value)
{
    return reinterpret_cast<char*>(value) + kZRForeignContentsOffset;
}

// The layout character table of aggregates: its layout code, or 0 for an invalid character.
uint8_t AggregateCode(char c)
{
    // Several letters share a code, and case is no sure sign of signedness: 'b' is signed like
    // 'C', while 'n' and 'N' are float and double.
    switch (c) {
    case 'a':
        return kZRForeignLayoutBool;
    case 'c':
    case 'h':
        return kZRForeignLayoutUInt8;
    case 'b':
    case 'C':
    case 'H':
        return kZRForeignLayoutSInt8;
    case 'd':
    case 'i':
        return kZRForeignLayoutUInt16;
    case 'D':
    case 'I':
        return kZRForeignLayoutSInt16;
    case 'e':
    case 'f':
    case 'j':
    case 'o':
        return kZRForeignLayoutUInt32;
    case 'E':
    case 'F':
    case 'J':
    case 'O':
        return kZRForeignLayoutSInt32;
    case 'g':
    case 'k':
    case 'l':
    case 'm':
    case 'p':
        return kZRForeignLayoutUInt64;
    case 'G':
    case 'K':
    case 'L':
    case 'M':
    case 'P':
        return kZRForeignLayoutSInt64;
    case 'n':
        return kZRForeignLayoutFloat;
    case 'N':
    case 'q':
        return kZRForeignLayoutDouble;
    case 'r':
        return kZRForeignLayoutPointer;
    default:
        return 0;
    }
}

using FillContents = bool (*)(const ZRForeignTypeDescriptor* descriptor, void* source, ZRValueRef value,
                              void* contents);

// Makes a foreign value of type whose contents fill() writes.
bool CreateValue(ZRTypeInfoRef type, void* source, ZRValueRef value, FillContents fill, ZRForeignValueRef* out)
{
    uint32_t binding;
    if (!ZRTypeInfoCurrentBinding(type, &binding))
        return false;
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(type);
    ZRValueRef record;
    if (!ZRValueAllocate(kZRValueTypeCodeForeignValue, kZRForeignContentsOffset + size_t(descriptor->size), &record))
        return false;
    // The type field is still null here. If fill() fails, the release reaches DestroyForeignValue
    // with no type and returns before finalize, which must not run on contents that were never
    // completed.
    if (!fill(descriptor, source, value, ContentsOf(record))) {
        ZRValueRelease(record);
        return false;
    }
    // The binding shares the flags word with other bits, so it is or-ed in here and read back
    // through kZRTypeInfoBindingMask in OwnTypeOf.
    record->m_flags |= binding;
    ZRValueTypeInfoField(record) = ZRRetain(type);
    // The value holds one reference to the type it was given and another to the type that resolves
    // to under the binding, if the two differ. DestroyForeignValue must apply the same test, or a
    // reference leaks or is dropped twice.
    if (ZRTypeInfoRef own = ZRTypeInfoAtBinding(type, binding); own != type)
        ZRValueRetain(own);
    *out = static_cast<ZRForeignValueRef>(record);
    return true;
}

// The type whose operations the value runs through: the binding it was made under.
ZRTypeInfoRef OwnTypeOf(ZRValueRef value)
{
    return ZRTypeInfoAtBinding(ZRValueTypeInfoField(value), value->m_flags & kZRTypeInfoBindingMask);
}

const ZRForeignTypeDescriptor* DescriptorOfValue(ZRValueRef value)
{
    return ZRForeignTypeInfoGetDescriptor(OwnTypeOf(value));
}

void DestroyForeignValue(ZRValueRef value)
{
    ZRTypeInfoRef type = ZRValueTypeInfoField(value);
    if (type == nullptr)
        return;
    // Both uses of the type come before its release: OwnTypeOf reads through it, and finalize
    // belongs to the descriptor of own.
    ZRTypeInfoRef own = OwnTypeOf(value);
    ZRForeignTypeInfoGetDescriptor(own)->finalize(ContentsOf(value));
    ZRValueRelease(type);
    if (own != type)
        ZRValueRelease(own);
}

bool ForeignValueIsEqual(ZRValueRef value, ZRValueRef other)
{
    // Values of two different resolved types are unequal even if their layouts and bytes agree.
    ZRTypeInfoRef type = OwnTypeOf(value);
    if (type != OwnTypeOf(other))
        return false;
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(type);
    bool equal = false;
    // Equality cannot fail: a failing operation counts as not equal, and its error is dropped.
    return ZRMemoryTryOptional([&] { return descriptor->equal(descriptor, ContentsOf(value), ContentsOf(other), &equal); }) &&
           equal;
}

uint32_t HashForeignValue(ZRValueRef value)
{
    const ZRForeignTypeDescriptor* descriptor = DescriptorOfValue(value);
    uint32_t hash = 0;
    // Hashing cannot report a failure either, so a failing operation gives 0, which is a valid
    // hash because unequal values may share one.
    return ZRMemoryTryOptional([&] { return descriptor->hash(descriptor, ContentsOf(value), &hash); }) ? hash : 0;
}

bool DescribeForeignValue(ZRValueRef value, ZRStringRef* out)
{
    const ZRForeignTypeDescriptor* descriptor = DescriptorOfValue(value);
    // Without a describe operation the text shows the address of the value's record, not that of
    // its contents.
    if (descriptor->describe == nullptr)
        return ZRStringFormat(out, "<foreign: %p>", static_cast<void*>(value));
    return descriptor->describe(descriptor, ContentsOf(value), out);
}

constexpr ZRValueKindOps kForeignValueOps = {
    .destroy = DestroyForeignValue,
    .copy = nullptr,
    .isEqual = ForeignValueIsEqual,
    .hash = HashForeignValue,
    .copyDescription = DescribeForeignValue,
};

// --- Aggregates.

void FinalizeNothing(void*) {}

// Serves as both copy and move: the fields are plain scalars that own nothing, so the source needs
// no clearing after a move.
bool CopyAggregate(const ZRForeignTypeDescriptor* descriptor, void* source, void* target)
{
    std::memcpy(target, source, size_t(descriptor->size));
    return true;
}

// Structures compare and hash by their fields' bytes only: padding holds whatever the C side left
// there (a structure returned in registers brings their other bytes along).
bool AggregateIsEqual(const ZRForeignTypeDescriptor* descriptor, void* contents, void* other, bool* out)
{
    uint64_t end = 0;
    *out = true;
    // The return value says that the comparison ran; the answer is in *out. Bytes are compared,
    // not numbers, so 0.0 and -0.0 in a float field differ. With a one-byte field followed by an
    // eight-byte field aligned to 8, bytes 0 and 8 to 15 are compared and bytes 1 to 7 are
    // skipped.
    for (uint32_t i = 0; i < descriptor->layoutCount && *out; ++i) {
        uint64_t offset = ZRForeignLayoutPlaceField(&end, descriptor->layout[i]);
        *out = std::memcmp(static_cast<char*>(contents) + offset, static_cast<char*>(other) + offset,
                           size_t(end - offset)) == 0;
    }
    return true;
}

bool HashAggregate(const ZRForeignTypeDescriptor* descriptor, void* contents, uint32_t* out)
{
    uint64_t end = 0;
    uint32_t hash = 0;
    for (uint32_t i = 0; i < descriptor->layoutCount; ++i) {
        uint64_t offset = ZRForeignLayoutPlaceField(&end, descriptor->layout[i]);
        // This must cover the same bytes as AggregateIsEqual: with padding included, equal
        // structures could hash differently.
        hash = ZRHashBytesStream(hash, static_cast<char*>(contents) + offset, size_t(end - offset));
    }
    *out = hash;
    return true;
}

bool DescribeAggregate(const ZRForeignTypeDescriptor*, void*, ZRStringRef* out)
{
    return ZRStringCreateWithCString("<foreign aggregate>", out);
}

// One field's C value as a value: kZRNull for an undefined one, the import of a bridged one, else a
// foreign value of the field's type.
bool ImportField(ZRTypeInfoRef fieldType, void* contents, ZRValueRef* out)
{
    const ZRForeignTypeDescriptor* field = ZRForeignTypeInfoGetDescriptor(fieldType);
    // A bridged field goes to its import operation before defined is looked at, so undefined
    // contents are left for that operation to handle.
    if (field->importValue != nullptr)
        return field->importValue(field, contents, false, out);
    if (field->defined != nullptr && !field->defined(contents)) {
        *out = ZRValueRetain(kZRNull);
        return true;
    }
    ZRForeignValueRef value;
    if (!ZRForeignValueCreate(fieldType, contents, &value))
        return false;
    *out = value;
    return true;
}

bool ImportAggregate(const ZRForeignTypeDescriptor* descriptor, void* contents, bool, ZRValueRef* out)
{
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return false;
    uint64_t end = 0;
    for (uint32_t i = 0; i < descriptor->layoutCount; ++i) {
        ZRAutoRef<ZRValueRef> element;
        void* field = static_cast<char*>(contents) + ZRForeignLayoutPlaceField(&end, descriptor->layout[i]);
        if (!ImportField(ZRForeignBuiltinTypeOfCode(descriptor->layout[i]), field, element.Out()) ||
            !ZRProperListPushElementOntoBack(list.Get(), element.Get()))
            return false;
    }
    // The copy consumes the list on success, so the auto ref must then let go of it through
    // Take(). On failure the auto ref still owns the list and releases it on return.
    ZRProperListRef frozen;
    if (!ZRProperListCopyAndRelease(list.Get(), &frozen))
        return false;
    (void)list.Take();
    *out = frozen;
    return true;
}

// Writes one element into a field of the builtin type fieldType. False, with or without an error
// pending, when the element does not fit the field.
bool ExportField(ZRTypeInfoRef fieldType, size_t size, ZRValueRef element, void* contents)
{
    const ZRForeignTypeDescriptor* field = ZRForeignTypeInfoGetDescriptor(fieldType);
    ZRTypeInfoRef type = ZRValueGetTypeInfo(element);
    // Names are stripped from both sides, so a value whose type is another name for the same C
    // type is copied byte for byte.
    if (ZRTypeInfoThroughNamed(type) == ZRTypeInfoThroughNamed(fieldType)) {
        std::memcpy(contents, ContentsOf(element), size);
        return true;
    }
    // A field with no bridge has the null type as its bridge type, so null lands here and becomes
    // zero bytes.
    if (type == field->bridgeType) {
        if (type == kZRNullTypeInfo) {
            std::memset(contents, 0, size);
            return true;
        }
        return field->exportValue(field, element, false, contents);
    }
    // From here on only a foreign value of another C type can fit. False without a pending error
    // makes ThrowFieldError report a type mismatch.
    if (ZRValueGetTypeCode(element) != kZRValueTypeCodeForeignValue || field->exportValue == nullptr)
        return false;
    const ZRForeignTypeDescriptor* source = DescriptorOfValue(element);
    if (source->bridgeType != field->bridgeType || source->importValue == nullptr)
        return false;
    // Two C types with the same bridge type convert through it: the source is imported to a bridge
    // value, which is then exported into the field. The field's export can still refuse that
    // value.
    ZRAutoRef<ZRValueRef> bridged;
    return source->importValue(source, ContentsOf(element), false, bridged.Out()) &&
           field->exportValue(field, bridged.Get(), false, contents);
}

// Turns a failed field export into the aggregate error. A pending error is caught first and its
// message becomes the reason; with none pending the reason is "type mismatch". The field number
// counts from 1.
bool ThrowFieldError(uint32_t field)
{
    ZRAutoRef<ZRErrorRef> cause;
    ZRAutoRef<ZRStringRef> reason;
    if (ZRErrorCatch(cause.Out()))
        reason.Reset(ZRRetain(ZRErrorGetMessage(cause.Get())));
    else if (ZRStringRef mismatch = ZRSTR("type mismatch")) [[likely]]
        reason.Reset(ZRRetain(mismatch));
    else
        return false;
    ZRAutoRef<ZRNumberRef> position;
    if (!ZRNumberCreateWithUnsignedInteger(field, position.Out()))
        return false;
    return ZRErrorCreateAndThrow(kZRForeignAggregateExportErrorTypeInfo, "field", position.Get(), "reason",
                                 reason.Get(), nullptr);
}

// Takes a proper list with exactly one element per field. A wrong kind or length gives false with
// no error thrown here, while a bad element throws with its position. The fields before it are
// already written by then, so the contents are incomplete after a failure.
bool ExportAggregate(const ZRForeignTypeDescriptor* descriptor, ZRValueRef value, bool release, void* contents)
{
    if (ZRValueGetTypeCode(value) != kZRValueTypeCodeProperList)
        return false;
    ZRProperListRef list = static_cast<ZRProperListRef>(value);
    if (ZRProperListGetLength(list) != descriptor->layoutCount)
        return false;
    uint64_t end = 0;
    for (uint32_t i = 0; i < descriptor->layoutCount; ++i) {
        uint8_t code = descriptor->layout[i];
        void* field = static_cast<char*>(contents) + ZRForeignLayoutPlaceField(&end, code);
        if (!ExportField(ZRForeignBuiltinTypeOfCode(code), ZRForeignLayoutFfiType(code)->size,
                         ZRProperListFetchElementAtIndex(list, i), field))
            return ThrowFieldError(i + 1);
    }
    // Released only once every field is written; after a failure the caller still owns the value.
    if (release)
        ZRValueRelease(value);
    return true;
}

// One error type: the global that holds it, its name, and a message template whose %{...} parts
// match the keys given to ZRErrorCreateAndThrow, such as "field" and "reason".
struct ErrorRow {
    ZRTypeInfoRef* m_slot;
    const char* m_name;
    const char* m_template;
};

constexpr ErrorRow kErrorRows[] = {
    {&kZRForeignImportErrorTypeInfo, "quorvane.lang.ForeignTypeImportError",
     "error importing foreign '%{type}' value: %{reason}"},
    {&kZRForeignExportErrorTypeInfo, "quorvane.lang.ForeignTypeExportError",
     "error exporting foreign '%{type}' value: %{reason}"},
    {&kZRForeignAggregateExportErrorTypeInfo, "quorvane.lang.ForeignAggregateExportError",
     "error exporting aggregate field %{field}: %{reason}"},
};

}  // namespace

ffi_type* ZRForeignLayoutFfiType(uint8_t code)
{
    // Indexed by layout code, so the order must follow the code values. Index 0 is void, which
    // AggregateCode uses as its mark of an invalid letter.
    static ffi_type* const kTypes[] = {
        &ffi_type_void,   &ffi_type_uint8,  &ffi_type_uint8,  &ffi_type_sint8, &ffi_type_uint16,
        &ffi_type_sint16, &ffi_type_uint32, &ffi_type_sint32, &ffi_type_uint64, &ffi_type_sint64,
        &ffi_type_float,  &ffi_type_double, &ffi_type_pointer,
    };
    return code < std::size(kTypes) ? kTypes[code] : nullptr;
}

uint64_t ZRForeignLayoutPlaceField(uint64_t* end, uint8_t code)
{
    const ffi_type* field = ZRForeignLayoutFfiType(code);
    // Integer division rounds up to a multiple of the alignment: for an alignment of 8, an end of
    // 1 gives (1 + 7) / 8 * 8 = 8, and an end of 8 stays at 8.
    uint64_t offset = (*end + field->alignment - 1) / field->alignment * field->alignment;
    *end = offset + field->size;
    return offset;
}

uint64_t ZRForeignLayoutStructureSize(const uint8_t* codes, uint32_t count)
{
    // Starting largest at 1 keeps the last division defined for an empty layout, whose size comes
    // out as 0.
    uint64_t end = 0, largest = 1;
    for (uint32_t i = 0; i < count; ++i) {
        ZRForeignLayoutPlaceField(&end, codes[i]);
        largest = std::max<uint64_t>(largest, ZRForeignLayoutFfiType(codes[i])->alignment);
    }
    // An eight-byte field aligned to 8 and then a one-byte field end at 9, and (9 + 7) / 8 * 8
    // gives a size of 16.
    return (end + largest - 1) / largest * largest;
}

bool ZRForeignValueCreate(ZRTypeInfoRef type, void* contents, ZRForeignValueRef* out)
{
    // The lambda captures nothing, as it must to convert to the plain function pointer
    // FillContents.
    return CreateValue(
        type, contents, nullptr,
        [](const ZRForeignTypeDescriptor* d, void* source, ZRValueRef, void* target) { return d->copy(d, source, target); },
        out);
}

// Fills through the type's move operation instead of copy. The move comes after the binding lookup
// and the allocation, so if either of those fails the caller's contents are untouched.
bool ZRForeignValueCreateAndRelease(ZRTypeInfoRef type, void* contents, ZRForeignValueRef* out)
{
    return CreateValue(
        type, contents, nullptr,
        [](const ZRForeignTypeDescriptor* d, void* source, ZRValueRef, void* target) { return d->move(d, source, target); },
        out);
}

bool ZRForeignValueExport(ZRTypeInfoRef type, ZRValueRef value, ZRForeignValueRef* out)
{
    if (ZRForeignTypeInfoGetDescriptor(type)->exportValue == nullptr)
        return false;
    // The export is told not to release its source, so value stays the caller's on success and on
    // failure.
    return CreateValue(
        type, nullptr, value,
        [](const ZRForeignTypeDescriptor* d, void*, ZRValueRef source, void* target) {
            return d->exportValue(d, source, false, target);
        },
        out);
}

void* ZRForeignValueGetContentsPtr(ZRForeignValueRef value)
{
    // The pointer leads into the value's own record, so it must not be used after the value is
    // gone.
    return ContentsOf(value);
}

bool ZRAggregateTypeInfo(const char* layout, ZRTypeInfoRef* out)
{
    size_t count = std::strlen(layout);
    if (count > UINT32_MAX)
        return false;
    uint8_t* codes;
    if (!ZRMemoryNewArray(uint32_t(count), &codes))
        return false;
    for (size_t i = 0; i < count; ++i) {
        codes[i] = AggregateCode(layout[i]);
        // One invalid letter refuses the whole layout. The codes must be checked before the size
        // is computed, because ZRForeignLayoutPlaceField uses the libffi type of a code without a
        // null test.
        if (codes[i] == 0) {
            ZRMemoryDeleteArray(codes);
            return false;
        }
    }
    // For "cg" the byte goes at 0 and the 64-bit integer, where it is aligned to 8, at 8, so the
    // size is 16. The proper list as bridge type is what ImportAggregate makes and ExportAggregate
    // accepts.
    ZRForeignTypeDescriptor descriptor = {
        .size = ZRForeignLayoutStructureSize(codes, uint32_t(count)),
        .baseType = kZRNullTypeInfo,
        .bridgeType = kZRProperListTypeInfo,
        .layout = codes,
        .layoutCount = uint32_t(count),
        .initialize = nullptr,
        .finalize = FinalizeNothing,
        .defined = nullptr,
        .move = CopyAggregate,
        .copy = CopyAggregate,
        .equal = AggregateIsEqual,
        .hash = HashAggregate,
        .importValue = ImportAggregate,
        .exportValue = ExportAggregate,
        .describe = DescribeAggregate,
        .promotedType = kZRNullTypeInfo,
        .promote = nullptr,
    };
    // The codes are lent for this call only: the array is freed whether or not the type info was
    // made.
    bool made = ZRForeignTypeInfoCreate(&descriptor, out);
    ZRMemoryDeleteArray(codes);
    return made;
}

bool ZRForeignInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeForeignValue, &kForeignValueOps);
    if (!ZRForeignCreateBuiltinTypes())
        return false;
    ZRNameRef domain = ZRNAME("runtime");
    // The names and message strings need the string and name modules, whose start-up steps come
    // earlier in the foundation's table.
    for (const ErrorRow& row : kErrorRows) {
        ZRNameRef name = ZRNAME(row.m_name);
        ZRStringRef message = ZRSTR(row.m_template);
        if (domain == nullptr || name == nullptr || message == nullptr ||
            !ZRNamedErrorTypeInfoCreate(name, domain, message, row.m_slot))
            return false;
    }
    return true;
}

void ZRForeignFinalize()
{
    // The slot is emptied before the release, so the global does not keep a pointer to a released
    // type info. The builtin types go last, the reverse of start-up.
    for (const ErrorRow& row : kErrorRows)
        ZRValueRelease(std::exchange(*row.m_slot, nullptr));
    ZRForeignReleaseBuiltinTypes();
}
