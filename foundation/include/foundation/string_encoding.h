// Conversions between strings and bytes in the text encodings the foundation knows. Decoding is
// total on malformed input: ill-formed UTF-8 (stray or truncated bytes, overlong forms, encoded
// surrogates, values above U+10FFFF) and UTF-32 units above U+10FFFF are dropped, and no decoder
// reads past the bytes it is given. Buffers handed out are made with the foundation's memory
// functions, hold one zero unit after the text, and are freed by the caller.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/types.h"

enum ZRStringEncoding : uint32_t {
    kZRStringEncodingASCII = 0,   // decoding takes the bytes as native characters
    kZRStringEncodingNative = 1,  // Windows-1252
    kZRStringEncodingUTF8 = 4,
    kZRStringEncodingUTF16LE = 5,
    kZRStringEncodingUTF16BE = 6,
    kZRStringEncodingUTF32LE = 7,
    kZRStringEncodingUTF32BE = 8,
    kZRStringEncodingUTF16 = 9,   // host order
    kZRStringEncodingUTF32 = 10,  // host order
};

extern "C" {

// Decodes count bytes into a new immutable string (native whenever every character has a native
// form); a count of 0 gives kZREmptyString whatever the encoding. An odd last byte of UTF-16 and a partial last unit of
// UTF-32 are ignored. False with no error pending for an unsupported encoding (2, 3, above 10),
// with out-of-memory pending when memory runs out. flag is not used.
bool ZRStringCreateWithBytes(const void* bytes, size_t count, ZRStringEncoding encoding, bool flag,
                             ZRStringRef* out);
// As ZRStringCreateWithBytes, then frees the caller's bytes on success; native and ASCII bytes
// become the string's own storage.
bool ZRStringCreateWithBytesAndRelease(void* bytes, size_t count, ZRStringEncoding encoding, bool flag,
                                       ZRStringRef* out);

// ZRStringCreateWithBytes over the data value's bytes. The AndRelease form then releases the
// caller's reference to data; on failure the caller keeps it.
bool ZRStringDecode(ZRDataRef data, ZRStringEncoding encoding, bool flag, ZRStringRef* out);
bool ZRStringDecodeAndRelease(ZRDataRef data, ZRStringEncoding encoding, bool flag, ZRStringRef* out);

// Encodes the text into a new buffer and its byte count. False with no error pending for an
// unsupported encoding or UTF-32 of a high surrogate followed by a non-surrogate. flag is not used.
bool ZRStringConvertToBytes(ZRStringRef string, ZRStringEncoding encoding, bool flag, void** outBytes,
                            size_t* outCount);
// ZRStringConvertToBytes into a new immutable data value that the caller releases (the buffer's
// zero after the text is not part of it). Fails as ZRStringConvertToBytes does, and with
// out-of-memory pending when the bytes would reach 4 GiB. The AndRelease form then releases the
// caller's reference to string; on failure the caller keeps it.
bool ZRStringEncode(ZRStringRef string, ZRStringEncoding encoding, bool flag, ZRDataRef* out);
bool ZRStringEncodeAndRelease(ZRStringRef string, ZRStringEncoding encoding, bool flag, ZRDataRef* out);
// Native characters with every byte from 0x80 up replaced by '?'.
bool ZRStringConvertToAscii(ZRStringRef string, char** outChars, uint32_t* outCount);
// Native characters; units without a native form become '?'.
bool ZRStringConvertToNative(ZRStringRef string, char** outChars, uint32_t* outCount);
// UTF-16 units.
bool ZRStringConvertToUnicode(ZRStringRef string, char16_t** outUnits, uint32_t* outCount);
// UTF-8. A surrogate pair is one code point; a lone surrogate is written as its own value.
bool ZRStringConvertToUTF8(ZRStringRef string, char** outBytes, size_t* outCount);
bool ZRStringConvertToUTF8String(ZRStringRef string, char** outBytes);
// One 32-bit unit per code point. A high surrogate followed by a unit other than a low surrogate
// fails with no error pending; a lone low surrogate or a final high surrogate is its own value.
bool ZRStringConvertToUTF32(ZRStringRef string, uint32_t** outUnits, uint32_t* outCount);
// As ZRStringConvertToNative and ZRStringConvertToUnicode, without the count.
bool ZRStringConvertToCString(ZRStringRef string, char** outChars);
bool ZRStringConvertToWString(ZRStringRef string, char16_t** outUnits);
// The text in the console's encoding (UTF-8 on this system); lone surrogates become U+FFFD.
bool ZRStringConvertToSysString(ZRStringRef string, char** outBytes, size_t* outCount);
// ZRStringConvertToNative and ZRStringConvertToCString of the NFC form of the text.
bool ZRStringNormalizeAndConvertToNative(ZRStringRef string, char** outChars, uint32_t* outCount);
bool ZRStringNormalizeAndConvertToCString(ZRStringRef string, char** outChars);

}  // extern "C"
