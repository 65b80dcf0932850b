// Selecting objects, undoing and choosing tools from scripts. The selection and the undo list are
// the engine's edit-mode state; these bodies only decide what a command hands them.
#include "library/selection_commands.h"

#include "controls/button.h"
#include "controls/field.h"
#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "library/object_resolvers.h"
#include "library/tools.h"
#include "objects/card.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "objects/object_target.h"
#include "objects/selected_list.h"
#include "objects/undo_list.h"

namespace {

// A closed object can be selected only when it is a template.
bool IsSelectable(const ZRObject* object)
{
    return object->GetOpenCount() != 0 || object->GetId() == 0;
}

}  // namespace

void ZRInterfaceExecSelectEmpty(ZRExecContext&)
{
    ZRselected.Clear(true);
    // Nothing selected means no text selected either: the active field gives up its range and,
    // with it, its place as the field that typing and the selection functions act on; its card
    // takes the focus away.
    if (auto* field = dynamic_cast<ZRField*>(ZRactivefield.Get())) {
        const ZRObjectHandle held(field);
        field->ClearSelectedRange();
        ZRactivefield.Clear();
        field->Redraw();
        if (auto* card = held.IsValid() ? dynamic_cast<ZRCard*>(field->GetCard(0)) : nullptr)
            card->FocusOut();
    }
}

void ZRInterfaceExecSelectTextOfField(ZRExecContext& ctxt, ZRField* field, uint32_t start, uint32_t end)
{
    if (!IsSelectable(field)) {
        ctxt.ThrowError(kZRErrorCannotSelect);
        return;
    }
    field->SelectRange(start, end);
}

void ZRInterfaceExecSelectAllTextOfButton(ZRExecContext& ctxt, ZRButton* button)
{
    if (ZRField* entry = button->GetEntryField()) {
        ZRInterfaceExecSelectTextOfField(ctxt, entry, 0, entry->CountTextLength(0));
        return;
    }
    if (!button->SetMenuHistory(1)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRInterfaceExecSelectTextOfButton(ZRExecContext& ctxt, ZRButton* button, ZRStringRef text, uint32_t start)
{
    uint32_t item = 1;
    const uint32_t length = ZRStringGetLength(text);
    for (uint32_t i = 0; i < start && i < length; ++i)
        if (ZRStringGetCharAtIndex(text, i) == u'\n')
            ++item;
    if (!button->SetMenuHistory(item)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRInterfaceExecSelectObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        ZRObject* object = objects[i].GetObject();
        // A handler run by an earlier object's message may have deleted this one.
        if (object == nullptr)
            continue;
        if (!IsSelectable(object)) {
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
