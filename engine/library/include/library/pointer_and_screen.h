// The script functions about the pointer, the keyboard and the screen, answered through the
// engine's screen (runtime/ui_context.h): without a window system it answers neutral values (no
// button or key down, the pointer at 0,0, no display). Points are in the coordinates of the
// default stack unless a name says screen.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/rectangle.h"

class ZRExecContext;
class ZRObject;

// mouse [button]: "down" while the button (0: any) is held, else "up". 624 after the answer when
// the user asked to abort the wait.
bool ZRInterfaceEvalMouse(ZRExecContext& ctxt, uint32_t button, ZRStringRef* out);
// the mouseClick: whether a click was taken from the input (624 as for mouse).
void ZRInterfaceEvalMouseClick(ZRExecContext& ctxt, ZRValueRef& r);
// the mouseH, mouseV, mouseLoc ("h,v"): the pointer in the default stack's coordinates.
void ZRInterfaceEvalMouseH(ZRExecContext& ctxt, int32_t& r);
void ZRInterfaceEvalMouseV(ZRExecContext& ctxt, int32_t& r);
void ZRInterfaceEvalMouseLoc(ZRExecContext& ctxt, ZRStringRef& r);
// The colour of the screen pixel under the mouse (black where the screen gives no pixels).
void ZRInterfaceEvalMouseColor(ZRExecContext& ctxt, ZRStringRef& r);
// the clickH, clickV, clickLoc ("h,v"): where the last click was, in its stack's coordinates.
void ZRInterfaceEvalClickH(ZRExecContext& ctxt, int32_t& r);
void ZRInterfaceEvalClickV(ZRExecContext& ctxt, int32_t& r);
void ZRInterfaceEvalClickLoc(ZRExecContext& ctxt, ZRStringRef& r);

// Modifier bits of the key functions: shift, control (also the command key here), alt (option),
// caps lock.
constexpr uint16_t kZRModifierShift = 0x01;
constexpr uint16_t kZRModifierControl = 0x02;
constexpr uint16_t kZRModifierAlt = 0x04;
constexpr uint16_t kZRModifierCapsLock = 0x80;
// "down" or "up": the modifier bit in the keys held now, or (event) in those recorded with the
// event being handled.
void ZRInterfaceEvalModifierKey(ZRExecContext& ctxt, uint16_t bit, bool event, ZRStringRef& r);
// the keysDown: the key codes held, separated by commas.
void ZRInterfaceEvalKeysDown(ZRExecContext& ctxt, ZRStringRef& r);

// the screenDepth (bits per pixel), the screenColors (2 to that power), the screenName, the
// screenType (the visual class: "StaticGray" ... "DirectColor"), the screenVendor, and the
// screenLoc: the centre of the first display ("0,0" without one).
void ZRInterfaceEvalScreenDepth(ZRExecContext& ctxt, int32_t& r);
void ZRInterfaceEvalScreenColors(ZRExecContext& ctxt, ZRValueRef& r);
void ZRInterfaceEvalScreenName(ZRExecContext& ctxt, ZRStringRef& r);
void ZRInterfaceEvalScreenType(ZRExecContext& ctxt, ZRStringRef& r);
void ZRInterfaceEvalScreenVendor(ZRExecContext& ctxt, ZRStringRef& r);
void ZRInterfaceEvalScreenLoc(ZRExecContext& ctxt, ZRStringRef& r);

// the colorNames (one a line), the movingControls (long ids, one a line), the waitDepth.
void ZRInterfaceEvalColorNames(ZRExecContext& ctxt, ZRStringRef& r);
void ZRInterfaceEvalMovingControls(ZRExecContext& ctxt, ZRStringRef& r);
void ZRInterfaceEvalWaitDepth(ZRExecContext& ctxt, int32_t& r);
// flushEvents(kind): drops queued input of the kind ("all", "mouseDown", "mouseUp", "keyDown",
// "keyUp", "autoKey", "disk", "activate", "highLevel", "system", any case); always empty, also for
// another word.
void ZRInterfaceEvalFlushEvents(ZRExecContext& ctxt, ZRStringRef kind, ZRStringRef* out);
// globalLoc(point) / localLoc(point): from the default stack's coordinates to the screen's, and back.
void ZRInterfaceEvalGlobalLoc(ZRExecContext& ctxt, ZRPoint point, ZRPoint& r);
void ZRInterfaceEvalLocalLoc(ZRExecContext& ctxt, ZRPoint point, ZRPoint& r);

// The selection functions: selectedText (also hilitedText and selection), selectedChunk,
// selectedLine and selectedLoc, of the field that holds the text selection, or of a given field or
// button. No field holds a text selection and no button a chosen menu item while the engine runs
// without a window system, so each answers empty; asked of another kind of object they raise 525.
enum class ZRSelectionPart : uint8_t { kText, kChunk, kLine, kLoc };
void ZRInterfaceEvalSelection(ZRExecContext& ctxt, ZRSelectionPart part, ZRStringRef* out);
void ZRInterfaceEvalSelectionOf(ZRExecContext& ctxt, ZRSelectionPart part, ZRObject* object, ZRStringRef* out);
