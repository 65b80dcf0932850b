// Typed operand evaluation: evaluate, convert, and on failure add the operand's own code after
// whatever the evaluation recorded, so a failing operand leaves two lines, innermost first.
#include <cassert>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "syntax/expression.h"

// Evaluates an operand expression into an exec value, converts that to the type the caller wants
// and writes it through a pointer. The typed methods mainly choose a type tag for EvalExprAsType,
// where evaluation, conversion, release and error reporting come together. The optional forms take
// a null expression to mean an omitted operand and give a default instead. Reference results
// belong to the caller, who must release them, and after a false return the output must not be
// used. Code that already holds an exec value fails through EvalExprFailed, which releases it
// before recording the code.
bool ZRExecContext::EvalExprFailed(ZRScriptErrorCode code, ZRExecValue& out)
{
    ZRExecValueRelease(out);
    return ThrowError(code);
}

// The tag decides what is written through the untyped out, so the two must agree:
// kZRExecValueTypeUInt goes with a uint32_t, kZRExecValueTypeStringRef with a ZRStringRef. The
// compiler cannot check this, which is why callers go through the typed wrappers. The expression
// must not be null; omitted operands are handled before this point.
bool ZRExecContext::EvalExprAsType(ZRExpression* expr, ZRScriptErrorCode code, ZRExecValueType type, void* out)
{
    assert(expr != nullptr);
    ZRExecValue value;
    expr->Eval(*this, value);
    // The error test comes first, so the result of a failed evaluation is never converted. On
    // success nothing is released here: what the value owned has passed through the conversion to
    // out.
    if (!HasError() && ConvertExecValue(value, type, out))
        return true;
    // Both kinds of failure arrive here, so the value is released whether the evaluation or the
    // conversion went wrong.
    ZRExecValueRelease(value);
    return ThrowError(code);
}

// Works like EvalExprAsType but also fails with the same code when the operand gives an empty
// value reference, such as a string without characters.
bool ZRExecContext::EvalNonEmptyExprAsType(ZRExpression* expr, ZRScriptErrorCode code, ZRExecValueType type,
                                           void* out)
{
    assert(expr != nullptr);
    ZRExecValue value;
    expr->Eval(*this, value);
    // Emptiness is tested before the conversion, while the value still holds its original
    // reference. A plain number 0 is not empty and goes on to be converted.
    if (!HasError() && !(ZRExecValueTypeIsValueRef(value.m_type) && ZRExecValueIsEmpty(value)) &&
        ConvertExecValue(value, type, out))
        return true;
    ZRExecValueRelease(value);
    return ThrowError(code);
}

namespace {

// The default of an optional value operand, retained, or null in the nullable forms.
template <typename T>
bool GiveDefault(T defaultValue, T* out)
{
    *out = defaultValue != nullptr ? ZRRetain(defaultValue) : nullptr;
    return true;
}

}  // namespace

bool ZRExecContext::EvalExprAsValue(ZRExpression* expr, ZRScriptErrorCode code, ZRValueRef* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeValueRef, out);
}

// A default is retained by GiveDefault, so the caller releases the result in the same way whether
// the operand was present or not.
bool ZRExecContext::EvalOptionalExprAsValue(ZRExpression* expr, ZRValueRef defaultValue, ZRScriptErrorCode code,
                                            ZRValueRef* out)
{
    return expr == nullptr ? GiveDefault(defaultValue, out) : EvalExprAsValue(expr, code, out);
}

bool ZRExecContext::EvalExprAsBoolean(ZRExpression* expr, ZRScriptErrorCode code, ZRBooleanRef* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeBooleanRef, out);
}

bool ZRExecContext::EvalExprAsString(ZRExpression* expr, ZRScriptErrorCode code, ZRStringRef* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeStringRef, out);
}

bool ZRExecContext::EvalOptionalExprAsString(ZRExpression* expr, ZRStringRef defaultValue, ZRScriptErrorCode code,
                                             ZRStringRef* out)
{
    return expr == nullptr ? GiveDefault(defaultValue, out) : EvalExprAsString(expr, code, out);
}

// Success can leave null in out, which tells the caller that the operand was omitted; an operand
// that is present but fails still returns false.
bool ZRExecContext::EvalOptionalExprAsNullableString(ZRExpression* expr, ZRScriptErrorCode code, ZRStringRef* out)
{
    return EvalOptionalExprAsString(expr, nullptr, code, out);
}

// Gets an ordinary string first and then swaps it for a mutable copy, so the caller can change the
// result without touching the string the expression gave.
bool ZRExecContext::EvalExprAsMutableString(ZRExpression* expr, ZRScriptErrorCode code, ZRStringRef* out)
{
    ZRStringRef string;
    if (!EvalExprAsString(expr, code, &string))
        return false;
    if (ZRStringMutableCopyAndRelease(string, out))
        return true;
    ZRValueRelease(string);
    Fail();
    return ThrowError(code);
}

bool ZRExecContext::EvalExprAsName(ZRExpression* expr, ZRScriptErrorCode code, ZRNameRef* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeNameRef, out);
}

bool ZRExecContext::EvalOptionalExprAsName(ZRExpression* expr, ZRNameRef defaultValue, ZRScriptErrorCode code,
                                           ZRNameRef* out)
{
    return expr == nullptr ? GiveDefault(defaultValue, out) : EvalExprAsName(expr, code, out);
}

bool ZRExecContext::EvalOptionalExprAsNullableName(ZRExpression* expr, ZRScriptErrorCode code, ZRNameRef* out)
{
    return EvalOptionalExprAsName(expr, nullptr, code, out);
}

bool ZRExecContext::EvalExprAsData(ZRExpression* expr, ZRScriptErrorCode code, ZRDataRef* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeDataRef, out);
}

bool ZRExecContext::EvalExprAsArray(ZRExpression* expr, ZRScriptErrorCode code, ZRArrayRef* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeArrayRef, out);
}

bool ZRExecContext::EvalOptionalExprAsArray(ZRExpression* expr, ZRArrayRef defaultValue, ZRScriptErrorCode code,
                                            ZRArrayRef* out)
{
    return expr == nullptr ? GiveDefault(defaultValue, out) : EvalExprAsArray(expr, code, out);
}

bool ZRExecContext::EvalOptionalExprAsNullableArray(ZRExpression* expr, ZRScriptErrorCode code, ZRArrayRef* out)
{
    return EvalOptionalExprAsArray(expr, nullptr, code, out);
}

// Neither a failed evaluation nor a failed conversion reaches the caller: both give the empty
// array and true. The error code is therefore left unnamed, and ThrowError is not called here.
bool ZRExecContext::EvalExprAsArrayOrEmpty(ZRExpression* expr, ZRScriptErrorCode, ZRArrayRef* out)
{
    assert(expr != nullptr);
    ZRExecValue value;
    expr->Eval(*this, value);
    if (!HasError() && ConvertExecValue(value, kZRExecValueTypeArrayRef, out))
        return true;
    ZRExecValueRelease(value);
    // The method reports success, so the status left by a failed evaluation must not stay behind.
    // The shared empty array is retained because the caller will release it like a converted one.
    SetStatus(kZRExecStatusNormal);
    *out = ZRRetain(kZREmptyArray);
    return true;
}

bool ZRExecContext::EvalExprAsNumber(ZRExpression* expr, ZRScriptErrorCode code, ZRNumberRef* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeNumberRef, out);
}

bool ZRExecContext::EvalExprAsUInt(ZRExpression* expr, ZRScriptErrorCode code, uint32_t* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeUInt, out);
}

// The default is a plain number copied into out, so unlike the reference forms there is nothing to
// retain.
bool ZRExecContext::EvalOptionalExprAsUInt(ZRExpression* expr, uint32_t defaultValue, ZRScriptErrorCode code,
                                           uint32_t* out)
{
    if (expr != nullptr)
        return EvalExprAsUInt(expr, code, out);
    *out = defaultValue;
    return true;
}

bool ZRExecContext::EvalNonEmptyExprAsUInt(ZRExpression* expr, ZRScriptErrorCode code, uint32_t* out)
{
    return EvalNonEmptyExprAsType(expr, code, kZRExecValueTypeUInt, out);
}

bool ZRExecContext::EvalExprAsInt(ZRExpression* expr, ZRScriptErrorCode code, int32_t* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeInt, out);
}

bool ZRExecContext::EvalOptionalExprAsInt(ZRExpression* expr, int32_t defaultValue, ZRScriptErrorCode code,
                                          int32_t* out)
{
    if (expr != nullptr)
        return EvalExprAsInt(expr, code, out);
    *out = defaultValue;
    return true;
}

// Goes through a string instead of the Bool conversion. Text that does not match kZRTrueString is
// no error: out becomes false and the method still returns true.
bool ZRExecContext::EvalExprAsBool(ZRExpression* expr, ZRScriptErrorCode code, bool* out)
{
    ZRStringRef text;
    if (!EvalExprAsString(expr, code, &text))
        return false;
    *out = ZRStringIsEqualTo(text, kZRTrueString, kZRStringOptionFolded);
    ZRValueRelease(text);
    return true;
}

// Here an operand that cannot be converted to a boolean fails with the code, where EvalExprAsBool
// would take its text as false.
bool ZRExecContext::EvalExprAsStrictBool(ZRExpression* expr, ZRScriptErrorCode code, bool* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeBool, out);
}

bool ZRExecContext::EvalExprAsDouble(ZRExpression* expr, ZRScriptErrorCode code, double* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeDouble, out);
}

bool ZRExecContext::EvalOptionalExprAsDouble(ZRExpression* expr, double defaultValue, ZRScriptErrorCode code,
                                             double* out)
{
    if (expr != nullptr)
        return EvalExprAsDouble(expr, code, out);
    *out = defaultValue;
    return true;
}

bool ZRExecContext::EvalExprAsChar(ZRExpression* expr, ZRScriptErrorCode code, char* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeChar, out);
}

bool ZRExecContext::EvalExprAsPoint(ZRExpression* expr, ZRScriptErrorCode code, ZRPoint* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypePoint, out);
}

bool ZRExecContext::EvalExprAsColor(ZRExpression* expr, ZRScriptErrorCode code, ZRColor* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeColor, out);
}

bool ZRExecContext::EvalExprAsRectangle(ZRExpression* expr, ZRScriptErrorCode code, ZRRectangle* out)
{
    return EvalExprAsType(expr, code, kZRExecValueTypeRectangle, out);
}

// The caller must set *out to storage of its own before the call. A present operand is written
// into that storage; an omitted one redirects *out to defaultValue, which is not copied, so it
// must live as long as the result is used and may be null.
bool ZRExecContext::EvalOptionalExprAsPoint(ZRExpression* expr, ZRPoint* defaultValue, ZRScriptErrorCode code,
                                            ZRPoint** out)
{
    if (expr == nullptr) {
        *out = defaultValue;
        return true;
    }
    return EvalExprAsPoint(expr, code, *out);
}

bool ZRExecContext::EvalOptionalExprAsRectangle(ZRExpression* expr, ZRRectangle* defaultValue,
                                                ZRScriptErrorCode code, ZRRectangle** out)
{
    if (expr == nullptr) {
        *out = defaultValue;
        return true;
    }
    return EvalExprAsRectangle(expr, code, *out);
}

// Returns true in all cases. A color that cannot be evaluated gives a null *out, so callers must
// test the pointer and not the return value.
bool ZRExecContext::EvalOptionalExprAsColor(ZRExpression* expr, ZRColor* defaultValue, ZRScriptErrorCode code,
                                            ZRColor** out)
{
    if (expr == nullptr) {
        *out = defaultValue;
        return true;
    }
    if (!EvalExprAsColor(expr, code, *out)) {
        // EvalExprAsColor has already thrown its error, so the status is set back to normal to let
        // execution go on without a color.
        SetStatus(kZRExecStatusNormal);
        *out = nullptr;
    }
    return true;
}
