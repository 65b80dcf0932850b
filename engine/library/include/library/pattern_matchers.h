// The matchers of the "filter" command: each tests one piece of a text (a line or an item, by
// range) or one element of an array (by key) against a wildcard pattern, a regular expression or
// a "where" expression evaluated with "each" set to the candidate. A matcher lives for one filter
// command and holds its own references to the pattern and the source.
#pragma once
#include <cstdint>

#include "foundation/auto_ref.h"
#include "foundation/types.h"

class ZRExecContext;
class ZRExpression;
struct ZRRegexMatch;

class ZRPatternMatcher {
public:
    ZRPatternMatcher(const ZRPatternMatcher&) = delete;
    ZRPatternMatcher& operator=(const ZRPatternMatcher&) = delete;
    virtual ~ZRPatternMatcher();

    // Prepares the pattern; false when it cannot be used (a regular expression that does not
    // compile: ZRRegexCopyLastError tells why).
    virtual bool Compile() = 0;
    // Whether the element of the source array under key matches; in key mode the key itself is
    // the candidate. A missing element, or one without text, does not match.
    virtual bool MatchElement(ZRExecContext& ctxt, ZRNameRef key, bool keyMode) = 0;
    // Whether the range (code units) of the source text matches.
    virtual bool MatchRange(ZRExecContext& ctxt, ZRRange range) = 0;

protected:
    // Either source may be null; pattern may be null (the expression matcher).
    ZRPatternMatcher(ZRStringRef pattern, ZRStringRef sourceText, ZRArrayRef sourceArray, ZRStringOptions options);
    // The text of an element, or of the key in key mode; false when it has none.
    bool ElementText(ZRExecContext& ctxt, ZRNameRef key, bool keyMode, ZRStringRef* out);

    ZRAutoRef<ZRStringRef> m_pattern;
    ZRAutoRef<ZRStringRef> m_sourceText;
    ZRAutoRef<ZRArrayRef> m_sourceArray;
    ZRStringOptions m_options;
};

class ZRWildcardPatternMatcher final : public ZRPatternMatcher {
public:
    ZRWildcardPatternMatcher(ZRStringRef pattern, ZRStringRef source, ZRStringOptions options);
    ZRWildcardPatternMatcher(ZRStringRef pattern, ZRArrayRef source, ZRStringOptions options);
    bool Compile() override { return true; }
    bool MatchElement(ZRExecContext& ctxt, ZRNameRef key, bool keyMode) override;
    bool MatchRange(ZRExecContext& ctxt, ZRRange range) override;

private:
    bool m_native = false;  // pattern and source text are both native
};

class ZRRegexPatternMatcher final : public ZRPatternMatcher {
public:
    // Under the normalised options the pattern is replaced by its NFC form.
    ZRRegexPatternMatcher(ZRStringRef pattern, ZRStringRef source, ZRStringOptions options);
    ZRRegexPatternMatcher(ZRStringRef pattern, ZRArrayRef source, ZRStringOptions options);
    ~ZRRegexPatternMatcher() override;
    bool Compile() override;
    bool MatchElement(ZRExecContext& ctxt, ZRNameRef key, bool keyMode) override;
    bool MatchRange(ZRExecContext& ctxt, ZRRange range) override;

private:
    void NormalisePattern();
    bool MatchWhole(ZRExecContext& ctxt, ZRStringRef subject);
    // Runs the pattern over range of subject; a run that cannot reach an answer raises 301.
    bool Run(ZRExecContext& ctxt, ZRStringRef subject, ZRRange range);

    ZRRegexMatch* m_match = nullptr;  // owned
};

class ZRExpressionPatternMatcher final : public ZRPatternMatcher {
public:
    // The expression is borrowed from the statement.
    ZRExpressionPatternMatcher(ZRExpression* expression, ZRStringRef source, ZRStringOptions options);
    ZRExpressionPatternMatcher(ZRExpression* expression, ZRArrayRef source, ZRStringOptions options);
    bool Compile() override { return true; }
    bool MatchElement(ZRExecContext& ctxt, ZRNameRef key, bool keyMode) override;
    bool MatchRange(ZRExecContext& ctxt, ZRRange range) override;

private:
    // Puts the candidate into "each" and evaluates the expression with errors suppressed; an
    // evaluation that fails is no match and leaves the status normal.
    bool Test(ZRExecContext& ctxt, ZRValueRef candidate);

    ZRExpression* m_expression;
};

// The wildcard match of native text: '*' any run, '?' one character, '[...]' a set ('!' first
// negates it, ']' first is a member, '-' between members a range). Caseless comparison folds
// through the native case table, set members and range bounds as well as the text. Bounded by the
// lengths given, iterative.
bool ZRNativeWildcardMatch(const char* text, uint32_t textLength, const char* pattern, uint32_t patternLength,
                           bool caseSensitive);
