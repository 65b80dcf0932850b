// The card's property table, searched before the object's: its number, flags, the rectangle its
// visible controls cover, the lists of the controls on it, and rows that make the object's
// geometry read-only on cards and hide the object properties cards do not have (a row without
// accessors answers 348 to a read and 361 to a write).
#include <cstdio>

#include "controls/group.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/object_pointer.h"
#include "objects/property_custom_types.h"
#include "property_rows_private.h"
#include "objects/property_table.h"
#include "objects/stack.h"

namespace {

ZRCard* CardOf(const ZRKeyedObjectTarget& target)
{
    // The cast is unchecked and relies on these rows being reached only through a card's own
    // property table.
    return static_cast<ZRCard*>(target.GetObject());
}

bool Failed(ZRExecContext& ctxt)
{
    // The pending foundation error is dropped and the failure is carried by the context's status
    // alone. Getters must call this on failure, or the script would take the value as good.
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

void GetNumber(ZRExecContext&, const ZRKeyedObjectTarget& target, void* value)
{
    ZRCard* card = CardOf(target);
    // A card outside a stack answers 1.
    int32_t number = 1;
    ZRObject* parent = card->GetParent();
    if (parent != nullptr && parent->GetType() == kZRObjectTypeStack) {
        number = 0;
        // The comma counts the card before comparing it, so the position starts at 1: for the
        // third card the walk stops with number at 3.
        ZRRingForEach(static_cast<ZRStack*>(parent)->GetCards(), [&](ZRCard* other) { return ++number, other != card; });
    }
    *static_cast<int32_t*>(value) = number;
}

void SetNumber(ZRExecContext&, const ZRKeyedObjectTarget& target, const void* value)
{
    ZRCard* card = CardOf(target);
    ZRObject* parent = card->GetParent();
    // Without a stack there is no order to change, and the write is dropped without an error.
    if (parent == nullptr || parent->GetType() != kZRObjectTypeStack)
        return;
    int32_t number = *static_cast<const int32_t*>(value);
    auto* stack = static_cast<ZRStack*>(parent);
    // Zero and negative numbers become 1, so -4 moves the card to the front. A number that is too
    // large is passed to the stack as it is.
    stack->SetCardNumber(card, number < 1 ? 1u : uint32_t(number));
    stack->SetState(true, kZRStackStateTitleDirty);
}



// The rectangle the visible controls cover; the card's centre, empty, without any.
ZRRectangle FormattedRect(ZRCard* card)
{
    const ZRRectangle& own = card->GetRect();
    // A card of 600 by 400 without visible controls gives 300,200 with no width and no height.
    ZRRectangle rect = {int16_t(own.width / 2), int16_t(own.height / 2), 0, 0};
    if (card->GetOpenCount() == 0)
        card->TidyReferences();
    ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
        ZRControl* control = reference->GetObject();
        // A width of 0 means that nothing has been taken in yet. The first visible control then
        // replaces the rectangle, as a union with the starting point would stretch the result to
        // the card's centre.
        if (control != nullptr && control->IsVisible(true))
            rect = rect.width == 0 ? control->GetRect() : ZRRectangleUnion(rect, control->GetRect());
        return true;
    });
    return rect;
}

// Used as a template argument, so that one body yields a separate getter for each property row.
enum class Edge { kLeft, kTop, kWidth, kHeight };
template <Edge Which>
void GetFormatted(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    // The whole rectangle is worked out for each single edge, so reading all four walks the
    // controls four times.
    ZRRectangle rect = FormattedRect(CardOf(target));
    value = Which == Edge::kLeft ? rect.x : Which == Edge::kTop ? rect.y : Which == Edge::kWidth ? rect.width : rect.height;
}
void GetFormattedRect(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRRectangle& value)
{
    // Gives in one walk what the four single-edge getters give separately.
    value = FormattedRect(CardOf(target));
}

// Which controls a list names and how.
enum class Entries { kBackgrounds, kSharedGroups, kGroups, kChildren, kAll };

bool AppendLine(ZRStringRef list, ZRObject* control, bool ids)
{
    // The line break goes before an entry once the list holds text, so the finished list has none
    // at its end.
    if (ZRStringGetLength(list) != 0 && !ZRStringAppendChar(list, u'\n'))
        return false;
    if (ids) {
        // The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes are
        // enough.
        char digits[16];
        int length = std::snprintf(digits, sizeof digits, "%d", int32_t(control->GetId()));
        return ZRStringAppendNativeChars(list, digits, uint32_t(length));
    }
    ZRAutoRef<ZRStringRef> name;
    // False here, as from the appends above, means the entry could not be made; it ends the
    // caller's walk and fails the whole list.
    return control->GetNameProperty(kZRPropertyShortName, 0, name.Out()) && ZRStringAppend(list, name.Get());
}

bool AppendMembers(ZRStringRef list, ZRGroup* group, bool ids)
{
    // Each group is followed at once by its own members, at any depth, before its next sibling.
    // The first failure stops the walk at every level.
    return ZRRingForEach(group->GetControls(), [&](ZRControl* member) {
        return AppendLine(list, member, ids) &&
               (member->GetType() != kZRObjectTypeGroup || AppendMembers(list, static_cast<ZRGroup*>(member), ids));
    });
}

template <Entries Which, bool Ids>
void GetControlList(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    ZRCard* card = CardOf(target);
    bool closed = card->GetOpenCount() == 0;
    // A closed card is tidied before its references are read, and its object handles are cleared
    // again afterwards. Both the failing and the normal way out must do this, so closed is noted
    // once at the start.
    if (closed)
        card->TidyReferences();
    ZRAutoRef<ZRStringRef> list;
    if (!ZRStringCreateMutable(0, list.Out()) ||
        !ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
            ZRControl* control = reference->GetObject();
            // A reference without a control is stepped over; returning false would be taken as a
            // failure.
            if (control == nullptr)
                return true;
            bool group = control->GetType() == kZRObjectTypeGroup;
            // Groups are chosen by flag: backgrounds lack the card-group flag, shared groups carry
            // the shared flag, and kGroups takes them all. kChildren and kAll take every control
            // on the card, but only kAll goes on into the members. Which is a template argument,
            // so each row has its own getter.
            bool listed = Which == Entries::kChildren || Which == Entries::kAll ||
                          (group && (Which == Entries::kGroups ||
                                     (Which == Entries::kBackgrounds && !control->GetFlag(kZRGroupFlagCardGroup)) ||
                                     (Which == Entries::kSharedGroups && control->GetFlag(kZRGroupFlagShared))));
            if (!listed)
                return true;
            return AppendLine(list.Get(), control, Ids) &&
                   (Which != Entries::kAll || !group || AppendMembers(list.Get(), static_cast<ZRGroup*>(control), Ids));
        })) {
        if (closed)
            card->ClearObjectHandles();
        // value is left untouched on this path; the partly built list is released by its
        // ZRAutoRef.
        Failed(ctxt);
        return;
    }
    if (closed)
        card->ClearObjectHandles();
    // Take hands the reference over to the caller, so the ZRAutoRef no longer releases it.
    value = list.Take();
}

void GetDefaultButton(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef*& value)
{
    ZRObject* button = CardOf(target)->GetDefaultButton();
    if (button == nullptr) {
        // The row's type is an optional string, and a null pointer stands for having no default
        // button, which is not an error.
        value = nullptr;
        return;
    }
    if (!button->GetNameProperty(kZRPropertyLongId, 0, value))
        Failed(ctxt);
}

// The object's geometry, read-only here.
void GetRect(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRRectangle& value)
{
    value = CardOf(target)->GetRect();
}
template <Edge Which>
void GetSize(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t& value)
{
    const ZRRectangle& rect = CardOf(target)->GetRect();
    // Any edge other than kWidth gives the height, so only kWidth and kHeight make sense as
    // arguments.
    value = Which == Edge::kWidth ? rect.width : rect.height;
}
enum class Side { kLeft, kRight, kBottom, kTop };
template <Side Which>
void GetSide(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    const ZRRectangle& r = CardOf(target)->GetRect();
    // Right and bottom are the position plus the size, one past the last pixel: left 10 with width
    // 100 gives right 110.
    value = Which == Side::kLeft    ? r.x
            : Which == Side::kRight ? r.x + r.width
            : Which == Side::kTop   ? r.y
                                    : r.y + r.height;
}
// The two flags pick the corner: <false, false> is the top left and <true, false> the top right.
template <bool Right, bool Bottom>
void GetCorner(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRPoint& value)
{
    const ZRRectangle& r = CardOf(target)->GetRect();
    value = {int16_t(Right ? r.x + r.width : r.x), int16_t(Bottom ? r.y + r.height : r.y)};
}
void GetCentre(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRPoint& value)
{
    const ZRRectangle& r = CardOf(target)->GetRect();
    // The halves are rounded down, so a width of 5 puts the centre 2 from the left.
    value = {int16_t(r.x + r.width / 2), int16_t(r.y + r.height / 2)};
}

constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                             ZRPropertySetter setter = {}, ZRPropertyDescriptor descriptor = {})
{
    // The second member tells an effective row from a plain one; these rows are all plain. A row
    // whose setter is left out has an empty one.
    return {code, false, type, descriptor, getter, setter};
}
constexpr ZRPropertyInfo Hidden(ZRPropertyCode code)
{
    // The row has to be present, though empty: without it the search would go on to the object's
    // table and find the property there.
    return {code, false, kZRPropertyTypeAny, {}, {}, {}};
}
// Takes no setter, which makes the property read-only, and sets the last member of the entry,
// which Row and Hidden do not.
constexpr ZRPropertyInfo Geometry(ZRPropertyCode code, bool effective, ZRPropertyType type, ZRPropertyGetter getter)
{
    return {code, effective, type, {}, getter, {}, true};
}

// Names for the bool passed to Geometry, so that the rows below can be read.
constexpr bool kPlain = false;
constexpr bool kEffective = true;

// Layer and number share both accessors, so they are two names for one value. Each geometry
// property needs a plain and an effective row; both use the same getter, so the two forms answer
// alike on a card. A new list property usually means two rows, differing only in the Ids argument.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyLayer, kZRPropertyTypeCustom, GetNumber, SetNumber, &kZRPropertyCustomLayer),
    Row(kZRPropertyNumber, kZRPropertyTypeCustom, GetNumber, SetNumber, &kZRPropertyCustomLayer),
    ZRPropertyFlagRow<kZRCardFlagCantDelete>(kZRPropertyCantDelete),
    ZRPropertyFlagRow<kZRCardFlagDontSearch>(kZRPropertyDontSearch),
    ZRPropertyFlagRow<kZRCardFlagMarked>(kZRPropertyMark),
    Row(kZRPropertyShowPict, kZRPropertyTypeBool, ZRPropertyGetTrue, ZRPropertyIgnoreBool),
    Row(kZRPropertyFormattedLeft, kZRPropertyTypeInt16, GetFormatted<Edge::kLeft>),
    Row(kZRPropertyFormattedTop, kZRPropertyTypeInt16, GetFormatted<Edge::kTop>),
    Row(kZRPropertyFormattedHeight, kZRPropertyTypeInt16, GetFormatted<Edge::kHeight>),
    Row(kZRPropertyFormattedWidth, kZRPropertyTypeInt16, GetFormatted<Edge::kWidth>),
    Row(kZRPropertyFormattedRect, kZRPropertyTypeRectangle, GetFormattedRect),
    Row(kZRPropertyBackgroundNames, kZRPropertyTypeString, GetControlList<Entries::kBackgrounds, false>),
    Row(kZRPropertyBackgroundIds, kZRPropertyTypeString, GetControlList<Entries::kBackgrounds, true>),
    Row(kZRPropertySharedGroupNames, kZRPropertyTypeString, GetControlList<Entries::kSharedGroups, false>),
    Row(kZRPropertySharedGroupIds, kZRPropertyTypeString, GetControlList<Entries::kSharedGroups, true>),
    Row(kZRPropertyGroupIds, kZRPropertyTypeString, GetControlList<Entries::kGroups, true>),
    Row(kZRPropertyGroupNames, kZRPropertyTypeString, GetControlList<Entries::kGroups, false>),
    Row(kZRPropertyControlIds, kZRPropertyTypeString, GetControlList<Entries::kAll, true>),
    Row(kZRPropertyControlNames, kZRPropertyTypeString, GetControlList<Entries::kAll, false>),
    Row(kZRPropertyChildControlIds, kZRPropertyTypeString, GetControlList<Entries::kChildren, true>),
    Row(kZRPropertyChildControlNames, kZRPropertyTypeString, GetControlList<Entries::kChildren, false>),
    Row(kZRPropertyDefaultButton, kZRPropertyTypeOptionalString, GetDefaultButton),
    Hidden(kZRPropertyVisible),
    Hidden(kZRPropertyInvisible),
    Hidden(kZRPropertyEnabled),
    Hidden(kZRPropertyDisabled),
    Hidden(kZRPropertyTraversalOn),
    Hidden(kZRPropertyShadow),
    Hidden(kZRPropertyLockLocation),
    Hidden(kZRPropertyTooltip),
    Hidden(kZRPropertyUnicodeTooltip),
    Geometry(kZRPropertyRect, kPlain, kZRPropertyTypeRectangle, GetRect),
    Geometry(kZRPropertyRect, kEffective, kZRPropertyTypeRectangle, GetRect),
    Geometry(kZRPropertyWidth, kPlain, kZRPropertyTypeUInt16, GetSize<Edge::kWidth>),
    Geometry(kZRPropertyWidth, kEffective, kZRPropertyTypeUInt16, GetSize<Edge::kWidth>),
    Geometry(kZRPropertyHeight, kPlain, kZRPropertyTypeUInt16, GetSize<Edge::kHeight>),
    Geometry(kZRPropertyHeight, kEffective, kZRPropertyTypeUInt16, GetSize<Edge::kHeight>),
    Geometry(kZRPropertyLeft, kPlain, kZRPropertyTypeInt16, GetSide<Side::kLeft>),
    Geometry(kZRPropertyRight, kPlain, kZRPropertyTypeInt16, GetSide<Side::kRight>),
    Geometry(kZRPropertyBottom, kPlain, kZRPropertyTypeInt16, GetSide<Side::kBottom>),
    Geometry(kZRPropertyTop, kPlain, kZRPropertyTypeInt16, GetSide<Side::kTop>),
    Geometry(kZRPropertyTopLeft, kPlain, kZRPropertyTypePoint, GetCorner<false, false>),
    Geometry(kZRPropertyTopRight, kPlain, kZRPropertyTypePoint, GetCorner<true, false>),
    Geometry(kZRPropertyBottomLeft, kPlain, kZRPropertyTypePoint, GetCorner<false, true>),
    Geometry(kZRPropertyBottomRight, kPlain, kZRPropertyTypePoint, GetCorner<true, true>),
    Geometry(kZRPropertyLeft, kEffective, kZRPropertyTypeInt16, GetSide<Side::kLeft>),
    Geometry(kZRPropertyRight, kEffective, kZRPropertyTypeInt16, GetSide<Side::kRight>),
    Geometry(kZRPropertyBottom, kEffective, kZRPropertyTypeInt16, GetSide<Side::kBottom>),
    Geometry(kZRPropertyTop, kEffective, kZRPropertyTypeInt16, GetSide<Side::kTop>),
    Geometry(kZRPropertyTopLeft, kEffective, kZRPropertyTypePoint, GetCorner<false, false>),
    Geometry(kZRPropertyTopRight, kEffective, kZRPropertyTypePoint, GetCorner<true, false>),
    Geometry(kZRPropertyBottomLeft, kEffective, kZRPropertyTypePoint, GetCorner<false, true>),
    Geometry(kZRPropertyBottomRight, kEffective, kZRPropertyTypePoint, GetCorner<true, true>),
    // The centre too: moving it would move the card off the stack it fills.
    Geometry(kZRPropertyLocation, kPlain, kZRPropertyTypePoint, GetCentre),
    Geometry(kZRPropertyLocation, kEffective, kZRPropertyTypePoint, GetCentre),
};

}  // namespace

// The link to the object's table lets properties without a row here be answered there. The row
// count is taken from the array, so adding a row needs no other change.
constinit const ZRPropertyTable kZRCardPropertyTable = {&kZRObjectPropertyTable, uint32_t(sizeof kRows / sizeof kRows[0]),
                                                        kRows};

const ZRPropertyTable* ZRCard::GetPropertyTable() const
{
    // The table is static and constant, shared by all cards; callers must not free it.
    return &kZRCardPropertyTable;
}
