// The regular-expression wrapper: the one file that includes the 16-bit PCRE2 header. Entries
// live in a twenty-slot cache; a miss compiles into slot 0 and moves slot 0's entry to the victim
// slot (the last empty one, else the slot the pattern's pointer hashes to). A hit does not move
// an entry. PCRE2's compile codes start at 100; code c is our classic table's row c - 100.
#include "library/regex.h"

// Must come before pcre2.h: it makes the unsuffixed names, such as pcre2_compile, stand for the
// 16-bit functions, whose lengths and offsets count char16_t units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "library/string_units.h"

// One compiled pattern with its match block. The cache owns it; a ZRRegexMatch only points at it.
// PCRE2's free functions accept null, so a half-filled entry can be deleted too.
struct ZRRegexEntry {
    pcre2_code* code = nullptr;
    pcre2_match_data* matchData = nullptr;  // kept with the pattern: one per match is wasted work
    uint32_t groupCount = 0;
    int32_t errorOffset = -1;
    // The retain keeps the string alive as long as the entry, so no other string can take its
    // address and be mistaken for it by the cache's pointer comparison.
    ZRAutoRef<ZRStringRef> pattern;
    uint32_t options = 0;

    ~ZRRegexEntry()
    {
        pcre2_match_data_free(matchData);
        pcre2_code_free(code);
    }
};

namespace {

// The index is the classic error number, so the order is fixed: the constants below and
// kCompileErrorNumbers refer to these positions.
constexpr const char* kErrorTexts[] = {
    "",
    "internal error",
    "invalid repeat counts in {}",
    "pattern error",
    "? * + invalid",
    "unbalanced {}",
    "unbalanced []",
    "collation error - not relevant",
    "bad class",
    "bad escape sequence",
    "empty expression",
    "unbalanced ()",
    "bad range inside []",
    "expression too big",
    "failed to get memory",
    "bad back reference",
    "bad argument",
    "match failed",
};
constexpr uint32_t kErrorInternal = 1;
constexpr uint32_t kErrorPattern = 3;
constexpr uint32_t kErrorNoMemory = 14;
constexpr uint32_t kErrorBadArgument = 16;
constexpr uint32_t kErrorNoMatch = 17;

// Classic error numbers of the compile errors 1-51, in order.
constexpr uint8_t kCompileErrorNumbers[51] = {
    9, 9, 9, 2, 2, 6, 8, 12, 4, 4,      // 1-10
    1, 3, 13, 11, 15, 16, 16, 11, 13, 13,  // 11-20
    14, 11, 1, 3, 3, 3, 3, 3, 3, 8,     // 21-30
    3, 16, 3, 3, 3, 3, 9, 3, 3, 3,      // 31-40
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3,       // 41-50
    3,                                  // 51
};

ZRRegexEntry* s_cache[kZRRegexCacheSize] = {};
ZRStringRef s_lastError = nullptr;
uint32_t s_compileCount = 0;

// Builds the new text before letting go of the old one, so when the string cannot be created the
// previous text stays.
void SetLastError(uint32_t number)
{
    ZRStringRef text;
    if (!ZRStringCreateWithCString(ZRRegexErrorText(number), &text)) {
        ZRErrorReset();
        return;
    }
    ZRValueRelease(s_lastError);
    s_lastError = text;
}

uint32_t VictimSlot(ZRStringRef pattern)
{
    return static_cast<uint32_t>(std::hash<const void*>{}(pattern) % kZRRegexCacheSize);
}

// Returns an entry for the caller to put in the cache, or null. The cache is not touched here, so
// a pattern that fails to compile evicts nothing.
ZRRegexEntry* Compile(ZRStringRef pattern, uint32_t options)
{
    const uint32_t count = ZRStringGetLength(pattern);
    std::u16string widened;
    const char16_t* units = ZRStringGetUnitsKeepingStorage(pattern, &widened);
    if (units == nullptr) {
        ZRErrorReset();
        SetLastError(kErrorNoMemory);
        return nullptr;
    }
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(units), count, options, &errorCode, &errorOffset, nullptr);
    if (code == nullptr) {
        SetLastError(ZRRegexErrorNumberOfCompileCode(errorCode));
        return nullptr;
    }
    ++s_compileCount;
    ZRRegexEntry* entry = new (std::nothrow) ZRRegexEntry;
    pcre2_match_data* matchData = pcre2_match_data_create(kZRRegexRangeCount, nullptr);
    if (entry == nullptr || matchData == nullptr) {
        // The entry does not hold code or matchData yet, so both are freed here and deleting the
        // entry frees nothing twice.
        pcre2_code_free(code);
        pcre2_match_data_free(matchData);
        delete entry;
        SetLastError(kErrorNoMemory);
        return nullptr;
    }
    entry->code = code;
    entry->matchData = matchData;
    entry->pattern = ZRAutoRetain(pattern);
    entry->options = options;
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    entry->groupCount = groups;
    return entry;
}

// The units of the range: UTF-16 text's own, native text's widened into the match's buffer, since
// widening the text itself would leave its holders to the slower UTF-16 searches from then on.
// Null, with out-of-memory pending, when the buffer cannot grow.
const char16_t* WidenedRange(ZRRegexMatch* match, ZRStringRef subject, uint32_t start, uint32_t count)
{
    if (!ZRStringIsNative(subject)) {
        const char16_t* units = ZRStringGetCharPtr(subject);
        return units != nullptr ? units + start : nullptr;
    }
    // One unit more than the range is allocated, so even an empty range gets a non-null pointer. A
    // range of 10 units makes the capacity 11; later ranges up to 10 reuse the buffer and one of
    // 11 replaces it. Nothing is copied over, because the range is written afresh.
    if (count >= match->wideCapacity) {
        void* grown;
        if (!ZRMemoryAllocate((size_t(count) + 1) * sizeof(char16_t), &grown))
            return nullptr;
        ZRMemoryDeallocate(match->wide);
        match->wide = static_cast<char16_t*>(grown);
        match->wideCapacity = count + 1;
    }
    ZRStringGetChars(subject, ZRRange{start, count}, match->wide);
    return match->wide;
}

}  // namespace

const char* ZRRegexErrorText(uint32_t number)
{
    return number < std::size(kErrorTexts) ? kErrorTexts[number] : "unknown error code";
}

// For example, 106 gives row 6, index 5 and number 6, "unbalanced []". Codes outside 101 to 151
// give 3, "pattern error".
uint32_t ZRRegexErrorNumberOfCompileCode(int32_t code)
{
    const int32_t row = code - 100;
    if (row >= 1 && row <= 51)
        return kCompileErrorNumbers[row - 1];
    return kErrorPattern;
}

// A hit needs the same string object and the same case option; equal text in another string
// compiles again. The caller owns the returned match and ends it with ZRRegexMatchDestroy, while
// the entry stays with the cache.
ZRRegexMatch* ZRRegexCompile(ZRStringRef pattern, bool caseSensitive)
{
    const uint32_t options = caseSensitive ? 0 : PCRE2_CASELESS;
    int32_t empty = -1;
    ZRRegexEntry* entry = nullptr;
    for (uint32_t i = 0; i < kZRRegexCacheSize && entry == nullptr; ++i) {
        if (s_cache[i] == nullptr)
            empty = static_cast<int32_t>(i);
        else if (s_cache[i]->pattern.Get() == pattern && s_cache[i]->options == options)
            entry = s_cache[i];
    }
    if (entry == nullptr) {
        entry = Compile(pattern, options);
        if (entry == nullptr)
            return nullptr;
        uint32_t victim;
        if (empty < 0) {
            victim = VictimSlot(pattern);
            delete s_cache[victim];
        } else {
            victim = static_cast<uint32_t>(empty);
        }
        // When the victim is slot 0, this copies the slot onto itself and the next line replaces
        // the deleted pointer, so no other entry moves.
        s_cache[victim] = s_cache[0];
        s_cache[0] = entry;
    }
    ZRRegexMatch* match = new (std::nothrow) ZRRegexMatch;
    if (match == nullptr) {
        SetLastError(kErrorNoMemory);
        return nullptr;
    }
    match->entry = entry;
    match->failed = false;
    match->wide = nullptr;
    match->wideCapacity = 0;
    for (ZRRegexMatch::Range& range : match->ranges)
        range = {-1, -1};
    return match;
}

void ZRRegexMatchDestroy(ZRRegexMatch* match)
{
    if (match != nullptr)
        ZRMemoryDeallocate(match->wide);
    delete match;
}

uint32_t ZRRegexGetGroupCount(const ZRRegexMatch* match)
{
    return match->entry->groupCount;
}

bool ZRRegexExecute(ZRRegexMatch* match, ZRStringRef subject, ZRRange range)
{
    return ZRRegexExecuteFrom(match, subject, range, 0);
}

// Both from and the resulting offsets count from the start of the clamped range, not of the
// subject. False with failed unset means no match; with failed set it means an error. The ranges
// are written only on success, so after false they still hold their earlier values.
bool ZRRegexExecuteFrom(ZRRegexMatch* match, ZRStringRef subject, ZRRange range, uint32_t from)
{
    match->failed = false;
    const uint32_t length = ZRStringGetLength(subject);
    const uint32_t start = range.offset < length ? range.offset : length;
    // Clamped by subtraction, as offset plus length could overflow: in 10 units, offset 8 and
    // length 5 give start 8 and count 2. A from of 2 can still match empty text at the end; a from
    // of 3 cannot match.
    const uint32_t count = range.length < length - start ? range.length : length - start;
    if (from > count)
        return false;
    const char16_t* units = WidenedRange(match, subject, start, count);
    if (units == nullptr) {
        ZRErrorReset();
        SetLastError(kErrorNoMemory);
        match->failed = true;
        return false;
    }
    ZRRegexEntry* entry = match->entry;
    // The whole range is passed with from as the start offset, not a shifted pointer, so a
    // lookbehind sees the units before from and ^ does not take from for the start of the text.
    const int rc =
        pcre2_match(entry->code, reinterpret_cast<PCRE2_SPTR16>(units), count, from, 0, entry->matchData, nullptr);
    if (rc < 0) {
        if (rc == PCRE2_ERROR_NOMATCH)
            return false;
        match->failed = true;
        switch (rc) {
        case PCRE2_ERROR_NOMEMORY:
            SetLastError(kErrorNoMemory);
            return false;
        case PCRE2_ERROR_NULL:
        case PCRE2_ERROR_BADOPTION:
        case PCRE2_ERROR_BADMAGIC:
            SetLastError(kErrorBadArgument);
            return false;
        default:
            SetLastError(kErrorInternal);
            return false;
        }
    }
    // A positive rc is one more than the highest group that matched: 3 means the whole match and
    // groups up to 2. Zero means the pattern had more groups than there are pairs, so every pair
    // counts. Groups that took no part become -1, -1.
    const uint32_t found = rc == 0 ? kZRRegexRangeCount : static_cast<uint32_t>(rc);
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(entry->matchData);
    for (uint32_t i = 0; i < kZRRegexRangeCount; ++i) {
        if (i < found && vector[2 * i] != PCRE2_UNSET)
            match->ranges[i] = {static_cast<int32_t>(vector[2 * i]), static_cast<int32_t>(vector[2 * i + 1])};
        else
            match->ranges[i] = {-1, -1};
    }
    return true;
}

bool ZRRegexCopyLastError(ZRStringRef* out)
{
    if (s_lastError == nullptr)
        return ZRStringCreateWithCString("", out);
    *out = ZRRetain(s_lastError);
    return true;
}

// Matches point at entries without owning them, so none made earlier may be run or asked for its
// group count after this. The compile count is kept.
void ZRRegexCacheClear()
{
    for (ZRRegexEntry*& entry : s_cache) {
        delete entry;
        entry = nullptr;
    }
    ZRValueRelease(s_lastError);
    s_lastError = nullptr;
}

int32_t ZRRegexCacheSlotOf(ZRStringRef pattern, bool caseSensitive)
{
    const uint32_t options = caseSensitive ? 0 : PCRE2_CASELESS;
    for (uint32_t i = 0; i < kZRRegexCacheSize; ++i)
        if (s_cache[i] != nullptr && s_cache[i]->pattern.Get() == pattern && s_cache[i]->options == options)
            return static_cast<int32_t>(i);
    return -1;
}

uint32_t ZRRegexCompileCount()
{
    return s_compileCount;
}
