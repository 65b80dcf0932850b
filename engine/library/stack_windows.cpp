// Opening stacks in window modes from scripts and closing them: which stack places the new window,
// which is the parent of a sheet or drawer, what the default stack is afterwards, and the errors
// of the subwindow commands.
#include "library/stack_windows.h"

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "exec/debugger.h"
#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/message_path.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/default_stack.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "widget/widget_popup.h"
#include "widgets/module_values.h"

namespace {

constexpr ZRScriptErrorCode kErrorParentStack = 582;
constexpr ZRScriptErrorCode kErrorPopup = 583;
constexpr ZRScriptErrorCode kErrorNoTarget = 894;

ZRStack* AsStack(ZRObject* object)
{
    return dynamic_cast<ZRStack*>(object);  // a stand-in object may claim the kind
}

// The stack of the object whose handler runs, else the default stack.
ZRStack* HandlerStack(ZRExecContext& ctxt)
{
    ZRObject* object = ctxt.GetObject();
    ZRObjectHandle stack = object != nullptr ? object->GetStack() : ZRObjectHandle();
    ZRStack* found = AsStack(stack.Get());
    return found != nullptr ? found : AsStack(ZRdefaultstack.Get());
}

// The stack a name finds from the handler's stack; none leaves "can't find stack" in a clear
// result.
ZRStack* FindNamedStack(ZRExecContext& ctxt, ZRStringRef name)
{
    ZRStack* from = HandlerStack(ctxt);
    ZRStack* found = from != nullptr ? from->FindStackByName(name) : nullptr;
    if (found == nullptr && ZRresult != nullptr && ZRresult->IsClear())
        ZRExecContextSetResultToCString(&ctxt, "can't find stack");
    return found;
}

bool IsOpenAndVisible(ZRStack* stack)
{
    return stack != nullptr && stack->IsOpenInWindow() && stack->IsVisible(true);
}

void OpenStackInParent(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef parentName, bool thisWindow,
                       uint32_t position, uint32_t alignment, uint32_t mode)
{
    ZRStack* parent = nullptr;
    if (thisWindow) {
        parent = AsStack(ZRdefaultstack.Get());
    } else if (parentName != nullptr) {
        ZRStack* from = HandlerStack(ctxt);
        parent = from != nullptr ? from->FindStackByName(parentName) : nullptr;
        if (parent == nullptr) {
            ctxt.ThrowError(kErrorParentStack);
            return;
        }
    }
    if (parent == stack)
        parent = nullptr;
    if (parent != nullptr && !parent->IsOpenInWindow()) {
        ctxt.ThrowError(kErrorParentStack);
        return;
    }
    if (parent == nullptr) {
        ZRStack* defaultStack = AsStack(ZRdefaultstack.Get());
        ZRStack* top = AsStack(ZRtopstack.Get());
        parent = (defaultStack == nullptr || !defaultStack->IsOpenInWindow()) && top != nullptr ? top : defaultStack;
    }
    ZRRectangle rect = parent != nullptr ? parent->GetRect() : stack->GetRect();
    ZRInterfaceOpenStackInMode(ctxt, stack, parent, rect, position, alignment, mode);
}

}  // namespace

ZRStack* ZRInterfaceGetModeParentStack(ZRStack* stack)
{
    ZRStack* defaultStack = AsStack(ZRdefaultstack.Get());
    if (IsOpenAndVisible(defaultStack))
        return defaultStack;
    ZRStack* top = AsStack(ZRtopstack.Get());
    if (top != nullptr && top->IsVisible(true))
        return top;
    return stack;
}

void ZRInterfaceOpenStackInMode(ZRExecContext& ctxt, ZRStack* stack, ZRStack* parent, const ZRRectangle& rect,
                                uint32_t position, uint32_t alignment, uint32_t mode)
{
    const bool menu = mode >= kZRStackModePulldown && mode <= kZRStackModeOption;
    const bool busy = !menu && !ZRlockcursor;
    if (busy)
        ZRSetBusyCursor();
    ZRObjectHandle previousDefault = ZRdefaultstack;
    // The open messages are not the script's own steps: they are not traced.
    const bool tracing = ZRtrace;
    ZRtrace = false;
    if (mode > kZRStackModeToplevel)
        ZRlockscreen = 0;

    const bool opened = stack->OpenWithMode(rect, mode, parent, position, alignment);

    if (busy)
        ZRClearBusyCursor();
    ZRtrace = tracing;
    if (mode > kZRStackModeToplevelEditable && previousDefault.IsValid())
        ZRdefaultstack = previousDefault;
    if (ZRquit && !ZRabortall) {
        // The engine quits while a dialog was up: the handlers stop as after quit itself.
        ZRexittotop = true;
        return;
    }
    if (!opened)
        ctxt.SetStatus(kZRExecStatusError);
}

void ZRInterfaceExecOpenStack(ZRExecContext& ctxt, ZRStack* stack, uint32_t mode)
{
    ZRStack* placing = ZRInterfaceGetModeParentStack(stack);
    ZRInterfaceOpenStackInMode(ctxt, stack, nullptr, placing->GetRect(), 0, 0, mode);
}

void ZRInterfaceExecOpenStackByName(ZRExecContext& ctxt, ZRStringRef name, uint32_t mode)
{
    if (ZRStack* stack = FindNamedStack(ctxt, name))
        ZRInterfaceExecOpenStack(ctxt, stack, mode);
}

void ZRInterfaceExecSheetStack(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef parent, bool thisWindow)
{
    OpenStackInParent(ctxt, stack, parent, thisWindow, 0, 0, kZRStackModeSheet);
}

void ZRInterfaceExecSheetStackByName(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef parent, bool thisWindow)
{
    if (ZRStack* stack = FindNamedStack(ctxt, name))
        ZRInterfaceExecSheetStack(ctxt, stack, parent, thisWindow);
}

void ZRInterfaceExecDrawerStack(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef parent, bool thisWindow,
                                uint32_t position, uint32_t alignment)
{
    OpenStackInParent(ctxt, stack, parent, thisWindow, position, alignment, kZRStackModeDrawer);
}

void ZRInterfaceExecDrawerStackByName(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef parent, bool thisWindow,
                                      uint32_t position, uint32_t alignment)
{
    if (ZRStack* stack = FindNamedStack(ctxt, name))
        ZRInterfaceExecDrawerStack(ctxt, stack, parent, thisWindow, position, alignment);
}

void ZRInterfaceExecMenuStack(ZRExecContext& ctxt, ZRStack* stack, const ZRPoint* point, uint32_t mode)
{
    ZRObject* target = ZRtarget.Get();
    if (target == nullptr) {
        ctxt.ThrowError(kErrorNoTarget);
        return;
    }
    ZRObjectHandle targetStack = target->GetStack();
    if (targetStack.Get() == stack) {
        ctxt.ThrowError(kErrorParentStack);
        return;
    }
    // The target tracks the menu: clicks and keys reach the menu through it until it closes.
    if (!target->OpenPopupMenu(stack))
        return;
    const ZRObjectHandle tracker(target);
    if (mode == kZRStackModePopup && point != nullptr && ZRscreen != nullptr)
        ZRscreen->SetMouseStack(targetStack.Get(), *point);
    // The target's rectangle in screen coordinates: its stack's window origin plus its own place.
    ZRRectangle rect = target->GetRect();
    if (target != targetStack.Get() && targetStack.Get() != nullptr)
        rect = ZRRectangleOffset(rect, targetStack.Get()->GetRect().x, targetStack.Get()->GetRect().y);
    ZRInterfaceOpenStackInMode(ctxt, stack, nullptr, rect, 0, 0, mode);
    // A menu that did not open leaves nothing to track.
    if (tracker.IsValid() && target->IsTrackingPopupMenu() && !stack->IsOpenInWindow())
        target->CloseMenu(false, true);
    if (ZRabortall)
        ctxt.SetStatus(kZRExecStatusError);
}

void ZRInterfaceExecMenuStackByName(ZRExecContext& ctxt, ZRStringRef name, const ZRPoint* point, uint32_t mode)
{
    if (ZRStack* stack = FindNamedStack(ctxt, name))
        ZRInterfaceExecMenuStack(ctxt, stack, point, mode);
}

void ZRInterfaceExecPopupButton(ZRExecContext& ctxt, ZRObject* button, const ZRPoint* point)
{
    ZRObject* mouseStack = nullptr;
    ZRPoint position{0, 0};
    if (ZRscreen != nullptr)
        ZRscreen->GetMouseStackAndPosition(&mouseStack, &position);
    if (mouseStack == nullptr) {
        ctxt.ThrowError(kErrorPopup);
        return;
    }
    if (point != nullptr)
        ZRscreen->SetMouseStack(mouseStack, *point);
    // The button's menu becomes a popup menu and opens at the pointer; a later release chooses.
    if (auto* owner = dynamic_cast<ZRButton*>(button)) {
        const ZRObjectHandle held(owner);
        owner->SetMenuMode(kZRButtonMenuPopup);
        if (held.IsValid() && owner->FindMenu(true) && held.IsValid())
            owner->OpenMenu(true);
    }
}

namespace {

// A popup dismissed without an answer gives the null value; an empty text answers nothing too.
bool IsEmptyAnswer(ZRValueRef value)
{
    const auto type = ZRValueGetTypeCode(value);
    return type == kZRValueTypeCodeNull ||
           (type == kZRValueTypeCodeString && ZRStringGetLength(static_cast<ZRStringRef>(value)) == 0);
}

}  // namespace

void ZRInterfaceExecPopupWidget(ZRExecContext& ctxt, ZRStringRef kind, const ZRPoint* point, ZRValueRef properties)
{
    // The popup opens at a point of the target's stack, or at the pointer, taken to the screen.
    ZRObject* from = nullptr;
    ZRPoint position{0, 0};
    if (point != nullptr) {
        from = ZRtarget.Get();
        position = *point;
    } else if (ZRscreen != nullptr) {
        ZRscreen->GetMouseStackAndPosition(&from, &position);
    }
    auto* stack = from != nullptr ? dynamic_cast<ZRStack*>(from->GetStack().Get()) : nullptr;
    if (stack == nullptr) {
        ctxt.ThrowError(kErrorPopup);
        return;
    }
    ZRAutoRef<ZRNameRef> name;
    ZRValueRef answer = nullptr;
    const bool opened = ZRNameCreate(kind, name.Out()) &&
                        ZRWidgetPopupOpen(name.Get(), stack->StackToGlobalPoint(position), properties, &answer) &&
                        ZRExtensionConvertToScriptValue(ctxt, &answer);
    const ZRAutoRef<ZRValueRef> kept(answer);
    if (!opened || answer == nullptr || IsEmptyAnswer(answer)) {
        ZRExtensionCatchErrorIntoContext(ctxt);
        ZRExecContextSetResultToCString(&ctxt, "Cancel");
        ctxt.SetItToEmpty();
        return;
    }
    ZRExecContextClearResult(&ctxt);
    ctxt.SetIt(answer);
}

void ZRInterfaceExecCloseStack(ZRExecContext& ctxt, ZRStack* stack)
{
    (void)ctxt;
    ZRObjectHandle kept(stack);
    // A stack counted open without a window (while it loads, or as made) has nothing to close.
    if (stack->IsOpenInWindow())
        stack->Close();
    if (kept.IsValid())
        stack->ScheduleDestroyIfUnused();
}

void ZRInterfaceExecCloseDefaultStack(ZRExecContext& ctxt)
{
    if (ZRStack* stack = AsStack(ZRdefaultstack.Get()))
        ZRInterfaceExecCloseStack(ctxt, stack);
}
