// Edits of the whole selection: copying it to the clipboard as one object pickle, cutting it, and
// gathering its controls into a group. A cut keeps the controls it deletes in the undo list, as
// deleting the selection does, so that undo puts them back where they were.
#include <new>
#include <vector>

#include "controls/control.h"
#include "controls/group.h"
#include "controls/image.h"
#include "exec/error_list.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "library/object_grouping.h"
#include "mode/object_pickle.h"
#include "objects/card.h"
#include "objects/object.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "runtime/clipboard.h"
#include "runtime/engine_names.h"

namespace {

// The pickle on the clipboard, and a single image's picture beside it. False when the clipboard
// could not be locked; a store that failed leaves "can't write to clipboard" in the result.
bool Store(ZRDataRef pickle, ZRObject* image)
{
    ZRClipboard& board = ZRClipboard::System();
    if (!board.LockForReplace())
        return false;
    bool stored = board.AddObjects(pickle);
    if (stored && image != nullptr) {
        ZRAutoRef<ZRDataRef> picture;
        // Pictures in a format other programs cannot read go as the pickle alone.
        if (static_cast<ZRImage*>(image)->CopyText(picture.Out()) && ZRDataGetLength(picture.Get()) != 0)
            board.AddImage(picture.Get());
    }
    stored = board.Unlock() && stored;
    ZRErrorReset();
    if (!stored)
        ZRExecContextSetResultToCString(nullptr, "can't write to clipboard");
    return true;
}

// Deletes a card or stack for good, as the delete command does.
void DeleteForGood(ZRObject* object)
{
    if (!object->Delete(true)) {
        ZRErrorReset();
        return;
    }
    if (object->GetType() == kZRObjectTypeStack && ZRtodestroy != nullptr)
        ZRtodestroy->Remove(static_cast<ZRStack*>(object));
    object->DetachPool(false);
}

}  // namespace

bool ZRSelectedList::CopyOrCut(bool cut)
{
    Purge();
    if (m_objects.empty())
        return false;
    const ZRObjectHandle primaryStack = m_objects.front().Get()->GetStack();
    std::vector<ZRObjectHandle> copied;
    ZRObjectPickle* pickle = ZRObjectPickleBegin(true);
    if (pickle == nullptr) {
        ZRErrorReset();
        return false;
    }
    for (const ZRObjectHandle& handle : m_objects) {
        ZRObject* object = handle.Get();
        auto* stack = dynamic_cast<ZRStack*>(object->GetStack().Get());
        if (stack != nullptr && !stack->IsContentAccessible()) {
            ZRExecContextSetResultToCString(nullptr, "can't cut object (stack is password protected)");
            continue;
        }
        ZRObject* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
        try {
            copied.push_back(handle);
        } catch (const std::bad_alloc&) {
            continue;  // left out of the pickle too, so that a cut deletes only what was copied
        }
        ZRObjectPickleAppend(pickle, object, card != nullptr ? card->GetId() : 0);
    }
    ZRAutoRef<ZRDataRef> data;
    ZRObjectPickleEnd(pickle, data.Out());
    if (copied.empty() || !data || ZRDataGetLength(data.Get()) == 0) {
        ZRErrorReset();
        return false;
    }
    ZRObject* image = m_objects.size() == 1 && m_objects.front().Get()->GetType() == kZRObjectTypeImage
                          ? m_objects.front().Get()
                          : nullptr;
    if (!Store(data.Get(), image))
        return false;
    if (!cut)
        return true;
    // The copies on the clipboard are what the user has left of the objects: deleting them
    // cannot wait on a handler's refusal of one of them.
    DeleteControlsForUndo(copied);
    for (const ZRObjectHandle& handle : copied)
        if (ZRObject* object = handle.Get())
            DeleteForGood(object);
    Clear(false);
    if (ZRObject* stack = primaryStack.Get())
        stack->SendNotice(ZREngineName<"selectedObjectChanged">());
    return true;
}

bool ZRSelectedList::Copy()
{
    return CopyOrCut(false);
}

bool ZRSelectedList::Cut()
{
    return CopyOrCut(true);
}

bool ZRSelectedList::CopyQuiet()
{
    const ZRErrorSuppression quiet;
    return Copy();
}

bool ZRSelectedList::CutQuiet()
{
    const ZRErrorSuppression quiet;
    return Cut();
}

bool ZRSelectedList::GroupSelection(uint16_t line, uint16_t column, ZRGroup** out)
{
    *out = nullptr;
    Purge();
    ZRExecContextClearResult(nullptr);
    if (m_objects.empty() || m_objects.front().Get()->GetType() <= kZRObjectTypeCard)
        return true;
    ZRObject* owner = m_objects.front().Get()->GetParent();
    for (const ZRObjectHandle& handle : m_objects) {
        ZRObject* object = handle.Get();
        if (object->GetParent() != owner) {
            ZRexecerrors.AddAtPosition(kZRErrorGroupCards, line, column);
            return false;
        }
        if (object->GetType() == kZRObjectTypeGroup && object->GetFlag(kZRGroupFlagShared)) {
            ZRexecerrors.AddAtPosition(kZRErrorGroupShared, line, column);
            return false;
        }
    }
    if (owner == nullptr || (owner->GetType() != kZRObjectTypeCard && owner->GetType() != kZRObjectTypeGroup))
        return true;
    SortByLayer();
    std::vector<ZRControl*> members;
    try {
        members.reserve(m_objects.size());
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    for (const ZRObjectHandle& handle : m_objects)
        members.push_back(static_cast<ZRControl*>(handle.Get()));
    Clear(false);
    ZRGroup* group = ZRGroupGather(owner, members);
    if (group == nullptr)
        return !ZRErrorIsPending();
    const ZRObjectHandle made(group);
    if (!SelectOnly(group))
        return false;
    *out = static_cast<ZRGroup*>(made.Get());  // its "selectedObjectChanged" handler may delete it
    return true;
}
