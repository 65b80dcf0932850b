// The string library's UTF-8 codec. Decoding accepts only well-formed sequences (no overlong
// forms, no encoded surrogates, nothing above U+10FFFF); every byte that does not start one is
// skipped and gives nothing. No function reads past the count it is given. Encoding writes a
// valid surrogate pair as one code point and any other unit as the code point of its value.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes UTF-8 to UTF-16 units. With out null it only measures; otherwise it stops before a
// unit or pair that does not fit in capacityBytes. Returns the output size in bytes.
size_t ZRUTF8Decode(const uint8_t* bytes, size_t count, char16_t* out, size_t capacityBytes);
// Decodes UTF-8 as ZRUTF8Decode does, except that each byte that does not start a well-formed
// sequence (always 0x80 or above) becomes the lone low surrogate kZRUTF8ByteEscapeBase + byte
// instead of being skipped, so that any bytes map to text without loss. out has room for count
// units; returns the number of units written.
constexpr char16_t kZRUTF8ByteEscapeBase = 0xDC00;
size_t ZRUTF8DecodeEscapingBytes(const uint8_t* bytes, size_t count, char16_t* out);
// Decodes UTF-8 to native characters into out (room for count bytes). False, at the first code
// point without a native form, when the text is not native; else true with *outCount.
bool ZRUTF8DecodeToNative(const uint8_t* bytes, size_t count, char* out, size_t* outCount);
// Encodes inputBytes / 2 UTF-16 units. Capacity 0 only measures; otherwise it stops before a
// sequence that does not fit. Returns the number of bytes.
size_t ZRUTF8Encode(const char16_t* units, size_t inputBytes, char* out, size_t capacity);
// Encodes native characters; with out null it only measures. Returns the number of bytes.
size_t ZRUTF8EncodeNative(const char* chars, size_t count, char* out);
