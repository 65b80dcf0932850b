// The logical font table: entries in insertion order, an entry's position its index. The size
// word keeps the point size in bits 0-14 and the unicode flag in bit 15.
#include "storage/logical_font_table.h"

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_search.h"
#include "foundation/value.h"
#include "storage/io_primitives.h"

namespace {

// Keeps a process-wide, growing array of font descriptions and turns each name, style, size and
// unicode combination into a small index. Adding and looking up both go through one linear search,
// so an existing combination keeps its index and is not added twice by Add. The three static
// variables are shared state with no locking here, and the table holds one reference to each
// entry's name until it is cleared. Saving writes the entries in index order and loading replaces
// the whole table, so indexes stored elsewhere still match after a round trip.
constexpr uint16_t kUnicodeBit = 0x8000;
constexpr uint16_t kDefaultStyle = 0x55;
constexpr uint16_t kDefaultSize = 14;
constexpr uint32_t kUnicodeVersion = 7000;

// Two entries are the same font only when all three fields match, so the unicode flag inside size
// takes part in the comparison.
struct Entry {
    ZRNameRef name;
    uint16_t style;
    uint16_t size;
};

Entry* s_entries;
uint32_t s_count;
uint32_t s_capacity;

uint16_t SizeWord(uint16_t size, bool unicode)
{
    // Masking first keeps an oversized point size from setting the flag: 12 with unicode gives
    // 0x800C, and without it 0x000C.
    return uint16_t((size & ~kUnicodeBit) | (unicode ? kUnicodeBit : 0));
}

int32_t Find(ZRNameRef name, uint16_t style, uint16_t size, bool unicode)
{
    uint16_t word = SizeWord(size, unicode);
    // Names are compared by reference, not by text, and a null name matches only an entry whose
    // name is null.
    for (uint32_t i = 0; i < s_count; ++i)
        if (s_entries[i].name == name && s_entries[i].style == style && s_entries[i].size == word)
            return int32_t(i);
    return -1;
}

// The name as it is stored: with ",unicode" after it for a unicode entry.
bool StoredName(const Entry& entry, ZRStringRef* out)
{
    // A null name is written as the empty name, so an entry without a name still has a string to
    // save.
    ZRStringRef name = entry.name != nullptr ? ZRNameGetString(entry.name) : ZRNameGetString(kZREmptyName);
    if (!(entry.size & kUnicodeBit))
        return ZRStringCopy(name, out);
    // The suffix is the only place the flag survives in the file, since Save strips bit 15 from
    // the size: "Serif" becomes "Serif,unicode".
    return ZRStringFormat(out, "%@,unicode", name);
}

}  // namespace

void ZRLogicalFontTableInitialize()
{
    // Nothing is released here, so a filled table must go through ZRLogicalFontTableClear instead.
    s_entries = nullptr;
    s_count = s_capacity = 0;
}

void ZRLogicalFontTableClear()
{
    // The name references must go before the array that holds them; the reset afterwards leaves no
    // dangling pointer and makes a second clear harmless.
    for (uint32_t i = 0; i < s_count; ++i)
        ZRValueRelease(s_entries[i].name);
    ZRMemoryDeallocate(s_entries);
    ZRLogicalFontTableInitialize();
}

void ZRLogicalFontTableRelease()
{
    ZRLogicalFontTableClear();
}

uint32_t ZRLogicalFontTableAdd(ZRNameRef name, uint16_t style, uint16_t size, bool unicode, bool create)
{
    int32_t found = Find(name, style, size, unicode);
    if (found >= 0)
        return uint32_t(found);
    // Without create, a missing font falls back to the last entry's index; a failed growth below
    // gives the same answer.
    if (!create)
        return s_count - 1;
    if (s_count == s_capacity) {
        // Capacity runs 32, 64, 128 and so on, but a loaded table starts exactly full, so ten
        // loaded entries grow to 20 on the next add.
        uint32_t capacity = s_capacity == 0 ? 32 : s_capacity * 2;
        void* grown;
        if (!ZRMemoryReallocate(s_entries, size_t(capacity) * sizeof(Entry), &grown))
            return s_count - 1;
        // The static pointer changes only after the growth succeeded, so a failure leaves the old
        // entries usable.
        s_entries = static_cast<Entry*>(grown);
        s_capacity = capacity;
    }
    // The table takes its own reference to the name; the caller keeps the one it passed in.
    s_entries[s_count] = {ZRRetain(name), style, SizeWord(size, unicode)};
    return s_count++;
}

uint16_t ZRLogicalFontTableLookup(ZRNameRef name, uint16_t style, uint16_t size, bool unicode)
{
    int32_t found = Find(name, style, size, unicode);
    // On an empty table the subtraction wraps and the cast gives 0xFFFF, an index that
    // ZRLogicalFontTableGetEntry answers with its defaults.
    return uint16_t(found >= 0 ? uint32_t(found) : s_count - 1);
}

void ZRLogicalFontTableGetEntry(uint32_t index, ZRNameRef* outName, uint16_t* outStyle, uint16_t* outSize,
                                bool* outUnicode)
{
    if (index >= s_count) {
        // An index past the table (a damaged stack file) gives the defaults.
        *outName = kZREmptyName;
        *outStyle = kDefaultStyle;
        *outSize = kDefaultSize;
        *outUnicode = false;
        return;
    }
    // The name handed out is borrowed from the table: no reference is added, so a caller keeping
    // it past a clear must retain it.
    const Entry& entry = s_entries[index];
    *outName = entry.name != nullptr ? entry.name : kZREmptyName;
    *outStyle = entry.style;
    *outSize = uint16_t(entry.size & ~kUnicodeBit);
    *outUnicode = (entry.size & kUnicodeBit) != 0;
}

uint32_t ZRLogicalFontTableGetCount()
{
    return s_count;
}

ZRIOStatus ZRLogicalFontTableSave(ZRIOHandle* handle, uint32_t version)
{
    // The count is stored in 16 bits, so a larger table is refused before anything is written.
    if (s_count > 0xFFFF)
        return kZRIOStatusError;
    ZRIOStatus status = ZRIOWriteUInt16(uint16_t(s_count), handle);
    for (uint32_t i = 0; i < s_count && status == kZRIOStatusNormal; ++i) {
        const Entry& entry = s_entries[i];
        // The order of size, style and name is the file format, and ZRLogicalFontTableLoad must
        // read it the same way.
        status = ZRIOWriteUInt16(uint16_t(entry.size & ~kUnicodeBit), handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt16(entry.style, handle);
        ZRAutoRef<ZRStringRef> name;
        if (status == kZRIOStatusNormal && !StoredName(entry, name.Out()))
            return kZRIOStatusError;
        // The version test must agree with the one in Load, or the string would be read
        // differently from how it was written.
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteString(name.Get(), handle, version >= kUnicodeVersion, 2);
    }
    return status;
}

ZRIOStatus ZRLogicalFontTableLoad(ZRIOHandle* handle, uint32_t version)
{
    // The old entries go first, so a load that fails on its count leaves an empty table.
    ZRLogicalFontTableClear();
    uint16_t count;
    ZRIOStatus status = ZRIOReadUInt16(&count, handle);
    if (status != kZRIOStatusNormal)
        return status;
    // Each entry takes at least six bytes: a count beyond the bytes left is refused unread.
    uint64_t length = handle->GetFileSize(), position = handle->Tell();
    // With 500 bytes left, a count of 100 needs at least 600 and is refused before any allocation.
    // A handle reporting neither a length nor a pointer skips the test.
    if ((length != 0 || handle->GetFilePointer() != nullptr) && uint64_t(count) * 6 > length - position)
        return kZRIOStatusError;
    if (count != 0 && !ZRMemoryNew(size_t(count) * sizeof(Entry), reinterpret_cast<void**>(&s_entries)))
        return kZRIOStatusError;
    s_count = s_capacity = count;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t size, style;
        ZRAutoRef<ZRStringRef> text;
        if ((status = ZRIOReadUInt16(&size, handle)) != kZRIOStatusNormal ||
            (status = ZRIOReadUInt16(&style, handle)) != kZRIOStatusNormal ||
            (status = ZRIOReadString(text.Out(), handle, version >= kUnicodeVersion, 2)) != kZRIOStatusNormal)
            return status;
        uint32_t comma;
        // The first comma both marks the entry as unicode and ends the family name, so
        // "Serif,unicode" loads as "Serif" with the flag set.
        bool unicode = ZRStringFirstIndexOfChar(text.Get(), ',', 0, kZRStringOptionExact, &comma);
        ZRAutoRef<ZRStringRef> family;
        if (unicode) {
            if (!ZRStringCopySubstring(text.Get(), ZRRange{0, comma}, family.Out()))
                return kZRIOStatusError;
        } else {
            family.Reset(ZRRetain(text.Get()));
        }
        ZRNameRef name;
        if (!ZRNameCreate(family.Get(), &name))
            return kZRIOStatusError;
        // The reference from ZRNameCreate moves into the entry without another retain; SizeWord
        // drops bit 15 of the stored size, so the comma alone decides the flag.
        s_entries[i] = {name, style, SizeWord(size, unicode)};
    }
    return kZRIOStatusNormal;
}
