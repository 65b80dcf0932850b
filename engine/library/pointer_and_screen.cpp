// Pointer, key and screen queries: each reads the screen once and formats the answer. A stack's
// rectangle is its window's place on the screen, so stack and screen coordinates differ by the
// default stack's origin.
#include "library/pointer_and_screen.h"

#include "controls/button.h"
#include "controls/field.h"
#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/default_stack.h"
#include "objects/object.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

// The first code is thrown when a selection is asked of something that is neither a field nor a
// button. The second is thrown when the screen sets the abort flag during a mouse query.
constexpr ZRScriptErrorCode kErrorSelectionObject = 525;
constexpr ZRScriptErrorCode kErrorAborted = 624;

// The position in the table is the value GetVisualClass gives, in the X11 order of visual classes,
// so the names cannot be reordered. A value of 4 reads "TrueColor".
constexpr const char* kVisualClasses[] = {"StaticGray", "GrayScale", "StaticColor",
                                          "PseudoColor", "TrueColor", "DirectColor"};
// The index of a name is the number handed to FlushEvents, so the order here has to agree with
// what the screen expects: "all" sends 0 and "keyDown" sends 3.
constexpr const char* kEventKinds[] = {"all",  "mouseDown", "mouseUp",  "keyDown",   "keyUp",
                                       "autokey", "disk", "activate", "highlevel", "system"};

// Turns a foundation failure into a script failure: the pending foundation error is cleared and
// the context carries the error status instead. It does not stop the caller, which has to return
// by itself.
void Fail(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// Makes a new string in r. A failure shows only in the context's status, so a caller that goes on
// working has to look there.
void Text(ZRExecContext& ctxt, const char* text, ZRStringRef& r)
{
    if (!ZRStringCreateWithCString(text, &r))
        Fail(ctxt);
}

void Loc(ZRExecContext& ctxt, int32_t x, int32_t y, ZRStringRef& r)
{
    if (!ZRStringFormat(&r, "%d,%d", x, y))
        Fail(ctxt);
}

// The origin of the default stack's window on the screen.
ZRPoint StackOrigin()
{
    // Without a default stack the origin is 0,0, so stack and screen coordinates are then the
    // same.
    ZRObject* stack = ZRdefaultstack.Get();
    if (stack == nullptr)
        return ZRPoint{0, 0};
    return ZRPoint{stack->GetRect().x, stack->GetRect().y};
}

// A point of the screen (logical pixels) in the default stack's coordinates, and back. The window
// shows the stack through its view (scale, fullscreen fit).
ZRPoint ScreenToStack(ZRPoint point)
{
    // A real stack converts the point itself, because its view may scale or shift what the window
    // shows. The cast also gives null when there is no default stack, which leads to the plain
    // shift below.
    if (auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get()))
        return stack->GlobalToStackPoint(point);
    // Plain shift by the window's origin: with the origin at 100,50 the screen point 130,90
    // becomes 30,40. The subtraction is done in int, hence the casts back to 16 bits.
    const ZRPoint origin = StackOrigin();
    return ZRPoint{int16_t(point.x - origin.x), int16_t(point.y - origin.y)};
}

// The inverse of ScreenToStack, with the same two routes. The two have to change together, or a
// point taken to the screen and back would move.
ZRPoint StackToScreen(ZRPoint point)
{
    if (auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get()))
        return stack->StackToGlobalPoint(point);
    const ZRPoint origin = StackOrigin();
    return ZRPoint{int16_t(point.x + origin.x), int16_t(point.y + origin.y)};
}

// The screen's pointer is in logical pixels already.
ZRPoint MouseInStack()
{
    // Without a screen the point stays 0,0 but is still converted, so by the plain shift a stack
    // at 100,50 would give -100,-50.
    int16_t x = 0, y = 0;
    if (ZRscreen != nullptr)
        ZRscreen->QueryMouse(&x, &y);
    return ScreenToStack(ZRPoint{x, y});
}

// A list the screen gives (empty without a screen).
void ScreenList(ZRExecContext& ctxt, bool (ZRUIContext::*list)(ZRStringRef*), ZRStringRef& r)
{
    // A missing screen counts as an empty list and not as an error. The member pointer lets the
    // list queries share this check and the failure handling.
    if (ZRscreen == nullptr)
        return Text(ctxt, "", r);
    if (!(ZRscreen->*list)(&r))
        Fail(ctxt);
}

// A caller's no-operand node keeps r only when no error follows, so an aborted wait hands out nothing.
void Answer(ZRExecContext& ctxt, bool flag, bool abort, ZRValueRef& r)
{
    // The shared true and false values are retained, so r holds a reference of its own. On an
    // abort r is left untouched.
    if (abort)
        ctxt.ThrowError(kErrorAborted);
    else
        r = ZRValueRetain(flag ? kZRTrue : kZRFalse);
}

}  // namespace

bool ZRInterfaceEvalMouse(ZRExecContext& ctxt, uint32_t button, ZRStringRef* out)
{
    // Text reports failure through the context alone, so HasError is asked before the abort flag.
    // When an abort makes this return false, *out has already been given its text.
    bool abort = false;
    const bool down = ZRscreen != nullptr && ZRscreen->GetMouseButtonState(uint16_t(button), &abort);
    Text(ctxt, down ? "down" : "up", *out);
    if (ctxt.HasError())
        return false;
    if (abort) {
        ctxt.ThrowError(kErrorAborted);
        return false;
    }
    return true;
}

void ZRInterfaceEvalMouseClick(ZRExecContext& ctxt, ZRValueRef& r)
{
    // Without a screen both flags stay false, so the answer is false and no error is thrown.
    bool abort = false;
    const bool clicked = ZRscreen != nullptr && ZRscreen->GetMouseClick(0, &abort);
    Answer(ctxt, clicked, abort, r);
}

void ZRInterfaceEvalMouseH(ZRExecContext&, int32_t& r)
{
    // Reads the pointer afresh, so a script that asks for the horizontal and then the vertical
    // position may get halves of two different places.
    r = MouseInStack().x;
}

void ZRInterfaceEvalMouseV(ZRExecContext&, int32_t& r)
{
    r = MouseInStack().y;
}

void ZRInterfaceEvalMouseLoc(ZRExecContext& ctxt, ZRStringRef& r)
{
    // One reading supplies both numbers, so they belong to the same pointer position.
    const ZRPoint mouse = MouseInStack();
    Loc(ctxt, mouse.x, mouse.y, r);
}

void ZRInterfaceEvalMouseColor(ZRExecContext& ctxt, ZRStringRef& r)
{
    // The pointer's position goes to GetPixelColorAt in screen coordinates, without the conversion
    // to the stack. With no screen the zero-initialised colour is formatted.
    int16_t x = 0, y = 0;
    ZRColor color{};
    if (ZRscreen != nullptr) {
        ZRscreen->QueryMouse(&x, &y);
        ZRscreen->GetPixelColorAt(nullptr, x, y, &color);
    }
    if (!ctxt.FormatColor(color, &r))
        ctxt.ThrowError(1);  // out of memory
}

void ZRInterfaceEvalClickH(ZRExecContext&, int32_t& r)
{
    // Taken from the recorded click position, not from the pointer, so it works without a screen.
    r = ZRclickx;
}

void ZRInterfaceEvalClickV(ZRExecContext&, int32_t& r)
{
    r = ZRclicky;
}

void ZRInterfaceEvalClickLoc(ZRExecContext& ctxt, ZRStringRef& r)
{
    Loc(ctxt, ZRclickx, ZRclicky, r);
}

void ZRInterfaceEvalModifierKey(ZRExecContext& ctxt, uint16_t bit, bool event, ZRStringRef& r)
{
    // For an event the recorded modifier state is used; otherwise the keyboard is queried now. No
    // screen means no key held, and the answer is "up".
    const uint16_t held = event ? ZRmodifierstate : ZRscreen != nullptr ? ZRscreen->QueryModifiers() : 0;
    Text(ctxt, (held & bit) != 0 ? "down" : "up", r);
}

void ZRInterfaceEvalKeysDown(ZRExecContext& ctxt, ZRStringRef& r)
{
    ScreenList(ctxt, &ZRUIContext::ListKeysDown, r);
}

void ZRInterfaceEvalScreenDepth(ZRExecContext&, int32_t& r)
{
    r = ZRscreen != nullptr ? ZRscreen->GetDepth() : 0;
}

void ZRInterfaceEvalScreenColors(ZRExecContext& ctxt, ZRValueRef& r)
{
    // Two to the power of the depth: 24 gives 16777216, and 0, the depth without a screen, gives
    // 1. A real number is used because a depth of 32 gives 4294967296, too large for an int32_t.
    // The mask keeps the shift within 0 to 63, as a shift of 64 or more is undefined.
    int32_t depth;
    ZRInterfaceEvalScreenDepth(ctxt, depth);
    ZRNumberRef colors;
    if (!ZRNumberCreateWithReal(double(uint64_t(1) << (depth & 63)), &colors))
        return Fail(ctxt);
    r = colors;
}

void ZRInterfaceEvalScreenName(ZRExecContext& ctxt, ZRStringRef& r)
{
    ZRNameRef name = ZRscreen != nullptr ? ZRscreen->GetDisplayName() : nullptr;
    if (name == nullptr)
        return Text(ctxt, "", r);
    // The string is fetched from the name, so it is retained before it is handed to the caller.
    r = ZRRetain(ZRNameGetString(name));
}

void ZRInterfaceEvalScreenType(ZRExecContext& ctxt, ZRStringRef& r)
{
    // Without a screen the index is 0 and the answer "StaticGray"; a value past the table gives
    // empty text.
    const uint16_t visual = ZRscreen != nullptr ? ZRscreen->GetVisualClass() : 0;
    Text(ctxt, visual < std::size(kVisualClasses) ? kVisualClasses[visual] : "", r);
}

void ZRInterfaceEvalScreenVendor(ZRExecContext& ctxt, ZRStringRef& r)
{
    ZRNameRef vendor = ZRscreen != nullptr ? ZRscreen->GetVendorName() : nullptr;
    if (vendor == nullptr)
        return Text(ctxt, "", r);
    r = ZRRetain(ZRNameGetString(vendor));
}

void ZRInterfaceEvalScreenLoc(ZRExecContext& ctxt, ZRStringRef& r)
{
    const ZRDisplayInfo* displays = nullptr;
    if (ZRscreen == nullptr || ZRscreen->GetDisplays(false, &displays) == 0)
        return Loc(ctxt, 0, 0, r);
    // The centre of the first display's viewport: x 1920 and width 1280 give 2560. Integer
    // division drops the half of an odd size.
    const ZRRectangle& viewport = displays[0].viewport;
    Loc(ctxt, viewport.x + viewport.width / 2, viewport.y + viewport.height / 2, r);
}

void ZRInterfaceEvalColorNames(ZRExecContext& ctxt, ZRStringRef& r)
{
    ScreenList(ctxt, &ZRUIContext::ListColorNames, r);
}

void ZRInterfaceEvalMovingControls(ZRExecContext& ctxt, ZRStringRef& r)
{
    ScreenList(ctxt, &ZRUIContext::ListMovingControls, r);
}

void ZRInterfaceEvalWaitDepth(ZRExecContext&, int32_t& r)
{
    r = ZRwaitdepth;
}

void ZRInterfaceEvalFlushEvents(ZRExecContext& ctxt, ZRStringRef kind, ZRStringRef* out)
{
    // Kinds are compared without regard to case. An unknown kind flushes nothing and raises no
    // error; the answer is empty text either way.
    for (uint16_t i = 0; i < std::size(kEventKinds); ++i)
        if (ZRStringIsEqualToCString(kind, kEventKinds[i], kZRStringOptionCaseless)) {
            if (ZRscreen != nullptr)
                ZRscreen->FlushEvents(i);
            break;
        }
    Text(ctxt, "", *out);
}

void ZRInterfaceEvalGlobalLoc(ZRExecContext&, ZRPoint point, ZRPoint& r)
{
    r = StackToScreen(point);
}

void ZRInterfaceEvalLocalLoc(ZRExecContext&, ZRPoint point, ZRPoint& r)
{
    r = ScreenToStack(point);
}

namespace {

void FieldSelection(ZRExecContext& ctxt, ZRSelectionPart part, ZRObject* object, ZRStringRef* out)
{
    // The parts are in the order of the field's range parts.
    if (!ZRFieldDescribeSelection(ctxt, ZRFieldRangePart(part), object, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

}  // namespace

void ZRInterfaceEvalSelection(ZRExecContext& ctxt, ZRSelectionPart part, ZRStringRef* out)
{
    // No object is named, so null goes to the field code; a button's menu choice is not looked at
    // here.
    FieldSelection(ctxt, part, nullptr, out);
}

void ZRInterfaceEvalSelectionOf(ZRExecContext& ctxt, ZRSelectionPart part, ZRObject* object, ZRStringRef* out)
{
    // A null object gets the type none and so fails the same test as an object of the wrong kind.
    // Past this test the type is known, which the cast to a button relies on.
    const ZRObjectType type = object != nullptr ? object->GetType() : kZRObjectTypeNone;
    if (type != kZRObjectTypeField && type != kZRObjectTypeButton) {
        ctxt.ThrowError(kErrorSelectionObject);
        return;
    }
    if (type == kZRObjectTypeButton) {
        // A button's selection is its chosen menu item.
        auto* button = static_cast<ZRButton*>(object);
        // Parts other than the chunk, the line and the text have no counterpart in a menu and
        // answer empty. All four branches report success the same way, so one check below covers
        // them.
        const bool made = part == ZRSelectionPart::kChunk  ? button->CopyMenuChunk(out)
                          : part == ZRSelectionPart::kLine ? button->CopyMenuLineChunk(out)
                          : part == ZRSelectionPart::kText ? button->CopySelectedText(out)
                                                           : ZRStringCreateWithCString("", out);
        if (!made) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
        }
        return;
    }
    FieldSelection(ctxt, part, object, out);
}
