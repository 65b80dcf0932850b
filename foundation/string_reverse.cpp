// The reversed copy of a string. Characters move, not units: in UTF-16 text that is not trivial
// each grapheme cluster keeps its units in their own order, so combining sequences and surrogate
// pairs survive. The copy keeps the source's storage.
#include <algorithm>
#include <cstring>

#include "foundation/string_mutation.h"
#include "foundation/unicode.h"
#include "string_private.h"

bool ZRStringCopyReversed(ZRStringRef string, ZRStringRef* out)
{
    ZRStringText text = ZRStringGetText(string);
    if (text.m_length < 2)
        return ZRStringCopy(string, out);
    ZRStringRecord* source = ZRStringResolved(string);
    ZRStringRecord* copy;
    if (text.m_native) {
        if (!ZRStringAllocate(text.m_length, 0, &copy))
            return false;
        std::reverse_copy(text.Native(), text.Native() + text.m_length, copy->m_native);
        *out = copy;
        return true;
    }
    bool trivial = ZRStringIsTrivial(string);
    if (!ZRStringAllocate(text.m_length, kZRStringFlagUnicode | (source->m_flags & kZRStringClaims), &copy))
        return false;
    const char16_t* units = text.Units();
    if (trivial) {
        std::reverse_copy(units, units + text.m_length, copy->m_units);
    } else {
        for (uint32_t begin = 0, end; begin < text.m_length; begin = end) {
            end = ZRUnicodeNextGraphemeBoundary(units, text.m_length, begin);
            std::memcpy(copy->m_units + (text.m_length - end), units + begin, size_t(end - begin) * sizeof(char16_t));
        }
    }
    *out = copy;
    return true;
}
