// The bodies of the filter functions: base64, gzip compression, the ISO-8859-1 and Mac OS Roman
// byte tables, URL form coding of native text and UTF-16 coding of text. Each takes the context
// first and the converted operand, and leaves a new value in *out for the caller to release; a
// failure is the context's status (with an error line where the code is given).
#pragma once
#include "foundation/types.h"

class ZRExecContext;

void ZRFiltersEvalBase64Encode(ZRExecContext& ctxt, ZRDataRef data, ZRStringRef* out);
// Characters outside the alphabet are skipped.
void ZRFiltersEvalBase64Decode(ZRExecContext& ctxt, ZRStringRef text, ZRDataRef* out);
// A gzip member holding the data; error 115 when it cannot be made.
void ZRFiltersEvalCompress(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out);
// Error 141 when the data is no gzip member, 142 when it is damaged.
void ZRFiltersEvalDecompress(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out);
// Each byte through the ISO-8859-1 to Mac OS Roman table, or back.
void ZRFiltersEvalIsoToMac(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out);
void ZRFiltersEvalMacToIso(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out);
// URL form coding over the text's native (Windows-1252) bytes.
void ZRFiltersEvalURLEncode(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out);
void ZRFiltersEvalURLDecode(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out);
// The text as UTF-16 in host order, and back.
void ZRFiltersEvalUniEncode(ZRExecContext& ctxt, ZRStringRef text, ZRDataRef* out);
void ZRFiltersEvalUniDecode(ZRExecContext& ctxt, ZRDataRef data, ZRStringRef* out);
// The data taken as text in the named language's charset, as UTF-16 data in host order; and
// UTF-16 data as bytes of the charset (system/text_convert.h: each language's ANSI code page,
// "unicode" UTF-16, "utf8" UTF-8; a name that is no charset means ANSI).
void ZRFiltersEvalUniEncodeLanguage(ZRExecContext& ctxt, ZRDataRef data, ZRNameRef language, ZRDataRef* out);
void ZRFiltersEvalUniDecodeLanguage(ZRExecContext& ctxt, ZRDataRef data, ZRNameRef language, ZRDataRef* out);
