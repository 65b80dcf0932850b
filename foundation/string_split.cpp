// Cutting strings up: splitting into arrays of elements (optionally keyed) and into proper
// lists, dividing at a
// character or an index, and breaking into the ranges of chunks. Every walk takes one search per
// delimiter and goes on after the text the match covered, so counting and filling walk alike and
// no result can hold more entries than were counted.
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string_mutation.h"
#include "string_private.h"
#include "string_search_private.h"

namespace {

// The chunk that begins at `from`: its end and where the next chunk begins (the text's end
// twice when no delimiter follows).
void NextChunk(ZRStringRef string, uint32_t from, uint32_t delimiter, ZRStringOptions options, uint32_t* outEnd,
               uint32_t* outNext)
{
    uint32_t length = ZRStringGetLength(string);
    ZRRange found;
    if (ZRStringFindCharMatch(string, delimiter, {from, length - from}, options, false, &found)) {
        *outEnd = found.offset;
        *outNext = found.offset + found.length;
    } else {
        *outEnd = *outNext = length;
    }
}

// Stores one element: under the next integer key, or divided at its first key delimiter.
bool StoreElement(ZRArrayRef array, const ZRStringText& text, ZRStringRef string, ZRRange element,
                  const ZRStringText* keyDelimiter, ZRStringOptions options, int32_t* index)
{
    ZRRange keyRange = element, valueRange = {element.offset + element.length, 0}, found;
    if (keyDelimiter != nullptr &&
        ZRStringTextFind(text, element.offset, element.offset + element.length, *keyDelimiter, options, &found)) {
        keyRange.length = found.offset - element.offset;
        valueRange = {found.offset + found.length, element.offset + element.length - found.offset - found.length};
    }
    ZRAutoRef<ZRStringRef> value;
    if (keyDelimiter == nullptr)
        return ZRStringCopySubstring(string, element, value.Out()) &&
               ZRArrayStoreValueAtIndex(array, (*index)++, value.Get());
    ZRAutoRef<ZRStringRef> keyText;
    ZRAutoRef<ZRNameRef> key;
    return ZRStringCopySubstring(string, keyRange, keyText.Out()) && ZRNameCreate(keyText.Get(), key.Out()) &&
           ZRStringCopySubstring(string, valueRange, value.Out()) &&
           ZRArrayStoreValue(array, true, key.Get(), value.Get());
}

}  // namespace

bool ZRStringSplit(ZRStringRef string, ZRStringRef elementDelimiter, ZRStringRef keyDelimiter,
                   ZRStringOptions options, ZRArrayRef* out)
{
    ZRStringText text = ZRStringGetText(string);
    if (text.m_length == 0) {
        *out = ZRRetain(kZREmptyArray);
        return true;
    }
    ZRStringText delimiter = ZRStringGetText(elementDelimiter), key;
    if (keyDelimiter != nullptr)
        key = ZRStringGetText(keyDelimiter);
    // Delimiters are found as the chunk walks find them, so elements split where items do.
    const ZRStringOptions delimiterOptions = ZRStringFindOptions(delimiter, options);
    const ZRStringOptions keyOptions = keyDelimiter != nullptr ? ZRStringFindOptions(key, options) : options;
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    int32_t index = 1;
    for (uint32_t from = 0; from < text.m_length;) {
        ZRRange found;
        uint32_t end = text.m_length, next = text.m_length;
        if (ZRStringTextFind(text, from, text.m_length, delimiter, delimiterOptions, &found)) {
            end = found.offset;
            next = found.offset + found.length;
        }
        if (!StoreElement(array.Get(), text, string, {from, end - from}, keyDelimiter != nullptr ? &key : nullptr,
                          keyOptions, &index))
            return false;
        from = next;
    }
    return ZRArrayCopy(array.Get(), out);
}

bool ZRStringSplitByDelimiter(ZRStringRef string, ZRStringRef delimiter, ZRStringOptions options,
                              ZRProperListRef* out)
{
    ZRStringText text = ZRStringGetText(string), separator = ZRStringGetText(delimiter);
    if (text.m_length == 0) {
        *out = ZRRetain(kZREmptyProperList);
        return true;
    }
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return false;
    options = ZRStringFindOptions(separator, options);
    for (uint32_t from = 0; from < text.m_length;) {
        ZRRange found;
        uint32_t end = text.m_length, next = text.m_length;
        if (ZRStringTextFind(text, from, text.m_length, separator, options, &found)) {
            end = found.offset;
            next = found.offset + found.length;
        }
        ZRAutoRef<ZRStringRef> element;
        if (!ZRStringCopySubstring(string, {from, end - from}, element.Out()) ||
            !ZRProperListPushElementOntoBack(list.Get(), element.Get()))
            return false;
        from = next;
    }
    return ZRProperListCopy(list.Get(), out);
}

bool ZRStringDivideAtChar(ZRStringRef string, uint32_t codepoint, ZRStringOptions options, ZRStringRef* outHead,
                          ZRStringRef* outTail)
{
    ZRRange found;
    if (!ZRStringFindCharMatch(string, codepoint, {0, 0xFFFFFFFFu}, options, false, &found))
        found = {ZRStringGetLength(string), 0};
    // The whole character found is left out, both units of a pair among them.
    ZRAutoRef<ZRStringRef> head, tail;
    if (!ZRStringCopySubstring(string, {0, found.offset}, head.Out()) ||
        !ZRStringCopySubstring(string, {found.offset + found.length, 0xFFFFFFFFu}, tail.Out()))
        return false;
    *outHead = head.Take();
    *outTail = tail.Take();
    return true;
}

bool ZRStringDivideAtIndex(ZRStringRef string, uint32_t index, ZRStringRef* outHead, ZRStringRef* outTail)
{
    uint32_t length = ZRStringGetLength(string);
    uint32_t tailStart = index < length ? index + 1 : length;
    ZRAutoRef<ZRStringRef> head, tail;
    if (!ZRStringCopySubstring(string, {0, index}, head.Out()) ||
        !ZRStringCopySubstring(string, {tailStart, 0xFFFFFFFFu}, tail.Out()))
        return false;
    *outHead = head.Take();
    *outTail = tail.Take();
    return true;
}

bool ZRStringBreakIntoChunks(ZRStringRef string, uint32_t delimiter, ZRStringOptions options, ZRRange** outRanges,
                             uint32_t* outCount)
{
    uint32_t length = ZRStringGetLength(string);
    uint32_t count = length == 0 ? 1 : 0;
    for (uint32_t from = 0, end, next; from < length; from = next, ++count)
        NextChunk(string, from, delimiter, options, &end, &next);
    ZRRange* ranges;
    if (!ZRMemoryAllocate(size_t(count) * sizeof(ZRRange), reinterpret_cast<void**>(&ranges)))
        return false;
    ranges[0] = {0, 0};
    uint32_t filled = 0;
    for (uint32_t from = 0, end, next; from < length && filled < count; from = next) {
        NextChunk(string, from, delimiter, options, &end, &next);
        ranges[filled++] = {from, end - from};
    }
    *outRanges = ranges;
    *outCount = count;
    return true;
}
