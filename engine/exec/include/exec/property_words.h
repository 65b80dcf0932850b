// The words of enumerated and set properties: a value's word, a set's words joined by commas,
// and back. Reading a word is forgiving (any case and normalisation) but refuses read-only
// words; reading a set is exact and ignores words it does not know. Parsing lives on the context
// (ZRExecContext::ParseEnumValue, ParseSetValue) since it raises script errors.
#pragma once
#include <cstdint>

struct ZRExecValue;
struct ZRPropertyEnumDescriptor;

// The word of the first element with value, read-only ones included, as a string in *out (which
// must hold nothing owned). False when no element has the value (nothing written), or with
// out-of-memory pending (check ZRErrorIsPending).
bool ZRExecFormatEnumValue(const ZRPropertyEnumDescriptor& descriptor, uint32_t value, ZRExecValue& out);
// The words of the elements whose bits are set, in element order, joined by ",". False only with
// out-of-memory pending.
bool ZRExecFormatSetValue(const ZRPropertyEnumDescriptor& descriptor, uint32_t bits, ZRExecValue& out);
