// The three encodings of script values. The tagged encoding writes a sequence array (keys 1 to
// the count) by index and any other array by key; readers build mutable arrays and lists and
// freeze them before handing them out. Nesting is capped so that hostile data cannot exhaust the
// machine stack.
#include "storage/value_serialiser.h"

#include <cstring>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_search.h"
#include "foundation/value.h"
#include "io_counted.h"
#include "storage/io_primitives.h"
#include "storage/object_stream.h"
#include "storage/stack_security.h"
#include "storage/value_utilities.h"

namespace {

// These numbers are written to the stream as they stand, so changing one makes existing data
// unreadable. The empty and constant tags stand alone, with no length or payload after them.
enum ValueTag : uint8_t {
    kTagNull = 0,
    kTagFalse = 1,
    kTagTrue = 2,
    kTagInteger = 3,
    kTagReal = 4,
    kTagEmptyName = 5,
    kTagName = 6,
    kTagEmptyString = 7,
    kTagString = 8,
    kTagEmptyData = 9,
    kTagData = 10,
    kTagEmptyArray = 11,
    kTagSequence = 12,
    kTagKeyedArray = 13,
    kTagEmptyProperList = 14,
    kTagProperList = 15,
};

// Element kinds of the object-stream array encoding.
enum ElementKind : uint8_t {
    // Closes a list of elements, both at the top level and inside a nested array. LoadElements
    // stops here and not at a count.
    kElementEnd = 0,
    kElementNothing = 1,
    // Also carries booleans, names, data and empty arrays, which therefore come back as strings.
    kElementText = 2,
    kElementNumber = 3,
    kElementReal = 4,  // read as a number too
    kElementArray = 5,
};

// The legacy header packs a 30-bit element count with two flags in the top bits. Three elements
// with long values and no key give 0x40000003.
constexpr uint32_t kLegacyCountMask = 0x3FFFFFFF;
constexpr uint32_t kLegacyLongValues = 0x40000000;
constexpr uint32_t kLegacyKeyed = 0x80000000;

ZRIOStatus StatusOf(bool succeeded)
{
    return succeeded ? kZRIOStatusNormal : kZRIOStatusError;
}

ZRIOStatus WriteTag(ValueTag tag, ZRIOHandle* handle)
{
    return ZRIOWriteUInt8(tag, handle);
}

ZRIOStatus WriteValue(ZRValueRef value, ZRIOHandle* handle, uint32_t depth);

// The values of keys 1 to the count, in order; false (nothing pending) when one is missing.
bool SequenceValues(ZRArrayRef array, uint32_t count, ZRValueRef* values)
{
    // Array keys start at 1 while values starts at 0, hence the i + 1.
    for (uint32_t i = 0; i < count; ++i)
        if (!ZRArrayFetchValueAtIndex(array, int32_t(i + 1), &values[i]))
            return false;
    return true;
}

// Layout: tag, element count, then either the values alone in order or key and value pairs. The
// depth passed in is the array's own; its elements are written one level deeper.
ZRIOStatus WriteArray(ZRArrayRef array, ZRIOHandle* handle, uint32_t depth)
{
    uint32_t count = ZRArrayGetCount(array);
    if (count == 0)
        return WriteTag(kTagEmptyArray, handle);
    // A sequence goes by index; keys such as "+2" count as integers but are not found by index,
    // and such an array goes by key instead.
    ZRValueRef* values = nullptr;
    bool sequence = ZRArrayIsSequence(array);
    if (sequence) {
        if (!ZRMemoryAllocate(size_t(count) * sizeof(ZRValueRef), reinterpret_cast<void**>(&values)))
            return kZRIOStatusError;
        // The values are fetched before anything is written because the tag depends on whether
        // they are all found. A missing index switches to the keyed form while the stream is still
        // untouched.
        sequence = SequenceValues(array, count, values);
    }
    ZRIOStatus status = WriteTag(sequence ? kTagSequence : kTagKeyedArray, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt32(count, handle);
    if (sequence) {
        for (uint32_t i = 0; i < count && status == kZRIOStatusNormal; ++i)
            status = WriteValue(values[i], handle, depth + 1);
    } else {
        uintptr_t iterator = 0;
        ZRNameRef key;
        ZRValueRef value;
        // The status is tested before the iterator moves, so the first failed write ends the loop
        // and is the status returned.
        while (status == kZRIOStatusNormal && ZRArrayIterate(array, &iterator, &key, &value)) {
            status = ZRIOWriteString(ZRNameGetString(key), handle, true, 0);
            if (status == kZRIOStatusNormal)
                status = WriteValue(value, handle, depth + 1);
        }
    }
    // Every path after the allocation comes through here, including the one where a missing index
    // made the fetched values useless.
    ZRMemoryDeallocate(values);
    return status;
}

// Writes one tag and then the payload that ReadValue expects for it. A failure partway leaves the
// bytes already written in the stream, so the caller has to treat the output as incomplete.
ZRIOStatus WriteValue(ZRValueRef value, ZRIOHandle* handle, uint32_t depth)
{
    // ReadValue applies the same test to the same depth, so data nested too deeply to be read back
    // is refused while writing. A value at exactly the limit passes.
    if (depth > kZRValueNestingLimit)
        return kZRIOStatusError;
    ZRIOStatus status;
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNull: return WriteTag(kTagNull, handle);
    // Compares with the false constant by identity; any other boolean value is written as true.
    case kZRValueTypeCodeBoolean: return WriteTag(value == kZRFalse ? kTagFalse : kTagTrue, handle);
    case kZRValueTypeCodeNumber: {
        auto number = ZRNumberRef(value);
        // The tag records which form follows: a 32-bit integer or a 64-bit real. Integers
        // therefore come back as integers, unlike in the object-stream encoding, where every
        // number is a real.
        bool integer = ZRNumberIsInteger(number);
        status = WriteTag(integer ? kTagInteger : kTagReal, handle);
        if (status != kZRIOStatusNormal)
            return status;
        return integer ? ZRIOWriteInt32(ZRNumberFetchAsInteger(number), handle)
                       : ZRIOWriteFloat64(ZRNumberFetchAsReal(number), handle);
    }
    case kZRValueTypeCodeName: {
        ZRStringRef string = ZRNameGetString(ZRNameRef(value));
        // Empty text takes the tag alone. ReadValue then returns the shared empty constant and
        // reads no string.
        if (ZRStringGetLength(string) == 0)
            return WriteTag(kTagEmptyName, handle);
        status = WriteTag(kTagName, handle);
        return status == kZRIOStatusNormal ? ZRIOWriteString(string, handle, true, 0) : status;
    }
    case kZRValueTypeCodeString:
        if (ZRStringGetLength(ZRStringRef(value)) == 0)
            return WriteTag(kTagEmptyString, handle);
        status = WriteTag(kTagString, handle);
        return status == kZRIOStatusNormal ? ZRIOWriteString(ZRStringRef(value), handle, true, 0) : status;
    case kZRValueTypeCodeData: {
        auto data = ZRDataRef(value);
        uint32_t length = ZRDataGetLength(data);
        if (length == 0)
            return WriteTag(kTagEmptyData, handle);
        status = WriteTag(kTagData, handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt32(length, handle);
        // The length is written separately and first, because ReadValue needs it before it can ask
        // for the block.
        return status == kZRIOStatusNormal ? ZRStackSecurityWriteBlock(ZRDataGetBytePtr(data), length, handle)
                                           : status;
    }
    case kZRValueTypeCodeArray: return WriteArray(ZRArrayRef(value), handle, depth);
    case kZRValueTypeCodeProperList: {
        auto list = ZRProperListRef(value);
        uint32_t length = ZRProperListGetLength(list);
        if (length == 0)
            return WriteTag(kTagEmptyProperList, handle);
        status = WriteTag(kTagProperList, handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt32(length, handle);
        // Elements follow in list order, one level deeper than the list. ReadProperList pushes
        // them onto the back one by one, which restores that order.
        for (uint32_t i = 0; i < length && status == kZRIOStatusNormal; ++i)
            status = WriteValue(ZRProperListFetchElementAtIndex(list, i), handle, depth + 1);
        return status;
    }
    // A type without a tag fails before writing anything of its own, but the tag and count of an
    // enclosing array or list may already be out.
    default: return kZRIOStatusError;
    }
}

ZRIOStatus ReadValue(ZRValueRef* out, ZRIOHandle* handle, uint32_t depth);

// An element count: every element takes at least one byte, so a count beyond the bytes left is
// refused at once.
ZRIOStatus ReadCount(ZRIOHandle* handle, uint32_t* out)
{
    ZRIOStatus status = ZRIOReadUInt32(out, handle);
    if (status == kZRIOStatusNormal && !ZRIOCountFits(handle, *out))
        return kZRIOStatusError;
    return status;
}

// The tag has been consumed by ReadValue, which passes its meaning in keyed. Without keys the
// position supplies them: the first value is stored at index 1, matching SequenceValues.
ZRIOStatus ReadArray(ZRValueRef* out, ZRIOHandle* handle, uint32_t depth, bool keyed)
{
    uint32_t count;
    ZRIOStatus status = ReadCount(handle, &count);
    if (status != kZRIOStatusNormal)
        return status;
    // Held by an automatic reference, so the early returns below need no cleanup for a half-filled
    // array.
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return kZRIOStatusError;
    for (uint32_t i = 0; i < count; ++i) {
        ZRAutoRef<ZRNameRef> key;
        // The key comes before its value, in the order WriteArray puts them out.
        if (keyed && (status = ZRIOReadName(key.Out(), handle, true, 0)) != kZRIOStatusNormal)
            return status;
        ZRAutoRef<ZRValueRef> value;
        if ((status = ReadValue(value.Out(), handle, depth + 1)) != kZRIOStatusNormal)
            return status;
        bool stored = keyed ? ZRArrayStoreValue(array.Get(), true, key.Get(), value.Get())
                            : ZRArrayStoreValueAtIndex(array.Get(), int32_t(i + 1), value.Get());
        if (!stored)
            return kZRIOStatusError;
    }
    // Take gives up the holder's reference because the call releases the mutable array itself;
    // keeping it would release the array twice.
    return StatusOf(ZRArrayCopyAndRelease(array.Take(), reinterpret_cast<ZRArrayRef*>(out)));
}

ZRIOStatus ReadProperList(ZRValueRef* out, ZRIOHandle* handle, uint32_t depth)
{
    uint32_t count;
    ZRIOStatus status = ReadCount(handle, &count);
    if (status != kZRIOStatusNormal)
        return status;
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return kZRIOStatusError;
    for (uint32_t i = 0; i < count; ++i) {
        ZRAutoRef<ZRValueRef> element;
        if ((status = ReadValue(element.Out(), handle, depth + 1)) != kZRIOStatusNormal)
            return status;
        if (!ZRProperListPushElementOntoBack(list.Get(), element.Get()))
            return kZRIOStatusError;
    }
    // Ownership passes as in ReadArray: the mutable list is given up to the call, and the caller
    // receives the copy through out.
    return StatusOf(ZRProperListCopyAndRelease(list.Take(), reinterpret_cast<ZRProperListRef*>(out)));
}

// On success the caller owns one reference in *out. The shared constants are retained for that
// reason, so the caller can release any result in the same way.
ZRIOStatus ReadValue(ZRValueRef* out, ZRIOHandle* handle, uint32_t depth)
{
    // Checked before the tag is consumed, and ahead of any further recursion through ReadArray or
    // ReadProperList.
    if (depth > kZRValueNestingLimit)
        return kZRIOStatusError;
    // Kept as a plain byte because the stream may hold any value; one that matches no tag ends in
    // the default case as an error.
    uint8_t tag;
    ZRIOStatus status = ZRIOReadUInt8(&tag, handle);
    if (status != kZRIOStatusNormal)
        return status;
    switch (tag) {
    case kTagNull: *out = ZRValueRetain(kZRNull); return kZRIOStatusNormal;
    case kTagFalse: *out = ZRValueRetain(kZRFalse); return kZRIOStatusNormal;
    case kTagTrue: *out = ZRValueRetain(kZRTrue); return kZRIOStatusNormal;
    case kTagInteger: {
        int32_t integer;
        if ((status = ZRIOReadInt32(&integer, handle)) != kZRIOStatusNormal)
            return status;
        return StatusOf(ZRNumberCreateWithInteger(integer, reinterpret_cast<ZRNumberRef*>(out)));
    }
    case kTagReal: {
        double real;
        if ((status = ZRIOReadFloat64(&real, handle)) != kZRIOStatusNormal)
            return status;
        return StatusOf(ZRNumberCreateWithReal(real, reinterpret_cast<ZRNumberRef*>(out)));
    }
    case kTagEmptyName: *out = ZRValueRetain(kZREmptyName); return kZRIOStatusNormal;
    case kTagName: return ZRIOReadName(reinterpret_cast<ZRNameRef*>(out), handle, true, 0);
    case kTagEmptyString: *out = ZRValueRetain(kZREmptyString); return kZRIOStatusNormal;
    case kTagString: return ZRIOReadString(reinterpret_cast<ZRStringRef*>(out), handle, true, 0);
    case kTagEmptyData: *out = ZRValueRetain(kZREmptyData); return kZRIOStatusNormal;
    case kTagData: {
        uint32_t length;
        if ((status = ZRIOReadUInt32(&length, handle)) != kZRIOStatusNormal)
            return status;
        uint8_t* bytes;
        if ((status = ZRIOReadCountedBlock(handle, length, 0, &bytes)) != kZRIOStatusNormal)
            return status;
        // The data object takes over bytes when creation succeeds. After a failure they still
        // belong to this function and must be freed.
        if (!ZRDataCreateWithBytesAndRelease(bytes, length, reinterpret_cast<ZRDataRef*>(out))) {
            ZRMemoryDeallocate(bytes);
            return kZRIOStatusError;
        }
        return kZRIOStatusNormal;
    }
    case kTagEmptyArray: *out = ZRValueRetain(kZREmptyArray); return kZRIOStatusNormal;
    case kTagSequence: return ReadArray(out, handle, depth, false);
    case kTagKeyedArray: return ReadArray(out, handle, depth, true);
    case kTagEmptyProperList: *out = ZRValueRetain(kZREmptyProperList); return kZRIOStatusNormal;
    case kTagProperList: return ReadProperList(out, handle, depth);
    default: return kZRIOStatusError;
    }
}

// --- The object-stream array encoding.

uint32_t KeyLength(ZRNameRef key)
{
    return ZRStringGetLength(ZRNameGetString(key));
}

uint64_t MeasureElements(ZRArrayRef array, bool nestedArraysOnly, uint32_t depth);

// The bytes one element takes, or 0 when it cannot be written: keys are written up to a zero
// byte, so a key holding one would read back cut short and misread the rest of the stream.
uint64_t MeasureElement(ZRNameRef key, ZRValueRef value, uint32_t depth)
{
    // Receives the position of a zero character in the key; the position is not used, only whether
    // one was found.
    uint32_t zero;
    if (ZRStringFirstIndexOfChar(ZRNameGetString(key), 0, 0, kZRStringOptionExact, &zero))
        return 0;
    // Every size starts from k + 6: one byte of kind, four of size, the key and its closing zero
    // byte. Text adds a four-byte length and its characters, so "true" gives k + 14 and "false" k
    // + 15; a number adds eight bytes.
    uint64_t k = KeyLength(key);
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNull: return k + 6;
    case kZRValueTypeCodeBoolean: return value == kZRFalse ? k + 15 : k + 14;
    case kZRValueTypeCodeNumber: return k + 14;
    case kZRValueTypeCodeName: return k + 10 + ZRStringGetLength(ZRNameGetString(ZRNameRef(value)));
    case kZRValueTypeCodeString: return k + 10 + ZRStringGetLength(ZRStringRef(value));
    case kZRValueTypeCodeData: return k + 10 + ZRDataGetLength(ZRDataRef(value));
    case kZRValueTypeCodeArray: {
        auto array = ZRArrayRef(value);
        // An empty array is written as text without characters, hence the same k + 10 as an empty
        // string.
        if (ZRArrayIsEmpty(array))
            return k + 10;
        // The contents would sit at depth + 1, which LoadElements refuses beyond the limit, so
        // such an array is reported as unwritable here.
        if (depth >= kZRValueNestingLimit)
            return 0;
        uint64_t elements = MeasureElements(array, false, depth + 1);
        // The 11 is the common 6 plus a four-byte count and the end byte. The array is not empty
        // and a writable element takes at least 6 bytes, so a sum of 0 can only mean that
        // something inside cannot be written.
        return elements == 0 ? 0 : k + 11 + elements;
    }
    default: return 0;
    }
}

// The sum of the measured elements; 0 when one cannot be written (or none is to be).
uint64_t MeasureElements(ZRArrayRef array, bool nestedArraysOnly, uint32_t depth)
{
    uint64_t total = 0;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    while (ZRArrayIterate(array, &iterator, &key, &value)) {
        // The filter applies to this level alone: MeasureElement passes false for the contents of
        // a nested array, which are counted in full.
        if (nestedArraysOnly && !ZRValueIsArray(value))
            continue;
        uint64_t size = MeasureElement(key, value, depth);
        // One unwritable element makes the whole result 0, since leaving it out would give a size
        // that does not match what SaveElements attempts.
        if (size == 0)
            return 0;
        total += size;
    }
    return total;
}

ZRIOStatus SaveElements(ZRArrayRef array, bool nestedArraysOnly, ZRObjectOutputStream* stream, uint32_t depth);

// Writes the length of the converted native text, not that of the original value, so the length
// always matches the bytes that follow it.
ZRIOStatus WriteText(ZRValueRef value, ZRObjectOutputStream* stream)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRValueCopyAsString(value, text.Out()))
        return kZRIOStatusError;
    char* native;
    uint32_t length;
    if (!ZRStringConvertToNative(text.Get(), &native, &length))
        return kZRIOStatusError;
    ZRIOStatus status = stream->WriteUInt32(length);
    if (status == kZRIOStatusNormal)
        status = stream->Write(native, length);
    ZRMemoryDeallocate(native);
    return status;
}

// Measuring first means that an unwritable element fails before its kind byte is written. It also
// supplies the size field, which precedes the content. The contents of nested arrays are measured
// again at each level on the way down.
ZRIOStatus SaveElement(ZRNameRef key, ZRValueRef value, ZRObjectOutputStream* stream, uint32_t depth)
{
    uint64_t size = MeasureElement(key, value, depth);
    if (size == 0 || size > UINT32_MAX)
        return kZRIOStatusError;
    ZRValueTypeCode type = ZRValueGetTypeCode(value);
    // Empty arrays are left out so that they take the text branch, in agreement with
    // MeasureElement.
    bool nested = type == kZRValueTypeCodeArray && !ZRArrayIsEmpty(ZRArrayRef(value));
    // Chooses the layout that follows the key. Whatever is not null, a number or a filled array
    // goes out as text.
    ElementKind kind = type == kZRValueTypeCodeNull     ? kElementNothing
                       : type == kZRValueTypeCodeNumber ? kElementNumber
                       : nested                         ? kElementArray
                                                        : kElementText;
    ZRIOStatus status = stream->WriteUInt8(kind);
    // The stored size leaves out the kind byte but includes its own four bytes. A null under the
    // key "a" measures 7 and stores 6: four for the size, one for the key and one for its zero.
    if (status == kZRIOStatusNormal)
        status = stream->WriteUInt32(uint32_t(size - 1));
    if (status == kZRIOStatusNormal)
        status = stream->WriteString(ZRNameGetString(key), false);
    if (status != kZRIOStatusNormal)
        return status;
    switch (kind) {
    case kElementNothing: return kZRIOStatusNormal;
    // Integers are widened to a real here; a double holds every 32-bit integer exactly, so the
    // value survives even though the integer form does not.
    case kElementNumber: return stream->WriteFloat64(ZRNumberFetchAsReal(ZRNumberRef(value)));
    case kElementArray: {
        // A nested array repeats the top-level layout of count, elements and end byte, which lets
        // LoadElements call itself to read it.
        status = stream->WriteUInt32(ZRArrayGetCount(ZRArrayRef(value)));
        if (status == kZRIOStatusNormal)
            status = SaveElements(ZRArrayRef(value), false, stream, depth + 1);
        return status == kZRIOStatusNormal ? stream->WriteUInt8(kElementEnd) : status;
    }
    default: return WriteText(value, stream);
    }
}

ZRIOStatus SaveElements(ZRArrayRef array, bool nestedArraysOnly, ZRObjectOutputStream* stream, uint32_t depth)
{
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    ZRIOStatus status = kZRIOStatusNormal;
    // Uses the same filter as MeasureElements. The two must stay in step, or the measured size
    // would differ from what is written.
    while (status == kZRIOStatusNormal && ZRArrayIterate(array, &iterator, &key, &value))
        if (!nestedArraysOnly || ZRValueIsArray(value))
            status = SaveElement(key, value, stream, depth);
    return status;
}

// Adds the elements to the caller's array until an end byte or an error. Elements stored before an
// error stay in the array.
ZRIOStatus LoadElements(ZRArrayRef array, ZRObjectInputStream* stream, uint32_t depth)
{
    if (depth > kZRValueNestingLimit)
        return kZRIOStatusError;
    // Read to move past it and otherwise unused. It cannot bound the loop: when just the nested
    // arrays were saved, the count still covers the whole array.
    uint32_t count;
    ZRIOStatus status = stream->ReadUInt32(&count);
    while (status == kZRIOStatusNormal) {
        uint8_t kind;
        uint32_t size;
        // An end byte leaves the status normal and so ends the loop as a success, while a failed
        // read leaves with its error.
        if ((status = stream->ReadUInt8(&kind)) != kZRIOStatusNormal || kind == kElementEnd)
            break;
        ZRAutoRef<ZRNameRef> key;
        // The size is read but not used; the kind alone decides how much follows.
        if ((status = stream->ReadUInt32(&size)) != kZRIOStatusNormal ||
            (status = stream->ReadName(key.Out(), false)) != kZRIOStatusNormal)
            break;
        ZRAutoRef<ZRValueRef> value;
        // A break in these cases leaves the switch, not the loop. The status test after the switch
        // then skips the store, and the loop condition ends the loop.
        switch (kind) {
        // A null therefore comes back as an empty string, not as null.
        case kElementNothing: *value.Out() = ZRValueRetain(kZREmptyString); break;
        case kElementText: {
            uint32_t length;
            if ((status = stream->ReadUInt32(&length)) != kZRIOStatusNormal)
                break;
            // Compared with the bytes left before allocating, so a corrupt length cannot ask for
            // up to 4 GB.
            if (length > stream->BytesLeft()) {
                status = kZRIOStatusError;
                break;
            }
            char* text;
            if (!ZRMemoryAllocate(length, reinterpret_cast<void**>(&text))) {
                status = kZRIOStatusError;
                break;
            }
            status = stream->Read(text, length);
            if (status == kZRIOStatusNormal &&
                !ZRStringCreateWithNativeChars(text, length, reinterpret_cast<ZRStringRef*>(value.Out())))
                status = kZRIOStatusError;
            // Freed whether or not the string was made, as the buffer is never handed over.
            ZRMemoryDeallocate(text);
            break;
        }
        case kElementNumber:
        case kElementReal: {
            double real;
            if ((status = stream->ReadFloat64(&real)) == kZRIOStatusNormal &&
                !ZRNumberCreateWithReal(real, reinterpret_cast<ZRNumberRef*>(value.Out())))
                status = kZRIOStatusError;
            break;
        }
        case kElementArray: {
            ZRAutoRef<ZRArrayRef> nested;
            if (!ZRArrayCreateMutable(nested.Out())) {
                status = kZRIOStatusError;
                break;
            }
            // The nested array is filled while mutable and converted afterwards. If loading fails,
            // Take is not reached and the holder keeps the array.
            if ((status = LoadElements(nested.Get(), stream, depth + 1)) == kZRIOStatusNormal &&
                !ZRArrayCopyAndRelease(nested.Take(), reinterpret_cast<ZRArrayRef*>(value.Out())))
                status = kZRIOStatusError;
            break;
        }
        // An unknown kind is an error and is not skipped by its size, so a new kind needs a case
        // here before it is written.
        default: status = kZRIOStatusError; break;
        }
        if (status == kZRIOStatusNormal && !ZRArrayStoreValue(array, true, key.Get(), value.Get()))
            status = kZRIOStatusError;
    }
    return status;
}

}  // namespace

ZRIOStatus ZRIOWriteValue(ZRValueRef value, ZRIOHandle* handle)
{
    return WriteValue(value, handle, 0);
}

ZRIOStatus ZRIOReadValue(ZRValueRef* out, ZRIOHandle* handle)
{
    return ReadValue(out, handle, 0);
}

// Goes through the array twice, because the header with the count and prefix width comes before
// the elements. Nested arrays are left out of both passes, and every other value is written as
// text, so types are lost.
ZRIOStatus ZRArraySaveLegacy(ZRArrayRef array, ZRIOHandle* handle)
{
    uint32_t count = 0;
    bool longValues = false;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    while (ZRArrayIterate(array, &iterator, &key, &value)) {
        ZRValueTypeCode type = ZRValueGetTypeCode(value);
        if (type == kZRValueTypeCodeArray)
            continue;
        ++count;
        // 65535 is the most a two-byte length can hold. One longer string or data value switches
        // all values to four-byte lengths, since the width is stored once, in the header.
        if ((type == kZRValueTypeCodeString && ZRStringGetLength(ZRStringRef(value)) > 65535) ||
            (type == kZRValueTypeCodeData && ZRDataGetLength(ZRDataRef(value)) > 65535))
            longValues = true;
    }
    // Two elements with one long value and a key in force give 0xC0000002.
    uint32_t header = count | (longValues ? kLegacyLongValues : 0) | (ZRStackSecurityHasKey() ? kLegacyKeyed : 0);
    ZRIOStatus status = ZRIOWriteUInt32(header, handle);
    // Restarts the iteration for the second pass, which must skip the same values as the first or
    // the count in the header would be wrong.
    iterator = 0;
    while (status == kZRIOStatusNormal && ZRArrayIterate(array, &iterator, &key, &value)) {
        if (ZRValueIsArray(value))
            continue;
        char* native;
        uint32_t length;
        // For an empty key the two bytes written next are a count of 1 and the zero that ends the
        // string literal itself.
        if (!ZRStringConvertToNative(ZRNameGetString(key), &native, &length))
            return kZRIOStatusError;
        // The empty key is written as a terminator alone, so that it reads back as a key.
        status = length == 0 ? ZRIOWriteBytes("\x01", 2, handle)
                             : ZRIOWriteCountedString(native, length, handle, 1, true);
        // Has to be freed before the value's conversion below, which reuses the same pointer.
        ZRMemoryDeallocate(native);
        ZRAutoRef<ZRStringRef> text;
        if (status == kZRIOStatusNormal && !ZRValueCopyAsString(value, text.Out()))
            return kZRIOStatusError;
        if (status == kZRIOStatusNormal && !ZRStringConvertToNative(text.Get(), &native, &length))
            return kZRIOStatusError;
        // native holds the value's text only if both conversions above ran, which a normal status
        // at this point shows.
        if (status == kZRIOStatusNormal) {
            status = ZRIOWriteCountedString(native, length, handle, longValues ? 4 : 2, false);
            ZRMemoryDeallocate(native);
        }
    }
    return status;
}

namespace {

// Takes the status of the header read and returns it unchanged if that failed, without running the
// loop. Prefix is the width in bytes of the value lengths; key lengths use one byte.
ZRIOStatus LoadLegacyElements(ZRArrayRef array, ZRIOHandle* handle, ZRIOStatus status, uint32_t count, uint32_t prefix)
{
    for (uint32_t i = 0; i < count && status == kZRIOStatusNormal; ++i) {
        char* keyText;
        uint32_t keyLength;
        if ((status = ZRIOReadCStringWithLength(&keyText, &keyLength, handle, 1, true, true)) != kZRIOStatusNormal)
            break;
        ZRAutoRef<ZRNameRef> key;
        bool made = ZRNameCreateWithNativeChars(keyText, keyLength, key.Out());
        // Freed before made is tested, so that the failure return does not leak the key text.
        ZRMemoryDeallocate(keyText);
        char* valueText;
        uint32_t valueLength;
        if (!made)
            return kZRIOStatusError;
        if ((status = ZRIOReadCStringWithLength(&valueText, &valueLength, handle, prefix, false, false)) !=
            kZRIOStatusNormal)
            break;
        ZRAutoRef<ZRStringRef> value;
        // Whatever was saved comes back as a string, since the format keeps no type for a value.
        made = ZRStringCreateWithNativeChars(valueText, valueLength, value.Out());
        ZRMemoryDeallocate(valueText);
        if (!made || !ZRArrayStoreValue(array, true, key.Get(), value.Get()))
            return kZRIOStatusError;
    }
    return status;
}

}  // namespace

ZRIOStatus ZRArrayLoadLegacy(ZRArrayRef array, ZRIOHandle* handle)
{
    uint32_t header;
    ZRIOStatus status = ZRIOReadUInt32(&header, handle);
    uint32_t count = header & kLegacyCountMask;
    uint32_t prefix = (header & kLegacyLongValues) ? 4 : 2;
    // The elements are undone only when their writer had a key in force.
    bool decode = ZRStackSecurityGetDecodeFlag();
    ZRStackSecuritySetDecodeFlag((header & kLegacyKeyed) != 0);
    // The early returns inside this call all come back here, so the flag is restored on failure
    // too.
    status = LoadLegacyElements(array, handle, status, count, prefix);
    ZRStackSecuritySetDecodeFlag(decode);
    return status;
}

ZRIOStatus ZRArraySaveToObjectStream(ZRArrayRef array, bool nestedArraysOnly, ZRObjectOutputStream* stream)
{
    // Writes nothing at all, not even a count or end byte, which agrees with the 0 that
    // ZRArrayMeasureForObjectStream gives. A reader has to know that there is nothing to load.
    if (nestedArraysOnly && !ZRArrayHasNestedArrays(array))
        return kZRIOStatusNormal;
    // Counts the whole array even when just the nested arrays follow.
    ZRIOStatus status = stream->WriteUInt32(ZRArrayGetCount(array));
    if (status == kZRIOStatusNormal)
        status = SaveElements(array, nestedArraysOnly, stream, 0);
    return status == kZRIOStatusNormal ? stream->WriteUInt8(kElementEnd) : status;
}

// The array must be mutable, as elements are stored straight into it.
ZRIOStatus ZRArrayLoadFromObjectStream(ZRArrayRef array, ZRObjectInputStream* stream)
{
    return LoadElements(array, stream, 0);
}

uint32_t ZRArrayMeasureForObjectStream(ZRArrayRef array, bool nestedArraysOnly)
{
    if (nestedArraysOnly && !ZRArrayHasNestedArrays(array))
        return 0;
    uint64_t elements = MeasureElements(array, nestedArraysOnly, 0);
    // For a full save, a sum of 0 from an array with elements means that one cannot be written. An
    // empty array goes on and measures 5.
    if (elements == 0 && ZRArrayGetCount(array) != 0 && !nestedArraysOnly)
        return 0;
    // Four bytes for the count and one for the end byte. A total beyond 32 bits is reported as 0.
    uint64_t total = elements + 5;
    return total > UINT32_MAX ? 0 : uint32_t(total);
}

// Looks at this level alone and stops at the first array found; an empty one counts as well.
bool ZRArrayHasNestedArrays(ZRArrayRef array)
{
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    while (ZRArrayIterate(array, &iterator, &key, &value))
        if (ZRValueIsArray(value))
            return true;
    return false;
}
