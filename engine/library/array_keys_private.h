// Caseless key lookups for the array bodies. An array made while caseSensitive was true, or by
// split, may hold keys that differ only in case; they stay distinct elements. A caseless lookup of
// a key the array holds as it is written finds that element, not another spelling of it.
#pragma once
#include "foundation/array.h"

// The value under key, written exactly as given when the array holds it so, else (caseless) under
// any spelling. *exact says which; store back with it as the case flag to reach the same element.
inline bool ZRLibraryArrayFetchValue(ZRArrayRef array, bool caseSensitive, ZRNameRef key, ZRValueRef* out,
                                     bool* exact = nullptr)
{
    const bool found = ZRArrayFetchValue(array, true, key, out);
    if (exact != nullptr)
        *exact = found || caseSensitive;
    return found || (!caseSensitive && ZRArrayFetchValue(array, false, key, out));
}
