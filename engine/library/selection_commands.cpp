// Selecting objects, undoing and choosing tools from scripts. The selection and the undo list are
// the engine's edit-mode state; these bodies only decide what a command hands them.
#include "library/selection_commands.h"

#include "controls/field.h"
#include "exec/exec_context.h"
#include "foundation/error.h"
#include "library/object_resolvers.h"
#include "library/tools.h"
#include "objects/object.h"
#include "objects/object_target.h"
#include "objects/selected_list.h"
#include "objects/undo_list.h"

void ZRInterfaceExecSelectEmpty(ZRExecContext&)
{
    ZRselected.Clear(true);
    // Nothing selected means no text selected either: the active field gives up its range and,
    // with it, its place as the field that typing and the selection functions act on.
    if (auto* field = dynamic_cast<ZRField*>(ZRactivefield.Get())) {
        field->ClearSelectedRange();
        ZRactivefield.Clear();
        field->Redraw();
    }
}

void ZRInterfaceExecSelectObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        ZRObject* object = objects[i].GetObject();
        // A handler run by an earlier object's message may have deleted this one.
        if (object == nullptr)
            continue;
        if (object->GetOpenCount() == 0 && object->GetId() != 0) {
            ctxt.ThrowError(kZRErrorCannotSelect);
            continue;
        }
        if (i == 0)
            ZRselected.Clear(false);
        if (!ZRselected.Add(object, true)) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
    }
}

void ZRInterfaceExecUndo(ZRExecContext&)
{
    ZRundos.Undo();
}

void ZRInterfaceExecChoose(ZRExecContext& ctxt, ZRStringRef name, uint32_t tool)
{
    ZRInterfaceChooseTool(ctxt, name, tool);
}
