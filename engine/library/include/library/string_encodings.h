// Text encodings by name, the conversions of "textEncode" and "textDecode", "normalizeText" and
// the Unicode character properties of "codepointProperty".
#pragma once
#include <cstdint>

#include "foundation/string_encoding.h"
#include "foundation/types.h"

class ZRExecContext;

// The encoding a name stands for. The name is reduced to its ASCII letters (lowered) and digits,
// a "0" kept only after another kept digit, so "UTF-8", "utf 8" and "Utf8" all name UTF-8. False
// when the reduced name is none of the twelve known ones.
bool ZRStringsLookupTextEncoding(ZRStringRef name, ZRStringEncoding* out);
// Decode and encode in an encoding that ZRStringsLookupTextEncoding gave, ISO-8859-1 and Mac Roman
// through their code pages. The result is new and the caller's. False as ZRStringDecode and
// ZRStringEncode are (out-of-memory pending when memory runs out).
bool ZRStringsDecodeText(ZRDataRef data, ZRStringEncoding encoding, ZRStringRef* out);
bool ZRStringsEncodeText(ZRStringRef text, ZRStringEncoding encoding, ZRDataRef* out);
// Whether decoding the data keeps every byte: ill-formed UTF-8, a partial last UTF-16 or UTF-32
// unit and UTF-32 units past U+10FFFF are dropped by the decoder, which for a script asking for
// text is a failed conversion.
bool ZRStringsDecodesWhole(ZRDataRef data, ZRStringEncoding encoding);
// Whether the text holds a surrogate that is not half of a pair, which UTF-8 cannot carry.
bool ZRStringsHasLoneSurrogate(ZRStringRef text);

// ISO-8859-1 and Mac Roman go through their code pages (foundation/code_page.h): a character
// they lack encodes as "?".
// *out is the decoded string; 833 for an unknown encoding, 834 when the conversion fails.
void ZRStringsEvalTextDecode(ZRExecContext& ctxt, ZRStringRef encoding, ZRDataRef data, ZRStringRef* out);
// *out is the encoded data; 836 for an unknown encoding, 837 when the conversion fails.
void ZRStringsEvalTextEncode(ZRExecContext& ctxt, ZRStringRef encoding, ZRStringRef text, ZRDataRef* out);
// The text in the form "NFC", "NFD", "NFKC" or "NFKD" (any case); 838 for another form.
void ZRStringsEvalNormalizeText(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef form, ZRStringRef* out);
// The property of the one code point of text: "true"/"false", a value's long name, a number, a
// one-character text or a text. 840 unless text is exactly one code point; 841 for an unknown
// property name (compared caselessly, "_" read as a space).
void ZRStringsEvalCodepointProperty(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef property, ZRValueRef* out);
