// A stack's view: the window rectangle made from the stack's own rectangle at the user scale, the
// fullscreen fit into a display, and the conversions between the stack's coordinates and its
// window's. The stack's rectangle stays what scripts set; only the window is scaled and placed.
// A move of the window keeps the stack's width and height exactly, so rounding through the scale
// never drifts the size.
#include "objects/stack_view.h"

#include <algorithm>
#include <cmath>

#include "exec/parameter.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "objects/stack_window_shape.h"
#include "render/context.h"
#include "render/screen_update.h"
#include "runtime/engine_names.h"
#include "runtime/runloop_services.h"
#include "runtime/ui_context.h"

namespace {

// Widens the integer rectangle to floats, so that scaling and centring keep their fractions until
// a rounding step turns the result back into integers.
ZRGRectangle ToGRect(const ZRRectangle& rect)
{
    return ZRGRectangle{{float(rect.x), float(rect.y)}, {float(rect.width), float(rect.height)}};
}

// A centred fit: the content's centre on the viewport's, scaled by sx and sy.
ZRGAffineTransform Centred(ZRGSize content, ZRGSize viewport, float sx, float sy)
{
    // With content 400 by 300, viewport 800 by 800 and a scale of 2, the content's corner goes to
    // (-200, -150), then (-400, -300), then (0, 100). Scaling has to come between the two moves:
    // it then happens about the content's centre, so the margins come out equal on both sides.
    const ZRGAffineTransform toCentre =
        ZRGAffineTransformMakeTranslation(-content.width * 0.5f, -content.height * 0.5f);
    const ZRGAffineTransform scaled = ZRGAffineTransformConcat(ZRGAffineTransformMakeScale(sx, sy), toCentre);
    return ZRGAffineTransformConcat(ZRGAffineTransformMakeTranslation(viewport.width * 0.5f, viewport.height * 0.5f),
                                    scaled);
}

// Reached through the service table with a plain object pointer. An object that is not a stack, or
// a null one, gives the point back unchanged.
ZRPoint WindowToStack(ZRObject* object, ZRPoint point)
{
    const auto* stack = dynamic_cast<ZRStack*>(object);
    return stack != nullptr ? stack->WindowToStackPoint(point) : point;
}

ZRPoint StackToWindow(ZRObject* object, ZRPoint point)
{
    const auto* stack = dynamic_cast<ZRStack*>(object);
    return stack != nullptr ? stack->StackToWindowPoint(point) : point;
}

float RoundAway(float v)
{
    return std::round(v);  // halves go away from zero
}

// A huge scale overflows both edges of a rectangle to infinity, and their difference is NaN; a
// tiny one has no inverse in single precision, and a point taken back through it is NaN. std::clamp
// passes NaN through; it counts as 0.
float ClampOrZero(float v, float low, float high)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, low, high);
}

}  // namespace

// Has to run before anything calls through these two slots. The functions are stateless and take
// the stack as an argument, so one pair serves every stack.
void ZRStackViewInstallConversions()
{
    ZRrunloopservices.windowToStackPoint = WindowToStack;
    ZRrunloopservices.stackToWindowPoint = StackToWindow;
}

// The result is relative to the viewport's own corner, not to the screen. For content 400 by 300
// in a viewport of 1600 by 900, rx is 4 and ry is 3: exact fit stretches by 4 and 3, letterbox
// scales by 3 and leaves 200 at left and right, and no border scales by 4 and cuts 150 off the top
// and bottom.
ZRGAffineTransform ZRStackFullscreenContentTransform(uint32_t mode, ZRGSize content, ZRGSize viewport)
{
    // Keeps the divisions below from dividing by zero.
    if (content.width <= 0 || content.height <= 0)
        return ZRGAffineTransformMakeIdentity();
    const float rx = viewport.width / content.width, ry = viewport.height / content.height;
    switch (mode) {
    case kZRFullscreenModeExactFit:
        return ZRGAffineTransformMakeScale(rx, ry);
    case kZRFullscreenModeLetterbox:
    case kZRFullscreenModeShowAll:
        return Centred(content, viewport, std::min(rx, ry), std::min(rx, ry));
    case kZRFullscreenModeNoBorder:
        return Centred(content, viewport, std::max(rx, ry), std::max(rx, ry));
    // Floor also matters when the content is larger than the viewport: 803 in 800 gives -1.5,
    // which becomes -2, where a cast would give -1.
    case kZRFullscreenModeNoScale:
        // Whole pixels, halving down as centring an engine rectangle does.
        return ZRGAffineTransformMakeTranslation(std::floor((viewport.width - content.width) * 0.5f),
                                                 std::floor((viewport.height - content.height) * 0.5f));
    // kZRFullscreenModeNone ends here too, so its content stays at the viewport's corner at the
    // user scale alone.
    default:
        return ZRGAffineTransformMakeIdentity();
    }
}

ZRStackViewGeometry ZRStackComputeViewGeometry(const ZRRectangle& requested, float userScale, bool fullscreen,
                                               uint32_t mode, const ZRRectangle* display)
{
    const ZRGAffineTransform scale = ZRGAffineTransformMakeScale(userScale, userScale);
    // The position is scaled along with the size: a stack at (100, 50) of 400 by 300 at scale 1.5
    // gets a window at (150, 75) of 600 by 450.
    const ZRGRectangle scaled = ZRGRectangleApplyAffineTransform(ToGRect(requested), scale);
    ZRStackViewGeometry geometry{scaled, scaled, scale, 0};
    if (!fullscreen || display == nullptr)
        return geometry;
    const ZRGRectangle screen = ToGRect(*display);
    switch (mode) {
    case kZRFullscreenModeNone:
        geometry.window = screen;
        break;
    // In these modes the window rectangle stays the scaled one; the viewport and the transform set
    // below do the fitting.
    case kZRFullscreenModeExactFit:
    case kZRFullscreenModeLetterbox:
    case kZRFullscreenModeNoBorder:
    case kZRFullscreenModeShowAll:
        break;
    case kZRFullscreenModeNoScale:
        // In screen coordinates, so the display's origin is added here, while the content
        // transform leaves it out.
        geometry.window.origin = {screen.origin.x + screen.size.width * 0.5f - scaled.size.width * 0.5f,
                                  screen.origin.y + screen.size.height * 0.5f - scaled.size.height * 0.5f};
        break;
    default:
        geometry.window = ZRGRectangle{{0, 0}, {0, 0}};
        break;
    }
    geometry.viewport = screen;
    geometry.mode = mode;
    // The user scale applies first and the fit second, which is why the fit is given the scaled
    // size. In the modes that fit by ratio the user scale cancels out: 400 by 300 on 1600 by 900
    // letterboxed ends at 3 in total, whether as 1 times 3 or as 2 times 1.5.
    geometry.transform =
        ZRGAffineTransformConcat(ZRStackFullscreenContentTransform(mode, scaled.size, screen.size), scale);
    return geometry;
}

ZRRectangle ZRStackComputeVisibleRect(const ZRStackViewGeometry& geometry, const ZRRectangle& requested)
{
    const ZRGRectangle view{{0, 0}, geometry.viewport.size};
    const ZRGRectangle shown = ZRGRectangleApplyAffineTransform(view, ZRGAffineTransformInvert(geometry.transform));
    const ZRGIntegerRectangle bounds = ZRGRectangleGetIntegerBounds(shown);
    // Clamped while still wide, because narrowing first would wrap a large value round to a wrong
    // small one.
    ZRRectangle visible{int16_t(std::clamp(bounds.x, -32768, 32767)), int16_t(std::clamp(bounds.y, -32768, 32767)),
                        uint16_t(std::min<uint32_t>(bounds.width, 65535)),
                        uint16_t(std::min<uint32_t>(bounds.height, 65535))};
    // In these two modes the margins around the stack do not count as visible. Show all is left
    // unclipped, so there the area beyond the stack's edges does.
    if (geometry.mode == kZRFullscreenModeLetterbox || geometry.mode == kZRFullscreenModeNoScale)
        visible = ZRRectangleIntersect(visible, ZRRectangle{0, 0, requested.width, requested.height});
    return visible;
}

// Rounds the edges and takes the size from them, so rectangles that touch before rounding still
// touch after it. A left of 10.4 with a width of 5.3 ends at 15.7, giving 10 to 16 and a width of
// 6, where rounding the width alone would give 5.
ZRRectangle ZRRectangleFromGRectangleRounded(const ZRGRectangle& rect)
{
    const float left = RoundAway(rect.origin.x), top = RoundAway(rect.origin.y);
    const float right = RoundAway(rect.origin.x + rect.size.width);
    const float bottom = RoundAway(rect.origin.y + rect.size.height);
    // The clamp must come before the casts: converting a float outside the integer type's range is
    // undefined behaviour.
    return ZRRectangle{int16_t(ClampOrZero(left, -32768.0f, 32767.0f)), int16_t(ClampOrZero(top, -32768.0f, 32767.0f)),
                       uint16_t(ClampOrZero(right - left, 0.0f, 65535.0f)),
                       uint16_t(ClampOrZero(bottom - top, 0.0f, 65535.0f))};
}

// The pointer leads into the display record that the screen returned, so the caller does not own
// it. Null means no screen or no matching display, and the geometry then falls back to the plain
// scaled window.
const ZRRectangle* ZRStack::FindViewDisplay(const ZRRectangle& rect) const
{
    if (ZRscreen == nullptr)
        return nullptr;
    const ZRDisplayInfo* display = ZRscreen->FindDisplayForRect(rect);
    return display != nullptr ? &display->viewport : nullptr;
}

// The result is the window's rectangle, which differs from the one passed in as soon as a scale or
// fullscreen applies.
ZRRectangle ZRStack::SetRequestedRect(const ZRRectangle& rect)
{
    ZRObject::SetRect(rect);
    UpdateView(false);
    return m_windowRect;
}

void ZRStack::SizeCardLayer()
{
    if (m_currentCard == nullptr || !IsOpenInWindow())
        return;
    const ZRRectangle& own = GetRect();
    // The card grows by the scroll, so a stack 300 high scrolled by 20 has a card 320 high.
    m_currentCard->SetRect(ZRRectangle{0, 0, own.width, uint16_t(std::clamp(own.height + m_scroll, 0, 65535))});
}

// Derives the window, the transform, the visible part and the view rectangle afresh from the
// stack's own rectangle, and never writes that rectangle back. Call it after changing anything
// they depend on: the rectangle, the scale, or fullscreen and its mode.
void ZRStack::UpdateView(bool reposition)
{
    SizeCardLayer();
    const ZRRectangle requested = GetRect();
    const float scale = float(m_userScale);
    const bool fullscreen = IsEffectiveFullscreen();
    // The display is looked up by where the scaled window lands: at scale 2 a stack at x 1000
    // shows at 2000, possibly on another display.
    const ZRRectangle scaledBounds = ZRRectangleFromGRectangleRounded(ZRGRectangleApplyAffineTransform(
        ZRGRectangle{{float(requested.x), float(requested.y)}, {float(requested.width), float(requested.height)}},
        ZRGAffineTransformMakeScale(scale, scale)));
    const ZRStackViewGeometry geometry = ZRStackComputeViewGeometry(
        requested, scale, fullscreen, m_fullscreenMode, fullscreen ? FindViewDisplay(scaledBounds) : nullptr);
    m_windowRect = ZRRectangleFromGRectangleRounded(geometry.window);

    const ZRRectangle visible = ZRStackComputeVisibleRect(geometry, requested);
    const ZRGAffineTransform& t = geometry.transform;
    const ZRGAffineTransform& o = m_viewTransform;
    // Must be worked out before the assignment below, since o refers to m_viewTransform itself and
    // would then equal t.
    const bool transformChanged = t.a != o.a || t.b != o.b || t.c != o.c || t.d != o.d || t.tx != o.tx || t.ty != o.ty;
    if (transformChanged || !(visible == m_visibleStackRect)) {
        m_visibleStackRect = visible;
        m_viewTransform = t;
        RedrawAll();
        if (transformChanged)
            LayerSyncGeometry();
    }

    ZRRectangle view = ZRRectangleFromGRectangleRounded(geometry.viewport);
    if (reposition && ZRscreen != nullptr) {
        if (const ZRRectangle* display = FindViewDisplay(view))
            view = ZRRectangleMoveInside(view, display->x, display->y, display->width, display->height);
        else
            view = ZRRectangleMoveInside(view, 0, 0, ZRscreen->GetScreenWidth(), ZRscreen->GetScreenHeight());
    }
    SetViewRect(view, false);
}

void ZRStack::SetViewRect(const ZRRectangle& rect, bool force)
{
    // SyncViewWithWindow relies on this test: it stores the window's actual place in m_viewRect
    // first, so a different computed view still gets through and moves the window back.
    if (rect == m_viewRect && !force)
        return;
    m_viewRect = rect;
    if (m_window != nullptr && ZRscreen != nullptr && IsOpenInWindow()) {
        // Only a visible window waits. A hidden one, or a forced call, is placed at once even
        // under a lock.
        if (!force && (ZRRedrawIsScreenLocked() || !ZRRedrawCanUpdateScreen()) && IsVisible(false)) {
            // Applied with the next screen update, so that a locked screen moves the window once.
            m_windowUpdatePending = true;
            RedrawAll();
        } else {
            m_windowUpdatePending = false;
            ZRscreen->SetWindowRect(m_window, m_viewRect);
            RedrawAll();
        }
    }
    if (IsEffectiveFullscreen())
        RedrawAll();
}

void ZRStack::ApplyPendingWindowRect()
{
    if (!m_windowUpdatePending)
        return;
    // Cleared even if the window has gone, so a stale request cannot reach a window opened later.
    m_windowUpdatePending = false;
    if (m_window != nullptr && ZRscreen != nullptr && IsOpenInWindow())
        ZRscreen->SetWindowRect(m_window, m_viewRect);
}

void ZRStack::SetUserScaleFactor(double scale)
{
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values.
    if (!(scale > 0) || !std::isfinite(scale) || scale == m_userScale)
        return;
    m_userScale = scale;
    // An open window is also moved inside its display, as growing may have pushed it over the
    // edge.
    UpdateView(IsOpenInWindow());
    // The window's limits and its shape follow the scale.
    if (m_window != nullptr && ZRscreen != nullptr && IsOpenInWindow())
        ZRscreen->UpdateWindowStyle(m_window);
    ZRStackLoadWindowShape(this);
}

void ZRStack::SetFullscreenMode(uint32_t mode)
{
    // Outside fullscreen the geometry returns before it reads the mode, so the new value shows
    // only once fullscreen is in effect.
    m_fullscreenMode = mode;
    UpdateView(false);
}

// The reverse of UpdateView: takes the window's actual rectangle and derives the stack's own from
// it.
void ZRStack::SyncViewWithWindow(bool sendMessages)
{
    ZRRectangle actual{0, 0, 0, 0};
    if (!IsOpenInWindow() || m_window == nullptr || ZRscreen == nullptr || !ZRscreen->GetWindowRect(m_window, &actual))
        return;
    // SetViewRect records the rectangle before it places the window, so a window found exactly
    // where it was put ends here without messages.
    if (actual == m_viewRect)
        return;
    const ZRRectangle before = GetRect();
    const ZRRectangle oldWindow = m_windowRect;
    m_viewRect = actual;
    if (IsEffectiveFullscreen()) {
        RedrawAll();
        // A fullscreen window says nothing about the stack's own rectangle, which is left alone;
        // the view is computed again and the window put back if it differs.
        UpdateView(false);
        return;
    }
    // Back through the user scale; a window only moved keeps the stack's size as it was.
    const float scale = float(m_userScale);
    ZRRectangle requested = ZRRectangleFromGRectangleRounded(
        ZRGRectangle{{actual.x / scale, actual.y / scale}, {actual.width / scale, actual.height / scale}});
    // Without this, a stack at x 1 and 301 wide at scale 0.5 would shrink: its window runs from 1
    // to 151, 150 wide, which scales back to 300.
    if (actual.width == oldWindow.width && actual.height == oldWindow.height) {
        requested.width = before.width;
        requested.height = before.height;
    }
    m_windowRect = actual;
    m_visibleStackRect = ZRRectangle{0, 0, requested.width, requested.height};
    // A small move can vanish in the rounding: at scale 2 a window going from x 200 to 199 gives
    // 99.5, which rounds to the same 100.
    if (requested == before)
        return;
    // Stores the rectangle without UpdateView, which would compute the window again from the
    // rounded values and could shift it under the user's hand.
    ZRObject::SetRect(requested);
    SizeCardLayer();
    RedrawAll();
    if (sendMessages)
        SendMoveResizeMessages(before);
}

void ZRStack::SendMoveResizeMessages(const ZRRectangle& before)
{
    const ZRRectangle now = GetRect();
    ZRCard* card = GetCurrentCard();
    if (card == nullptr || now == before)
        return;
    // A change of size wins: when the position changed as well, only resizeStack is sent.
    if (now.width != before.width || now.height != before.height) {
        ZRParameter width, height, oldWidth, oldHeight;
        width.SetReal(now.width);
        height.SetReal(now.height);
        oldWidth.SetReal(before.width);
        oldHeight.SetReal(before.height);
        width.m_next = &height;
        height.m_next = &oldWidth;
        oldWidth.m_next = &oldHeight;
        card->SendNotice(ZREngineName<"resizeStack">(), &width);
        // The parameters are locals linked to one another, so the links are cut before they are
        // destroyed.
        width.m_next = height.m_next = oldWidth.m_next = nullptr;
    } else {
        card->SendPointMessage(ZREngineName<"moveStack">(), now.x, now.y);
    }
}

ZRPoint ZRStack::WindowToStackPoint(ZRPoint point) const
{
    if (ZRGAffineTransformIsIdentity(m_viewTransform))
        return point;
    const ZRGPoint p = ZRGPointApplyAffineTransform(ZRGPoint{float(point.x), float(point.y)},
                                                    ZRGAffineTransformInvert(m_viewTransform));
    // Floor puts a pixel in the stack unit that contains it, also left of the origin: at scale 2,
    // window x 5 gives 2 and -1 gives -1, where a cast would give 0.
    return ZRPoint{int16_t(ClampOrZero(std::floor(p.x), -32768.0f, 32767.0f)),
                   int16_t(ClampOrZero(std::floor(p.y), -32768.0f, 32767.0f))};
}

ZRPoint ZRStack::StackToWindowPoint(ZRPoint point) const
{
    if (ZRGAffineTransformIsIdentity(m_viewTransform))
        return point;
    // Not an exact inverse of WindowToStackPoint, since both round down: at scale 1.5, stack x 3
    // gives 4, and 4 goes back to 2.
    const ZRGPoint p = ZRGPointApplyAffineTransform(ZRGPoint{float(point.x), float(point.y)}, m_viewTransform);
    return ZRPoint{int16_t(ClampOrZero(std::floor(p.x), -32768.0f, 32767.0f)),
                   int16_t(ClampOrZero(std::floor(p.y), -32768.0f, 32767.0f))};
}

// Returns a whole rectangle, though the conversions below use only its x and y.
ZRRectangle ZRStack::GetWindowOrigin() const
{
    const ZRRectangle rect = GetRect();
    if (m_userScale == 1.0 && !IsEffectiveFullscreen())
        return rect;
    if (m_window != nullptr && IsOpenInWindow())
        return m_viewRect;
    // Without a window: where the view would put one.
    const float scale = float(m_userScale);
    return ZRRectangleFromGRectangleRounded(
        ZRGRectangle{{rect.x * scale, rect.y * scale}, {rect.width * scale, rect.height * scale}});
}

ZRPoint ZRStack::GlobalToStackPoint(ZRPoint point) const
{
    const ZRRectangle view = GetWindowOrigin();
    // The window's origin comes off first, because the view transform works in window coordinates.
    return WindowToStackPoint(ZRPoint{int16_t(point.x - view.x), int16_t(point.y - view.y)});
}

ZRPoint ZRStack::StackToGlobalPoint(ZRPoint point) const
{
    const ZRRectangle view = GetWindowOrigin();
    const ZRPoint local = StackToWindowPoint(point);
    // With the window at x 100 and a scale of 2, stack x 10 becomes 20 in the window and 120 on
    // the screen.
    return ZRPoint{int16_t(local.x + view.x), int16_t(local.y + view.y)};
}

ZRRectangle ZRStack::StackToGlobalRect(const ZRRectangle& rect) const
{
    const ZRRectangle view = GetWindowOrigin();
    const ZRGAffineTransform toScreen = ZRGAffineTransformTranslate(m_viewTransform, float(view.x), float(view.y));
    // The whole rectangle is mapped in floats and made integer once, at the end, rather than
    // corner by corner through StackToGlobalPoint, which rounds each point down.
    return ZRRectangleFromGRectangle(ZRGRectangleApplyAffineTransform(ToGRect(rect), toScreen));
}
