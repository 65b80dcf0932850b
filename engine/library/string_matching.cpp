// Regular-expression functions, find-and-replace and the text filter. Regex ranges are code
// units from the start of the text; "matchChunk" turns them into characters.
#include "library/string_matching.h"

#include <memory>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"
#include "library/pattern_matchers.h"
#include "library/regex.h"

namespace {

// Answers regular-expression matches, replaces text by pattern or by plain search, and filters the
// lines or items of a text. The two match functions share one compile-and-run step and then turn
// the matched ranges into pieces of text or character positions, while pattern replacement drives
// the regex in a loop of its own. The three filters each build a matcher over the source and hand
// it to one shared loop. A bad pattern raises a script error, whereas failures in building match
// or replace results only set the error status.
constexpr ZRScriptErrorCode kErrorOutOfMemory = 1;
// Raised for a bad pattern by the match functions and the regex filter; replacing by pattern has a
// code of its own.
constexpr ZRScriptErrorCode kErrorMatchPattern = 301;
constexpr ZRScriptErrorCode kErrorReplacePattern = 501;

// Lets MatchPtr free the compiled match on every return path, early error returns included.
struct MatchDeleter {
    void operator()(ZRRegexMatch* match) const { ZRRegexMatchDestroy(match); }
};
using MatchPtr = std::unique_ptr<ZRRegexMatch, MatchDeleter>;

bool FailSilently(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

// Each slot takes its own reference to the shared empty string, so that slots can be released one
// by one.
void FillEmpty(ZRValueRef* results, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        results[i] = ZRRetain<ZRValueRef>(kZREmptyString);
}

// Undoes a partly filled result array: count is the number of slots already written, and nulling
// them leaves no released reference behind.
void ReleaseResults(ZRValueRef* results, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        ZRValueRelease(results[i]);
        results[i] = nullptr;
    }
}

// Compiles and runs the pattern over the whole text. False with 301 raised when the pattern does
// not compile or cannot be run to an answer; *matched says whether it matched.
bool MatchWhole(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef pattern, MatchPtr& match, bool* matched)
{
    match.reset(ZRRegexCompile(pattern, true));
    if (!match)
        return ctxt.ThrowError(kErrorMatchPattern);
    *matched = ZRRegexExecute(match.get(), text, ZRRange{0, ZRStringGetLength(text)});
    // The failed flag separates a run that could not finish from a plain no-match, which is not an
    // error.
    if (match->failed)
        return ctxt.ThrowError(kErrorMatchPattern);
    return true;
}

// A negative start marks a group without a range, which gives empty text. The check must come
// before the casts, since a negative start would become a huge unsigned offset.
bool GroupText(ZRStringRef text, const ZRRegexMatch::Range& range, ZRValueRef* out)
{
    if (range.start < 0) {
        *out = ZRRetain<ZRValueRef>(kZREmptyString);
        return true;
    }
    ZRStringRef piece;
    if (!ZRStringCopySubstring(text, ZRRange{uint32_t(range.start), uint32_t(range.end - range.start)}, &piece))
        return false;
    *out = piece;
    return true;
}

// Gives the 1-based position of the group's first or last character. If the range maps to
// character offset 3 and length 2, the first is 3 + 1 = 4 and the last is 3 + 2 = 5.
bool GroupPosition(ZRStringRef text, const ZRRegexMatch::Range& range, bool last, ZRValueRef* out)
{
    if (range.start < 0) {
        *out = ZRRetain<ZRValueRef>(kZREmptyString);
        return true;
    }
    ZRRange chars;
    if (!ZRStringUnmapGraphemeIndices(text, ZRRange{uint32_t(range.start), uint32_t(range.end - range.start)},
                                      &chars))
        return false;
    ZRNumberRef number;
    if (!ZRNumberCreateWithUnsignedInteger(last ? chars.offset + chars.length : chars.offset + 1, &number))
        return false;
    *out = number;
    return true;
}

// Runs the matcher over each piece of source between delimiters and joins the kept pieces.
void Filter(ZRExecContext& ctxt, ZRStringRef source, bool without, bool items, ZRPatternMatcher& matcher,
            ZRStringRef* out)
{
    ZRStringRef delimiter = items ? ctxt.GetItemDelimiter() : ctxt.GetLineDelimiter();
    const ZRStringOptions options = ctxt.GetStringOptions();
    const uint32_t length = ZRStringGetLength(source);
    ZRAutoRef<ZRListRef> kept;
    if (!ZRListCreateMutableWithStringDelimiter(delimiter, kept.Out())) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorOutOfMemory);
        return;
    }
    uint32_t start = 0;
    // Each round tests one piece, including the one after the last delimiter, so a source without
    // delimiters is a single piece. For "a,b,c" split at commas the pieces start at 0, 2 and 4.
    for (;;) {
        ZRRange found;
        // An empty hit counts as no delimiter, because start could not move past it and the loop
        // would not end.
        const bool more = ZRStringFind(source, ZRRange{start, length - start}, delimiter, options, &found) &&
                          found.length > 0;
        const ZRRange piece{start, (more ? found.offset : length) - start};
        // Comparing with without flips the test: matching pieces are kept when it is false, the
        // others when it is true.
        if (matcher.MatchRange(ctxt, piece) != without && !ZRListAppendSubstring(kept.Get(), source, piece)) {
            ZRErrorReset();
            ctxt.ThrowError(kErrorOutOfMemory);
            return;
        }
        // Matching can leave an error in the context, so stop before testing more pieces; out is
        // then not written.
        if (ctxt.HasError())
            return;
        if (!more)
            break;
        start = found.offset + found.length;
    }
    if (!ZRListCopyAsString(kept.Get(), out)) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorOutOfMemory);
    }
}

}  // namespace

void ZRStringsEvalMatchText(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef pattern, ZRValueRef* results,
                            uint32_t count, bool& r)
{
    r = false;
    MatchPtr match;
    if (!MatchWhole(ctxt, text, pattern, match, &r))
        return;
    if (!r) {
        FillEmpty(results, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Slot 0 takes group 1, since range 0 is the whole match. The modulo keeps the index
        // inside the array, so a slot past the last range wraps round to the whole match.
        if (!GroupText(text, match->ranges[(i + 1) % kZRRegexRangeCount], &results[i])) {
            // Slot i was not filled, so only the slots before it are released.
            ReleaseResults(results, i);
            FailSilently(ctxt);
            return;
        }
    }
}

void ZRStringsEvalMatchChunk(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef pattern, ZRValueRef* results,
                             uint32_t count, bool& r)
{
    r = false;
    MatchPtr match;
    if (!MatchWhole(ctxt, text, pattern, match, &r))
        return;
    if (!r) {
        FillEmpty(results, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Slots come in pairs of first and last position, so i / 2 picks the group: slots 0 and 1
        // use group 1, slots 2 and 3 use group 2.
        const ZRRegexMatch::Range& range = match->ranges[(i / 2 + 1) % kZRRegexRangeCount];
        // With an odd count the last slot has no partner and gets empty text. For count 3, slots 0
        // and 1 describe group 1 and slot 2 is empty.
        const bool ok = i + 1 == count && count % 2 == 1
                            ? (results[i] = ZRRetain<ZRValueRef>(kZREmptyString), true)
                            : GroupPosition(text, range, i % 2 == 1, &results[i]);
        if (!ok) {
            ReleaseResults(results, i);
            FailSilently(ctxt);
            return;
        }
    }
}

void ZRStringsEvalReplaceText(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef pattern, ZRStringRef replacement,
                              ZRStringRef* out)
{
    MatchPtr match(ZRRegexCompile(pattern, true));
    if (!match) {
        ctxt.ThrowError(kErrorReplacePattern);
        return;
    }
    // A pattern whose first unit is ^ gets at most one replacement.
    const bool anchored = ZRStringGetLength(pattern) > 0 && ZRStringGetCharAtIndex(pattern, 0) == u'^';
    const uint32_t length = ZRStringGetLength(text);
    ZRAutoRef<ZRStringRef> result, wide;
    // The pattern runs over UTF-16, which would widen native text in place and leave the caller's
    // value to the slower searches: run it over a copy, and build the result from the native text.
    ZRStringRef subject = text;
    if (ZRStringIsNative(text)) {
        if (!ZRStringUnicodeCopy(text, wide.Out())) {
            FailSilently(ctxt);
            return;
        }
        // Offsets found in the copy are applied to text below, so both must have the same units.
        // The copy is owned by wide, which has to outlive the loop.
        subject = wide.Get();
    }
    if (!ZRStringCreateMutable(length, result.Out())) {
        FailSilently(ctxt);
        return;
    }
    uint32_t position = 0;
    while (position < length) {
        // The whole text is the subject, so what was already replaced still counts as context.
        if (!ZRRegexExecuteFrom(match.get(), subject, ZRRange{0, length}, position)) {
            if (match->failed) {
                ctxt.ThrowError(kErrorReplacePattern);
                return;
            }
            break;
        }
        const ZRRegexMatch::Range whole = match->ranges[0];
        // An empty match ends the loop, since searching again from its end could find it for ever;
        // the rest is copied unchanged.
        if (whole.start == whole.end)
            break;
        // Copies the gap before the match, then the replacement. Replacing "-" with "+" in "a-b-c"
        // appends "a+", then "b+", and the tail "c" follows after the loop.
        if (!ZRStringAppendSubstring(result.Get(), text, ZRRange{position, uint32_t(whole.start) - position}) ||
            !ZRStringAppend(result.Get(), replacement)) {
            FailSilently(ctxt);
            return;
        }
        position = uint32_t(whole.end);
        if (anchored)
            break;
    }
    // Take gives up ownership of result, so it must not be used after this.
    if (!ZRStringAppendSubstring(result.Get(), text, ZRRange{position, length - position}) ||
        !ZRStringCopyAndRelease(result.Take(), out))
        FailSilently(ctxt);
}

// There is no out parameter: container itself is changed.
void ZRStringsExecReplace(ZRExecContext& ctxt, ZRStringRef old, ZRStringRef with, ZRStringRef container)
{
    if (!ZRStringFindAndReplace(container, old, with, ctxt.GetStringOptions()))
        FailSilently(ctxt);
}

void ZRStringsExecFilterWildcard(ZRExecContext& ctxt, ZRStringRef source, bool without, bool items,
                                 ZRStringRef pattern, ZRStringRef* out)
{
    ZRWildcardPatternMatcher matcher(pattern, source, ctxt.GetStringOptions());
    Filter(ctxt, source, without, items, matcher, out);
}

// Compile has to succeed before the matcher is used; on failure nothing is filtered and out is not
// written.
void ZRStringsExecFilterRegex(ZRExecContext& ctxt, ZRStringRef source, bool without, bool items,
                              ZRStringRef pattern, ZRStringRef* out)
{
    ZRRegexPatternMatcher matcher(pattern, source, ctxt.GetStringOptions());
    if (!matcher.Compile()) {
        ctxt.ThrowError(kErrorMatchPattern);
        return;
    }
    Filter(ctxt, source, without, items, matcher, out);
}

void ZRStringsExecFilterExpression(ZRExecContext& ctxt, ZRStringRef source, bool without, bool items,
                                   ZRExpression* condition, ZRStringRef* out)
{
    ZRExpressionPatternMatcher matcher(condition, source, ctxt.GetStringOptions());
    Filter(ctxt, source, without, items, matcher, out);
}
