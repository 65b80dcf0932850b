// Commands on objects: deleting them, ranges of their text, and the selection.
#include "library/object_commands.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "controls/field.h"
#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "mode/stack_factory.h"
#include "runtime/engine_names.h"
#include "objects/object.h"
#include "syntax/property_code.h"
#include "objects/stack.h"
#include "objects/stack_list.h"

void ZRInterfaceExecDeleteObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        ZRObject* object = objects[i].GetObject();
        const ZRObjectType type = object != nullptr ? object->GetType() : kZRObjectTypeNone;
        // A control's Delete does not take it out of its stack yet: queueing it would free it
        // while the stack still holds it.
        if ((type != kZRObjectTypeStack && type != kZRObjectTypeCard) || !object->Delete(true)) {
            ctxt.ThrowError(kZRErrorCannotDeleteObject);
            return;
        }
        if (type == kZRObjectTypeStack && ZRtodestroy != nullptr)
            ZRtodestroy->Remove(static_cast<ZRStack*>(object));
        object->DetachPool(false);
    }
}

namespace {

bool HasEditableText(const ZRObject* object)
{
    return object != nullptr &&
           (object->GetType() == kZRObjectTypeButton || object->GetType() == kZRObjectTypeField);
}

// Removes [start, finish) from the object's text on the part; a range past the text is cut short.
bool DeleteTextRange(ZRExecContext& ctxt, ZRObject* object, uint32_t part, uint32_t start, uint32_t finish)
{
    ZRAutoRef<ZRStringRef> text, edited;
    if (!object->GetStringProp(ctxt, part, kZRPropertyText, false, text.Out()))
        return false;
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

void ZRInterfaceExecDeleteObjectChunks(ZRExecContext& ctxt, ZRObjectChunkTarget* targets, uint32_t count)
{
    // Each target's group is the first target of its object and part; within a group the ranges
    // go from the last to the first.
    std::vector<uint32_t> group(count), order(count);
    for (uint32_t i = 0; i < count; ++i) {
        group[i] = i;
        for (uint32_t j = 0; j < i; ++j)
            if (targets[j].object.GetObject() == targets[i].object.GetObject() &&
                targets[j].object.part == targets[i].object.part) {
                group[i] = group[j];
                break;
            }
    }
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return group[a] != group[b] ? group[a] < group[b] : targets[a].text.start > targets[b].text.start;
    });
    std::vector<ZRRange> removed;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = order[k];
        if (k > 0 && group[order[k - 1]] != group[i])
            removed.clear();
        ZRObjectChunkTarget& target = targets[i];
        ZRObject* object = target.object.GetObject();
        if (target.kind == kZRChunkTermNone || !HasEditableText(object))
            continue;
        const ZRRange left = ZRRangeLeftAfterRemovals(removed, ZRRange{target.text.start, target.text.GetLength()});
        if (!DeleteTextRange(ctxt, object, target.object.part, left.offset, left.offset + left.length))
            return;
    }
}

void ZRInterfaceExecDeleteSelection(ZRExecContext&)
{
    if (auto* field = dynamic_cast<ZRField*>(ZRactivefield.Get()))
        field->DeleteSelection(false);
}

namespace {

constexpr ZRScriptErrorCode kErrorCreateContainer = 131;
constexpr ZRScriptErrorCode kErrorCloneObject = 104;
constexpr ZRScriptErrorCode kErrorCloneCantModify = 105;

// Names the new object when a name was given and puts its long id into "it".
void FinishCreated(ZRExecContext& ctxt, ZRObject* object, ZRStringRef name)
{
    if (name != nullptr && !object->SetStringProp(ctxt, 0, kZRPropertyName, false, name))
        return;
    ZRAutoRef<ZRStringRef> id;
    if (!object->CopyLongId(id.Out()) || !ctxt.SetIt(id.Get()))
        ZRErrorReset();
}

// The default stack again, when it still exists.
class KeepDefaultStack {
public:
    KeepDefaultStack() : m_stack(ZRdefaultstack) {}
    ~KeepDefaultStack()
    {
        if (m_stack.IsValid())
            ZRdefaultstack = m_stack;
    }

private:
    ZRObjectHandle m_stack;
};

}  // namespace

void ZRInterfaceExecCreateStack(ZRExecContext& ctxt, ZRStack* mainStack, ZRStringRef name, bool invisible)
{
    if (ZRtemplatestack == nullptr)
        return;
    KeepDefaultStack kept;
    ZRAutoRef<ZRStringRef> mainName;
    if (mainStack != nullptr && !mainStack->GetNameProperty(kZRPropertyName, 0, mainName.Out())) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    const bool templateVisible = ZRtemplatestack->GetFlag(kZRObjectFlagVisible);
    if (invisible)
        ZRtemplatestack->SetFlag(false, kZRObjectFlagVisible);
    ZRStack* stack = ZRtemplatestack->Clone();
    ZRtemplatestack->SetFlag(templateVisible, kZRObjectFlagVisible);
    if (stack == nullptr) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRObjectHandle made(stack);
    if (!stack->EnsureCard())
        ZRErrorReset();
    ZRdefaultstack = made;
    stack->Open();
    if (!made.IsValid())
        return;  // its own messages deleted it
    if (mainName && !stack->SetStringProp(ctxt, 0, kZRPropertyMainStack, false, mainName.Get())) {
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

void ZRInterfaceExecCreateScriptOnlyStack(ZRExecContext& ctxt, ZRStringRef name)
{
    ZRStack* stack;
    if (ZRdispatcher == nullptr || !ZRModeCreateStack(&stack)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRStack* home = ZRdispatcher->GetStacks();
    stack->SetParent(home != nullptr ? static_cast<ZRObject*>(home) : ZRdispatcher);
    ZRdispatcher->AddMainStack(stack);
    ZRObjectHandle made(stack);
    stack->SendNotice(ZREngineName<"newStack">());
    if (!made.IsValid())
        return;
    stack->SetFlag(false, kZRObjectFlagVisible);
    if (!stack->SetScriptFromText(kZREmptyString))
        ZRErrorReset();
    if (name != nullptr && !stack->SetStringProp(ctxt, 0, kZRPropertyName, false, name))
        return;
    stack->Open();
    if (made.IsValid())
        FinishCreated(ctxt, stack, nullptr);
}

void ZRInterfaceExecClone(ZRExecContext& ctxt, ZRObject* object, ZRStringRef name, bool invisible)
{
    KeepDefaultStack kept;
    ZRObject* copy = nullptr;
    ZRAutoRef<ZRStringRef> copyName;
    if (object->GetType() == kZRObjectTypeStack) {
        auto* source = static_cast<ZRStack*>(object);
        ZRStack* stack = source->Clone();
        if (stack == nullptr) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        ZRObjectHandle made(stack);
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
        if (!stack->EnsureCard())
            ZRErrorReset();
        ZRdefaultstack = made;
        if (invisible)
            stack->SetFlag(false, kZRObjectFlagVisible);
        stack->Open();
        if (!made.IsValid())
            return;
        copy = stack;
    } else if (object->GetType() == kZRObjectTypeCard) {
        auto* card = static_cast<ZRCard*>(object);
        auto* from = dynamic_cast<ZRStack*>(card->GetParent());
        auto* into = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
        if (from == nullptr || into == nullptr) {
            ctxt.ThrowError(kErrorCloneObject);
            return;
        }
        if ((from == into && from->IsCantModify()) || (from != into && into->IsCantModify())) {
            ctxt.ThrowError(kErrorCloneCantModify);
            return;
        }
        if (from != into && (!from->IsContentAccessible() || !into->IsContentAccessible())) {
            ctxt.ThrowError(kErrorCloneObject);
            return;
        }
        from->StopEditingGroup();
        copy = card->Clone(true, true, into);
        if (copy == nullptr) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
    } else {
        ctxt.ThrowError(kErrorCloneObject);
        return;
    }
    FinishCreated(ctxt, copy, name);
}
