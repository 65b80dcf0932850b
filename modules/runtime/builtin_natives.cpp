// The natives of "__builtin__": the steps of the module language's counted and ranged loops, its
// throw statement, and the getters through which the module's types reach the builtin type infos.
#include "foundation/error.h"
#include "foundation/type_info.h"
#include "modules/script_builtin.h"

bool ZRScriptBuiltinRepeatCounted(uint32_t* count)
{
    if (*count == 0)
        return false;
    --*count;
    return true;
}

bool ZRScriptBuiltinRepeatUpToCondition(double counter, double limit)
{
    return counter <= limit;
}

double ZRScriptBuiltinRepeatUpToIterate(double counter, double step)
{
    return counter + step;
}

bool ZRScriptBuiltinRepeatDownToCondition(double counter, double limit)
{
    return counter >= limit;
}

double ZRScriptBuiltinRepeatDownToIterate(double counter, double step)
{
    return counter + step;
}

bool ZRScriptBuiltinThrow(ZRStringRef reason)
{
    return ZRErrorThrowGeneric(reason);
}

ZRTypeInfoRef ZRScriptBuiltinAnyTypeInfo()
{
    return kZRAnyTypeInfo;
}

ZRTypeInfoRef ZRScriptBuiltinUndefinedTypeInfo()
{
    return kZRNullTypeInfo;
}

ZRTypeInfoRef ZRScriptBuiltinBooleanTypeInfo()
{
    return kZRBooleanTypeInfo;
}

ZRTypeInfoRef ZRScriptBuiltinNumberTypeInfo()
{
    return kZRNumberTypeInfo;
}

ZRTypeInfoRef ZRScriptBuiltinStringTypeInfo()
{
    return kZRStringTypeInfo;
}

ZRTypeInfoRef ZRScriptBuiltinDataTypeInfo()
{
    return kZRDataTypeInfo;
}

ZRTypeInfoRef ZRScriptBuiltinArrayTypeInfo()
{
    return kZRArrayTypeInfo;
}

ZRTypeInfoRef ZRScriptBuiltinListTypeInfo()
{
    return kZRProperListTypeInfo;
}
