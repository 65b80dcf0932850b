#include "library/script_editing.h"

#include "objects/object.h"
#include "runtime/globals.h"

void ZRInterfaceExecEdit(ZRExecContext&, ZRObject* object, ZRStringRef position)
{
    bool locked = ZRlockmessages;
    ZRlockmessages = false;
    object->EditScript(position);
    ZRlockmessages = locked;
}
