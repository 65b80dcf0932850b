// The sort machinery of the "sort" command: a list sort of values (the pieces of a container)
// and a keyed sort of entries (cards, objects, field lines). Keys are computed once per element,
// before any comparison; both are stable top-down merge sorts, so equal keys keep their input
// order ascending and descending. Keys that cannot be computed sort first ascending: the lowest
// double for numbers and dates, the empty text or data otherwise.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
class ZRExpression;

enum ZRSortType : uint32_t {
    kZRSortText = 7,
    kZRSortBinary = 8,
    kZRSortNumeric = 9,
    kZRSortInternational = 10,
    kZRSortDateTime = 11,
};
enum ZRSortDirection : uint32_t {
    kZRSortAscending = 12,
    kZRSortDescending = 13,
};

struct ZRSortEntry {
    ZRValueRef key;  // owned by the sort's caller
    void* payload;
};

// Fills out (room for count) with new references to the values in sorted order. With a "by"
// expression each key is that expression evaluated with "each" set to the value (the value itself
// when the evaluation fails). False, leaving out unset, for an unknown sort type; false with the
// status 0 when memory runs out.
bool ZRStringsSortValues(ZRExecContext& ctxt, const ZRValueRef* values, uint32_t count, ZRExpression* by,
                         uint32_t type, uint32_t direction, ZRValueRef* out);
// Appends the key of element (or of the "by" expression over it; nothing when that fails) at
// entries[count] and increments count.
void ZRStringsComputeSortKey(ZRExecContext& ctxt, ZRSortEntry* entries, uint32_t& count, uint32_t type,
                             ZRValueRef element, ZRExpression* by);
// Sorts entries in place (key and payload move together).
void ZRStringsSortEntries(ZRSortEntry* entries, uint32_t count, uint32_t direction, uint32_t type,
                          ZRStringOptions options);

// The text split at every occurrence of the separator (exact code-unit comparison): n occurrences
// give n + 1 pieces, empty ones included. *out is a new array of count new strings, freed with
// ZRStringsFreeSplit.
bool ZRStringsSplitAtString(ZRStringRef text, ZRStringRef separator, ZRStringRef** out, uint32_t* count);
void ZRStringsFreeSplit(ZRStringRef* pieces, uint32_t count);

// The lines (items for chunk type 64) of text sorted and joined again. For lines, a trailing
// delimiter stays at the end, out of the sort. False with the status 0 when the delimiter is
// empty, the sort type is unknown or memory runs out.
bool ZRInterfaceSortDelimitedText(ZRExecContext& ctxt, ZRStringRef text, uint32_t chunkType, uint32_t direction,
                                  uint32_t type, ZRExpression* by, ZRStringRef* out);
