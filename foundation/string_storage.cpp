// How a string holds its text: records and buffers, the capacity policy of mutable strings, the
// sharing of text between a mutable string and its immutable copies, storage conversion in
// place, and the lazy classification scan of UTF-16 text.
//
// Growth policy: a buffer for n units is sized from b, the smallest multiple of 64 above n (in
// bytes, doubled for UTF-16): the power of two strictly above b below 8 MiB, else b + b/8 rounded
// up to a whole MiB. Sharing never moves the buffer of a string that other holders see: a mutable
// string that shares its text takes a copy when it changes, and the immutable copy is sized to
// fit when it is made (unless others already hold the mutable string, whose buffer it then takes
// as it is), so nothing needs to move it later.
#include <cstring>
#include <utility>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "native_charset_private.h"
#include "string_private.h"
#include "string_unicode_private.h"

namespace {

inline size_t UnitSize(bool unicode)
{
    return unicode ? sizeof(char16_t) : sizeof(char);
}

inline size_t UnitSize(const ZRStringRecord* string)
{
    return UnitSize(!ZRStringRecordIsNative(string));
}

inline bool HasInlineBuffer(const ZRStringRecord* string)
{
    return string->m_native == string->m_inline;
}

void FreeBuffer(ZRStringRecord* string)
{
    if (!HasInlineBuffer(string))
        ZRMemoryDeallocate(string->m_native);
    string->m_native = nullptr;
}

// Resizes string's buffer to units units (terminator included), keeping the text; a separate
// buffer keeps its address when realloc allows, and a text outgrowing the record moves out.
bool ResizeBuffer(ZRStringRecord* string, uint64_t units)
{
    size_t bytes = size_t(units) * UnitSize(string);
    void* resized;
    if (HasInlineBuffer(string)) {
        if (bytes <= kZRStringInlineBytes)
            return true;
        if (!ZRMemoryAllocate(bytes, &resized))
            return false;
        std::memcpy(resized, string->m_inline, (size_t(string->m_length) + 1) * UnitSize(string));
    } else if (!ZRMemoryReallocate(string->m_native, bytes, &resized)) {
        return false;
    }
    string->m_native = static_cast<char*>(resized);
    return true;
}

// Moves the buffer of `from` to `to`, copying it when it lives in `from` itself.
void MoveBuffer(ZRStringRecord* from, ZRStringRecord* to, size_t bytes)
{
    if (HasInlineBuffer(from)) {
        std::memcpy(to->m_inline, from->m_inline, bytes);
        to->m_native = to->m_inline;
    } else {
        to->m_native = from->m_native;
    }
    from->m_native = nullptr;
}

inline void Terminate(ZRStringRecord* string)
{
    if (ZRStringRecordIsNative(string))
        string->m_native[string->m_length] = 0;
    else
        string->m_units[string->m_length] = 0;
}

void DropNativeCopy(ZRStringRecord* string)
{
    if (string->m_nativeCopy != nullptr) [[unlikely]] {
        // A kept buffer may be the record's own (the native text it held before widening).
        if (string->m_nativeCopy != string->m_inline)
            ZRMemoryDeallocate(string->m_nativeCopy);
        string->m_nativeCopy = nullptr;
        string->m_flags &= ~kZRStringFlagRetired;
    }
}

// Whether an in-place conversion keeps the buffer it replaces: pointers lent by an immutable
// string must stay readable while the string lives, whoever converts it.
inline bool KeepsBuffers(const ZRStringRecord* string)
{
    return !ZRStringHasFlag(string, kZRStringFlagMutable);
}

// The buffer kept from the other storage, taken back; null when there is none.
void* TakeKept(ZRStringRecord* string)
{
    if (!ZRStringHasFlag(string, kZRStringFlagRetired))
        return nullptr;
    string->m_flags &= ~kZRStringFlagRetired;
    return std::exchange(string->m_nativeCopy, nullptr);
}

void Keep(ZRStringRecord* string, void* buffer)
{
    DropNativeCopy(string);
    string->m_nativeCopy = static_cast<char*>(buffer);
    string->m_flags |= kZRStringFlagRetired;
}

// The storage bits that travel with a text from one record to another.
constexpr uint32_t kTextFlags = kZRStringFlagUnicode | kZRStringFlagScanned | kZRStringClaims;

// Maps units to native bytes up to the first unit without a native form, and says how many it
// mapped: a text that does not narrow exactly is not worth mapping further.
uint32_t MapNativePrefix(const char16_t* units, uint32_t count, char* out)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte;
        if (!ZRUnicodeCharMapToNative(units[i], &byte)) [[unlikely]]
            return i;
        out[i] = char(byte);
    }
    return count;
}

// Whether the record lends a lossy native form, which it only makes once its unchanged text has
// failed to narrow.
inline bool LendsLossyForm(const ZRStringRecord* string)
{
    return string->m_nativeCopy != nullptr && !ZRStringHasFlag(string, kZRStringFlagRetired);
}

}  // namespace

bool ZRStringAllocate(uint32_t count, uint32_t flags, ZRStringRecord** out)
{
    ZRStringRecord* string;
    if (!ZRValueAllocate(kZRValueTypeCodeString, &string))
        return false;
    string->m_flags |= flags;
    if (!ZRStringReplaceBuffer(string, (size_t(count) + 1) * UnitSize(string))) {
        ZRValueRelease(string);
        return false;
    }
    string->m_length = count;
    Terminate(string);
    *out = string;
    return true;
}

bool ZRStringReplaceBuffer(ZRStringRecord* string, size_t bytes)
{
    void* buffer = string->m_inline;
    if (bytes > kZRStringInlineBytes && !ZRMemoryAllocate(bytes, &buffer))
        return false;
    FreeBuffer(string);
    string->m_native = static_cast<char*>(buffer);
    return true;
}

void ZRStringDropKeptBuffer(ZRStringRecord* string)
{
    if (ZRStringHasFlag(string, kZRStringFlagRetired))
        DropNativeCopy(string);
}

void ZRStringFreeStorage(ZRStringRecord* string)
{
    FreeBuffer(string);
    DropNativeCopy(string);
}

uint32_t ZRStringComputeCapacity(uint64_t n, bool unicode)
{
    uint64_t b = (n + 64) & ~uint64_t(63);
    if (unicode)
        b *= 2;
    uint64_t size;
    if (b >= 0x800000) {
        size = (b + b / 8 + 0xFFFFF) & ~uint64_t(0xFFFFF);
    } else {
        size = 1;
        while (size <= b)
            size <<= 1;
    }
    return uint32_t(unicode ? size / 2 : size);
}

bool ZRStringShrinkToFit(ZRStringRecord* string)
{
    if (!ResizeBuffer(string, uint64_t(string->m_length) + 1))
        return false;
    string->m_capacity = 0;
    return true;
}

bool ZRStringMakeIndirect(ZRStringRecord* string)
{
    ZRStringRecord* shared;
    if (!ZRValueAllocate(kZRValueTypeCodeString, &shared))
        return false;
    // Other holders may hold pointers into the buffer, so only a sole holder's buffer is fitted.
    if (string->m_refCount == 1 && !ZRStringShrinkToFit(string)) {
        ZRValueRelease(shared);
        return false;
    }
    shared->m_flags |= string->m_flags & kTextFlags;
    shared->m_length = string->m_length;
    shared->m_capacity = string->m_capacity;
    MoveBuffer(string, shared, (size_t(string->m_length) + 1) * UnitSize(string));
    shared->m_nativeCopy = string->m_nativeCopy;
    string->m_nativeCopy = nullptr;
    string->m_flags =
        (string->m_flags & ~(kTextFlags | kZRStringFlagHasNumber | kZRStringFlagHasMark)) | kZRStringFlagIndirect;
    string->m_length = 0;
    string->m_capacity = 0;
    string->m_shared = shared;
    return true;
}

bool ZRStringResolveIndirect(ZRStringRecord* string)
{
    if (!ZRStringHasFlag(string, kZRStringFlagIndirect))
        return true;
    ZRStringRecord* shared = string->m_shared;
    uint32_t textFlags = shared->m_flags & kTextFlags;
    bool sole = shared->m_refCount == 1 && (shared->m_flags & kZRValueFlagInterned) == 0;
    if (sole) {
        // Nobody else sees the shared record: take its buffer back instead of copying it.
        MoveBuffer(shared, string, (size_t(shared->m_length) + 1) * UnitSize(shared));
        string->m_length = shared->m_length;
        string->m_capacity = shared->m_capacity;
        shared->m_length = 0;
    } else {
        bool unicode = (textFlags & kZRStringFlagUnicode) != 0;
        uint32_t capacity = ZRStringComputeCapacity(shared->m_length, unicode);
        void* buffer;
        if (!ZRMemoryAllocate(size_t(capacity) * UnitSize(unicode), &buffer))
            return false;
        std::memcpy(buffer, shared->m_native, (size_t(shared->m_length) + 1) * UnitSize(unicode));
        string->m_native = static_cast<char*>(buffer);
        string->m_length = shared->m_length;
        string->m_capacity = capacity;
    }
    string->m_flags = (string->m_flags & ~kZRStringFlagIndirect) | textFlags;
    ZRValueRelease(shared);
    return true;
}

bool ZRStringWillChange(ZRStringRecord* string)
{
    if (!ZRStringResolveIndirect(string))
        return false;
    DropNativeCopy(string);
    string->m_flags &= ~(kZRStringFlagHasNumber | kZRStringFlagHasMark | kZRStringFlagWatched);
    return true;
}

bool ZRStringMakeRoom(ZRStringRecord* string, uint32_t index, uint32_t count)
{
    uint64_t length = uint64_t(string->m_length) + count;
    if (count == 0x7FFFFFFF || length > kZRStringMaxLength) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    if (string->m_capacity == 0 || string->m_capacity < length + 1) {
        uint32_t capacity = ZRStringComputeCapacity(length, !ZRStringRecordIsNative(string));
        if (!ResizeBuffer(string, capacity))
            return false;
        string->m_capacity = capacity;
    }
    size_t unit = UnitSize(string);
    if (index == string->m_length) {
        // An append moves only the terminator, written here without a call.
        if (unit == 1)
            string->m_native[length] = 0;
        else
            string->m_units[length] = 0;
    } else {
        std::memmove(string->m_native + (size_t(index) + count) * unit, string->m_native + size_t(index) * unit,
                     (size_t(string->m_length) - index + 1) * unit);
    }
    string->m_length = uint32_t(length);
    return true;
}

void ZRStringRemoveRange(ZRStringRecord* string, uint32_t index, uint32_t count)
{
    size_t unit = UnitSize(string);
    std::memmove(string->m_native + size_t(index) * unit, string->m_native + (size_t(index) + count) * unit,
                 (size_t(string->m_length) - index - count + 1) * unit);
    string->m_length -= count;
    if (string->m_capacity == 0 || HasInlineBuffer(string) || uint64_t(string->m_length) + 1 >= string->m_capacity / 2)
        return;
    uint32_t capacity = ZRStringComputeCapacity(string->m_length, !ZRStringRecordIsNative(string));
    if (capacity < string->m_capacity) {
        if (ResizeBuffer(string, capacity))
            string->m_capacity = capacity;
        else
            ZRErrorReset();  // the larger buffer serves as well
    }
}

void ZRStringAdoptBuffer(ZRStringRecord* string, void* buffer, uint32_t length, uint32_t capacity, bool unicode)
{
    if (ZRStringHasFlag(string, kZRStringFlagIndirect)) {
        ZRValueRelease(string->m_shared);
        string->m_flags &= ~kZRStringFlagIndirect;
    } else {
        ZRStringFreeStorage(string);
    }
    string->m_flags &= ~(kZRStringFlagHasNumber | kZRStringFlagWatched);
    string->m_native = static_cast<char*>(buffer);
    string->m_length = length;
    string->m_capacity = capacity;
    if (unicode)
        string->m_flags |= kZRStringFlagUnicode;
    else
        string->m_flags &= ~kZRStringFlagUnicode;
}

bool ZRStringWidenInPlace(ZRStringRecord* string)
{
    ZRStringRecord* text = ZRStringResolved(string);
    if (!ZRStringRecordIsNative(text))
        return true;
    uint32_t length = text->m_length;
    bool keep = text == string && KeepsBuffers(string);
    char16_t* units = keep ? static_cast<char16_t*>(TakeKept(string)) : nullptr;
    if (units == nullptr) {
        if (!ZRMemoryAllocate((size_t(length) + 1) * sizeof(char16_t), reinterpret_cast<void**>(&units)))
            return false;
        ZRNativeCharsToUnicode(text->m_native, size_t(length) + 1, units);
    }
    if (text != string) {
        // The shared copy keeps its storage for its other holders; the indirect string takes its own.
        ZRStringAdoptBuffer(string, units, length, length + 1, true);
    } else if (keep) {
        Keep(string, string->m_native);
        string->m_units = units;
        string->m_capacity = 0;
    } else {
        FreeBuffer(string);
        string->m_units = units;
        string->m_capacity = ZRStringHasFlag(string, kZRStringFlagMutable) ? length + 1 : 0;
    }
    string->m_flags = (string->m_flags & ~(kZRStringFlagScanned | kZRStringFlagHasNumber | kZRStringFlagWatched)) |
                      kZRStringFlagUnicode | kZRStringClaims;
    return true;
}

bool ZRStringNarrowInPlace(ZRStringRecord* string, bool* narrowed)
{
    *narrowed = true;
    ZRStringRecord* text = ZRStringResolved(string);
    if (ZRStringRecordIsNative(text))
        return true;
    if (LendsLossyForm(text)) {
        *narrowed = false;
        return true;
    }
    uint32_t length = text->m_length;
    bool keep = text == string && KeepsBuffers(string);
    char* chars = keep ? static_cast<char*>(TakeKept(string)) : nullptr;
    if (chars == nullptr) {
        if (!ZRMemoryAllocate(size_t(length) + 1, reinterpret_cast<void**>(&chars)))
            return false;
        if (MapNativePrefix(text->m_units, length, chars) != length) {
            ZRMemoryDeallocate(chars);
            *narrowed = false;
            return true;
        }
        chars[length] = 0;
    }
    if (text != string) {
        // The shared copy keeps its storage for its other holders; the indirect string takes its own.
        ZRStringAdoptBuffer(string, chars, length, length + 1, false);
    } else if (keep) {
        Keep(string, string->m_units);
        string->m_native = chars;
        string->m_capacity = 0;
    } else {
        FreeBuffer(string);
        DropNativeCopy(string);
        string->m_native = chars;
        string->m_capacity = ZRStringHasFlag(string, kZRStringFlagMutable) ? length + 1 : 0;
    }
    string->m_flags = (string->m_flags & ~(kZRStringFlagUnicode | kZRStringFlagScanned | kZRStringFlagHasNumber |
                                          kZRStringFlagWatched)) |
                      kZRStringClaims;
    return true;
}

void ZRStringCheck(ZRStringRef handle)
{
    ZRStringRecord* string = ZRStringResolved(handle);
    if (string->m_flags & (kZRStringFlagScanned | kZRStringFlagCanBeNative) || ZRStringRecordIsNative(string))
        return;
    const char16_t* units = string->m_units;
    uint32_t length = string->m_length;
    // The text changed since the last scan, so a boundary found before may no longer be one.
    string->m_flags &= ~kZRStringFlagHasMark;
    if (length == 0)
        string->m_flags |= kZRStringClaims;
    for (uint32_t i = 0; i < length; ++i) {
        char16_t unit = units[i];
        char16_t next = i + 1 < length ? units[i + 1] : 0;
        if (ZRUnicodeIsHighSurrogate(unit) && i + 1 < length && ZRUnicodeIsLowSurrogate(next)) {
            string->m_flags &= ~kZRStringClaims;
            break;
        }
        if (!ZRUnicodeIsGraphemeBreakBetween(unit, next)) {
            string->m_flags &= ~(kZRStringFlagTrivial | kZRStringFlagCanBeNative);
            break;
        }
        uint8_t byte;
        if (!ZRUnicodeCharMapToNative(unit, &byte))
            break;
        if (i + 1 == length)
            string->m_flags |= kZRStringClaims;
    }
    string->m_flags |= kZRStringFlagScanned;
}

bool ZRStringCopyLossyNative(ZRStringRef handle, char** outChars, uint32_t* outCount)
{
    ZRStringText text = ZRStringGetText(handle);
    char* chars;
    if (!ZRMemoryAllocate(size_t(text.m_length) + 1, reinterpret_cast<void**>(&chars)))
        return false;
    if (text.m_native) {
        std::memcpy(chars, text.m_chars, size_t(text.m_length) + 1);
    } else if (MapNativePrefix(text.Units(), text.m_length, chars) == text.m_length) {
        chars[text.m_length] = 0;
    } else {
        ZRMemoryDeallocate(chars);
        return ZRUnicodeNarrowLossy(text.Units(), text.m_length, outChars, outCount);
    }
    *outChars = chars;
    *outCount = text.m_length;
    return true;
}
