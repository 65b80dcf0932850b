// Commands on objects: creating and cloning them, deleting them, ranges of their text, and the
// selection.
#include "library/object_commands.h"
#include "widgets/widget.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "controls/control.h"
#include "controls/control_templates.h"
#include "controls/field.h"
#include "controls/group.h"
#include "controls/image.h"
#include "controls/image_paint.h"
#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "mode/stack_factory.h"
#include "runtime/engine_names.h"
#include "objects/object.h"
#include "objects/selected_list.h"
#include "syntax/property_code.h"
#include "objects/stack.h"
#include "objects/stack_list.h"

// Carries out script commands that delete objects and text ranges, replace text in fields, delete
// the selection, and create, clone, import or export objects. Problems are reported through the
// execution context, by a thrown error code or by setting its status, so callers look there
// instead of at a return value. New objects are mostly copies of shared template objects or of a
// source object, and end in FinishCreated, which names them and puts their long id into "it".
// Cloning, opening and attaching can run script handlers that delete objects, so handles are
// tested again after such calls before a raw pointer is used.
void ZRInterfaceExecDeleteObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        // A target whose object is gone gives null, which becomes type none and fails the test
        // below like an undeletable type. Objects deleted earlier in the loop stay deleted when a
        // later one fails.
        ZRObject* object = objects[i].GetObject();
        const ZRObjectType type = object != nullptr ? object->GetType() : kZRObjectTypeNone;
        const bool deletable = type == kZRObjectTypeStack || type == kZRObjectTypeCard ||
                               type == kZRObjectTypeAudioClip || type == kZRObjectTypeVideoClip ||
                               (type >= kZRObjectTypeGroup && type != kZRObjectTypeMenu);
        if (!deletable || !object->Delete(true)) {
            ctxt.ThrowError(kZRErrorCannotDeleteObject);
            return;
        }
        // A deleted stack has to leave the pending-destroy list before its pool is detached, or
        // the list would still refer to it.
        if (type == kZRObjectTypeStack && ZRtodestroy != nullptr)
            ZRtodestroy->Remove(static_cast<ZRStack*>(object));
        object->DetachPool(false);
    }
}

namespace {

// Accepts null, so callers can pass the result of a handle lookup directly.
bool HasEditableText(const ZRObject* object)
{
    return object != nullptr &&
           (object->GetType() == kZRObjectTypeButton || object->GetType() == kZRObjectTypeField);
}

// Removes [start, finish) from the object's text on the part; a range past the text is cut short.
bool DeleteTextRange(ZRExecContext& ctxt, ZRObject* object, uint32_t part, uint32_t start, uint32_t finish)
{
    // Fields are edited in place; for other objects the whole text property is read, cut and
    // written back, so setting the property replaces the complete text.
    if (auto* field = dynamic_cast<ZRField*>(object)) {
        // In place, so that the rest of the text keeps its paragraphs and styles.
        if (start < finish && !field->SetTextRange(part, start, finish, kZREmptyString)) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return false;
        }
        return true;
    }
    ZRAutoRef<ZRStringRef> text, edited;
    if (!object->GetStringProp(ctxt, part, kZRPropertyText, false, text.Out()))
        return false;
    // The end is clamped before the start is compared. With 10 characters, [7, 15) becomes [7, 10)
    // and removes 3, while [12, 15) becomes [12, 10), counts as empty and succeeds without
    // writing. The test also keeps the unsigned finish - start below from wrapping.
    const uint32_t length = ZRStringGetLength(text.Get());
    finish = std::min(finish, length);
    if (start >= finish)
        return true;
    if (!ZRStringMutableCopy(text.Get(), edited.Out()) ||
        !ZRStringReplace(edited.Get(), ZRRange{start, finish - start}, kZREmptyString)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    return object->SetStringProp(ctxt, part, kZRPropertyText, false, edited.Get());
}

}  // namespace

// Works in two passes: first the ranges are worked out against the unedited texts, then they are
// removed in an order that keeps the remaining offsets usable. A failed deletion ends the command
// and leaves the earlier ones in place.
void ZRInterfaceExecDeleteObjectChunks(ZRExecContext& ctxt, ZRObjectChunkTarget* targets, uint32_t count)
{
    // Each target's group is the first target of its object and part; within a group the ranges
    // go from the last to the first.
    std::vector<uint32_t> group(count), order(count);
    for (uint32_t i = 0; i < count; ++i) {
        // A target starts as its own group and joins the first earlier match. Targets on objects
        // A, B, A give groups 0, 1, 0. The same object with another part is a separate group,
        // since its text is addressed separately.
        group[i] = i;
        for (uint32_t j = 0; j < i; ++j)
            if (targets[j].object.GetObject() == targets[i].object.GetObject() &&
                targets[j].object.part == targets[i].object.part) {
                group[i] = group[j];
                break;
            }
    }
    // These ranges must be computed before the first deletion, because the marked offsets refer to
    // the text as it was then.
    std::vector<ZRWholeChunkRange> chunks(count);
    for (uint32_t i = 0; i < count; ++i)
        chunks[i] = ZRMarkedTextWholeRange(targets[i].text);
    ZRWholeChunksTakeLastDelimiters(chunks, group);
    std::iota(order.begin(), order.end(), 0u);
    // Sorting indices leaves targets, chunks and group aligned with one another. Within a group,
    // offsets 2 and 9 are handled as 9, then 2, so removing the later range doesn't move the
    // earlier one. Equal offsets keep the order in which they were given.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return group[a] != group[b] ? group[a] < group[b] : chunks[a].range.offset > chunks[b].range.offset;
    });
    std::vector<ZRRange> removed;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = order[k];
        // Removals recorded for one text mean nothing in another, so the list is emptied when the
        // group changes. This comes before the skip below, so a skipped first target can't carry
        // old ranges into its group.
        if (k > 0 && group[order[k - 1]] != group[i])
            removed.clear();
        ZRObjectChunkTarget& target = targets[i];
        // The object is looked up again for each target, so one that has gone by now gives null
        // and is skipped, as are objects other than buttons and fields.
        ZRObject* object = target.object.GetObject();
        if (target.kind == kZRChunkTermNone || !HasEditableText(object))
            continue;
        // Ranges in a group may overlap or repeat; what is deleted here is the part of the range
        // left after the earlier removals. An empty remainder is harmless, as DeleteTextRange
        // accepts it.
        const ZRRange left = ZRRangeLeftAfterRemovals(removed, chunks[i].range);
        if (!DeleteTextRange(ctxt, object, target.object.part, left.offset, left.offset + left.length))
            return;
    }
}

// Searches a fixed copy of the text while editing the field itself, so inserted replacements are
// not searched again: replacing "a" with "aa" ends after the original matches. A target that isn't
// a field is ignored without an error.
void ZRInterfaceExecReplaceInField(ZRExecContext& ctxt, ZRStringRef pattern, ZRStringRef replacement,
                                   const ZRObjectChunkTarget& target, bool preserving)
{
    auto* field = dynamic_cast<ZRField*>(target.object.GetObject());
    if (field == nullptr)
        return;
    const uint32_t part = target.object.part;
    ZRAutoRef<ZRStringRef> base;
    uint32_t start = 0, end;
    // Without a chunk the field's whole text is searched. With one, the search is limited to the
    // marked range, with its end clamped to the length of the marked text.
    if (target.kind == kZRChunkTermNone) {
        if (!field->CopyText(part, base.Out())) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        end = ZRStringGetLength(base.Get());
    } else {
        if (!ctxt.ConvertToString(target.text.text, base.Out()))
            return;
        start = target.text.start;
        end = std::min(target.text.finish, ZRStringGetLength(base.Get()));
    }
    // Matches are found in the text as it was; each edit shifts the later ones by delta.
    const int64_t growth = int64_t(ZRStringGetLength(replacement));
    // Signed 64-bit, because shorter replacements make the shift negative. With matches of length
    // 2 at offsets 0 and 5 and a replacement of length 3, the first edit leaves delta at 1, so the
    // second is made at 6.
    int64_t delta = 0;
    ZRRange match;
    // Testing start < end first keeps the unsigned length from wrapping. An empty match ends the
    // loop, since it would not move start forward and the same place would be found again.
    while (start < end &&
           ZRStringFind(base.Get(), ZRRange{start, end - start}, pattern, ctxt.GetStringOptions(), &match) &&
           match.length > 0) {
        const uint32_t from = uint32_t(int64_t(match.offset) + delta);
        // Text inserted takes the style of the character before it: preserving, the replacement
        // goes in behind the match's first character, which then goes.
        const bool behindFirst = preserving && !ZRStringIsEmpty(replacement);
        // For a match of length 3 at 4, preserving writes the replacement over [5, 7) and then
        // removes [4, 5). For length 1 the first step is a pure insertion at 5. Both routes change
        // the length equally, so delta below holds for either. An empty replacement has no style
        // to keep and takes the plain route.
        if (!(behindFirst ? field->SetTextRange(part, from + 1, from + match.length, replacement) &&
                                field->SetTextRange(part, from, from + 1, kZREmptyString)
                          : field->SetTextRange(part, from, from + match.length, replacement))) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        delta += growth - int64_t(match.length);
        // Moves on in the coordinates of the unedited copy, so delta must not be added here.
        start = match.offset + match.length;
    }
}

// Tries the active field, then a selection inside the edited image, then the selected objects, and
// stops at the first that applies.
void ZRInterfaceExecDeleteSelection(ZRExecContext& ctxt)
{
    // An active field ends the command even if it had nothing to delete, so selected objects are
    // not removed while the user is working in text.
    if (auto* field = dynamic_cast<ZRField*>(ZRactivefield.Get())) {
        if (field->DeleteSelection(false))
            field->ScrollToInsertion();
        return;
    }
    // An edited image without a selection of its own falls through to the selected objects.
    if (auto* image = dynamic_cast<ZRImage*>(ZReditedimage.Get()))
        if (ZRMutableImageRep* rep = image->GetEditingRep(); rep != nullptr && rep->HasSelection()) {
            rep->DeleteSelection();
            return;
        }
    // A failed delete counts as an error when something was recorded in the error list; otherwise
    // the command ends quietly.
    if (!ZRselected.Delete() && ZRexecerrors.GetCount() != 0)
        ctxt.SetStatus(kZRExecStatusError);
}

namespace {

constexpr ZRScriptErrorCode kErrorCreateContainer = 131;
constexpr ZRScriptErrorCode kErrorCloneObject = 104;
constexpr ZRScriptErrorCode kErrorCloneCantModify = 105;
constexpr ZRScriptErrorCode kErrorCreateCantModify = 134;

// Kinds of "create" (chunk-term codes).
constexpr uint32_t kKindBackground = 45;
constexpr uint32_t kKindGroup = 48;
constexpr uint32_t kKindButton = 50;
constexpr uint32_t kKindMenu = 51;
constexpr uint32_t kKindScrollbar = 52;
constexpr uint32_t kKindPlayer = 53;
constexpr uint32_t kKindImage = 54;
constexpr uint32_t kKindGraphic = 55;
constexpr uint32_t kKindEps = 56;
constexpr uint32_t kKindField = 60;
// The flags a new menu button starts with.
constexpr uint32_t kMenuButtonFlags = 0x20142947;

// A copy that failed: out of memory stops the command with an error.
void FailIfOutOfMemory(ZRExecContext& ctxt)
{
    // With no error pending, the copy was lost for another reason, such as a handler deleting it,
    // and the command ends without failing.
    if (!ZRErrorIsPending())
        return;
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// Names the new object when a name was given and puts its long id into "it".
void FinishCreated(ZRExecContext& ctxt, ZRObject* object, ZRStringRef name)
{
    // If the name is refused, "it" keeps its old value and the object stays. The name is set
    // first, so the id is taken from the object in its final state.
    if (name != nullptr && !object->SetStringProp(ctxt, 0, kZRPropertyName, false, name))
        return;
    ZRAutoRef<ZRStringRef> id;
    // Failing to fill "it" is not treated as a failure of the command, because the object already
    // exists; the pending error is cleared.
    if (!object->CopyLongId(id.Out()) || !ctxt.SetIt(id.Get()))
        ZRErrorReset();
}

// The default stack again, when it still exists.
class KeepDefaultStack {
public:
    // Must be constructed before the default stack is changed. The destructor then puts the old
    // one back on whichever return path the command takes.
    KeepDefaultStack() : m_stack(ZRdefaultstack) {}
    ~KeepDefaultStack()
    {
        // The saved stack may have been deleted by a handler in the meantime; the current default
        // is then left as it is.
        if (m_stack.IsValid())
            ZRdefaultstack = m_stack;
    }

private:
    ZRObjectHandle m_stack;
};

}  // namespace

namespace {

// Makes a stack just cloned (null when the clone failed, with an error set) the default stack,
// with a card; *made holds it. False when there is no stack to go on with: the clone failed, or
// its "newStack" handlers deleted it.
bool AdoptClonedStack(ZRExecContext& ctxt, ZRStack* stack, ZRObjectHandle* made)
{
    if (stack == nullptr) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    // The handle is checked before the stack pointer is used, since that pointer may already refer
    // to a deleted stack. This case returns false with no error status set.
    made->Assign(stack);
    if (!made->IsValid())
        return false;
    // A stack that can't be given a card is still adopted, and the error is dropped.
    if (!stack->EnsureCard())
        ZRErrorReset();
    // The callers here hold a KeepDefaultStack, so the new stack is the default while it is opened
    // and filled, and the former default comes back when they return.
    ZRdefaultstack = *made;
    return true;
}

// A copy of the template stack, as "create stack" makes it: a substack of mainStack when one is
// given, or holding a copy of group on its card.
void CreateStackFromTemplate(ZRExecContext& ctxt, ZRStack* mainStack, ZRGroup* group, ZRStringRef name,
                             bool invisible)
{
    if (ZRtemplatestack == nullptr)
        return;
    KeepDefaultStack kept;
    ZRAutoRef<ZRStringRef> mainName;
    // The main stack's name is read before cloning, because handlers run by the clone may delete
    // that stack. When a group is given it takes precedence and the main stack is ignored.
    if (group == nullptr && mainStack != nullptr && !mainStack->GetNameProperty(kZRPropertyName, 0, mainName.Out())) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRObjectHandle groupHandle(group);
    // The template is shared by later commands, so its visible flag is changed just for the clone.
    // Restoring it before the result is checked covers a failed clone too.
    const bool templateVisible = ZRtemplatestack->GetFlag(kZRObjectFlagVisible);
    if (invisible)
        ZRtemplatestack->SetFlag(false, kZRObjectFlagVisible);
    ZRStack* stack = ZRtemplatestack->Clone();
    ZRtemplatestack->SetFlag(templateVisible, kZRObjectFlagVisible);
    ZRObjectHandle made;
    if (!AdoptClonedStack(ctxt, stack, &made))
        return;
    stack->Open();
    if (!made.IsValid())
        return;  // its own messages deleted it
    if (group != nullptr) {
        if (!groupHandle.IsValid())
            return;  // the new stack's messages deleted it
        // The copy keeps the text and hilites its source shows on its stack's current card.
        uint32_t shownCardId = 0;
        // The card id stays 0 when the source group has no stack or its stack has no current card.
        // The new stack also takes over the source stack's rectangle.
        if (ZRObject* from = group->GetStack().Get()) {
            stack->SetRect(from->GetRect());
            if (ZRCard* shown = from->GetType() == kZRObjectTypeStack ? static_cast<ZRStack*>(from)->GetCurrentCard()
                                                                      : nullptr)
                shownCardId = shown->GetId();
        }
        ZRControl* copy = group->Clone();
        if (copy == nullptr) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        // The copy gives up its source's ids and gets its new parent before AttachToOwner, which
        // relies on that parent to place it in the new stack.
        copy->ClearIds();
        copy->SetParent(stack);
        copy->MakeCardDataShared(shownCardId);
        copy->AttachToOwner(kZRControlPlaceAsIs, false);
        if (!made.IsValid())
            return;
    } else if (mainName && !stack->SetStringProp(ctxt, 0, kZRPropertyMainStack, false, mainName.Get())) {
        // A stack that could not be put under its main stack is removed again, unless a handler
        // already did so. The error is thrown in both cases.
        if (made.IsValid() && stack->Delete(false)) {
            if (ZRtodestroy != nullptr)
                ZRtodestroy->Remove(stack);
            stack->DetachPool(false);
        }
        ctxt.ThrowError(kErrorCreateContainer);
        return;
    }
    if (made.IsValid())
        FinishCreated(ctxt, stack, name);
}

}  // namespace

void ZRInterfaceExecCreateStack(ZRExecContext& ctxt, ZRStack* mainStack, ZRStringRef name, bool invisible)
{
    CreateStackFromTemplate(ctxt, mainStack, nullptr, name, invisible);
}

void ZRInterfaceExecCreateStackWithGroup(ZRExecContext& ctxt, ZRGroup* group, ZRStringRef name, bool invisible)
{
    CreateStackFromTemplate(ctxt, nullptr, group, name, invisible);
}

// Builds a stack without using the template: it is registered as a main stack, told "newStack",
// then hidden and given an empty script.
void ZRInterfaceExecCreateScriptOnlyStack(ZRExecContext& ctxt, ZRStringRef name)
{
    ZRStack* stack;
    if (ZRdispatcher == nullptr || !ZRModeCreateStack(&stack)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // Read before the new stack is added, so the stack can't be found as its own parent. With no
    // stacks yet, the dispatcher itself becomes the parent.
    ZRStack* home = ZRdispatcher->GetStacks();
    stack->SetParent(home != nullptr ? static_cast<ZRObject*>(home) : ZRdispatcher);
    ZRdispatcher->AddMainStack(stack);
    // Taken before the notice is sent, because a "newStack" handler may delete the stack.
    ZRObjectHandle made(stack);
    stack->SendNotice(ZREngineName<"newStack">());
    if (!made.IsValid())
        return;
    // Done after "newStack", so these settings override whatever a handler set for visibility or
    // script.
    stack->SetFlag(false, kZRObjectFlagVisible);
    if (!stack->SetScriptFromText(kZREmptyString))
        ZRErrorReset();
    // The name is in place before the stack opens, which is why FinishCreated gets null below and
    // doesn't set it again. A refused name ends the command with the stack unopened.
    if (name != nullptr && !stack->SetStringProp(ctxt, 0, kZRPropertyName, false, name))
        return;
    stack->Open();
    if (made.IsValid())
        FinishCreated(ctxt, stack, nullptr);
}

// Copies a stack, a card or a control, each with its own checks, and leaves the result in copy for
// FinishCreated. Other types are refused with error 104.
void ZRInterfaceExecClone(ZRExecContext& ctxt, ZRObject* object, ZRStringRef name, bool invisible)
{
    KeepDefaultStack kept;
    ZRObject* copy = nullptr;
    // Declared at this level because name may point into it until FinishCreated runs. A stack
    // "Main" cloned without a name becomes "Copy of Main"; cards and controls get no such default
    // name.
    ZRAutoRef<ZRStringRef> copyName;
    if (object->GetType() == kZRObjectTypeStack) {
        auto* source = static_cast<ZRStack*>(object);
        // Named before the copy is told "newStack", whose handlers may delete the source.
        if (name == nullptr) {
            ZRAutoRef<ZRStringRef> shortName;
            if (!source->GetNameProperty(kZRPropertyShortName, 0, shortName.Out()) ||
                !ZRStringFormat(copyName.Out(), "Copy of %@", shortName.Get())) {
                ZRErrorReset();
                ctxt.SetStatus(kZRExecStatusError);
                return;
            }
            name = copyName.Get();
        }
        ZRStack* stack = source->Clone();
        ZRObjectHandle made;
        if (!AdoptClonedStack(ctxt, stack, &made))
            return;
        // Hidden on the copy instead of on the source, and before Open so that the stack isn't
        // shown first.
        if (invisible)
            stack->SetFlag(false, kZRObjectFlagVisible);
        stack->Open();
        if (!made.IsValid())
            return;
        copy = stack;
    } else if (object->GetType() == kZRObjectTypeCard) {
        auto* card = static_cast<ZRCard*>(object);
        auto* from = dynamic_cast<ZRStack*>(card->GetParent());
        // A card is copied into the default stack, which may differ from the stack it belongs to.
        auto* into = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
        if (from == nullptr || into == nullptr) {
            ctxt.ThrowError(kErrorCloneObject);
            return;
        }
        // Both halves come down to the receiving stack: a card may be cloned out of a stack that
        // can't be modified, but not into one.
        if ((from == into && from->IsCantModify()) || (from != into && into->IsCantModify())) {
            ctxt.ThrowError(kErrorCloneCantModify);
            return;
        }
        // Copying between two stacks needs the content of both to be accessible; within one stack
        // this isn't asked.
        if (from != into && (!from->IsContentAccessible() || !into->IsContentAccessible())) {
            ctxt.ThrowError(kErrorCloneObject);
            return;
        }
        from->StopEditingGroup();
        copy = card->Clone(true, true, into);
        if (copy == nullptr) {
            FailIfOutOfMemory(ctxt);  // else its messages deleted it
            return;
        }
    } else if (object->GetType() >= kZRObjectTypeGroup && object->GetType() != kZRObjectTypeMenu) {
        auto* control = static_cast<ZRControl*>(object);
        auto* stack = dynamic_cast<ZRStack*>(control->GetStack().Get());
        // A group can't be cloned while it is being edited. This is tested before the modify
        // check, so it reports error 104 even if the stack is also locked.
        if (stack != nullptr && stack->GetEditedGroup() == control) {
            ctxt.ThrowError(kErrorCloneObject);
            return;
        }
        if (stack == nullptr || stack->IsCantModify()) {
            ctxt.ThrowError(kErrorCloneCantModify);
            return;
        }
        copy = control->CloneAndAttach(kZRControlPlaceOffset, invisible);
        if (copy == nullptr) {
            FailIfOutOfMemory(ctxt);  // else its "new" message deleted it
            return;
        }
    } else {
        ctxt.ThrowError(kErrorCloneObject);
        return;
    }
    FinishCreated(ctxt, copy, name);
}

// Returns the shared template itself, not a copy, so callers must clone it. The owner is replaced
// just for a menu, and an unknown kind gives null.
ZRControl* ZRInterfaceGetTemplateForKind(ZRExecContext&, uint32_t kind, ZRObject** owner)
{
    switch (kind) {
    case kKindBackground:
    case kKindGroup:
        return ZRtemplategroup;
    case kKindButton:
        return ZRtemplatebutton;
    case kKindMenu:
        // A menu is a button placed in a menu bar: the current bar if there is one, else the
        // default bar, else whatever owner the caller passed.
        if (ZRObject* bar = ZRmenubar.Get())
            *owner = bar;
        else if (ZRObject* fallback = ZRdefaultmenubar.Get())
            *owner = fallback;
        return ZRtemplatebutton;
    case kKindField:
        return ZRtemplatefield;
    case kKindScrollbar:
        return ZRtemplatescrollbar;
    case kKindGraphic:
        return ZRtemplategraphic;
    case kKindPlayer:
        return ZRtemplateplayer;
    case kKindImage:
        return ZRtemplateimage;
    case kKindEps:
        return ZRtemplateeps;
    default:
        return nullptr;
    }
}

namespace {

// The stack of the owner, else the default stack, unless it cannot be modified (134).
ZRStack* ModifiableStack(ZRExecContext& ctxt, ZRObject* owner)
{
    // The result is also null when the owner belongs to no stack, and that is reported with the
    // same error as a locked stack.
    ZRObject* object = owner != nullptr ? owner->GetStack().Get() : ZRdefaultstack.Get();
    auto* stack = dynamic_cast<ZRStack*>(object);
    if (stack == nullptr || stack->IsCantModify()) {
        ctxt.ThrowError(kErrorCreateCantModify);
        return nullptr;
    }
    return stack;
}

}  // namespace

void ZRInterfaceExecCreateControl(ZRExecContext& ctxt, ZRStringRef name, uint32_t kind, ZRObject* owner,
                                  bool invisible)
{
    // The stack is found from the owner as the caller gave it; the template lookup below may then
    // change owner for a menu.
    ZRStack* stack = ModifiableStack(ctxt, owner);
    if (stack == nullptr)
        return;
    ZRControl* control = ZRInterfaceGetTemplateForKind(ctxt, kind, &owner);
    if (control == nullptr)
        return;
    // With no owner given, the control goes on the stack's current card, which is created if
    // necessary. The assignment inside the test makes owner non-null from here on.
    if (owner == nullptr && (owner = stack->EnsureCurrentCard()) == nullptr) {
        ctxt.ThrowError(kErrorCreateCantModify);
        return;
    }
    // The template lends its owner to the copy for the length of the command.
    control->SetParent(owner);
    ZRControl* copy = control->CloneAndAttach(kZRControlPlaceCentred, invisible);
    // The copy's "new" message may have reset the template.
    if (ZRInterfaceGetTemplateForKind(ctxt, kind, &owner) == control)
        control->SetParent(nullptr);
    // Checked after the template has been released from its owner, so a failed copy doesn't leave
    // the template attached.
    if (copy == nullptr) {
        FailIfOutOfMemory(ctxt);  // else its "new" message deleted it
        return;
    }
    // Adds the menu flags to those copied from the button template, before the name is set.
    if (kind == kKindMenu)
        copy->ChangeFlag(true, kMenuButtonFlags);
    FinishCreated(ctxt, copy, name);
}

void ZRInterfaceExecCreateWidget(ZRExecContext& ctxt, ZRStringRef name, ZRNameRef kind, ZRObject* owner,
                                 bool invisible)
{
    ZRStack* stack = ModifiableStack(ctxt, owner);
    if (stack == nullptr)
        return;
    if (owner == nullptr && (owner = stack->EnsureCurrentCard()) == nullptr) {
        ctxt.ThrowError(kErrorCreateCantModify);
        return;
    }
    // A kind that is not loaded still makes a widget: a placeholder that keeps its kind.
    ZRWidget* widget = ZRWidgetCreateOnOwner(owner, kind, invisible);
    if (widget == nullptr) {
        FailIfOutOfMemory(ctxt);
        return;
    }
    FinishCreated(ctxt, widget, name);
}

namespace {

constexpr ZRScriptErrorCode kErrorWidgetArray = 873;
constexpr char kWidgetKindKey[] = "$kind";
constexpr char kWidgetStateKey[] = "$state";

}  // namespace

// The reverse of the export below: expects an array with a kind and a state, and creates the
// widget with that state from the start.
void ZRInterfaceExecImportWidget(ZRExecContext& ctxt, ZRArrayRef array, ZRObject* owner)
{
    ZRStack* stack = ModifiableStack(ctxt, owner);
    if (stack == nullptr)
        return;
    ZRValueRef kindValue = nullptr, stateValue = nullptr;
    ZRAutoRef<ZRNameRef> kind;
    ZRAutoRef<ZRArrayRef> state;
    // The keys are passed with explicit lengths, so sizeof less 1 drops the terminating zero:
    // "$kind" takes 6 bytes and is passed as 5. A missing key, an empty kind or a state that isn't
    // an array gives error 873, before a card might be created for the widget.
    if (!ZRArrayFetchValueForNativeKey(array, false, kWidgetKindKey, sizeof kWidgetKindKey - 1, &kindValue) ||
        !ZRArrayFetchValueForNativeKey(array, false, kWidgetStateKey, sizeof kWidgetStateKey - 1, &stateValue) ||
        !ctxt.ConvertToName(kindValue, kind.Out()) || ZRNameIsEmpty(kind.Get()) ||
        !ctxt.ConvertToArray(stateValue, state.Out(), true)) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorWidgetArray);
        return;
    }
    if (owner == nullptr && (owner = stack->EnsureCurrentCard()) == nullptr) {
        ctxt.ThrowError(kErrorCreateCantModify);
        return;
    }
    ZRWidget* widget = ZRWidgetCreateOnOwner(owner, kind.Get(), false, state.Get());
    if (widget == nullptr) {
        FailIfOutOfMemory(ctxt);
        return;
    }
    FinishCreated(ctxt, widget, nullptr);
}

bool ZRInterfaceExecExportWidgetToArray(ZRExecContext& ctxt, ZRObject* object, ZRArrayRef* out)
{
    auto* widget = dynamic_cast<ZRWidget*>(object);
    // An object that isn't a widget exports as an empty array and counts as success. The array is
    // retained because the caller receives a reference it must release.
    if (widget == nullptr) {
        *out = static_cast<ZRArrayRef>(ZRValueRetain(kZREmptyArray));
        return true;
    }
    ZRAutoRef<ZRValueRef> state;
    if (!widget->GetModuleState(ctxt, state.Out()))
        return false;
    ZRAutoRef<ZRArrayRef> array;
    ZRValueRef kind = widget->GetKind() != nullptr ? static_cast<ZRValueRef>(widget->GetKind()) : kZREmptyString;
    // Built in a local reference and handed over at the end, so a failure frees the partial array
    // and leaves the caller's out untouched.
    if (!ZRArrayCreateMutable(array.Out()) ||
        !ZRArrayStoreValueForNativeKey(array.Get(), false, kWidgetKindKey, sizeof kWidgetKindKey - 1, kind) ||
        !ZRArrayStoreValueForNativeKey(array.Get(), false, kWidgetStateKey, sizeof kWidgetStateKey - 1, state.Get())) {
        FailIfOutOfMemory(ctxt);
        return false;
    }
    *out = array.Take();
    return true;
}
