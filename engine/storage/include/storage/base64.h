// Base64 of the standard alphabet: encoding writes a line feed after every 72 characters (also
// after the last group when it completes a line); decoding skips every character outside the
// alphabet and stops after the first group that holds padding, so it never fails on its input.
#pragma once
#include "foundation/types.h"

// The base64 text of the data's bytes, a new native string in *out. False with out-of-memory
// pending when memory runs out (or the text would reach 4 GiB).
bool ZRBase64Encode(ZRDataRef data, ZRStringRef* out);
// The bytes the string's native text encodes, a new data value in *out. False only with
// out-of-memory pending.
bool ZRBase64Decode(ZRStringRef string, ZRDataRef* out);
