// The screen on an X display. Each engine window keeps the record and backing store of the
// screen without windows (the base class), so the engine draws exactly as it does headless; an X
// window beside it shows that backing store, put on the display after each redraw and on every
// expose. The X server's messages are taken in every pass of every wait, by a run-loop action, and
// become the engine's queued input, or act at once where waiting would be wrong (exposes, moves,
// close requests, the wheel).
#pragma once
#include <cstdint>
#include <vector>

#include "objects/color.h"
#include "objects/object_handle.h"
#include "runtime/ui_context.h"

struct ZRHostDisplay;
struct ZRHostMessage;
class ZRStack;

// Logical pixels to device pixels and back at scale s (device pixels per logical pixel): points
// truncate toward zero; rectangles floor on the way out and take the ceiling on the way back, so
// that a round trip gives the rectangle again. Coordinates are clamped to 16 bits, never wrapped.
ZRPoint ZRX11ScalePointToDevice(ZRPoint point, float scale);
ZRPoint ZRX11ScalePointToLogical(ZRPoint point, float scale);
ZRRectangle ZRX11ScaleRectToDevice(ZRRectangle rect, float scale);
ZRRectangle ZRX11ScaleRectToLogical(ZRRectangle rect, float scale);
// Moves rect into area (width and height unchanged): the left and top edges first, then the right
// and bottom edges as far as the left and top allow; keepTitleRoom keeps 16 pixels free at the top.
void ZRX11ConstrainRect(ZRRectangle* rect, const ZRRectangle& area, bool keepTitleRoom);

// A premultiplied pixel under a shape's alpha m: alpha becomes m (replaced, not multiplied) and
// each colour c becomes c * m / 255, rounded.
uint32_t ZRX11MaskPixel(uint32_t pixel, uint8_t m);

class ZRX11Screen final : public ZRUIContext {
public:
    // Takes over an open display.
    explicit ZRX11Screen(ZRHostDisplay* display);
    ~ZRX11Screen() override;

    // The system dialogs are the desktop services', where they can be used.
    bool HasFeature(uint32_t feature) override;
    bool Open() override;
    bool Close(bool final) override;
    ZRNameRef GetDisplayName() override;
    void SetCursor(ZRWindowRef window, ZRCursor* cursor) override;
    void GrabPointer(ZRWindowRef window) override;
    void UngrabPointer() override;
    uint16_t GetWidthMM() override;
    uint16_t GetHeightMM() override;
    uint16_t GetMaxPoints() override;
    uint16_t GetVisualClass() override;
    uint16_t GetDepth() override;
    ZRPoint LogicalToScreenPoint(ZRPoint point) override;
    ZRPoint ScreenToLogicalPoint(ZRPoint point) override;
    ZRRectangle LogicalToScreenRect(ZRRectangle rect) override;
    ZRRectangle ScreenToLogicalRect(ZRRectangle rect) override;
    bool IsDisplayCacheValid() override;
    uint16_t GetScreenWidth() override;
    uint16_t GetScreenHeight() override;
    bool ListDisplays(bool workArea, ZRDisplayInfo** displays, uint32_t* count) override;
    bool GetWindowContentRect(ZRWindowRef window, ZRRectangle* rect) override;
    void ConstrainWindowRect(ZRRectangle* rect, bool keepTitleRoom, uint32_t windowMode) override;
    void QueryMouse(int16_t* x, int16_t* y) override;
    void SetMouse(int16_t x, int16_t y) override;
    ZRObject* FindStackAtPoint(int16_t x, int16_t y) override;
    bool CreateWindow(ZRWindowRef* window) override;
    void OpenWindow(ZRWindowRef window, bool activate) override;
    void CloseWindow(ZRWindowRef window) override;
    void SetWindowRect(ZRWindowRef window, const ZRRectangle& rect) override;
    void DestroyWindow(ZRWindowRef* window) override;
    void RaiseWindow(ZRWindowRef window) override;
    void IconifyWindow(ZRWindowRef window) override;
    void UniconifyWindow(ZRWindowRef window) override;
    void SetWindowTitle(ZRWindowRef window, ZRStringRef title) override;
    void SetWindowOpacity(ZRWindowRef window, uint8_t alpha) override;
    void UpdateWindowStyle(ZRWindowRef window) override;
    ZRGContextRecord* GetWindowSurface(ZRWindowRef window, bool* fresh) override;
    void Sync() override;
    void Beep() override;
    void SetInputFocus(ZRWindowRef window) override;
    // The window's input method: its composition cancelled, its own window placed.
    void ClearIME(ZRWindowRef window) override;
    void PlaceIME(ZRWindowRef window, ZRPoint point) override;
    ZRCursor* CreateCursor(ZRImageBitmap* bitmap, int16_t hotSpotX, int16_t hotSpotY) override;
    ZRCursor* CreateStandardCursor(uint32_t index) override;
    void FreeCursor(ZRCursor* cursor) override;
    // The X window, as other programs know the window; a window the server refused keeps the
    // count of the screen without windows.
    uint32_t GetWindowId(ZRWindowRef window) override;
    uintptr_t GetNativeWindow(ZRWindowRef window) override;
    uintptr_t GetNativeView(ZRWindowRef window) override;
    // An X11 native layer: the view is an X window id.
    ZRNativeLayer* CreateNativeLayer(ZRObject* object, void* view) override;
    void GetBeepProperty(uint32_t property, int32_t* value) override;
    void SetBeepProperty(uint32_t property, int32_t value) override;
    ZRNameRef GetVendorName() override;
    ZRImageBitmap* Snapshot(ZRRectangle* rect, ZRWindowRef window, const ZRPoint* requestedSize) override;
    void SetWindowShape(ZRWindowRef window, const ZRImageBitmap* mask) override;
    void EnableBackdrop(bool kind) override;
    void DisableBackdrop(bool kind) override;
    void ConfigureBackdrop(const ZRColor& color, ZRPattern* pattern, ZRObject* image) override;
    void Expose() override;
    bool AbortKey() override;
    uint16_t QueryModifiers() override;
    bool GetMouseButtonState(uint16_t button, bool* abort) override;
    bool GetMouseClick(uint16_t button, bool* abort) override;
    void FlushEvents(uint16_t eventKind) override;
    bool IsTripleClick() override;
    bool ListKeysDown(ZRStringRef* keys) override;
    bool TrackDrag(ZRWindowRef window, int16_t x, int16_t y, uint32_t allowedActions, const ZRImageBitmap* image,
                   ZRPoint imageOffset, uint32_t* action) override;
    uint32_t DropDrag() override;
    void EndDrag() override;

    double GetNextCheckTime() override;

    // Takes every message the display holds and acts on it. The run-loop action calls it.
    void TakeMessages();
    // The same while a desktop dialog is up: every window's input is refused.
    void TakeMessagesUnderDialog();
    // The X window of an engine window, 0 for none.
    uint32_t GetXWindow(ZRWindowRef window);
    ZRHostDisplay* GetHostDisplay() const { return m_display; }
    // The window showing the drag image while a drag shows one, else 0.
    uint32_t GetDragImageWindow();
    // The backdrop's X window while a request for it holds, else 0.
    uint32_t GetBackdropWindow() const { return IsBackdropShown() ? m_backdropWindow : 0; }

private:
    struct Entry {
        ZRWindowRef window;
        uint32_t xid;
        ZRRectangle device;  // the content's place on the root as last asked or told
        uint64_t asked;      // the serial of the last geometry asked of the server
        bool mapped;
        bool drawn;  // drawn since its pixels were last put on the display
        uint8_t alpha;
        // The window's shape as alpha bytes (rows of shapeWidth; empty for none), and whether the
        // window was made with alpha to show its partial transparency.
        std::vector<uint8_t> shape = {};
        uint32_t shapeWidth = 0;
        uint32_t shapeHeight = 0;
        bool withAlpha = false;
        // Hidden by the engine while another program is active (a palette under hidePalettes).
        bool hiddenInactive = false;
        // Opened as a modal window or a sheet: its closing activates the next window.
        bool dialog = false;
        bool focusOnMap = false;
        // The user cannot resize it: the window manager is told each size the engine gives it.
        bool fixedSize = false;
        // It lets the pointer through to the windows beneath (ignoreMouseEvents).
        bool letsPointerThrough = false;
    };

    Entry* FindEntry(ZRWindowRef window);
    Entry* FindEntryByXWindow(uint32_t xid);
    ZRStack* StackOf(ZRWindowRef window);
    void PutPixels(Entry& entry, ZRRectangle area);
    void ApplyStyle(Entry& entry, ZRStack* stack);
    // Makes the entry's X window again, with alpha or without, keeping what the old one showed.
    void RemakeWindow(Entry& entry, bool withAlpha);
    void HandleMessage(const ZRHostMessage& message);
    // The engine-clock time of a server timestamp.
    double ServerTimeToEngineTime(uint32_t serverTime);
    // Input for a window behind a modal window or sheet: true when it is refused.
    bool RefuseBlockedInput(const ZRHostMessage& message);
    // The frontmost modal window or sheet that nothing blocks, or null.
    ZRStack* FrontBlockingStack();
    void ActivateWindow(ZRWindowRef window);
    ZRWindowRef NextWindowAfterDialog(ZRStack* closing);
    void HandleConfigure(Entry& entry, const ZRHostMessage& message);
    // A top-level window the window manager maximised stays within windowBoundingRect, where that
    // starts within the working area of its display: the engine moves and sizes it there.
    void LimitMaximized(Entry& entry);
    // The displays listed again; when they changed, the default stack's card hears "desktopChanged".
    void RefreshDisplays();
    void HandleCloseRequest(ZRWindowRef window);
    void HandleKey(ZRStack* stack, const ZRHostMessage& message);
    void HandleWheel(uint32_t code);
    bool IsBackdropShown() const;
    bool FindBackdropRect(ZRRectangle* rect);
    // Follows the first display's working area after the displays changed.
    void PlaceBackdrop();
    void PaintBackdrop();
    // Shows the engine's cursor over the backdrop: the busy one, else the script's, else the
    // default, else the arrow.
    void UpdateBackdropCursor();
    void HandleBackdropMessage(const ZRHostMessage& message);
    // Keeps the engine's windows in the order of the open-stack list after the window was raised,
    // or activated (which first brings its stack forward in the list); the backdrop goes directly
    // below them. False for a window the order leaves alone (no stack's, or kept on top), which the
    // caller raises itself.
    bool ConstrainWindowOrder(uint32_t xid, bool activating);
    // The window a stack shows in that order: 0 while it is iconified, hidden or kept on top.
    uint32_t OrderedWindowOf(ZRStack* stack);
    // After the focus moved: whether one of the engine's windows has it, and when that changed the
    // palettes, the backdrop and the default card hear of it.
    void CheckActivation();
    void SetPalettesActive(bool deactivated);
    void HideBackdropOnDeactivate(bool deactivating);
    // After another program took the pointer over the mouse stack's window, looks every half
    // second whether the pointer is still over it; once it is not, the stack is left.
    void CheckPointerAfterGrab();
    // The engine's pointer grab for the window was refused or ended without the engine: the
    // window's stack ends the press the grab followed, hears Escape and the pointer leave.
    void LoseGrab(uint32_t xid);
    // Another program took the keyboard during the engine's grab: Escape, the grab let go, and the
    // pointer moved away from the mouse stack's controls.
    void CancelGrab();
    // Escape typed, with messages locked, where the engine sends keys: to the object tracking a
    // menu, else the stack.
    void SendEscape(ZRStack* stack);

    ZRHostDisplay* m_display;
    std::vector<Entry> m_entries;
    ZRRunloopAction* m_takeAction = nullptr;
    ZRNameRef m_displayName = nullptr;
    ZRNameRef m_vendorName = nullptr;
    float m_scale = 1;
    // The window the engine's pointer grab is for (0: none), and a window whose grab the server
    // refused while another program held the pointer, for the next pass to tell.
    uint32_t m_grabbed = 0;
    uint32_t m_grabRefused = 0;
    // The window another program's grab took the pointer from (0: none), and when to look again.
    uint32_t m_grabbedAway = 0;
    // A server timestamp and the engine-clock time it maps to (ServerTimeToEngineTime).
    bool m_serverTimeKnown = false;
    uint32_t m_serverTimeMark = 0;
    double m_serverTimeBase = 0;
    double m_nextPointerCheck = 0;
    int32_t m_beepPitch = 440;
    int32_t m_beepDuration = 100;
    // The keys down, by X keycode, each with the engine key code its press gave (0: not down),
    // which its repeats and its release carry; and the key and character the last press gave.
    uint32_t m_keysDown[256] = {};
    // The code and character of the last character the input method composed, until a release.
    uint32_t m_composedCode = 0;
    uint32_t m_composedCharacter = 0;
    uint32_t m_lastKeycode = 0;
    uint32_t m_lastCharacter = 0;
    bool m_abortSeen = false;
    double m_lastAbortCheck = 0;
    // The backdrop: the script's request and the second kind, its window (0 before the first
    // request), its place on the root in device pixels, and its fill.
    bool m_backdropRequested[2] = {};
    uint32_t m_backdropWindow = 0;
    ZRRectangle m_backdropRect = {};
    ZRColor m_backdropColor = {};
    ZRPattern* m_backdropPattern = nullptr;
    ZRObjectHandle m_backdropImage;
    // The application has the focus (none of its windows has at the start); a focus message was
    // taken since the last check.
    bool m_applicationActive = false;
    bool m_focusMoved = false;
    // A desktop dialog is up: no window takes input.
    bool m_refuseInput = false;
};
