// Break iterators handed out by locales: a clone of the locale's prototype and the private copy of
// the text it walks, since ICU reads the text in place for as long as the iterator lives.
#include <unicode/ubrk.h>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/unicode.h"
#include "locale_private.h"
#include "unicode_private.h"

struct ZRBreakIteratorRecord {
    UBreakIterator* m_iterator;
    char16_t* m_text;
    uint32_t m_count;
};

namespace {

bool IsWordPart(char32_t codepoint)
{
    return ZRUnicodeIsAlphabetic(codepoint) || ZRUnicodeIsDecimalDigit(codepoint);
}

bool HasWordPart(const char16_t* units, uint32_t start, uint32_t end)
{
    for (uint32_t i = start, length; i < end; i += length)
        if (IsWordPart(ZRUnicodeCodepointAt(units, end, i, &length)))
            return true;
    return false;
}

// Points the iterator at text, a block of the foundation's allocator that it now owns; on failure
// the block is freed and the iterator keeps its previous text.
bool AdoptText(ZRBreakIteratorRef iterator, char16_t* text, uint32_t count)
{
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(iterator->m_iterator, text, int32_t(count), &status);
    if (U_FAILURE(status)) {
        ZRMemoryDeallocate(text);
        return ZRUnicodeThrowICUError(status);
    }
    ZRMemoryDeallocate(iterator->m_text);
    iterator->m_text = text;
    iterator->m_count = count;
    return true;
}

}  // namespace

bool ZRLocaleCreateBreakIterator(ZRLocaleRef locale, ZRBreakIteratorKind kind, ZRBreakIteratorRef* out)
{
    if (kind > kZRBreakIteratorTitle)
        return ZRUnicodeThrowICUError(U_ILLEGAL_ARGUMENT_ERROR);
    const UBreakIterator* prototype;
    if (!ZRLocaleGetBreakIteratorPrototype(locale, kind, &prototype))
        return false;
    ZRBreakIteratorRecord* record;
    if (!ZRMemoryNew(&record))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    record->m_iterator = ubrk_clone(prototype, &status);
    if (U_FAILURE(status)) {
        ZRMemoryDelete(record);
        return ZRUnicodeThrowICUError(status);
    }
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

void ZRBreakIteratorDestroy(ZRBreakIteratorRef iterator)
{
    if (iterator == nullptr)
        return;
    ubrk_close(iterator->m_iterator);
    ZRMemoryDeallocate(iterator->m_text);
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
    if (end >= iterator->m_count)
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
