#include "library/script_editing.h"

#include "exec/error_list.h"
#include "objects/object.h"
#include "runtime/globals.h"

void ZRInterfaceExecEdit(ZRExecContext&, ZRObject* object, ZRStringRef position)
{
    bool locked = ZRlockmessages;
    ZRlockmessages = false;
    // The editor's failure is not the command's: none of it stays behind for a later error.
    ZRErrorStateSnapshot errors;
    object->EditScript(position);
    errors.Restore();
    ZRlockmessages = locked;
}
