// Marking text chunks inside a value: the extents of each kind, index, range and ordinal
// selection, delimiter inclusion for whole chunks, filling, and counting. Lines and items are
// found by searching forward from the marked start, never from the start of the text, or from
// where the last search of the same unchanged text stopped; text whose characters are all single
// code units is indexed directly. Nothing here allocates on the common paths (lines, items,
// words, characters, code units of native or plain UTF-16 text).
#include "exec/chunk_marking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/chunk.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/native_charset.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"
#include "foundation/system_file.h"
#include "foundation/unicode.h"
#include "foundation/value.h"
#include "objects/random.h"

namespace {

constexpr ZRScriptErrorCode kErrorBadExtents = 810;
constexpr ZRScriptErrorCode kErrorChunkStart = 71;
constexpr ZRScriptErrorCode kErrorChunkEnd = 70;
constexpr char16_t kLineFeed = 0x000A;
constexpr char16_t kParagraphSeparator = 0x2029;

// Drops the pending foundation error and leaves the context in error.
bool Failed(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

// What a whole chunk's delimiter took (see ZRMarkedText), or the range itself.
struct Inclusion {
    uint32_t lastStart = 0;
    uint32_t chunkFinish = 0;
    uint32_t outerFinish = 0;
    bool took = false;
};

void SetInclusion(const Inclusion& inclusion, ZRMarkedText& text)
{
    if (inclusion.took) {
        text.lastStart = std::min(inclusion.lastStart, text.start);
        text.chunkFinish = std::min(inclusion.chunkFinish, text.finish);
        text.outerFinish = std::max(inclusion.outerFinish, text.finish);
        return;
    }
    text.lastStart = text.start;
    text.chunkFinish = text.outerFinish = text.finish;
}

uint32_t ValueLength(ZRValueRef value)
{
    if (value == nullptr)
        return 0;
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeData)
        return ZRDataGetLength(static_cast<ZRDataRef>(value));
    return ZRStringGetLength(static_cast<ZRStringRef>(value));
}

bool IsSpaceAt(ZRStringRef string, uint32_t index)
{
    return ZRUnicodeIsWhitespace(ZRStringGetCodepointAtIndex(string, index));
}

uint32_t SkipSpaceForward(ZRStringRef string, uint32_t p, uint32_t limit)
{
    while (p < limit && IsSpaceAt(string, p))
        p += ZRStringIsValidSurrogatePair(string, p) ? 2 : 1;
    return p;
}

// Moves back over white space ending at p, not below floor.
uint32_t SkipSpaceBackward(ZRStringRef string, uint32_t p, uint32_t floor)
{
    while (p > floor) {
        uint32_t before = p - 1;
        if (before > floor && ZRStringIsValidSurrogatePair(string, before - 1))
            --before;
        if (!IsSpaceAt(string, before))
            break;
        p = before;
    }
    return p;
}

ZRStringRef DelimiterOf(ZRExecContext& ctxt, uint32_t kind)
{
    return kind == kZRChunkTermItem ? ctxt.GetItemDelimiter() : ctxt.GetLineDelimiter();
}

// A delimiter of one unit that is looked for directly, as the chunk iterators look for it: with
// memchr in native text when the options cannot fold it (native text holds whole characters only,
// so only case folding could widen a match), and unit by unit in UTF-16 text when it has no case
// or the search is exact, passing over, unless it is exact, a unit that a combining mark follows.
struct ByteSearch {
    const char* text = nullptr;       // native text, or null
    const char16_t* units = nullptr;  // UTF-16 text, or null; both null: use the general search
    int byte = 0;
    char16_t unit = 0;
    ZRStringOptions options = kZRStringOptionExact;  // of a search in UTF-16 text
};

// Whether a delimiter of one unit is looked for directly in native text (nativeText; byte is the
// delimiter's native byte, or -1 when the delimiter is held as UTF-16) or in UTF-16 text (unit).
bool IsDirectUnit(bool nativeText, char16_t unit, int byte, ZRStringOptions options)
{
    if (!nativeText)
        return unit < u'A' || options == kZRStringOptionExact;
    if (byte < 0)
        return false;
    const bool hasCase = unsigned((byte | 0x20) - 'a') < 26u || byte >= 0x80;
    return !hasCase || (options & kZRStringOptionCaseless) == 0;
}

ByteSearch ByteSearchFor(ZRStringRef string, ZRStringRef delimiter, ZRStringOptions options)
{
    ByteSearch search;
    if (ZRStringGetLength(delimiter) != 1)
        return search;
    const char* chars = ZRStringGetNativeCharPtr(string);
    if (chars == nullptr) {
        const char16_t unit = ZRStringGetCharAtIndex(delimiter, 0);
        if (IsDirectUnit(false, unit, -1, options)) {
            search.units = ZRStringGetCharPtr(string);  // already UTF-16: nothing is widened
            search.unit = unit;
            search.options = options;
        }
        return search;
    }
    const char* pattern = ZRStringGetNativeCharPtr(delimiter);
    const int byte = pattern != nullptr ? uint8_t(pattern[0]) : -1;
    if (!IsDirectUnit(true, 0, byte, options))
        return search;
    search.text = chars;
    search.byte = byte;
    return search;
}

bool IsDirect(const ByteSearch& search)
{
    return search.text != nullptr || search.units != nullptr;
}

// The next occurrence of the delimiter in [p, limit).
bool FindDelimiter(const ByteSearch& search, ZRStringRef string, uint32_t p, uint32_t limit, ZRStringRef delimiter,
                   ZRStringOptions options, ZRRange* found)
{
    if (p >= limit)
        return false;
    if (search.text != nullptr) {
        const void* at = std::memchr(search.text + p, search.byte, limit - p);
        if (at == nullptr)
            return false;
        *found = ZRRange{uint32_t(static_cast<const char*>(at) - search.text), 1};
        return true;
    }
    if (search.units != nullptr) {
        for (const char16_t* at = search.units + p;; ++at) {
            at = std::find(at, search.units + limit, search.unit);
            if (at == search.units + limit)
                return false;
            const uint32_t offset = uint32_t(at - search.units);
            if (ZRStringUnitIsWhole(search.units, offset, limit, search.options)) {
                *found = ZRRange{offset, 1};
                return true;
            }
        }
    }
    return ZRStringFind(string, ZRRange{p, limit - p}, delimiter, options, found);
}

// Where the last search for line or item delimiters, or the last scan of words, stopped: `passed`
// delimiters (words) of the text lie in [rangeStart, at). A script reading "line i" or "word i"
// with a growing i goes on from there instead of passing every earlier one again; each kind keeps
// one, so "item 2 of line i" goes on with both. Words are scanned with the line delimiter, which
// a mark of words keeps as its delimiter. Neither string is held: each is compared by address and
// watched, and the watch ends with any change of its text, so a string freed and another made at
// the same address, or a text changed in place, never meets a mark it does not own.
// A mark from the end ("line -i") counts the delimiters of [at, limit) instead, `at` being where
// the last one passed begins; it is kept for delimiters of one unit looked for directly only, and
// keeps that unit itself: a change of its text counts delimiters after the delimiter may be gone.
struct DelimiterMark {
    ZRStringRef text = nullptr;       // compared, never followed
    ZRStringRef delimiter = nullptr;  // compared, never followed
    ZRStringOptions options = kZRStringOptionExact;
    uint32_t rangeStart = 0, limit = 0;
    uint32_t passed = 0, at = 0;
    bool fromEnd = false;
    uint32_t removed = 0;  // of a mark from the end: its delimiters in a range about to be replaced
    char16_t unit = 0;     // of a mark from the end: the delimiter's unit, and its native byte (or -1)
    int16_t byte = -1;
    uint32_t lastLength = 0;  // of a mark from the start: the units the last delimiter passed took
};

enum : size_t { kLineMark, kItemMark, kWordMark, kLineEndMark, kItemEndMark };
DelimiterMark s_delimiterMarks[5];

// The native form of the last text of UTF-16 units read as bytes whole, which "byte i" of it in a
// loop would make anew on each read. The text is watched as the marks' texts are; its bytes are
// held from its second read on, so that a text read once is not kept.
struct BytesMark {
    ZRStringRef text = nullptr;  // compared, never followed
    ZRDataRef bytes = nullptr;
};
BytesMark s_bytesMark;

void DropBytesMark()
{
    ZRValueRelease(s_bytesMark.bytes);
    s_bytesMark = BytesMark{};
}

// Starts the watch of a string a mark uses. The marks share the string's one watch: one that
// changed since it was last watched is watched anew here, which would hide that change from the
// other mark, so the other mark lets the string go first.
void WatchFor(const DelimiterMark* mark, ZRStringRef string)
{
    if (!ZRStringIsUnchangedSinceWatch(string)) {
        for (DelimiterMark& other : s_delimiterMarks)
            if (&other != mark && (other.text == string || other.delimiter == string))
                other = DelimiterMark{};
        if (mark != nullptr && s_bytesMark.text == string)
            DropBytesMark();
    }
    ZRStringWatch(string);
}

void WatchFor(const DelimiterMark& mark, ZRStringRef string)
{
    WatchFor(&mark, string);
}

// Whether the mark was left by a search of [e, limit) of the same unchanged text.
bool IsMarkOf(const DelimiterMark& mark, ZRStringRef string, ZRStringRef delimiter, ZRStringOptions options, uint32_t e,
              uint32_t limit)
{
    return mark.text == string && mark.delimiter == delimiter && mark.options == options && mark.rangeStart == e &&
           mark.limit == limit && ZRStringIsUnchangedSinceWatch(string) && ZRStringIsUnchangedSinceWatch(delimiter);
}

// Whether a search for first chunks of [e, limit) may go on from the mark.
bool CanResume(const DelimiterMark& mark, ZRStringRef string, ZRStringRef delimiter, ZRStringOptions options,
               uint32_t e, uint32_t limit, uint32_t first)
{
    return first != 0 && mark.passed <= first && IsMarkOf(mark, string, delimiter, options, e, limit);
}

// Passes up to first delimiters of [e, limit) from e, or from the mark when it was left by the
// same search of the same unchanged text; answers the number passed, where the last one ends and
// how many units it took (a match under the options may be longer or shorter than the delimiter).
uint32_t PassDelimiters(uint32_t kind, const ByteSearch& search, ZRStringRef string, uint32_t e, uint32_t limit,
                        ZRStringRef delimiter, ZRStringOptions options, uint32_t first, uint32_t* at,
                        uint32_t* lastLength = nullptr)
{
    DelimiterMark& mark = s_delimiterMarks[kind == kZRChunkTermItem ? kItemMark : kLineMark];
    uint32_t i = 0, p = e, taken = 0;
    const bool resumed = CanResume(mark, string, delimiter, options, e, limit, first);
    if (resumed) {
        i = mark.passed;
        p = mark.at;
        taken = mark.lastLength;
    }
    ZRRange found;
    for (; i < first && FindDelimiter(search, string, p, limit, delimiter, options, &found); ++i) {
        p = found.offset + found.length;
        taken = found.length;
    }
    if (resumed ? i > mark.passed : i != 0) {
        mark = DelimiterMark{string, delimiter, options, e, limit, i, p};
        mark.lastLength = taken;
        WatchFor(mark, string);
        WatchFor(mark, delimiter);
    }
    *at = p;
    if (lastLength != nullptr)
        *lastLength = taken;
    return i;
}

// The last occurrence in [from, p) of a delimiter looked for directly.
bool FindDelimiterBefore(const ByteSearch& search, uint32_t from, uint32_t p, uint32_t* found)
{
    for (uint32_t i = p; i > from; --i) {
        if (search.text != nullptr
                ? uint8_t(search.text[i - 1]) == search.byte
                : search.units[i - 1] == search.unit && ZRStringUnitIsWhole(search.units, i - 1, p, search.options)) {
            *found = i - 1;
            return true;
        }
    }
    return false;
}

// Passes wanted delimiters of [e, limit) back from limit, going on from the mark of the same
// search of the same unchanged text on whichever side of it they lie; answers the number passed
// and where the last one passed begins (limit when none). For a delimiter looked for directly.
uint32_t PassDelimitersFromEnd(uint32_t kind, const ByteSearch& search, ZRStringRef string, uint32_t e, uint32_t limit,
                               ZRStringRef delimiter, ZRStringOptions options, uint32_t wanted, uint32_t* at)
{
    DelimiterMark& mark = s_delimiterMarks[kind == kZRChunkTermItem ? kItemEndMark : kLineEndMark];
    uint32_t i = 0, p = limit;
    // Going back toward the end from the mark is worth it while it is the shorter way.
    const bool resumed = IsMarkOf(mark, string, delimiter, options, e, limit) &&
                         (mark.passed <= wanted || mark.passed - wanted < wanted);
    if (resumed) {
        i = mark.passed;
        p = mark.at;
    }
    for (; i < wanted && FindDelimiterBefore(search, e, p, &p); ++i) {
    }
    for (ZRRange found; i > wanted; --i) {
        // The mark counted them, so each is there.
        FindDelimiter(search, string, p + 1, limit, delimiter, options, &found);
        p = found.offset;
    }
    if (resumed ? i != mark.passed : i != 0) {
        mark = DelimiterMark{string, delimiter, options, e, limit, i, i != 0 ? p : limit, true};
        const char* pattern = ZRStringGetNativeCharPtr(delimiter);
        mark.unit = ZRStringGetCharAtIndex(delimiter, 0);
        mark.byte = int16_t(pattern != nullptr ? uint8_t(pattern[0]) : -1);
        WatchFor(mark, string);
        WatchFor(mark, delimiter);
    }
    *at = p;
    return i;
}

// Marks chunks -back to -back + count - 1 of a line or item term, found back from the end of the
// marked range, as the general marking would: false when the delimiter is not looked for directly
// or the first chunk lies before the range's first (the general marking counts the chunks then).
bool MarkDelimitedFromEnd(ZRExecContext& ctxt, uint32_t kind, uint32_t back, uint32_t count, bool whole, bool further,
                          ZRMarkedText& text)
{
    if (text.text == nullptr || ZRValueGetTypeCode(text.text) != kZRValueTypeCodeString)
        return false;
    ZRStringRef string = static_cast<ZRStringRef>(text.text);
    ZRStringRef delimiter = DelimiterOf(ctxt, kind);
    const ZRStringOptions options = ctxt.GetStringOptions();
    const ByteSearch search = ByteSearchFor(string, delimiter, options);
    const uint32_t e = text.start;
    const uint32_t limit = uint32_t(std::min<uint64_t>(ZRStringGetLength(string), uint64_t(e) + text.GetLength()));
    if (!IsDirect(search) || e >= limit)
        return false;
    // A delimiter that ends the range ends the last chunk and begins none.
    uint32_t last;
    const bool trailing = FindDelimiterBefore(search, limit - 1, limit, &last);
    const uint32_t wanted = back + (trailing ? 1 : 0);
    uint32_t at;
    const uint32_t passed = PassDelimitersFromEnd(kind, search, string, e, limit, delimiter, options, wanted, &at);
    uint32_t s;
    if (passed == wanted)
        s = at + 1;
    else if (passed + 1 == wanted)
        s = e;
    else
        return false;
    uint32_t t = limit;
    ZRRange found;
    for (uint32_t j = 0, p = s; j < count && p < limit; ++j) {
        if (!FindDelimiter(search, string, p, limit, delimiter, options, &found))
            break;
        if (j + 1 == count)
            t = found.offset;
        p = found.offset + 1;
    }
    Inclusion inclusion;
    if (whole && !further) {
        inclusion = Inclusion{e < s ? s - 1 : s, std::min(t, limit), limit, true};
        if (t >= limit && e < s)
            --s;
        else
            ++t;
    }
    text.start = std::min(s, limit);
    text.finish = std::max(text.start, std::min(t, limit));
    SetInclusion(inclusion, text);
    return true;
}

// Where the word after the first words of [e, limit) begins (or limit, or beyond it when the last
// word scanned ends there), from e or from the mark of the same scan of the same unchanged text.
uint32_t PassWords(ZRStringRef string, uint32_t e, uint32_t limit, ZRStringRef lineDelimiter, ZRStringOptions options,
                   uint32_t first)
{
    DelimiterMark& mark = s_delimiterMarks[kWordMark];
    uint32_t i = 0, p;
    const bool resumed = CanResume(mark, string, lineDelimiter, options, e, limit, first);
    if (resumed) {
        i = mark.passed;
        p = mark.at;
    } else {
        p = SkipSpaceForward(string, e, limit);
    }
    for (; i < first && p < limit; ++i)
        ZRStringScanWord(string, lineDelimiter, options, true, &p);
    if (resumed ? i > mark.passed : i != 0) {
        mark = DelimiterMark{string, lineDelimiter, options, e, limit, i, p};
        WatchFor(mark, string);
        WatchFor(mark, lineDelimiter);
    }
    return p;
}

// The region of count chunks after first delimiters in range: the text up to the delimiter that
// ends the last one, {range end, 0} when too few delimiters.
ZRRange ForwardRegion(ZRExecContext& ctxt, ZRStringRef string, ZRRange range, uint32_t kind, uint32_t first,
                      uint32_t count)
{
    ZRStringRef delimiter = DelimiterOf(ctxt, kind);
    const ZRStringOptions options = ctxt.GetStringOptions();
    const ByteSearch search = ByteSearchFor(string, delimiter, options);
    if (!IsDirect(search)) {
        ZRRange region;
        ZRStringForwardDelimitedRegion(string, range, delimiter, ZRRange{first, count}, options, &region);
        return region;
    }
    const uint32_t limit = std::min(range.offset + range.length, ZRStringGetLength(string));
    uint32_t p;
    if (PassDelimiters(kind, search, string, std::min(range.offset, limit), limit, delimiter, options, first, &p) <
        first)
        return ZRRange{limit, 0};
    ZRRange found;
    uint32_t stop = limit;
    for (uint32_t j = 0, from = p; j < count; ++j) {
        if (!FindDelimiter(search, string, from, limit, delimiter, options, &found)) {
            stop = limit;
            break;
        }
        stop = found.offset;
        from = found.offset + 1;
    }
    return ZRRange{p, stop - p};
}

// The end of the next paragraph from p: the nearer of a line feed and a paragraph separator.
uint32_t ParagraphEnd(ZRStringRef string, uint32_t p, uint32_t limit, bool* found)
{
    uint32_t lf = limit, ps = limit, at;
    const ZRRange rest{p, limit - p};
    if (ZRStringFirstIndexOfCharInRange(string, kLineFeed, rest, kZRStringOptionExact, &at))
        lf = at;
    if (!ZRStringIsNative(string) &&
        ZRStringFirstIndexOfCharInRange(string, kParagraphSeparator, ZRRange{p, lf - p}, kZRStringOptionExact, &at))
        ps = at;
    *found = lf < limit || ps < limit;
    return std::min(lf, ps);
}

// Line, item and paragraph extents. Skipping counts the delimiters that are missing.
void DelimitedExtents(ZRExecContext& ctxt, ZRStringRef string, uint32_t e, uint32_t limit, uint32_t kind,
                      uint32_t first, uint32_t count, uint32_t* s, uint32_t* t, uint32_t* added, uint32_t* beforeLength,
                      uint32_t* afterLength)
{
    const bool paragraph = kind == kZRChunkTermParagraph;
    ZRStringRef delimiter = DelimiterOf(ctxt, kind);
    const ZRStringOptions options = ctxt.GetStringOptions();
    const ByteSearch search = ByteSearchFor(string, delimiter, options);
    uint32_t p = e;
    // The delimiters around the chunks, as long as their matches (a line feed for paragraphs).
    *beforeLength = *afterLength = paragraph ? 1 : ZRStringGetLength(delimiter);
    if (!paragraph) {
        const uint32_t passed =
            PassDelimiters(kind, search, string, e, limit, delimiter, options, first, &p, beforeLength);
        if (passed < first) {
            *added = first - passed;
            p = limit;
        }
    }
    for (uint32_t i = 0; paragraph && i < first; ++i) {
        uint32_t at = 0;
        if (p >= limit ||
            !ZRStringFirstIndexOfCharInRange(string, kLineFeed, ZRRange{p, limit - p}, kZRStringOptionExact, &at)) {
            *added = first - i;
            p = limit;
            break;
        }
        p = at + 1;
    }
    *s = p;
    *t = limit;
    for (uint32_t j = 0; j < count && p < limit; ++j) {
        const bool last = j + 1 == count;
        if (paragraph) {
            bool hit;
            const uint32_t end = ParagraphEnd(string, p, limit, &hit);
            if (!hit)
                break;
            if (last)
                *t = end;
            p = end + 1;
            continue;
        }
        ZRRange found;
        if (!FindDelimiter(search, string, p, limit, delimiter, options, &found))
            break;
        if (last) {
            *t = found.offset;
            *afterLength = found.length;
        }
        p = found.offset + found.length;
    }
}

// The text of the range for the kinds the foundation maps over a whole string; the string itself
// when the range covers it.
bool RangeText(ZRStringRef string, uint32_t e, uint32_t limit, ZRStringRef* out)
{
    if (e == 0 && limit == ZRStringGetLength(string)) {
        *out = ZRRetain(string);
        return true;
    }
    return ZRStringCopySubstring(string, ZRRange{e, limit - e}, out);
}

bool TokenExtents(ZRStringRef string, uint32_t e, uint32_t limit, uint32_t first, uint32_t count, uint32_t* s,
                  uint32_t* t)
{
    ZRScriptTokenChunkIterator tokens;
    const ZRRange range{e, limit - e};
    if (!tokens.Init(string, &range))
        return false;
    *s = *t = limit;
    for (uint32_t i = 0; i < first; ++i)
        if (!tokens.Next())
            return true;
    if (!tokens.Next())
        return true;
    *s = e + tokens.GetChunk().offset;
    ZRRange last = tokens.GetChunk();
    for (uint32_t j = 1; j < count && tokens.Next(); ++j)
        last = tokens.GetChunk();
    *t = e + last.offset + last.length;
    return true;
}

// The data of the count function handed to the foundation's range resolution.
struct CountRequest {
    ZRExecContext* ctxt;
    uint32_t kind;
    ZRStringRef string;
    bool failed;
};

uint32_t CountForResolution(const void* context, const ZRRange* range)
{
    auto* request = static_cast<CountRequest*>(const_cast<void*>(context));
    const ZRRange whole{0, ZRStringGetLength(request->string)};
    uint32_t count = 0;
    if (!ZRCountChunksInRange(*request->ctxt, request->kind, request->string, range != nullptr ? *range : whole,
                              &count))
        request->failed = true;
    return std::min<uint32_t>(count, INT32_MAX);
}

uint32_t KnownCount(const void* context, const ZRRange*)
{
    return *static_cast<const uint32_t*>(context);
}

void WriteBadExtents()
{
    static constexpr char kText[] = "ZRChunk: ERROR bad extents\n";
    ZRAutoRef<ZRStreamRef> stream;
    if (ZRSStreamGetStandardError(stream.Out()))
        ZRStreamWrite(stream.Get(), kText, sizeof kText - 1);
    ZRErrorReset();
}

bool BadOrdinal(ZRExecContext& ctxt)
{
    WriteBadExtents();
    return ctxt.ThrowError(kErrorBadExtents);
}

// Inserts the missing delimiters at the finish of a marked text that is a string.
bool Fill(ZRExecContext& ctxt, uint32_t kind, uint32_t missing, ZRMarkedText& text)
{
    ZRStringRef delimiter = DelimiterOf(ctxt, kind);
    ZRAutoRef<ZRStringRef> copy;
    if (!ZRStringMutableCopy(static_cast<ZRStringRef>(text.text), copy.Out()) ||
        !ZRStringPad(copy.Get(), text.finish, missing, delimiter))
        return Failed(ctxt);
    const uint32_t grown = missing * ZRStringGetLength(delimiter);
    const uint32_t start = text.start, finish = text.finish, added = text.added;
    text.Reset(copy.Take());
    text.start = start + grown;
    text.finish = finish + grown;
    text.added = added + grown;
    return true;
}

bool GetExtents(ZRExecContext& ctxt, ZRStringRef string, ZRRange range, uint32_t kind, uint32_t first, uint32_t count,
                bool whole, bool further, uint32_t* outStart, uint32_t* outEnd, uint32_t* outAdded,
                Inclusion* inclusion);

// Applies {first, count} chunks of the kind to the marked string, then fills.
bool MarkExtents(ZRExecContext& ctxt, uint32_t kind, uint32_t first, uint32_t count, bool fill, bool whole,
                 bool further, ZRMarkedText& text)
{
    ZRStringRef string = static_cast<ZRStringRef>(text.text);
    const ZRRange range{text.start, text.GetLength()};
    uint32_t s, t, missing = 0;
    Inclusion inclusion;
    if (!GetExtents(ctxt, string, range, kind, first, count, whole, further, &s, &t, &missing, &inclusion))
        return false;
    text.start = s;
    text.finish = std::max(s, t);
    if (fill && missing > 0 && (kind == kZRChunkTermLine || kind == kZRChunkTermItem)) {
        inclusion.took = false;
        SetInclusion(inclusion, text);
        return Fill(ctxt, kind, missing, text);
    }
    SetInclusion(inclusion, text);
    return true;
}

// Resolves a 1-based, possibly negative, index range of the kind against the marked range.
bool ResolveRange(ZRExecContext& ctxt, uint32_t kind, int32_t first, int32_t last, const ZRMarkedText& text,
                  uint32_t* f, uint32_t* n)
{
    ZRStringRef string = static_cast<ZRStringRef>(text.text);
    const ZRRange range{text.start, text.GetLength()};
    if (kind == kZRChunkTermCodeunit)
        return ZRChunkResolveCodeunitRange(string, &range, first, last, false, false, false, f, n) || Failed(ctxt);
    CountRequest request{&ctxt, kind, string, false};
    ZRChunkResolveRange(false, false, false, first, last, CountForResolution, &request, &range, f, n);
    return !request.failed || Failed(ctxt);
}

// The extents of the ordinal: first to tenth, last, middle or any.
bool ResolveOrdinal(ZRExecContext& ctxt, uint32_t ordinal, uint32_t count, uint32_t* f, uint32_t* n)
{
    if (ordinal >= kZRChunkTermFirst && ordinal <= kZRChunkTermTenth) {
        *f = ordinal - kZRChunkTermFirst;
        *n = 1;
        return true;
    }
    if (ordinal != kZRChunkTermLast && ordinal != kZRChunkTermMiddle && ordinal != kZRChunkTermAny)
        return BadOrdinal(ctxt);
    *f = *n = 0;
    if (count == 0)
        return true;
    *n = 1;
    if (ordinal == kZRChunkTermLast)
        *f = count - 1;
    else if (ordinal == kZRChunkTermMiddle)
        *f = count / 2;
    else
        *f = uint32_t(ZRRandomInteger(int32_t(std::min<uint32_t>(count, INT32_MAX))));
    return true;
}

bool OrdinalNeedsCount(uint32_t ordinal)
{
    return ordinal == kZRChunkTermLast || ordinal == kZRChunkTermMiddle || ordinal == kZRChunkTermAny;
}

}  // namespace

bool ZRChunkMarksWatch(ZRStringRef string)
{
    return ZRStringIsUnchangedSinceWatch(string);
}

namespace {

// The units of a string's range that are a mark's one-unit delimiter.
uint32_t CountDelimiterUnits(const DelimiterMark& mark, ZRStringRef string, ZRRange range)
{
    uint32_t count = 0;
    for (uint32_t i = range.offset; i < range.offset + range.length; ++i)
        count += ZRStringGetCharAtIndex(string, i) == mark.unit ? 1 : 0;
    return count;
}

// Whether a replacement of range keeps the delimiter where a mark from the end stops and stays
// inside the range the mark searched, or lies beyond it.
bool KeepsMarkFromEnd(const DelimiterMark& mark, ZRRange range)
{
    const uint64_t end = uint64_t(range.offset) + range.length;
    return mark.passed != 0 && range.offset > mark.at && (range.offset > mark.limit || end <= mark.limit);
}

}  // namespace

void ZRChunkMarksBeforeReplace(ZRStringRef before, ZRRange range)
{
    for (DelimiterMark& mark : s_delimiterMarks)
        if (mark.fromEnd && mark.text == before && KeepsMarkFromEnd(mark, range) && range.offset <= mark.limit)
            mark.removed = CountDelimiterUnits(mark, before, range);
}

void ZRChunkMarksFollowReplace(ZRStringRef before, ZRStringRef now, ZRRange range, uint32_t replacement)
{
    bool kept = false;
    const uint64_t end = uint64_t(range.offset) + range.length;
    if (s_bytesMark.text == before || s_bytesMark.text == now)
        DropBytesMark();
    for (DelimiterMark& mark : s_delimiterMarks) {
        // A mark of now that is not one of before's is of an earlier text at the same address.
        if (mark.text != before || mark.delimiter == before || mark.delimiter == now) {
            if (mark.text == now || mark.delimiter == before || mark.delimiter == now)
                mark = DelimiterMark{};
            continue;
        }
        if (mark.fromEnd) {
            // It counts the delimiters after the change's start, so it follows their number; the
            // changed text must still be searched for them directly, and in UTF-16 text only
            // exactly, since a change may put a mark after a delimiter outside the range.
            const bool native = ZRStringGetNativeCharPtr(now) != nullptr;
            if (!KeepsMarkFromEnd(mark, range) || !IsDirectUnit(native, mark.unit, mark.byte, mark.options) ||
                (!native && mark.options != kZRStringOptionExact)) {
                mark = DelimiterMark{};
                continue;
            }
            if (range.offset <= mark.limit) {
                mark.passed =
                    mark.passed - mark.removed + CountDelimiterUnits(mark, now, ZRRange{range.offset, replacement});
                mark.limit = uint32_t(mark.limit - range.length + replacement);
            }
            mark.removed = 0;
            mark.text = now;
            kept = true;
            continue;
        }
        // A mark stays when the text it passed is unchanged, with the character after it (which
        // tells where a word's trailing space or a whole-character match ends) and that
        // character's second unit. Its limit moves with a change inside the range it searched.
        if (uint64_t(mark.at) + 2 > range.offset || (range.offset <= mark.limit && end > mark.limit)) {
            mark = DelimiterMark{};
            continue;
        }
        if (range.offset <= mark.limit)
            mark.limit = uint32_t(mark.limit - range.length + replacement);
        mark.text = now;
        kept = true;
    }
    if (kept)
        ZRStringWatch(now);
}

void ZRMarkedText::Reset(ZRValueRef value)
{
    ZRValueRelease(text);
    text = value;
    start = 0;
    finish = ValueLength(value);
    added = 0;
    lastStart = 0;
    chunkFinish = outerFinish = finish;
}

namespace {

// Where the character (or code point) at p of UTF-16 text ends.
uint32_t NextCharacter(ZRStringRef string, ZRChunkType type, uint32_t p)
{
    if (type == kZRChunkTypeCodepoint)
        return p + (ZRStringIsValidSurrogatePair(string, p) ? 2 : 1);
    return ZRUnicodeNextGraphemeBoundary(ZRStringGetCharPtr(string), ZRStringGetLength(string), p);
}

// Where passing count characters from p ends, not beyond limit.
uint32_t PassCharacters(ZRStringRef string, uint32_t p, uint32_t limit, uint32_t count)
{
    for (uint32_t k = 0; k < count && p < limit; ++k)
        p = NextCharacter(string, kZRChunkTypeChar, p);
    return std::min(p, limit);
}

// ZRGetChunkExtents, telling what a whole chunk's delimiter took.
bool GetExtents(ZRExecContext& ctxt, ZRStringRef string, ZRRange range, uint32_t kind, uint32_t first, uint32_t count,
                bool whole, bool further, uint32_t* outStart, uint32_t* outEnd, uint32_t* outAdded,
                Inclusion* inclusion)
{
    const uint32_t e = range.offset;
    *outAdded = 0;
    if (count == 0 && kind != kZRChunkTermCharacter && kind != kZRChunkTermWord) {
        // No chunk at all ("item 3 to 2"): an empty selection where the first chunk would begin,
        // so that a put lands where the range points. Nothing is filled for it.
        uint32_t s, t, missing;
        if (!ZRGetChunkExtents(ctxt, string, range, kind, first, 1, false, true, &s, &t, &missing))
            return false;
        *outStart = *outEnd = s;
        return true;
    }
    const uint32_t length = ZRStringGetLength(string);
    const uint32_t limit = uint32_t(std::min<uint64_t>(length, uint64_t(e) + range.length));
    if (limit == 0) {
        *outStart = *outEnd = 0;
        *outAdded = first;
        return true;
    }
    uint64_t s = e, t = e;
    uint32_t missing = 0;
    switch (kind) {
    case kZRChunkTermLine:
    case kZRChunkTermItem:
    case kZRChunkTermParagraph: {
        uint32_t s32, t32, beforeLength, afterLength;
        DelimitedExtents(ctxt, string, e, limit, kind, first, count, &s32, &t32, &missing, &beforeLength, &afterLength);
        s = s32;
        t = t32;
        if (whole && !further) {
            // The delimiter taken with the chunk is the match in the text, which under the options
            // may differ in length from the delimiter itself (a composed letter against its
            // decomposed form).
            const uint64_t before = e < s && missing == 0 ? s - std::min<uint64_t>(beforeLength, s - e) : s;
            *inclusion = Inclusion{uint32_t(before), uint32_t(std::min<uint64_t>(t, limit)), limit, true};
            if (t >= limit && e < s && missing == 0)
                s = before;
            else
                t += afterLength;
        }
        break;
    }
    case kZRChunkTermWord: {
        ZRStringRef lineDelimiter = ctxt.GetLineDelimiter();
        const ZRStringOptions options = ctxt.GetStringOptions();
        uint32_t p = PassWords(string, e, limit, lineDelimiter, options, first);
        s = std::min(p, limit);
        for (uint32_t j = 0; j < count && p < limit; ++j)
            ZRStringScanWord(string, lineDelimiter, options, j + 1 < count, &p);
        t = std::min(p, limit);
        if (whole && !further) {
            *inclusion = Inclusion{SkipSpaceBackward(string, uint32_t(s), e), uint32_t(t), limit, true};
            t = SkipSpaceForward(string, uint32_t(t), limit);
            if (t >= limit)
                s = SkipSpaceBackward(string, uint32_t(s), e);
            *outStart = uint32_t(s);
            *outEnd = uint32_t(std::max(s, t));
            return true;
        }
        // A word already ends before the space after it; an unclosed quoted word keeps the line
        // delimiter that ends it, as the word iterator gives it.
        break;
    }
    case kZRChunkTermSentence:
    case kZRChunkTermTrueWord: {
        ZRAutoRef<ZRStringRef> text;
        ZRRange mapped;
        if (!RangeText(string, e, limit, text.Out()))
            return Failed(ctxt);
        const bool ok = kind == kZRChunkTermSentence
                            ? ZRStringMapSentenceIndices(text.Get(), kZRDefaultLocale, ZRRange{first, count}, &mapped)
                            : ZRStringMapTrueWordIndices(text.Get(), kZRDefaultLocale, ZRRange{first, count}, &mapped);
        if (!ok)
            return Failed(ctxt);
        s = uint64_t(e) + mapped.offset;
        t = s + mapped.length;
        break;
    }
    case kZRChunkTermToken: {
        uint32_t s32, t32;
        if (!TokenExtents(string, e, limit, first, count, &s32, &t32))
            return Failed(ctxt);
        s = s32;
        t = t32;
        break;
    }
    case kZRChunkTermCharacter:
    case kZRChunkTermCodepoint: {
        const ZRChunkType type = kind == kZRChunkTermCharacter ? kZRChunkTypeChar : kZRChunkTypeCodepoint;
        if (ZRChunkEffectiveType(string, type) == kZRChunkTypeCodeunit) {
            s = uint64_t(e) + first;
            t = s + count;
            break;
        }
        // A range that begins inside a character of the whole text (a combining mark after an
        // item delimiter) has the characters of its own text; and a walk from the range's start
        // that passes no more than the units before it costs no more than counting those.
        const bool inside = kind == kZRChunkTermCharacter && !ZRStringIsGraphemeClusterBoundary(string, e);
        if (inside || uint64_t(first) + count <= e) {
            uint32_t p = e;
            for (uint32_t k = 0; k < first && p < limit; ++k)
                p = NextCharacter(string, type, p);
            s = p;
            for (uint32_t k = 0; k < count && p < limit; ++k)
                p = NextCharacter(string, type, p);
            t = p;
            break;
        }
        const ZRCharChunkType unit = kind == kZRChunkTermCharacter ? 2 : 1;
        ZRRange before, mapped;
        if (!ZRStringUnmapIndices(string, unit, ZRRange{0, e}, &before) ||
            !ZRStringMapIndices(string, unit, ZRRange{before.length + first, count}, &mapped))
            return Failed(ctxt);
        s = mapped.offset;
        t = uint64_t(mapped.offset) + mapped.length;
        break;
    }
    default:  // code units and bytes
        s = uint64_t(e) + first;
        t = s + count;
        break;
    }
    *outStart = uint32_t(std::min<uint64_t>(s, limit));
    *outEnd = uint32_t(std::min<uint64_t>(t, limit));
    *outAdded = missing;
    return true;
}

}  // namespace

bool ZRGetChunkExtents(ZRExecContext& ctxt, ZRStringRef string, ZRRange range, uint32_t kind, uint32_t first,
                       uint32_t count, bool whole, bool further, uint32_t* outStart, uint32_t* outEnd,
                       uint32_t* outAdded)
{
    Inclusion inclusion;
    return GetExtents(ctxt, string, range, kind, first, count, whole, further, outStart, outEnd, outAdded, &inclusion);
}

bool ZRMarkChunkByRange(ZRExecContext& ctxt, uint32_t kind, int32_t first, int32_t last, bool fill, bool whole,
                        bool further, ZRMarkedText& text)
{
    // Lines and items counted from the end are found from the end, not after counting them all.
    if ((kind == kZRChunkTermLine || kind == kZRChunkTermItem) && first <= last && last < 0 &&
        MarkDelimitedFromEnd(ctxt, kind, uint32_t(-int64_t(first)), uint32_t(int64_t(last) - first + 1), whole, further,
                             text))
        return true;
    uint32_t f, n;
    return ResolveRange(ctxt, kind, first, last, text, &f, &n) &&
           MarkExtents(ctxt, kind, f, n, fill, whole, further, text);
}

bool ZRMarkChunkByOrdinal(ZRExecContext& ctxt, uint32_t kind, uint32_t ordinal, bool fill, bool whole,
                          bool further, ZRMarkedText& text)
{
    uint32_t count = 0, f, n;
    if (OrdinalNeedsCount(ordinal) &&
        !ZRCountChunksInRange(ctxt, kind, static_cast<ZRStringRef>(text.text), ZRRange{text.start, text.GetLength()},
                              &count))
        return false;
    return ResolveOrdinal(ctxt, ordinal, count, &f, &n) && MarkExtents(ctxt, kind, f, n, fill, whole, further, text);
}

bool ZRMarkBytesByRange(ZRExecContext&, int32_t first, int32_t last, ZRMarkedText& text)
{
    uint32_t length = text.GetLength(), f = 0, n = 0;
    ZRChunkResolveRange(false, false, false, first, last, KnownCount, &length, nullptr, &f, &n);
    const uint64_t s = std::min<uint64_t>(uint64_t(text.start) + f, text.finish);
    text.finish = uint32_t(std::min<uint64_t>(s + n, text.finish));
    text.start = uint32_t(s);
    return true;
}

bool ZRMarkBytesByOrdinal(ZRExecContext& ctxt, uint32_t ordinal, ZRMarkedText& text)
{
    uint32_t f, n;
    if (!ResolveOrdinal(ctxt, ordinal, text.GetLength(), &f, &n))
        return false;
    const uint64_t s = std::min<uint64_t>(uint64_t(text.start) + f, text.finish);
    text.finish = uint32_t(std::min<uint64_t>(s + n, text.finish));
    text.start = uint32_t(s);
    return true;
}

bool ZRCountChunksInRange(ZRExecContext& ctxt, uint32_t kind, ZRStringRef string, ZRRange range, uint32_t* out)
{
    const uint32_t length = ZRStringGetLength(string);
    *out = 0;
    if (range.length == 0 || range.offset >= length)
        return true;
    const ZRChunkType type = ZRChunkTermCodeToChunkType(kind);
    if (ZRChunkEffectiveType(string, type) == kZRChunkTypeCodeunit) {
        *out = std::min(range.length, length - range.offset);
        return true;
    }
    switch (type) {
    case kZRChunkTypeLine:
    case kZRChunkTypeItem:
    case kZRChunkTypeParagraph: {
        ZRDelimitedTextChunkIterator chunks(string, &range, type,
                                            type == kZRChunkTypeParagraph ? kZRLineEndString : DelimiterOf(ctxt, kind));
        chunks.SetOptions(ctxt.GetStringOptions());
        *out = chunks.CountChunks();
        return true;
    }
    case kZRChunkTypeWord: {
        ZRWordTextChunkIterator chunks(string, &range, ctxt.GetLineDelimiter());
        chunks.SetOptions(ctxt.GetStringOptions());
        *out = chunks.CountChunks();
        return true;
    }
    case kZRChunkTypeChar: {
        ZRGraphemeTextChunkIterator chunks(string, &range);
        *out = chunks.CountChunks();
        return true;
    }
    case kZRChunkTypeCodepoint: {
        ZRCodepointTextChunkIterator chunks(string, &range);
        *out = chunks.CountChunks();
        return true;
    }
    case kZRChunkTypeToken: {
        ZRScriptTokenChunkIterator chunks;
        if (!chunks.Init(string, &range))
            return Failed(ctxt);
        *out = chunks.CountChunks();
        return true;
    }
    default: {
        ZRBreakTextChunkIterator chunks(string, &range, type);
        if (!chunks.Prepare())
            return Failed(ctxt);
        *out = chunks.CountChunks();
        return true;
    }
    }
}

bool ZRMarkedTextCopySubstring(ZRExecContext& ctxt, const ZRMarkedText& text, ZRStringRef* out)
{
    return ZRStringCopySubstring(static_cast<ZRStringRef>(text.text), ZRRange{text.start, text.GetLength()}, out) ||
           Failed(ctxt);
}

bool ZRMarkedTextCopyBytes(ZRExecContext& ctxt, const ZRMarkedText& text, ZRDataRef* out)
{
    if (text.text != nullptr && ZRValueGetTypeCode(text.text) == kZRValueTypeCodeString) {
        // Native text read as bytes: its characters are its bytes.
        if (const char* chars = ZRStringGetNativeCharPtr(static_cast<ZRStringRef>(text.text)))
            return ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(chars) + text.start, text.GetLength(), out) ||
                   Failed(ctxt);
        ZRAutoRef<ZRStringRef> part;
        return ZRMarkedTextCopySubstring(ctxt, text, part.Out()) && ctxt.ConvertToData(part.Get(), out);
    }
    return ZRDataCopyRange(static_cast<ZRDataRef>(text.text), ZRRange{text.start, text.GetLength()}, out) ||
           Failed(ctxt);
}

ZRWholeChunkRange ZRMarkedTextWholeRange(const ZRMarkedText& text)
{
    return ZRWholeChunkRange{ZRRange{text.start, text.GetLength()}, text.lastStart, text.chunkFinish, text.outerFinish};
}

namespace {

// Whether [from, to) lies inside the ranges of the group's other chunks.
bool IsCoveredByOthers(const std::vector<ZRWholeChunkRange>& chunks, const std::vector<uint32_t>& group, uint32_t self,
                       uint32_t from, uint32_t to)
{
    for (bool moved = true; from < to && moved;) {
        moved = false;
        for (uint32_t j = 0; j < chunks.size(); ++j) {
            const ZRRange r = chunks[j].range;
            if (j != self && group[j] == group[self] && r.offset <= from && from < r.offset + r.length) {
                from = r.offset + r.length;
                moved = true;
            }
        }
    }
    return from >= to;
}

}  // namespace

void ZRWholeChunksTakeLastDelimiters(std::vector<ZRWholeChunkRange>& chunks, const std::vector<uint32_t>& group)
{
    // From the last chunk to the first: one that becomes the last makes the text before it end
    // sooner, which can make the chunk before that the last too.
    std::vector<uint32_t> order(chunks.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return chunks[a].range.offset > chunks[b].range.offset; });
    for (const uint32_t i : order) {
        ZRWholeChunkRange& chunk = chunks[i];
        if (chunk.lastStart >= chunk.range.offset || chunk.chunkFinish >= chunk.outerFinish ||
            !IsCoveredByOthers(chunks, group, i, chunk.chunkFinish, chunk.outerFinish))
            continue;
        chunk.range = ZRRange{chunk.lastStart, chunk.range.offset + chunk.range.length - chunk.lastStart};
    }
}

ZRRange ZRRangeLeftAfterRemovals(std::vector<ZRRange>& removed, ZRRange range)
{
    const uint64_t end = uint64_t(range.offset) + range.length;
    uint64_t gone = 0;
    size_t joined = 0;
    uint64_t joinedEnd = end;
    for (const ZRRange& r : removed) {
        if (r.offset > joinedEnd)
            break;
        const uint64_t rEnd = uint64_t(r.offset) + r.length;
        if (r.offset < end)
            gone += std::min(rEnd, end) - r.offset;
        joinedEnd = std::max(joinedEnd, rEnd);
        ++joined;
    }
    removed.erase(removed.begin(), removed.begin() + ptrdiff_t(joined));
    removed.insert(removed.begin(), ZRRange{range.offset, uint32_t(joinedEnd - range.offset)});
    return ZRRange{range.offset, uint32_t(range.length - gone)};
}

// --- Applying a chunk's terms.

namespace {

// A chunk number rounded half away from zero. Past the integer range it saturates: the plain
// conversion's INT32_MIN would put 3000000000 before the start instead of past the end.
int32_t SaturatedChunkNumber(double real)
{
    if (!(real > -2147483648.5))
        return INT32_MIN;  // NaN too, as the plain conversion gives it
    if (real >= 2147483647.5)
        return INT32_MAX;
    // Adding a half to the double just below it rounds up to 1 by itself.
    if (std::fabs(real) < 0.5)
        return 0;
    return int32_t(real < 0 ? real - 0.5 : real + 0.5);
}

bool EvalChunkNumber(ZRExecContext& ctxt, ZRExpression* expr, ZRScriptErrorCode code, int32_t* out)
{
    ZRExecValue value;
    if (!ctxt.EvalExpr(expr, code, value))
        return false;
    if (value.m_type == kZRExecValueTypeInt) [[likely]] {
        *out = value.m_int;
        return true;
    }
    double real;
    if (!ctxt.ConvertExecValue(value, kZRExecValueTypeDouble, &real))
        return ctxt.ThrowError(code);
    *out = SaturatedChunkNumber(real);
    return true;
}

// A term's first and last numbers: its expression, or its range. Errors 71 and 70.
bool EvalTermRange(ZRExecContext& ctxt, const ZRChunkTerm& term, int32_t* first, int32_t* last)
{
    if (!EvalChunkNumber(ctxt, term.start, kErrorChunkStart, first))
        return false;
    if (term.selector != kZRChunkSelectorRange) {
        *last = *first;
        return true;
    }
    return EvalChunkNumber(ctxt, term.end, kErrorChunkEnd, last);
}

bool IsNumbered(const ZRChunkTerm& term)
{
    return term.selector == kZRChunkSelectorByExpression || term.selector == kZRChunkSelectorRange;
}

// The marked string becomes data: the marked range alone, all marked. A whole text of UTF-16
// units takes the bytes kept from the last such read of it when it has not changed since.
bool MarkAsData(ZRExecContext& ctxt, ZRMarkedText& text)
{
    if (text.text != nullptr && ZRValueGetTypeCode(text.text) == kZRValueTypeCodeData)
        return true;
    ZRStringRef string = static_cast<ZRStringRef>(text.text);
    const bool whole =
        string != nullptr && text.start == 0 && text.finish == ZRStringGetLength(string) && !ZRStringIsNative(string);
    const bool again = whole && s_bytesMark.text == string && ZRStringIsUnchangedSinceWatch(string);
    if (again && s_bytesMark.bytes != nullptr) {
        text.Reset(ZRRetain(s_bytesMark.bytes));
        return true;
    }
    ZRAutoRef<ZRStringRef> part;
    ZRDataRef data;
    if (!ZRMarkedTextCopySubstring(ctxt, text, part.Out()) || !ctxt.ConvertToData(part.Get(), &data))
        return false;
    if (again) {
        s_bytesMark.bytes = ZRRetain(data);
    } else if (whole) {
        DropBytesMark();
        WatchFor(nullptr, string);
        s_bytesMark.text = string;
    }
    text.Reset(data);
    return true;
}

// Native text read as bytes is marked as it stands: one character a byte.
bool IsNativeText(const ZRMarkedText& text)
{
    return text.text != nullptr && ZRValueGetTypeCode(text.text) == kZRValueTypeCodeString &&
           ZRStringIsNative(static_cast<ZRStringRef>(text.text));
}

// Whether every unit of the range has a native form: then text becomes bytes one unit to a byte;
// otherwise its native form has one byte a character.
bool IsNativeRange(ZRStringRef string, ZRRange range)
{
    if (ZRStringIsNative(string))
        return true;
    const char16_t* units = ZRStringGetCharPtr(string) + range.offset;
    uint8_t byte;
    return std::all_of(units, units + range.length,
                       [&](char16_t unit) { return ZRUnicodeCharMapToNative(unit, &byte); });
}

// A target's byte term over text. The bytes selected are found again in the text as the units or
// the characters they come from, and the range stays one of the text: the store then splices
// text, and characters that have no byte of their own are not lost.
bool MarkBytesOfText(ZRExecContext& ctxt, const ZRChunkTerm& term, ZRMarkedText& text)
{
    ZRStringRef string = static_cast<ZRStringRef>(text.text);
    const uint32_t start = std::min(text.start, ZRStringGetLength(string));
    const uint32_t finish = std::max(start, std::min(text.finish, ZRStringGetLength(string)));
    // The characters are those of the marked range's own text, also when it begins inside a
    // character of the whole text (a combining mark after a delimiter).
    const bool walked = !IsNativeRange(string, ZRRange{start, finish - start}) &&
                        ZRChunkEffectiveType(string, kZRChunkTypeChar) != kZRChunkTypeCodeunit;
    uint32_t characters = finish - start;
    if (walked) {
        characters = 0;
        for (uint32_t p = start; p < finish; p = NextCharacter(string, kZRChunkTypeChar, p))
            ++characters;
    }
    uint32_t f, n;
    if (IsNumbered(term)) {
        int32_t first = 0, last = 0;
        if (!EvalTermRange(ctxt, term, &first, &last))
            return false;
        ZRChunkResolveRange(false, false, false, first, last, KnownCount, &characters, nullptr, &f, &n);
    } else if (!ResolveOrdinal(ctxt, term.selector, characters, &f, &n)) {
        return false;
    }
    f = std::min(f, characters);
    n = std::min(n, characters - f);
    uint32_t s = start + f, t = s + n;
    if (walked) {
        s = PassCharacters(string, start, finish, f);
        t = PassCharacters(string, s, finish, n);
    }
    text.start = s;
    text.finish = t;
    return true;
}

bool MarkBytes(ZRExecContext& ctxt, const ZRChunkTerm& term, bool target, ZRMarkedText& text)
{
    if (target && text.text != nullptr && ZRValueGetTypeCode(text.text) == kZRValueTypeCodeString)
        return MarkBytesOfText(ctxt, term, text);
    if (!IsNativeText(text) && !MarkAsData(ctxt, text))
        return false;
    if (!IsNumbered(term))
        return ZRMarkBytesByOrdinal(ctxt, term.selector, text);
    int32_t first, last;
    return EvalTermRange(ctxt, term, &first, &last) && ZRMarkBytesByRange(ctxt, first, last, text);
}

}  // namespace

bool ZRChunk::MarkTextTermsForEval(ZRExecContext& ctxt, ZRMarkedText& text)
{
    const ZRChunkTerm* const terms[] = {m_line, m_paragraph, m_sentence, m_item, m_word, m_trueWord,
                                        m_token, m_character, m_codepoint, m_codeunit};
    for (const ZRChunkTerm* term : terms) {
        if (term == nullptr)
            continue;
        const uint32_t kind = term->code;
        int32_t first, last;
        if (IsNumbered(*term)) {
            if (!EvalTermRange(ctxt, *term, &first, &last))
                return false;
        } else if (term->selector >= kZRChunkTermFirst && term->selector <= kZRChunkTermTenth) {
            first = last = int32_t(term->selector - kZRChunkTermFirst + 1);
        } else if (term->selector == kZRChunkTermLast) {
            first = last = -1;
        } else if (term->selector == kZRChunkTermMiddle || term->selector == kZRChunkTermAny) {
            if (!ZRMarkChunkByOrdinal(ctxt, kind, term->selector, false, false, false, text))
                return false;
            continue;
        } else {
            return BadOrdinal(ctxt);
        }
        if ((kind == kZRChunkTermLine || kind == kZRChunkTermItem) && first >= 0 && last >= 0) {
            // The common case: one forward search from the marked start.
            // A first of 0 counts as 1, for the count too: "line 0" reads line 1, and "line 0 to 1"
            // is one line, as a put into it and "char 0 to 1" take one.
            const int32_t from = std::max(first, 1) - 1;
            const int32_t to = first == 0 ? std::max(last, 1) : last;
            const uint32_t count = to <= from ? 0 : uint32_t(to - from);
            ZRRange region = ForwardRegion(ctxt, static_cast<ZRStringRef>(text.text),
                                           ZRRange{text.start, text.GetLength()}, kind, uint32_t(from), count);
            if (count == 0)
                region = ZRRange{text.start, 0};
            text.start = region.offset;
            text.finish = region.offset + region.length;
            continue;
        }
        if (!ZRMarkChunkByRange(ctxt, kind, first, last, false, false, false, text))
            return false;
    }
    return m_byte == nullptr || MarkBytes(ctxt, *m_byte, false, text);
}

bool ZRChunk::MarkTextTerms(ZRExecContext& ctxt, bool fill, bool wholeChunk, ZRMarkedText& text)
{
    return MarkTextTermsOf(ctxt, nullptr, fill, wholeChunk, text);
}

bool ZRChunk::MarkTextTermsOf(ZRExecContext& ctxt, const ZRChunk* named, bool fill, bool wholeChunk,
                              ZRMarkedText& text)
{
    const auto termOf = [&](ZRChunkTerm* ZRChunk::*slot) -> const ZRChunkTerm* {
        return named != nullptr && named->*slot != nullptr ? named->*slot : this->*slot;
    };
    const ZRChunkTerm* line = termOf(&ZRChunk::m_line);
    const ZRChunkTerm* paragraph = termOf(&ZRChunk::m_paragraph);
    const ZRChunkTerm* sentence = termOf(&ZRChunk::m_sentence);
    const ZRChunkTerm* item = termOf(&ZRChunk::m_item);
    const ZRChunkTerm* word = termOf(&ZRChunk::m_word);
    const ZRChunkTerm* trueWord = termOf(&ZRChunk::m_trueWord);
    const ZRChunkTerm* token = termOf(&ZRChunk::m_token);
    const ZRChunkTerm* character = termOf(&ZRChunk::m_character);
    const ZRChunkTerm* codepoint = termOf(&ZRChunk::m_codepoint);
    const ZRChunkTerm* codeunit = termOf(&ZRChunk::m_codeunit);
    const ZRChunkTerm* byte = termOf(&ZRChunk::m_byte);
    // Whether a finer term follows, from the line term's view down to the true word's; the token
    // and character-level terms take the flag of the nearest coarser term present.
    const bool belowTrueWord = character != nullptr || codepoint != nullptr || codeunit != nullptr || byte != nullptr;
    const bool belowWord = belowTrueWord || trueWord != nullptr;
    const bool belowItem = belowWord || word != nullptr;
    const bool belowSentence = belowItem || item != nullptr;
    const bool belowParagraph = belowSentence || sentence != nullptr;
    const bool belowLine = belowParagraph || paragraph != nullptr;
    struct Step {
        const ZRChunkTerm* term;
        bool further;
    };
    bool inherited = false;
    Step steps[10] = {{line, belowLine},         {paragraph, belowParagraph}, {sentence, belowSentence},
                      {item, belowItem},         {word, belowWord},           {trueWord, belowTrueWord},
                      {token, false},            {character, false},          {codepoint, false},
                      {codeunit, false}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        const ZRChunkTerm* term = steps[i].term;
        if (i >= 6)
            steps[i].further = inherited;
        if (term == nullptr)
            continue;
        if (i < 6)
            inherited = steps[i].further;
        if (IsNumbered(*term)) {
            int32_t first, last;
            if (!EvalTermRange(ctxt, *term, &first, &last) ||
                !ZRMarkChunkByRange(ctxt, term->code, first, last, fill, wholeChunk, steps[i].further, text))
                return false;
        } else if (!ZRMarkChunkByOrdinal(ctxt, term->code, term->selector, fill, wholeChunk, steps[i].further, text)) {
            return false;
        }
    }
    if (byte == nullptr)
        return true;
    if (!MarkBytes(ctxt, *byte, true, text))
        return false;
    SetInclusion(Inclusion{}, text);
    return true;
}
