// The X input method of the display: an input context for each window, opened when the server or
// Xlib offers an input method and left out otherwise (keys are then read as before). With inline
// input the input method hands its uncommitted text over (preedit callbacks) to be shown in the
// text; without, it shows that text in a window of its own. Engine thread only.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <string>

struct ZRHostInputMethod;

// What an input method said: uncommitted text with its caret (composing), or text typed for good.
struct ZRHostComposition {
    uint32_t window = 0;
    bool composing = false;
    uint32_t caret = 0;  // code units of text
    std::u16string text;
};

// Opens the input method of the display; null when there is none (no error is left pending).
ZRHostInputMethod* ZRHostInputMethodOpen(Display* display);
void ZRHostInputMethodClose(ZRHostInputMethod* method);
// Windows made later compose inline (or in the input method's window).
void ZRHostInputMethodSetInline(ZRHostInputMethod* method, bool inlineInput);
// Makes and drops the input context of a window.
void ZRHostInputMethodAttach(ZRHostInputMethod* method, Window window);
void ZRHostInputMethodDetach(ZRHostInputMethod* method, Window window);
// The window took or lost the keyboard focus.
void ZRHostInputMethodFocus(ZRHostInputMethod* method, Window window, bool focused);
// True when the input method took the event for itself.
bool ZRHostInputMethodFilter(ZRHostInputMethod* method, XEvent* event);
// The text of a key press as UTF-8 and its keysym, through the window's input context when it has
// one; the length of the text. A press of keycode 0 that another program sent gives nothing.
int ZRHostInputMethodLookup(ZRHostInputMethod* method, XKeyEvent* event, std::string* text, KeySym* keysym);
// Whether the text of one key press is more than one character: an input method's result, which
// *out then holds as text typed for good.
bool ZRHostInputMethodIsCommit(const std::string& text, ZRHostComposition* out);
// Takes the oldest change of the uncommitted text that the input method reported; false when none
// waits.
bool ZRHostInputMethodNextComposition(ZRHostInputMethod* method, ZRHostComposition* out);
// Cancels the window's composition; places the input method's window at x, y of the window.
void ZRHostInputMethodReset(ZRHostInputMethod* method, Window window);
void ZRHostInputMethodSetSpot(ZRHostInputMethod* method, Window window, int32_t x, int32_t y);
