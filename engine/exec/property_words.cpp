// Enumeration and set words. Tags are C text; reading compares them with the script's string in
// place, and formatting hands out the interned string of the tag, so neither allocates per word.
#include "exec/property_words.h"

#include <cstring>

#include "exec/exec_context.h"
#include "exec/script_error.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/property_table.h"

// Turns enumeration and set properties into script text and back by walking the descriptor's
// elements in table order. An enumeration is one tag standing for one number, and the first
// element with that number gives the tag. A set is a comma-separated list of tags standing for a
// 32-bit mask, in which an element's value is its bit position. Both parsers convert the script's
// value to a string first and write *out only when they succeed.
bool ZRExecFormatEnumValue(const ZRPropertyEnumDescriptor& descriptor, uint32_t value, ZRExecValue& out)
{
    for (uint32_t i = 0; i < descriptor.count; ++i) {
        if (descriptor.elements[i].value != value)
            continue;
        ZRStringRef tag = ZRSTR(descriptor.elements[i].tag);
        if (tag == nullptr)
            return false;
        ZRExecValueSetWithValueRef(out, ZRValueRetain(tag));
        return true;
    }
    return false;
}

// Tags come out in table order: with "a" at 0, "b" at 1 and "c" at 2, bits 5 gives "a,c", and bits
// 0 gives the empty string.
bool ZRExecFormatSetValue(const ZRPropertyEnumDescriptor& descriptor, uint32_t bits, ZRExecValue& out)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return false;
    for (uint32_t i = 0; i < descriptor.count; ++i) {
        const ZRPropertyEnumElement& element = descriptor.elements[i];
        // The remainder keeps the shift below the width of the mask, since a shift by 32 or more
        // is undefined.
        if ((bits & (1u << (element.value % 32))) == 0)
            continue;
        if (!ZRStringIsEmpty(text.Get()) && !ZRStringAppendNativeChar(text.Get(), ','))
            return false;
        if (!ZRStringAppendNativeChars(text.Get(), element.tag, uint32_t(std::strlen(element.tag))))
            return false;
    }
    ZRStringRef result;
    if (!ZRStringCopy(text.Get(), &result))
        return false;
    ZRExecValueSetWithValueRef(out, result);
    return true;
}

bool ZRExecContext::ParseEnumValue(const ZRPropertyEnumDescriptor& descriptor, ZRExecValue& value, uint32_t* out)
{
    ZRStringRef word;
    if (!ConvertExecValue(value, kZRExecValueTypeStringRef, &word))
        return false;
    // Owns the converted string from here on, so each return below releases it.
    ZRAutoRef<ZRStringRef> text(word);
    for (uint32_t i = 0; i < descriptor.count; ++i) {
        const ZRPropertyEnumElement& element = descriptor.elements[i];
        // A read-only element can be formatted but not set from a script, so its tag is passed
        // over here.
        if (!element.readOnly && ZRStringIsEqualToCString(word, element.tag, kZRStringOptionFolded)) {
            *out = element.value;
            return true;
        }
    }
    return ThrowError(kZRScriptErrorPropertyEnum);
}

bool ZRExecContext::ParseSetValue(const ZRPropertyEnumDescriptor& descriptor, ZRExecValue& value, uint32_t* out)
{
    ZRStringRef converted;
    if (!ConvertExecValue(value, kZRExecValueTypeStringRef, &converted))
        return false;
    ZRAutoRef<ZRStringRef> text(converted);
    uint32_t length = ZRStringGetLength(converted);
    uint32_t bits = 0;
    for (uint32_t start = 0; start < length;) {
        uint32_t end = start;
        while (end < length && ZRStringGetCharAtIndex(converted, end) != ',')
            ++end;
        ZRRange item = {start, end - start};
        for (uint32_t i = 0; i < descriptor.count; ++i) {
            const ZRPropertyEnumElement& element = descriptor.elements[i];
            if (ZRStringSubstringIsEqualToCString(converted, item, element.tag, kZRStringOptionExact)) {
                bits |= 1u << (element.value % 32);
                break;
            }
        }
        // Steps over the comma: "a,c" gives the items {0, 1} and {2, 1}, then start is 4 and the
        // loop ends.
        start = end + 1;
    }
    *out = bits;
    return true;
}
