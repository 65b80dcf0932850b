// The bodies of the text operators: joining ("&", "&&"), containment ("contains", "is in"),
// "begins with", "ends with", membership among the chunks of a text, and "is an ascii string".
// Searches follow the context's string options.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// *out is a new string (or data) the caller releases. Out-of-memory fails silently.
void ZRStringsEvalConcatenate(ZRExecContext& ctxt, ZRStringRef left, ZRStringRef right, ZRStringRef* out);
void ZRStringsEvalConcatenateWithSpace(ZRExecContext& ctxt, ZRStringRef left, ZRStringRef right, ZRStringRef* out);
void ZRStringsEvalConcatenateData(ZRExecContext& ctxt, ZRDataRef left, ZRDataRef right, ZRDataRef* out);

// Whether part occurs in whole under the string options, the occurrence starting and ending
// between characters (grapheme clusters); an empty part never does.
void ZRStringsEvalContains(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r);
void ZRStringsEvalDoesNotContain(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r);
void ZRStringsEvalBeginsWith(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r);
void ZRStringsEvalEndsWith(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r);

// Whether needle equals one of the chunks of text. chunkType is a plural chunk word's code: 61
// lines, 62 paragraphs, 63 sentences, 64 items, 65 words, 66 truewords, 67 tokens, 68
// characters, 69 codepoints, 70 codeunits; lines and items split at the context's delimiters.
// Any other code is false for both forms.
void ZRStringsEvalIsAmongChunks(ZRExecContext& ctxt, ZRStringRef needle, ZRStringRef text, uint32_t chunkType,
                                bool& r);
void ZRStringsEvalIsNotAmongChunks(ZRExecContext& ctxt, ZRStringRef needle, ZRStringRef text, uint32_t chunkType,
                                   bool& r);
// Whether the bytes of needle occur together in the data; an empty needle never does.
void ZRStringsEvalIsAmongBytes(ZRExecContext& ctxt, ZRDataRef needle, ZRDataRef data, bool& r);
void ZRStringsEvalIsNotAmongBytes(ZRExecContext& ctxt, ZRDataRef needle, ZRDataRef data, bool& r);

// Whether the value's text is not empty and every character of it is a native one below 128; an
// array never is.
void ZRStringsEvalIsAscii(ZRExecContext& ctxt, ZRValueRef value, bool& r);
