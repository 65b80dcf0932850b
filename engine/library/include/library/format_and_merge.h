// The text-building functions "format" and "merge". format expands a template of backslash escapes
// and printf conversions over argument values; merge replaces the [[expression]] and
// <?statements?> parts of a template by what they give in the running handler's context.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// The expanded template, a new string in *out. Each conversion takes the next of the count values
// (borrowed). Error 218 for a missing argument, one that does not convert, an unknown conversion
// letter, a width or precision above 65535, or an integer outside -2147483648..4294967295.
void ZRStringsEvalFormat(ZRExecContext& ctxt, ZRStringRef format, const ZRValueRef* values, uint32_t count,
                         ZRStringRef* out);
// The merged template, a new string in *out. A construct that fails stays as it is, and the
// errors it met are not recorded.
void ZRStringsEvalMerge(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out);
