// Array bodies.
#include "library/arrays.h"

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/value.h"

void ZRArraysEvalIsAnArray(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeArray &&
        !ZRArrayIsEmpty(static_cast<ZRArrayRef>(value));
}

void ZRArraysEvalIsNotAnArray(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRArraysEvalIsAnArray(ctxt, value, r);
    r = !r;
}

void ZRArraysEvalIsAmongTheKeysOf(ZRExecContext& ctxt, ZRNameRef key, ZRArrayRef array, bool& r)
{
    ZRValueRef value;
    r = ZRArrayFetchValue(array, ctxt.GetKeysCaseSensitive(), key, &value);
}

void ZRArraysEvalIsNotAmongTheKeysOf(ZRExecContext& ctxt, ZRNameRef key, ZRArrayRef array, bool& r)
{
    ZRArraysEvalIsAmongTheKeysOf(ctxt, key, array, r);
    r = !r;
}
