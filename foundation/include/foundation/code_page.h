// Text in the Windows code pages, by their Windows numbers: the ANSI pages 874, 932, 936, 949, 950
// and 1250-1258, Mac OS Roman (10000), ISO-8859-1 (28591) and UTF-8 (65001). Conversion runs
// through ICU's converters; a byte sequence the code page does not define decodes to U+FFFD, and a
// character the code page lacks encodes as "?", as the system's own converters do by default.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// True when the code page is one of the above and its converter can be opened.
bool ZRCodePageIsKnown(uint32_t codePage);

// Decodes the data value's bytes from the code page into a new string. False with no error pending
// for a code page that is not known; with out-of-memory pending when memory runs out.
bool ZRCodePageDecode(ZRDataRef data, uint32_t codePage, ZRStringRef* out);
// Encodes the text into a new data value of the code page's bytes. Fails as ZRCodePageDecode does.
bool ZRCodePageEncode(ZRStringRef text, uint32_t codePage, ZRDataRef* out);

}  // extern "C"
