// The widget's properties: the engine keeps the object and control properties every control has,
// and "kind"; every other property, by its name, is a property of the widget's module, read and
// written through the module's own accessors (or its element handlers, with a key).
#include <algorithm>
#include <iterator>

#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "modules/script_instance.h"
#include "objects/property_table.h"
#include "syntax/property_code.h"
#include "widget/widget_object.h"
#include "widgets/module_values.h"
#include "widgets/widget.h"

namespace {

// ConversionError chooses among these by the type a module property expects; its 0 means that none
// of them fits.
constexpr ZRScriptErrorCode kErrorNotBoolean = 452;
constexpr ZRScriptErrorCode kErrorNotNumber = 453;
constexpr ZRScriptErrorCode kErrorNotString = 849;
constexpr ZRScriptErrorCode kErrorNotArray = 857;
constexpr ZRScriptErrorCode kErrorNotData = 910;

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

void GetKind(Context, Target target, ZRNameRef& out)
{
    // The cast relies on the table below being handed out by ZRWidget alone. A widget without a
    // kind gives the empty name, never null, and the caller receives a reference of its own.
    ZRNameRef kind = static_cast<ZRWidget*>(target.GetObject())->GetKind();
    out = static_cast<ZRNameRef>(ZRValueRetain(kind != nullptr ? kind : kZREmptyName));
}

constinit const ZRPropertyInfo kRows[] = {
    {kZRPropertyKind, false, kZRPropertyTypeName, {}, GetKind, {}},
};

// A property named by a literal whose name could not be made (null from ZRNAME): the access fails
// as when the module's accessor runs out of memory.
bool NameNotMade(ZRExecContext& context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
    return false;
}

// Both ends belong to the range, so {276, 276} is a single code. Code 227 lies between {217, 226}
// and {228, 262} and is therefore not the engine's.
struct CodeRange {
    uint32_t first;
    uint32_t last;
};

// The properties the engine serves for widgets as for any control.
constexpr CodeRange kEngineProperties[] = {
    {217, 226}, {228, 262}, {264, 265}, {269, 274}, {276, 276}, {278, 278}, {289, 289}, {292, 292},
    {298, 298}, {300, 300}, {316, 316}, {319, 319}, {357, 360}, {363, 367}, {459, 459}, {461, 461},
    {520, 520}, {620, 620}, {624, 624}, {651, 652}, {661, 661}, {734, 734}, {741, 741}, {747, 747},
};
// And these for reading only.
constexpr uint32_t kEngineReadOnlyProperties[] = {615, 653};

// The read-only codes count only when reading: 653 is read from the control, but a write to it is
// passed on by name to the module.
bool IsEngineProperty(uint32_t code, bool reading)
{
    for (const CodeRange& range : kEngineProperties)
        if (code >= range.first && code <= range.last)
            return true;
    return reading && std::find(std::begin(kEngineReadOnlyProperties), std::end(kEngineReadOnlyProperties), code) !=
                          std::end(kEngineReadOnlyProperties);
}

// The script error for a value that does not convert to the type.
ZRScriptErrorCode ConversionError(ZRTypeInfoRef type)
{
    // The type's default value shows what kind of value is expected. Where there is no default, or
    // it is kZRNull, the type is resolved and the underlying type's default is tried. The sample
    // is borrowed and not released.
    ZRValueRef sample = ZRTypeInfoGetDefault(type);
    if (sample == nullptr || sample == kZRNull) {
        ZRResolvedTypeInfo resolved;
        if (!ZRTypeInfoResolve(type, &resolved)) {
            // The caller still has the conversion's failure to report, so a failed resolve adds no
            // error of its own and answers 0.
            ZRErrorReset();
            return 0;
        }
        sample = ZRTypeInfoGetDefault(resolved.type);
    }
    if (sample == nullptr)
        return 0;
    switch (ZRValueGetTypeCode(sample)) {
    case kZRValueTypeCodeBoolean:
        return kErrorNotBoolean;
    case kZRValueTypeCodeNumber:
        return kErrorNotNumber;
    case kZRValueTypeCodeString:
    case kZRValueTypeCodeName:
        return kErrorNotString;
    case kZRValueTypeCodeArray:
    case kZRValueTypeCodeProperList:
        return kErrorNotArray;
    case kZRValueTypeCodeData:
        return kErrorNotData;
    default:
        return 0;
    }
}

}  // namespace

constinit const ZRPropertyTable kZRWidgetPropertyTable = {&kZRControlPropertyTable, uint32_t(std::size(kRows)), kRows};

const ZRPropertyTable* ZRWidget::GetPropertyTable() const
{
    return &kZRWidgetPropertyTable;
}

// A code in the engine's ranges goes to the control, and so does one that has no name. Any other
// is looked up by name in the module, with an empty set name; the part id and the effective flag
// play no role there.
bool ZRWidget::GetProperty(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, ZRNameRef key, bool effective,
                           ZRExecValue& out)
{
    if (IsEngineProperty(code, true))
        return ZRControl::GetProperty(context, partId, code, key, effective, out);
    const char* name = ZRPropertyCodeGetName(code);
    if (name == nullptr)
        return ZRControl::GetProperty(context, partId, code, key, effective, out);
    return GetModuleProperty(context, kZREmptyName, ZRNAME(name), key, out);
}

bool ZRWidget::SetProperty(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, ZRNameRef key, bool effective,
                           ZRExecValue& value)
{
    // Asked as a write, so the read-only codes are not matched here.
    if (IsEngineProperty(code, false))
        return ZRControl::SetProperty(context, partId, code, key, effective, value);
    const char* name = ZRPropertyCodeGetName(code);
    if (name == nullptr)
        return ZRControl::SetProperty(context, partId, code, key, effective, value);
    return SetModuleProperty(context, kZREmptyName, ZRNAME(name), key, value);
}

// Also tries the module first, so a custom property without a set name can be answered by a module
// property of that name. No key is passed, so the element handlers are not used.
bool ZRWidget::GetCustomProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRExecValue& out)
{
    return GetModuleProperty(context, setName, propName, nullptr, out);
}

bool ZRWidget::SetCustomProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRExecValue& value)
{
    return SetModuleProperty(context, setName, propName, nullptr, value);
}

// Reads from the live module when it has the property, and otherwise from the control's custom
// properties. With a key the value comes from the module's element handler, without one from the
// property's accessor. Returns false with the context's status set to error when the module's read
// or the conversion to a script value fails.
bool ZRWidget::GetModuleProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRNameRef key,
                                 ZRExecValue& out)
{
    if (propName == nullptr) [[unlikely]]
        return NameNotMade(context);
    ZRWidgetBase* root = ZRWidgetFromValue(m_root);
    bool keyed = key != nullptr && !ZRNameIsEmpty(key);
    ZRTypeInfoRef getter = nullptr, setter = nullptr;
    ZRScriptModuleRef module = root != nullptr ? ZRScriptGetModuleOfInstance(root->GetInstance()) : nullptr;
    // The order matters: the queries run only when there is a module. A named property set never
    // belongs to the module, and an unbound widget sends every name to the custom properties.
    bool isModuleProperty = module != nullptr && (setName == nullptr || ZRNameIsEmpty(setName)) &&
                            (keyed ? ZRWidgetQueryElementProperty(module, propName, true, &getter)
                                   : ZRScriptQueryPropertyOfModule(module, propName, &getter, &setter));
    if (!isModuleProperty)
        return ZRControl::GetCustomProperty(context, setName, propName, out);
    ZRValueRef value = nullptr;
    bool read;
    if (keyed) {
        ZRAutoRef<ZRNameRef> handler;
        // The call gets its own reference to the key in a local slot, which is released whether or
        // not the handler succeeded.
        ZRValueRef argument = ZRValueRetain(key);
        read = ZRWidgetMakeElementHandlerName(true, propName, handler.Out()) &&
               ZRScriptCallHandlerOfInstance(root->GetInstance(), handler.Get(), &argument, 1, &value);
        ZRValueRelease(argument);
    } else
        read = ZRScriptGetPropertyOfInstance(root->GetInstance(), propName, &value);
    if (!read || !ZRExtensionConvertToScriptValue(context, &value)) {
        ZRValueRelease(value);
        // The error is caught into the context before it is reset; the other way round its details
        // would be lost.
        ZRExtensionCatchErrorIntoContext(context);
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return false;
    }
    ZRExecValueSetWithValueRef(out, value);
    return true;
}

// Mirrors GetModuleProperty: the same test decides between the module and the control's custom
// properties. The value is then converted to the type the module expects before the setter or the
// element handler runs.
bool ZRWidget::SetModuleProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRNameRef key,
                                 ZRExecValue& value)
{
    if (propName == nullptr) [[unlikely]]
        return NameNotMade(context);
    ZRWidgetBase* root = ZRWidgetFromValue(m_root);
    bool keyed = key != nullptr && !ZRNameIsEmpty(key);
    ZRTypeInfoRef getter = nullptr, type = nullptr;
    ZRScriptModuleRef module = root != nullptr ? ZRScriptGetModuleOfInstance(root->GetInstance()) : nullptr;
    bool isModuleProperty = module != nullptr && (setName == nullptr || ZRNameIsEmpty(setName)) &&
                            (keyed ? ZRWidgetQueryElementProperty(module, propName, false, &type)
                                   : ZRScriptQueryPropertyOfModule(module, propName, &getter, &type));
    if (!isModuleProperty)
        return ZRControl::SetCustomProperty(context, setName, propName, value);
    ZRValueRef raw = nullptr;
    // From here on raw is a reference owned by this method, and each later way out has to release
    // it.
    if (!context.ExecValueToValueRef(value, &raw)) {
        ZRErrorReset();
        return false;
    }
    // The conversion can return true and still leave a failed status in the context, so the status
    // is checked before the module is touched.
    ZRExecStatus status = context.GetStatus();
    if (status == kZRExecStatusError || status == kZRExecStatusNotHandled) {
        ZRValueRelease(raw);
        return false;
    }
    if (type != nullptr && !ZRExecContextConvertToModuleType(context, type, &raw)) {
        ZRValueRelease(raw);
        // For a property whose type has a boolean default, a value that does not convert throws
        // 452. When the answer is 0, the conversion's own error goes to the context instead.
        ZRScriptErrorCode code = ConversionError(type);
        // A type error says all that the conversion's own "cannot convert value" would.
        if (code != 0) {
            ZRErrorReset();
            context.ThrowError(code);
            return false;
        }
        ZRExtensionCatchErrorIntoContext(context);
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return false;
    }
    bool stored;
    if (keyed) {
        ZRAutoRef<ZRNameRef> handler;
        // The key comes first and the value second. Both get references of their own, because raw
        // is released separately after either branch.
        ZRValueRef arguments[2] = {ZRValueRetain(key), ZRValueRetain(raw)};
        stored = ZRWidgetMakeElementHandlerName(false, propName, handler.Out()) &&
                 ZRScriptCallHandlerOfInstance(root->GetInstance(), handler.Get(), arguments, 2, nullptr);
        ZRValueRelease(arguments[0]);
        ZRValueRelease(arguments[1]);
    } else
        stored = ZRScriptSetPropertyOfInstance(root->GetInstance(), propName, raw);
    ZRValueRelease(raw);
    if (!stored) {
        ZRExtensionCatchErrorIntoContext(context);
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return false;
    }
    return true;
}

void ZRWidget::SetNameProperty(ZRExecContext& context, uint32_t partId, ZRStringRef name)
{
    // The old name is retained because the base may replace it, and it is still needed for the
    // comparison. The comparison ignores case, so a change from "Box" to "box" does not reach the
    // module.
    ZRAutoRef<ZRNameRef> before(static_cast<ZRNameRef>(ZRValueRetain(GetName())));
    ZRControl::SetNameProperty(context, partId, name);
    if (!ZRNameIsEqualToCaseless(before.Get(), GetName()))
        Relayout();
}

void ZRWidget::SetDisabledProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    bool before = GetFlag(kZRObjectFlagDisabled);
    ZRControl::SetDisabledProperty(context, partId, on);
    // The flag is read again instead of trusting the argument, so the module hears only of a real
    // change: disabling a widget that is already disabled sends nothing.
    if (before != GetFlag(kZRObjectFlagDisabled))
        Relayout();
}
