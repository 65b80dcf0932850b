// The bodies of the commands through which a script acts as the user: "click", "drag" and "type"
// feed mouse and key events to the default stack through the operations real events reach, with
// the engine's modifier and button state replaced for the command's duration and restored on every
// way out, and with waits between the events; "grab" and "focus"; and "doMenu", which runs the
// script of a menu item by its name.
#pragma once
#include <cstdint>

#include "foundation/types.h"

struct ZRPoint;
class ZRExecContext;
class ZRObject;

// A press and release of the button at the point of the default stack (stack coordinates), with
// the modifiers held; the point becomes the click position. 102 when the default stack is not
// open in a window; 98 when the wait between press and release is cut short.
void ZRInterfaceExecClick(ZRExecContext& ctxt, uint16_t button, ZRPoint point, uint16_t modifiers);
// A press at start, moves to end at "dragSpeed" pixels a second (at once for 0), and a release;
// 171 when a wait is cut short before the end.
void ZRInterfaceExecDrag(ZRExecContext& ctxt, uint16_t button, ZRPoint start, ZRPoint end, uint16_t modifiers);
// A key press and release for each character of the text, "typingRate" milliseconds apart, the
// default stack holding the keyboard focus; 604 when a wait is cut short.
void ZRInterfaceExecType(ZRExecContext& ctxt, ZRStringRef text, uint16_t modifiers);
// The control follows the mouse while the button that went down in it is held; nothing otherwise.
void ZRInterfaceExecGrab(ZRExecContext& ctxt, ZRObject* control);
// Takes the keyboard focus from the focused stack's card.
void ZRInterfaceExecFocusOnNothing(ZRExecContext& ctxt);
// Gives the control the keyboard focus; 213 when its traversalOn is off.
void ZRInterfaceExecFocusOnObject(ZRExecContext& ctxt, ZRObject* object);
// Runs the script of the named menu item (caseless) in the running object; an item the table does
// not hold leaves the result "doMenu "<item>" not implemented".
void ZRInterfaceExecDoMenu(ZRExecContext& ctxt, ZRStringRef item);

// The key code and text a typed character gives: a control character (and 255) has no text and
// the code 0xFF00 | c (0xFF0D, return, for a line feed); a character of the native set outside
// ASCII gives its native byte; one beyond it gets bit 24. *hasText says whether the character is
// the key's text.
uint32_t ZRInterfaceKeyCodeForCharacter(uint32_t codepoint, bool* hasText);
