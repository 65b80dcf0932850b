// binaryEncode and binaryDecode: values packed into bytes and unpacked from them by a format of
// one-letter conversions, each with an optional "{encoding}" (for "u" and "U") and a repeat count
// (digits, "*" for all, or nothing for 1). Multi-byte numbers are little-endian for the host-order
// letters and big-endian for "n", "m", "N", "M". Counts are checked against the bytes that are
// there: nothing is read past the data.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// The packed bytes, a new data value in *out; each item takes the next of the count values
// (borrowed). Error 49 for an unknown letter or a value that does not convert (the value is the
// hint), 50 when the values run out; an invalid item fails with no error line.
void ZRFiltersEvalBinaryEncode(ZRExecContext& ctxt, ZRStringRef format, const ZRValueRef* values, uint32_t count,
                               ZRDataRef* out);
// Unpacks data into slots: slots[k] receives a new reference, or stays null when the item stored
// nothing. *converted is the number of items and values converted. Error 47 without data (null)
// or when a repeated number has no slot left, 45 when an item has no slot, 46 for an unknown letter.
void ZRFiltersEvalBinaryDecode(ZRExecContext& ctxt, ZRStringRef format, ZRDataRef data, ZRValueRef* slots,
                               uint32_t slotCount, uint32_t* converted);
