// The screen on an X display: windows, displays, input and snapshots through the host layer's X11
// connection. While pixel scaling is on, the display's dots per inch (Xft.dpi) over 96 are the
// system scale: windows, their stores and pointer positions are in device pixels, and everything
// the engine is told is in logical pixels.
#include "x11_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "controls/control.h"
#include "desktop/desktop.h"
#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/bidi.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "images/image_bitmap.h"
#include "images/image_pattern.h"
#include "library/drag_and_drop.h"
#include "graphics/context.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "platform/key_codes.h"
#include "platform/x11_display.h"
#include "runtime/clipboard.h"
#include "runtime/cursor.h"
#include "runtime/engine.h"
#include "runtime/engine_names.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/pixel_scale.h"
#include "runtime/standard_dialogs.h"
#include "runtime/x11_screen.h"
#include "x11_key_translation.h"
#include "x11_native_layer.h"
#include "x11_window_style.h"

namespace {

constexpr uint16_t kPropertyBeepLoudness = 37;
constexpr uint16_t kPropertyBeepPitch = 38;
constexpr uint16_t kPropertyBeepDuration = 39;
// How often a running script looks at the display for the abort key.
constexpr double kAbortCheckSeconds = 0.05;
constexpr uint32_t kMaxMonitors = 16;
// How often the pointer is looked for after another program's grab took it from a stack window.
constexpr double kPointerCheckSeconds = 0.5;

int16_t Clamp16(double value)
{
    return int16_t(std::clamp(value, -32768.0, 32767.0));
}

uint16_t ClampSize(double value)
{
    return uint16_t(std::clamp(value, 0.0, 65535.0));
}

// Shift, Control and Alt as held during another program's drag, for the time its message is
// handled; the keys the engine last saw come back after.
class ModifiersHeld {
public:
    explicit ModifiersHeld(uint32_t modifiers) : m_saved(ZRmodifierstate)
    {
        ZRmodifierstate = uint16_t(modifiers & (kZRHostModifierShift | kZRHostModifierControl | kZRHostModifierAlt));
    }
    ~ModifiersHeld() { ZRmodifierstate = m_saved; }
    ModifiersHeld(const ModifiersHeld&) = delete;
    ModifiersHeld& operator=(const ModifiersHeld&) = delete;

private:
    uint16_t m_saved;
};

void TakeMessagesAction(void* context)
{
    static_cast<ZRX11Screen*>(context)->TakeMessages();
}

void TakeMessagesUnderDesktopDialog(void* context)
{
    static_cast<ZRX11Screen*>(context)->TakeMessagesUnderDialog();
}

}  // namespace

ZRPoint ZRX11ScalePointToDevice(ZRPoint point, float scale)
{
    return ZRPoint{Clamp16(std::trunc(point.x * double(scale))), Clamp16(std::trunc(point.y * double(scale)))};
}

ZRPoint ZRX11ScalePointToLogical(ZRPoint point, float scale)
{
    return ZRPoint{Clamp16(std::trunc(point.x / double(scale))), Clamp16(std::trunc(point.y / double(scale)))};
}

ZRRectangle ZRX11ScaleRectToDevice(ZRRectangle rect, float scale)
{
    const double s = scale;
    return ZRRectangle{Clamp16(std::floor(rect.x * s)), Clamp16(std::floor(rect.y * s)),
                       ClampSize(std::floor(rect.width * s)), ClampSize(std::floor(rect.height * s))};
}

ZRRectangle ZRX11ScaleRectToLogical(ZRRectangle rect, float scale)
{
    // In single precision, as the scale is kept: 1.5 x 10 must come back as 15 exactly, and 151 /
    // 1.5 as just above 100.
    const float s = scale;
    return ZRRectangle{Clamp16(std::ceil(rect.x / s)), Clamp16(std::ceil(rect.y / s)),
                       ClampSize(std::ceil(rect.width / s)), ClampSize(std::ceil(rect.height / s))};
}

void ZRX11ConstrainRect(ZRRectangle* rect, const ZRRectangle& area, bool keepTitleRoom)
{
    if (rect->x < area.x)
        rect->x = area.x;
    else if (int32_t(rect->x) + rect->width > int32_t(area.x) + area.width)
        rect->x = int16_t(std::max<int32_t>(area.x, int32_t(area.x) + area.width - rect->width));
    const int32_t room = keepTitleRoom ? 16 : 0;
    const int32_t top = area.y + room, available = int32_t(area.height) - room;
    if (rect->y < top)
        rect->y = int16_t(top);
    else if (int32_t(rect->y) + rect->height > top + available)
        rect->y = int16_t(std::max<int32_t>(top, top + available - rect->height));
}

uint32_t ZRX11MaskPixel(uint32_t pixel, uint8_t m)
{
    // Red and blue together in one word, then green: t = c * m + 128, (t + (t >> 8)) >> 8.
    uint32_t redBlue = (pixel & 0x00FF00FFu) * m + 0x00800080u;
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t green = ((pixel >> 8) & 0xFFu) * m + 0x80u;
    green = ((green + (green >> 8)) >> 8) & 0xFFu;
    return uint32_t(m) << 24 | redBlue | green << 8;
}

ZRUIContext* ZRX11ScreenCreate()
{
    char* name = nullptr;
    if (ZRdisplayname != nullptr && ZRStringGetLength(ZRdisplayname) != 0 &&
        !ZRStringConvertToUTF8String(ZRdisplayname, &name)) {
        ZRErrorReset();
        return nullptr;
    }
    ZRHostDisplay* display = nullptr;
    const bool opened = ZRHostDisplayOpen(name, &display);
    ZRMemoryDeallocate(name);
    if (!opened) {
        ZRErrorReset();
        return nullptr;
    }
    auto* screen = new (std::nothrow) ZRX11Screen(display);
    if (screen == nullptr)
        ZRHostDisplayClose(display);
    return screen;
}

ZRX11Screen::ZRX11Screen(ZRHostDisplay* display) : m_display(display)
{
    if (ZRGetUsePixelScaling())
        m_scale = float(ZRHostDisplayGetDpi(display) / 96.0);
    SetHasAbortKey(true);
    ZRClipboardsSetPeers(ZRHostDisplayGetSelectionPeer(display, ZRHostSelection::kClipboard),
                         ZRHostDisplayGetSelectionPeer(display, ZRHostSelection::kPrimary),
                         ZRHostDisplayGetDragPeer(display));
    ZRDesktopAttachHost(ZRHostDisplayGetName(display), TakeMessagesUnderDesktopDialog, this);
}

ZRX11Screen::~ZRX11Screen()
{
    ZRDesktopDetachHost();
    Close(true);
    FreeStandardCursors();
    for (Entry& entry : m_entries)
        if (entry.xid != 0)
            ZRHostWindowDestroy(m_display, entry.xid);
    m_entries.clear();
    ZRValueRelease(m_displayName);
    ZRValueRelease(m_vendorName);
    ZRClipboardsSetPeers(nullptr, nullptr, nullptr);
    ZRHostDisplayClose(m_display);
}

bool ZRX11Screen::Open()
{
    if (!ZRUIContext::Open())
        return false;
    if (m_takeAction == nullptr && !AddRunloopAction(TakeMessagesAction, this, &m_takeAction))
        return false;
    const ZRDisplayInfo* displays = nullptr;
    if (GetDisplays(true, &displays) != 0)
        ZRwindowboundingrect = displays[0].workarea;
    return true;
}

bool ZRX11Screen::Close(bool)
{
    if (m_grabbed != 0)
        UngrabPointer();
    DisableBackdrop(false);
    DisableBackdrop(true);
    if (m_backdropWindow != 0)
        ZRHostWindowDestroy(m_display, std::exchange(m_backdropWindow, 0));
    ZRPatternRelease(std::exchange(m_backdropPattern, nullptr));
    RemoveRunloopAction(m_takeAction);
    m_takeAction = nullptr;
    // Without its run-loop action nothing would look, and the waits would not sleep.
    m_grabbedAway = 0;
    return true;
}

bool ZRX11Screen::HasFeature(uint32_t feature)
{
    switch (feature) {
    case kZRFeatureFileDialogs:
    case kZRFeatureColorDialog:
    case kZRFeaturePrintDialogs:
        return ZRDesktopIsAvailable();
    default:
        return ZRUIContext::HasFeature(feature);
    }
}

void ZRX11Screen::TakeMessagesUnderDialog()
{
    // The dialog is modal to every window of the engine's: they are drawn, and take no input.
    const bool refusing = std::exchange(m_refuseInput, true);
    TakeMessages();
    m_refuseInput = refusing;
}

ZRNameRef ZRX11Screen::GetDisplayName()
{
    if (m_displayName == nullptr) {
        ZRAutoRef<ZRStringRef> text;
        if (!ZRStringCreateWithCString(ZRHostDisplayGetName(m_display), text.Out()) ||
            !ZRNameCreate(text.Get(), &m_displayName)) {
            ZRErrorReset();
            return kZREmptyName;
        }
    }
    return m_displayName;
}

ZRNameRef ZRX11Screen::GetVendorName()
{
    if (m_vendorName == nullptr) {
        ZRAutoRef<ZRStringRef> text;
        if (!ZRStringCreateWithCString(ZRHostDisplayGetVendor(m_display), text.Out()) ||
            !ZRNameCreate(text.Get(), &m_vendorName)) {
            ZRErrorReset();
            return kZREmptyName;
        }
    }
    return m_vendorName;
}

// A cursor's handle is the server's cursor, 0 when it could not be made (which hides nothing: the
// window then shows its parent's cursor).
void ZRX11Screen::SetCursor(ZRWindowRef window, ZRCursor* cursor)
{
    ZRUIContext::SetCursor(window, cursor);
    if (Entry* entry = FindEntry(window); entry != nullptr && entry->xid != 0)
        ZRHostWindowSetCursor(m_display, entry->xid, cursor != nullptr ? cursor->handle : 0);
    // A stack's cursor changes whenever the engine's choice does; the backdrop follows it.
    UpdateBackdropCursor();
}

uint16_t ZRX11Screen::GetWidthMM()
{
    uint32_t width, height, widthMM, heightMM, depth;
    ZRHostDisplayGetScreenSize(m_display, &width, &height, &widthMM, &heightMM, &depth);
    return uint16_t(std::min<uint32_t>(widthMM, 65535));
}

uint16_t ZRX11Screen::GetHeightMM()
{
    uint32_t width, height, widthMM, heightMM, depth;
    ZRHostDisplayGetScreenSize(m_display, &width, &height, &widthMM, &heightMM, &depth);
    return uint16_t(std::min<uint32_t>(heightMM, 65535));
}

uint16_t ZRX11Screen::GetMaxPoints()
{
    return 3500;
}

uint16_t ZRX11Screen::GetVisualClass()
{
    // True colour: the only visual the backing stores are put through.
    return 4;
}

uint16_t ZRX11Screen::GetDepth()
{
    uint32_t width, height, widthMM, heightMM, depth;
    ZRHostDisplayGetScreenSize(m_display, &width, &height, &widthMM, &heightMM, &depth);
    // A 24-bit visual still keeps 32 bits a pixel, as images made for the screen do.
    return uint16_t(depth >= 24 ? 32 : depth);
}

ZRPoint ZRX11Screen::LogicalToScreenPoint(ZRPoint point)
{
    return ZRX11ScalePointToDevice(point, m_scale);
}

ZRPoint ZRX11Screen::ScreenToLogicalPoint(ZRPoint point)
{
    return ZRX11ScalePointToLogical(point, m_scale);
}

ZRRectangle ZRX11Screen::LogicalToScreenRect(ZRRectangle rect)
{
    return ZRX11ScaleRectToDevice(rect, m_scale);
}

ZRRectangle ZRX11Screen::ScreenToLogicalRect(ZRRectangle rect)
{
    return ZRX11ScaleRectToLogical(rect, m_scale);
}

bool ZRX11Screen::IsDisplayCacheValid()
{
    return true;
}

uint16_t ZRX11Screen::GetScreenWidth()
{
    uint32_t width, height, widthMM, heightMM, depth;
    ZRHostDisplayGetScreenSize(m_display, &width, &height, &widthMM, &heightMM, &depth);
    return ClampSize(std::trunc(width / double(m_scale)));
}

uint16_t ZRX11Screen::GetScreenHeight()
{
    uint32_t width, height, widthMM, heightMM, depth;
    ZRHostDisplayGetScreenSize(m_display, &width, &height, &widthMM, &heightMM, &depth);
    return ClampSize(std::trunc(height / double(m_scale)));
}

bool ZRX11Screen::ListDisplays(bool, ZRDisplayInfo** displays, uint32_t* count)
{
    ZRHostMonitor monitors[kMaxMonitors];
    const uint32_t found = std::min(ZRHostDisplayListMonitors(m_display, monitors, kMaxMonitors), kMaxMonitors);
    void* block = nullptr;
    if (found == 0 || !ZRMemoryAllocate(sizeof(ZRDisplayInfo) * found, &block)) {
        ZRErrorReset();
        return false;
    }
    const float pixelScale = float(ZRHostDisplayGetDpi(m_display) / 96.0);
    auto* list = static_cast<ZRDisplayInfo*>(block);
    // Every record is filled: a monitor the server lists is always described, so no record is left
    // zeroed for a caller to take as a display at the origin. Each has its working area, whichever
    // list is asked for: windows are kept within it.
    for (uint32_t index = 0; index < found; ++index) {
        const ZRHostMonitor& monitor = monitors[index];
        ZRRectangle viewport = ScreenToLogicalRect(
            ZRRectangle{Clamp16(monitor.x), Clamp16(monitor.y), ClampSize(monitor.width), ClampSize(monitor.height)});
        ZRRectangle work =
            ScreenToLogicalRect(ZRRectangle{Clamp16(monitor.workX), Clamp16(monitor.workY),
                                            ClampSize(monitor.workWidth), ClampSize(monitor.workHeight)});
        list[index] = ZRDisplayInfo{index, viewport, work, pixelScale};
    }
    *displays = list;
    *count = found;
    return true;
}

bool ZRX11Screen::GetWindowContentRect(ZRWindowRef window, ZRRectangle* rect)
{
    Entry* entry = FindEntry(window);
    if (entry == nullptr || entry->xid == 0)
        return false;
    *rect = ScreenToLogicalRect(entry->device);
    return true;
}

void ZRX11Screen::ConstrainWindowRect(ZRRectangle* rect, bool keepTitleRoom, uint32_t windowMode)
{
    // Top-level windows, dialogs and palettes within windowBoundingRect; modal windows and menus
    // within the display they are on.
    if (windowMode < kZRStackModeModal) {
        ZRX11ConstrainRect(rect, ZRwindowboundingrect, keepTitleRoom);
        return;
    }
    if (const ZRDisplayInfo* display = FindDisplayForRect(*rect))
        ZRX11ConstrainRect(rect, display->workarea, keepTitleRoom);
}

void ZRX11Screen::QueryMouse(int16_t* x, int16_t* y)
{
    int32_t rootX = 0, rootY = 0;
    uint16_t modifiers, buttons;
    ZRHostDisplayQueryPointer(m_display, &rootX, &rootY, &modifiers, &buttons);
    ZRPoint point = ScreenToLogicalPoint(ZRPoint{Clamp16(rootX), Clamp16(rootY)});
    *x = point.x;
    *y = point.y;
}

void ZRX11Screen::SetMouse(int16_t x, int16_t y)
{
    ZRPoint point = LogicalToScreenPoint(ZRPoint{x, y});
    ZRHostDisplayWarpPointer(m_display, point.x, point.y);
}

ZRObject* ZRX11Screen::FindStackAtPoint(int16_t x, int16_t y)
{
    if (ZRstacks == nullptr)
        return nullptr;
    const ZRPoint device = LogicalToScreenPoint(ZRPoint{x, y});
    // The open stacks are kept front first.
    for (uint32_t index = 0; index < ZRstacks->GetCount(); ++index) {
        ZRStack* stack = ZRstacks->GetAt(index);
        Entry* entry = FindEntry(stack->GetWindow());
        if (entry != nullptr && entry->mapped && !stack->IsIconified() &&
            ZRRectangleContainsPoint(entry->device, device.x, device.y))
            return stack;
    }
    return nullptr;
}

bool ZRX11Screen::CreateWindow(ZRWindowRef* window)
{
    if (!ZRUIContext::CreateWindow(window))
        return false;
    try {
        m_entries.push_back(Entry{*window, 0, ZRRectangle{0, 0, 1, 1}, 0, false, false, 255, {}, 0, 0, false});
    } catch (const std::bad_alloc&) {
        ZRUIContext::DestroyWindow(window);
        return ZRErrorThrowOutOfMemory();
    }
    // A window the server refuses stays an engine window without pixels on the display.
    ZRHostDisplaySetInlineInput(m_display, ZRallowinlineinput);
    m_entries.back().xid = ZRHostWindowCreate(m_display, 0, 0, 1, 1);
    return true;
}

void ZRX11Screen::OpenWindow(ZRWindowRef window, bool activate)
{
    ZRUIContext::OpenWindow(window, activate);
    Entry* entry = FindEntry(window);
    if (entry == nullptr || entry->xid == 0)
        return;
    bool iconic = false;
    if (ZRStack* stack = StackOf(window)) {
        entry->dialog = stack->GetMode() == kZRStackModeModal || stack->GetMode() == kZRStackModeSheet;
        // A dialog takes the keys as it appears, with or without a window manager to give them.
        entry->focusOnMap = activate && entry->dialog;
        // The stack draws its card in the window's device pixels.
        stack->SetScaleFactor(m_scale);
        ApplyStyle(*entry, stack);
        // An iconified stack hidden and shown again stays an icon.
        iconic = stack->IsIconified();
    }
    ZRHostWindowShow(m_display, entry->xid, activate && !iconic, iconic);
    if (!iconic)
        ConstrainWindowOrder(entry->xid, activate);
}

void ZRX11Screen::CloseWindow(ZRWindowRef window)
{
    ZRUIContext::CloseWindow(window);
    Entry* entry = FindEntry(window);
    if (entry == nullptr || entry->xid == 0)
        return;
    if (m_grabbed == entry->xid)
        UngrabPointer();
    ZRHostWindowHide(m_display, entry->xid);
    // A dialog going hands the activation on in the same step, so the keys go on to a window of
    // the engine's rather than to wherever the server drops the focus.
    if (std::exchange(entry->dialog, false)) {
        if (ZRWindowRef next = NextWindowAfterDialog(StackOf(window)))
            ActivateWindow(next);
    }
}

void ZRX11Screen::SetWindowRect(ZRWindowRef window, const ZRRectangle& rect)
{
    ZRUIContext::SetWindowRect(window, rect);
    Entry* entry = FindEntry(window);
    if (entry == nullptr || entry->xid == 0)
        return;
    const ZRRectangle device = LogicalToScreenRect(rect);
    // The rectangle the server just told of comes back from the stack: asking again would only
    // echo it.
    if (device == entry->device)
        return;
    entry->device = device;
    entry->asked = ZRHostWindowSetGeometry(m_display, entry->xid, device.x, device.y, device.width, device.height,
                                           entry->fixedSize);
}

void ZRX11Screen::UpdateWindowStyle(ZRWindowRef window)
{
    Entry* entry = FindEntry(window);
    ZRStack* stack = StackOf(window);
    if (entry != nullptr && entry->xid != 0 && stack != nullptr)
        ApplyStyle(*entry, stack);
}

void ZRX11Screen::DestroyWindow(ZRWindowRef* window)
{
    auto at =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.window == *window; });
    if (at != m_entries.end()) {
        if (at->xid != 0) {
            if (m_grabbed == at->xid)
                UngrabPointer();
            ZRHostWindowDestroy(m_display, at->xid);
        }
        m_entries.erase(at);
    }
    ZRUIContext::DestroyWindow(window);
}

void ZRX11Screen::RaiseWindow(ZRWindowRef window)
{
    if (Entry* entry = FindEntry(window);
        entry != nullptr && entry->xid != 0 && !ConstrainWindowOrder(entry->xid, false))
        ZRHostWindowRaise(m_display, entry->xid);
}

void ZRX11Screen::IconifyWindow(ZRWindowRef window)
{
    if (Entry* entry = FindEntry(window); entry != nullptr && entry->xid != 0)
        ZRHostWindowIconify(m_display, entry->xid);
}

void ZRX11Screen::UniconifyWindow(ZRWindowRef window)
{
    if (Entry* entry = FindEntry(window); entry != nullptr && entry->xid != 0) {
        ZRHostWindowShow(m_display, entry->xid, true);
        ConstrainWindowOrder(entry->xid, true);
    }
}

void ZRX11Screen::SetWindowOpacity(ZRWindowRef window, uint8_t alpha)
{
    ZRUIContext::SetWindowOpacity(window, alpha);
    Entry* entry = FindEntry(window);
    if (entry == nullptr || entry->xid == 0 || entry->alpha == alpha)
        return;
    entry->alpha = alpha;
    ZRHostWindowSetOpacity(m_display, entry->xid, alpha);
}

void ZRX11Screen::SetWindowTitle(ZRWindowRef window, ZRStringRef title)
{
    ZRUIContext::SetWindowTitle(window, title);
    Entry* entry = FindEntry(window);
    if (entry == nullptr || entry->xid == 0)
        return;
    char* bytes = nullptr;
    size_t count = 0;
    if (title != nullptr && !ZRStringConvertToUTF8(title, &bytes, &count)) {
        ZRErrorReset();
        return;
    }
    std::string text;
    try {
        // A title whose first strong character is right-to-left is embedded as right-to-left text,
        // so that the window manager lays it out from the right.
        if (title != nullptr && ZRStringFirstStrongIsRightToLeft(title, 0))
            text = "\u202B";
        text.append(bytes != nullptr ? bytes : "", count);
    } catch (const std::bad_alloc&) {
        ZRMemoryDeallocate(bytes);
        return;
    }
    ZRMemoryDeallocate(bytes);
    ZRHostWindowSetTitle(m_display, entry->xid, text.data(), uint32_t(text.size()));
}

ZRGContextRecord* ZRX11Screen::GetWindowSurface(ZRWindowRef window, bool* fresh)
{
    ZRGContextRecord* surface = ZRUIContext::GetWindowSurface(window, fresh);
    if (Entry* entry = FindEntry(window); entry != nullptr && surface != nullptr)
        entry->drawn = true;
    return surface;
}

void ZRX11Screen::Sync()
{
    for (Entry& entry : m_entries) {
        if (!entry.drawn)
            continue;
        entry.drawn = false;
        PutPixels(entry, ZRRectangle{0, 0, 65535, 65535});
    }
    ZRHostDisplayFlush(m_display, false);
}

void ZRX11Screen::Beep()
{
    // "internal" is the engine's own tone; "system" the desktop's bell as the user set it.
    if (std::strcmp(GetBeepSound(), "internal") == 0)
        ZRHostDisplayBellTone(m_display, m_beepPitch, m_beepDuration);
    else
        ZRHostDisplayBell(m_display, 0);
}

void ZRX11Screen::ClearIME(ZRWindowRef window)
{
    Entry* entry = FindEntry(window);
    if (entry != nullptr && entry->xid != 0)
        ZRHostWindowResetInput(m_display, entry->xid);
}

void ZRX11Screen::PlaceIME(ZRWindowRef window, ZRPoint point)
{
    Entry* entry = FindEntry(window);
    if (entry == nullptr || entry->xid == 0)
        return;
    const ZRPoint spot = LogicalToScreenPoint(point);
    ZRHostWindowSetInputSpot(m_display, entry->xid, spot.x, spot.y);
}

void ZRX11Screen::SetInputFocus(ZRWindowRef window)
{
    Entry* entry = FindEntry(window);
    if (entry != nullptr && entry->xid != 0 && entry->mapped)
        ZRHostWindowFocus(m_display, entry->xid);
}

ZRCursor* ZRX11Screen::CreateCursor(ZRImageBitmap* bitmap, int16_t hotSpotX, int16_t hotSpotY)
{
    auto* cursor = new (std::nothrow) ZRCursor{kZRCursorFromImage, 0};
    if (cursor == nullptr || bitmap == nullptr || bitmap->width == 0 || bitmap->height == 0)
        return cursor;
    // The server takes premultiplied pixels in rows of the width; the engine's bitmaps hold
    // straight ones.
    std::vector<uint32_t> pixels;
    try {
        pixels.resize(size_t(bitmap->width) * bitmap->height);
    } catch (const std::bad_alloc&) {
        return cursor;
    }
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = ZRImageBitmapRow(bitmap, y);
        std::transform(row, row + bitmap->width, pixels.begin() + ptrdiff_t(size_t(y) * bitmap->width),
                       ZRImagePixelPremultiply);
    }
    cursor->handle =
        ZRHostCursorCreateFromPixels(m_display, pixels.data(), bitmap->width, bitmap->height, hotSpotX, hotSpotY);
    return cursor;
}

// Where the server draws colour cursors, images become cursors in their own colours (with their
// partial transparency where the screen's pixels hold it), at most 128 pixels a side; elsewhere
// they are fitted to two colours. A hidden pointer is a cursor with nothing opaque.
ZRCursor* ZRX11Screen::CreateStandardCursor(uint32_t index)
{
    constexpr uint32_t kLargestColourCursor = 128;
    const bool colour = ZRHostCursorHasColour(m_display);
    const uint32_t largest = ZRHostCursorLargestSize(m_display);
    ZRcursormaxsize = colour ? std::min(largest, kLargestColourCursor) : largest;
    ZRcursoralpha = colour && GetDepth() > 23;
    ZRcursorcolors = colour;
    ZRcursormonochrome = !colour;
    auto* cursor = new (std::nothrow) ZRCursor{index, 0};
    if (cursor == nullptr)
        return nullptr;
    switch (ZRStandardCursorShape(index)) {
    case kZRCursorShapeHidden: {
        const uint32_t clear = 0;
        cursor->handle = ZRHostCursorCreateFromPixels(m_display, &clear, 1, 1, 0, 0);
        break;
    }
    case kZRCursorShapeArrow:
        cursor->handle = ZRHostCursorCreateFromShape(m_display, ZRHostCursorShape::kArrow);
        break;
    case kZRCursorShapeWait:
        cursor->handle = ZRHostCursorCreateFromShape(m_display, ZRHostCursorShape::kWait);
        break;
    case kZRCursorShapeCross:
        cursor->handle = ZRHostCursorCreateFromShape(m_display, ZRHostCursorShape::kCross);
        break;
    case kZRCursorShapeIBeam:
        cursor->handle = ZRHostCursorCreateFromShape(m_display, ZRHostCursorShape::kIBeam);
        break;
    case kZRCursorShapeHelp:
        cursor->handle = ZRHostCursorCreateFromShape(m_display, ZRHostCursorShape::kHelp);
        break;
    case kZRCursorShapeSize:
        cursor->handle = ZRHostCursorCreateFromShape(m_display, ZRHostCursorShape::kMove);
        break;
    }
    return cursor;
}

void ZRX11Screen::FreeCursor(ZRCursor* cursor)
{
    if (cursor == nullptr)
        return;
    ZRHostCursorFree(m_display, cursor->handle);
    delete cursor;
}

uint32_t ZRX11Screen::GetWindowId(ZRWindowRef window)
{
    const uint32_t xid = GetXWindow(window);
    return xid != 0 ? xid : ZRUIContext::GetWindowId(window);
}

uintptr_t ZRX11Screen::GetNativeWindow(ZRWindowRef window)
{
    return GetXWindow(window);
}

uintptr_t ZRX11Screen::GetNativeView(ZRWindowRef window)
{
    return GetXWindow(window);
}

ZRNativeLayer* ZRX11Screen::CreateNativeLayer(ZRObject* object, void* view)
{
    return ZRX11NativeLayerCreate(object, uint32_t(reinterpret_cast<uintptr_t>(view)));
}

void ZRX11Screen::GetBeepProperty(uint32_t property, int32_t* value)
{
    switch (property) {
    case kPropertyBeepLoudness:
        *value = 100;
        break;
    case kPropertyBeepPitch:
        *value = m_beepPitch;
        break;
    case kPropertyBeepDuration:
        *value = m_beepDuration;
        break;
    default:
        break;
    }
}

void ZRX11Screen::SetBeepProperty(uint32_t property, int32_t value)
{
    if (property == kPropertyBeepPitch)
        m_beepPitch = value == -1 ? 1440 : value;
    else if (property == kPropertyBeepDuration)
        m_beepDuration = value == -1 ? 1000 : value;
}

ZRImageBitmap* ZRX11Screen::Snapshot(ZRRectangle* rect, ZRWindowRef window, const ZRPoint* requestedSize)
{
    // What the engine drew must be on the display before the display is read.
    Sync();
    ZRHostDisplayFlush(m_display, true);
    TakeMessages();
    ZRHostDisplayFlush(m_display, true);

    uint32_t screenWidth, screenHeight, widthMM, heightMM, depth;
    ZRHostDisplayGetScreenSize(m_display, &screenWidth, &screenHeight, &widthMM, &heightMM, &depth);
    const ZRRectangle desktop{0, 0, ClampSize(screenWidth), ClampSize(screenHeight)};
    ZRRectangle requested = rect != nullptr ? *rect : ZRRectangle{-32768, -32768, 0, 0};
    const bool whole = requested.x == -32768;
    const bool sized = requested.width != 0 && requested.height != 0;
    ZRRectangle area = desktop;
    if (window == nullptr && whole) {
        // No area named: the user drags one out (a click takes the window under it), showing the
        // cross; escape gives nothing.
        if (m_grabbed != 0)
            UngrabPointer();
        ZRCursor* cross = GetStandardCursor(kZRCursorCross);
        int32_t x = 0, y = 0;
        uint32_t width = 0, height = 0;
        if (!ZRHostDisplaySelectArea(m_display, cross != nullptr ? cross->handle : 0, &x, &y, &width, &height))
            return nullptr;
        area = ZRRectangle{Clamp16(x), Clamp16(y), ClampSize(width), ClampSize(height)};
    } else if (window == nullptr && sized) {
        area = LogicalToScreenRect(requested);
    } else {
        // A window, given or found under the rectangle's corner: its content, or the rectangle
        // taken from the content's corner (at the corner itself when no place is named). What is
        // on the display there is read, within the window or beyond it.
        Entry* entry = FindEntry(window);
        if (window == nullptr) {
            ZRObject* stack = FindStackAtPoint(requested.x, requested.y);
            entry = stack != nullptr ? FindEntry(static_cast<ZRStack*>(stack)->GetWindow()) : nullptr;
        }
        if (entry == nullptr || entry->xid == 0 || !entry->mapped)
            return nullptr;
        area = entry->device;
        if (whole)
            requested.x = requested.y = 0;
        if (sized) {
            ZRRectangle inside = LogicalToScreenRect(requested);
            area = ZRRectangle{int16_t(area.x + inside.x), int16_t(area.y + inside.y), inside.width, inside.height};
        }
    }
    area = ZRRectangleIntersect(area, desktop);
    if (ZRRectangleIsEmpty(area))
        return nullptr;
    if (rect != nullptr)
        *rect = ScreenToLogicalRect(area);

    std::vector<uint32_t> pixels;
    try {
        pixels.resize(size_t(area.width) * area.height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!ZRHostDisplayReadPixels(m_display, area.x, area.y, area.width, area.height, pixels.data()))
        return nullptr;
    uint32_t width = area.width, height = area.height;
    if (requestedSize != nullptr && requestedSize->x > 0 && requestedSize->y > 0) {
        width = uint32_t(requestedSize->x);
        height = uint32_t(requestedSize->y);
    }
    ZRImageBitmap* bitmap = nullptr;
    if (!ZRImageBitmapCreateCleared(width, height, &bitmap)) {
        ZRErrorReset();
        return nullptr;
    }
    // Scaled by taking the nearest pixel, as the screen copy stretches.
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t sourceRow = uint32_t(uint64_t(row) * area.height / height);
        uint32_t* target =
            reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(bitmap->pixels) + size_t(row) * bitmap->stride);
        for (uint32_t column = 0; column < width; ++column)
            target[column] = pixels[size_t(sourceRow) * area.width + uint64_t(column) * area.width / width];
    }
    bitmap->hasAlpha = false;
    bitmap->hasMask = false;
    return bitmap;
}

void ZRX11Screen::SetWindowShape(ZRWindowRef window, const ZRImageBitmap* mask)
{
    Entry* entry = FindEntry(window);
    if (entry == nullptr || entry->xid == 0)
        return;
    // Every window opening asks; a plain one stays as it is without a word to the server.
    if (mask == nullptr && entry->shape.empty() && !entry->withAlpha)
        return;
    std::vector<uint8_t> shape;
    bool transparent = false, partial = false;
    if (mask != nullptr && mask->width != 0 && mask->height != 0) {
        try {
            shape.resize(size_t(mask->width) * mask->height);
        } catch (const std::bad_alloc&) {
            return;
        }
        for (uint32_t row = 0; row < mask->height; ++row) {
            const auto* pixels = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(mask->pixels) +
                                                                   size_t(row) * mask->stride);
            for (uint32_t column = 0; column < mask->width; ++column) {
                const uint8_t alpha = uint8_t(pixels[column] >> 24);
                shape[size_t(row) * mask->width + column] = alpha;
                transparent = transparent || alpha != 255;
                partial = partial || (alpha != 0 && alpha != 255);
            }
        }
    }
    // Nothing transparent is no shape at all.
    if (!transparent) {
        entry->shape.clear();
        entry->shapeWidth = entry->shapeHeight = 0;
        if (entry->withAlpha)
            RemakeWindow(*entry, false);
        ZRHostWindowSetShape(m_display, entry->xid, nullptr, 0, 0, 0, entry->letsPointerThrough);
        return;
    }
    entry->shape = std::move(shape);
    entry->shapeWidth = mask->width;
    entry->shapeHeight = mask->height;
    // Partial transparency needs a window whose pixels carry alpha; without one on the server the
    // outline alone remains.
    const bool withAlpha = partial && ZRHostDisplayHasAlphaVisual(m_display);
    if (withAlpha != entry->withAlpha)
        RemakeWindow(*entry, withAlpha);
    ZRHostWindowSetShape(m_display, entry->xid, entry->shape.data(), entry->shapeWidth, entry->shapeWidth,
                         entry->shapeHeight, entry->letsPointerThrough);
    PutPixels(*entry, ZRRectangle{0, 0, 65535, 65535});
}

void ZRX11Screen::RemakeWindow(Entry& entry, bool withAlpha)
{
    const ZRRectangle& device = entry.device;
    const uint32_t fresh = withAlpha
                               ? ZRHostWindowCreateWithAlpha(m_display, device.x, device.y, device.width, device.height)
                               : ZRHostWindowCreate(m_display, device.x, device.y, device.width, device.height);
    if (fresh == 0)
        return;
    const uint32_t old = entry.xid;
    const bool shown = entry.mapped;
    entry.xid = fresh;
    entry.mapped = false;
    entry.withAlpha = withAlpha;
    entry.asked = ZRHostWindowSetGeometry(m_display, fresh, device.x, device.y, device.width, device.height);
    if (ZRStack* stack = StackOf(entry.window)) {
        entry.alpha = 255;
        ApplyStyle(entry, stack);
    }
    if (ZRStringRef title = GetWindowTitle(entry.window))
        SetWindowTitle(entry.window, title);
    if (ZRCursor* cursor = GetWindowCursor(entry.window))
        ZRHostWindowSetCursor(m_display, fresh, cursor->handle);
    if (!entry.shape.empty() || entry.letsPointerThrough)
        ZRHostWindowSetShape(m_display, fresh, entry.shape.empty() ? nullptr : entry.shape.data(), entry.shapeWidth,
                             entry.shapeWidth, entry.shapeHeight, entry.letsPointerThrough);
    if (shown)
        ZRHostWindowShow(m_display, fresh, false);
    if (m_grabbed == old)
        UngrabPointer();
    ZRHostWindowDestroy(m_display, old);
    entry.drawn = true;
}

void ZRX11Screen::Expose()
{
    TakeMessages();
}

bool ZRX11Screen::AbortKey()
{
    if (ZRabortall)
        return true;
    const double now = ZRRunloopGetTime();
    if (now - m_lastAbortCheck >= kAbortCheckSeconds) {
        m_lastAbortCheck = now;
        // Only the keys: a running script must not see windows close or move under it; the keys
        // join the queue of input, in their order, and the abort key is noticed on the way.
        ZRHostMessage message;
        while (ZRHostDisplayNextKeyMessage(m_display, &message))
            HandleMessage(message);
    }
    return std::exchange(m_abortSeen, false);
}

uint16_t ZRX11Screen::QueryModifiers()
{
    if (GetSimulatedInput())
        return ZRmodifierstate;
    int32_t x, y;
    uint16_t modifiers = 0, buttons;
    ZRHostDisplayQueryPointer(m_display, &x, &y, &modifiers, &buttons);
    return modifiers;
}

bool ZRX11Screen::GetMouseButtonState(uint16_t button, bool* abort)
{
    *abort = false;
    int32_t x, y;
    uint16_t modifiers, buttons = 0;
    ZRHostDisplayQueryPointer(m_display, &x, &y, &modifiers, &buttons);
    if (button == 0)
        return buttons != 0;
    return button <= 3 && (buttons & (1u << (button - 1))) != 0;
}

bool ZRX11Screen::GetMouseClick(uint16_t button, bool* abort)
{
    *abort = false;
    TakeMessages();
    ZRObject* stack = nullptr;
    int32_t x = 0, y = 0;
    if (!ZREventQueueTakeClick(button, &stack, &x, &y))
        return false;
    // The press and its release both went by: the button is up again.
    if (button >= 1 && button <= 3)
        ZRbuttonstate &= ~(1u << (button - 1));
    SetClickStack(stack, ZRPoint{Clamp16(x), Clamp16(y)});
    return true;
}

void ZRX11Screen::FlushEvents(uint16_t eventKind)
{
    TakeMessages();
    ZREventQueueFlushInput(eventKind);
}

bool ZRX11Screen::IsTripleClick()
{
    return ZREventQueueIsTripleClick();
}

bool ZRX11Screen::ListKeysDown(ZRStringRef* keys)
{
    uint32_t keysyms[64];
    const uint32_t count = std::min<uint32_t>(ZRHostDisplayListKeysDown(m_display, keysyms, 64), 64);
    std::string text;
    try {
        for (uint32_t index = 0; index < count; ++index) {
            if (!text.empty())
                text += ',';
            text += std::to_string(keysyms[index]);
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return ZRStringCreateWithCString(text.c_str(), keys);
}

uint32_t ZRX11Screen::GetXWindow(ZRWindowRef window)
{
    Entry* entry = FindEntry(window);
    return entry != nullptr ? entry->xid : 0;
}

bool ZRX11Screen::TrackDrag(ZRWindowRef window, int16_t x, int16_t y, uint32_t allowedActions,
                            const ZRImageBitmap* image, ZRPoint imageOffset, uint32_t* action)
{
    *action = kZRDragActionNone;
    Entry* entry = FindEntry(window);
    if (entry == nullptr)
        return false;
    ZRHostDragHoldKeys(m_display, entry->xid);
    const ZRPoint device = LogicalToScreenPoint(ZRPoint{x, y});
    const int32_t rootX = int32_t(entry->device.x) + device.x, rootY = int32_t(entry->device.y) + device.y;
    if (image != nullptr) {
        const ZRPoint offset = LogicalToScreenPoint(imageOffset);
        ZRHostDragImageShow(m_display, image->pixels, image->stride, image->width, image->height, rootX - offset.x,
                            rootY - offset.y);
    }
    // Over a window of the engine's own the drag stays the engine's.
    for (const Entry& other : m_entries)
        if (other.mapped && ZRRectangleContainsPoint(other.device, Clamp16(rootX), Clamp16(rootY))) {
            ZRHostDragSourceLeave(m_display);
            return false;
        }
    return ZRHostDragSourceMove(m_display, ZRClipboard::Drag().GetRawClipboard(), rootX, rootY, allowedActions, action);
}

uint32_t ZRX11Screen::DropDrag()
{
    return ZRHostDragSourceDrop(m_display);
}

void ZRX11Screen::EndDrag()
{
    ZRHostDragImageHide(m_display);
    ZRHostDragSourceEnd(m_display, ZRClipboard::Drag().GetRawClipboard());
}

uint32_t ZRX11Screen::GetDragImageWindow()
{
    return ZRHostDragImageWindow(m_display);
}

ZRX11Screen::Entry* ZRX11Screen::FindEntry(ZRWindowRef window)
{
    if (window == nullptr)
        return nullptr;
    for (Entry& entry : m_entries)
        if (entry.window == window)
            return &entry;
    return nullptr;
}

ZRX11Screen::Entry* ZRX11Screen::FindEntryByXWindow(uint32_t xid)
{
    for (Entry& entry : m_entries)
        if (entry.xid == xid && xid != 0)
            return &entry;
    return nullptr;
}

ZRStack* ZRX11Screen::StackOf(ZRWindowRef window)
{
    return ZRdispatcher != nullptr ? ZRdispatcher->FindStackByWindow(window) : nullptr;
}

void ZRX11Screen::PutPixels(Entry& entry, ZRRectangle area)
{
    if (entry.xid == 0)
        return;
    bool fresh = false;
    ZRGContextRecord* surface = ZRUIContext::GetWindowSurface(entry.window, &fresh);
    if (surface == nullptr)
        return;
    if (fresh) {
        // The store was made again (a new size): the stack draws it first, and that draw puts it.
        if (ZRStack* stack = StackOf(entry.window))
            stack->RedrawAll();
        return;
    }
    const uint32_t width = ZRGContextGetWidth(surface), height = ZRGContextGetHeight(surface);
    area = ZRRectangleIntersect(area, ZRRectangle{0, 0, ClampSize(width), ClampSize(height)});
    if (ZRRectangleIsEmpty(area))
        return;
    const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(surface));
    if (!entry.withAlpha) {
        ZRHostWindowPutPixels(m_display, entry.xid, pixels, width * 4, width, height, area.x, area.y, area.width,
                              area.height);
        return;
    }
    // The stack draws opaque; the shape's alpha goes over the pixels on their way out, and
    // whatever lies beyond the shape is clear.
    std::vector<uint32_t> masked;
    try {
        masked.resize(size_t(area.width) * area.height);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (uint32_t row = 0; row < area.height; ++row) {
        const uint32_t y = uint32_t(area.y) + row;
        const uint32_t* from = pixels + size_t(y) * width + uint32_t(area.x);
        uint32_t* to = masked.data() + size_t(row) * area.width;
        for (uint32_t column = 0; column < area.width; ++column) {
            const uint32_t x = uint32_t(area.x) + column;
            const uint32_t m =
                x < entry.shapeWidth && y < entry.shapeHeight ? entry.shape[size_t(y) * entry.shapeWidth + x] : 0;
            to[column] = ZRX11MaskPixel(from[column], uint8_t(m));
        }
    }
    ZRHostWindowPutPixelsWithAlpha(m_display, entry.xid, masked.data(), uint32_t(area.width) * 4, area.width,
                                   area.height, area.x, area.y);
}

void ZRX11Screen::ApplyStyle(Entry& entry, ZRStack* stack)
{
    ZRX11WindowStyleInput input{};
    input.mode = stack->GetMode();
    input.decorationsGiven = stack->GetFlag(kZRStackFlagDecorationsExplicit);
    input.decorations = stack->GetDecorations();
    input.resizable = stack->GetFlag(kZRStackFlagResizable);
    input.minWidth = stack->GetMinWidth();
    input.minHeight = stack->GetMinHeight();
    input.maxWidth = stack->GetMaxWidth();
    input.maxHeight = stack->GetMaxHeight();
    // The limits bound the stack's own size; its window shows it at the user scale too.
    input.scale = float(m_scale * stack->GetUserScaleFactor());
    input.width = entry.device.width;
    input.height = entry.device.height;
    ZRHostWindowStyle style = ZRX11WindowStyleFor(input);
    entry.fixedSize = !style.resizable;
    style.fullscreen = stack->IsEffectiveFullscreen();
    // A dialog, palette or sheet belongs to the default stack's window, as long as that is another.
    if (input.mode >= kZRStackModeModeless) {
        ZRObject* owner = ZRdefaultstack.Get();
        if (owner != nullptr && owner != stack) {
            if (Entry* ownerEntry = FindEntry(static_cast<ZRStack*>(owner)->GetWindow()))
                style.owner = ownerEntry->xid;
        }
    }
    ZRHostWindowSetStyle(m_display, entry.xid, style);
    SetWindowOpacity(entry.window, ZRX11WindowAlphaFor(stack->GetOpacity()));
    // Clicks go through at once, the window staying as it is; its shape keeps its outline.
    const bool through = (stack->GetSecondFlags() & kZRStackSecondFlagIgnoreMouseEvents) != 0;
    if (through != entry.letsPointerThrough) {
        entry.letsPointerThrough = through;
        ZRHostWindowSetShape(m_display, entry.xid, entry.shape.empty() ? nullptr : entry.shape.data(), entry.shapeWidth,
                             entry.shapeWidth, entry.shapeHeight, through);
    }
}

void ZRX11Screen::TakeMessages()
{
    // A message may run a script that waits, whose pass comes back here and takes the messages
    // after it, in order, before the outer loop goes on.
    ZRHostMessage message;
    while (ZRHostDisplayNextMessage(m_display, &message)) {
        // Input carries the server's time of it, so that it can go before a timed message that
        // fell due after it, however late the engine comes to take it.
        ZREventQueueSetInputTime(message.time != 0 ? ServerTimeToEngineTime(message.time)
                                                   : std::numeric_limits<double>::quiet_NaN());
        HandleMessage(message);
        ZREventQueueSetInputTime(std::numeric_limits<double>::quiet_NaN());
        NoteEventTaken();
    }
    if (std::exchange(m_focusMoved, false))
        CheckActivation();
    CheckPointerAfterGrab();
    if (const uint32_t refused = std::exchange(m_grabRefused, 0))
        LoseGrab(refused);
}

double ZRX11Screen::ServerTimeToEngineTime(uint32_t serverTime)
{
    // The server counts milliseconds from a start of its own. An event is read no earlier than it
    // happened, so the pairing that maps an event latest is the truest: a mapping that puts an
    // event after the moment it was read is replaced by that reading.
    const double now = ZRRunloopGetTime();
    const double mapped = m_serverTimeBase + int32_t(serverTime - m_serverTimeMark) / 1000.0;
    if (!m_serverTimeKnown || mapped > now) {
        m_serverTimeKnown = true;
        m_serverTimeMark = serverTime;
        m_serverTimeBase = now;
        return now;
    }
    return mapped;
}

double ZRX11Screen::GetNextCheckTime()
{
    if (m_grabRefused != 0)
        return 0;
    return m_grabbedAway != 0 ? m_nextPointerCheck : HUGE_VAL;
}

void ZRX11Screen::CheckPointerAfterGrab()
{
    if (m_grabbedAway == 0)
        return;
    const double now = ZRRunloopGetTime();
    if (now < m_nextPointerCheck)
        return;
    Entry* entry = FindEntryByXWindow(m_grabbedAway);
    ZRStack* stack = entry != nullptr ? StackOf(entry->window) : nullptr;
    if (stack == nullptr || ZRmousestack.Get() != stack) {
        m_grabbedAway = 0;
        return;
    }
    int32_t x = 0, y = 0;
    uint16_t modifiers = 0, buttons = 0;
    ZRHostDisplayQueryPointer(m_display, &x, &y, &modifiers, &buttons);
    // A press or a grab of the engine's own keeps the pointer for the stack, wherever it is.
    const bool held = ZRbuttonstate != 0 || m_grabbed != 0 || ZRDragAndDropIsOwnDrag();
    if (held || (entry->mapped && ZRRectangleContainsPoint(entry->device, Clamp16(x), Clamp16(y)))) {
        m_nextPointerCheck = now + kPointerCheckSeconds;
        return;
    }
    m_grabbedAway = 0;
    if (!ZREventQueuePostMouseFocus(stack, ZReventtime, false))
        ZRErrorReset();
}

void ZRX11Screen::HandleMessage(const ZRHostMessage& message)
{
    if (message.kind == ZRHostMessageKind::kDisplaysChanged) {
        RefreshDisplays();
        return;
    }
    // The engine's grab ended without the engine: its window went from the screen (the server lets
    // a grab go with its window). The stack hears it, then the message is taken as any other.
    if (message.kind == ZRHostMessageKind::kHidden && m_grabbed != 0 && message.window == m_grabbed) {
        LoseGrab(std::exchange(m_grabbed, 0));
        HandleMessage(message);
        return;
    }
    Entry* entry = FindEntryByXWindow(message.window);
    if (message.kind == ZRHostMessageKind::kFocusIn || message.kind == ZRHostMessageKind::kFocusOut)
        m_focusMoved = true;
    if (entry == nullptr && message.window == m_backdropWindow && m_backdropWindow != 0) {
        HandleBackdropMessage(message);
        return;
    }
    if (entry == nullptr) {
        // A drop must be answered, taken or not.
        if (message.kind == ZRHostMessageKind::kDragDrop)
            ZRHostDragFinish(m_display, message.window, kZRDragActionNone);
        return;
    }
    ZRWindowRef window = entry->window;
    ZRStack* stack = StackOf(window);
    if ((m_refuseInput || (stack != nullptr && stack->GetState(kZRStackStateBlocked))) && RefuseBlockedInput(message))
        return;
    const ZRPoint point = ScreenToLogicalPoint(ZRPoint{Clamp16(message.x), Clamp16(message.y)});
    // The server tells where the pointer went: nothing is left to look for.
    if ((message.kind == ZRHostMessageKind::kEnter || message.kind == ZRHostMessageKind::kLeave) &&
        message.window == m_grabbedAway)
        m_grabbedAway = 0;
    switch (message.kind) {
    case ZRHostMessageKind::kExpose:
        PutPixels(*entry, ZRRectangle{Clamp16(message.x), Clamp16(message.y), ClampSize(message.width),
                                      ClampSize(message.height)});
        break;
    case ZRHostMessageKind::kConfigure:
        HandleConfigure(*entry, message);
        break;
    case ZRHostMessageKind::kShown:
        entry->mapped = true;
        if (std::exchange(entry->focusOnMap, false))
            SetInputFocus(window);
        if (stack != nullptr && stack->IsIconified())
            stack->Uniconify();
        break;
    case ZRHostMessageKind::kHidden:
        entry->mapped = false;
        // Hidden by the window manager while the engine shows it: iconified by the user.
        if (stack != nullptr && !entry->hiddenInactive && IsWindowVisible(window) && stack->IsOpenInWindow())
            stack->Iconify();
        break;
    case ZRHostMessageKind::kCloseRequest:
        HandleCloseRequest(window);
        break;
    case ZRHostMessageKind::kFocusIn:
    case ZRHostMessageKind::kFocusOut:
        if (stack != nullptr && !ZREventQueuePostKeyFocus(stack, message.kind == ZRHostMessageKind::kFocusIn))
            ZRErrorReset();
        // An activated window brings its stack forward and stands in the engine's order.
        if (stack != nullptr && message.kind == ZRHostMessageKind::kFocusIn)
            ConstrainWindowOrder(entry->xid, true);
        break;
    case ZRHostMessageKind::kKeyDown:
    case ZRHostMessageKind::kKeyUp:
        if (stack != nullptr)
            HandleKey(stack, message);
        break;
    case ZRHostMessageKind::kButtonDown:
    case ZRHostMessageKind::kButtonUp: {
        if (stack == nullptr)
            break;
        if (uint32_t code = ZRX11WheelKeyCode(message.button)) {
            // The wheel acts at once, whether or not the wait dispatches, once per notch.
            if (message.kind == ZRHostMessageKind::kButtonDown)
                HandleWheel(code);
            break;
        }
        if (message.button < 1 || message.button > 3)
            break;
        const int32_t state =
            message.kind == ZRHostMessageKind::kButtonDown ? kZREventMousePressed : kZREventMouseReleased;
        if (!ZREventQueuePostMousePosition(stack, message.time, message.modifiers, point.x, point.y) ||
            !ZREventQueuePostMousePress(stack, message.time, message.modifiers, state, int32_t(message.button - 1)))
            ZRErrorReset();
        break;
    }
    case ZRHostMessageKind::kMotion:
        if (stack != nullptr &&
            !ZREventQueuePostMousePosition(stack, message.time, message.modifiers, point.x, point.y))
            ZRErrorReset();
        break;
    case ZRHostMessageKind::kKeysGrabbedAway:
        if (m_grabbed != 0)
            CancelGrab();
        break;
    case ZRHostMessageKind::kGrabbedAway:
        if (stack != nullptr && ZRmousestack.Get() == stack) {
            m_grabbedAway = entry->xid;
            m_nextPointerCheck = ZRRunloopGetTime() + kPointerCheckSeconds;
        }
        break;
    case ZRHostMessageKind::kEnter:
        if (stack != nullptr &&
            (!ZREventQueuePostMouseFocus(stack, message.time, true) ||
             !ZREventQueuePostMousePosition(stack, message.time, message.modifiers, point.x, point.y)))
            ZRErrorReset();
        break;
    case ZRHostMessageKind::kLeave:
        if (stack != nullptr && !ZREventQueuePostMouseFocus(stack, message.time, false))
            ZRErrorReset();
        break;
    case ZRHostMessageKind::kDragEnter:
        if (stack != nullptr) {
            const ModifiersHeld held(message.modifiers);
            ZRDragAndDropWindowEnter(stack);
        }
        break;
    case ZRHostMessageKind::kDragMove: {
        const ModifiersHeld held(message.modifiers);
        ZRHostDragAnswer(m_display, message.window,
                         stack != nullptr ? ZRDragAndDropWindowMove(stack, point.x, point.y) : kZRDragActionNone);
        break;
    }
    case ZRHostMessageKind::kDragLeave:
        if (stack != nullptr)
            ZRDragAndDropWindowLeave(stack);
        break;
    case ZRHostMessageKind::kDragDrop: {
        const ModifiersHeld held(message.modifiers);
        ZRHostDragFinish(m_display, message.window,
                         stack != nullptr ? ZRDragAndDropWindowDrop(stack) : kZRDragActionNone);
        break;
    }
    case ZRHostMessageKind::kCompose:
        if (stack != nullptr &&
            !ZREventQueuePostImeCompose(stack, message.composing, message.caret, message.text, message.textLength))
            ZRErrorReset();
        break;
    case ZRHostMessageKind::kStatesChanged:
        LimitMaximized(*entry);
        break;
    case ZRHostMessageKind::kDisplaysChanged:
        break;
    }
}

bool ZRX11Screen::RefuseBlockedInput(const ZRHostMessage& message)
{
    switch (message.kind) {
    case ZRHostMessageKind::kButtonDown:
        // A press on a window behind a dialog brings the dialog forward, as nothing else happens.
        if (ZRStack* dialog = FrontBlockingStack())
            ActivateWindow(dialog->GetWindow());
        return true;
    case ZRHostMessageKind::kFocusIn:
        // The focus may not rest behind the dialog; the dialog takes it, and the blocked stack
        // hears nothing of it.
        if (ZRStack* dialog = FrontBlockingStack())
            ActivateWindow(dialog->GetWindow());
        return true;
    case ZRHostMessageKind::kButtonUp:
    case ZRHostMessageKind::kKeyDown:
    case ZRHostMessageKind::kKeyUp:
    case ZRHostMessageKind::kMotion:
    case ZRHostMessageKind::kEnter:
    case ZRHostMessageKind::kCompose:
    case ZRHostMessageKind::kDragEnter:
    case ZRHostMessageKind::kDragMove:
    case ZRHostMessageKind::kDragDrop:
        if (message.kind == ZRHostMessageKind::kDragMove)
            ZRHostDragAnswer(m_display, message.window, kZRDragActionNone);
        else if (message.kind == ZRHostMessageKind::kDragDrop)
            ZRHostDragFinish(m_display, message.window, kZRDragActionNone);
        return true;
    default:
        // Drawing, geometry, leaving and losing the focus still reach a disabled window.
        return false;
    }
}

ZRStack* ZRX11Screen::FrontBlockingStack()
{
    if (ZRstacks == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < ZRstacks->GetCount(); ++i) {
        ZRStack* stack = ZRstacks->GetAt(i);
        if (stack != nullptr && stack->GetWindow() != nullptr && stack->IsVisible(false) &&
            !stack->GetState(kZRStackStateBlocked) &&
            (stack->GetMode() == kZRStackModeModal || stack->GetMode() == kZRStackModeSheet))
            return stack;
    }
    return nullptr;
}

void ZRX11Screen::ActivateWindow(ZRWindowRef window)
{
    Entry* entry = FindEntry(window);
    if (entry == nullptr || entry->xid == 0)
        return;
    RaiseWindow(window);
    SetInputFocus(window);
    ZRHostDisplayFlush(m_display, false);
}

// The window to activate once a modal window or sheet closes: its owner when that is up, else the
// first stack of the list that is, or hangs from, a visible modal window or the front stack.
ZRWindowRef ZRX11Screen::NextWindowAfterDialog(ZRStack* closing)
{
    auto shown = [](ZRStack* stack) { return stack != nullptr && stack->IsVisible(false) && stack->GetWindow() != nullptr; };
    if (ZRStack* owner = closing != nullptr ? closing->GetOwnerStack() : nullptr; shown(owner))
        return owner->GetWindow();
    if (ZRstacks == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < ZRstacks->GetCount(); ++i) {
        ZRStack* candidate = ZRstacks->GetAt(i);
        if (candidate == nullptr || candidate == closing)
            continue;
        for (ZRStack* chain = candidate; chain != nullptr; chain = chain->GetOwnerStack()) {
            if (shown(chain) && (chain->GetMode() == kZRStackModeModal || ZRtopstack.Refers(chain)))
                return candidate->GetWindow();
        }
    }
    return nullptr;
}

void ZRX11Screen::RefreshDisplays()
{
    bool changed = false;
    DisplaysChanged(&changed);
    if (!changed)
        return;
    PlaceBackdrop();
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card != nullptr && !PostPendingMessage(card, ZREngineName<"desktopChanged">(), nullptr, nullptr))
        ZRErrorReset();
}

void ZRX11Screen::HandleConfigure(Entry& entry, const ZRHostMessage& message)
{
    // A geometry the server reports from before the last one the engine asked for is on its way
    // to that one: the stack already has it.
    if (message.serial < entry.asked)
        return;
    entry.device =
        ZRRectangle{Clamp16(message.x), Clamp16(message.y), ClampSize(message.width), ClampSize(message.height)};
    ZRStack* stack = StackOf(entry.window);
    if (stack == nullptr || !stack->IsOpenInWindow() || stack->GetState(kZRStackStateClosing))
        return;
    // The window's place is the view's; the stack takes it back through its scale.
    ZRUIContext::SetWindowRect(entry.window, ScreenToLogicalRect(entry.device));
    const ZRObjectHandle kept(stack);
    stack->SyncViewWithWindow(true);
    if (kept.IsValid() && FindEntry(stack->GetWindow()) != nullptr)
        LimitMaximized(*FindEntry(stack->GetWindow()));
}

void ZRX11Screen::LimitMaximized(Entry& entry)
{
    ZRStack* stack = StackOf(entry.window);
    uint32_t frame[4];
    if (stack == nullptr || stack->GetMode() >= kZRStackModeModal || !stack->IsOpenInWindow() ||
        !ZRHostWindowIsMaximized(m_display, entry.xid, frame))
        return;
    const ZRDisplayInfo* display = FindDisplayForRect(ScreenToLogicalRect(entry.device));
    if (display == nullptr)
        return;
    // The working area, or the part of windowBoundingRect within it when that starts inside it.
    const ZRRectangle& work = display->workarea;
    const ZRRectangle& bounds = ZRwindowboundingrect;
    ZRRectangle usable = work;
    if (ZRRectangleContainsPoint(work, bounds.x, bounds.y)) {
        const ZRRectangle within = ZRRectangleIntersect(bounds, work);
        if (!ZRRectangleIsEmpty(within))
            usable = within;
    }
    if (usable == work)
        return;
    // The frame at the area's corner, the content no larger than the stack allows.
    const ZRRectangle area = LogicalToScreenRect(usable);
    const double scale = m_scale * stack->GetUserScaleFactor();
    const auto fit = [](int32_t room, double most) {
        return ClampSize(std::min<double>(std::max(room, 1), std::ceil(most)));
    };
    const ZRRectangle target{Clamp16(area.x + int32_t(frame[0])), Clamp16(area.y + int32_t(frame[2])),
                             fit(int32_t(area.width) - int32_t(frame[0] + frame[1]), stack->GetMaxWidth() * scale),
                             fit(int32_t(area.height) - int32_t(frame[2] + frame[3]), stack->GetMaxHeight() * scale)};
    if (target == entry.device)
        return;
    entry.device = target;
    entry.asked =
        ZRHostWindowSetGeometry(m_display, entry.xid, target.x, target.y, target.width, target.height, entry.fixedSize);
}

void ZRX11Screen::HandleCloseRequest(ZRWindowRef window)
{
    ZRStack* stack = StackOf(window);
    // A window behind a modal one is not closed from outside while the dialog waits, and one whose
    // decorations leave out "close" not from its frame at all.
    if (stack == nullptr || !stack->IsOpenInWindow() || stack->GetState(kZRStackStateBlocked) ||
        !ZRX11WindowIsClosable(stack->GetFlag(kZRStackFlagDecorationsExplicit), stack->GetDecorations()))
        return;
    ZRObjectHandle kept(stack);
    ZRExecStatus status = kZRExecStatusNotHandled;
    if (ZRCard* card = stack->GetCurrentCard())
        status = card->SendMessage(ZREngineName<"closeStackRequest">());
    // A handler that does not pass the request keeps the window open.
    if (!kept.IsValid() || !(status == kZRExecStatusNotHandled || status == kZRExecStatusPass ||
                             status == kZRExecStatusPassToTop || status == kZRExecStatusNoHandler))
        return;
    // The stack gives up the focus first, so that a field being edited hears it leave.
    stack->FocusOut();
    if (kept.IsValid() && stack->IsOpenInWindow())
        stack->Close();
    if (kept.IsValid())
        stack->ScheduleDestroyIfUnused();
}

void ZRX11Screen::HandleKey(ZRStack* stack, const ZRHostMessage& message)
{
    const bool down = message.kind == ZRHostMessageKind::kKeyDown;
    const uint32_t keycode = message.keycode & 0xFF;
    ZRX11Key key = ZRX11TranslateKey(message.keysym, message.character);
    if (down) {
        // Control alone types nothing.
        if (message.keysym == kZRKeyControlLeft || message.keysym == kZRKeyControlRight)
            return;
        if ((message.modifiers & kZRHostModifierControl) != 0 &&
            (message.keysym == '.' || message.keysym == kZRKeyBreak)) {
            ZRStack* defaultStack = static_cast<ZRStack*>(ZRdefaultstack.Get());
            if (ZRallowinterrupts && !(defaultStack != nullptr && defaultStack->GetFlag(kZRStackFlagCantAbort)))
                m_abortSeen = true;
            else
                ZRinterrupt = true;
        }
        if (key.code == 0)
            return;
        // A character the input method composed comes without a key of its own (keycode 0); the
        // release of the key that finished it is its release.
        if (keycode == 0) {
            m_composedCode = key.code;
            m_composedCharacter = key.character;
            if (!ZREventQueuePostKeyPress(stack, message.modifiers, key.character, key.code, kZREventKeyDown))
                ZRErrorReset();
            return;
        }
        // A held key repeats as a release and a press, so that each repetition is a whole stroke.
        if (m_keysDown[keycode] != 0 &&
            !ZREventQueuePostKeyPress(stack, message.modifiers, m_lastKeycode == keycode ? m_lastCharacter : 0,
                                      m_keysDown[keycode], kZREventKeyUp))
            ZRErrorReset();
        m_keysDown[keycode] = key.code;
        m_lastKeycode = keycode;
        // A control character (return, tab, control with a letter) is typed but not kept: its
        // release comes with an empty text, as a key without a character does.
        m_lastCharacter = ZRX11IsControlCharacter(key.character) ? 0 : key.character;
        if (!ZREventQueuePostKeyPress(stack, message.modifiers, key.character, key.code, kZREventKeyDown))
            ZRErrorReset();
        return;
    }
    // The release is the press's, with its code and the character it typed, whatever the release
    // alone would translate to (a letter of another script has no character on release). A
    // release whose press gave nothing, such as a dead key the input method took, gives nothing.
    uint32_t code = std::exchange(m_keysDown[keycode], 0);
    uint32_t character = m_lastKeycode == keycode ? m_lastCharacter : 0;
    if (code == 0) {
        code = std::exchange(m_composedCode, 0);
        character = m_composedCharacter;
        if (code == 0)
            return;
    }
    if (m_lastKeycode != keycode) {
        m_lastKeycode = keycode;
        m_lastCharacter = 0;
    }
    if (!ZREventQueuePostKeyPress(stack, message.modifiers, character, code, kZREventKeyUp))
        ZRErrorReset();
}

void ZRX11Screen::HandleWheel(uint32_t code)
{
    ZRStack* stack = static_cast<ZRStack*>(ZRmousestack.Get());
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr)
        return;
    ZRObject* target = card->GetMouseControl();
    if (target == nullptr)
        target = card;
    target->KeyDown(kZREmptyString, code);
}
