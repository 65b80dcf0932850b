// The bodies of the array operators, functions and commands: the array tests, keys and extents,
// the matrix functions, combining arrays into text and splitting text into arrays, the set
// operations, and the array codec. Keys compare by the context's case rule. Results are new
// immutable values the caller releases; a body that fails leaves its result null.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// A non-empty array (an empty array counts as an empty value).
void ZRArraysEvalIsAnArray(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRArraysEvalIsNotAnArray(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRArraysEvalIsAmongTheKeysOf(ZRExecContext& ctxt, ZRNameRef key, ZRArrayRef array, bool& r);
void ZRArraysEvalIsNotAmongTheKeysOf(ZRExecContext& ctxt, ZRNameRef key, ZRArrayRef array, bool& r);
