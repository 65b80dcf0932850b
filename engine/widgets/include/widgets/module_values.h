// Values crossing between scripts and module code. Both sides hold foundation values, but scripts
// know only strings, numbers, booleans, names, data and arrays (which stand in for lists and
// records), while module code gives every parameter, property and result a type. Conversion
// failures are generic errors ("unrepresentable value", "cannot convert value") left pending for
// the caller, which reports them in its own terms. Engine thread only.
#pragma once
#include "foundation/types.h"

class ZRExecContext;

// Replaces the module value in *value by its script form: proper lists and records become arrays,
// arrays are converted element by element (the same value when nothing changes), foreign values
// with a bridge type are imported. Lists, sets, custom values, handlers, type infos, errors and
// foreign values without a bridge raise "unrepresentable value"; a value with more than
// kZRValueNestingLimit levels of containers inside it raises "value nested too deeply". False
// leaves *value as it was.
bool ZRExtensionConvertToScriptValue(ZRExecContext& ctxt, ZRValueRef* value);

// Gives the script value in *value the module type: false only on a hard failure (out of memory, a
// type that does not resolve, a value nested too deeply as above). Otherwise *convertible says
// whether it could be given the type, and when it could, *value holds the converted value.
bool ZRExecContextTryConvertToModuleType(ZRExecContext& ctxt, ZRTypeInfoRef type, ZRValueRef* value, bool* convertible);
// As the try form; a value that does not convert raises "cannot convert value".
bool ZRExecContextConvertToModuleType(ZRExecContext& ctxt, ZRTypeInfoRef type, ZRValueRef* value);

// Takes the pending module error out and appends it to the context's execution errors: 863 with
// its domain and 864 with its message, then for every level of its backtrace 865 (the target),
// 866 (the row) and 897 (the column). An error without backtrace levels appends nothing. Always
// false, so callers can return it.
bool ZRExtensionCatchErrorIntoContext(ZRExecContext& ctxt);
