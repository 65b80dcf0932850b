// Names: interned strings used as identifiers (array keys, record fields, handler, property and
// type names). There is at most one name for each exact text, so case-sensitive equality is
// identity; names equal without regard to case and normalisation form a class whose first member
// is its search key, so caseless equality is one pointer comparison.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// Names of "", "true" and "false", made at start-up and held for the whole run.
extern ZRNameRef kZREmptyName;
extern ZRNameRef kZRTrueName;
extern ZRNameRef kZRFalseName;

// Each creator gives *out one reference the caller releases; false means out-of-memory is pending.

// The name for exactly this string's text, found or made (a mutable string is copied).
bool ZRNameCreate(ZRStringRef string, ZRNameRef* out);
// As ZRNameCreate; on success releases the caller's string.
bool ZRNameCreateAndRelease(ZRStringRef string, ZRNameRef* out);
// The name for count UTF-16 units.
bool ZRNameCreateWithChars(const char16_t* chars, uint32_t count, ZRNameRef* out);
// The name for count native characters.
bool ZRNameCreateWithNativeChars(const char* chars, uint32_t count, ZRNameRef* out);
// The name whose text is the integer in decimal ("-12" for minus twelve).
bool ZRNameCreateWithIndex(int32_t index, ZRNameRef* out);
// The name of a C literal. The caller does not own it and never releases it; it lives for the
// rest of the run. Null, with out-of-memory pending, only when memory runs out.
ZRNameRef ZRNAME(const char* literal);

// The search key of the class caselessly equal to the string (borrowed), or null; makes nothing.
ZRNameRef ZRNameLookupCaseless(ZRStringRef string);
// The existing name of the integer's decimal text (borrowed), or null; makes nothing.
ZRNameRef ZRNameLookupIndex(int32_t index);

// The first name made of the name's caseless class, as a pointer-sized key: two names are
// caselessly equal exactly when their keys are.
uintptr_t ZRNameGetCaselessSearchKey(ZRNameRef name);
// The name's text (borrowed, immutable).
ZRStringRef ZRNameGetString(ZRNameRef name);
bool ZRNameIsEmpty(ZRNameRef name);
// Exact options: identity; normalized-and-caseless (folded): the same class; normalized or
// caseless alone: the strings compared under those options.
bool ZRNameIsEqualTo(ZRNameRef name, ZRNameRef other, ZRStringOptions options);
bool ZRNameIsEqualToCaseless(ZRNameRef name, ZRNameRef other);

}  // extern "C"
