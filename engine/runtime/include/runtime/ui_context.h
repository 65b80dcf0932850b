// The engine's screen: one object, held in ZRscreen, through which the engine reaches the window
// system, and which owns the wait loop with its timed messages and run-loop actions. This base
// class is complete by itself: it is the screen of the engine without a user interface, where
// every window-system operation does nothing or answers a neutral value; a platform screen
// overrides them. Only the engine thread calls it, except AddMessageThreadSafe and PingWait.
#pragma once
#include <cstdint>
#include <vector>

#include "exec/run_hooks.h"
#include "foundation/types.h"
#include "objects/rectangle.h"
#include "objects/color.h"
#include "runtime/pending_message_list.h"

class ZRExecContext;
class ZRMessageParameters;
class ZRObject;
class ZRNativeLayer;
class ZRObjectMove;
class ZRScriptEnvironment;
struct ZRColorSpaceInfo;
struct ZRColorTransform;
struct ZRCursor;
struct ZRDrawable;
struct ZRImageBitmap;
struct ZRPattern;
struct ZRWindowRecord;
struct ZRHeadlessWindow;
struct ZRGContextRecord;

// The platform window of a stack, owned by the screen.
using ZRWindowRef = ZRWindowRecord*;

// One display: its index (0 is the primary display), the whole viewport and the working area (in
// logical pixels) and its pixel scale.
struct ZRDisplayInfo {
    uint32_t index;
    ZRRectangle viewport;
    ZRRectangle workarea;
    float pixelScale;

    friend bool operator==(const ZRDisplayInfo&, const ZRDisplayInfo&) = default;
};

// A callback that runs once in every pass of every wait, with its context.
struct ZRRunloopAction;
using ZRRunloopCallback = void (*)(void* context);

// Seconds on the engine clock: the monotonic clock that due times and waits are measured on.
double ZRRunloopGetTime();

class ZRUIContext {
public:
    static constexpr uint32_t kStandardCursorCount = 29;

    // Starts the cross-thread notifications, sets the engine's colour settings (pen and selection
    // handles black, brush white, accent and hilite navy), and becomes the object services' way to
    // cancel a deleted object's timed messages (through ZRscreen). When the host refuses the
    // wake-up signal the screen still works, but posts from other threads are refused.
    ZRUIContext();
    // Stops the notifications, withdraws from the object services, and frees every pending
    // message with its parameters.
    virtual ~ZRUIContext();
    ZRUIContext(const ZRUIContext&) = delete;
    ZRUIContext& operator=(const ZRUIContext&) = delete;

    // --- Window-system operations and their neutral answers without a window system.

    // Remembers "internal" or "system" (compared caselessly) and answers true; any other sound is
    // refused and the old one stays.
    virtual bool SetBeepSound(ZRStringRef sound);
    // The remembered beep sound, "system" when none was set.
    virtual const char* GetBeepSound();
    // Whether the system's own file (1), colour (2) or print (3) dialog is available.
    virtual bool HasFeature(uint32_t feature);
    // Opens and closes the screen; true when it worked.
    virtual bool Open();
    virtual bool Close(bool final);
    // The display's name (borrowed); the empty name here.
    virtual ZRNameRef GetDisplayName();
    // Makes the standard cursors afresh: the script's and the stacks' hold on the old ones goes
    // first, then each becomes the cursor made from the image of its number in a loaded stack, or
    // the screen's own (CreateStandardCursor).
    void ResetCursors();
    // Shows the cursor (null: none, which hides the pointer) over the window. Without a window
    // system the window only records it.
    virtual void SetCursor(ZRWindowRef window, ZRCursor* cursor);
    // The cursor last shown over a window (null before any).
    ZRCursor* GetWindowCursor(ZRWindowRef window);
    // A standard cursor (borrowed; null before ResetCursors or for a number past the last).
    ZRCursor* GetStandardCursor(uint32_t index) const
    {
        return index < kStandardCursorCount ? m_standardCursors[index] : nullptr;
    }
    // Whether the cursor is one of the standard cursors the screen holds now.
    bool IsStandardCursor(const ZRCursor* cursor) const;
    // Frees the standard cursors; the screen's own end frees them too.
    void FreeStandardCursors();
    // Puts the cursor (taken over) in the standard cursor's place and gives back the one it
    // replaces, for the caller to free once nothing shows it; null for a number past the last.
    ZRCursor* ReplaceStandardCursor(uint32_t index, ZRCursor* cursor);
    virtual void GrabPointer(ZRWindowRef window);
    virtual void UngrabPointer();
    virtual uint16_t GetWidthMM();
    virtual uint16_t GetHeightMM();
    // The most points one polygon may have.
    virtual uint16_t GetMaxPoints();
    virtual uint16_t GetVisualClass();
    // Bits per pixel of the screen.
    virtual uint16_t GetDepth();
    virtual ZRPoint LogicalToScreenPoint(ZRPoint point);
    virtual ZRPoint ScreenToLogicalPoint(ZRPoint point);
    virtual ZRRectangle LogicalToScreenRect(ZRRectangle rect);
    virtual ZRRectangle ScreenToLogicalRect(ZRRectangle rect);
    // Whether the display cache still describes the displays.
    virtual bool IsDisplayCacheValid();
    virtual uint16_t GetScreenWidth();
    virtual uint16_t GetScreenHeight();
    // Lists the displays (viewports and, with workArea, working areas) into a new array from the
    // foundation's memory functions that the caller frees. False when the system gives none.
    virtual bool ListDisplays(bool workArea, ZRDisplayInfo** displays, uint32_t* count);
    // The content rectangle of a window; {0, 0, 32, 32} here.
    virtual bool GetWindowContentRect(ZRWindowRef window, ZRRectangle* rect);
    // Moves and shrinks a window rectangle to fit the working area of its display.
    virtual void ConstrainWindowRect(ZRRectangle* rect, bool keepTitleRoom, uint32_t windowMode);
    // The pointer position in screen coordinates.
    virtual void QueryMouse(int16_t* x, int16_t* y);
    virtual void SetMouse(int16_t x, int16_t y);
    // The stack whose window is at a screen point, or null.
    virtual ZRObject* FindStackAtPoint(int16_t x, int16_t y);
    virtual bool GetNativeDisplay(ZRWindowRef window);
    // The rectangle of a display: its viewport.
    virtual ZRRectangle GetDisplayRect(const ZRDisplayInfo& display);
    // Makes a window into *window; false with out-of-memory pending. Without a window system a
    // window is only its id, counted from 1, and remembered until it is destroyed.
    virtual bool CreateWindow(ZRWindowRef* window);
    // The screen's id of one of its windows; 0 for a window that is not the engine's. Without a
    // window system the count from CreateWindow; a window system's screen gives its own id.
    virtual uint32_t GetWindowId(ZRWindowRef window);
    // The window with that id (as GetWindowId gives it), or null.
    ZRWindowRef GetWindowWithId(uint32_t id);
    // Shows a window (activating it unless told not to) and hides it. Without a window system the
    // window only records whether it is shown.
    virtual void OpenWindow(ZRWindowRef window, bool activate);
    virtual void CloseWindow(ZRWindowRef window);
    // Whether the window is shown.
    virtual bool IsWindowVisible(ZRWindowRef window);
    // The window's rectangle in screen coordinates, and a new one. Without a window system the
    // window keeps what it is given; false for a window that is not the engine's.
    virtual bool GetWindowRect(ZRWindowRef window, ZRRectangle* rect);
    virtual void SetWindowRect(ZRWindowRef window, const ZRRectangle& rect);
    // The window's title (borrowed; null before one was set).
    virtual ZRStringRef GetWindowTitle(ZRWindowRef window);
    // Destroys a window and clears the caller's reference.
    virtual void DestroyWindow(ZRWindowRef* window);
    virtual void RaiseWindow(ZRWindowRef window);
    virtual void IconifyWindow(ZRWindowRef window);
    virtual void UniconifyWindow(ZRWindowRef window);
    virtual void SetWindowTitle(ZRWindowRef window, ZRStringRef title);
    // The window's opacity, 0 (clear) to 255 (opaque; what a window starts with). Without a window
    // system it is only kept.
    virtual void SetWindowOpacity(ZRWindowRef window, uint8_t alpha);
    uint8_t GetWindowOpacity(ZRWindowRef window);
    // The stack's size limits, scale or fullscreen state changed: the window's hints follow.
    // Without a window system nothing is to be told.
    virtual void UpdateWindowStyle(ZRWindowRef window);
    // The backing store of a window's content (borrowed): a graphics context of the window
    // rectangle's device pixels (LogicalToScreenRect), made on first use and made again, cleared,
    // when the window's size changed since; *fresh then tells the caller that everything must be
    // drawn again. Null for a window that is not the screen's, one without a size, or when memory
    // runs out (nothing pending then).
    virtual ZRGContextRecord* GetWindowSurface(ZRWindowRef window, bool* fresh);
    // Brings the window system up to date with what was drawn.
    virtual void Sync();
    virtual void Beep();
    virtual void SetInputFocus(ZRWindowRef window);
    virtual void Scroll(ZRDrawable* source, ZRDrawable* destination, int16_t sourceX, int16_t sourceY,
                        uint16_t width, uint16_t height, int16_t destinationX, int16_t destinationY,
                        uint32_t inkFunction);
    // A transform from a colour space to the screen's, or null.
    virtual ZRColorTransform* CreateColorTransform(const ZRColorSpaceInfo* colorSpace);
    virtual void FreeColorTransform(ZRColorTransform* transform);
    // Applies a transform to a bitmap's pixels; false when nothing was done.
    virtual bool TransformImageColors(ZRColorTransform* transform, ZRImageBitmap* bitmap);
    // A cursor made from a bitmap with its hot spot, or null. Without a window system the cursor
    // is only a record.
    virtual ZRCursor* CreateCursor(ZRImageBitmap* bitmap, int16_t hotSpotX, int16_t hotSpotY);
    // The standard cursor of that number as the window system shows it, or null; it sets the
    // cursor capabilities (ZRcursormaxsize and the rest) too. Without a window system a record.
    virtual ZRCursor* CreateStandardCursor(uint32_t index);
    // Frees a cursor made by CreateCursor or CreateStandardCursor; null is ignored.
    virtual void FreeCursor(ZRCursor* cursor);
    // The platform handle of a window; the placeholder 1 here.
    virtual uintptr_t GetNativeWindow(ZRWindowRef window);
    // Wraps a platform handle as a window; here always true with the placeholder 1 as the window.
    virtual bool WrapNativeWindow(uintptr_t handle, ZRWindowRef* window);
    virtual uintptr_t GetNativeView(ZRWindowRef window);
    // A native layer for the object showing a platform view of the kind GetNativeView answers;
    // here the headless recorder. Null when memory runs out.
    virtual ZRNativeLayer* CreateNativeLayer(ZRObject* object, void* view);
    // Reads and sets the beep's loudness, pitch and duration (by property id).
    virtual void GetBeepProperty(uint32_t property, int32_t* value);
    virtual void SetBeepProperty(uint32_t property, int32_t value);
    virtual ZRNameRef GetVendorName();
    // Bits per pixel of images made for the screen.
    virtual uint16_t GetImageDepth();
    virtual ZRWindowRef GetRootWindow();
    // The pixels of a screen area (or of a window) as a new bitmap with straight colours, scaled
    // to the requested size when one is given, or null. Without a window system only windows have
    // pixels: their backing stores, within rect (window coordinates; null for the whole window).
    virtual ZRImageBitmap* Snapshot(ZRRectangle* rect, ZRWindowRef window, const ZRPoint* requestedSize);
    // Shapes the window by a mask (straight 0xAARRGGBB at the window's size, borrowed): where its
    // alpha is 0 the window has neither pixels nor the pointer, and partial alpha shows through
    // where the window system can. Null, or a mask with nothing transparent, makes it a rectangle
    // again. Without a window system nothing happens.
    virtual void SetWindowShape(ZRWindowRef window, const ZRImageBitmap* mask);
    virtual void EnableBackdrop(bool kind);
    virtual void DisableBackdrop(bool kind);
    virtual void ConfigureBackdrop(const ZRColor& color, ZRPattern* pattern, ZRObject* image);
    virtual void HideTaskbar();
    virtual void ShowTaskbar();
    // Redraws what the window system asked to have redrawn.
    virtual void Expose();
    // True when the user pressed the abort key combination since the last question. A screen that
    // can answer true says so once with SetHasAbortKey; the engine asks through AbortKeyPressed.
    virtual bool AbortKey();
    // What the engine asks between statements and calls: a screen without an abort key (the
    // headless one) answers at once, without a call.
    bool AbortKeyPressed() { return m_hasAbortKey && AbortKey(); }
    // The modifier keys down now (1 shift, 2 control, 4 alt, 0x80 caps lock).
    virtual uint16_t QueryModifiers();
    // Whether the button is down (and, out, whether the user asked to abort).
    virtual bool GetMouseButtonState(uint16_t button, bool* abort);
    // Whether a click of the button was taken from the input.
    virtual bool GetMouseClick(uint16_t button, bool* abort);
    // Drops queued input of a kind (0 all, 1 mouse down, 2 mouse up, 3 key down, 4 key up ...).
    virtual void FlushEvents(uint16_t eventKind);
    // Resolves again the menus of the menubar in force (the current menubar, else the default one).
    virtual void UpdateMenubar();
    virtual bool IsTripleClick();
    // The keys down now as a list of key codes; here always the empty string.
    virtual bool ListKeysDown(ZRStringRef* keys);
    // The character set code of a font, from the characters its face holds.
    virtual uint8_t GetFontCharset(ZRStringRef fontName);
    // Cancels the input-method composition of a window.
    virtual void ClearIME(ZRWindowRef window);
    // Puts the input method's own window of a window with its top left at the point (window
    // coordinates), under the caret of the text being composed.
    virtual void PlaceIME(ZRWindowRef window, ZRPoint point);
    virtual void SetIcon();
    virtual void SetIconMenu();
    virtual void ConfigureStatusIcon(uint32_t iconImageId, ZRStringRef menuText, ZRStringRef tooltip);
    // The printers' names, one per line; here always the empty string.
    virtual bool ListPrinters(ZRStringRef* printers);
    // Runs a drag of the drag board's data and answers the action taken: 0 none, 1 move, 2 copy,
    // 4 link.
    virtual uint32_t DoDragDrop(ZRWindowRef window, uint32_t allowedActions, ZRImageBitmap* image,
                                const ZRPoint* imageOffset);
    // The engine's own drag as the pointer carries it, where the screen can take it to other
    // programs. TrackDrag: the pointer is at (x, y) in the window; the image (or none) is shown
    // with the pointer at imageOffset in it, and when another program's window that takes drops
    // is under the pointer, that program is told of the drag board's forms and the allowed
    // actions, and the answer is true with the action it would take in *action. DropDrag drops
    // there and answers the action taken (0 none). EndDrag hides the image and tells a program
    // still told of the drag that it left. Here no other program is ever under the pointer.
    virtual bool TrackDrag(ZRWindowRef window, int16_t x, int16_t y, uint32_t allowedActions,
                           const ZRImageBitmap* image, ZRPoint imageOffset, uint32_t* action);
    virtual uint32_t DropDrag();
    virtual void EndDrag();
    // A host for scripts of another language, or null.
    virtual ZRScriptEnvironment* CreateScriptEnvironment(ZRStringRef language);
    // Makes a font file's fonts available (to this program, or to every program when globally), and
    // takes them away again. False with an error pending. Fonts need no window system here: the
    // file joins this program's fonts either way, as the system keeps no fonts for a session.
    virtual bool LoadFontFile(ZRStringRef path, bool globally);
    virtual bool UnloadFontFile(ZRStringRef path, bool globally);
    // The system's appearance: 0 light.
    virtual uint32_t GetSystemAppearance();

    // --- Timed messages, the wait loop and run-loop actions.

    // Schedules a script message due at dueTime with the next id, written to *id, and wakes the
    // wait. Takes over parameters (also on failure). May be called from any thread, as values are
    // never shared between threads: a thread other than the engine's passes a target and a name
    // that nothing else uses until the call returns. False with out-of-memory pending.
    virtual bool AddMessageThreadSafe(ZRObject* target, ZRNameRef message, double dueTime,
                                      ZRMessageParameters* parameters, uint32_t* id);
    // Schedules a message due now with the next id, carrying first and second (second only with
    // first; either may be null). False with out-of-memory pending.
    virtual bool PostPendingMessage(ZRObject* target, ZRNameRef message, ZRValueRef first, ZRValueRef second);
    // Runs passes until seconds have passed (negative: one pass), until the first delivery or
    // notification with anyEvent, or until ZRquit is set; delivers script messages, "idle" and
    // queued events only when dispatching. Answers ZRquit. The engine names and the deletion
    // pools must exist.
    virtual bool Wait(double seconds, bool dispatch, bool anyEvent);
    // Wakes a sleeping wait; safe from any thread.
    virtual void PingWait();
    // The run-loop time by which the screen must look at something the window system does not
    // tell of (its run-loop action runs then); infinity for nothing.
    virtual double GetNextCheckTime();

    // Adds a message due at dueTime with that id (0: an engine message); takes over parameters,
    // also on failure. A due time that is not a number counts as now. False with out-of-memory
    // pending.
    bool AddMessage(ZRObject* target, ZRNameRef message, double dueTime, uint32_t id,
                    ZRMessageParameters* parameters);
    // Cancels the target's messages of that name (any name when null) and of messages whose
    // object is gone, then schedules the engine message due after delayMillis (nothing when the
    // name is null).
    bool DelayMessage(ZRObject* target, ZRNameRef message, uint32_t delayMillis);
    // Cancels the target's messages of that name carrying argument first, then schedules the
    // engine message with argument as its one parameter, due after delayMillis.
    bool DelayMessageWithArgument(ZRObject* target, ZRValueRef argument, ZRNameRef message, uint32_t delayMillis);
    // Removes every message whose object is gone, and every message of the target whose name is
    // message (caselessly; any name when null) and whose first parameter is argument itself (any
    // parameters when null).
    void CancelMessage(ZRObject* target, ZRNameRef message, ZRValueRef argument);
    // Removes the first script message with that id; 0, which no script message has, removes nothing.
    void CancelMessageById(uint32_t id);
    // The scheduling step of the script command that sends a message after a time: refused (false
    // with nothing pending) while 65535 or more messages are pending; otherwise as
    // AddMessageThreadSafe (false with out-of-memory pending), with the new id in *id.
    bool AddMessageFromThread(ZRObject* target, ZRNameRef message, double dueTime,
                              ZRMessageParameters* parameters, uint32_t* id);
    // One line per script message whose object exists, in due order, separated by line feeds:
    // "id,due time,message,long id of the object". Engine messages are not listed.
    bool ListPendingMessages(ZRExecContext* context, ZRStringRef* out);
    uint32_t GetPendingMessageCount() { return m_pending.GetCount(); }
    // Whether any engine message (one the engine scheduled for itself) is pending.
    bool HasEngineMessages() { return m_pending.HasEngineMessages(); }
    // Delivers at most one due message; see the wait loop. now and next are in/out seconds; the
    // engine names must exist.
    bool HandlePendingMessages(double* now, double* next, bool dispatch);

    // Registers callback with context, or adds a reference to the action already registered with
    // both; *action is the action. False, with out-of-memory pending, when it cannot be allocated.
    bool AddRunloopAction(ZRRunloopCallback callback, void* context, ZRRunloopAction** action);
    // Drops one reference; the last one unregisters and frees the action. Null is ignored.
    void RemoveRunloopAction(ZRRunloopAction* action);
    // Calls every action once, newest first.
    void RunRunloopActions();

    // --- Object moves (object_move.cpp).

    // Ends the object's move (the first found), first putting the object's centre on the last
    // point when goToEnd; sends nothing.
    void StopMove(ZRObject* object, bool goToEnd);
    // The long ids of the moving objects that still exist, one per line, in ring order. False
    // with an error pending.
    bool ListMovingControls(ZRStringRef* out);
    // "lockmoves": locking freezes every move; unlocking shifts their start times by the time they
    // were locked, so that none jumps.
    void SetLockMoves(bool lock);
    bool GetLockMoves() const { return m_lockMoves; }
    // Whether any move is running (its end is still to be announced).
    bool HasMoves() const { return m_moves != nullptr; }
    // Steps every running move at now (seconds) and sets *next to the time of the next step;
    // nothing while moves are locked. Moves whose object is gone end silently.
    void StepMoves(double now, double* next);

    // --- Pointer and click positions (the engine globals ZRmousestack, ZRclickstack and theirs).

    // Points ZRmousestack at the stack (or at nothing) and stores the point of the stack's window
    // in the stack's coordinates in ZRmousex and ZRmousey.
    void SetMouseStack(ZRObject* stack, ZRPoint windowPoint);
    // The stack while it exists (else null) and the stored point in its window's coordinates.
    void GetMouseStackAndPosition(ZRObject** stack, ZRPoint* windowPoint);
    void SetClickStack(ZRObject* stack, ZRPoint windowPoint);
    void GetClickStackAndPosition(ZRObject** stack, ZRPoint* windowPoint);

    // --- The display cache.

    // The displays (borrowed until the cache changes) and their count; lists them again unless the
    // cache holds them for workArea and is valid. 0 when the system lists none.
    uint32_t GetDisplays(bool workArea, const ZRDisplayInfo** displays);
    // Lists the displays again for the cached flag; *changed when the count or any field differs.
    void DisplaysChanged(bool* changed);
    // The largest pixel scale of the displays, or 1.
    float GetMaxDisplayScale();
    // The display whose working area overlaps the rectangle most (the first of equals), else the
    // one with the nearest centre; null when there is no display.
    const ZRDisplayInfo* FindDisplayForRect(const ZRRectangle& rect);

    // --- Colour text: names, "#" followed by hexadecimal digits, three numbers, palette numbers.

    // Reads a colour from text: three comma-separated integers (each clamped to 0..255, widened by
    // 257), one integer (clamped to 1..256, a row of the number palette), or what LookupColorName
    // reads. With name, the old name held there is released first, and the text itself (copied)
    // becomes the colour's name when it was a colour name or hex form; else *name is null. False
    // when the text is not a colour, with nothing pending, or with out-of-memory pending when
    // memory runs out.
    bool ParseColor(ZRStringRef text, ZRColor* color, ZRStringRef* name);
    // ParseColor without the name.
    bool LookupColor(ZRStringRef text, ZRColor* color);
    // "#" followed by 3, 6, 9 or 12 hexadecimal digits (one to four per channel, red first), or a
    // colour name compared without regard to case or white space. False as ParseColor.
    bool LookupColorName(ZRStringRef text, ZRColor* color);
    // Every colour name, in table order, one per line. False with out-of-memory pending.
    bool ListColorNames(ZRStringRef* names);
    // A row of the system palette, widened; an index above 255 gives black.
    void GetPaletteColor(uint32_t index, ZRColor* color);
    // The colour of the screen pixel at (x, y), taken from the top-left of the window's stack when
    // a window is given; black when the screen gives no pixels. Without color the pixel is picked
    // as a paint colour: the brush colour while control is down, else the pen colour.
    void GetPixelColorAt(ZRWindowRef window, int16_t x, int16_t y, ZRColor* color);

    // --- The screen's fixed colours and flags.

    const ZRColor& GetWhite() const { return m_white; }
    const ZRColor& GetBlack() const { return m_black; }
    const ZRColor& GetGray() const { return m_gray; }
    const ZRColor& GetBackground() const { return m_background; }
    // Set when a modal window or sheet closes; read and cleared by the waits of modal loops.
    bool GetModalClosed() const { return m_modalClosed; }
    void SetModalClosed(bool closed) { m_modalClosed = closed; }
    // True while a script simulates input; a platform's QueryModifiers then answers ZRmodifierstate.
    bool GetSimulatedInput() const { return m_simulatedInput; }
    void SetSimulatedInput(bool simulated) { m_simulatedInput = simulated; }
    // The run-loop time a scripted press or release stands for, negative outside one: a scripted
    // click's hold is its own, however long a busy machine took over it.
    double GetSimulatedInputTime() const { return m_simulatedInputTime; }
    void SetSimulatedInputTime(double time) { m_simulatedInputTime = time; }

protected:
    // A run-loop action that acted on a window-system event itself (a window closed, resized or
    // exposed) says so: the wait counts it as an event, as one it dispatched.
    void NoteEventTaken() { m_eventTaken = true; }

    // Made by a screen whose AbortKey may answer true, in its constructor.
    void SetHasAbortKey(bool has)
    {
        m_hasAbortKey = has;
        if (has)
            ZRRunHookSet(kZRRunHookAbortKey, true);
    }

private:
    friend bool ZRObjectMoveStart(ZRObject* object, ZRPoint* points, uint32_t count, double* duration,
                                  bool noMessages);

    void FreeDisplayCache();
    void DeleteMoves();
    // The screen's own record of a window made without a window system, or null.
    ZRHeadlessWindow* FindHeadlessWindow(ZRWindowRef window);

    ZRCursor* m_standardCursors[kStandardCursorCount] = {};

    bool m_hasAbortKey = false;
    bool m_eventTaken = false;
    bool m_modalClosed = false;
    bool m_simulatedInput = false;
    double m_simulatedInputTime = -1;
    ZRPendingMessageList m_pending;
    ZRRunloopAction* m_runloopActions = nullptr;
    const char* m_beepSound = nullptr;
    ZRColor m_white{65535, 65535, 65535};
    ZRColor m_black{0, 0, 0};
    ZRColor m_gray{32896, 32896, 32896};
    ZRColor m_background{49344, 49344, 49344};
    ZRDisplayInfo* m_displays = nullptr;
    uint32_t m_displayCount = 0;
    bool m_displaysWorkArea = false;
    ZRObjectMove* m_moves = nullptr;
    bool m_lockMoves = false;
    // The windows made without a window system, and the id the next one gets.
    std::vector<ZRWindowRef> m_windows;
    uint32_t m_lastWindowId = 0;
    double m_lockTime = 0;
};

// The screen, or null before engine open and after engine close.
extern ZRUIContext* ZRscreen;
