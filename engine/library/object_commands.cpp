// Commands on whole objects: deleting them.
#include "library/object_commands.h"

#include "exec/exec_context.h"
#include "objects/object.h"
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
