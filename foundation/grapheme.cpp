// The grapheme cluster boundary rule the string library counts characters by, and walks over
// UTF-16 runs built on it. The rule looks at two adjacent code points only, so a run of regional
// indicators stays one character and CR LF is two, the same count as native text gives. Below
// U+0300 no code point extends, joins or prefixes another, so such pairs always break without
// asking ICU.
#include <unicode/uchar.h>

#include "foundation/unicode.h"
#include "unicode_private.h"

namespace {

constexpr char32_t kFirstClusteringCodepoint = 0x300;

UGraphemeClusterBreak ClusterBreakOf(char32_t codepoint)
{
    return UGraphemeClusterBreak(u_getIntPropertyValue(UChar32(codepoint), UCHAR_GRAPHEME_CLUSTER_BREAK));
}

bool IsBreakBetweenClasses(UGraphemeClusterBreak left, UGraphemeClusterBreak right)
{
    if (left == U_GCB_CONTROL || left == U_GCB_CR || left == U_GCB_LF)
        return true;
    if (right == U_GCB_CONTROL || right == U_GCB_CR || right == U_GCB_LF)
        return true;
    switch (left) {
    case U_GCB_L:
        if (right == U_GCB_L || right == U_GCB_V || right == U_GCB_LV || right == U_GCB_LVT)
            return false;
        break;
    case U_GCB_LV:
    case U_GCB_V:
        if (right == U_GCB_V || right == U_GCB_T)
            return false;
        break;
    case U_GCB_LVT:
    case U_GCB_T:
        if (right == U_GCB_T)
            return false;
        break;
    case U_GCB_REGIONAL_INDICATOR:
        if (right == U_GCB_REGIONAL_INDICATOR)
            return false;
        break;
    default:
        break;
    }
    // A zero width joiner extends what it follows just as a combining mark does.
    if (right == U_GCB_EXTEND || right == U_GCB_ZWJ || right == U_GCB_SPACING_MARK)
        return false;
    return left != U_GCB_PREPEND;
}

}  // namespace

bool ZRUnicodeIsGraphemeBreakBetween(char32_t left, char32_t right)
{
    if (left < kFirstClusteringCodepoint && right < kFirstClusteringCodepoint) [[likely]]
        return true;
    return IsBreakBetweenClasses(ClusterBreakOf(left), ClusterBreakOf(right));
}

uint32_t ZRUnicodeNextGraphemeBoundary(const char16_t* units, uint32_t count, uint32_t index)
{
    uint32_t length;
    char32_t left = ZRUnicodeCodepointAt(units, count, index, &length);
    index += length;
    while (index < count) {
        char32_t right = ZRUnicodeCodepointAt(units, count, index, &length);
        if (ZRUnicodeIsGraphemeBreakBetween(left, right))
            return index;
        left = right;
        index += length;
    }
    return count;
}

uint32_t ZRUnicodePreviousGraphemeBoundary(const char16_t* units, uint32_t index)
{
    uint32_t length;
    char32_t right = ZRUnicodeCodepointBefore(units, index, &length);
    index -= length;
    while (index > 0) {
        char32_t left = ZRUnicodeCodepointBefore(units, index, &length);
        if (ZRUnicodeIsGraphemeBreakBetween(left, right))
            return index;
        right = left;
        index -= length;
    }
    return 0;
}
