// The filter matchers and the native wildcard match. The native matcher is the fast path for
// text stored as native characters; it gives the same answers as the foundation's general
// wildcard match, sets included, so that whether a line matches never depends on how the rest of
// the text is stored.
#include "library/pattern_matchers.h"

#include <array>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/native_charset.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/string_search.h"
#include "foundation/unicode.h"
#include "library/regex.h"

#include "array_keys_private.h"

namespace {

// A regular expression that cannot be run to an answer fails the filter as one that does not
// compile does.
constexpr ZRScriptErrorCode kErrorPattern = 301;

// A retained copy of a value that may be null.
template <typename T>
ZRAutoRef<T> RetainOrNull(T value)
{
    return value != nullptr ? ZRAutoRetain(value) : ZRAutoRef<T>();
}

// Native bytes folded as the foundation folds native text: each character's simple lowercase
// mapping, where that has a native form.
const std::array<uint8_t, 256>& NativeFoldTable()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> folded{};
        for (uint32_t b = 0; b < 256; ++b) {
            folded[b] = static_cast<uint8_t>(b);
            const char32_t lower = ZRUnicodeGetCodepointMappingProperty(ZRNativeCharToUnicode(static_cast<uint8_t>(b)),
                                                                         kZRUnicodePropertySimpleLowercaseMapping);
            uint8_t native;
            if (lower != kZRUnicodeNoMapping && lower < 0x10000 &&
                ZRUnicodeCharMapToNative(static_cast<char16_t>(lower), &native))
                folded[b] = native;
        }
        return folded;
    }();
    return table;
}

// Native bytes as they are, for the case-sensitive comparisons.
const std::array<uint8_t, 256>& Identity()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> same{};
        for (uint32_t b = 0; b < 256; ++b)
            same[b] = static_cast<uint8_t>(b);
        return same;
    }();
    return table;
}

enum class SetAnswer : uint8_t { kMatch, kNoMatch, kUnterminated };

// Reads the set that starts after the '[' at j; on a match or a miss j is left after its ']'. t,
// the members and the bounds of ranges are compared through fold, as the general matcher compares
// them folded when caseless.
SetAnswer MatchSet(const uint8_t* pattern, uint32_t length, uint32_t& j, uint8_t t,
                   const std::array<uint8_t, 256>& fold)
{
    t = fold[t];
    bool negated = false;
    if (j < length && pattern[j] == '!') {
        negated = true;
        ++j;
    }
    bool found = false;
    bool first = true;
    for (;;) {
        if (j >= length)
            return SetAnswer::kUnterminated;
        const uint8_t member = pattern[j++];
        if (member == ']' && !first)
            break;
        first = false;
        uint8_t low = fold[member], last = low;
        if (j + 1 < length && pattern[j] == '-' && pattern[j + 1] != ']') {
            last = fold[pattern[j + 1]];
            j += 2;
        }
        if (t >= low && t <= last)
            found = true;
    }
    return found != negated ? SetAnswer::kMatch : SetAnswer::kNoMatch;
}

}  // namespace

bool ZRNativeWildcardMatch(const char* text, uint32_t textLength, const char* pattern, uint32_t patternLength,
                           bool caseSensitive)
{
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    const auto* p = reinterpret_cast<const uint8_t*>(pattern);
    const std::array<uint8_t, 256>& fold = NativeFoldTable();
    uint32_t i = 0, j = 0;
    // Where to resume after the last '*': the pattern after it, and the text position it took.
    bool haveStar = false;
    uint32_t starPattern = 0, starText = 0;
    while (i < textLength) {
        bool stepped = false;
        if (j < patternLength) {
            const uint8_t c = p[j];
            if (c == '*') {
                while (j < patternLength && p[j] == '*')
                    ++j;
                if (j == patternLength)
                    return true;
                haveStar = true;
                starPattern = j;
                starText = i;
                continue;
            }
            if (c == 0) {
                // A NUL ends the pattern: what is left of the text must be empty or begin with one.
                if (t[i] == 0)
                    return true;
            } else if (c == '?') {
                stepped = true;
                ++j;
            } else if (c == '[') {
                uint32_t after = j + 1;
                const SetAnswer answer = MatchSet(p, patternLength, after, t[i], caseSensitive ? Identity() : fold);
                if (answer == SetAnswer::kUnterminated)
                    return false;
                if (answer == SetAnswer::kMatch) {
                    stepped = true;
                    j = after;
                }
            } else if (caseSensitive ? c == t[i] : fold[c] == fold[t[i]]) {
                stepped = true;
                ++j;
            }
        }
        if (stepped) {
            ++i;
            continue;
        }
        if (!haveStar)
            return false;
        i = ++starText;
        j = starPattern;
    }
    while (j < patternLength && p[j] == '*')
        ++j;
    return j == patternLength || p[j] == 0;
}

// --- The base.

ZRPatternMatcher::ZRPatternMatcher(ZRStringRef pattern, ZRStringRef sourceText, ZRArrayRef sourceArray,
                                   ZRStringOptions options)
    : m_pattern(RetainOrNull(pattern)), m_sourceText(RetainOrNull(sourceText)),
      m_sourceArray(RetainOrNull(sourceArray)), m_options(options)
{
}

ZRPatternMatcher::~ZRPatternMatcher() = default;

bool ZRPatternMatcher::ElementText(ZRExecContext& ctxt, ZRNameRef key, bool keyMode, ZRStringRef* out)
{
    if (keyMode) {
        *out = ZRRetain(ZRNameGetString(key));
        return true;
    }
    ZRValueRef element;
    if (!ZRLibraryArrayFetchValue(m_sourceArray.Get(), ctxt.GetKeysCaseSensitive(), key, &element))
        return false;
    const ZRExecStatus status = ctxt.GetStatus();
    if (!ctxt.ConvertToString(element, out)) {
        ctxt.SetStatus(status);
        return false;
    }
    return true;
}

// --- Wildcards.

ZRWildcardPatternMatcher::ZRWildcardPatternMatcher(ZRStringRef pattern, ZRStringRef source, ZRStringOptions options)
    : ZRPatternMatcher(pattern, source, nullptr, options),
      m_native(ZRStringIsNative(pattern) && ZRStringIsNative(source))
{
}

ZRWildcardPatternMatcher::ZRWildcardPatternMatcher(ZRStringRef pattern, ZRArrayRef source, ZRStringOptions options)
    : ZRPatternMatcher(pattern, nullptr, source, options)
{
}

bool ZRWildcardPatternMatcher::MatchRange(ZRExecContext&, ZRRange range)
{
    if (m_native) {
        const char* text = ZRStringGetNativeCharPtr(m_sourceText.Get());
        const char* pattern = ZRStringGetNativeCharPtr(m_pattern.Get());
        if (text != nullptr && pattern != nullptr)
            return ZRNativeWildcardMatch(text + range.offset, range.length, pattern,
                                         ZRStringGetLength(m_pattern.Get()), m_options < kZRStringOptionCaseless);
    }
    return ZRStringWildcardMatch(m_sourceText.Get(), range, m_pattern.Get(), m_options);
}

bool ZRWildcardPatternMatcher::MatchElement(ZRExecContext& ctxt, ZRNameRef key, bool keyMode)
{
    ZRAutoRef<ZRStringRef> subject;
    if (!ElementText(ctxt, key, keyMode, subject.Out()))
        return false;
    return ZRStringWildcardMatch(subject.Get(), ZRRange{0, ZRStringGetLength(subject.Get())}, m_pattern.Get(),
                                 m_options);
}

// --- Regular expressions.

ZRRegexPatternMatcher::ZRRegexPatternMatcher(ZRStringRef pattern, ZRStringRef source, ZRStringOptions options)
    : ZRPatternMatcher(pattern, source, nullptr, options)
{
    NormalisePattern();
}

ZRRegexPatternMatcher::ZRRegexPatternMatcher(ZRStringRef pattern, ZRArrayRef source, ZRStringOptions options)
    : ZRPatternMatcher(pattern, nullptr, source, options)
{
    NormalisePattern();
}

ZRRegexPatternMatcher::~ZRRegexPatternMatcher()
{
    ZRRegexMatchDestroy(m_match);
}

void ZRRegexPatternMatcher::NormalisePattern()
{
    if ((m_options & kZRStringOptionNormalized) == 0)
        return;
    ZRStringRef normalised;
    if (!ZRStringNormalizedCopyNFC(m_pattern.Get(), &normalised)) {
        ZRErrorReset();  // the pattern is used as it was given
        return;
    }
    // Patterns are cached by their value, so one that normalising leaves as it was stays the
    // value it is, and a filter run in a loop finds it compiled.
    if (ZRStringIsEqualTo(normalised, m_pattern.Get(), kZRStringOptionExact))
        ZRValueRelease(normalised);
    else
        m_pattern.Reset(normalised);
}

bool ZRRegexPatternMatcher::Compile()
{
    m_match = ZRRegexCompile(m_pattern.Get(), m_options < kZRStringOptionCaseless);
    return m_match != nullptr;
}

bool ZRRegexPatternMatcher::Run(ZRExecContext& ctxt, ZRStringRef subject, ZRRange range)
{
    if (ZRRegexExecute(m_match, subject, range))
        return true;
    if (m_match->failed)
        ctxt.ThrowError(kErrorPattern);
    return false;
}

bool ZRRegexPatternMatcher::MatchWhole(ZRExecContext& ctxt, ZRStringRef subject)
{
    ZRAutoRef<ZRStringRef> normalised;
    if (!ZRStringNormalizedCopyNFC(subject, normalised.Out())) {
        ZRErrorReset();
        return false;
    }
    return Run(ctxt, normalised.Get(), ZRRange{0, ZRStringGetLength(normalised.Get())});
}

bool ZRRegexPatternMatcher::MatchRange(ZRExecContext& ctxt, ZRRange range)
{
    if ((m_options & kZRStringOptionNormalized) == 0)
        return Run(ctxt, m_sourceText.Get(), range);
    ZRAutoRef<ZRStringRef> piece;
    if (!ZRStringCopySubstring(m_sourceText.Get(), range, piece.Out())) {
        ZRErrorReset();
        return false;
    }
    return MatchWhole(ctxt, piece.Get());
}

bool ZRRegexPatternMatcher::MatchElement(ZRExecContext& ctxt, ZRNameRef key, bool keyMode)
{
    ZRAutoRef<ZRStringRef> subject;
    if (!ElementText(ctxt, key, keyMode, subject.Out()))
        return false;
    return MatchWhole(ctxt, subject.Get());
}

// --- "where" expressions.

ZRExpressionPatternMatcher::ZRExpressionPatternMatcher(ZRExpression* expression, ZRStringRef source,
                                                       ZRStringOptions options)
    : ZRPatternMatcher(nullptr, source, nullptr, options), m_expression(expression)
{
}

ZRExpressionPatternMatcher::ZRExpressionPatternMatcher(ZRExpression* expression, ZRArrayRef source,
                                                       ZRStringOptions options)
    : ZRPatternMatcher(nullptr, nullptr, source, options), m_expression(expression)
{
}

bool ZRExpressionPatternMatcher::Test(ZRExecContext& ctxt, ZRValueRef candidate)
{
    if (ZReachvariable == nullptr || !ZReachvariable->PutValue(ctxt, candidate, kZRPutInto)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusNormal);
        return false;
    }
    bool answer = false;
    bool evaluated;
    {
        ZRErrorSuppression suppressed;
        evaluated = ctxt.EvalExprAsBool(m_expression, 0, &answer);
    }
    if (!evaluated) {
        ctxt.SetStatus(kZRExecStatusNormal);
        return false;
    }
    return answer;
}

bool ZRExpressionPatternMatcher::MatchRange(ZRExecContext& ctxt, ZRRange range)
{
    ZRAutoRef<ZRStringRef> piece;
    if (!ZRStringCopySubstring(m_sourceText.Get(), range, piece.Out())) {
        ZRErrorReset();
        return false;
    }
    return Test(ctxt, piece.Get());
}

bool ZRExpressionPatternMatcher::MatchElement(ZRExecContext& ctxt, ZRNameRef key, bool keyMode)
{
    if (keyMode)
        return Test(ctxt, key);
    ZRValueRef element;
    if (!ZRLibraryArrayFetchValue(m_sourceArray.Get(), ctxt.GetKeysCaseSensitive(), key, &element))
        return false;
    return Test(ctxt, element);
}
