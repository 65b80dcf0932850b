// The rows of the global property table, in the order that decides which row answers first.
#include "library/global_properties.h"

#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/crypto.h"
#include "library/files.h"
#include "library/interface_settings.h"
#include "library/numeric.h"
#include "library/network.h"
#include "library/network_interfaces.h"
#include "library/runtime_settings.h"
#include "objects/card_history.h"
#include "runtime/globals.h"
#include "syntax/property.h"

namespace {

// Adapters of the settings stored as given. Numbers of 16-bit settings arrive through the uint16
// type, which has already refused what does not fit.
template <bool* Flag>
void GetFlag(ZRExecContext&, const ZRKeyedObjectTarget&, bool& value)
{
    value = *Flag;
}
template <bool* Flag>
void SetFlag(ZRExecContext&, const ZRKeyedObjectTarget&, bool value)
{
    *Flag = value;
}
template <typename T, T* Number>
void GetNumber(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = uint32_t(*Number);
}
template <typename T, T* Number>
void SetNumber(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    *Number = T(value);
}

// Stand-ins of settings whose families are not built: they answer the value the engine starts
// with and take a new one without effect.
template <bool Value>
void GetFixedFlag(ZRExecContext&, const ZRKeyedObjectTarget&, bool& value)
{
    value = Value;
}
void IgnoreFlag(ZRExecContext&, const ZRKeyedObjectTarget&, bool) {}
void GetEmptyString(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = nullptr;  // reads as empty
}
void IgnoreString(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef) {}
template <const char* Text>
void GetFixedString(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    ZRStringRef text = ZRSTR(Text);
    if (text == nullptr) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    value = static_cast<ZRStringRef>(ZRValueRetain(text));
}
constexpr char kMillions[] = "millions";
constexpr char kFixed[] = "fixed";

// "usermodify" is kept for old scripts: it is always on.
void SetUserModify(ZRExecContext&, const ZRKeyedObjectTarget&, bool)
{
    ZRusermodify = true;
}

constexpr ZRPropertyInfo Flag(ZRPropertyCode code, ZRPropertyGetter getter, ZRPropertySetter setter)
{
    return {code, false, kZRPropertyTypeBool, {}, getter, setter};
}
constexpr ZRPropertyInfo Number16(ZRPropertyCode code, ZRPropertyGetter getter, ZRPropertySetter setter)
{
    return {code, false, kZRPropertyTypeUInt16, {}, getter, setter};
}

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
    Row(kZRPropertyRandomSeed, kZRPropertyTypeInt32, ZRNumericGetRandomSeed, ZRNumericSetRandomSeed),
    Paired(kZRPropertyStackLimit, false, kZRPropertyTypeUInt32, ZRRuntimeGetStackLimit, ZRRuntimeSetStackLimit),
    Paired(kZRPropertyStackLimit, true, kZRPropertyTypeUInt32, ZRRuntimeGetEffectiveStackLimit, {}),

    Row(kZRPropertyIdleRate, kZRPropertyTypeUInt32, ZRInterfaceGetIdleRate, ZRInterfaceSetIdleRate),
    Row(kZRPropertyIdleTicks, kZRPropertyTypeUInt32, ZRInterfaceGetIdleTicks, ZRInterfaceSetIdleTicks),
    Number16(kZRPropertyBlinkRate, GetNumber<uint32_t, &ZRblinkrate>, ZRInterfaceSetBlinkRate),
    Number16(kZRPropertyRepeatRate, GetNumber<uint32_t, &ZRrepeatrate>, ZRInterfaceSetRepeatRate),
    Number16(kZRPropertyRepeatDelay, GetNumber<uint32_t, &ZRrepeatdelay>, SetNumber<uint32_t, &ZRrepeatdelay>),
    Number16(kZRPropertyTypingRate, GetNumber<uint32_t, &ZRtypingrate>, SetNumber<uint32_t, &ZRtypingrate>),
    Number16(kZRPropertySyncRate, GetNumber<uint32_t, &ZRsyncrate>, ZRInterfaceSetSyncRate),
    Number16(kZRPropertyEffectRate, GetNumber<uint32_t, &ZReffectrate>, SetNumber<uint32_t, &ZReffectrate>),
    Number16(kZRPropertyDoubleClickInterval, GetNumber<uint32_t, &ZRdoubleclickinterval>,
             SetNumber<uint32_t, &ZRdoubleclickinterval>),
    Number16(kZRPropertyDoubleClickDelta, GetNumber<uint16_t, &ZRdoubleclickdelta>,
             SetNumber<uint16_t, &ZRdoubleclickdelta>),
    Number16(kZRPropertyDragDelta, GetNumber<uint16_t, &ZRdragdelta>, SetNumber<uint16_t, &ZRdragdelta>),
    Number16(kZRPropertyDragSpeed, GetNumber<uint16_t, &ZRdragspeed>, SetNumber<uint16_t, &ZRdragspeed>),
    Number16(kZRPropertyMoveSpeed, GetNumber<uint32_t, &ZRmovespeed>, SetNumber<uint32_t, &ZRmovespeed>),
    Number16(kZRPropertyExtendKey, GetNumber<uint16_t, &ZRextendkey>, SetNumber<uint16_t, &ZRextendkey>),
    Number16(kZRPropertyTooltipDelay, GetNumber<uint32_t, &ZRtooltipdelay>, SetNumber<uint32_t, &ZRtooltipdelay>),
    Number16(kZRPropertyJPEGQuality, GetNumber<uint32_t, &ZRjpegquality>, ZRInterfaceSetJPEGQuality),
    Flag(kZRPropertyLockScreen, ZRInterfaceGetLockScreen, ZRInterfaceSetLockScreen),
    Flag(kZRPropertyLockMessages, GetFlag<&ZRlockmessages>, SetFlag<&ZRlockmessages>),
    Flag(kZRPropertyLockRecent, GetFlag<&ZRlockrecent>, SetFlag<&ZRlockrecent>),
    Flag(kZRPropertyTwelveHourTime, GetFlag<&ZRtwelvehourtime>, SetFlag<&ZRtwelvehourtime>),
    Flag(kZRPropertyBlindTyping, GetFlag<&ZRblindtyping>, SetFlag<&ZRblindtyping>),
    Flag(kZRPropertyPowerKeys, GetFlag<&ZRpowerkeys>, SetFlag<&ZRpowerkeys>),
    Flag(kZRPropertyNavigationArrows, GetFlag<&ZRnavigationarrows>, SetFlag<&ZRnavigationarrows>),
    Flag(kZRPropertyTextArrows, GetFlag<&ZRtextarrows>, SetFlag<&ZRtextarrows>),
    Flag(kZRPropertyPointerFocus, GetFlag<&ZRpointerfocus>, SetFlag<&ZRpointerfocus>),
    Flag(kZRPropertyRaiseMenus, GetFlag<&ZRraisemenus>, SetFlag<&ZRraisemenus>),
    Flag(kZRPropertyActivatePalettes, GetFlag<&ZRactivatepalettes>, SetFlag<&ZRactivatepalettes>),
    Flag(kZRPropertyRaisePalettes, GetFlag<&ZRraisepalettes>, SetFlag<&ZRraisepalettes>),
    Flag(kZRPropertyDontUseQTEffects, GetFlag<&ZRdontuseqteffects>, SetFlag<&ZRdontuseqteffects>),
    Flag(kZRPropertyAllowInlineInput, GetFlag<&ZRallowinlineinput>, SetFlag<&ZRallowinlineinput>),
    Flag(kZRPropertyGrid, GetFlag<&ZRgridon>, SetFlag<&ZRgridon>),
    Flag(kZRPropertyMultiEffect, GetFixedFlag<false>, IgnoreFlag),
    Flag(kZRPropertyEditMenus, GetFixedFlag<true>, IgnoreFlag),
    Row(kZRPropertyTextFont, kZRPropertyTypeString, GetEmptyString, IgnoreString),
    Row(kZRPropertyTextHeight, kZRPropertyTypeString, GetEmptyString, IgnoreString),
    Row(kZRPropertyTextSize, kZRPropertyTypeString, GetEmptyString, IgnoreString),
    Row(kZRPropertyTextStyle, kZRPropertyTypeString, GetEmptyString, IgnoreString),
    Row(kZRPropertyTextAlign, kZRPropertyTypeString, GetEmptyString, {}),
    Row(kZRPropertyStackFiles, kZRPropertyTypeString, GetEmptyString, IgnoreString),
    Row(kZRPropertyBufferMode, kZRPropertyTypeString, GetFixedString<kMillions>, IgnoreString),
    Row(kZRPropertyColorMap, kZRPropertyTypeString, GetFixedString<kFixed>, IgnoreString),
    Row(kZRPropertyNetworkInterfaces, kZRPropertyTypeString, ZRNetworkGetNetworkInterfaces, {}),
    Flag(kZRPropertyUserModify, GetFlag<&ZRusermodify>, SetUserModify),
    Number16(kZRPropertyUserLevel, GetNumber<uint16_t, &ZRuserlevel>, SetNumber<uint16_t, &ZRuserlevel>),
    Number16(kZRPropertyMultiSpace, GetNumber<uint16_t, &ZRmultispace>, SetNumber<uint16_t, &ZRmultispace>),

    Row(kZRPropertyDefaultFolder, kZRPropertyTypeString, ZRFilesGetDefaultFolder, ZRFilesSetDefaultFolder),
    Row(kZRPropertyShellCommand, kZRPropertyTypeString, ZRFilesGetShellCommand, ZRFilesSetShellCommand),
    Row(kZRPropertyUmask, kZRPropertyTypeUInt32, ZRFilesGetUmask, ZRFilesSetUmask),
    Flag(kZRPropertyHideConsoleWindows, ZRFilesGetHideConsoleWindows, ZRFilesSetHideConsoleWindows),

    Row(kZRPropertySocketTimeoutInterval, kZRPropertyTypeDouble, ZRNetworkGetSocketTimeoutInterval,
        ZRNetworkSetSocketTimeoutInterval),
    Row(kZRPropertyDefaultNetworkInterface, kZRPropertyTypeString, ZRNetworkGetDefaultNetworkInterface,
        ZRNetworkSetDefaultNetworkInterface),
    Flag(kZRPropertyAllowDatagramBroadcasts, ZRNetworkGetAllowDatagramBroadcasts, ZRNetworkSetAllowDatagramBroadcasts),
    Row(kZRPropertySSLCertificates, kZRPropertyTypeString, ZRCryptoGetSSLCertificates, ZRCryptoSetSSLCertificates),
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
