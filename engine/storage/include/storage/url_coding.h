// URL form coding of text. Encoding keeps ASCII letters, digits and "*-._", writes a space as "+",
// a line feed as "%0D%0A" and every other byte as "%" and two upper-case hexadecimal digits.
// Decoding undoes it: "%" and two characters give a byte (a character that is no hexadecimal
// digit counts as 0; a decoded carriage return is dropped), "+" a space, a carriage return (with
// a line feed after it) one line feed; a "%" with fewer than two characters after it stays as it
// is. The bytes are the text's native (Windows-1252) bytes or its UTF-8, as the caller asks.
#pragma once
#include "foundation/types.h"

// The coded text, a new native string in *out. False only with out-of-memory pending.
bool ZRFiltersURLEncodeBytes(ZRStringRef string, bool native, ZRStringRef* out);
// The decoded text, a new string in *out. False only with out-of-memory pending.
bool ZRFiltersURLDecodeBytes(ZRStringRef string, bool native, ZRStringRef* out);

// The forms over UTF-8 that the engine uses for URL data.
inline bool ZRURLEncode(ZRStringRef string, ZRStringRef* out)
{
    return ZRFiltersURLEncodeBytes(string, false, out);
}
inline bool ZRURLDecode(ZRStringRef string, ZRStringRef* out)
{
    return ZRFiltersURLDecodeBytes(string, false, out);
}
