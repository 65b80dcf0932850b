// The screen without a window system: its life cycle, the neutral answers of its window-system
// operations, and the pointer and click positions. Timed messages and the wait loop live in
// timed_messages.cpp and wait_loop.cpp, run-loop actions in runloop_action.cpp, the display cache
// in display_cache.cpp.
#include "runtime/ui_context.h"

#include <algorithm>
#include <map>
#include <new>
#include <utility>

#include "controls/image.h"
#include "controls/image_cursor.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/platform_text.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_ops.h"
#include "objects/dispatcher.h"
#include "objects/object.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "runtime/cursor.h"
#include "runtime/font_charset.h"
#include "runtime/color_transform.h"
#include "runtime/globals.h"
#include "runtime/notification.h"
#include "runtime/runloop_services.h"
#include "widget/native_layer_recorder.h"

ZRUIContext* ZRscreen = nullptr;

// What the screen's cursors can hold. CreateStandardCursor fills these four in, and ResetCursors
// passes them to ZRImage::CreateCursor when an image stands in for a standard cursor.
uint32_t ZRcursormaxsize = 0;
bool ZRcursoralpha = false;
bool ZRcursorcolors = false;
bool ZRcursormonochrome = false;

// Every number gets some shape: the busy range is tested in the default branch because it spans
// several numbers, and whatever falls outside it and the named cases becomes the arrow.
ZRCursorShape ZRStandardCursorShape(uint32_t index)
{
    switch (index) {
    case kZRCursorNone:
        return kZRCursorShapeHidden;
    case kZRCursorBusy:
    case kZRCursorWatch:
        return kZRCursorShapeWait;
    case kZRCursorCross:
    case kZRCursorPlus:
        return kZRCursorShapeCross;
    case kZRCursorIBeam:
        return kZRCursorShapeIBeam;
    case kZRCursorHelp:
        return kZRCursorShapeHelp;
    case kZRCursorSizeVertical:
    case kZRCursorSizeHorizontal:
        return kZRCursorShapeSize;
    default:
        return index >= kZRCursorBusyFirst && index <= kZRCursorBusyLast ? kZRCursorShapeWait : kZRCursorShapeArrow;
    }
}

// A window of the screen without a window system: its id and the state a desktop would show.
struct ZRHeadlessWindow {
    // CreateWindow gives out m_lastWindowId + 1, and DestroyWindow does not turn the counter back,
    // so destroying a window does not free its id for the next one.
    uint32_t id;
    // Kept in logical coordinates and empty until SetWindowRect stores a place. While it is empty,
    // GetWindowContentRect answers 32 by 32 at the origin and GetWindowSurface answers null.
    ZRRectangle rect = {0, 0, 0, 0};
    bool visible = false;
    // An owned reference: SetWindowTitle retains it, and DestroyWindow or the screen's destructor
    // releases it.
    ZRStringRef title = nullptr;
    // Owned by the record and made on demand by GetWindowSurface, in device pixels, so it may lag
    // behind rect until the next request.
    ZRGContextRef surface = nullptr;
    // Not owned: destroying the window leaves the cursor alone.
    ZRCursor* cursor = nullptr;  // as last shown over it
    uint8_t alpha = 255;
};

namespace {

constexpr ZRColor kNavy{0, 0, 32896};

// The placeholder the screen without windows answers for every window and platform handle.
ZRWindowRef PlaceholderWindow()
{
    // The value is non-null, so it passes a null test, but it points at nothing and must not be
    // dereferenced. FindHeadlessWindow only compares it with the known windows and so treats it as
    // unknown.
    return reinterpret_cast<ZRWindowRef>(uintptr_t(1));
}

// Points handle at the stack (or at nothing) and stores the window point in the stack's
// coordinates: the pointer and the click positions are kept alike.
void StoreStackPoint(ZRObject* stack, ZRPoint windowPoint, ZRObjectHandle* handle, int16_t* x, int16_t* y)
{
    ZRPoint point = windowPoint;
    // With no stack, or no conversion service installed, the window point is stored unchanged.
    if (stack != nullptr && ZRrunloopservices.windowToStackPoint != nullptr)
        point = ZRrunloopservices.windowToStackPoint(stack, windowPoint);
    handle->Assign(stack);
    *x = point.x;
    *y = point.y;
}

// The stack while it exists (else null) and the stored point back in its window's coordinates.
void LoadStackPoint(const ZRObjectHandle& handle, int16_t x, int16_t y, ZRObject** stack, ZRPoint* windowPoint)
{
    ZRPoint point{x, y};
    // The handle is read once and the result used throughout. If the stack is gone, the point
    // comes back as stored, still in stack coordinates, beside a null stack.
    ZRObject* object = handle.Get();
    if (object != nullptr && ZRrunloopservices.stackToWindowPoint != nullptr)
        point = ZRrunloopservices.stackToWindowPoint(object, point);
    *stack = object;
    *windowPoint = point;
}

}  // namespace

ZRUIContext::ZRUIContext()
{
    // Without the wake-up signal posts from other threads are refused and waits sleep until their
    // deadlines; the screen works otherwise, so the failure is not passed on.
    if (!ZRNotifyInitialize())
        ZRErrorReset();
    // These colours are engine globals, not members, so constructing another screen puts them back
    // to the defaults.
    ZRpencolor = m_black;
    ZRselectionhandlecolor = m_black;
    ZRbrushcolor = m_white;
    ZRaccentcolor = kNavy;
    ZRhilitecolor = kNavy;
}

// The derived part of a platform screen is already gone when this runs, so a call to FreeCursor
// from here reaches this class's own version, a plain delete. That is why a platform screen has to
// free its cursors in its own destructor.
ZRUIContext::~ZRUIContext()
{
    ZRNotifyFinalize();
    // The messages move into a local list that lives until the closing brace, so the list itself
    // is destroyed after the actions, cursors and windows below have been dealt with.
    ZRPendingMessageList::Removed removed;
    m_pending.TakeAll(removed);
    // The loop takes the head each time and ends only because RemoveRunloopAction unlinks what it
    // is given; a version that merely marked the action would spin here.
    while (m_runloopActions != nullptr)
        RemoveRunloopAction(m_runloopActions);
    FreeDisplayCache();
    DeleteMoves();
    // A platform screen has freed its own already; what is left are records.
    FreeStandardCursors();
    // The entries are ZRHeadlessWindow records behind an opaque pointer type. Whatever
    // DestroyWindow releases for one window must be released here too for those still open.
    for (ZRWindowRef window : m_windows) {
        ZRValueRelease(reinterpret_cast<ZRHeadlessWindow*>(window)->title);
        ZRGContextRelease(reinterpret_cast<ZRHeadlessWindow*>(window)->surface);
        delete reinterpret_cast<ZRHeadlessWindow*>(window);
    }
}

// Matching ignores case, but the member keeps the literal from the list: "SYSTEM" is stored as
// "system". A literal lives as long as the program, so nothing is retained or freed. An unknown
// name returns false and leaves the earlier choice standing.
bool ZRUIContext::SetBeepSound(ZRStringRef sound)
{
    for (const char* known : {"internal", "system"}) {
        if (ZRStringIsEqualToCString(sound, known, kZRStringOptionCaseless)) {
            m_beepSound = known;
            return true;
        }
    }
    return false;
}

const char* ZRUIContext::GetBeepSound()
{
    return m_beepSound != nullptr ? m_beepSound : "system";
}

bool ZRUIContext::HasFeature(uint32_t)
{
    return false;
}

bool ZRUIContext::Open()
{
    return true;
}

bool ZRUIContext::Close(bool)
{
    return true;
}

ZRNameRef ZRUIContext::GetDisplayName()
{
    return kZREmptyName;
}

void ZRUIContext::ResetCursors()
{
    // The dispatcher lets go of the standard cursors before the loop frees them; the other way
    // round it would be left with freed pointers.
    if (ZRdispatcher != nullptr)
        ZRdispatcher->ReleaseStandardCursors();
    for (uint32_t index = 0; index < kStandardCursorCount; ++index) {
        FreeCursor(m_standardCursors[index]);
        // Emptied before the replacement is made, because making it runs dispatcher and image
        // code, which would otherwise find a freed cursor in the slot.
        m_standardCursors[index] = nullptr;
        ZRCursor* made = nullptr;
        // A project replaces a standard cursor with an image of the cursor's number.
        if (ZRdispatcher != nullptr) {
            // A missing object and one that is not a ZRImage both give null from the cast and lead
            // to the built-in cursor.
            if (auto* image = dynamic_cast<ZRImage*>(ZRdispatcher->FindObjectById(kZRObjectTypeImage, index))) {
                const ZRImageCursorCapabilities capabilities{ZRcursormaxsize, ZRcursoralpha, ZRcursorcolors,
                                                             ZRcursormonochrome};
                made = image->CreateCursor(capabilities);
            }
        }
        // An image that yields no cursor also falls back to the built-in one. The slot can still
        // end up null if that allocation fails, so readers must allow for it.
        m_standardCursors[index] = made != nullptr ? made : CreateStandardCursor(index);
    }
}

bool ZRUIContext::IsStandardCursor(const ZRCursor* cursor) const
{
    // Null is ruled out first because slots can be empty, and an empty slot would otherwise match
    // a null cursor.
    return cursor != nullptr &&
           std::find(std::begin(m_standardCursors), std::end(m_standardCursors), cursor) != std::end(m_standardCursors);
}

void ZRUIContext::FreeStandardCursors()
{
    // Taken by reference, so that the null is written into the array and not into a copy; a second
    // call then finds empty slots and frees nothing twice.
    for (ZRCursor*& cursor : m_standardCursors) {
        FreeCursor(cursor);
        cursor = nullptr;
    }
}

// Ownership changes hands both ways: the screen takes the new cursor and the caller receives the
// old one to free. With an index out of range null comes back and the given cursor is not taken,
// which looks the same as replacing an empty slot.
ZRCursor* ZRUIContext::ReplaceStandardCursor(uint32_t index, ZRCursor* cursor)
{
    if (index >= kStandardCursorCount)
        return nullptr;
    return std::exchange(m_standardCursors[index], cursor);
}

void ZRUIContext::SetCursor(ZRWindowRef window, ZRCursor* cursor)
{
    if (ZRHeadlessWindow* record = FindHeadlessWindow(window))
        record->cursor = cursor;
}

// Null means either a window this screen does not know or one over which no cursor has been set.
ZRCursor* ZRUIContext::GetWindowCursor(ZRWindowRef window)
{
    ZRHeadlessWindow* record = FindHeadlessWindow(window);
    return record != nullptr ? record->cursor : nullptr;
}

void ZRUIContext::GrabPointer(ZRWindowRef) {}
void ZRUIContext::UngrabPointer() {}

uint16_t ZRUIContext::GetWidthMM()
{
    return 1;
}

uint16_t ZRUIContext::GetHeightMM()
{
    return 1;
}

uint16_t ZRUIContext::GetMaxPoints()
{
    return 1;
}

uint16_t ZRUIContext::GetVisualClass()
{
    return 1;
}

uint16_t ZRUIContext::GetDepth()
{
    return 0;
}

ZRPoint ZRUIContext::LogicalToScreenPoint(ZRPoint point)
{
    return point;
}

ZRPoint ZRUIContext::ScreenToLogicalPoint(ZRPoint point)
{
    return point;
}

// Logical and device units are the same here, so GetWindowSurface makes a 200 by 100 store for a
// 200 by 100 window. A screen that scales changes the store's size through this conversion.
ZRRectangle ZRUIContext::LogicalToScreenRect(ZRRectangle rect)
{
    return rect;
}

ZRRectangle ZRUIContext::ScreenToLogicalRect(ZRRectangle rect)
{
    return rect;
}

bool ZRUIContext::IsDisplayCacheValid()
{
    return false;
}

uint16_t ZRUIContext::GetScreenWidth()
{
    return 1;
}

uint16_t ZRUIContext::GetScreenHeight()
{
    return 1;
}

// On this refusal neither output is written, so callers must not read them after false.
bool ZRUIContext::ListDisplays(bool, ZRDisplayInfo**, uint32_t*)
{
    return false;
}

bool ZRUIContext::GetWindowContentRect(ZRWindowRef window, ZRRectangle* rect)
{
    // A window of this screen has the place its stack gave it; any other reads as a small one at
    // the origin.
    ZRHeadlessWindow* own = FindHeadlessWindow(window);
    *rect = own != nullptr && !ZRRectangleIsEmpty(own->rect) ? own->rect : ZRRectangleSet(0, 0, 32, 32);
    return true;
}

void ZRUIContext::ConstrainWindowRect(ZRRectangle*, bool, uint32_t) {}

void ZRUIContext::QueryMouse(int16_t* x, int16_t* y)
{
    // Without a pointer of its own, the screen's pointer is where the last input put it: the mouse
    // position over the mouse stack, whose rectangle is its place on the screen.
    *x = 0;
    *y = 0;
    // With no mouse stack the answer stays 0, 0. Otherwise the stack's origin is added: a stack at
    // 100, 50 with the mouse at 10, 20 gives 110, 70.
    if (ZRObject* stack = ZRmousestack.Get()) {
        *x = int16_t(stack->GetRect().x + ZRmousex);
        *y = int16_t(stack->GetRect().y + ZRmousey);
        // A stack's window shows it through its view.
        if (auto* shown = dynamic_cast<ZRStack*>(stack)) {
            // Replaces the plain sum above, which ignores any scroll or scale of the view.
            const ZRPoint global = shown->StackToGlobalPoint(ZRPoint{ZRmousex, ZRmousey});
            *x = global.x;
            *y = global.y;
        }
    }
}

void ZRUIContext::SetMouse(int16_t, int16_t) {}

ZRObject* ZRUIContext::FindStackAtPoint(int16_t x, int16_t y)
{
    if (ZRstacks == nullptr)
        return nullptr;
    // The open stacks are kept front first; the first shown window holding the point is on top.
    for (uint32_t index = 0; index < ZRstacks->GetCount(); ++index) {
        ZRStack* stack = ZRstacks->GetAt(index);
        // A stack whose window is not one of this screen's gets null here and is passed over.
        // Iconified stacks need their own test because IconifyWindow leaves the record's visible
        // flag as it was.
        ZRHeadlessWindow* own = FindHeadlessWindow(stack->GetWindow());
        if (own != nullptr && own->visible && !stack->IsIconified() && ZRRectangleContainsPoint(own->rect, x, y))
            return stack;
    }
    return nullptr;
}

bool ZRUIContext::GetNativeDisplay(ZRWindowRef)
{
    return false;
}

ZRRectangle ZRUIContext::GetDisplayRect(const ZRDisplayInfo& display)
{
    return display.viewport;
}

bool ZRUIContext::CreateWindow(ZRWindowRef* window)
{
    auto* made = new (std::nothrow) ZRHeadlessWindow{m_lastWindowId + 1};
    if (made == nullptr)
        return ZRErrorThrowOutOfMemory();
    try {
        // Growing the list can throw, while the engine reports failure by return value, so the
        // exception is turned into an out-of-memory error here and the record, which nothing else
        // owns yet, is deleted.
        m_windows.push_back(reinterpret_cast<ZRWindowRef>(made));
    } catch (const std::bad_alloc&) {
        delete made;
        return ZRErrorThrowOutOfMemory();
    }
    // Counted only once the window is in the list, so a failed creation uses up no id.
    ++m_lastWindowId;
    *window = m_windows.back();
    return true;
}

uint32_t ZRUIContext::GetWindowId(ZRWindowRef window)
{
    // Only a window found among the screen's own is read: any other is not the engine's.
    for (ZRWindowRef own : m_windows)
        if (own == window)
            return reinterpret_cast<ZRHeadlessWindow*>(own)->id;
    // Zero stands for a window this screen does not have.
    return 0;
}

ZRWindowRef ZRUIContext::GetWindowWithId(uint32_t id)
{
    // Asked of the screen in use, whose ids may be those of the window system.
    for (ZRWindowRef own : m_windows)
        if (GetWindowId(own) == id)
            return own;
    return nullptr;
}

// The pointer is only compared with the list, not followed, until it is found there. This lets the
// other methods accept null, the placeholder or an already destroyed window and treat each as
// unknown.
ZRHeadlessWindow* ZRUIContext::FindHeadlessWindow(ZRWindowRef window)
{
    auto at = std::find(m_windows.begin(), m_windows.end(), window);
    return at != m_windows.end() ? reinterpret_cast<ZRHeadlessWindow*>(*at) : nullptr;
}

void ZRUIContext::OpenWindow(ZRWindowRef window, bool)
{
    // The flag changes before the stacks are told, so code run from UpdateActiveWindows already
    // sees the window as shown. CloseWindow keeps the same order.
    if (ZRHeadlessWindow* own = FindHeadlessWindow(window))
        own->visible = true;
    // A modal window or sheet disables the windows it stands in front of; any other window
    // opening in front of them changes nothing behind it.
    if (ZRstacks != nullptr)
        ZRstacks->UpdateActiveWindows(window, false);
}

void ZRUIContext::CloseWindow(ZRWindowRef window)
{
    if (ZRHeadlessWindow* own = FindHeadlessWindow(window))
        own->visible = false;
    if (ZRstacks != nullptr)
        ZRstacks->UpdateActiveWindows(window, true);
}

// Returns the window's pixel store, making it on first use and again when its size no longer fits
// or it has become invalid. fresh tells the caller that earlier drawing is gone and the window
// must be painted whole. The record keeps ownership, so the caller must not release the result,
// and a later call may replace it.
ZRGContextRef ZRUIContext::GetWindowSurface(ZRWindowRef window, bool* fresh)
{
    *fresh = false;
    ZRHeadlessWindow* own = FindHeadlessWindow(window);
    if (own == nullptr || ZRRectangleIsEmpty(own->rect))
        return nullptr;
    // The store holds the window's device pixels.
    const ZRRectangle device = LogicalToScreenRect(own->rect);
    if (ZRRectangleIsEmpty(device))
        return nullptr;
    // Only the size is compared, so moving a window keeps its pixels, while going from 200 by 100
    // to 300 by 100 makes a new store.
    if (own->surface != nullptr && ZRGContextGetWidth(own->surface) == device.width &&
        ZRGContextGetHeight(own->surface) == device.height && ZRGContextIsValid(own->surface))
        return own->surface;
    ZRGContextRelease(own->surface);
    // Cleared before the creation is tried, so that a failure does not leave the record holding a
    // released surface.
    own->surface = nullptr;
    if (!ZRGContextCreate(device.width, device.height, true, &own->surface)) {
        // The failure is reported by the null result alone; the pending error is dropped so that
        // it does not surface in unrelated code.
        ZRErrorReset();
        return nullptr;
    }
    *fresh = true;
    return own->surface;
}

bool ZRUIContext::IsWindowVisible(ZRWindowRef window)
{
    ZRHeadlessWindow* own = FindHeadlessWindow(window);
    return own != nullptr && own->visible;
}

bool ZRUIContext::GetWindowRect(ZRWindowRef window, ZRRectangle* rect)
{
    ZRHeadlessWindow* own = FindHeadlessWindow(window);
    // An unknown window leaves rect unwritten and returns false, unlike GetWindowContentRect,
    // which substitutes a default.
    if (own == nullptr)
        return false;
    *rect = own->rect;
    return true;
}

// Stores the place only. The surface keeps its old size until GetWindowSurface is next asked and
// notices the difference.
void ZRUIContext::SetWindowRect(ZRWindowRef window, const ZRRectangle& rect)
{
    if (ZRHeadlessWindow* own = FindHeadlessWindow(window))
        own->rect = rect;
}

// The title is lent, not retained for the caller: a later SetWindowTitle or DestroyWindow can
// release it, so whoever keeps it longer must retain it.
ZRStringRef ZRUIContext::GetWindowTitle(ZRWindowRef window)
{
    ZRHeadlessWindow* own = FindHeadlessWindow(window);
    return own != nullptr ? own->title : nullptr;
}

void ZRUIContext::DestroyWindow(ZRWindowRef* window)
{
    auto at = std::find(m_windows.begin(), m_windows.end(), *window);
    if (at != m_windows.end()) {
        auto* own = reinterpret_cast<ZRHeadlessWindow*>(*at);
        ZRValueRelease(own->title);
        ZRGContextRelease(own->surface);
        delete own;
        // Erasing works by position and does not look at the deleted record. The caller's pointer
        // is then cleared even if the window was unknown.
        m_windows.erase(at);
    }
    *window = nullptr;
}
void ZRUIContext::RaiseWindow(ZRWindowRef) {}
void ZRUIContext::IconifyWindow(ZRWindowRef) {}
void ZRUIContext::UniconifyWindow(ZRWindowRef) {}
void ZRUIContext::UpdateWindowStyle(ZRWindowRef) {}

void ZRUIContext::SetWindowTitle(ZRWindowRef window, ZRStringRef title)
{
    ZRHeadlessWindow* own = FindHeadlessWindow(window);
    if (own == nullptr)
        return;
    ZRStringRef old = own->title;
    // The new title is retained before the old one is released. If both are the same string, the
    // other order could free it before it is retained.
    own->title = title != nullptr ? ZRRetain(title) : nullptr;
    ZRValueRelease(old);
}
// The value is only remembered for GetWindowOpacity; Snapshot copies the surface without applying
// it.
void ZRUIContext::SetWindowOpacity(ZRWindowRef window, uint8_t alpha)
{
    if (ZRHeadlessWindow* own = FindHeadlessWindow(window))
        own->alpha = alpha;
}

uint8_t ZRUIContext::GetWindowOpacity(ZRWindowRef window)
{
    ZRHeadlessWindow* own = FindHeadlessWindow(window);
    return own != nullptr ? own->alpha : 255;
}

void ZRUIContext::Sync() {}
void ZRUIContext::Beep() {}
void ZRUIContext::SetInputFocus(ZRWindowRef) {}
void ZRUIContext::Scroll(ZRDrawable*, ZRDrawable*, int16_t, int16_t, uint16_t, uint16_t, int16_t, int16_t, uint32_t) {}

// Every screen draws in sRGB, so one conversion towards it serves them all.
ZRColorTransform* ZRUIContext::CreateColorTransform(const ZRColorSpaceInfo* colorSpace)
{
    return ZRColorTransformCreate(colorSpace);
}

void ZRUIContext::FreeColorTransform(ZRColorTransform* transform)
{
    ZRColorTransformFree(transform);
}

bool ZRUIContext::TransformImageColors(ZRColorTransform* transform, ZRImageBitmap* bitmap)
{
    return ZRColorTransformApply(transform, bitmap);
}

// The picture and hot spot are ignored; the record notes only that it came from an image. Null
// means that memory ran out.
ZRCursor* ZRUIContext::CreateCursor(ZRImageBitmap*, int16_t, int16_t)
{
    return new (std::nothrow) ZRCursor{kZRCursorFromImage, 0};
}

// Besides making the record, this publishes the cursor capabilities that ResetCursors reads for
// images. An override has to set those globals for its own platform.
ZRCursor* ZRUIContext::CreateStandardCursor(uint32_t index)
{
    ZRcursormaxsize = 32;
    ZRcursoralpha = true;
    ZRcursorcolors = true;
    ZRcursormonochrome = false;
    return new (std::nothrow) ZRCursor{index, 0};
}

void ZRUIContext::FreeCursor(ZRCursor* cursor)
{
    delete cursor;
}

uintptr_t ZRUIContext::GetNativeWindow(ZRWindowRef)
{
    return 1;
}

// Whatever native window is passed, the result is the same placeholder, so two wrapped windows
// cannot be told apart and GetWindowId answers 0 for both.
bool ZRUIContext::WrapNativeWindow(uintptr_t, ZRWindowRef* window)
{
    *window = PlaceholderWindow();
    return true;
}

uintptr_t ZRUIContext::GetNativeView(ZRWindowRef)
{
    return 0;
}

ZRNativeLayer* ZRUIContext::CreateNativeLayer(ZRObject* object, void* view)
{
    return ZRWidgetNativeLayerCreate(object, view);
}

namespace {

// A screen without a bell still keeps the beep's settings a script gives it, as the engine's own
// settings; they start at 0.
std::map<uint32_t, int32_t> gHeadlessBeep;

}  // namespace

void ZRUIContext::GetBeepProperty(uint32_t property, int32_t* value)
{
    // Looked up with find because indexing would add an entry for each property merely read. The
    // map belongs to the program, not the screen, so the settings outlive a screen.
    const auto found = gHeadlessBeep.find(property);
    *value = found != gHeadlessBeep.end() ? found->second : 0;
}

void ZRUIContext::SetBeepProperty(uint32_t property, int32_t value)
{
    gHeadlessBeep[property] = value;
}

ZRNameRef ZRUIContext::GetVendorName()
{
    return kZREmptyName;
}

uint16_t ZRUIContext::GetImageDepth()
{
    return 32;
}

ZRWindowRef ZRUIContext::GetRootWindow()
{
    return PlaceholderWindow();
}

void ZRUIContext::SetWindowShape(ZRWindowRef, const ZRImageBitmap*) {}

// Copies part of a window's surface into a new bitmap, scaled to requestedSize if given. The
// caller owns the result. Null covers an unknown window, one without a surface yet, an empty area
// and any failure; no surface is created here.
ZRImageBitmap* ZRUIContext::Snapshot(ZRRectangle* rect, ZRWindowRef window, const ZRPoint* requestedSize)
{
    ZRHeadlessWindow* own = window != nullptr ? FindHeadlessWindow(window) : nullptr;
    if (own == nullptr || own->surface == nullptr)
        return nullptr;
    const uint32_t surfaceWidth = ZRGContextGetWidth(own->surface), surfaceHeight = ZRGContextGetHeight(own->surface);
    ZRRectangle area{0, 0, uint16_t(surfaceWidth), uint16_t(surfaceHeight)};
    // A null rect, or this one exact rectangle, means the whole surface. Any other is clipped to
    // it: 50, 0, 100, 100 on an 80 by 60 surface leaves 50, 0, 30, 60.
    if (rect != nullptr && !(rect->x == -32768 && rect->y == -32768 && rect->width == 0 && rect->height == 0))
        area = ZRRectangleIntersect(area, *rect);
    if (ZRRectangleIsEmpty(area))
        return nullptr;
    uint32_t width = area.width, height = area.height;
    // Both sides must be positive for the size to count; otherwise the bitmap keeps the size of
    // the clipped area. Width and height scale separately, so the proportions may change.
    if (requestedSize != nullptr && requestedSize->x > 0 && requestedSize->y > 0) {
        width = uint32_t(requestedSize->x);
        height = uint32_t(requestedSize->y);
    }
    ZRGImageRef image = nullptr;
    ZRImageBitmap* bitmap = nullptr;
    ZRGContextRef target = nullptr;
    // The steps stop at the first failure, and the pointers start null, so the shared clean-up can
    // tell what was made.
    if (!ZRGContextCopyImage(own->surface, &image) || !ZRImageBitmapCreateCleared(width, height, &bitmap) ||
        !ZRGContextCreateWithPixels(width, height, bitmap->stride, bitmap->pixels, true, &target)) {
        ZRErrorReset();
        ZRGImageRelease(image);
        ZRImageBitmapFree(bitmap);
        return nullptr;
    }
    // Points are shifted first and then scaled, although the calls read the other way. For an area
    // of 100 by 50 at 20, 10 and a requested 200 by 100, the scale is 2: the corner 20, 10 lands
    // on 0, 0 and 120, 60 on 200, 100.
    ZRGContextScaleCTM(target, float(width) / area.width, float(height) / area.height);
    ZRGContextTranslateCTM(target, -float(area.x), -float(area.y));
    // The whole surface image is drawn at its own size; what lies outside the area falls beyond
    // the bitmap's edges and is cut off.
    ZRGContextDrawImage(target, image, ZRGRectangle{{0, 0}, {float(surfaceWidth), float(surfaceHeight)}},
                        kZRGImageFilterMedium);
    // Drawing reports no result of its own, so the context is asked afterwards, and before it is
    // released.
    const bool drawn = ZRGContextIsValid(target);
    // The context draws straight into the bitmap's pixels, so it has to go before the bitmap is
    // freed or converted.
    ZRGContextRelease(target);
    ZRGImageRelease(image);
    if (!drawn) {
        ZRImageBitmapFree(bitmap);
        return nullptr;
    }
    // Drawing leaves colours multiplied by their alpha. They are converted back once all drawing
    // is done, since later drawing would mix the two forms.
    ZRImageBitmapUnpremultiply(bitmap);
    ZRImageBitmapCheckTransparency(bitmap);
    return bitmap;
}

void ZRUIContext::EnableBackdrop(bool) {}
void ZRUIContext::DisableBackdrop(bool) {}
void ZRUIContext::ConfigureBackdrop(const ZRColor&, ZRPattern*, ZRObject*) {}
void ZRUIContext::HideTaskbar() {}
void ZRUIContext::ShowTaskbar() {}
void ZRUIContext::Expose() {}

bool ZRUIContext::AbortKey()
{
    return false;
}

uint16_t ZRUIContext::QueryModifiers()
{
    // The stored modifier state counts only while input is simulated; otherwise there is no
    // keyboard to ask and no key reads as down.
    return m_simulatedInput ? ZRmodifierstate : 0;
}

bool ZRUIContext::GetMouseButtonState(uint16_t, bool* abort)
{
    *abort = false;
    return false;
}

bool ZRUIContext::GetMouseClick(uint16_t, bool* abort)
{
    *abort = false;
    return false;
}

void ZRUIContext::FlushEvents(uint16_t) {}

void ZRUIContext::UpdateMenubar()
{
    // The work is done by a hook the run-loop services may leave null, in which case nothing
    // happens.
    if (ZRrunloopservices.updateMenubar != nullptr)
        ZRrunloopservices.updateMenubar();
}

bool ZRUIContext::IsTripleClick()
{
    return false;
}

// The string is retained for the caller, who must release it like a real list. ListPrinters
// follows the same rule.
bool ZRUIContext::ListKeysDown(ZRStringRef* keys)
{
    *keys = ZRRetain(kZREmptyString);
    return true;
}

uint8_t ZRUIContext::GetFontCharset(ZRStringRef fontName)
{
    return ZRFontGetCharset(fontName);
}

void ZRUIContext::ClearIME(ZRWindowRef) {}

void ZRUIContext::PlaceIME(ZRWindowRef, ZRPoint) {}
void ZRUIContext::SetIcon() {}
void ZRUIContext::SetIconMenu() {}
void ZRUIContext::ConfigureStatusIcon(uint32_t, ZRStringRef, ZRStringRef) {}

bool ZRUIContext::ListPrinters(ZRStringRef* printers)
{
    *printers = ZRRetain(kZREmptyString);
    return true;
}

uint32_t ZRUIContext::DoDragDrop(ZRWindowRef, uint32_t, ZRImageBitmap*, const ZRPoint*)
{
    return 0;
}

bool ZRUIContext::TrackDrag(ZRWindowRef, int16_t, int16_t, uint32_t, const ZRImageBitmap*, ZRPoint, uint32_t*)
{
    return false;
}

uint32_t ZRUIContext::DropDrag()
{
    return 0;
}

void ZRUIContext::EndDrag() {}

ZRScriptEnvironment* ZRUIContext::CreateScriptEnvironment(ZRStringRef)
{
    return nullptr;
}

// The unnamed flag has no effect here, so a font loaded with either value is removed by
// UnloadFontFile with the same path.
bool ZRUIContext::LoadFontFile(ZRStringRef path, bool)
{
    return ZRGPlatformFontAdd(path);
}

bool ZRUIContext::UnloadFontFile(ZRStringRef path, bool)
{
    return ZRGPlatformFontRemove(path);
}

uint32_t ZRUIContext::GetSystemAppearance()
{
    return 0;
}

// The position is kept in the stack's coordinates, which is why QueryMouse can add the stack's
// origin to it directly.
void ZRUIContext::SetMouseStack(ZRObject* stack, ZRPoint windowPoint)
{
    StoreStackPoint(stack, windowPoint, &ZRmousestack, &ZRmousex, &ZRmousey);
}

void ZRUIContext::GetMouseStackAndPosition(ZRObject** stack, ZRPoint* windowPoint)
{
    LoadStackPoint(ZRmousestack, ZRmousex, ZRmousey, stack, windowPoint);
}

// The click has its own handle and coordinates, so later pointer movement through SetMouseStack
// does not disturb it.
void ZRUIContext::SetClickStack(ZRObject* stack, ZRPoint windowPoint)
{
    StoreStackPoint(stack, windowPoint, &ZRclickstack, &ZRclickx, &ZRclicky);
}

// The point is converted with the stack's state at the time of asking, so it may differ from the
// one given to SetClickStack if the view has changed since.
void ZRUIContext::GetClickStackAndPosition(ZRObject** stack, ZRPoint* windowPoint)
{
    LoadStackPoint(ZRclickstack, ZRclickx, ZRclicky, stack, windowPoint);
}
