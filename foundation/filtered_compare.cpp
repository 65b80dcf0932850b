// The filtered comparisons. Each builds chains over its texts on the stack and walks them code
// point by code point; a search copies a chain where a candidate starts instead of reading the
// text again. A common run only counts up to the last place where both chains stand on a
// boundary, so that under normalisation matches never cut a segment in two.
#include <optional>

#include "filtered_compare_private.h"
#include "text_filter_private.h"

namespace {

// Advances both chains over their common run; *outA and *outB receive the positions of the last
// place where both stood on a boundary (their positions on entry when the run is empty).
void CommonRun(ZRTextFilterChain& a, ZRTextFilterChain& b, uint32_t* outA, uint32_t* outB)
{
    uint32_t positionA = a.MarkText(), positionB = b.MarkText();
    while (a.HasData() && b.HasData() && a.GetNextCodepoint() == b.GetNextCodepoint()) {
        a.AdvanceCursor();
        b.AdvanceCursor();
        if (a.IsAtBoundary() && b.IsAtBoundary()) {
            positionA = a.MarkText();
            positionB = b.MarkText();
        }
    }
    *outA = positionA;
    *outB = positionB;
}

void SharedRun(ZRStringText a, ZRStringText b, ZRStringOptions options, bool backward, uint32_t* outLengthA,
               uint32_t* outLengthB)
{
    if (a.m_length == 0 || b.m_length == 0) {
        *outLengthA = *outLengthB = 0;
        return;
    }
    ZRTextFilterChain chainA(a, options, backward), chainB(b, options, backward);
    CommonRun(chainA, chainB, outLengthA, outLengthB);
}

// Walks a's chain (backwards for the last occurrence) and tries b at every boundary whose code
// point is b's first (last). Positions of a backward chain count from the end.
bool FindOccurrence(ZRStringText a, ZRStringText b, ZRStringOptions options, bool backward, ZRRange* out)
{
    if (a.m_length == 0 || b.m_length == 0)
        return false;
    ZRTextFilterChain needle(b, options, backward);
    char32_t first = needle.GetNextCodepoint();
    for (ZRTextFilterChain haystack(a, options, backward); haystack.AdvanceTo(first); haystack.AdvanceCursor()) {
        if (!haystack.IsAtBoundary())
            continue;
        ZRTextFilterChain candidate = haystack, rest = needle;
        uint32_t start = haystack.MarkText(), end, covered;
        CommonRun(candidate, rest, &end, &covered);
        if (covered == b.m_length) {
            *out = backward ? ZRRange{a.m_length - end, end - start} : ZRRange{start, end - start};
            return true;
        }
    }
    return false;
}

uint32_t HashUnit(uint32_t hash, char16_t unit)
{
    hash = (hash ^ (unit & 0xFF)) * 16777619u;
    return (hash ^ (unit >> 8)) * 16777619u;
}

// Matches the set the pattern chain stands on ('[') against a code point and moves the chain past
// the set. An unterminated set matches nothing.
bool MatchSet(ZRTextFilterChain& pattern, char32_t codepoint)
{
    pattern.AdvanceCursor();
    bool negated = pattern.HasData() && pattern.GetNextCodepoint() == '!';
    if (negated)
        pattern.AdvanceCursor();
    bool matched = false;
    // The first member may be ']' itself.
    for (bool first = true;; first = false) {
        if (!pattern.HasData())
            return false;
        char32_t low = pattern.GetNextCodepoint();
        pattern.AdvanceCursor();
        if (low == ']' && !first)
            break;
        char32_t high = low;
        if (pattern.HasData() && pattern.GetNextCodepoint() == '-') {
            pattern.AdvanceCursor();
            if (!pattern.HasData())
                return false;
            if (pattern.GetNextCodepoint() == ']') {
                // A '-' before the closing bracket is a member of its own.
                pattern.AdvanceCursor();
                matched = matched || codepoint == low || codepoint == '-';
                break;
            }
            high = pattern.GetNextCodepoint();
            pattern.AdvanceCursor();
        }
        matched = matched || (low <= codepoint && codepoint <= high);
    }
    return matched != negated;
}

}  // namespace

int32_t ZRUnicodeCompare(ZRStringText a, ZRStringText b, ZRStringOptions options)
{
    ZRTextFilterChain chainA(a, options), chainB(b, options);
    while (chainA.HasData() && chainB.HasData()) {
        char32_t x = chainA.GetNextCodepoint(), y = chainB.GetNextCodepoint();
        if (x != y)
            return int32_t(x) - int32_t(y);
        chainA.AdvanceCursor();
        chainB.AdvanceCursor();
    }
    return chainA.HasData() ? 1 : chainB.HasData() ? -1 : 0;
}

uint32_t ZRUnicodeFilteredCodepoints(ZRStringText text, ZRStringOptions options, char32_t* buffer,
                                     uint32_t capacity)
{
    uint32_t count = 0;
    for (ZRTextFilterChain chain(text, options); chain.HasData(); chain.AdvanceCursor(), ++count)
        if (count < capacity)
            buffer[count] = chain.GetNextCodepoint();
    return count;
}

void ZRUnicodeSharedPrefix(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLengthA,
                           uint32_t* outLengthB)
{
    SharedRun(a, b, options, false, outLengthA, outLengthB);
}

void ZRUnicodeSharedSuffix(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLengthA,
                           uint32_t* outLengthB)
{
    SharedRun(a, b, options, true, outLengthA, outLengthB);
}

bool ZRUnicodeBeginsWith(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLength)
{
    uint32_t lengthA, lengthB;
    ZRUnicodeSharedPrefix(a, b, options, &lengthA, &lengthB);
    if (lengthB != b.m_length)
        return false;
    *outLength = lengthA;
    return true;
}

bool ZRUnicodeEndsWith(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLength)
{
    uint32_t lengthA, lengthB;
    ZRUnicodeSharedSuffix(a, b, options, &lengthA, &lengthB);
    if (lengthB != b.m_length)
        return false;
    *outLength = lengthA;
    return true;
}

bool ZRUnicodeFind(ZRStringText a, ZRStringText b, ZRStringOptions options, ZRRange* out)
{
    return FindOccurrence(a, b, options, false, out);
}

bool ZRUnicodeFindLast(ZRStringText a, ZRStringText b, ZRStringOptions options, ZRRange* out)
{
    return FindOccurrence(a, b, options, true, out);
}

uint32_t ZRUnicodeHash(ZRStringText text, ZRStringOptions options)
{
    uint32_t hash = 0x811C9DC5u;
    for (ZRTextFilterChain chain(text, options); chain.HasData(); chain.AdvanceCursor()) {
        char16_t units[2];
        for (uint32_t i = 0, n = ZRStringCodepointToSurrogates(chain.GetNextCodepoint(), units); i < n; ++i)
            hash = HashUnit(hash, units[i]);
    }
    return hash;
}

// Greedy matching that returns only to the last star: the star then takes one more code point
// and the rest is tried again, which finds a match whenever one exists, in time bounded by the
// product of the lengths and in constant stack.
bool ZRUnicodeWildcardMatch(ZRStringText text, ZRStringText pattern, ZRStringOptions options)
{
    ZRTextFilterChain t(text, options), p(pattern, options);
    std::optional<ZRTextFilterChain> starText, starPattern;
    for (;;) {
        bool step = false;
        if (p.HasData()) {
            char32_t c = p.GetNextCodepoint();
            if (c == '*') {
                while (p.HasData() && p.GetNextCodepoint() == '*')
                    p.AdvanceCursor();
                if (!p.HasData())
                    return true;
                starPattern = p;
                starText = t;
                continue;
            }
            if (c == 0) {
                if (!t.HasData() || t.GetNextCodepoint() == 0)
                    return true;
            } else if (t.HasData()) {
                char32_t x = t.GetNextCodepoint();
                if (c == '[') {
                    step = MatchSet(p, x);
                } else if (c == '?' || c == x) {
                    p.AdvanceCursor();
                    step = true;
                }
                if (step) {
                    t.AdvanceCursor();
                    continue;
                }
            }
        } else if (!t.HasData()) {
            return true;
        }
        // A mismatch: let the last star take one more code point and try again.
        if (!starPattern || !starText->HasData())
            return false;
        starText->AdvanceCursor();
        t = *starText;
        p = *starPattern;
    }
}
