// Break iterators handed out by locales: a clone of the locale's prototype and the text it walks,
// which ICU reads in place for as long as the iterator lives: a private copy of units handed in,
// or a string's own storage, which the iterator holds immutable so that it neither changes nor
// moves. Reading a string in place keeps the cost of starting a walk independent of the text's
// length, which a script stepping through a long text pays at every step.
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/unicode.h"
#include "locale_private.h"
#include "string_private.h"
#include "unicode_private.h"

struct ZRBreakIteratorRecord {
    UBreakIterator* m_iterator;
    ZRLocaleRef m_locale;  // retained: the iterator goes back to it as its spare
    ZRBreakIteratorKind m_kind;
    char16_t* m_copy;      // the private copy, or null
    ZRStringRef m_string;  // the immutable string read in place, or null
    ZRStringText m_text;   // what the iterator reads, from offset 0
};

namespace {

bool IsWordPart(char32_t codepoint)
{
    return ZRUnicodeIsAlphabetic(codepoint) || ZRUnicodeIsDecimalDigit(codepoint);
}

bool HasWordPart(const ZRStringText& text, uint32_t start, uint32_t end)
{
    if (text.m_native) {
        for (uint32_t i = start; i < end; ++i)
            if (IsWordPart(ZRNativeCharToUnicode(uint8_t(text.Native()[i]))))
                return true;
        return false;
    }
    for (uint32_t i = start, length; i < end; i += length)
        if (IsWordPart(ZRUnicodeCodepointAt(text.Units(), end, i, &length)))
            return true;
    return false;
}

// --- Native text in place. Every native character is one UTF-16 unit, so native indexes and
// chunk offsets agree and ICU needs no mapping between them; a chunk widens a block of the text
// into the UText's own buffer.

constexpr int32_t kNativeChunk = 128;

// The UText's context is the native characters and `a` their count.
UBool NativeAccess(UText* ut, int64_t index, UBool forward)
{
    const int64_t length = ut->a;
    index = index < 0 ? 0 : (index > length ? length : index);
    int64_t start, limit;
    if (forward) {
        if (index >= ut->chunkNativeStart && index < ut->chunkNativeLimit) {
            ut->chunkOffset = int32_t(index - ut->chunkNativeStart);
            return true;
        }
        if (index >= length && ut->chunkNativeLimit == length) {
            ut->chunkOffset = int32_t(length - ut->chunkNativeStart);
            return false;
        }
        limit = index + kNativeChunk < length ? index + kNativeChunk : length;
        start = limit - kNativeChunk > 0 ? limit - kNativeChunk : 0;
    } else {
        if (index > ut->chunkNativeStart && index <= ut->chunkNativeLimit) {
            ut->chunkOffset = int32_t(index - ut->chunkNativeStart);
            return true;
        }
        if (index == 0 && ut->chunkNativeStart == 0) {
            ut->chunkOffset = 0;
            return false;
        }
        start = index - kNativeChunk > 0 ? index - kNativeChunk : 0;
        limit = start + kNativeChunk < length ? start + kNativeChunk : length;
    }
    auto* buffer = static_cast<char16_t*>(ut->pExtra);
    ZRNativeCharsToUnicode(static_cast<const char*>(ut->context) + start, size_t(limit - start), buffer);
    ut->chunkContents = buffer;
    ut->chunkNativeStart = start;
    ut->chunkNativeLimit = limit;
    ut->chunkLength = int32_t(limit - start);
    ut->nativeIndexingLimit = ut->chunkLength;
    ut->chunkOffset = int32_t(index - start);
    return true;
}

int64_t NativeLength(UText* ut)
{
    return ut->a;
}

UText* NativeOpen(UText* ut, const char* chars, int64_t count, UErrorCode* status);

UText* NativeClone(UText* dest, const UText* src, UBool deep, UErrorCode* status)
{
    if (U_FAILURE(*status))
        return dest;
    if (deep) {
        *status = U_UNSUPPORTED_ERROR;
        return dest;
    }
    UText* clone = NativeOpen(dest, static_cast<const char*>(src->context), src->a, status);
    if (U_SUCCESS(*status))
        NativeAccess(clone, utext_getNativeIndex(src), true);
    return clone;
}

int32_t NativeExtract(UText* ut, int64_t start, int64_t limit, UChar* dest, int32_t capacity, UErrorCode* status)
{
    if (U_FAILURE(*status))
        return 0;
    if (capacity < 0 || (dest == nullptr && capacity > 0) || start > limit) {
        *status = U_ILLEGAL_ARGUMENT_ERROR;
        return 0;
    }
    const int64_t length = ut->a;
    start = start < 0 ? 0 : (start > length ? length : start);
    limit = limit < start ? start : (limit > length ? length : limit);
    const auto count = int32_t(limit - start);
    ZRNativeCharsToUnicode(static_cast<const char*>(ut->context) + start, size_t(count < capacity ? count : capacity),
                           reinterpret_cast<char16_t*>(dest));
    if (count < capacity)
        dest[count] = 0;
    else if (count == capacity)
        *status = U_STRING_NOT_TERMINATED_WARNING;
    else
        *status = U_BUFFER_OVERFLOW_ERROR;
    NativeAccess(ut, limit, true);
    return count;
}

int64_t NativeMapOffset(const UText* ut)
{
    return ut->chunkNativeStart + ut->chunkOffset;
}

int32_t NativeMapIndex(const UText* ut, int64_t index)
{
    return int32_t(index - ut->chunkNativeStart);
}

const UTextFuncs kNativeFuncs = {
    sizeof(UTextFuncs),
    0,
    0,
    0,
    NativeClone,
    NativeLength,
    NativeAccess,
    NativeExtract,
    nullptr,
    nullptr,
    NativeMapOffset,
    NativeMapIndex,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

UText* NativeOpen(UText* ut, const char* chars, int64_t count, UErrorCode* status)
{
    ut = utext_setup(ut, kNativeChunk * int32_t(sizeof(char16_t)), status);
    if (U_FAILURE(*status))
        return ut;
    ut->providerProperties = 1 << UTEXT_PROVIDER_STABLE_CHUNKS;
    ut->pFuncs = &kNativeFuncs;
    ut->context = chars;
    ut->a = count;
    return ut;
}

// Hands the iterator its new text, which it reads through ut, and lets the previous text go.
bool SetUText(ZRBreakIteratorRef iterator, UText* ut, ZRStringText text, char16_t* copy, ZRStringRef string)
{
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setUText(iterator->m_iterator, ut, &status);
    utext_close(ut);
    if (U_FAILURE(status)) {
        ZRMemoryDeallocate(copy);
        ZRValueRelease(string);
        return ZRUnicodeThrowICUError(status);
    }
    ZRMemoryDeallocate(iterator->m_copy);
    ZRValueRelease(iterator->m_string);
    iterator->m_copy = copy;
    iterator->m_string = string;
    iterator->m_text = text;
    return true;
}

// Points the iterator at text, a block of the foundation's allocator that it now owns; on failure
// the block is freed and the iterator keeps its previous text.
bool AdoptText(ZRBreakIteratorRef iterator, char16_t* text, uint32_t count)
{
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUChars(&ut, reinterpret_cast<const UChar*>(text), int64_t(count), &status);
    if (U_FAILURE(status)) {
        ZRMemoryDeallocate(text);
        return ZRUnicodeThrowICUError(status);
    }
    return SetUText(iterator, &ut, ZRStringText{text, count, false}, text, nullptr);
}

}  // namespace

bool ZRLocaleCreateBreakIterator(ZRLocaleRef locale, ZRBreakIteratorKind kind, ZRBreakIteratorRef* out)
{
    if (kind > kZRBreakIteratorTitle)
        return ZRUnicodeThrowICUError(U_ILLEGAL_ARGUMENT_ERROR);
    ZRBreakIteratorRecord* record;
    if (!ZRMemoryNew(&record))
        return false;
    record->m_copy = nullptr;
    record->m_string = nullptr;
    record->m_text = ZRStringText{nullptr, 0, false};
    if (!ZRLocaleTakeBreakIterator(locale, kind, &record->m_iterator)) {
        ZRMemoryDelete(record);
        return false;
    }
    record->m_locale = ZRLocaleRetain(locale);
    record->m_kind = kind;
    *out = record;
    return true;
}

bool ZRBreakIteratorSetChars(ZRBreakIteratorRef iterator, const char16_t* units, uint32_t count)
{
    if (!ZRUnicodeCheckICULength(count))
        return false;
    void* copy;
    if (!ZRMemoryAllocateCopy(units, size_t(count) * sizeof(char16_t), &copy))
        return false;
    return AdoptText(iterator, static_cast<char16_t*>(copy), count);
}

bool ZRBreakIteratorSetText(ZRBreakIteratorRef iterator, ZRStringRef string)
{
    uint32_t count = ZRStringGetLength(string);
    if (!ZRUnicodeCheckICULength(count))
        return false;
    void* copy;
    if (!ZRMemoryAllocate(size_t(count) * sizeof(char16_t), &copy))
        return false;
    ZRStringGetChars(string, {0, count}, static_cast<char16_t*>(copy));
    return AdoptText(iterator, static_cast<char16_t*>(copy), count);
}

bool ZRBreakIteratorSetStringRange(ZRBreakIteratorRef iterator, ZRStringRef string, ZRRange range)
{
    ZRStringRef frozen;
    if (!ZRStringCopy(string, &frozen))
        return false;
    const ZRStringText whole = ZRStringGetText(frozen);
    const uint32_t start = range.offset < whole.m_length ? range.offset : whole.m_length;
    const uint32_t count = range.length < whole.m_length - start ? range.length : whole.m_length - start;
    if (!ZRUnicodeCheckICULength(count)) {
        ZRValueRelease(frozen);
        return false;
    }
    const ZRStringText text = ZRStringTextSlice(whole, ZRRange{start, count});
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    if (text.m_native)
        NativeOpen(&ut, text.Native(), int64_t(count), &status);
    else
        utext_openUChars(&ut, reinterpret_cast<const UChar*>(text.Units()), int64_t(count), &status);
    if (U_FAILURE(status)) {
        utext_close(&ut);
        ZRValueRelease(frozen);
        return ZRUnicodeThrowICUError(status);
    }
    return SetUText(iterator, &ut, text, nullptr, frozen);
}

void ZRBreakIteratorDestroy(ZRBreakIteratorRef iterator)
{
    if (iterator == nullptr)
        return;
    // The iterator lets go of the text before that goes, and serves the locale's next iterator.
    static const UChar kNothing[1] = {0};
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator->m_iterator, kNothing, 0, &status);
    if (U_SUCCESS(status))
        ZRLocaleGiveBackBreakIterator(iterator->m_locale, iterator->m_kind, iterator->m_iterator);
    else
        ubrk_close(iterator->m_iterator);
    ZRLocaleRelease(iterator->m_locale);
    ZRMemoryDeallocate(iterator->m_copy);
    ZRValueRelease(iterator->m_string);
    ZRMemoryDelete(iterator);
}

int32_t ZRBreakIteratorNext(ZRBreakIteratorRef iterator)
{
    return ubrk_next(iterator->m_iterator);
}

int32_t ZRBreakIteratorAdvance(ZRBreakIteratorRef iterator, uint32_t count)
{
    int32_t boundary = ubrk_current(iterator->m_iterator);
    for (uint32_t i = 0; i < count && boundary != UBRK_DONE; ++i)
        boundary = ubrk_next(iterator->m_iterator);
    return boundary;
}

bool ZRBreakIteratorIsBoundary(ZRBreakIteratorRef iterator, int32_t offset)
{
    return ubrk_isBoundary(iterator->m_iterator, offset);
}

int32_t ZRBreakIteratorBoundaryBefore(ZRBreakIteratorRef iterator, int32_t offset)
{
    return ubrk_preceding(iterator->m_iterator, offset);
}

int32_t ZRBreakIteratorBoundaryAfter(ZRBreakIteratorRef iterator, int32_t offset)
{
    return ubrk_following(iterator->m_iterator, offset);
}

bool ZRBreakIteratorNextWord(ZRBreakIteratorRef iterator, ZRRange* range)
{
    uint64_t end = uint64_t(range->offset) + range->length;
    if (end >= iterator->m_text.m_length)
        return false;
    int32_t start = int32_t(end);
    for (;;) {
        int32_t next = ubrk_following(iterator->m_iterator, start);
        if (next == UBRK_DONE)
            return false;
        if (HasWordPart(iterator->m_text, uint32_t(start), uint32_t(next))) {
            *range = {uint32_t(start), uint32_t(next - start)};
            return true;
        }
        start = next;
    }
}
