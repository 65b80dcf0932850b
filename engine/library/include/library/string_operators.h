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

// Whether part occurs in whole.
void ZRStringsEvalContains(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r);
void ZRStringsEvalDoesNotContain(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r);
void ZRStringsEvalBeginsWith(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r);
void ZRStringsEvalEndsWith(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r);

// Whether needle equals one of the chunks of text. chunkType is a plural chunk word's code: 61
// lines, 62 paragraphs, 63 sentences, 64 items, 65 words, 66 truewords, 69 codepoints, 70
// codeunits; lines and items split at the context's delimiters. Any other code (tokens among
// them) is false for both forms.
void ZRStringsEvalIsAmongChunks(ZRExecContext& ctxt, ZRStringRef needle, ZRStringRef text, uint32_t chunkType,
                                bool& r);
void ZRStringsEvalIsNotAmongChunks(ZRExecContext& ctxt, ZRStringRef needle, ZRStringRef text, uint32_t chunkType,
                                   bool& r);
// Whether the byte occurs in the data: needle must be one byte.
void ZRStringsEvalIsAmongBytes(ZRExecContext& ctxt, ZRDataRef needle, ZRDataRef data, bool& r);
void ZRStringsEvalIsNotAmongBytes(ZRExecContext& ctxt, ZRDataRef needle, ZRDataRef data, bool& r);

// Whether every code unit of the value's text is below 128.
void ZRStringsEvalIsAscii(ZRExecContext& ctxt, ZRValueRef value, bool& r);
