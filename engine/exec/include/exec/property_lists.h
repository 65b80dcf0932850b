// The text forms of list-valued properties: strings, integers, reals and points joined by one
// delimiter character (a line feed or a comma), and read back from such text. The separator
// point (both coordinates -32768) is an empty line. Arrays are blocks from the foundation's
// memory functions, which the caller frees with ZRMemoryDeallocate (releasing the strings first).
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/rectangle.h"

// Joins the texts of count items with delimiter; no items give the empty string. Integers read as
// "%d", reals as "%f", points as "%d,%d". On success *out holds a new reference; false with
// out-of-memory pending.
bool ZRExecFormatStringList(uint32_t count, const ZRStringRef* items, char delimiter, ZRStringRef* out);
bool ZRExecFormatIntegerList(uint32_t count, const int32_t* items, char delimiter, ZRStringRef* out);
bool ZRExecFormatRealList(uint32_t count, const double* items, char delimiter, ZRStringRef* out);
bool ZRExecFormatPointList(uint32_t count, const ZRPoint* items, char delimiter, ZRStringRef* out);

// How reading a list ended.
enum class ZRExecListParse : uint8_t {
    kParsed,
    kBadItem,      // an item is no number; nothing is written
    kOutOfMemory,  // out-of-memory is pending; nothing is written
};

// Cuts text at each delimiter; the empty text gives no items. For strings a delimiter at the very
// end gives a last, empty item; for the others it does not. Integers are whole 32-bit integers,
// reals numbers without octal; an empty item gives 0, or the separator point. On kParsed *count
// and *items hold the list (null items for none).
ZRExecListParse ZRExecParseStringList(ZRStringRef text, char delimiter, uint32_t* count, ZRStringRef** items);
ZRExecListParse ZRExecParseIntegerList(ZRStringRef text, char delimiter, uint32_t* count, int32_t** items);
ZRExecListParse ZRExecParseRealList(ZRStringRef text, char delimiter, uint32_t* count, double** items);
