// Typed primitives on I/O handles: fixed-width integers, floats, compact unsigned integers,
// colours, counted strings, strings and names, in the encodings stack files and pickles use.
// Integers are swapped while ZRswapbytes (runtime/engine.h) is set, as it is from engine start-up
// on outside a little-endian reader's own reads, so files hold them big-endian; floats are the host's raw bytes. Text bytes pass the
// stack-security block reader and writer; prefixes and terminators do not. Every primitive returns
// a ZRIOStatus; a reader sets its out value only on success and frees what it made on failure.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/color.h"
#include "storage/io_handle.h"

// Native text read with translation asked for is mapped through the charset table while set.
extern bool ZRtranslatecharset;

ZRIOStatus ZRIOReadUInt8(uint8_t* out, ZRIOHandle* handle);
ZRIOStatus ZRIOReadInt8(int8_t* out, ZRIOHandle* handle);
ZRIOStatus ZRIOReadUInt16(uint16_t* out, ZRIOHandle* handle);
ZRIOStatus ZRIOReadInt16(int16_t* out, ZRIOHandle* handle);
ZRIOStatus ZRIOReadUInt32(uint32_t* out, ZRIOHandle* handle);
ZRIOStatus ZRIOReadInt32(int32_t* out, ZRIOHandle* handle);
ZRIOStatus ZRIOWriteUInt8(uint8_t value, ZRIOHandle* handle);
ZRIOStatus ZRIOWriteInt8(int8_t value, ZRIOHandle* handle);
ZRIOStatus ZRIOWriteUInt16(uint16_t value, ZRIOHandle* handle);
ZRIOStatus ZRIOWriteInt16(int16_t value, ZRIOHandle* handle);
ZRIOStatus ZRIOWriteUInt32(uint32_t value, ZRIOHandle* handle);
ZRIOStatus ZRIOWriteInt32(int32_t value, ZRIOHandle* handle);

ZRIOStatus ZRIOReadFloat32(float* out, ZRIOHandle* handle);
ZRIOStatus ZRIOReadFloat64(double* out, ZRIOHandle* handle);
ZRIOStatus ZRIOWriteFloat32(float value, ZRIOHandle* handle);
ZRIOStatus ZRIOWriteFloat64(double value, ZRIOHandle* handle);

// Up to 0x3FFF one 16-bit word; above, (value & 0x7FFF) | 0x8000 and then value >> 15. Values
// needing more than 31 bits do not fit and are an error.
ZRIOStatus ZRIOReadCompactUInt(uint32_t* out, ZRIOHandle* handle);
ZRIOStatus ZRIOWriteCompactUInt(uint32_t value, ZRIOHandle* handle);

ZRIOStatus ZRIOReadColor(ZRColor* out, ZRIOHandle* handle);
ZRIOStatus ZRIOWriteColor(const ZRColor& color, ZRIOHandle* handle);

// A counted string: a prefix of prefixSize bytes (1, 2 or 4; any other size reads nothing and
// counts 0) holding the byte count, the terminator included when terminated, then the bytes. A
// count of 0 gives a null buffer. *outBuffer (foundation memory, zero-terminated) is the
// caller's; *outLength excludes the terminator. A count beyond the bytes left is an error before
// anything is allocated.
ZRIOStatus ZRIOReadCStringWithLength(char** outBuffer, uint32_t* outLength, ZRIOHandle* handle,
                                     uint32_t prefixSize, bool terminated, bool translate);
// Writes length chars as a counted string; a 1-byte prefix caps the text at 254 bytes (255
// unterminated), a 2-byte prefix at 65534; any other prefix size writes nothing.
ZRIOStatus ZRIOWriteCountedString(const char* chars, uint32_t length, ZRIOHandle* handle, uint32_t prefixSize,
                                  bool terminated);

// Terminated counted strings of native text; *out (null for the empty string) is the caller's.
ZRIOStatus ZRIOReadCString(char** out, ZRIOHandle* handle, uint32_t prefixSize);
ZRIOStatus ZRIOReadCStringUntranslated(char** out, ZRIOHandle* handle, uint32_t prefixSize);
ZRIOStatus ZRIOSkipCString(ZRIOHandle* handle, uint32_t prefixSize);
// Null writes the empty string.
ZRIOStatus ZRIOWriteCString(const char* text, ZRIOHandle* handle, uint32_t prefixSize);

// A terminated counted string of UTF-8 bytes, never translated; the text ends at the first zero.
ZRIOStatus ZRIOReadUTF8CString(ZRStringRef* out, ZRIOHandle* handle, uint32_t prefixSize);
ZRIOStatus ZRIOWriteUTF8CString(ZRStringRef string, ZRIOHandle* handle, uint32_t prefixSize);

// With unicode: a compact byte count and that many UTF-8 bytes. Without: a terminated counted
// string of native text (translated on read). Names go through their strings.
ZRIOStatus ZRIOReadString(ZRStringRef* out, ZRIOHandle* handle, bool unicode, uint32_t prefixSize);
ZRIOStatus ZRIOWriteString(ZRStringRef string, ZRIOHandle* handle, bool unicode, uint32_t prefixSize);
ZRIOStatus ZRIOReadName(ZRNameRef* out, ZRIOHandle* handle, bool unicode, uint32_t prefixSize);
ZRIOStatus ZRIOWriteName(ZRNameRef name, ZRIOHandle* handle, bool unicode, uint32_t prefixSize);

// A terminated counted string whose bytes are UTF-16 big-endian with unicode (not translated),
// else native text (translated on read).
ZRIOStatus ZRIOReadLegacyString(ZRStringRef* out, ZRIOHandle* handle, bool unicode, uint32_t prefixSize);
ZRIOStatus ZRIOWriteLegacyString(ZRStringRef string, ZRIOHandle* handle, bool unicode, uint32_t prefixSize);
ZRIOStatus ZRIOReadLegacyName(ZRNameRef* out, ZRIOHandle* handle, bool unicode, uint32_t prefixSize);
ZRIOStatus ZRIOWriteLegacyName(ZRNameRef name, ZRIOHandle* handle, bool unicode, uint32_t prefixSize);
