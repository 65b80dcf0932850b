// Choosing the current tool. Without a screen there is no menu bar or paint edit to bring in line:
// a change of tool ends the undoable change and the object selection, shows the tool's cursor, and
// says so.
#include "library/tools.h"

#include <new>
#include <vector>

#include "controls/image.h"
#include "controls/image_paint.h"
#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/object.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "objects/undo_list.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace {

constexpr ZRScriptErrorCode kErrorNoSuchTool = 61;
// How much of a tool's name a script's name must match.
constexpr uint32_t kToolPrefix = 3;

// Indexed by tool number.
constexpr const char* kToolNames[kZRToolCount] = {
    "undefined", "browse",  "brush",   "bucket",  "button",          "curve",           "dropper",
    "eraser",    "field",   "graphic", "help",    "image",           "lasso",           "line",
    "oval",      "pencil",  "pointer", "polygon", "rectangle",       "regular polygon", "rounded rectangle",
    "scrollbar", "player",  "browser", "select",  "spray",           "text"};

// The first tool whose name starts as the name does, or 0.
uint32_t FindTool(ZRStringRef name)
{
    if (name == nullptr || ZRStringGetLength(name) < kToolPrefix)
        return 0;
    for (uint32_t tool = 1; tool < kZRToolCount; ++tool) {
        bool same = true;
        for (uint32_t i = 0; i < kToolPrefix && same; ++i)
            same = ZRStringGetCharAtIndex(name, i) == char16_t(kToolNames[tool][i]);
        if (same)
            return tool;
    }
    return 0;
}

void TellNewTool(ZRExecContext& ctxt, uint32_t tool)
{
    ZRObject* object = ctxt.GetObject();
    if (object == nullptr)
        return;
    ZRAutoRef<ZRStringRef> name;
    if (!ZRStringFormat(name.Out(), "%s tool", kToolNames[tool])) {
        ZRErrorReset();
        return;
    }
    const ZRValueRef values[] = {name.Get()};
    ZRParameter* parameters = nullptr;
    if (!ZRParameterListCreateWithValues(values, &parameters)) {
        ZRErrorReset();
        return;
    }
    object->SendNotice(ZREngineName<"newTool">(), parameters);
    ZRParameterListDelete(parameters);
}

// Every open stack window hears of the tool, and through it the native layers, players and widgets
// of its current card. The stacks are gathered first: what they run may close one.
void TellOpenStacks()
{
    if (ZRstacks == nullptr)
        return;
    std::vector<ZRObjectHandle> stacks;
    try {
        for (uint32_t i = 0; i < ZRstacks->GetCount(); ++i)
            stacks.emplace_back(ZRstacks->GetAt(i));
    } catch (const std::bad_alloc&) {
        return;
    }
    for (const ZRObjectHandle& handle : stacks)
        if (ZRObject* stack = handle.Get())
            stack->LayerToolChanged();
}

}  // namespace

const char* ZRInterfaceToolName(uint32_t tool)
{
    return kToolNames[tool < kZRToolCount ? tool : 0];
}

void ZRInterfaceChooseTool(ZRExecContext& ctxt, ZRStringRef name, uint32_t code)
{
    const uint32_t tool = code != 0 && code < kZRToolCount ? code : FindTool(name);
    if (tool == 0) {
        ctxt.ThrowError(kErrorNoSuchTool, name);
        return;
    }
    if (tool == ZRtool)
        return;
    // A polygon or curve still being drawn is completed and a selection stamped down first.
    for (ZRObjectHandle* held : {&ZRpaintedimage, &ZReditedimage})
        if (auto* image = dynamic_cast<ZRImage*>(held->Get()))
            image->EndPaintAction();
    ZRtool = tool;
    ZRundos.Clear();
    if (tool != kZRToolPointer)
        ZRselected.Clear(false);
    if (ZRObject* object = ctxt.GetObject())
        if (auto* stack = dynamic_cast<ZRStack*>(object->GetStack().Get()))
            stack->UpdateCursor(false);
    TellOpenStacks();
    TellNewTool(ctxt, tool);
}
