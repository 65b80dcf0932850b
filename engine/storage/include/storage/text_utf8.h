// UTF-8 over raw buffers, for byte formats that hold UTF-16 text. Decoding skips what is not
// well-formed UTF-8 (stray and truncated bytes, overlong forms, encoded surrogates, values above
// U+10FFFF), one byte at a time; encoding writes a lone surrogate as a code point of its own.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes count bytes into UTF-16 units at out, stopping before a unit or pair that would not fit
// in capacity bytes; a null out or zero capacity only measures. Returns the UTF-16 size in bytes.
size_t ZRTextDecodeUTF8(const uint8_t* bytes, size_t count, char16_t* out, size_t capacity);
// True when the count bytes hold at least one character beyond ASCII and are well-formed UTF-8
// throughout: text in a single-byte encoding almost never is.
bool ZRTextLooksLikeUTF8(const uint8_t* bytes, size_t count);
// Encodes the UTF-16 units of size bytes as UTF-8 at out, stopping before a sequence that would
// not fit in capacity bytes; zero capacity only measures. Returns the UTF-8 byte count.
size_t ZRTextEncodeUTF8(const char16_t* units, size_t size, uint8_t* out, size_t capacity);
