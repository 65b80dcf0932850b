// Resolving embedding levels by the Unicode Bidirectional Algorithm. Characters the explicit
// rules remove (embedding controls, boundary neutrals) become BN and are never part of a level
// run, so they neither split runs nor stand as neighbours in the later rules. An isolating run
// sequence joins the level run that ends with an isolate initiator to the one that starts with its
// matching PDI, so text on both sides of an isolate is resolved together.
#include "foundation/bidi.h"

#include <unicode/uchar.h>

#include <utility>

#include "foundation/memory.h"
#include "foundation/string.h"
#include "unicode_private.h"

namespace {

// Bidi classes in ICU's numbering, held in the low five bits of a class byte.
constexpr uint8_t kL = U_LEFT_TO_RIGHT;
constexpr uint8_t kR = U_RIGHT_TO_LEFT;
constexpr uint8_t kEN = U_EUROPEAN_NUMBER;
constexpr uint8_t kES = U_EUROPEAN_NUMBER_SEPARATOR;
constexpr uint8_t kET = U_EUROPEAN_NUMBER_TERMINATOR;
constexpr uint8_t kAN = U_ARABIC_NUMBER;
constexpr uint8_t kCS = U_COMMON_NUMBER_SEPARATOR;
constexpr uint8_t kB = U_BLOCK_SEPARATOR;
constexpr uint8_t kS = U_SEGMENT_SEPARATOR;
constexpr uint8_t kWS = U_WHITE_SPACE_NEUTRAL;
constexpr uint8_t kON = U_OTHER_NEUTRAL;
constexpr uint8_t kLRE = U_LEFT_TO_RIGHT_EMBEDDING;
constexpr uint8_t kLRO = U_LEFT_TO_RIGHT_OVERRIDE;
constexpr uint8_t kAL = U_RIGHT_TO_LEFT_ARABIC;
constexpr uint8_t kRLE = U_RIGHT_TO_LEFT_EMBEDDING;
constexpr uint8_t kRLO = U_RIGHT_TO_LEFT_OVERRIDE;
constexpr uint8_t kPDF = U_POP_DIRECTIONAL_FORMAT;
constexpr uint8_t kNSM = U_DIR_NON_SPACING_MARK;
constexpr uint8_t kBN = U_BOUNDARY_NEUTRAL;
constexpr uint8_t kFSI = U_FIRST_STRONG_ISOLATE;
constexpr uint8_t kLRI = U_LEFT_TO_RIGHT_ISOLATE;
constexpr uint8_t kRLI = U_RIGHT_TO_LEFT_ISOLATE;
constexpr uint8_t kPDI = U_POP_DIRECTIONAL_ISOLATE;

constexpr uint8_t kClassMask = 0x1F;
// Set on isolate initiators for good, whatever class the explicit rules give them.
constexpr uint8_t kInitiatorFlag = 0x80;
// Set on a PDI that closes an isolate initiator.
constexpr uint8_t kMatchedPDIFlag = 0x40;

constexpr uint8_t kMaxDepth = 125;
constexpr uint32_t kNone = UINT32_MAX;

enum Override : uint8_t { kNeutral, kLeftToRight, kRightToLeft };

struct StackEntry {
    uint8_t level;
    Override override;
    bool isolate;
};

struct Paragraph {
    uint32_t count;
    uint8_t* classes;   // class and flags per unit
    uint8_t* levels;    // the result
    uint32_t* matches;  // for an isolate initiator: its matching PDI, or kNone
    uint32_t* sequence; // the units of the isolating run sequence being resolved
    uint8_t paragraphLevel;

    uint8_t ClassAt(uint32_t index) const { return classes[index] & kClassMask; }
    void SetClass(uint32_t index, uint8_t value) { classes[index] = uint8_t((classes[index] & ~kClassMask) | value); }
};

bool IsIsolateInitiator(uint8_t value)
{
    return value == kLRI || value == kRLI || value == kFSI;
}

bool IsStrongRightToLeft(uint8_t value)
{
    return value == kR || value == kAL;
}

// Classes of every unit (a surrogate pair's on both units), and the matching PDI of every
// isolate initiator. Open initiators are chained through matches until their PDI comes.
void ClassifyAndMatch(const char16_t* units, Paragraph& p)
{
    uint32_t open = kNone;
    auto closeAll = [&] {
        while (open != kNone)
            open = std::exchange(p.matches[open], kNone);
    };
    for (uint32_t i = 0, length; i < p.count; i += length) {
        uint8_t value = uint8_t(u_charDirection(UChar32(ZRUnicodeCodepointAt(units, p.count, i, &length))));
        p.classes[i] = value;
        if (length == 2)
            p.classes[i + 1] = value;
        if (IsIsolateInitiator(value)) {
            p.classes[i] |= kInitiatorFlag;
            p.matches[i] = std::exchange(open, i);
        } else if (value == kPDI && open != kNone) {
            uint32_t initiator = open;
            open = std::exchange(p.matches[initiator], i);
            p.classes[i] |= kMatchedPDIFlag;
        } else if (value == kB) {
            closeAll();
        }
    }
    closeAll();
}

// Whether the first strong character in [from, to) is right-to-left, skipping isolates whole (an
// isolate without a PDI runs to the end); none counts as left-to-right.
bool FirstStrongIsRightToLeft(const Paragraph& p, uint32_t from, uint32_t to)
{
    for (uint32_t i = from; i < to; ++i) {
        uint8_t value = p.ClassAt(i);
        if (value == kL)
            return false;
        if (IsStrongRightToLeft(value))
            return true;
        if (p.classes[i] & kInitiatorFlag) {
            if (p.matches[i] == kNone)
                return false;
            i = p.matches[i];
        }
    }
    return false;
}

uint8_t LeastOddAbove(uint8_t level)
{
    return uint8_t((level + 1) | 1);
}

uint8_t LeastEvenAbove(uint8_t level)
{
    return uint8_t((level + 2) & ~1);
}

// Rules X1 to X9: explicit levels, directional overrides, and removal (as BN) of the controls.
void ResolveExplicitLevels(Paragraph& p)
{
    StackEntry stack[kMaxDepth + 2];
    uint32_t top = 0;
    stack[0] = {p.paragraphLevel, kNeutral, false};
    uint32_t overflowIsolates = 0, overflowEmbeddings = 0, validIsolates = 0;

    auto applyOverride = [&](uint32_t index) {
        if (stack[top].override == kLeftToRight)
            p.SetClass(index, kL);
        else if (stack[top].override == kRightToLeft)
            p.SetClass(index, kR);
    };

    for (uint32_t i = 0; i < p.count; ++i) {
        uint8_t value = p.ClassAt(i);
        switch (value) {
        case kRLE:
        case kLRE:
        case kRLO:
        case kLRO: {
            bool rightToLeft = value == kRLE || value == kRLO;
            uint8_t level = rightToLeft ? LeastOddAbove(stack[top].level) : LeastEvenAbove(stack[top].level);
            if (level <= kMaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0) {
                Override override = value == kRLO ? kRightToLeft : value == kLRO ? kLeftToRight : kNeutral;
                stack[++top] = {level, override, false};
            } else if (overflowIsolates == 0) {
                ++overflowEmbeddings;
            }
            p.levels[i] = stack[top].level;
            p.SetClass(i, kBN);
            break;
        }
        case kRLI:
        case kLRI:
        case kFSI: {
            bool rightToLeft = value == kRLI;
            if (value == kFSI)
                rightToLeft = FirstStrongIsRightToLeft(p, i + 1, p.matches[i] == kNone ? p.count : p.matches[i]);
            p.levels[i] = stack[top].level;
            applyOverride(i);
            uint8_t level = rightToLeft ? LeastOddAbove(stack[top].level) : LeastEvenAbove(stack[top].level);
            if (level <= kMaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0) {
                ++validIsolates;
                stack[++top] = {level, kNeutral, true};
            } else {
                ++overflowIsolates;
            }
            break;
        }
        case kPDI:
            if (overflowIsolates > 0) {
                --overflowIsolates;
            } else if (validIsolates > 0) {
                overflowEmbeddings = 0;
                while (!stack[top].isolate)
                    --top;
                --top;
                --validIsolates;
            }
            p.levels[i] = stack[top].level;
            applyOverride(i);
            break;
        case kPDF:
            if (overflowIsolates == 0) {
                if (overflowEmbeddings > 0)
                    --overflowEmbeddings;
                else if (!stack[top].isolate && top > 0)
                    --top;
            }
            p.levels[i] = stack[top].level;
            p.SetClass(i, kBN);
            break;
        case kBN:
            p.levels[i] = stack[top].level;
            break;
        case kB:
            p.levels[i] = p.paragraphLevel;
            break;
        default:
            p.levels[i] = stack[top].level;
            applyOverride(i);
            break;
        }
    }
}

// The first unit at or after index that the explicit rules kept, or count.
uint32_t NextKept(const Paragraph& p, uint32_t index)
{
    while (index < p.count && p.ClassAt(index) == kBN)
        ++index;
    return index;
}

// The start of the level run after the one that starts at start (count at the end); *last is this
// run's last kept unit.
uint32_t NextRunStart(const Paragraph& p, uint32_t start, uint32_t* last)
{
    *last = start;
    for (uint32_t i = NextKept(p, start + 1); i < p.count; i = NextKept(p, i + 1)) {
        if (p.levels[i] != p.levels[start])
            return i;
        *last = i;
    }
    return p.count;
}

uint8_t DirectionOfLevel(uint8_t level)
{
    return (level & 1) ? kR : kL;
}

// The strong direction a resolved class stands for beside neutrals: numbers count as R.
uint8_t StrongDirectionOf(uint8_t value)
{
    return value == kL ? kL : kR;
}

bool IsNeutralOrIsolate(uint8_t value)
{
    return value == kB || value == kS || value == kWS || value == kON || value == kFSI || value == kLRI ||
           value == kRLI || value == kPDI;
}

// Rules W1 to W7, N1 and N2 over the n units of p.sequence, bounded by sos and eos.
void ResolveSequence(Paragraph& p, uint32_t n, uint8_t sos, uint8_t eos)
{
    const uint32_t* units = p.sequence;
    auto type = [&](uint32_t k) { return p.ClassAt(units[k]); };
    auto set = [&](uint32_t k, uint8_t value) { p.SetClass(units[k], value); };

    for (uint32_t k = 0; k < n; ++k) {  // W1
        if (type(k) != kNSM)
            continue;
        uint8_t before = k == 0 ? sos : type(k - 1);
        set(k, IsIsolateInitiator(before) || before == kPDI ? kON : before);
    }
    uint8_t lastStrong = sos;
    for (uint32_t k = 0; k < n; ++k) {  // W2, W3
        uint8_t value = type(k);
        if (value == kL || value == kR || value == kAL)
            lastStrong = value;
        if (value == kEN && lastStrong == kAL)
            set(k, kAN);
        else if (value == kAL)
            set(k, kR);
    }
    for (uint32_t k = 1; k + 1 < n; ++k) {  // W4
        uint8_t value = type(k), before = type(k - 1), after = type(k + 1);
        if (value == kES && before == kEN && after == kEN)
            set(k, kEN);
        else if (value == kCS && before == after && (before == kEN || before == kAN))
            set(k, before);
    }
    for (uint32_t k = 0; k < n;) {  // W5
        if (type(k) != kET) {
            ++k;
            continue;
        }
        uint32_t end = k;
        while (end < n && type(end) == kET)
            ++end;
        if ((k > 0 && type(k - 1) == kEN) || (end < n && type(end) == kEN))
            for (uint32_t j = k; j < end; ++j)
                set(j, kEN);
        k = end;
    }
    lastStrong = sos;
    for (uint32_t k = 0; k < n; ++k) {  // W6, W7
        uint8_t value = type(k);
        if (value == kES || value == kET || value == kCS)
            set(k, kON);
        else if (value == kL || value == kR)
            lastStrong = value;
        else if (value == kEN && lastStrong == kL)
            set(k, kL);
    }
    for (uint32_t k = 0; k < n;) {  // N1, N2
        if (!IsNeutralOrIsolate(type(k))) {
            ++k;
            continue;
        }
        uint32_t end = k;
        while (end < n && IsNeutralOrIsolate(type(end)))
            ++end;
        uint8_t before = k == 0 ? sos : StrongDirectionOf(type(k - 1));
        uint8_t after = end == n ? eos : StrongDirectionOf(type(end));
        uint8_t direction = before == after ? before : DirectionOfLevel(p.levels[units[k]]);
        for (uint32_t j = k; j < end; ++j)
            set(j, direction);
        k = end;
    }
}

// Rules I1 and I2 over every kept unit, once all sequences are resolved: until then the levels
// must stay the explicit ones, which bound runs and give sos and eos.
void ResolveImplicitRules(Paragraph& p)
{
    for (uint32_t i = 0; i < p.count; ++i) {
        uint8_t value = p.ClassAt(i);
        uint8_t& level = p.levels[i];
        if ((level & 1) == 0)
            level = uint8_t(level + (value == kR ? 1 : value == kAN || value == kEN ? 2 : 0));
        else if (value == kL || value == kEN || value == kAN)
            ++level;
    }
}

// Rules X10 to N2: every isolating run sequence in turn, each started at a level run that does
// not continue an isolate's outer text.
void ResolveSequences(Paragraph& p)
{
    uint32_t previousLast = kNone;
    for (uint32_t start = NextKept(p, 0); start < p.count;) {
        uint32_t last;
        uint32_t next = NextRunStart(p, start, &last);
        if ((p.classes[start] & kMatchedPDIFlag) == 0) {
            uint32_t n = 0, runStart = start, runLast, after;
            for (;;) {
                after = NextRunStart(p, runStart, &runLast);
                for (uint32_t i = runStart; i <= runLast; i = NextKept(p, i + 1))
                    p.sequence[n++] = i;
                if ((p.classes[runLast] & kInitiatorFlag) == 0 || p.matches[runLast] == kNone)
                    break;
                runStart = p.matches[runLast];
            }
            uint8_t level = p.levels[start];
            uint8_t before = previousLast == kNone ? p.paragraphLevel : p.levels[previousLast];
            uint8_t sos = DirectionOfLevel(level > before ? level : before);
            uint8_t endLevel = p.levels[runLast];
            uint8_t following = (p.classes[runLast] & kInitiatorFlag) || after == p.count ? p.paragraphLevel
                                                                                          : p.levels[after];
            uint8_t eos = DirectionOfLevel(endLevel > following ? endLevel : following);
            ResolveSequence(p, n, sos, eos);
        }
        previousLast = last;
        start = next;
    }
}

}  // namespace

bool ZRBidiResolveLevelsOfChars(const char16_t* units, uint32_t count, int32_t baseDirection, uint8_t** outLevels,
                                uint32_t* outCount)
{
    // One scratch block: the two index arrays, then the classes.
    void* scratch;
    if (!ZRMemoryAllocate(size_t(count) * (2 * sizeof(uint32_t) + 1), &scratch))
        return false;
    void* levels;
    if (!ZRMemoryAllocate(count, &levels)) {
        ZRMemoryDeallocate(scratch);
        return false;
    }
    Paragraph p;
    p.count = count;
    p.matches = static_cast<uint32_t*>(scratch);
    p.sequence = p.matches + count;
    p.classes = reinterpret_cast<uint8_t*>(p.sequence + count);
    p.levels = static_cast<uint8_t*>(levels);

    ClassifyAndMatch(units, p);
    if (baseDirection == kZRBidiLeftToRight || baseDirection == kZRBidiRightToLeft)
        p.paragraphLevel = uint8_t(baseDirection);
    else
        p.paragraphLevel = FirstStrongIsRightToLeft(p, 0, count) ? 1 : 0;
    ResolveExplicitLevels(p);
    ResolveSequences(p);
    ResolveImplicitRules(p);

    ZRMemoryDeallocate(scratch);
    *outLevels = p.levels;
    *outCount = count;
    return true;
}

bool ZRUnicodeFirstStrongIsRightToLeft(const char16_t* units, uint32_t count, uint32_t offset)
{
    uint32_t depth = 0;
    for (uint32_t i = offset, length; i < count; i += length) {
        uint8_t value = uint8_t(u_charDirection(UChar32(ZRUnicodeCodepointAt(units, count, i, &length))));
        if (IsIsolateInitiator(value))
            ++depth;
        else if (value == kPDI && depth > 0)
            --depth;
        else if (depth == 0 && value == kL)
            return false;
        else if (depth == 0 && IsStrongRightToLeft(value))
            return true;
    }
    return false;
}

bool ZRBidiResolveLevels(ZRStringRef string, int32_t baseDirection, uint8_t** outLevels, uint32_t* outCount)
{
    uint32_t count = ZRStringGetLength(string);
    if (!ZRStringIsNative(string))
        return ZRBidiResolveLevelsOfChars(ZRStringGetCharPtr(string), count, baseDirection, outLevels, outCount);
    // Native text is read through a UTF-16 copy rather than widened in place.
    void* units;
    if (!ZRMemoryAllocate(size_t(count) * sizeof(char16_t), &units))
        return false;
    ZRStringGetChars(string, {0, count}, static_cast<char16_t*>(units));
    bool resolved =
        ZRBidiResolveLevelsOfChars(static_cast<char16_t*>(units), count, baseDirection, outLevels, outCount);
    ZRMemoryDeallocate(units);
    return resolved;
}

bool ZRStringFirstStrongIsRightToLeft(ZRStringRef string, uint32_t offset)
{
    if (ZRStringIsNative(string))
        return false;
    return ZRUnicodeFirstStrongIsRightToLeft(ZRStringGetCharPtr(string), ZRStringGetLength(string), offset);
}
