// The bodies of the script functions over single characters and case: case mapping, characters
// to numbers and back (native, Unicode code points, bytes, and the "useUnicode" two-byte form),
// the length in characters and the writing direction. A body that fails without a number of its
// own sets the context's status to 0; the calling node then records its error.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// *out is a new string: the text mapped to lower (upper) case.
void ZRStringsEvalLower(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out);
void ZRStringsEvalUpper(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out);
// With "useUnicode": two bytes of data, the low 16 bits little-endian; else the native character
// of the low 8 bits.
void ZRStringsEvalNumToChar(ZRExecContext& ctxt, uint32_t code, ZRValueRef* out);
// The native character of code; "?" above 255.
void ZRStringsEvalNumToNativeChar(ZRExecContext& ctxt, uint32_t code, ZRStringRef* out);
// One code unit, a surrogate pair up to U+10FFFF, U+FFFD above.
void ZRStringsEvalNumToCodepoint(ZRExecContext& ctxt, uint32_t code, ZRStringRef* out);
// The value taken as bytes: empty for none; with "useUnicode" the first two bytes little-endian
// (4294967295 when there is only one); else the first byte.
void ZRStringsEvalCharToNum(ZRExecContext& ctxt, ZRValueRef value, ZRValueRef* out);
// 0 for the empty text; the native code of one character; fails for more.
void ZRStringsEvalNativeCharToNum(ZRExecContext& ctxt, ZRStringRef text, uint32_t& r);
// 0 for the empty text; the code point of one code unit or one valid surrogate pair; fails
// otherwise.
void ZRStringsEvalCodepointToNum(ZRExecContext& ctxt, ZRStringRef text, uint32_t& r);
// One byte: the low 8 bits.
void ZRStringsEvalNumToByte(ZRExecContext& ctxt, int32_t code, ZRDataRef* out);
// 0 for the empty text; the value of its one byte; error 667 for more than one.
void ZRStringsEvalByteToNum(ZRExecContext& ctxt, ZRStringRef bytes, int32_t& r);
// The number of characters (grapheme clusters).
void ZRStringsEvalLength(ZRExecContext& ctxt, ZRStringRef text, int32_t& r);
// "ltr" or "rtl".
void ZRStringsEvalBidiDirection(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out);
