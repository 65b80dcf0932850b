// Custom property sets of an object: the list, its deep copy, and its two stack-file layouts. From
// version 7000 each set is a tag-24 record with its array as one tagged value. Below 7000 the
// default set sits in the common record and the named sets in tag-24 records, both in the flat
// legacy encoding; the nested arrays that encoding cannot hold travel in the extended block,
// indexed by set position (1 the default set, 2 onwards the named sets in list order).
#include <new>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/value.h"
#include "objects/object.h"
#include "objects/property_set.h"
#include "storage/io_primitives.h"
#include "storage/object_stream.h"
#include "storage/stack_file.h"
#include "storage/value_serialiser.h"
#include "storage/value_utilities.h"

namespace {

// First version that stores sets in the current form. SaveCustomPropertySets and
// LoadCustomPropertySets both compare against it, so the two stay in step: 7000 itself takes the
// current form, 6999 the legacy one.
constexpr uint32_t kUnicodeVersion = 7000;

bool HasNested(const ZRObjectPropertySet* set)
{
    return set->properties != nullptr && ZRArrayHasNestedArrays(set->properties);
}

// The first set with the empty name, or null.
ZRObjectPropertySet* FirstDefaultSet(ZRObjectPropertySet* head)
{
    // The whole list has to be searched because the head is the current set, which may be a named
    // one.
    for (ZRObjectPropertySet* set = head; set != nullptr; set = set->next)
        if (ZRNameIsEmpty(set->name))
            return set;
    return nullptr;
}

}  // namespace

// --- Sets ---

void ZRObjectPropertySet::Clear()
{
    ZRValueRelease(properties);
    properties = nullptr;
}

// Hands the caller a reference of its own in either case. A set that never got an array answers
// the shared empty array, so callers need no null check.
bool ZRObjectPropertySet::CopyProperties(ZRArrayRef* out) const
{
    if (properties == nullptr) {
        *out = ZRRetain(kZREmptyArray);
        return true;
    }
    return ZRArrayCopy(properties, out);
}

// The set keeps a mutable copy, so later stores never reach the caller's array. The copy is made
// before the old array is released: a failure leaves the set as it was, and passing the set's own
// array works.
bool ZRObjectPropertySet::SetProperties(ZRArrayRef array)
{
    ZRArrayRef copy;
    if (!ZRArrayMutableCopy(array, &copy))
        return false;
    ZRValueRelease(properties);
    properties = copy;
    return true;
}

// The array is created lazily, so a null array and an empty one mean the same to readers. Call
// this before handing properties to anything that writes into it.
bool ZRObjectPropertySet::EnsureProperties()
{
    return properties != nullptr || ZRArrayCreateMutable(&properties);
}

bool ZRObjectPropertySet::ListKeys(ZRStringRef* out) const
{
    ZRAutoRef<ZRStringRef> keys;
    if (!ZRStringCreateMutable(0, keys.Out()))
        return false;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    bool first = true;
    // A set without an array skips the loop and yields an empty string.
    while (properties != nullptr && ZRArrayIterate(properties, &iterator, &key, &value)) {
        // The separator goes in front of each key but the first, so keys a and b give "a",
        // newline, "b" with no trailing newline. A flag is used rather than the length of the
        // text, which would still be zero after an empty first key.
        if ((!first && !ZRStringAppendChar(keys.Get(), '\n')) || !ZRStringAppend(keys.Get(), ZRNameGetString(key)))
            return false;
        first = false;
    }
    return ZRStringCopy(keys.Get(), out);
}

// Makes the key list exactly the lines of the text, keeping the values of keys that survive. With
// a=1 and b=2 stored, the lines a and c leave a=1 and c empty, and b is gone. The result is built
// in a separate array and swapped in at the end, so a failure part way leaves the old properties
// untouched.
bool ZRObjectPropertySet::SetKeys(ZRExecContext& context, ZRStringRef text)
{
    // As stored: keys that differ in case alone are two keys while the script tells case apart.
    bool caseSensitive = context.GetKeysCaseSensitive();
    ZRAutoRef<ZRArrayRef> fresh;
    if (!ZRArrayCreateMutable(fresh.Out()))
        return false;
    ZRRange* lines = nullptr;
    uint32_t count = 0;
    if (!ZRStringBreakIntoChunks(text, '\n', kZRStringOptionExact, &lines, &count))
        return false;
    bool made = true;
    for (uint32_t i = 0; made && i < count; ++i) {
        // Blank lines, such as one left by a trailing newline, make no key.
        if (lines[i].length == 0)
            continue;
        ZRAutoRef<ZRStringRef> line;
        ZRAutoRef<ZRNameRef> key;
        made = ZRStringCopySubstring(text, lines[i], line.Out()) && ZRNameCreate(line.Get(), key.Out());
        if (!made)
            break;
        ZRValueRef value;
        // The value still belongs to the old array here, which is why that array is released only
        // after the loop. A line given twice stores the same old value again.
        if (properties == nullptr || !ZRArrayFetchValue(properties, caseSensitive, key.Get(), &value))
            value = kZREmptyString;
        made = ZRArrayStoreValue(fresh.Get(), caseSensitive, key.Get(), value);
    }
    // Reached on failure too, since the loop breaks rather than returns. The ranges are a plain
    // allocation that no auto reference would free.
    ZRMemoryDeallocate(lines);
    if (!made)
        return false;
    ZRValueRelease(properties);
    properties = fresh.Take();
    return true;
}

// A missing key is not an error: it answers the empty string. The value is retained, so the caller
// must release it.
bool ZRObjectPropertySet::FetchProperty(ZRExecContext& context, ZRNameRef key, ZRValueRef* out) const
{
    ZRValueRef value;
    if (properties == nullptr || !ZRArrayFetchValue(properties, context.GetKeysCaseSensitive(), key, &value))
        value = kZREmptyString;
    *out = ZRRetain(value);
    return true;
}

bool ZRObjectPropertySet::StoreProperty(ZRExecContext& context, ZRNameRef key, ZRValueRef value)
{
    return EnsureProperties() && ZRArrayStoreValue(properties, context.GetKeysCaseSensitive(), key, value);
}

// The set takes its own reference to the name, and a null name stands for the empty, default one.
// The caller must link the set into a list or destroy it.
ZRObjectPropertySet* ZRPropertySetCreate(ZRNameRef name)
{
    ZRObjectPropertySet* set = new (std::nothrow) ZRObjectPropertySet;
    if (set == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    set->name = ZRRetain(name != nullptr ? name : kZREmptyName);
    return set;
}

// Frees this one set and does not follow next, so read the link before calling.
void ZRPropertySetDestroy(ZRObjectPropertySet* set)
{
    ZRValueRelease(set->name);
    ZRValueRelease(set->properties);
    delete set;
}

// --- The object's list ---

ZRNameRef ZRObject::GetCurrentPropertySetName() const
{
    // The head of the list is the current set. The name is returned without a retain, so it is
    // borrowed from the set.
    return m_propertySets != nullptr ? m_propertySets->name : kZREmptyName;
}

// Names match without regard to case. With emptyIsCurrent an empty name means the head, whatever
// its name; without it, an empty name finds only a set really named empty. When a search by name
// fails, out is left unwritten, so test the result first.
bool ZRObject::FindPropertySet(ZRNameRef name, bool emptyIsCurrent, ZRObjectPropertySet** out) const
{
    if (emptyIsCurrent && ZRNameIsEmpty(name)) {
        *out = m_propertySets;
        return m_propertySets != nullptr;
    }
    for (ZRObjectPropertySet* set = m_propertySets; set != nullptr; set = set->next)
        if (ZRNameIsEqualToCaseless(set->name, name)) {
            *out = set;
            return true;
        }
    return false;
}

bool ZRObject::EnsurePropertySet(ZRNameRef name, bool emptyIsCurrent, ZRObjectPropertySet** out)
{
    // An empty list gets a default set first, so asking for a named set does not make that set
    // current.
    if (m_propertySets == nullptr && (m_propertySets = ZRPropertySetCreate(kZREmptyName)) == nullptr)
        return false;
    if (FindPropertySet(name, emptyIsCurrent, out))
        return true;
    ZRObjectPropertySet* set = ZRPropertySetCreate(name);
    if (set == nullptr)
        return false;
    // A new set goes in behind the head, which keeps the current set current. Asking for a and
    // then b on an empty list gives default, b, a.
    set->next = m_propertySets->next;
    m_propertySets->next = set;
    *out = set;
    return true;
}

// The source must be another object, because this object's list is freed before the source is
// read. Order is kept, and with it the current set. On failure the object ends with no sets rather
// than some of them.
bool ZRObject::CopyPropertySetsFrom(const ZRObject& source)
{
    FreePropertySets();
    ZRObjectPropertySet** tail = &m_propertySets;
    for (const ZRObjectPropertySet* set = source.m_propertySets; set != nullptr; set = set->next) {
        ZRObjectPropertySet* copy = ZRPropertySetCreate(set->name);
        if (copy == nullptr || (set->properties != nullptr && !copy->SetProperties(set->properties))) {
            if (copy != nullptr)
                ZRPropertySetDestroy(copy);
            FreePropertySets();
            return false;
        }
        *tail = copy;
        // The tail points at the link to fill next, so the first set and later ones are attached
        // in the same way.
        tail = &copy->next;
    }
    return true;
}

void ZRObject::FreePropertySets()
{
    while (m_propertySets != nullptr) {
        ZRObjectPropertySet* next = m_propertySets->next;
        ZRPropertySetDestroy(m_propertySets);
        m_propertySets = next;
    }
}

bool ZRObject::HasNestedPropertyArrays() const
{
    for (const ZRObjectPropertySet* set = m_propertySets; set != nullptr; set = set->next)
        if (HasNested(set))
            return true;
    return false;
}

uint32_t ZRObject::MeasureNestedPropertySets() const
{
    uint32_t total = 0;
    for (const ZRObjectPropertySet* set = m_propertySets; set != nullptr; set = set->next) {
        if (set->properties == nullptr)
            continue;
        // A length of zero means the array has nothing for the stream and the set adds nothing.
        // Lengths of 20, 0 and 11 give 29 + 0 + 20 = 49.
        uint32_t length = ZRArrayMeasureForObjectStream(set->properties, true);
        if (length > 0)
            total += length + 5 + 4;
    }
    return total;
}

// --- Stack-file layouts ---

ZRIOStatus ZRObject::SaveCustomPropertySets(ZRIOHandle* handle, uint32_t version)
{
    bool current = version >= kUnicodeVersion;
    for (ZRObjectPropertySet* set = m_propertySets; set != nullptr; set = set->next) {
        // The default set is left out of the legacy records because SaveDefaultPropertySetLegacy
        // writes it.
        if (!current && ZRNameIsEmpty(set->name))
            continue;
        ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordPropertySet, handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteName(set->name, handle, current, 2);
        if (status == kZRIOStatusNormal) {
            ZRArrayRef array = set->properties != nullptr ? set->properties : kZREmptyArray;
            status = current ? ZRIOWriteValue(array, handle) : ZRArraySaveLegacy(array, handle);
        }
        if (status != kZRIOStatusNormal)
            return status;
    }
    return kZRIOStatusNormal;
}

ZRIOStatus ZRObject::LoadCustomPropertySets(ZRIOHandle* handle, uint32_t version)
{
    bool current = version >= kUnicodeVersion;
    // From 7000 sets are appended in file order; below, each record takes the set after the one
    // reached so far (the common record made the default set first), renaming it.
    ZRObjectPropertySet* reached = m_propertySets;
    if (current)
        while (reached != nullptr && reached->next != nullptr)
            reached = reached->next;
    for (;;) {
        uint8_t tag;
        ZRIOStatus status = ZRIOReadUInt8(&tag, handle);
        if (status != kZRIOStatusNormal)
            return status;
        // The byte belongs to whatever follows the sets, so it is put back for the caller to read.
        // This is the normal way out of the loop.
        if (tag != kZRObjectRecordPropertySet)
            return ZRIOSeekRelative(handle, -1);
        ZRNameRef name;
        if ((status = ZRIOReadName(&name, handle, current, 2)) != kZRIOStatusNormal)
            return status;
        ZRAutoRef<ZRNameRef> ownedName(name);

        // Null reached means no set has been passed yet, so the next one is the head. In the
        // current form reached is the last set, so this finds nothing and a new set is appended.
        ZRObjectPropertySet* set = reached == nullptr ? m_propertySets : reached->next;
        if (!current && set != nullptr) {
            // A set already here may be one LoadNestedPropertySets made with an empty name. Only
            // the name is replaced; its array stays and the legacy keys are loaded into it below.
            ZRValueRelease(set->name);
            set->name = ZRRetain(name);
        } else {
            if ((set = ZRPropertySetCreate(name)) == nullptr)
                return kZRIOStatusError;
            // The set is linked before its value is read, so if that read fails the object's list
            // already owns it.
            ZRObjectPropertySet*& link = reached == nullptr ? m_propertySets : reached->next;
            set->next = link;
            link = set;
        }
        reached = set;

        if (current) {
            ZRValueRef value;
            if (ZRIOReadValue(&value, handle) != kZRIOStatusNormal)
                return kZRIOStatusError;
            // SetProperties copies the array, so the value read can be released at the end of the
            // block.
            ZRAutoRef<ZRValueRef> owned(value);
            // A set's value must be an array; anything else is a damaged record.
            if (!ZRValueIsArray(value) || !set->SetProperties(reinterpret_cast<ZRArrayRef>(value)))
                return kZRIOStatusError;
        } else {
            if (!set->EnsureProperties())
                return kZRIOStatusError;
            if ((status = ZRArrayLoadLegacy(set->properties, handle)) != kZRIOStatusNormal)
                return status;
        }
    }
}

ZRIOStatus ZRObject::SaveDefaultPropertySetLegacy(ZRIOHandle* handle)
{
    // Found by name, not taken from the head, since a named set may be current. Without a default
    // set an empty array is written, so the record always has one here.
    ZRObjectPropertySet* set = FirstDefaultSet(m_propertySets);
    return ZRArraySaveLegacy(set != nullptr && set->properties != nullptr ? set->properties : kZREmptyArray, handle);
}

ZRIOStatus ZRObject::LoadDefaultPropertySetLegacy(ZRIOHandle* handle)
{
    if (m_propertySets == nullptr && (m_propertySets = ZRPropertySetCreate(kZREmptyName)) == nullptr)
        return kZRIOStatusError;
    // The head is taken as the default set, so this must run before named sets are loaded.
    if (!m_propertySets->EnsureProperties())
        return kZRIOStatusError;
    return ZRArrayLoadLegacy(m_propertySets->properties, handle);
}

ZRIOStatus ZRObject::SaveNestedPropertySets(ZRObjectOutputStream& stream)
{
    ZRObjectPropertySet* defaultSet = FirstDefaultSet(m_propertySets);
    ZRIOStatus status = kZRIOStatusNormal;
    if (defaultSet != nullptr && HasNested(defaultSet)) {
        status = stream.WriteUInt32(1);
        if (status == kZRIOStatusNormal)
            status = ZRArraySaveToObjectStream(defaultSet->properties, true, &stream);
    }
    uint32_t index = 1;
    for (ZRObjectPropertySet* set = m_propertySets; set != nullptr && status == kZRIOStatusNormal; set = set->next) {
        if (ZRNameIsEmpty(set->name))
            continue;
        // Counted before the nested check, so that sets without nested arrays still use up a
        // position. For the list colors, default, sizes with nesting only in sizes, colors is 2
        // and sizes 3, and the stream holds 3, the array, then 0.
        ++index;
        if (!HasNested(set))
            continue;
        status = stream.WriteUInt32(index);
        if (status == kZRIOStatusNormal)
            status = ZRArraySaveToObjectStream(set->properties, true, &stream);
    }
    // Zero is no valid position, so it ends the block, and it is written even when no set has
    // nested arrays.
    if (status == kZRIOStatusNormal)
        status = stream.WriteUInt32(0);
    return status;
}

// Walks the list once, keeping slot and position between entries. Indices 1, 3, 0 fill the first
// set, step over the second, fill the third and stop.
ZRIOStatus ZRObject::LoadNestedPropertySets(ZRObjectInputStream& stream)
{
    ZRObjectPropertySet** slot = &m_propertySets;
    uint32_t position = 0;  // sets passed so far
    for (;;) {
        uint32_t index;
        ZRIOStatus status = stream.ReadUInt32(&index);
        if (status != kZRIOStatusNormal)
            return status;
        if (index == 0)
            return kZRIOStatusNormal;
        // Indices only ever rise; a repeated or falling one, or one far beyond the sets a file
        // of this size can name, is damage.
        if (index <= position || index - position > stream.BytesLeft() + 1)
            return kZRIOStatusError;
        ZRObjectPropertySet* set = nullptr;
        while (position < index) {
            // Positions with no set yet get one with an empty name, so the index stays right even
            // for sets that are only passed over.
            if (*slot == nullptr && (*slot = ZRPropertySetCreate(kZREmptyName)) == nullptr)
                return kZRIOStatusError;
            set = *slot;
            slot = &set->next;
            ++position;
        }
        // The index check guarantees at least one step of the loop above, so set is not null here.
        // Existing keys are kept and the nested arrays are loaded into the same array.
        if (!set->EnsureProperties())
            return kZRIOStatusError;
        if ((status = ZRArrayLoadFromObjectStream(set->properties, &stream)) != kZRIOStatusNormal)
            return status;
    }
}
