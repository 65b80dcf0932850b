// Making strings: creation from characters, concatenation, the copies (immutable, mutable,
// substring, native and UTF-16), the constant strings, the interned literals of ZRSTR, and the
// operations strings give the value core. Every immutable empty result is kZREmptyString, except
// concatenation's, which is always a new record.
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation_private.h"
#include "memory_private.h"
#include "native_charset_private.h"
#include "string_private.h"

// Builds string records in one of two widths, native bytes or UTF-16 units, and makes the copies
// between mutable and immutable forms. Creation from units tries the native width first unless
// told otherwise. Copies avoid duplicating text where they can: a mutable string and its copies
// can refer to one shared record, and a string with a single holder can change form in place.
// Functions ending in AndRelease consume their argument only on success; on false it still belongs
// to the caller. ZRStringInitialize must run first, since it makes the empty string and the
// literal table the rest relies on.
ZRStringRef kZREmptyString = nullptr;
ZRStringRef kZRTrueString = nullptr;
ZRStringRef kZRFalseString = nullptr;
ZRStringRef kZRMixedString = nullptr;
ZRStringRef kZRCommaString = nullptr;
ZRStringRef kZRLineEndString = nullptr;
ZRStringRef kZRTabString = nullptr;
ZRStringRef kZRNulString = nullptr;

namespace {

// The interned strings of ZRSTR by literal address, and those whose address came to hold other
// text; each entry holds one reference until the strings module finishes.
struct Literals {
    // Keyed by the pointer itself, not by the text, so equal literals at two addresses have an
    // entry each, both holding a reference to the interned string.
    std::unordered_map<const char*, ZRStringRef> m_byAddress;
    std::vector<ZRStringRef> m_retired;
};
Literals* s_literals = nullptr;

// The shared string is given out with a reference of its own, so callers release it just as they
// would a new record.
bool Empty(ZRStringRef* out)
{
    *out = ZRRetain(kZREmptyString);
    return true;
}

// Takes 64 bits so that a caller can check a sum of lengths before narrowing it. A text that is
// too long is reported as running out of memory.
bool CheckLength(uint64_t count)
{
    return count <= kZRStringMaxLength || ZRErrorThrowOutOfMemory();
}

bool CreateFromUnits(const char16_t* chars, uint32_t count, bool narrow, ZRStringRef* out)
{
    if (count == 0)
        return Empty(out);
    if (!CheckLength(count))
        return false;
    ZRStringRecord* string;
    if (narrow) {
        if (!ZRStringAllocate(count, 0, &string))
            return false;
        // The conversion answers false when some unit has no native form. The native record is
        // then dropped and the text stored as units, so nothing is lost to the '?' replacement.
        if (ZRUnicodeCharsToNative(chars, count, string->m_native, '?')) {
            *out = string;
            return true;
        }
        ZRValueRelease(string);
    }
    if (!ZRStringAllocate(count, kZRStringFlagUnicode, &string))
        return false;
    std::memcpy(string->m_units, chars, size_t(count) * sizeof(char16_t));
    *out = string;
    return true;
}

// Adopts a buffer of units, or native characters, as a new immutable string's storage.
bool Adopt(void* buffer, uint32_t count, uint32_t flags, ZRStringRef* out)
{
    size_t unit = (flags & kZRStringFlagUnicode) != 0 ? sizeof(char16_t) : sizeof(char);
    ZRStringRecord* string;
    // The record is made before the buffer is touched, and a failed reallocation leaves the old
    // block alive, so on every failure here the caller still owns its buffer.
    if (!ZRValueAllocate(kZRValueTypeCodeString, &string))
        return false;
    void* resized;
    // The block is resized to the text plus its terminator, so the caller need not have left room
    // for one: 5 units take 12 bytes, 5 native characters take 6.
    if (!ZRMemoryReallocate(buffer, (size_t(count) + 1) * unit, &resized)) {
        ZRValueRelease(string);
        return false;
    }
    string->m_flags |= flags;
    // Both pointer names refer to the same storage, so this assignment serves the wide case too,
    // where the terminator is written through m_units.
    string->m_native = static_cast<char*>(resized);
    string->m_length = count;
    if (unit == 1)
        string->m_native[count] = 0;
    else
        string->m_units[count] = 0;
    *out = string;
    return true;
}

uint32_t WStringLength(const char16_t* text)
{
    // The text must not be null, unlike in the functions that take a C string.
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    // An overlong text becomes one more than the limit, which CheckLength refuses. A plain cast
    // would turn 5 * 2^30 units into a believable 2^30.
    return length > kZRStringMaxLength ? kZRStringMaxLength + 1 : uint32_t(length);
}

uint32_t CStringLength(const char* text)
{
    size_t length = std::strlen(text);
    // Capped as in WStringLength, so that narrowing to 32 bits cannot make an overlong text look
    // short.
    return length > kZRStringMaxLength ? kZRStringMaxLength + 1 : uint32_t(length);
}

void CopyWidened(const ZRStringText& text, char16_t* out)
{
    // Both widths give one unit per character held, so the output needs room for exactly m_length
    // units; no terminator is written.
    if (text.m_native)
        ZRNativeCharsToUnicode(text.Native(), text.m_length, out);
    else
        std::memcpy(out, text.m_chars, size_t(text.m_length) * sizeof(char16_t));
}

// Left, the separator (when there is one), right, in a new record.
bool Concatenate(ZRStringRef* out, const char16_t* separator, ZRStringRef left, ZRStringRef right)
{
    ZRStringText a = ZRStringGetText(left), b = ZRStringGetText(right);
    uint32_t separatorCount = separator != nullptr ? 1 : 0;
    // The sum is checked in 64 bits, so the 32-bit addition below cannot wrap.
    if (!CheckLength(uint64_t(a.m_length) + b.m_length + separatorCount))
        return false;
    uint32_t length = a.m_length + b.m_length + separatorCount;
    uint8_t separatorByte = 0;
    // An absent separator counts as native, so it does not force a wide result.
    bool separatorNative = separator == nullptr || ZRUnicodeCharMapToNative(*separator, &separatorByte);
    ZRStringRecord* string;
    if (a.m_native && b.m_native && separatorNative) {
        if (!ZRStringAllocate(length, 0, &string))
            return false;
        std::memcpy(string->m_native, a.m_chars, a.m_length);
        if (separator != nullptr)
            string->m_native[a.m_length] = char(separatorByte);
        // The right part starts after the left and the separator: "ab", a comma and "c" make
        // length 4, with "c" at index 3.
        std::memcpy(string->m_native + a.m_length + separatorCount, b.m_chars, b.m_length);
    } else {
        // One wide part, or a separator with no native form, makes the whole result wide. The
        // claims are set only when both sides and the separator can be native, so they stay true
        // of the joined text.
        bool canBeNative = ZRStringCanBeNative(left) && ZRStringCanBeNative(right) && separatorNative;
        if (!ZRStringAllocate(length, kZRStringFlagUnicode | (canBeNative ? kZRStringClaims : 0), &string))
            return false;
        CopyWidened(a, string->m_units);
        if (separator != nullptr)
            string->m_units[a.m_length] = *separator;
        CopyWidened(b, string->m_units + a.m_length + separatorCount);
    }
    *out = string;
    return true;
}

void DestroyString(ZRValueRef value)
{
    ZRStringRecord* string = ZRStringRecordOf(static_cast<ZRStringRef>(value));
    // An indirect record has no characters of its own, only a reference to the record that holds
    // them. Freeing storage here would be wrong for text that others may share.
    if (ZRStringHasFlag(string, kZRStringFlagIndirect))
        ZRValueRelease(string->m_shared);
    else
        ZRStringFreeStorage(string);
}

bool CopyString(ZRValueRef value, bool release, ZRValueRef* out)
{
    ZRStringRef string = static_cast<ZRStringRef>(value);
    ZRStringRef copy;
    if (!(release ? ZRStringCopyAndRelease(string, &copy) : ZRStringCopy(string, &copy)))
        return false;
    *out = copy;
    return true;
}

bool StringIsEqual(ZRValueRef value, ZRValueRef other)
{
    // Uses the same exact option as HashString; the two must agree, or equal strings could hash
    // differently.
    return ZRStringIsEqualTo(static_cast<ZRStringRef>(value), static_cast<ZRStringRef>(other), kZRStringOptionExact);
}

uint32_t HashString(ZRValueRef value)
{
    return ZRStringHash(static_cast<ZRStringRef>(value), kZRStringOptionExact);
}

bool DescribeString(ZRValueRef value, ZRStringRef* out)
{
    return ZRStringFormat(out, "\"%@\"", value);
}

constexpr ZRValueKindOps kStringOps = {
    .destroy = DestroyString,
    .copy = CopyString,
    .isEqual = StringIsEqual,
    .hash = HashString,
    .copyDescription = DescribeString,
};

}  // namespace

bool ZRStringCreateWithChars(const char16_t* chars, uint32_t count, ZRStringRef* out)
{
    return CreateFromUnits(chars, count, true, out);
}

bool ZRStringCreateWithCharsAndRelease(char16_t* chars, uint32_t count, ZRStringRef* out)
{
    // There is nothing to adopt, so the buffer is freed at once and the shared empty string
    // returned.
    if (count == 0) {
        ZRMemoryDeallocate(chars);
        return Empty(out);
    }
    if (!CheckLength(count))
        return false;
    ZRStringRecord* string;
    if (!ZRStringAllocate(count, 0, &string))
        return false;
    // On success the text has been copied into the narrower record and the caller's buffer is no
    // longer needed. It is not freed any earlier, because a failure must leave it with the caller.
    if (ZRUnicodeCharsToNative(chars, count, string->m_native, '?')) {
        ZRMemoryDeallocate(chars);
        *out = string;
        return true;
    }
    ZRValueRelease(string);
    // With no native form, the caller's buffer itself becomes the storage, which spares a second
    // copy of the units.
    return Adopt(chars, count, kZRStringFlagUnicode, out);
}

bool ZRStringCreateUnicodeWithChars(const char16_t* chars, uint32_t count, ZRStringRef* out)
{
    return CreateFromUnits(chars, count, false, out);
}

bool ZRStringCreateWithWString(const char16_t* text, ZRStringRef* out)
{
    return CreateFromUnits(text, WStringLength(text), true, out);
}

bool ZRStringCreateWithWStringAndRelease(char16_t* text, ZRStringRef* out)
{
    return ZRStringCreateWithCharsAndRelease(text, WStringLength(text), out);
}

bool ZRStringCreateWithNativeChars(const char* chars, uint32_t count, ZRStringRef* out)
{
    // A null pointer gives the empty string whatever the count says.
    if (chars == nullptr || count == 0)
        return Empty(out);
    if (!CheckLength(count))
        return false;
    ZRStringRecord* string;
    if (!ZRStringAllocate(count, 0, &string))
        return false;
    std::memcpy(string->m_native, chars, count);
    *out = string;
    return true;
}

bool ZRStringCreateWithNativeCharsAndRelease(char* chars, uint32_t count, ZRStringRef* out)
{
    return ZRStringCreateWithNativeCharBufferAndRelease(chars, count, count, out);
}

bool ZRStringCreateWithNativeCharBufferAndRelease(char* buffer, uint32_t count, uint32_t, ZRStringRef* out)
{
    if (count == 0) {
        ZRMemoryDeallocate(buffer);
        return Empty(out);
    }
    // Adopt resizes the block to fit the text, so the size the caller states for the buffer has no
    // effect on the result.
    return CheckLength(count) && Adopt(buffer, count, 0, out);
}

bool ZRStringCreateWithCString(const char* text, ZRStringRef* out)
{
    if (text == nullptr)
        return Empty(out);
    return ZRStringCreateWithNativeChars(text, CStringLength(text), out);
}

bool ZRStringCreateWithCStringAndRelease(char* text, ZRStringRef* out)
{
    if (text == nullptr)
        return Empty(out);
    return ZRStringCreateWithNativeCharBufferAndRelease(text, CStringLength(text), 0, out);
}

bool ZRStringCreateWithPascalString(const uint8_t* pascal, ZRStringRef* out)
{
    return pascal[0] == 0 && Empty(out);
}

bool ZRStringCreateWithStrings(ZRStringRef* out, ZRStringRef left, ZRStringRef right)
{
    return Concatenate(out, nullptr, left, right);
}

bool ZRStringCreateWithStringsAndSeparator(ZRStringRef* out, char16_t separator, ZRStringRef left,
                                           ZRStringRef right)
{
    return Concatenate(out, &separator, left, right);
}

bool ZRStringCreateMutable(uint32_t initialCapacity, ZRStringRef* out)
{
    // Room beyond the longest text would also take the capacity past 32 bits.
    if (!CheckLength(initialCapacity))
        return false;
    // The capacity counts the terminator's place, while ZRStringAllocate takes a text length and
    // adds that place itself, hence the one taken off below.
    uint32_t capacity = ZRStringComputeCapacity(initialCapacity, false);
    ZRStringRecord* string;
    // A buffer of capacity units, holding the empty text.
    if (!ZRStringAllocate(capacity - 1, kZRStringFlagMutable, &string))
        return false;
    // The allocation sized the record as if the buffer were full, so the length has to be put back
    // to zero.
    string->m_length = 0;
    string->m_native[0] = 0;
    string->m_capacity = capacity;
    *out = string;
    return true;
}

// The returned string is borrowed: the table keeps the reference, so callers must not release it,
// and it lives until ZRStringFinalize. Null means that creation, interning or growing the table
// failed.
ZRStringRef ZRSTR(const char* literal)
{
    auto found = s_literals->m_byAddress.find(literal);
    // The same address may hold other text when a caller passes a reused buffer.
    if (found != s_literals->m_byAddress.end() &&
        ZRStringIsEqualToCString(found->second, literal, kZRStringOptionExact)) [[likely]]
        return found->second;
    ZRStringRef created, interned;
    if (!ZRStringCreateWithCString(literal, &created))
        return nullptr;
    // Interning takes over the reference to the created string when it succeeds, so that string is
    // released here only on failure.
    if (!ZRValueInterAndRelease(created, reinterpret_cast<ZRValueRef*>(&interned))) {
        ZRValueRelease(created);
        return nullptr;
    }
    try {
        if (found != s_literals->m_byAddress.end()) {
            // Earlier callers may still use the old string: it lives on until the end.
            s_literals->m_retired.push_back(found->second);
            // Replaced only after the push, which can throw. If it does, the entry still holds the
            // old string and the handler has just the new one to release.
            found->second = interned;
        } else {
            s_literals->m_byAddress.emplace(literal, interned);
        }
    } catch (const std::bad_alloc&) {
        ZRValueRelease(interned);
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    return interned;
}

bool ZRStringCopy(ZRStringRef string, ZRStringRef* out)
{
    ZRStringRecord* record = ZRStringRecordOf(string);
    // An immutable string is its own copy and only gains a reference.
    if (!ZRStringHasFlag(record, kZRStringFlagMutable)) {
        *out = ZRRetain(string);
        return true;
    }
    // The mutable record itself cannot be handed out, since later edits would show in the copy.
    // Its text is put behind m_shared first; a record that is already indirect needs only another
    // reference.
    if (!ZRStringHasFlag(record, kZRStringFlagIndirect)) {
        if (record->m_length == 0)
            return Empty(out);
        if (!ZRStringMakeIndirect(record))
            return false;
    }
    *out = ZRRetain<ZRStringRef>(record->m_shared);
    return true;
}

bool ZRStringCopyAndRelease(ZRStringRef string, ZRStringRef* out)
{
    ZRStringRecord* record = ZRStringRecordOf(string);
    if (!ZRStringHasFlag(record, kZRStringFlagMutable)) {
        *out = string;
        return true;
    }
    if (!ZRStringHasFlag(record, kZRStringFlagIndirect)) {
        if (record->m_length == 0) {
            ZRValueRelease(string);
            return Empty(out);
        }
        // With one holder, nobody else can see the change, so clearing the mutable flag turns the
        // record immutable in place. Capacity 100 with length 40 is trimmed first, as 41 is below
        // 50; with length 49 it is kept.
        if (record->m_refCount == 1) {
            // A buffer at least half used keeps its room: a sole holder that thaws the string to
            // append again (a loop building text) then grows it in place instead of moving all of
            // it each time. A shrink that fails leaves the larger buffer, which serves as well.
            if (record->m_capacity != 0 && uint64_t(record->m_length) + 1 < record->m_capacity / 2)
                ZRMemoryTryOptional([&] { return ZRStringShrinkToFit(record); });
            record->m_flags &= ~kZRStringFlagMutable;
            *out = string;
            return true;
        }
        if (!ZRStringMakeIndirect(record))
            return false;
    }
    *out = ZRRetain<ZRStringRef>(record->m_shared);
    // Released only after the shared record has been retained, because this string may hold the
    // last other reference to it.
    ZRValueRelease(string);
    return true;
}

bool ZRStringMutableCopy(ZRStringRef string, ZRStringRef* out)
{
    ZRStringRecord* source = ZRStringRecordOf(string);
    bool mutableSource = ZRStringHasFlag(source, kZRStringFlagMutable);
    // A mutable source must first put its text behind m_shared, or its later edits would reach the
    // new copy.
    if (mutableSource && !ZRStringHasFlag(source, kZRStringFlagIndirect) && !ZRStringMakeIndirect(source))
        return false;
    ZRStringRecord* copy;
    if (!ZRValueAllocate(kZRValueTypeCodeString, &copy))
        return false;
    copy->m_flags |= kZRStringFlagIndirect | kZRStringFlagMutable;
    // No characters are copied. The new record refers to the shared record, or to the immutable
    // source itself, and DestroyString gives that reference back.
    copy->m_shared = ZRRetain(mutableSource ? source->m_shared : source);
    *out = copy;
    return true;
}

bool ZRStringMutableCopyAndRelease(ZRStringRef string, ZRStringRef* out)
{
    ZRStringRecord* record = ZRStringRecordOf(string);
    // Only a string with a single holder may change in place, and not an interned one, which
    // stands for its text wherever the interned string is looked up.
    if (record->m_refCount == 1 && (record->m_flags & kZRValueFlagInterned) == 0) {
        if (!ZRStringHasFlag(record, kZRStringFlagMutable)) {
            record->m_flags = (record->m_flags | kZRStringFlagMutable) & ~(kZRStringFlagHasNumber | kZRStringFlagWatched);
            // An immutable record may have no capacity recorded, as Adopt sets none, yet its
            // storage holds the text and terminator. Length 10 with capacity 0 becomes capacity
            // 11.
            if (record->m_capacity < record->m_length + 1)
                record->m_capacity = record->m_length + 1;
            ZRStringDropKeptBuffer(record);
        }
        *out = string;
        return true;
    }
    if (!ZRStringMutableCopy(string, out))
        return false;
    ZRValueRelease(string);
    return true;
}

bool ZRStringCopySubstring(ZRStringRef string, ZRRange range, ZRStringRef* out)
{
    ZRStringText text = ZRStringGetText(string);
    // A range from the start that runs past the end, such as length 100 on a text of 5, means the
    // whole string, and ZRStringCopy can share it.
    if (range.offset == 0 && range.length > text.m_length)
        return ZRStringCopy(string, out);
    ZRRange clamped = ZRRangeClamp(range, text.m_length);
    if (text.m_native)
        return ZRStringCreateWithNativeChars(text.Native() + clamped.offset, clamped.length, out);
    // This goes through the narrowing creation, so a part cut from a wide string comes out native
    // when all its units convert.
    return ZRStringCreateWithChars(text.Units() + clamped.offset, clamped.length, out);
}

bool ZRStringCopySubstringAndRelease(ZRStringRef string, ZRRange range, ZRStringRef* out)
{
    if (!ZRStringCopySubstring(string, range, out))
        return false;
    ZRValueRelease(string);
    return true;
}

bool ZRStringMutableCopySubstring(ZRStringRef string, ZRRange range, ZRStringRef* out)
{
    // The claims are read from the record that holds the text, since an indirect string is only a
    // reference to it.
    ZRStringRecord* source = ZRStringResolved(string);
    ZRStringText text = ZRStringGetText(string);
    ZRRange clamped = ZRRangeClamp(range, text.m_length);
    bool unicode = !text.m_native;
    size_t unit = unicode ? sizeof(char16_t) : sizeof(char);
    // The terminator is added in 64 bits, before the capacity is worked out.
    uint32_t capacity = ZRStringComputeCapacity(uint64_t(clamped.length) + 1, unicode);
    ZRStringRecord* copy;
    if (!ZRValueAllocate(kZRValueTypeCodeString, &copy))
        return false;
    void* buffer;
    if (!ZRMemoryAllocate(size_t(capacity) * unit, &buffer)) {
        ZRValueRelease(copy);
        return false;
    }
    // The characters are copied at their present width, so the offset is scaled to bytes: offset 3
    // in a wide text starts at byte 6.
    std::memcpy(buffer, static_cast<const char*>(text.m_chars) + size_t(clamped.offset) * unit,
                size_t(clamped.length) * unit);
    copy->m_native = static_cast<char*>(buffer);
    copy->m_length = clamped.length;
    copy->m_capacity = capacity;
    if (unicode) {
        copy->m_units[clamped.length] = 0;
        // Claims that hold for the whole text also hold for any part of it, so they pass to the
        // copy.
        copy->m_flags |= kZRStringFlagUnicode | (source->m_flags & kZRStringClaims);
    } else {
        copy->m_native[clamped.length] = 0;
    }
    copy->m_flags |= kZRStringFlagMutable;
    *out = copy;
    return true;
}

bool ZRStringMutableCopySubstringAndRelease(ZRStringRef string, ZRRange range, ZRStringRef* out)
{
    // The source is released only after its characters have been copied out.
    if (!ZRStringMutableCopySubstring(string, range, out))
        return false;
    ZRValueRelease(string);
    return true;
}

bool ZRStringNativeCopy(ZRStringRef string, ZRStringRef* out)
{
    // Text that is already native needs no conversion, and an immutable string of this kind is
    // simply shared.
    if (ZRStringIsNative(string))
        return ZRStringCopy(string, out);
    char* chars;
    uint32_t count;
    if (!ZRStringCopyLossyNative(string, &chars, &count))
        return false;
    if (ZRStringCreateWithNativeCharBufferAndRelease(chars, count, count, out))
        return true;
    // The failed adoption left the converted characters with this function, so they must be freed
    // here.
    ZRMemoryDeallocate(chars);
    return false;
}

bool ZRStringUnicodeCopy(ZRStringRef string, ZRStringRef* out)
{
    ZRStringText text = ZRStringGetText(string);
    if (!text.m_native)
        return ZRStringCopy(string, out);
    // An empty text gives the shared empty string, which is a native record, so a caller must not
    // assume the result is wide.
    if (text.m_length == 0)
        return Empty(out);
    ZRStringRecord* copy;
    // The units come from native characters, so the claims can be set without examining them.
    if (!ZRStringAllocate(text.m_length, kZRStringFlagUnicode | kZRStringClaims, &copy))
        return false;
    ZRNativeCharsToUnicode(text.Native(), text.m_length, copy->m_units);
    *out = copy;
    return true;
}

bool ZRStringInitialize()
{
    // The operations are registered before any string is made, so that the value core can already
    // destroy one if a later step fails.
    ZRValueRegisterKind(kZRValueTypeCodeString, &kStringOps);
    if (kZREmptyString != nullptr) {
        // An empty string that already exists is kept, so pointers to it stay valid, and gains the
        // reference that ZRStringFinalize gives back.
        ZRValueRetain(kZREmptyString);
    } else {
        ZRStringRecord* empty;
        if (!ZRStringAllocate(0, 0, &empty))
            return false;
        kZREmptyString = empty;
    }
    struct Constant {
        ZRStringRef* string;
        const char* text;
        uint32_t length;
    };
    const Constant kConstants[] = {
        {&kZRTrueString, "true", 4}, {&kZRFalseString, "false", 5}, {&kZRMixedString, "mixed", 5},
        {&kZRCommaString, ",", 1},   {&kZRLineEndString, "\n", 1},  {&kZRTabString, "\t", 1},
        {&kZRNulString, "", 1},
    };
    // Lengths are passed explicitly and not measured, so each must match its text in the table.
    for (const Constant& constant : kConstants)
        if (!ZRStringCreateWithNativeChars(constant.text, constant.length, constant.string))
            return false;
    try {
        s_literals = new Literals();
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

void ZRStringFinalize()
{
    // The table may be absent, since ZRStringInitialize makes it last and can fail before that.
    if (s_literals != nullptr) {
        for (auto& entry : s_literals->m_byAddress)
            ZRValueRelease(entry.second);
        // Replaced strings kept their table reference for callers that still used them; it ends
        // here, and so does the validity of whatever ZRSTR returned.
        for (ZRStringRef string : s_literals->m_retired)
            ZRValueRelease(string);
        delete std::exchange(s_literals, nullptr);
    }
    // The constants go in the reverse of the order they were made, the empty string last, and each
    // global is cleared before its release runs.
    for (ZRStringRef* constant : {&kZRNulString, &kZRTabString, &kZRLineEndString, &kZRCommaString, &kZRMixedString,
                                  &kZRFalseString, &kZRTrueString, &kZREmptyString})
        ZRValueRelease(std::exchange(*constant, nullptr));
}
