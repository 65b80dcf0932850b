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
