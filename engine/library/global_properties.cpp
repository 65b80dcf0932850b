// The rows of the global property table, in the order that decides which row answers first.
#include "library/global_properties.h"

#include "exec/exec_context.h"
#include "library/runtime_settings.h"
#include "syntax/property.h"

namespace {

constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                             ZRPropertySetter setter, ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter};
}

constexpr ZRPropertyInfo Paired(ZRPropertyCode code, bool effective, ZRPropertyType type, ZRPropertyGetter getter,
                                ZRPropertySetter setter)
{
    return {code, effective, type, {}, getter, setter, true};
}

constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyCaseSensitive, kZRPropertyTypeBool, ZRRuntimeGetCaseSensitive, ZRRuntimeSetCaseSensitive),
    Row(kZRPropertyFormSensitive, kZRPropertyTypeBool, ZRRuntimeGetFormSensitive, ZRRuntimeSetFormSensitive),
    Row(kZRPropertyCenturyCutoff, kZRPropertyTypeInt16, ZRRuntimeGetCenturyCutoff, ZRRuntimeSetCenturyCutoff),
    Row(kZRPropertyConvertOctals, kZRPropertyTypeBool, ZRRuntimeGetConvertOctals, ZRRuntimeSetConvertOctals),
    Row(kZRPropertyItemDelimiter, kZRPropertyTypeString, ZRRuntimeGetItemDelimiter, ZRRuntimeSetItemDelimiter),
    Row(kZRPropertyColumnDelimiter, kZRPropertyTypeString, ZRRuntimeGetColumnDelimiter,
        ZRRuntimeSetColumnDelimiter),
    Row(kZRPropertyLineDelimiter, kZRPropertyTypeString, ZRRuntimeGetLineDelimiter, ZRRuntimeSetLineDelimiter),
    Row(kZRPropertyRowDelimiter, kZRPropertyTypeString, ZRRuntimeGetRowDelimiter, ZRRuntimeSetRowDelimiter),
    Row(kZRPropertyNumberFormat, kZRPropertyTypeCustom, ZRRuntimeGetNumberFormat, ZRRuntimeSetNumberFormat,
        &kZRPropertyCustomNumberFormat),
    Row(kZRPropertyWholeMatches, kZRPropertyTypeBool, ZRRuntimeGetWholeMatches, ZRRuntimeSetWholeMatches),
    Row(kZRPropertyUseSystemDate, kZRPropertyTypeBool, ZRRuntimeGetUseSystemDate, ZRRuntimeSetUseSystemDate),
    Row(kZRPropertyUseUnicode, kZRPropertyTypeBool, ZRRuntimeGetUseUnicode, ZRRuntimeSetUseUnicode),
    Row(kZRPropertyRecursionLimit, kZRPropertyTypeUInt32, ZRRuntimeGetRecursionLimit, ZRRuntimeSetRecursionLimit),
    Row(kZRPropertyAllowInterrupts, kZRPropertyTypeBool, ZRRuntimeGetAllowInterrupts, ZRRuntimeSetAllowInterrupts),
    Row(kZRPropertyExplicitVariables, kZRPropertyTypeBool, ZRRuntimeGetExplicitVariables,
        ZRRuntimeSetExplicitVariables),
    Row(kZRPropertySecureMode, kZRPropertyTypeBool, ZRRuntimeGetSecureMode, ZRRuntimeSetSecureMode),
    Paired(kZRPropertyStackLimit, false, kZRPropertyTypeUInt32, ZRRuntimeGetStackLimit, ZRRuntimeSetStackLimit),
    Paired(kZRPropertyStackLimit, true, kZRPropertyTypeUInt32, ZRRuntimeGetEffectiveStackLimit, {}),
};

}  // namespace

constinit const ZRPropertyTable ZRglobalproperties = {nullptr, uint32_t(sizeof kRows / sizeof kRows[0]), kRows};

void ZRRuntimeExecSet(ZRExecContext& ctxt, ZRProperty& property, ZRExecValue& value)
{
    constexpr ZRScriptErrorCode kErrorSet = 535;
    property.Set(ctxt, value);
    if (ctxt.GetStatus() == kZRExecStatusError)
        ctxt.ThrowError(kErrorSet);
}
