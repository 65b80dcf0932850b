// The X11 connection of the host layer: the engine's windows as X windows and what the X server
// tells about them as host window messages, one at a time, in the order it told them. Geometry is
// in device pixels on the root window. Only the engine thread calls these; one display is open at
// a time. Linux implementation: platform/linux/x11_display.cpp (Xlib, RandR).
#pragma once
#include <cstdint>

struct ZRHostDisplay;
class ZRRawClipboard;
class ZRRawClipboardPeer;

// What happened to a window or came from the keyboard and the mouse.
enum class ZRHostMessageKind : uint8_t {
    kExpose,        // x, y, width, height must be drawn again
    kConfigure,     // the window now has x, y (of its content on the root) and width, height
    kShown,         // mapped
    kHidden,        // unmapped, also when iconified
    kCloseRequest,  // the user asked the window manager to close it
    kFocusIn,
    kFocusOut,
    kKeyDown,  // keysym, character (0 for none), keycode
    kKeyUp,
    kButtonDown,  // button (1 left, 2 middle, 3 right, 4 to 7 the wheels), x, y in the window
    kButtonUp,
    kMotion,  // x, y in the window
    kEnter,
    kLeave,
    // Another program took the pointer with a grab while it was over the window (where it goes
    // meanwhile, and whether the grab ends over the window, nothing tells).
    kGrabbedAway,
    // Another program took the keyboard with a grab from the window that had the focus.
    kKeysGrabbedAway,
    // Another program drags over the window (XDND): x, y in the window for a move, time for a drop.
    kDragEnter,
    kDragMove,
    kDragLeave,
    kDragDrop,
    // An input method's text: uncommitted text with its caret (composing), or text typed for good.
    kCompose,
    // The monitors or the desktop's working area changed (window 0).
    kDisplaysChanged,
    // The window manager changed the window's states (maximised, among others).
    kStatesChanged,
};

// Modifier bits of a message's state, as the engine counts them.
constexpr uint16_t kZRHostModifierShift = 1;
constexpr uint16_t kZRHostModifierControl = 2;
constexpr uint16_t kZRHostModifierAlt = 4;
constexpr uint16_t kZRHostModifierCapsLock = 0x80;

struct ZRHostMessage {
    ZRHostMessageKind kind;
    uint32_t window;
    int32_t x, y;
    uint32_t width, height;
    uint32_t time;       // the server's milliseconds
    uint16_t modifiers;  // kZRHostModifier... bits
    uint16_t buttons;    // bit n - 1 while button n is down
    uint32_t keysym;
    uint32_t character;  // a code point
    uint32_t keycode;
    uint32_t button;
    uint64_t serial;  // the last request the server had done when it sent the message
    // kCompose: the text (valid until the next message is taken), its length in code units and the
    // caret in it.
    bool composing;
    const char16_t* text;
    uint32_t textLength;
    uint32_t caret;
};

// One monitor: its place on the root, and the working area the desktop leaves free on it.
struct ZRHostMonitor {
    int32_t x, y;
    uint32_t width, height;
    int32_t workX, workY;
    uint32_t workWidth, workHeight;
    bool primary;
};

// The window's decorations and kind, as window-manager hints say them.
enum class ZRHostWindowKind : uint8_t { kNormal, kDialog, kUtility, kPopupMenu, kTooltip };

struct ZRHostWindowStyle {
    ZRHostWindowKind kind;
    bool titleBar;  // decorated by the window manager at all
    bool resizable;
    bool above;  // kept above the other windows
    bool modal;
    bool fullscreen;  // covers its display, without decorations
    // The buttons of the title bar, each with the function behind it; closable keeps the close
    // function (and its button) for the window manager to offer.
    bool menuButton, minimizeButton, maximizeButton, closable;
    bool skipTaskbar;                                   // no entry in the task bar
    uint32_t owner;                                     // the window this one belongs to (transient for), 0 for none
    uint32_t minWidth, minHeight, maxWidth, maxHeight;  // 0: no limit; a window not resizable gives its size as both
};

// Opens the display named (null: $DISPLAY). False, with an error pending, when there is none.
bool ZRHostDisplayOpen(const char* name, ZRHostDisplay** out);
// Closes it with the windows and cursors made on it.
void ZRHostDisplayClose(ZRHostDisplay* display);
// The display's name as the connection gives it (borrowed), and the X server's vendor.
const char* ZRHostDisplayGetName(ZRHostDisplay* display);
const char* ZRHostDisplayGetVendor(ZRHostDisplay* display);
// The root's size in pixels and millimetres and its depth.
void ZRHostDisplayGetScreenSize(ZRHostDisplay* display, uint32_t* width, uint32_t* height, uint32_t* widthMM,
                                uint32_t* heightMM, uint32_t* depth);
// The screen's dots per inch: Xft.dpi from the resource database when set, else 96.
double ZRHostDisplayGetDpi(ZRHostDisplay* display);
// The monitors (RandR; the whole root when RandR gives none), the primary first, into monitors
// (up to capacity); answers how many there are.
uint32_t ZRHostDisplayListMonitors(ZRHostDisplay* display, ZRHostMonitor* monitors, uint32_t capacity);
// Sends what was asked; with wait, also waits until the server has done it.
void ZRHostDisplayFlush(ZRHostDisplay* display, bool wait);
// Takes the next message, reading what the connection holds without waiting; false when none.
bool ZRHostDisplayNextMessage(ZRHostDisplay* display, ZRHostMessage* message);
// Takes the next key message only, leaving the others waiting in their order; false when none.
bool ZRHostDisplayNextKeyMessage(ZRHostDisplay* display, ZRHostMessage* message);
// The pointer on the root, the modifiers and the buttons down.
bool ZRHostDisplayQueryPointer(ZRHostDisplay* display, int32_t* x, int32_t* y, uint16_t* modifiers, uint16_t* buttons);
void ZRHostDisplayWarpPointer(ZRHostDisplay* display, int32_t x, int32_t y);
// The keysyms of the keys down now (as the first level of each key gives them), in keycode order,
// up to capacity; answers how many there are.
uint32_t ZRHostDisplayListKeysDown(ZRHostDisplay* display, uint32_t* keysyms, uint32_t capacity);
// The bell at a loudness of -100..100.
void ZRHostDisplayBell(ZRHostDisplay* display, int32_t percent);
// The bell at its base loudness with a tone of pitch (Hz) for duration (milliseconds), each
// limited to 0..32767; the server's own pitch and duration are set back at once.
void ZRHostDisplayBellTone(ZRHostDisplay* display, int32_t pitch, int32_t duration);
// Reads the root's pixels in x, y, width, height into pixels (0xAARRGGBB, alpha 255, rows of
// width); false when the area is not wholly on the root or the server refuses.
bool ZRHostDisplayReadPixels(ZRHostDisplay* display, int32_t x, int32_t y, uint32_t width, uint32_t height,
                             uint32_t* pixels);

// Lets the user drag out a rectangle of the root: pointer and keyboard are grabbed (showing the
// cursor, 0 for the parent's), a band follows the pointer from the press, and the release gives
// the rectangle; a click without a drag gives the top-level window under it. False when escape
// cancels, the grab fails, or a click finds no window.
bool ZRHostDisplaySelectArea(ZRHostDisplay* display, uint32_t cursor, int32_t* x, int32_t* y, uint32_t* width,
                             uint32_t* height);

// A new top-level window, not shown; 0 when the server refuses.
uint32_t ZRHostWindowCreate(ZRHostDisplay* display, int32_t x, int32_t y, uint32_t width, uint32_t height);
// Whether the server offers windows whose pixels carry alpha (a 32-bit true-colour visual), and a
// new top-level window of that visual, 0 when it has none or refuses.
bool ZRHostDisplayHasAlphaVisual(ZRHostDisplay* display);
uint32_t ZRHostWindowCreateWithAlpha(ZRHostDisplay* display, int32_t x, int32_t y, uint32_t width, uint32_t height);
// Shapes the window and where it takes the pointer alike: a pixel belongs to the window where its
// alpha (width by height bytes, rows of stride) is not 0. No alpha gives the whole rectangle back.
// A window that lets the pointer through takes it nowhere, whatever its shape: clicks reach the
// windows beneath.
void ZRHostWindowSetShape(ZRHostDisplay* display, uint32_t window, const uint8_t* alpha, uint32_t stride,
                          uint32_t width, uint32_t height, bool letsPointerThrough = false);
void ZRHostWindowDestroy(ZRHostDisplay* display, uint32_t window);
// Shows it (activating it unless told not to), or as an icon, and hides it.
void ZRHostWindowShow(ZRHostDisplay* display, uint32_t window, bool activate, bool iconic = false);
void ZRHostWindowHide(ZRHostDisplay* display, uint32_t window);
void ZRHostWindowRaise(ZRHostDisplay* display, uint32_t window);
void ZRHostWindowIconify(ZRHostDisplay* display, uint32_t window);
// Whether the window manager has the window maximised both ways, with the sizes of its frame on the
// left, right, top and bottom (0 without a frame).
bool ZRHostWindowIsMaximized(ZRHostDisplay* display, uint32_t window, uint32_t frame[4]);
// Puts windows[0] directly below the window above (0: on top of every window), and each window
// after it directly below the one before. Nothing moves when they already stand so. Windows a
// window manager framed are asked for through its restack requests.
void ZRHostWindowsRestack(ZRHostDisplay* display, uint32_t above, const uint32_t* windows, uint32_t count);
// Marks a window as a backdrop (before it is shown): an undecorated desktop window kept below the
// others.
void ZRHostWindowMakeBackdrop(ZRHostDisplay* display, uint32_t window);
// The window that has the keyboard focus, 0 for none (or the pointer's root).
uint32_t ZRHostDisplayGetInputFocus(ZRHostDisplay* display);
void ZRHostWindowFocus(ZRHostDisplay* display, uint32_t window);
// The input method of windows made from now on shows uncommitted text through kCompose messages
// (inline), or in a window of its own.
void ZRHostDisplaySetInlineInput(ZRHostDisplay* display, bool inlineInput);
// Cancels the composition of the window's input method; puts the input method's own window at
// x, y of the window.
void ZRHostWindowResetInput(ZRHostDisplay* display, uint32_t window);
void ZRHostWindowSetInputSpot(ZRHostDisplay* display, uint32_t window, int32_t x, int32_t y);
// The title, UTF-8 (the window manager's name and the old one alike).
void ZRHostWindowSetTitle(ZRHostDisplay* display, uint32_t window, const char* title, uint32_t length);
// Places the content at x, y on the root with that size; the window manager is told too, and for
// a window of a fixed size (one the user cannot resize) that this size is now its only one. Answers
// the request's serial: a configure message with a smaller one tells of an older geometry.
uint64_t ZRHostWindowSetGeometry(ZRHostDisplay* display, uint32_t window, int32_t x, int32_t y, uint32_t width,
                                 uint32_t height, bool fixedSize = false);
void ZRHostWindowSetStyle(ZRHostDisplay* display, uint32_t window, const ZRHostWindowStyle& style);
// The window's opacity, 0..255 (255: no property).
void ZRHostWindowSetOpacity(ZRHostDisplay* display, uint32_t window, uint8_t alpha);
// Puts the part x, y, width, height of a picture of premultiplied 0xAARRGGBB pixels (pictureWidth
// by pictureHeight, rows of stride bytes) at the same place in the window.
void ZRHostWindowPutPixels(ZRHostDisplay* display, uint32_t window, const uint32_t* pixels, uint32_t stride,
                           uint32_t pictureWidth, uint32_t pictureHeight, int32_t x, int32_t y, uint32_t width,
                           uint32_t height);
// Puts a whole picture of premultiplied pixels at x, y of a window made with alpha: their alpha
// goes to the window too.
void ZRHostWindowPutPixelsWithAlpha(ZRHostDisplay* display, uint32_t window, const uint32_t* pixels, uint32_t stride,
                                    uint32_t width, uint32_t height, int32_t x, int32_t y);
// Takes all pointer input for the window, and gives it back. The grab may be refused because
// another program holds the pointer, or for any other reason (the window not shown yet).
enum class ZRHostGrab : uint8_t { kTaken, kHeldElsewhere, kRefused };
ZRHostGrab ZRHostWindowGrabPointer(ZRHostDisplay* display, uint32_t window);
void ZRHostDisplayUngrabPointer(ZRHostDisplay* display);

// Whether the server draws cursors in colour with partial transparency (it has the RENDER
// extension, and the user did not ask for core cursors); otherwise they have two colours.
bool ZRHostCursorHasColour(ZRHostDisplay* display);
// A cursor made from premultiplied 0xAARRGGBB pixels (rows of width), in full colour with alpha
// where the server draws such cursors; elsewhere in two colours: black where a pixel is dark,
// white where light, clear where it is less than half opaque. 0 when the server refuses.
uint32_t ZRHostCursorCreateFromPixels(ZRHostDisplay* display, const uint32_t* pixels, uint32_t width, uint32_t height,
                                      int32_t hotX, int32_t hotY);
// The desktop's own cursors, as the X cursor font draws them.
enum class ZRHostCursorShape : uint32_t { kArrow, kWait, kCross, kIBeam, kHelp, kMove };
uint32_t ZRHostCursorCreateFromShape(ZRHostDisplay* display, ZRHostCursorShape shape);
// The largest cursor side the server draws well (at least 16).
uint32_t ZRHostCursorLargestSize(ZRHostDisplay* display);
void ZRHostCursorFree(ZRHostDisplay* display, uint32_t cursor);
// Shows the cursor over the window (0: the parent's).
void ZRHostWindowSetCursor(ZRHostDisplay* display, uint32_t window, uint32_t cursor);

// The display's selections: CLIPBOARD (the desktop's clipboard) and PRIMARY (the text selected
// last). Made at first use, gone with the display.
enum class ZRHostSelection : uint8_t { kClipboard, kPrimary };
ZRRawClipboardPeer* ZRHostDisplayGetSelectionPeer(ZRHostDisplay* display, ZRHostSelection which);

// The data of the drag from another program over the engine's windows, as a raw board's peer.
ZRRawClipboardPeer* ZRHostDisplayGetDragPeer(ZRHostDisplay* display);
// Tells the dragging program what a drop on the window would do now (a drag action: 0 none,
// 1 move, 2 copy, 4 link; move and link become copy when it did not ask for them), and, after a
// drop, what was done.
void ZRHostDragAnswer(ZRHostDisplay* display, uint32_t window, uint32_t action);
void ZRHostDragFinish(ZRHostDisplay* display, uint32_t window, uint32_t action);

// The engine's own drag carried over other programs' windows (XDND): the board's data is offered
// to them. A move to x, y on the root tells the window there that takes drops of the drag and
// waits for its answer: true while there is one, with the action it would take in *action (a drag
// action; allowed is a set of them: bit 0 move, 1 copy, 2 link). Leave tells that window the drag
// went; Drop drops on it and answers the action it took; End also stops offering the board.
bool ZRHostDragSourceMove(ZRHostDisplay* display, ZRRawClipboard* board, int32_t x, int32_t y, uint32_t allowed,
                          uint32_t* action);
void ZRHostDragSourceLeave(ZRHostDisplay* display);
uint32_t ZRHostDragSourceDrop(ZRHostDisplay* display);
void ZRHostDragSourceEnd(ZRHostDisplay* display, ZRRawClipboard* board);
// Holds the keyboard for the engine's drag from the window, so that Escape reaches the engine
// wherever the pointer is; the end of the drag lets it go.
void ZRHostDragHoldKeys(ZRHostDisplay* display, uint32_t window);
// The image under the pointer during a drag: premultiplied 0xAARRGGBB pixels (rows of stride
// bytes) in a small window of its own at x, y on the root, above the others and left out when
// looking for the window under the pointer. Hide takes it away.
void ZRHostDragImageShow(ZRHostDisplay* display, const uint32_t* pixels, uint32_t stride, uint32_t width,
                         uint32_t height, int32_t x, int32_t y);
void ZRHostDragImageHide(ZRHostDisplay* display);
// The drag image's window while it is shown, else 0.
uint32_t ZRHostDragImageWindow(ZRHostDisplay* display);

// Child windows that hold a view of another part of the program (a native layer's container and
// the view put in it). None of them takes the keyboard focus or a window manager's attention.
//
// A new window inside parent, 1 by 1 at 0, 0, not mapped, clipping its children; 0 when the
// server refuses.
uint32_t ZRHostChildWindowCreate(ZRHostDisplay* display, uint32_t parent);
// Puts the window into parent at x, y (parent 0: back onto the root, unmapped there).
void ZRHostChildWindowReparent(ZRHostDisplay* display, uint32_t window, uint32_t parent, int32_t x, int32_t y);
// Moves and sizes the window inside its parent (sizes below 1 become 1).
void ZRHostChildWindowPlace(ZRHostDisplay* display, uint32_t window, int32_t x, int32_t y, uint32_t width,
                            uint32_t height);
// Maps or unmaps the window.
void ZRHostChildWindowShow(ZRHostDisplay* display, uint32_t window, bool shown);
// Puts the window directly above its sibling below (0: at the bottom of its siblings).
void ZRHostChildWindowStackAbove(ZRHostDisplay* display, uint32_t window, uint32_t below);
// Reads width by height pixels of the window from its top-left corner into pixels (0xAARRGGBB,
// alpha 255, rows of width); false when the window is not viewable or smaller, or the server
// refuses.
bool ZRHostChildWindowReadPixels(ZRHostDisplay* display, uint32_t window, uint32_t width, uint32_t height,
                                 uint32_t* pixels);
