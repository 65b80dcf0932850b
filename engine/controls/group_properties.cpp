// The group's own rows: its behaviour flags, the hilited button of its radio family, its label,
// the rectangle of its content, the lists of the controls it holds and the cards that show it,
// and the settings that decide when it refits around its members.
#include <cstdio>

#include "controls/button.h"
#include "controls/group.h"
#include "controls/scrollbar.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/card.h"
#include "objects/object_name_match.h"
#include "objects/property_table.h"
#include "objects/stack.h"

namespace {

// Binds each group property to a getter and setter pair in one table, which the group hands out
// through GetPropertyTable. A row's functions get a target that carries the group and a part
// number, and the hilite rows use that part as the card id. Getters write to an out parameter;
// failures are reported through the context. The methods after the table extend the base class
// setters: the base stores the value first, then the group recomputes its bounds or scrollbars and
// redraws where needed.
constexpr ZRScriptErrorCode kErrorBackgroundInGroup = 721;
constexpr ZRScriptErrorCode kErrorSharedRequired = 722;

constexpr uint32_t kFlagHasLabel = 0x200000;

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

// The cast is unchecked: these rows are reached through the group's own table, so the target has
// to be a group.
ZRGroup* Of(Target target)
{
    return static_cast<ZRGroup*>(target.GetObject());
}

// Clears the pending error and leaves a failed status on the context. It returns nothing, so void
// getters can write it as their return statement.
void Fail(Context context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
}

// With the flag as a template argument, each row can name a function of its own, and no flag has
// to be stored in the table.
template <uint32_t Flag>
void GetFlag(Context, Target target, bool& out)
{
    out = Of(target)->GetFlag(Flag);
}

template <uint32_t Flag>
void SetFlag(Context, Target target, bool value)
{
    // ChangeFlag tells whether the value really changed, so setting a flag to what it was costs no
    // redraw.
    if (Of(target)->ChangeFlag(value, Flag))
        Of(target)->RedrawIfOpen();
}

void GetTrue(Context, Target, bool& out)
{
    out = true;
}

// Accepts a value and drops it; paired with GetTrue, it makes a property that reads true whatever
// is set.
void IgnoreBool(Context, Target, bool) {}

// Calls f with each member that is a button and its position among them (from 1).
template <typename F>
void ForEachButton(ZRGroup* group, F f)
{
    // Counts buttons, not members: in a group of field, button, field, button, the buttons are 1
    // and 2. A false from f stops the walk.
    uint32_t position = 0;
    ZRRingForEach(group->GetControls(), [&](ZRControl* control) {
        if (control->GetType() == kZRObjectTypeButton)
            return f(static_cast<ZRButton*>(control), ++position);
        return true;
    });
}

// The first hilited button member on the card (0: the card on show), with its position; the
// button holding the press in progress is not yet hilited, though it keeps its place in the count.
ZRButton* HilitedButton(ZRGroup* group, uint32_t cardId, uint32_t* position)
{
    ZRButton* found = nullptr;
    ForEachButton(group, [&](ZRButton* button, uint32_t n) {
        // A skipped button has still used up its number, so the positions after it do not shift.
        if (group->HoldsPressFor(button) || !button->GetHilite(cardId))
            return true;
        found = button;
        *position = n;
        return false;
    });
    return found;
}

template <ZRPropertyCode Code>
void GetHilitedButton(Context context, Target target, ZRValueRef& out)
{
    uint32_t position = 0;
    // The position stays 0 when no button is hilited, because the search writes it only on a
    // match.
    ZRButton* button = HilitedButton(Of(target), target.part, &position);
    ZRStringRef text = nullptr;
    bool made = true;
    if (Code == kZRPropertyHilitedButtonName) {
        // With no hilited button the name is the empty string, retained so that both branches
        // yield a reference of their own; the number and id rows give 0 instead.
        made = button == nullptr ? (text = ZRRetain(kZREmptyString), true)
                                 : button->GetNameProperty(kZRPropertyShortName, 0, &text);
    } else {
        const uint32_t value = button == nullptr ? 0 : Code == kZRPropertyHilitedButton ? position : button->GetId();
        made = ZRStringFormat(&text, "%u", unsigned(value));
    }
    if (!made) {
        Fail(context);
        return;
    }
    // Passes on the reference made above, so nothing is released here.
    out = text;
}

template <ZRPropertyCode Code>
void SetHilitedButton(Context context, Target target, ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> name;
    uint32_t number = 0;
    // A value that cannot be converted leaves every hilite as it was.
    if (Code == kZRPropertyHilitedButtonName ? !context.ConvertToString(value, name.Out())
                                             : !context.ConvertToUnsignedInteger(value, &number))
        return;
    // Every button is visited, so those that do not match are switched off. Positions start at 1,
    // so setting the number to 0 clears them all, and with names each button that matches is
    // hilited.
    ForEachButton(Of(target), [&](ZRButton* button, uint32_t position) {
        const bool on = Code == kZRPropertyHilitedButton ? position == number
                        : Code == kZRPropertyHilitedButtonId
                            ? button->GetId() == number
                            : ZRObjectNameMatches(name.Get(), kZRObjectTypeButton, button->GetName());
        if (button->SetHiliteValue(target.part, on ? 1 : 0))
            button->RedrawIfOpen();
        return true;
    });
}

void SetRadioBehavior(Context, Target target, bool value)
{
    ZRGroup* group = Of(target);
    // The flag has to change first, because EnforceRadioBehavior tests it. When the behaviour is
    // switched off, both calls below do nothing.
    const bool changed = group->ChangeFlag(value, kZRGroupFlagRadioBehavior);
    // The focused button has priority. If it and the one under the mouse are both hilited radio
    // buttons, this call clears the second, which then counts in the next call only while it is
    // pressed.
    group->EnforceRadioBehavior(target.part, group->GetFocusedControl());
    group->EnforceRadioBehavior(target.part, group->GetMouseControl());
    if (changed)
        group->RedrawIfOpen();
}

void SetShowName(Context, Target target, bool value)
{
    ZRGroup* group = Of(target);
    if (!group->ChangeFlag(value, kZRGroupFlagShowName))
        return;
    group->SetLayerAttrsChanged(true);
    if (!group->ComputeBounds())
        group->RedrawIfOpen();
}

void GetLabel(Context, Target target, ZRStringRef& out)
{
    ZRStringRef label = Of(target)->GetLabel();
    // The caller gets a reference of its own, and an empty string where no label is set.
    out = ZRRetain(label != nullptr ? label : kZREmptyString);
}

void SetLabel(Context, Target target, ZRStringRef value)
{
    Of(target)->SetLabel(value);
    Of(target)->SetFlag(true, kFlagHasLabel);
    Of(target)->RedrawIfOpen();
}

void GetUnicodeLabel(Context context, Target target, ZRDataRef& out)
{
    ZRStringRef label = Of(target)->GetLabel();
    // The encoder fills out directly; a missing label is encoded as an empty string.
    if (!ZRStringEncode(label != nullptr ? label : kZREmptyString, kZRStringEncodingUTF16, false, &out))
        Fail(context);
}

void SetUnicodeLabel(Context context, Target target, ZRDataRef value)
{
    ZRAutoRef<ZRStringRef> label;
    if (!ZRStringDecode(value, kZRStringEncodingUTF16, false, label.Out())) {
        Fail(context);
        return;
    }
    Of(target)->SetLabel(label.Get());
}

enum class Edge { kLeft, kTop, kWidth, kHeight };

template <Edge E>
void GetFormatted(Context, Target target, int32_t& out)
{
    // Measures the content rectangle, which can differ from the group's own rectangle that the
    // back size rows use.
    const ZRRectangle& r = Of(target)->GetBoundsRect();
    out = E == Edge::kLeft ? r.x : E == Edge::kTop ? r.y : E == Edge::kWidth ? r.width : r.height;
}

void GetFormattedRect(Context, Target target, ZRRectangle& out)
{
    out = Of(target)->GetBoundsRect();
}

// Whether the group may not be a background or shared: it is nested, or its stack is editing a
// group in place.
bool NestedOrEdited(ZRGroup* group)
{
    ZRObject* parent = group->GetParent();
    if (parent != nullptr && parent->GetType() == kZRObjectTypeGroup)
        return true;
    // A group outside any stack counts as not being edited.
    auto* stack = dynamic_cast<ZRStack*>(group->GetStack().Get());
    return stack != nullptr && stack->IsEditingGroup();
}

void GetBackgroundBehavior(Context, Target target, bool& out)
{
    out = Of(target)->IsBackground();
}

void SetBackgroundBehavior(Context context, Target target, bool value)
{
    ZRGroup* group = Of(target);
    // The flag has the opposite sense: a background is a group without the card group flag.
    group->SetFlag(!value, kZRGroupFlagCardGroup);
    if (!value)
        return;
    if (NestedOrEdited(group)) {
        // Puts the flag back before the error is raised, so a refused change leaves an ordinary
        // card group.
        group->SetFlag(true, kZRGroupFlagCardGroup);
        context.ThrowError(kErrorBackgroundInGroup);
        return;
    }
    // A background is also shared. Switching the background off returns earlier and leaves the
    // shared flag as it was.
    group->SetFlag(true, kZRGroupFlagShared);
}

void GetSharedBehavior(Context, Target target, bool& out)
{
    ZRObject* parent = Of(target)->GetParent();
    // The flag alone does not decide: a group nested in another reads as not shared even with the
    // flag set.
    out = Of(target)->GetFlag(kZRGroupFlagShared) && (parent == nullptr || parent->GetType() == kZRObjectTypeCard);
}

void SetSharedBehavior(Context context, Target target, bool value)
{
    ZRGroup* group = Of(target);
    if (value) {
        if (NestedOrEdited(group)) {
            group->SetFlag(false, kZRGroupFlagShared);
            context.ThrowError(kErrorBackgroundInGroup);
            return;
        }
        group->SetFlag(true, kZRGroupFlagShared);
        return;
    }
    // Only a group on one card can stop being shared.
    uint32_t cards = 0;
    // Counts the cards of the stack that hold this group. Without a stack the count stays 0, and
    // the change is refused below.
    if (auto* stack = dynamic_cast<ZRStack*>(group->GetStack().Get()))
        ZRRingForEach(stack->GetCards(), [&](ZRCard* card) {
            cards += stack->CardContainsGroup(card->GetId(), group->GetId()) ? 1 : 0;
            return true;
        });
    // With the group on two cards, the flag is kept on and the script gets an error; a count of 0
    // is refused in the same way.
    if (cards != 1) {
        group->SetFlag(true, kZRGroupFlagShared);
        context.ThrowError(kErrorSharedRequired);
        return;
    }
    group->SetFlag(false, kZRGroupFlagShared);
}

void GetBackSize(Context, Target target, ZRPoint& out)
{
    const ZRRectangle& r = Of(target)->GetRect();
    out = ZRPoint{int16_t(r.width), int16_t(r.height)};
}

void SetBackSize(Context, Target target, ZRPoint value)
{
    ZRGroup* group = Of(target);
    const ZRRectangle old = group->GetRect();
    ZRRectangle rect = old;
    // Negative sizes become 0, so a value of -5,40 gives a width of 0 and a height of 40.
    rect.width = uint16_t(value.x < 0 ? 0 : value.x);
    rect.height = uint16_t(value.y < 0 ? 0 : value.y);
    if (rect == old)
        return;
    // Only the size: the members, the content rectangle and the scrollbars stay as they are.
    group->LayerRedrawRect(group->GetEffectiveRect());
    group->SetGeometry(rect);
    group->RedrawIfOpen();
}

void GetSelectGrouped(Context, Target target, bool& out)
{
    // The flag stores the refusal, so it is inverted here and in the setter. PressesAsWhole reads
    // it when the pointer tool is in use.
    out = !Of(target)->GetFlag(kZRGroupFlagSelectGroupedOff);
}

void SetSelectGrouped(Context, Target target, bool value)
{
    Of(target)->SetFlag(!value, kZRGroupFlagSelectGroupedOff);
}

// The cards of the group's stack that show it, as ids or short names.
template <bool Ids>
bool ListCards(ZRGroup* group, uint32_t* count, void** out)
{
    // Works in two passes, one to count the cards and one to fill an array of that size. On
    // success the array, and the names in it, pass to the caller.
    auto* stack = dynamic_cast<ZRStack*>(group->GetStack().Get());
    uint32_t n = 0;
    if (stack != nullptr)
        ZRRingForEach(stack->GetCards(), [&](ZRCard* card) {
            n += stack->CardContainsGroup(card->GetId(), group->GetId()) ? 1 : 0;
            return true;
        });
    *count = 0;
    *out = nullptr;
    // No cards is a success with a null list and a count of 0; nothing is allocated.
    if (n == 0)
        return true;
    if (!ZRMemoryAllocate(n * (Ids ? sizeof(int32_t) : sizeof(ZRStringRef)), out))
        return false;
    uint32_t i = 0;
    const bool ok = ZRRingForEach(stack->GetCards(), [&](ZRCard* card) {
        // The first test keeps the filling within the counted size, whatever the second walk
        // finds.
        if (i == n || !stack->CardContainsGroup(card->GetId(), group->GetId()))
            return true;
        if (Ids) {
            static_cast<int32_t*>(*out)[i++] = int32_t(card->GetId());
            return true;
        }
        auto* names = static_cast<ZRStringRef*>(*out);
        // The index moves on only after a name was made, so on failure the entries below i are
        // exactly those to release.
        if (!card->GetNameProperty(kZRPropertyShortName, 0, &names[i]))
            return false;
        ++i;
        return true;
    });
    if (!ok) {
        // Ids own nothing, so for them this loop ends at once and only the array is freed.
        for (uint32_t j = 0; !Ids && j < i; ++j)
            ZRValueRelease(static_cast<ZRStringRef*>(*out)[j]);
        ZRMemoryDeallocate(*out);
        *out = nullptr;
        return false;
    }
    *count = i;
    return true;
}

void GetCardIds(Context context, Target target, uint32_t& count, int32_t*& ids)
{
    void* list = nullptr;
    if (!ListCards<true>(Of(target), &count, &list))
        return Fail(context);
    ids = static_cast<int32_t*>(list);
}

void GetCardNames(Context context, Target target, uint32_t& count, ZRStringRef*& names)
{
    void* list = nullptr;
    if (!ListCards<false>(Of(target), &count, &list))
        return Fail(context);
    names = static_cast<ZRStringRef*>(list);
}

bool AppendLine(ZRStringRef list, ZRObject* control, bool ids)
{
    // The separator goes in front of an entry when the list already has text, so ids 12 and 15
    // give two lines with no line break at the end.
    if (ZRStringGetLength(list) != 0 && !ZRStringAppendChar(list, u'\n'))
        return false;
    if (ids) {
        // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 bytes
        // are enough.
        char digits[16];
        const int length = std::snprintf(digits, sizeof digits, "%d", int32_t(control->GetId()));
        return ZRStringAppendNativeChars(list, digits, uint32_t(length));
    }
    ZRAutoRef<ZRStringRef> name;
    return control->GetNameProperty(kZRPropertyShortName, 0, name.Out()) && ZRStringAppend(list, name.Get());
}

// The members in layer order, with nested groups' own members after each of them when deep.
bool AppendMembers(ZRStringRef list, ZRGroup* group, bool ids, bool deep)
{
    // If group 5 holds 6 and 7 and is followed by 8, the deep list is 5, 6, 7, 8 and the shallow
    // one 5, 8. A failed append stops the walk at every level.
    return ZRRingForEach(group->GetControls(), [&](ZRControl* member) {
        return AppendLine(list, member, ids) && (!deep || member->GetType() != kZRObjectTypeGroup ||
                                                 AppendMembers(list, static_cast<ZRGroup*>(member), ids, deep));
    });
}

template <bool Ids, bool Deep>
void GetControlList(Context context, Target target, ZRStringRef& out)
{
    ZRAutoRef<ZRStringRef> list;
    if (!ZRStringCreateMutable(0, list.Out()) || !AppendMembers(list.Get(), Of(target), Ids, Deep))
        return Fail(context);
    // Hands the reference to the caller. On the failure path above, the auto reference releases
    // the partial list instead.
    out = list.Take();
}

void GetLockUpdates(Context, Target target, bool& out)
{
    out = Of(target)->GetLockUpdates();
}

void SetLockUpdates(Context, Target target, bool value)
{
    Of(target)->SetLockUpdates(value);
}

void GetClipsToRect(Context, Target target, bool& out)
{
    out = Of(target)->GetClipsToRect();
}

void SetClipsToRect(Context, Target target, bool value)
{
    Of(target)->SetClipsToRect(value);
}

// Rows made without a setter, such as the formatted rectangle or the card lists, are left with an
// empty one.
constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                             ZRPropertySetter setter = {})
{
    return {code, false, type, {}, getter, setter};
}

// constinit has the table built at compile time, so it does not depend on the order in which other
// static objects are set up. In the control list rows, the first template argument chooses ids
// over names and the second includes nested members.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyCantDelete, kZRPropertyTypeBool, GetFlag<kZRGroupFlagCantDelete>, SetFlag<kZRGroupFlagCantDelete>),
    Row(kZRPropertyDontSearch, kZRPropertyTypeBool, GetFlag<kZRGroupFlagDontSearch>, SetFlag<kZRGroupFlagDontSearch>),
    Row(kZRPropertyShowPict, kZRPropertyTypeBool, GetTrue, IgnoreBool),
    Row(kZRPropertyRadioBehavior, kZRPropertyTypeBool, GetFlag<kZRGroupFlagRadioBehavior>, SetRadioBehavior),
    Row(kZRPropertyTabGroupBehavior, kZRPropertyTypeBool, GetFlag<kZRGroupFlagTabGroupBehavior>,
        SetFlag<kZRGroupFlagTabGroupBehavior>),
    Row(kZRPropertyHilitedButton, kZRPropertyTypeAny, GetHilitedButton<kZRPropertyHilitedButton>,
        SetHilitedButton<kZRPropertyHilitedButton>),
    Row(kZRPropertyHilitedButtonId, kZRPropertyTypeAny, GetHilitedButton<kZRPropertyHilitedButtonId>,
        SetHilitedButton<kZRPropertyHilitedButtonId>),
    Row(kZRPropertyHilitedButtonName, kZRPropertyTypeAny, GetHilitedButton<kZRPropertyHilitedButtonName>,
        SetHilitedButton<kZRPropertyHilitedButtonName>),
    Row(kZRPropertyShowName, kZRPropertyTypeBool, GetFlag<kZRGroupFlagShowName>, SetShowName),
    Row(kZRPropertyLabel, kZRPropertyTypeString, GetLabel, SetLabel),
    Row(kZRPropertyUnicodeLabel, kZRPropertyTypeBinaryString, GetUnicodeLabel, SetUnicodeLabel),
    Row(kZRPropertyFormattedLeft, kZRPropertyTypeInt32, GetFormatted<Edge::kLeft>),
    Row(kZRPropertyFormattedHeight, kZRPropertyTypeInt32, GetFormatted<Edge::kHeight>),
    Row(kZRPropertyFormattedTop, kZRPropertyTypeInt32, GetFormatted<Edge::kTop>),
    Row(kZRPropertyFormattedWidth, kZRPropertyTypeInt32, GetFormatted<Edge::kWidth>),
    Row(kZRPropertyFormattedRect, kZRPropertyTypeRectangle, GetFormattedRect),
    Row(kZRPropertyBackgroundBehavior, kZRPropertyTypeBool, GetBackgroundBehavior, SetBackgroundBehavior),
    Row(kZRPropertySharedBehavior, kZRPropertyTypeBool, GetSharedBehavior, SetSharedBehavior),
    Row(kZRPropertyBackSize, kZRPropertyTypePoint, GetBackSize, SetBackSize),
    Row(kZRPropertySelectGroupedControls, kZRPropertyTypeBool, GetSelectGrouped, SetSelectGrouped),
    Row(kZRPropertyCardNames, kZRPropertyTypeLinesOfString, GetCardNames),
    Row(kZRPropertyCardIds, kZRPropertyTypeLinesOfInt, GetCardIds),
    Row(kZRPropertyControlIds, kZRPropertyTypeString, GetControlList<true, true>),
    Row(kZRPropertyControlNames, kZRPropertyTypeString, GetControlList<false, true>),
    Row(kZRPropertyChildControlIds, kZRPropertyTypeString, GetControlList<true, false>),
    Row(kZRPropertyChildControlNames, kZRPropertyTypeString, GetControlList<false, false>),
    Row(kZRPropertyLockUpdates, kZRPropertyTypeBool, GetLockUpdates, SetLockUpdates),
    Row(kZRPropertyClipsToRect, kZRPropertyTypeBool, GetClipsToRect, SetClipsToRect),
};

}  // namespace

void ZRGroup::SetMarginsProperty(ZRExecContext& context, const ZRControlMargins& margins)
{
    ZRControl::SetMarginsProperty(context, margins);
    // Records whether the margins differ from the default ones.
    SetFlag(!margins.AreDefault(), 0x80000);
    const bool changed = ComputeBounds();
    // The scrollbars are reset even if the bounds stayed the same; only the redraw depends on a
    // change.
    ResetScrollbars(false);
    if (changed)
        RedrawIfOpen();
}

void ZRGroup::SetShowBorderProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    ZRControl::SetShowBorderProperty(context, partId, on);
    // Runs after the base class has taken the new border setting, so that the bounds are worked
    // out with it.
    if (ComputeBounds())
        RedrawIfOpen();
}

void ZRGroup::SetBorderWidthProperty(ZRExecContext& context, uint32_t partId, uint32_t width)
{
    ZRControl::SetBorderWidthProperty(context, partId, width);
    if (ComputeBounds())
        RedrawIfOpen();
}

void ZRGroup::SetDisabledProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    // Without a change, the members are not touched either, so one that was set differently by
    // itself keeps its setting.
    if (on == GetFlag(kZRObjectFlagDisabled))
        return;
    ZRControl::SetDisabledProperty(context, partId, on);
    // Each member takes the group's value in place of its own, so enabling the group also enables
    // members that were disabled before it was. If the walk reports false, the method ends without
    // touching the scrollbars.
    if (!ForEachMember([&](ZRControl* member) {
            member->SetDisabledProperty(context, partId, on);
            member->MarkPropertyChanged(on ? kZRPropertyDisabled : kZRPropertyEnabled);
        }))
        return;
    // Either scrollbar may be missing. Those present copy three flags from the group, so that they
    // match its look and its disabled state.
    for (ZRScrollbar* bar : {m_hScrollbar, m_vScrollbar}) {
        if (bar == nullptr)
            continue;
        for (uint32_t flag : {kZRObjectFlagThreeD, kZRObjectFlagOpaque, kZRObjectFlagDisabled})
            bar->SetFlag(GetFlag(flag), flag);
    }
    RedrawIfOpen();
}

void ZRGroup::FitLabelStrip()
{
    // The bounds are computed first in any case, since the left side of the condition is evaluated
    // first. A shown name needs a redraw even when they did not change, because its text looks
    // different.
    if (ComputeBounds() || GetFlag(kZRGroupFlagShowName))
        RedrawIfOpen();
}

void ZRGroup::SetTextFontProperty(ZRExecContext& context, uint32_t partId, ZRStringRef font)
{
    ZRControl::SetTextFontProperty(context, partId, font);
    FitLabelStrip();
}

void ZRGroup::SetTextSizeProperty(ZRExecContext& context, uint32_t partId, const uint32_t* size)
{
    ZRControl::SetTextSizeProperty(context, partId, size);
    FitLabelStrip();
}

void ZRGroup::SetTextStyleProperty(ZRExecContext& context, uint32_t partId, ZRTextStyle style)
{
    ZRControl::SetTextStyleProperty(context, partId, style);
    FitLabelStrip();
}

void ZRGroup::SetTextHeightProperty(ZRExecContext& context, uint32_t partId, const uint32_t* height)
{
    ZRControl::SetTextHeightProperty(context, partId, height);
    // Only the scrollbars are reset for a new text height; the bounds are not recomputed here.
    ResetScrollbars(false);
}

void ZRGroup::SetLockUpdates(bool on)
{
    m_lockUpdates = on;
    // Releasing the lock recomputes the bounds at once; setting it changes nothing but the flag.
    if (!on)
        ComputeBounds(true);
}

void ZRGroup::SetClipsToRect(bool on)
{
    m_clipsToRect = on;
    ComputeBounds(true);
}

void ZRGroup::SetLabel(ZRStringRef label)
{
    // Holds a reference of its own and turns null into the empty string. Redrawing is left to the
    // caller.
    m_label.Reset(ZRRetain(label != nullptr ? label : kZREmptyString));
}

// Links the group's rows to the scrolling table, which holds further properties; the row count is
// taken from the array, so adding a row needs no change here.
constinit const ZRPropertyTable kZRGroupPropertyTable = {&kZRGroupScrollingPropertyTable, uint32_t(std::size(kRows)),
                                                         kRows};

const ZRPropertyTable* ZRGroup::GetPropertyTable() const
{
    // The table is a constant with static lifetime, shared by all groups, so callers do not free
    // it.
    return &kZRGroupPropertyTable;
}
