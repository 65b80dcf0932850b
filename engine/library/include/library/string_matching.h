// The bodies of the pattern functions "matchText", "matchChunk" and "replaceText" (regular
// expressions, always case-sensitive), of the "replace" command (plain text under the context's
// string options) and of the text "filter" (the lines or items of a text kept or dropped by a
// wildcard, a regular expression or a "where" expression). A pattern that does not compile
// raises 301 (matchText, matchChunk, the regex filter) or 501 (replaceText).
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
class ZRExpression;
class ZRPatternMatcher;

// r: whether the pattern matches anywhere in text. results[i] (i from 0) receives a new reference
// to the text of group i + 1; after group 49 the numbering wraps to the whole match. A group that
// did not take part, and every value when there is no match, is the empty string.
void ZRStringsEvalMatchText(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef pattern, ZRValueRef* results,
                            uint32_t count, bool& r);
// As ZRStringsEvalMatchText, but the values come in pairs per group: the character positions
// (from 1) of the group's first and last characters. An odd count leaves the last value empty.
void ZRStringsEvalMatchChunk(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef pattern, ZRValueRef* results,
                             uint32_t count, bool& r);
// Every match of the pattern replaced by replacement, taken literally; stops at an empty match,
// and after the first replacement when the pattern begins with "^". *out is a new string.
void ZRStringsEvalReplaceText(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef pattern, ZRStringRef replacement,
                              ZRStringRef* out);
// Replaces every occurrence of old by with in the mutable container; fails (status 0) when that
// fails.
void ZRStringsExecReplace(ZRExecContext& ctxt, ZRStringRef old, ZRStringRef with, ZRStringRef container);

// The filter of a text's lines (items when items is set): every piece between delimiters found
// under the string options, an empty piece after a trailing delimiter included, is kept when the
// matcher's answer differs from without. *out is a new string: the kept pieces joined by the
// delimiter.
void ZRStringsExecFilterWildcard(ZRExecContext& ctxt, ZRStringRef source, bool without, bool items,
                                 ZRStringRef pattern, ZRStringRef* out);
void ZRStringsExecFilterRegex(ZRExecContext& ctxt, ZRStringRef source, bool without, bool items,
                              ZRStringRef pattern, ZRStringRef* out);
void ZRStringsExecFilterExpression(ZRExecContext& ctxt, ZRStringRef source, bool without, bool items,
                                   ZRExpression* condition, ZRStringRef* out);
