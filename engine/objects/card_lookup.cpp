// Finding and counting the controls on a card by number, ordinal, id and name, the find
// command's search of the card's fields, and the reference to a family's hilited button. A card
// names its controls by id; each lookup resolves them through the stack and lets a group answer
// for its members. A control that is not open answers for the card that asks, so that a closed
// background shared by several cards is looked at from the right card.
#include <algorithm>

#include "controls/button.h"
#include "controls/field.h"
#include "controls/group.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/number_format.h"
#include "objects/object_pointer.h"
#include "objects/random.h"
#include "objects/stack.h"

namespace {

// Gives null when the card has no parent or sits on something other than a stack, so callers must
// test the result before using it.
ZRStack* StackOf(const ZRCard* card)
{
    ZRObject* parent = card->GetParent();
    return parent != nullptr && parent->GetType() == kZRObjectTypeStack ? static_cast<ZRStack*>(parent) : nullptr;
}

// The object's ancestor placed directly on a card (or the stack), and what it sits on.
ZRObject* TopLevelOf(ZRObject* object, ZRObject** holder)
{
    ZRObject* parent = object->GetParent();
    // The climb ends below the first card or stack. For an object in no card or stack it ends at
    // the outermost ancestor and *holder becomes null.
    while (parent != nullptr && parent->GetType() != kZRObjectTypeCard && parent->GetType() != kZRObjectTypeStack) {
        object = parent;
        parent = object->GetParent();
    }
    *holder = parent;
    return object;
}

bool InUnsearchedGroup(const ZRObject* control)
{
    // Every enclosing group is asked, not just the nearest, so one unsearched outer group hides
    // all that is nested in it. The walk ends at the first parent that is not a group.
    for (ZRObject* parent = control->GetParent(); parent != nullptr && parent->GetType() == kZRObjectTypeGroup;
         parent = parent->GetParent())
        if (parent->GetFlag(kZRGroupFlagDontSearch))
            return true;
    return false;
}

}  // namespace

void ZRCard::TidyIfClosed()
{
    // An open card is left as it is; only a closed one has its references tidied before a lookup
    // walks them.
    if (GetOpenCount() == 0)
        TidyReferences();
}

ZRObjectType ZRCard::AddressedParentKind(ZRObjectType kind, ZRObjectType parentKind, const ZRStack* stack) const
{
    // A parent kind given by the caller always wins, and menus and "any control" are never
    // narrowed.
    if (kind == kZRObjectTypeAnyControl || kind == kZRObjectTypeMenu || parentKind != kZRObjectTypeNone)
        return parentKind;
    if (stack == nullptr)
        stack = StackOf(this);
    if (stack == nullptr || !stack->IsHCAddressing())
        return parentKind;
    // Under HC addressing an unqualified "field 1" means background field 1, while "button 1"
    // means card button 1.
    return kind == kZRObjectTypeField ? kZRObjectTypeBackground : kZRObjectTypeCard;
}

bool ZRCard::PassesParentFilter(const ZRControl* control, ZRObjectType parentKind)
{
    // Only the control placed directly on the card is judged here; members of a group pass or fail
    // with their outermost group. A group counts as background unless it carries the card-group
    // flag, and a control that is no group always passes as a card control.
    if (parentKind != kZRObjectTypeBackground && parentKind != kZRObjectTypeCard)
        return true;
    bool group = control->GetType() == kZRObjectTypeGroup;
    bool cardOnly = control->GetFlag(kZRGroupFlagCardGroup);
    return parentKind == kZRObjectTypeBackground ? (group ? !cardOnly : cardOnly) : (!group || cardOnly);
}

template <typename F>
bool ZRCard::ForEachQualifying(ZRObjectType parentKind, F f)
{
    // The walk goes on while f returns true and yields false once f has stopped it. Empty
    // references and controls that fail the filter are stepped over without ending it.
    return ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
        ZRControl* control = reference->GetObject();
        if (control == nullptr)
            return true;
        // This comes before the filter, so even a closed control that is then passed over gets
        // this card as its parent. A lookup therefore changes the controls it walks.
        if (control->GetOpenCount() == 0)
            control->SetParent(this);
        return !PassesParentFilter(control, parentKind) || f(control);
    });
}

ZRControl* ZRCard::Answer(ZRControl* control)
{
    // A control placed on the card can still have the stack as its parent, and is handed to this
    // card. A group's member has the group as its parent and keeps it.
    if (control != nullptr && control->GetParent() == GetParent())
        control->SetParent(this);
    return control;
}

bool ZRCard::IsOnThisCard(ZRObject* object) const
{
    ZRObject* holder = nullptr;
    // The whole chain of groups is climbed, so a member nested at any depth counts as on the card;
    // a detached object leaves holder null and gives false.
    TopLevelOf(object, &holder);
    return holder == this;
}

// Returns true when a control's CountOfType returned true, which also ends the walk, and false
// when the walk ran through. *count is set to 0 even when nothing can be counted. Without
// applyHcRule the parent kind is used just as given.
bool ZRCard::CountChildren(ZRObjectType kind, ZRObjectType parentKind, const ZRObject* upTo, uint32_t* count,
                           bool applyHcRule)
{
    *count = 0;
    TidyIfClosed();
    if (m_objects == nullptr || kind <= kZRObjectTypeCard)
        return false;
    if (applyHcRule)
        parentKind = AddressedParentKind(kind, parentKind);
    return !ForEachQualifying(parentKind, [&](ZRControl* control) { return !control->CountOfType(kind, upTo, count); });
}

ZRControl* ZRCard::NumberedChild(uint32_t n, ZRObjectType kind, ZRObjectType parentKind)
{
    if (n == 0)
        return nullptr;
    // One counter is passed from control to control, so numbering runs on across groups; n = 3
    // starts it at 2. This helper neither tidies the references nor applies the HC rule: its
    // callers do so first.
    uint32_t remaining = n - 1;
    ZRControl* found = nullptr;
    ForEachQualifying(parentKind,
                      [&](ZRControl* control) { return (found = control->FindByNumber(kind, &remaining)) == nullptr; });
    return Answer(found);
}

ZRControl* ZRCard::GetChildByNumber(uint32_t n, ZRObjectType kind, ZRObjectType parentKind)
{
    TidyIfClosed();
    if (m_objects == nullptr || kind <= kZRObjectTypeCard)
        return nullptr;
    return NumberedChild(n, kind, AddressedParentKind(kind, parentKind));
}

ZRControl* ZRCard::GetChildByOrdinal(uint32_t ordinal, ZRObjectType kind, ZRObjectType parentKind)
{
    // The selectors from first to tenth are consecutive, so the second gives kZRSelectorFirst + 1
    // - kZRSelectorFirst + 1 = 2.
    if (ordinal >= kZRSelectorFirst && ordinal <= kZRSelectorTenth)
        return GetChildByNumber(ordinal - kZRSelectorFirst + 1, kind, parentKind);
    if (ordinal != kZRSelectorLast && ordinal != kZRSelectorMiddle && ordinal != kZRSelectorAny)
        return nullptr;
    uint32_t count = 0;
    // The HC rule is applied here because GetChildByNumber applies it too; otherwise the count and
    // the number would refer to different sets of controls.
    CountChildren(kind, parentKind, nullptr, &count, true);
    if (count == 0)
        return nullptr;
    // The middle of 5 is 5 / 2 + 1 = 3, and of 4 it is also 3, the later of the two middle ones.
    uint32_t n = ordinal == kZRSelectorLast     ? count
                 : ordinal == kZRSelectorMiddle ? count / 2 + 1
                                                : uint32_t(ZRRandomInteger(int32_t(count))) + 1;
    return GetChildByNumber(n, kind, parentKind);
}

ZRControl* ZRCard::GetChildById(uint32_t id, ZRObjectType kind, ZRObjectType parentKind)
{
    TidyIfClosed();
    ZRStack* stack = StackOf(this);
    if (m_objects == nullptr || kind <= kZRObjectTypeCard || stack == nullptr)
        return nullptr;
    parentKind = AddressedParentKind(kind, parentKind, stack);
    auto isKind = [kind](const ZRObject* object) {
        ZRObjectType type = object->GetType();
        return type == kind || (kind == kZRObjectTypeAnyControl && type > kZRObjectTypeCard);
    };
    // The stack's cache is tried first, but a cached object counts only if it has the wanted kind,
    // lies on this card and passes the parent filter. Otherwise the card is walked.
    ZRObject* cached = stack->FindCachedObject(id);
    if (cached != nullptr && cached->GetParent() == this && isKind(cached) &&
        PassesParentFilter(static_cast<ZRControl*>(cached), parentKind))
        return static_cast<ZRControl*>(cached);  // placed on this card itself: the common case
    if (cached != nullptr && isKind(cached)) {
        ZRObject* holder = nullptr;
        // For a member of a group the filter is put to the outermost group, the same control the
        // walk would have tested.
        ZRObject* top = TopLevelOf(cached, &holder);
        if (holder == this && ZRObjectTypeIsControl(top->GetType()) &&
            PassesParentFilter(static_cast<ZRControl*>(top), parentKind))
            return Answer(static_cast<ZRControl*>(cached));
    }
    ZRControl* found = nullptr;
    ForEachQualifying(parentKind,
                      [&](ZRControl* control) { return (found = control->FindObjectById(kind, id)) == nullptr; });
    if (found == nullptr && stack->IsEditingGroup()) {
        // The card shown while a background is edited stands for this one.
        ZRCard* current = stack->GetCurrentCard();
        if (current != nullptr && current != this && current->GetId() == GetId())
            ZRRingForEach(current->m_objects, [&](ZRObjectPointer* reference) {
                ZRControl* control = reference->GetObject();
                return control == nullptr || !PassesParentFilter(control, parentKind) ||
                       (found = control->FindObjectById(kind, id)) == nullptr;
            });
    }
    // Only an object found the slow way is cached; the next request for its id can then take one
    // of the short paths above.
    if (found != nullptr)
        stack->CacheObjectId(found);
    return Answer(found);
}

ZRControl* ZRCard::GetChildByName(ZRStringRef name, ZRObjectType kind, ZRObjectType parentKind)
{
    if (name == nullptr)
        return nullptr;
    uint16_t number;
    // A name that reads as a number is taken as one and never compared with names, so "3" asks for
    // the third control even if another is named "3". Zero finds nothing.
    if (ZRStringToObjectNumber(name, &number))
        return number == 0 ? nullptr : GetChildByNumber(number, kind, parentKind);
    TidyIfClosed();
    if (m_objects == nullptr || kind <= kZRObjectTypeCard)
        return nullptr;
    ZRControl* found = nullptr;
    ForEachQualifying(AddressedParentKind(kind, parentKind),
                      [&](ZRControl* control) { return (found = control->MatchName(kind, name)) == nullptr; });
    return Answer(found);
}

ZRControl* ZRCard::GetChild(uint32_t selector, ZRStringRef text, ZRObjectType kind, ZRObjectType parentKind)
{
    // For an id the text must hold an integer; null or other text finds nothing. Whatever is
    // neither an id nor an expression goes on as an ordinal, which rejects selectors it does not
    // know.
    if (selector == kZRSelectorById) {
        int32_t id;
        return text != nullptr && ZRStringToInteger(text, &id) ? GetChildById(uint32_t(id), kind, parentKind) : nullptr;
    }
    if (selector == kZRSelectorByExpression)
        return GetChildByName(text, kind, parentKind);
    return GetChildByOrdinal(selector, kind, parentKind);
}

ZRControl* ZRCard::GetNthControl(uint32_t n)
{
    if (n == 0 || n > UINT16_MAX)
        return nullptr;
    TidyIfClosed();
    return NumberedChild(n, kZRObjectTypeAnyControl, kZRObjectTypeNone);
}

bool ZRCard::Find(ZRExecContext& context, ZRFindMode mode, ZRStringRef text, bool continueFind, bool firstWord)
{
    TidyIfClosed();
    if (GetFlag(kZRCardFlagDontSearch) || m_objects == nullptr)
        return false;
    uint32_t count = 0;
    // Fields are counted without the HC rule and fetched by NumberedChild, which has none, so card
    // and background fields are all searched and the numbers match the count.
    CountChildren(kZRObjectTypeField, kZRObjectTypeNone, nullptr, &count, false);
    bool continuing = continueFind && ZRfoundfield.IsValid();
    // A hit on another card or in another stack is no place to go on from: every field is searched.
    if (continuing) {
        bool here = false;
        for (uint32_t n = 1; n <= count && !here; ++n)
            here = ZRfoundfield.Refers(NumberedChild(n, kZRObjectTypeField, kZRObjectTypeNone));
        continuing = here;
    }
    for (uint32_t n = 1; n <= count; ++n) {
        ZRControl* control = NumberedChild(n, kZRObjectTypeField, kZRObjectTypeNone);
        if (control == nullptr)
            break;
        // Fields before the last hit are skipped. The hit's field alone is told to continue, and
        // those after it are searched from their start.
        if (continuing && !ZRfoundfield.Refers(control))
            continue;
        // The flag is cleared before the field is checked, so that a hit's field that is no longer
        // searched still lets the later fields be.
        bool continueHere = continuing;
        continuing = false;
        auto* field = dynamic_cast<ZRField*>(control);
        if (field == nullptr || InUnsearchedGroup(field))
            continue;
        if (field->Find(context, GetId(), mode, text, continueHere, firstWord))
            return true;
    }
    return false;
}

bool ZRCard::FormatButtonReference(uint16_t family, bool background, ZRStringRef* out)
{
    ZRObjectType parentKind = background ? kZRObjectTypeBackground : kZRObjectTypeCard;
    ZRStack* stack = StackOf(this);
    for (uint32_t n = 1;; ++n) {
        // The parent kind is explicit, so the HC rule leaves it alone. The loop has no count and
        // ends when a number finds no button.
        ZRControl* control = GetChildByNumber(n, kZRObjectTypeButton, parentKind);
        if (control == nullptr)
            break;
        auto* button = dynamic_cast<ZRButton*>(control);
        if (button == nullptr || button->GetFamily() != family || !button->GetHilite(GetId()))
            continue;
        ZRCard* current = stack != nullptr ? stack->GetCurrentCard() : nullptr;
        uint32_t number = 0;
        // The number is the button's position among those of the same parent kind on the stack's
        // current card, which need not be this one.
        if (current != nullptr)
            current->CountChildren(kZRObjectTypeButton, parentKind, button, &number, true);
        return ZRStringFormat(out, background ? "bkgnd button %u" : "card button %u", number);
    }
    // No hilited button in the family is not a failure: the reference is then an empty string.
    return ZRStringCreateWithCString("", out);
}
