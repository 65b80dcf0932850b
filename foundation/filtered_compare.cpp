// The filtered comparisons. Each builds chains over its texts on the stack and walks them code
// point by code point; a search copies a chain where a candidate starts instead of reading the
// text again. A common run only counts up to the last place where both chains stand on a
// boundary, so that under normalisation matches never cut a segment in two. Texts whose every unit
// is a segment delivered as one unit are searched without chains, through a map of the units.
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

#include "filtered_compare_private.h"
#include "foundation/unicode.h"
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

// Marks a unit that is not a position of its own under the options (U+FFFF, a noncharacter, is
// left to the chains so that it can serve).
constexpr char16_t kNotSimple = 0xFFFF;

bool IsSurrogateUnit(char32_t unit)
{
    return unit - 0xD800u < 0x800u;
}

// What a chain delivers for a unit standing alone, for one of the caseless and normalising
// options, filled a block of 256 units at a time as texts need them.
class SimpleUnitMap {
public:
    constexpr SimpleUnitMap(bool folds, bool normalizes) : m_folds(folds), m_normalizes(normalizes) {}

    const char16_t* Units() const { return m_map; }
    // Readies the unit's block; the map's entry for the unit then holds.
    void Ready(char16_t unit)
    {
        uint32_t block = unit >> 8;
        if (!m_ready[block].load(std::memory_order_acquire)) [[unlikely]]
            Fill(block);
    }
    // Whether a surrogate pair's code point is delivered as it stands, so that its units map to
    // themselves.
    bool PairIsSimple(char16_t high, char16_t low) const
    {
        char16_t units[] = {high, low}, normalized[4];
        uint32_t length;
        char32_t codepoint = ZRUnicodeCodepointAt(units, 2, 0, &length);
        if (length != 2 || (m_folds && ZRUnicodeSimpleFold(codepoint) != codepoint) ||
            !ZRUnicodeHasNFCBoundaryBefore(codepoint))
            return false;
        return !m_normalizes || (ZRUnicodeHasNFCBoundaryBefore(codepoint) &&
                                 ZRUnicodeNormaliseNFCIntoBuffer(units, 2, normalized, 4, &length) && length == 2 &&
                                 normalized[0] == high && normalized[1] == low);
    }

private:
    [[gnu::noinline]] void Fill(uint32_t block)
    {
        std::call_once(m_once[block], [this, block] {
            for (uint32_t unit = block << 8; unit < (block + 1) << 8; ++unit)
                m_map[unit] = Map(char16_t(unit));
            m_ready[block].store(true, std::memory_order_release);
        });
    }

    // Mirrors the chain: a code point below U+0300 is folded and never normalised; any other starts
    // a character (and a segment) of its own only where it has a boundary before it, and the
    // segment is delivered folded, then normalised. Surrogates map to themselves, for pairs that
    // PairIsSimple takes.
    char16_t Map(char16_t unit) const
    {
        if (IsSurrogateUnit(unit))
            return unit;
        char32_t folded = m_folds ? ZRUnicodeSimpleFold(unit) : unit;
        if (folded >= kNotSimple || IsSurrogateUnit(folded))
            return kNotSimple;
        if (unit < 0x300)
            return char16_t(folded);
        if (!ZRUnicodeHasNFCBoundaryBefore(unit))
            return kNotSimple;
        if (!m_normalizes)
            return char16_t(folded);
        // Folding the iota subscript takes the decomposition first.
        if (m_folds && (unit == 0x345 || (unit >= 0x1F80 && unit <= 0x1FFF)))
            return kNotSimple;
        char16_t source = char16_t(folded), normalized[4];
        uint32_t count;
        if (!ZRUnicodeNormaliseNFCIntoBuffer(&source, 1, normalized, 4, &count) || count != 1 ||
            IsSurrogateUnit(normalized[0]))
            return kNotSimple;
        return normalized[0];
    }

    char16_t m_map[0x10000] = {};
    std::atomic<bool> m_ready[256] = {};
    std::once_flag m_once[256];
    bool m_folds;
    bool m_normalizes;
};

constinit SimpleUnitMap gCaselessUnits(true, false), gNormalizedUnits(false, true), gFoldedUnits(true, true);

// Four units read as one word, so that a scan can pass over several at once.
uint64_t FourUnits(const char16_t* units)
{
    uint64_t word;
    std::memcpy(&word, units, sizeof word);
    return word;
}

constexpr uint64_t kEveryUnit = 0x0001000100010001u;

bool HasNonASCIIUnit(uint64_t word)
{
    return (word & (kEveryUnit * 0xFF80u)) != 0;
}

// Whether every unit is simple and every surrogate in a simple pair; readies the units' blocks.
bool AllSimple(SimpleUnitMap& map, const char16_t* units, uint32_t count)
{
    // ASCII, the bulk of most texts, is always simple.
    map.Ready(0);
    for (uint32_t i = 0; i < count; ++i) {
        while (count - i >= 8 && !HasNonASCIIUnit(FourUnits(units + i) | FourUnits(units + i + 4)))
            i += 8;
        if (i == count)
            break;
        char16_t unit = units[i];
        if (unit < 0x80) [[likely]]
            continue;
        map.Ready(unit);
        if (IsSurrogateUnit(unit)) {
            if (unit >= 0xDC00 || i + 1 == count || units[i + 1] - 0xDC00u >= 0x400u ||
                !map.PairIsSimple(unit, units[i + 1]))
                return false;
            map.Ready(units[++i]);
        } else if (map.Units()[unit] == kNotSimple) {
            return false;
        }
    }
    return true;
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

ZRUnicodeOccurrences::ZRUnicodeOccurrences(ZRStringText a, ZRStringText b, ZRStringOptions options)
    : m_haystack(a, options),
      m_needle(b, options),
      m_needleLength(a.m_length == 0 ? 0 : b.m_length)
{
}

// As FindOccurrence forwards; a match leaves the chain over a at its end, where a chain begun
// there would stand: a match ends where both texts are at a boundary.
bool ZRUnicodeOccurrences::Next(ZRRange* out)
{
    if (m_needleLength == 0)
        return false;
    char32_t first = m_needle.GetNextCodepoint();
    for (; m_haystack.AdvanceTo(first); m_haystack.AdvanceCursor()) {
        if (!m_haystack.IsAtBoundary())
            continue;
        ZRTextFilterChain candidate = m_haystack, rest = m_needle;
        uint32_t start = m_haystack.MarkText(), end, covered;
        CommonRun(candidate, rest, &end, &covered);
        if (covered == m_needleLength) {
            *out = {start, end - start};
            m_haystack = candidate;
            return true;
        }
    }
    return false;
}

bool ZRSimpleUnitSearch::Prepare(const ZRStringText& text, const ZRStringText& pattern, ZRStringOptions options)
{
    bool folds = ZRStringOptionsCaseless(options), normalizes = ZRStringOptionsNormalize(options);
    if (text.m_native || (!folds && !normalizes) || pattern.m_length == 0 || pattern.m_length > kPatternCapacity)
        return false;
    SimpleUnitMap& map = !normalizes ? gCaselessUnits : !folds ? gNormalizedUnits : gFoldedUnits;
    const char16_t* units = map.Units();
    // A native pattern is never normalised (its characters are in NFC), only folded.
    if (pattern.m_native) {
        for (uint32_t i = 0; i < pattern.m_length; ++i) {
            char32_t codepoint = ZRNativeCharToUnicode(uint8_t(pattern.Native()[i]));
            m_pattern[i] = char16_t(folds ? ZRUnicodeSimpleFold(codepoint) : codepoint);
        }
    } else if (!AllSimple(map, pattern.Units(), pattern.m_length)) {
        return false;
    } else {
        for (uint32_t i = 0; i < pattern.m_length; ++i)
            m_pattern[i] = units[pattern.Units()[i]];
    }
    const char16_t* textUnits = text.Units();
    if (!AllSimple(map, textUnits, text.m_length))
        return false;
    m_units = textUnits;
    m_length = text.m_length;
    m_map = units;
    m_patternLength = pattern.m_length;
    return true;
}

bool ZRSimpleUnitSearch::Find(uint32_t from, ZRRange* out) const
{
    if (m_length < m_patternLength)
        return false;
    const char16_t first = m_pattern[0];
    for (uint32_t i = from, last = m_length - m_patternLength; i <= last; ++i) {
        if (m_map[m_units[i]] != first)
            continue;
        uint32_t j = 1;
        while (j < m_patternLength && m_map[m_units[i + j]] == m_pattern[j])
            ++j;
        if (j == m_patternLength) {
            *out = {i, m_patternLength};
            return true;
        }
    }
    return false;
}
