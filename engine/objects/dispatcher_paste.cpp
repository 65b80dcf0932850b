// Pasting objects from the clipboard. The clipboard holds them as an object pickle; each object
// read back is let loose (no owner) and asked to place itself (its Paste): one that took an owner
// stays, any other is deleted. Objects that run handlers while they place themselves are held by
// handles, so that one deleted by its own message is not touched again.
#include <new>

#include "foundation/error.h"
#include "library/global_properties.h"
#include "library/tools.h"
#include "mode/object_pickle.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/object.h"
#include "objects/object_services.h"
#include "objects/selected_list.h"

bool ZRDispatcher::Paste(ZRObject** pasted, bool force)
{
    *pasted = nullptr;
    ZRObject* stack = ZRdefaultstack.Get();
    if (stack == nullptr)
        return false;
    if (!force && (ZRobjectservices.getEffectiveTool == nullptr ||
                   ZRobjectservices.getEffectiveTool(stack) != kZRToolPointer))
        return false;
    ZRObject* objects = ZRObjectUnpickle(ZRPasteboardPeekObjects(), stack);
    if (objects == nullptr)
        return false;
    ZRselected.Clear(false);
    ZRselected.SetBusy(true);
    while (objects != nullptr) {
        ZRObject* object = objects;
        object->RemoveFrom(objects);
        object->SetParent(nullptr);
        ZRObjectHandle made(object);
        object->Paste();
        if (!made.IsValid())
            continue;
        if (!object->ResolveBehavior())
            ZRErrorReset();
        if (!made.IsValid())
            continue;
        if (object->GetParent() != nullptr)
            *pasted = object;
        else
            delete object;
    }
    ZRselected.SetBusy(false);
    return true;
}
