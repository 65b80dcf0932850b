// The button's property rows and their bodies: its style, switches and states, label, hilite (which
// may read "mixed"), radio family, menu settings, accelerator, text and icons. An icon is given
// as an image id or as the name of an image, which is resolved to its id when set.
#include "controls/button.h"
#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/number_format.h"
#include "objects/property_custom_types.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"
#include "library/object_state.h"

namespace {

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

// The native value of "Interface.ButtonIcon": an image id, or the name of an image.
struct IconValue {
    uint32_t kind;  // 0 id, 1 name
    uint32_t id;
    ZRStringRef name;
};

// Text that reads as an integer is taken as an id, so an image whose name is a number cannot be
// picked by that name here. "1004" gives kind 0 with id 1004, "-1" gives id 4294967295, and "logo"
// gives kind 1. The name is looked up later, in SetIcon, where the button is at hand.
void ParseIcon(Context, ZRStringRef text, void* value)
{
    auto* icon = static_cast<IconValue*>(value);
    int32_t id;
    if (ZRStringToInteger(text, &id)) {
        *icon = IconValue{0, uint32_t(id), nullptr};
        return;
    }
    *icon = IconValue{1, 0, ZRRetain(text)};
}

// Prints the id without looking at the kind, which is enough because GetIcon produces ids alone.
// The cast to a signed number undoes the one in ParseIcon: id 4294967295 comes out as -1.
void FormatIcon(Context context, const void* value, ZRStringRef* out)
{
    if (!ZRStringFormat(out, "%d", int32_t(static_cast<const IconValue*>(value)->id))) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
    }
}

// Gives back the reference ParseIcon took on a name. Setting the field to null keeps a second call
// from releasing the same string twice.
void FreeIcon(Context, void* value)
{
    auto* icon = static_cast<IconValue*>(value);
    ZRValueRelease(icon->name);
    icon->name = nullptr;
}

constexpr ZRPropertyCustomDescriptor kIconType = {"Interface.ButtonIcon", sizeof(IconValue), ParseIcon, FormatIcon,
                                                  FreeIcon};

// Clears the pending error and leaves the failure in the context's status. It does not throw, so a
// body with more to do must return after calling it.
void Fail(Context context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
}

}  // namespace

// The row bodies, with access to the button's record.
struct ZRButtonProperties {
    // The cast is unchecked: these bodies may be used on a target whose object is a ZRButton and
    // on nothing else. Their table is handed out by ZRButton::GetPropertyTable, which keeps to
    // that.
    static ZRButton* Of(Target target) { return static_cast<ZRButton*>(target.GetObject()); }

    static void GetStyle(Context, Target target, uint32_t& out) { out = Of(target)->GetStyle(); }
    static void SetStyle(Context, Target target, uint32_t value) { Of(target)->SetStyle(value); }

    // The bit is a template argument, so each switch gets a function of its own with the signature
    // the table wants. The ZRObject:: prefix calls the base's version, past any GetFlag a derived
    // class may declare.
    template <uint32_t Bit>
    static void GetFlag(Context, Target target, bool& out)
    {
        out = Of(target)->ZRObject::GetFlag(Bit);
    }
    template <uint32_t Bit>
    static void SetFlag(Context, Target target, bool value)
    {
        ZRButton* button = Of(target);
        if (button->ZRObject::GetFlag(Bit) == value)
            return;
        button->ZRObject::SetFlag(value, Bit);
        button->Redraw();
    }
    template <uint32_t Bit>
    static void GetState(Context, Target target, bool& out)
    {
        out = Of(target)->ZRObject::GetState(Bit);
    }
    template <uint32_t Bit>
    static void SetState(Context, Target target, bool value)
    {
        ZRButton* button = Of(target);
        if (button->ZRObject::GetState(Bit) == value)
            return;
        button->ZRObject::SetState(value, Bit);
        // UpdateIcon runs after the bit has changed and before Redraw, so that the button is drawn
        // with what the new state calls for.
        button->UpdateIcon();
        button->Redraw();
    }

    // Effective picks between the button's own label and the result of GetEffectiveLabel. The
    // entry text is pulled in first, so that a label read during typing is current. The caller
    // gets a reference of its own to release.
    template <bool Effective>
    static void GetLabel(Context, Target target, ZRStringRef& out)
    {
        Of(target)->UpdateLabelFromEntry();
        out = ZRRetain(Effective ? Of(target)->GetEffectiveLabel() : Of(target)->m_label.Get());
    }
    static void SetLabel(Context, Target target, ZRStringRef value) { Of(target)->SetLabel(value); }
    template <bool Effective>
    static void GetUnicodeLabel(Context context, Target target, ZRDataRef& out)
    {
        Of(target)->UpdateLabelFromEntry();
        ZRStringRef label = Effective ? Of(target)->GetEffectiveLabel() : Of(target)->m_label.Get();
        if (!ZRStringEncode(label, kZRStringEncodingUTF16, false, &out))
            Fail(context);
    }
    static void SetUnicodeLabel(Context context, Target target, ZRDataRef value)
    {
        ZRAutoRef<ZRStringRef> label;
        // Data that cannot be decoded leaves the old label in place, because SetLabel is not
        // reached.
        if (!ZRStringDecode(value, kZRStringEncodingUTF16, false, label.Out()))
            return Fail(context);
        Of(target)->SetLabel(label.Get());
    }

    static void GetLabelWidth(Context, Target target, uint32_t& out) { out = Of(target)->m_labelWidth; }
    // The flag is derived from the stored width: 120 sets it, 0 clears it. The test uses the
    // 16-bit field and not the argument, so flag and field cannot disagree.
    static void SetLabelWidth(Context, Target target, uint32_t value)
    {
        ZRButton* button = Of(target);
        button->m_labelWidth = uint16_t(value);
        button->ZRObject::SetFlag(button->m_labelWidth != 0, kZRButtonFlagHasLabelWidth);
        button->Redraw();
    }
    static void GetFamily(Context, Target target, uint32_t& out) { out = Of(target)->m_family; }
    static void SetFamily(Context, Target target, uint32_t value) { Of(target)->m_family = uint16_t(value); }

    static void GetMenuHistory(Context, Target target, uint32_t& out) { out = Of(target)->m_menuHistory; }
    static void SetMenuHistory(Context context, Target target, uint32_t value)
    {
        if (!Of(target)->SetMenuHistory(value))
            Fail(context);
    }
    static void GetMenuLines(Context, Target target, uint32_t*& out) { *out = Of(target)->m_menuLines; }
    // A null value means the property was emptied: the count goes back to 5 and the flag is
    // cleared. A number, even 5, sets the flag, which is how an explicit 5 is told from the
    // default.
    static void SetMenuLines(Context, Target target, const uint32_t* value)
    {
        ZRButton* button = Of(target);
        button->m_menuLines = value != nullptr ? uint16_t(*value) : 5;
        button->ZRObject::SetFlag(value != nullptr, kZRButtonFlagHasMenuLines);
    }
    static void GetMenuMouseButton(Context, Target target, uint32_t& out) { out = Of(target)->m_menuMouseButton; }
    static void SetMenuMouseButton(Context, Target target, uint32_t value)
    {
        // Limited to what the one-byte field can hold. A bare cast would wrap instead, turning 257
        // into 1.
        Of(target)->m_menuMouseButton = ZRPropertyClampTo<uint8_t>(value);
    }
    static void GetMenuName(Context, Target target, ZRNameRef& out) { out = ZRRetain(Of(target)->m_menuName.Get()); }
    static void SetMenuName(Context, Target target, ZRNameRef value) { Of(target)->SetMenuName(value); }
    static void GetMenuMode(Context, Target target, uint32_t& out) { out = Of(target)->m_menuMode; }
    static void SetMenuMode(Context, Target target, uint32_t value) { Of(target)->SetMenuMode(uint8_t(value)); }

    static void GetAccelText(Context, Target target, ZRStringRef& out)
    {
        out = ZRRetain(Of(target)->m_accelText.Get());
    }
    static void SetAccelText(Context, Target target, ZRStringRef value)
    {
        ZRButton* button = Of(target);
        if (ZRStringIsEqualTo(value, button->m_accelText.Get(), kZRStringOptionExact))
            return;
        // The new string is retained because the button keeps it beyond this call, while value
        // still belongs to the caller. An equal text has already returned, so neither the
        // reference nor the screen is touched for it.
        button->m_accelText.Reset(ZRRetain(value));
        button->Redraw();
    }
    static void GetUnicodeAccelText(Context context, Target target, ZRDataRef& out)
    {
        if (!ZRStringEncode(Of(target)->m_accelText.Get(), kZRStringEncodingUTF16, false, &out))
            Fail(context);
    }
    static void GetAccelKey(Context context, Target target, ZRStringRef& out)
    {
        if (!Of(target)->CopyAcceleratorKey(&out))
            Fail(context);
    }
    static void SetAccelKey(Context, Target target, ZRStringRef value) { Of(target)->SetAcceleratorKey(value); }
    static void GetAccelMods(Context, Target target, uint32_t& out) { out = Of(target)->m_accelMods; }
    static void SetAccelMods(Context, Target target, uint32_t value)
    {
        Of(target)->SetAcceleratorModifiers(uint8_t(value));
    }
    static void GetMnemonic(Context, Target target, uint32_t& out) { out = Of(target)->m_mnemonic; }
    static void SetMnemonic(Context, Target target, uint32_t value)
    {
        Of(target)->SetMnemonic(ZRPropertyClampTo<uint8_t>(value));
    }

    // One template serves both measurements: Height picks the method, which writes to out and
    // returns false on failure. Neither row has a setter.
    template <bool Height>
    static void GetFormatted(Context context, Target target, int32_t& out)
    {
        if (!(Height ? Of(target)->GetFormattedHeight(&out) : Of(target)->GetFormattedWidth(&out)))
            Fail(context);
    }
    // The getter of this row reads the flag directly, but the setter goes through the button.
    // Using the SetFlag template here would bypass what ZRButton::SetDefault does.
    static void SetDefault(Context, Target target, bool value) { Of(target)->SetDefault(value); }

    static void GetText(Context, Target target, ZRStringRef& out) { out = ZRRetain(Of(target)->GetText()); }
    static void SetText(Context, Target target, ZRStringRef value) { Of(target)->SetText(value); }
    static void GetUnicodeText(Context context, Target target, ZRDataRef& out)
    {
        if (!ZRStringEncode(Of(target)->GetText(), kZRStringEncodingUTF16, false, &out))
            Fail(context);
    }
    static void SetUnicodeText(Context context, Target target, ZRDataRef value)
    {
        ZRAutoRef<ZRStringRef> text;
        if (!ZRStringDecode(value, kZRStringEncodingUTF16, false, text.Out()))
            return Fail(context);
        Of(target)->SetText(text.Get());
    }

    static void GetIconGravity(Context, Target target, uint32_t& out) { out = Of(target)->m_iconGravity; }
    // Five bits are kept, the same mask that LoadExtended applies, so a value set here survives
    // saving and loading unchanged: 0x25 is stored as 5.
    static void SetIconGravity(Context, Target target, uint32_t value)
    {
        Of(target)->m_iconGravity = value & 0x1F;
        Of(target)->Redraw();
    }
    // An icon is reported as an id even if it was set by name, because SetIcon stores nothing but
    // the id. The null name leaves no reference for FreeIcon to give back.
    template <uint32_t State>
    static void GetIcon(Context, Target target, void* out)
    {
        *static_cast<IconValue*>(out) = IconValue{0, Of(target)->GetIconId(State), nullptr};
    }
    // Turns a name into an id at the moment of setting. The name is not kept, so renaming the
    // image later does not change the stored id. A name that matches no image gives id 0, no icon,
    // without raising an error.
    template <uint32_t State>
    static void SetIcon(Context, Target target, const void* value)
    {
        const auto* icon = static_cast<const IconValue*>(value);
        ZRButton* button = Of(target);
        uint32_t id = icon->id;
        if (icon->kind == 1) {
            ZRObject* image = button->ResolveImageByName(icon->name);
            id = image != nullptr ? image->GetId() : 0;
        }
        button->SetIconId(State, id);
    }

    // The marks of the menu items a chunk of the text covers.
    template <ZRPropertyCode Code>
    static void SetItemState(Context context, Target target, bool value)
    {
        // The cast relies on this body being used in the ItemRow entries alone, whose text chunk
        // scope brings a range as the target.
        const auto& range = static_cast<const ZRTextRangeTarget&>(target);
        ZRObjectChunkTarget item;
        item.object = ZRObjectTarget(range.GetObject(), range.part);
        item.kind = ZRChunkTermCode(range.kind);
        item.text.start = range.start;
        item.text.finish = range.finish;
        // Disabled and enabled are one mark seen from two sides: disabled set to true and enabled
        // set to false call the same routine. The last branch stands for enabled, so a further
        // property code would need its own test.
        if (Code == kZRPropertyHighlight)
            (value ? ZRInterfaceExecHiliteMenuItem : ZRInterfaceExecUnhiliteMenuItem)(context, item);
        else if (Code == kZRPropertyDisabled)
            (value ? ZRInterfaceExecDisableMenuItem : ZRInterfaceExecEnableMenuItem)(context, item);
        else
            (value ? ZRInterfaceExecEnableMenuItem : ZRInterfaceExecDisableMenuItem)(context, item);
    }

    // The hilite is kept by card, so the target's part goes along to say which one is meant. The
    // value travels as a number and not a bool because the row has the tri-state type.
    static void GetHilite(Context, Target target, void* out)
    {
        *static_cast<uint32_t*>(out) = Of(target)->GetHilite(target.part) ? 1 : 0;
    }
    static void SetHilite(Context, Target target, const void* value)
    {
        Of(target)->SetHiliteProperty(target.part, *static_cast<const uint32_t*>(value));
    }
};

namespace {

using P = ZRButtonProperties;

// The ordinary row. An empty setter makes the property read-only, as with the formatted sizes. The
// descriptor is given for enum, set and custom types and left out for the rest.
constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter,
                             ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter};
}
// For a property that also has an effective form; it is paired with an Effective row of the same
// code.
constexpr ZRPropertyInfo Plain(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                               ZRPropertySetter setter)
{
    return {code, false, type, {}, getter, setter, true};
}
// These rows have no getter, so the marks can be set but not read through them. Their text scope
// lets highlight stand twice in the table, once for the button and once for its items.
constexpr ZRPropertyInfo ItemRow(ZRPropertyCode code, ZRPropertySetter setter)
{
    return {code, false, kZRPropertyTypeBool, {}, {}, setter, false, false, kZRPropertyChunkScopeText};
}
// The second field tells this row from the Plain one with the same code. An effective value is
// worked out, not stored, so there is no setter.
constexpr ZRPropertyInfo Effective(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter)
{
    return {code, true, type, {}, getter, {}, true};
}

// With constinit the build fails if a row needs initialising at run time, so the table is ready
// before the constructor of any static object could ask for it.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyStyle, kZRPropertyTypeEnum, P::GetStyle, P::SetStyle, &kZRVocabularyButtonStyle),
    Row(kZRPropertyAutoArm, kZRPropertyTypeBool, P::GetFlag<kZRButtonFlagAutoArm>, P::SetFlag<kZRButtonFlagAutoArm>),
    Row(kZRPropertyAutoHilite, kZRPropertyTypeBool, P::GetFlag<kZRButtonFlagAutoHilite>,
        P::SetFlag<kZRButtonFlagAutoHilite>),
    Row(kZRPropertyArmBorder, kZRPropertyTypeBool, P::GetFlag<kZRButtonFlagArmBorder>,
        P::SetFlag<kZRButtonFlagArmBorder>),
    Row(kZRPropertyArmFill, kZRPropertyTypeBool, P::GetFlag<kZRButtonFlagArmFill>, P::SetFlag<kZRButtonFlagArmFill>),
    Row(kZRPropertyHiliteBorder, kZRPropertyTypeBool, P::GetFlag<kZRButtonFlagHiliteBorder>,
        P::SetFlag<kZRButtonFlagHiliteBorder>),
    Row(kZRPropertyHiliteFill, kZRPropertyTypeBool, P::GetFlag<kZRButtonFlagHiliteFill>,
        P::SetFlag<kZRButtonFlagHiliteFill>),
    Row(kZRPropertyShowHilite, kZRPropertyTypeBool, P::GetFlag<kZRButtonFlagShowHilite>,
        P::SetFlag<kZRButtonFlagShowHilite>),
    Row(kZRPropertyArmed, kZRPropertyTypeBool, P::GetState<kZRButtonStateArmed>, P::SetState<kZRButtonStateArmed>),
    Row(kZRPropertySharedHilite, kZRPropertyTypeBool, P::GetFlag<kZRButtonFlagSharedHilite>,
        P::SetFlag<kZRButtonFlagSharedHilite>),
    Row(kZRPropertyShowIcon, kZRPropertyTypeBool, P::GetFlag<kZRButtonFlagShowIcon>, P::SetFlag<kZRButtonFlagShowIcon>),
    Row(kZRPropertyShowName, kZRPropertyTypeBool, P::GetFlag<kZRButtonFlagShowName>, P::SetFlag<kZRButtonFlagShowName>),
    Plain(kZRPropertyLabel, kZRPropertyTypeString, P::GetLabel<false>, P::SetLabel),
    Effective(kZRPropertyLabel, kZRPropertyTypeString, P::GetLabel<true>),
    Plain(kZRPropertyUnicodeLabel, kZRPropertyTypeBinaryString, P::GetUnicodeLabel<false>, P::SetUnicodeLabel),
    Effective(kZRPropertyUnicodeLabel, kZRPropertyTypeBinaryString, P::GetUnicodeLabel<true>),
    Row(kZRPropertyLabelWidth, kZRPropertyTypeUInt16, P::GetLabelWidth, P::SetLabelWidth),
    Row(kZRPropertyFamily, kZRPropertyTypeUInt16, P::GetFamily, P::SetFamily),
    Row(kZRPropertyVisited, kZRPropertyTypeBool, P::GetState<kZRButtonStateVisited>,
        P::SetState<kZRButtonStateVisited>),
    Row(kZRPropertyMenuHistory, kZRPropertyTypeUInt16, P::GetMenuHistory, P::SetMenuHistory),
    Row(kZRPropertyMenuLines, kZRPropertyTypeOptionalUInt16, P::GetMenuLines, P::SetMenuLines),
    Row(kZRPropertyMenuMouseButton, kZRPropertyTypeUInt16, P::GetMenuMouseButton, P::SetMenuMouseButton),
    Row(kZRPropertyMenuName, kZRPropertyTypeName, P::GetMenuName, P::SetMenuName),
    Row(kZRPropertyAcceleratorText, kZRPropertyTypeString, P::GetAccelText, P::SetAccelText),
    Row(kZRPropertyUnicodeAcceleratorText, kZRPropertyTypeBinaryString, P::GetUnicodeAccelText, {}),
    Row(kZRPropertyAcceleratorKey, kZRPropertyTypeString, P::GetAccelKey, P::SetAccelKey),
    Row(kZRPropertyAcceleratorModifiers, kZRPropertyTypeSet, P::GetAccelMods, P::SetAccelMods,
        &kZRVocabularyAcceleratorModifiers),
    Row(kZRPropertyMnemonic, kZRPropertyTypeUInt16, P::GetMnemonic, P::SetMnemonic),
    Row(kZRPropertyFormattedWidth, kZRPropertyTypeInt32, P::GetFormatted<false>, {}),
    Row(kZRPropertyFormattedHeight, kZRPropertyTypeInt32, P::GetFormatted<true>, {}),
    Row(kZRPropertyDefault, kZRPropertyTypeBool, P::GetFlag<kZRButtonFlagDefault>, P::SetDefault),
    Row(kZRPropertyText, kZRPropertyTypeString, P::GetText, P::SetText),
    Row(kZRPropertyUnicodeText, kZRPropertyTypeBinaryString, P::GetUnicodeText, P::SetUnicodeText),
    Row(kZRPropertyIconGravity, kZRPropertyTypeEnum, P::GetIconGravity, P::SetIconGravity, &kZRVocabularyButtonGravity),
    Row(kZRPropertyIcon, kZRPropertyTypeCustom, P::GetIcon<kZRButtonIconIcon>, P::SetIcon<kZRButtonIconIcon>,
        &kIconType),
    Row(kZRPropertyArmedIcon, kZRPropertyTypeCustom, P::GetIcon<kZRButtonIconArmed>, P::SetIcon<kZRButtonIconArmed>,
        &kIconType),
    Row(kZRPropertyDisabledIcon, kZRPropertyTypeCustom, P::GetIcon<kZRButtonIconDisabled>,
        P::SetIcon<kZRButtonIconDisabled>, &kIconType),
    Row(kZRPropertyHilitedIcon, kZRPropertyTypeCustom, P::GetIcon<kZRButtonIconHilited>,
        P::SetIcon<kZRButtonIconHilited>, &kIconType),
    Row(kZRPropertyVisitedIcon, kZRPropertyTypeCustom, P::GetIcon<kZRButtonIconVisited>,
        P::SetIcon<kZRButtonIconVisited>, &kIconType),
    Row(kZRPropertyHoverIcon, kZRPropertyTypeCustom, P::GetIcon<kZRButtonIconHover>, P::SetIcon<kZRButtonIconHover>,
        &kIconType),
    Row(kZRPropertyHighlight, kZRPropertyTypeCustom, P::GetHilite, P::SetHilite, &kZRPropertyCustomTriState),
    Row(kZRPropertyMenuMode, kZRPropertyTypeEnum, P::GetMenuMode, P::SetMenuMode, &kZRVocabularyButtonMenuMode),
    ItemRow(kZRPropertyHighlight, P::SetItemState<kZRPropertyHighlight>),
    ItemRow(kZRPropertyDisabled, P::SetItemState<kZRPropertyDisabled>),
    ItemRow(kZRPropertyEnabled, P::SetItemState<kZRPropertyEnabled>),
};

}  // namespace

// Linked to the control's table, which holds the rows that are not particular to buttons. The
// count is taken from the array, so adding a row needs no second edit.
constinit const ZRPropertyTable kZRButtonPropertyTable = {&kZRControlPropertyTable, uint32_t(std::size(kRows)), kRows};

const ZRPropertyTable* ZRButton::GetPropertyTable() const
{
    return &kZRButtonPropertyTable;
}
