// Exec values: the tagged record of an expression's result. Only the value-reference kinds own
// anything; the others are plain bits.
#include "exec/exec_value.h"

#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"

// Wraps a value reference in an exec value by choosing the tag from the object's type code, and
// tells whether an exec value counts as empty. The reference is stored without being retained.
// Types without a tag of their own share the general ValueRef tag, so the emptiness test asks the
// object itself for its type again.
void ZRExecValueSetWithValueRef(ZRExecValue& value, ZRValueRef reference)
{
    value.m_bits = 0;
    value.m_valueRef = reference;
    if (reference == nullptr) {
        value.m_type = kZRExecValueTypeNone;
        return;
    }
    switch (ZRValueGetTypeCode(reference)) {
    case kZRValueTypeCodeNull:
        // A null object gets the same tag as a null pointer, so readers of the tag need not tell
        // them apart.
        value.m_type = kZRExecValueTypeNone;
        break;
    case kZRValueTypeCodeBoolean:
        value.m_type = kZRExecValueTypeBooleanRef;
        break;
    case kZRValueTypeCodeNumber:
        value.m_type = kZRExecValueTypeNumberRef;
        break;
    case kZRValueTypeCodeName:
        value.m_type = kZRExecValueTypeNameRef;
        break;
    case kZRValueTypeCodeString:
        value.m_type = kZRExecValueTypeStringRef;
        break;
    case kZRValueTypeCodeData:
        value.m_type = kZRExecValueTypeDataRef;
        break;
    case kZRValueTypeCodeArray:
        value.m_type = kZRExecValueTypeArrayRef;
        break;
    default:
        value.m_type = kZRExecValueTypeValueRef;
        break;
    }
}

// Numbers, booleans and arrays are never empty here, not even an array without elements.
bool ZRExecValueIsEmpty(const ZRExecValue& value)
{
    switch (value.m_type) {
    case kZRExecValueTypeNone:
        return true;
    case kZRExecValueTypeValueRef:
    case kZRExecValueTypeStringRef:
    case kZRExecValueTypeNameRef:
    case kZRExecValueTypeDataRef:
        // The reference must not be null under these tags; ZRExecValueSetWithValueRef keeps to
        // this by tagging a null pointer as None.
        switch (ZRValueGetTypeCode(value.m_valueRef)) {
        case kZRValueTypeCodeNull:
            return true;
        case kZRValueTypeCodeString:
            return ZRStringIsEmpty(static_cast<ZRStringRef>(value.m_valueRef));
        case kZRValueTypeCodeName:
            return ZRNameIsEmpty(static_cast<ZRNameRef>(value.m_valueRef));
        case kZRValueTypeCodeData:
            return ZRDataIsEmpty(static_cast<ZRDataRef>(value.m_valueRef));
        default:
            return false;
        }
    default:
        return false;
    }
}
