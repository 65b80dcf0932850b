// The bodies that open stacks in window modes and close them: the subwindow commands (toplevel,
// modeless, palette, modal, sheet, drawer, pulldown, popup, option), popping up a button's menu or
// a widget, and "close stack". They choose the stack that places the new window, keep the default
// stack and the tracing setting across the open, and raise the commands' execution errors.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/rectangle.h"

class ZRExecContext;
class ZRObject;
class ZRStack;

// The stack whose rectangle places a new window for stack: the default stack when it is open and
// visible, else the top stack when visible, else stack itself.
ZRStack* ZRInterfaceGetModeParentStack(ZRStack* stack);
// Opens the stack in the mode against rect, with the busy cursor shown (not for menus), tracing
// off and, above mode 2, the screen lock dropped so the window can draw. A mode above 1 leaves the
// default stack as it was. A failed open or modal loop leaves the context failed; a quit during a
// modal loop stops the running handlers.
void ZRInterfaceOpenStackInMode(ZRExecContext& ctxt, ZRStack* stack, ZRStack* parent, const ZRRectangle& rect,
                                uint32_t position, uint32_t alignment, uint32_t mode);

// toplevel (1), modeless (3), palette (4), modal (5): the stack, or the stack a name finds from the
// handler's stack ("can't find stack" in a clear result when none), placed by the mode parent.
void ZRInterfaceExecOpenStack(ZRExecContext& ctxt, ZRStack* stack, uint32_t mode);
void ZRInterfaceExecOpenStackByName(ZRExecContext& ctxt, ZRStringRef name, uint32_t mode);
// sheet: over the parent named (582 when none is found or it is not open), the default stack with
// thisWindow, else the top or default stack.
void ZRInterfaceExecSheetStack(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef parent, bool thisWindow);
void ZRInterfaceExecSheetStackByName(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef parent, bool thisWindow);
// drawer: as sheet, at the edge and with the alignment given (window position and alignment codes).
void ZRInterfaceExecDrawerStack(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef parent, bool thisWindow,
                                uint32_t position, uint32_t alignment);
void ZRInterfaceExecDrawerStackByName(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef parent, bool thisWindow,
                                      uint32_t position, uint32_t alignment);
// pulldown (7), popup (8), option (9): the stack as a menu of the object that got the message (894
// without one, 582 for that object's own stack), placed against it; a popup at point when one is
// given (in the coordinates of the target's stack).
void ZRInterfaceExecMenuStack(ZRExecContext& ctxt, ZRStack* stack, const ZRPoint* point, uint32_t mode);
void ZRInterfaceExecMenuStackByName(ZRExecContext& ctxt, ZRStringRef name, const ZRPoint* point, uint32_t mode);
// popup of a button: 583 without a stack under the pointer. Buttons build no menus of their own
// yet, so nothing opens.
void ZRInterfaceExecPopupButton(ZRExecContext& ctxt, ZRObject* button, const ZRPoint* point);
// popup widget: 583 without a target (with a point) or a stack under the pointer (without one).
// No widget kind can be shown yet: the result is "Cancel" and "it" empty, as for a cancelled popup.
void ZRInterfaceExecPopupWidget(ZRExecContext& ctxt, ZRStringRef kind, const ZRPoint* point, ZRValueRef properties);

// close stack: the stack closes and its family is queued for deletion when nothing uses it; the
// form without an operand closes the default stack.
void ZRInterfaceExecCloseStack(ZRExecContext& ctxt, ZRStack* stack);
void ZRInterfaceExecCloseDefaultStack(ZRExecContext& ctxt);
