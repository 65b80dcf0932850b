// Removing, keeping and replacing ranges of mutable strings, and padding. Every change is made in
// one move of the tail: the gap is opened (or closed) in the string's final storage before any
// unit is written, so a change that runs out of memory leaves the text as it was (at most widened,
// which keeps its meaning). The claim bits follow what was written: a UTF-16 string keeps them
// only when it could be native before and every new unit has a native form.
#include <cassert>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string_mutation.h"
#include "string_edit_private.h"

namespace {

// Each change to a mutable string follows one sequence: ZRStringWillChange first, then the
// position or range is limited to the current length, the gap is opened or closed, and the flags
// are settled last. Replacing and padding also call ZRStringPrepareToWrite before the units move,
// and its claims struct carries what was true of the string before widening through to
// ZRStringDidWrite. Removing and taking a substring write no units, so they finish with
// ZRStringDidRemove instead.
bool ThrowNullPad()
{
    return ZRErrorThrowGeneric(ZRSTR("the pad string is null"));
}

}  // namespace

bool ZRStringTextIsNative(const ZRStringText& text)
{
    if (text.m_native)
        return true;
    // The first unit without a native form settles the answer, and an empty text counts as native.
    for (uint32_t i = 0; i < text.m_length; ++i) {
        uint8_t byte;
        if (!ZRUnicodeCharMapToNative(text.Units()[i], &byte))
            return false;
    }
    return true;
}

bool ZRStringPrepareToWrite(ZRStringRecord* string, const ZRStringText& text, ZRStringWriteClaims* outClaims)
{
    outClaims->m_newNative = ZRStringTextIsNative(text);
    // Read before the widening below, because a widened string no longer shows that it was native.
    outClaims->m_couldBeNative =
        ZRStringRecordIsNative(string) || ZRStringHasFlag(string, kZRStringFlagCanBeNative);
    // A text with only native units leaves the storage alone, whichever kind it is; the widening
    // runs only when some unit needs UTF-16.
    return outClaims->m_newNative || ZRStringWidenInPlace(string);
}

void ZRStringWriteText(ZRStringRecord* string, uint32_t index, const ZRStringText& text)
{
    // The string's storage, not the text's, decides the form written. After ZRStringPrepareToWrite
    // a native string only meets units with a native form, so '?' is not expected to appear.
    if (ZRStringRecordIsNative(string)) {
        if (text.m_native)
            std::memcpy(string->m_native + index, text.m_chars, text.m_length);
        else
            ZRUnicodeCharsToNative(text.Units(), text.m_length, string->m_native + index, '?');
    } else if (text.m_native) {
        ZRNativeCharsToUnicode(text.Native(), text.m_length, string->m_units + index);
    } else {
        std::memcpy(string->m_units + index, text.m_chars, size_t(text.m_length) * sizeof(char16_t));
    }
}

void ZRStringDidWrite(ZRStringRecord* string, const ZRStringWriteClaims& claims)
{
    string->m_flags &= ~(kZRStringFlagScanned | kZRStringFlagWatched);
    // A UTF-16 string that could be native keeps its claims after "abc" is written, but loses them
    // after one unit without a native form.
    if (ZRStringRecordIsNative(string) || (claims.m_newNative && claims.m_couldBeNative))
        string->m_flags |= kZRStringClaims;
    else
        string->m_flags &= ~kZRStringClaims;
}

void ZRStringDidRemove(ZRStringRecord* string)
{
    // The units left behind are not examined, so a UTF-16 string gives up its claims here even if
    // it held them.
    string->m_flags &= ~(kZRStringFlagScanned | kZRStringFlagWatched | kZRStringClaims);
    if (ZRStringRecordIsNative(string))
        string->m_flags |= kZRStringClaims;
}

bool ZRStringRemove(ZRStringRef string, ZRRange range)
{
    assert(ZRStringIsMutable(string));
    ZRStringRecord* record = ZRStringRecordOf(string);
    if (!ZRStringWillChange(record))
        return false;
    ZRRange clamped = ZRRangeClamp(range, record->m_length);
    ZRStringRemoveRange(record, clamped.offset, clamped.length);
    ZRStringDidRemove(record);
    return true;
}

bool ZRStringSubstring(ZRStringRef string, ZRRange range)
{
    assert(ZRStringIsMutable(string));
    ZRStringRecord* record = ZRStringRecordOf(string);
    if (!ZRStringWillChange(record))
        return false;
    ZRRange clamped = ZRRangeClamp(range, record->m_length);
    uint32_t end = clamped.offset + clamped.length;
    // The tail goes first so that the offsets stay valid. With 10 units and the range 3, 4, end is
    // 7: three units go from 7, then three from 0, leaving four.
    ZRStringRemoveRange(record, end, record->m_length - end);
    ZRStringRemoveRange(record, 0, clamped.offset);
    ZRStringDidRemove(record);
    return true;
}

bool ZRStringReplace(ZRStringRef string, ZRRange range, ZRStringRef other)
{
    assert(ZRStringIsMutable(string));
    ZRStringRecord* record = ZRStringRecordOf(string);
    ZRAutoRef<ZRStringRef> own;
    // The text is read through a pointer into its string's storage, and moving the tail would
    // change it under the write, so a string replacing part of itself is copied first.
    if (other == string) {
        if (!ZRStringCopy(string, own.Out()))
            return false;
        other = own.Get();
    }
    ZRStringWriteClaims claims;
    if (!ZRStringWillChange(record))
        return false;
    ZRStringText text = ZRStringGetText(other);
    if (!ZRStringPrepareToWrite(record, text, &claims))
        return false;
    ZRRange clamped = ZRRangeClamp(range, record->m_length);
    // Only the difference in length moves. Putting 5 units over 3 at offset 2 opens 2 units at 5;
    // putting 3 over 5 removes 2 units at 5. Equal lengths remove an empty range.
    if (text.m_length > clamped.length) {
        if (!ZRStringMakeRoom(record, clamped.offset + clamped.length, text.m_length - clamped.length))
            return false;
    } else {
        ZRStringRemoveRange(record, clamped.offset + text.m_length, clamped.length - text.m_length);
    }
    ZRStringWriteText(record, clamped.offset, text);
    ZRStringDidWrite(record, claims);
    return true;
}

bool ZRStringPad(ZRStringRef string, uint32_t index, uint32_t count, ZRStringRef pad)
{
    assert(ZRStringIsMutable(string));
    if (pad == nullptr)
        return ThrowNullPad();
    ZRStringRecord* record = ZRStringRecordOf(string);
    ZRAutoRef<ZRStringRef> own;
    if (pad == string) {
        if (!ZRStringCopy(string, own.Out()))
            return false;
        pad = own.Get();
    }
    if (!ZRStringWillChange(record))
        return false;
    ZRStringText text = ZRStringGetText(pad);
    // The 64-bit product of two 32-bit values cannot wrap, so the limit check below sees the true
    // total.
    uint64_t total = uint64_t(text.m_length) * count;
    // An empty pad or a zero count succeeds and leaves the text unchanged.
    if (total == 0)
        return true;
    if (total > kZRStringMaxLength)
        return ZRErrorThrowOutOfMemory();
    ZRStringWriteClaims claims;
    if (!ZRStringPrepareToWrite(record, text, &claims))
        return false;
    // An index past the end means padding at the end.
    if (index > record->m_length)
        index = record->m_length;
    if (!ZRStringMakeRoom(record, index, uint32_t(total)))
        return false;
    // The gap already holds all copies: the pad "ab" with count 3 opens 6 units and writes at
    // index, index + 2 and index + 4.
    for (uint32_t i = 0; i < count; ++i)
        ZRStringWriteText(record, index + i * text.m_length, text);
    ZRStringDidWrite(record, claims);
    return true;
}
