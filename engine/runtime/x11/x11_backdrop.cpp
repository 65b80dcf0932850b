// The backdrop: an undecorated window behind the engine's windows that covers the working area of
// the first display, filled with a colour or a pattern, with its image (while the second request
// holds) near the bottom left corner. A press or release on it tells the default stack's current
// card ("mouseDownInBackdrop", "mouseUpInBackdrop") after activating a stack. Two requests keep it
// up: the script's and a second kind; it goes when neither holds. Over it the pointer shows the
// engine's cursor: the busy one, else the script's, else the default, else the arrow.
#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/image.h"
#include "exec/interface_state.h"
#include "foundation/error.h"
#include "graphics/context.h"
#include "images/image_pattern.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/stack.h"
#include "objects/stack_cursor.h"
#include "objects/stack_list.h"
#include "platform/x11_display.h"
#include "render/graphics_context.h"
#include "runtime/cursor.h"
#include "runtime/engine_names.h"
#include "runtime/x11_screen.h"
#include "x11_screen.h"

// The working area of the first display, in device pixels.
bool ZRX11Screen::FindBackdropRect(ZRRectangle* rect)
{
    ZRHostMonitor monitors[8];
    if (ZRHostDisplayListMonitors(m_display, monitors, 8) == 0)
        return false;
    const ZRHostMonitor& first = monitors[0];
    *rect = ZRRectangle{int16_t(first.workX), int16_t(first.workY), uint16_t(first.workWidth),
                        uint16_t(first.workHeight)};
    return true;
}

void ZRX11Screen::PlaceBackdrop()
{
    ZRRectangle rect;
    if (m_backdropWindow == 0 || !FindBackdropRect(&rect) || rect == m_backdropRect)
        return;
    m_backdropRect = rect;
    ZRHostWindowSetGeometry(m_display, m_backdropWindow, rect.x, rect.y, rect.width, rect.height);
    PaintBackdrop();
}

void ZRX11Screen::EnableBackdrop(bool kind)
{
    if (m_backdropRequested[kind])
        return;
    m_backdropRequested[kind] = true;
    if (m_backdropWindow != 0)
        ZRHostWindowDestroy(m_display, std::exchange(m_backdropWindow, 0));
    if (!FindBackdropRect(&m_backdropRect))
        return;
    m_backdropWindow = ZRHostWindowCreate(m_display, m_backdropRect.x, m_backdropRect.y, m_backdropRect.width,
                                          m_backdropRect.height);
    if (m_backdropWindow == 0)
        return;
    ZRHostWindowMakeBackdrop(m_display, m_backdropWindow);
    UpdateBackdropCursor();
    ZRHostWindowShow(m_display, m_backdropWindow, false);
    // Shown as an activated window: the engine's windows come forward, the backdrop directly below.
    ConstrainWindowOrder(m_backdropWindow, true);
    PaintBackdrop();
}

void ZRX11Screen::DisableBackdrop(bool kind)
{
    if (!m_backdropRequested[kind])
        return;
    m_backdropRequested[kind] = false;
    if (m_backdropWindow == 0)
        return;
    if (m_backdropRequested[!kind])
        PaintBackdrop();
    else
        ZRHostWindowHide(m_display, m_backdropWindow);
}

void ZRX11Screen::ConfigureBackdrop(const ZRColor& color, ZRPattern* pattern, ZRObject* image)
{
    if (color == m_backdropColor && pattern == m_backdropPattern && image == m_backdropImage.Get())
        return;
    m_backdropColor = color;
    if (pattern != nullptr)
        ZRPatternRetain(pattern);
    ZRPatternRelease(std::exchange(m_backdropPattern, pattern));
    m_backdropImage = ZRObjectHandle(image);
    if (m_backdropRequested[0] || m_backdropRequested[1])
        PaintBackdrop();
}

bool ZRX11Screen::IsBackdropShown() const
{
    return m_backdropWindow != 0 && (m_backdropRequested[0] || m_backdropRequested[1]);
}

void ZRX11Screen::PaintBackdrop()
{
    if (!IsBackdropShown())
        return;
    const uint32_t width = m_backdropRect.width, height = m_backdropRect.height;
    std::vector<uint32_t> pixels;
    try {
        pixels.resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
        return;
    }
    ZRGContextRef context = nullptr;
    if (!ZRGContextCreateWithPixels(width, height, width * 4, pixels.data(), false, &context)) {
        ZRErrorReset();
        return;
    }
    ZRGContextScaleCTM(context, m_scale, m_scale);
    bool patterned = false;
    if (m_backdropPattern != nullptr) {
        ZRGImageRef tile = nullptr;
        ZRGAffineTransform transform;
        if (ZRPatternLockForTransform(m_backdropPattern, ZRGContextGetDeviceTransform(context), &tile, &transform)) {
            ZRGImageFilter filter = kZRGImageFilterNone;
            ZRPatternGetFilter(m_backdropPattern, &filter);
            ZRGContextSetFillPattern(context, tile, transform, filter);
            ZRPatternUnlock(m_backdropPattern, tile);
            patterned = true;
        } else {
            ZRErrorReset();
        }
    }
    if (!patterned)
        ZRGContextSetFillRGBAColor(context, m_backdropColor.red / 65535.0f, m_backdropColor.green / 65535.0f,
                                   m_backdropColor.blue / 65535.0f, 1);
    ZRGContextAddRectangle(context, ZRGRectangle{0, 0, width / m_scale, height / m_scale});
    ZRGContextFill(context);
    // The image stands 32 pixels in from the left and bottom edges, at its own size.
    auto* image = dynamic_cast<ZRImage*>(m_backdropImage.Get());
    if (image != nullptr && m_backdropRequested[1]) {
        const ZRRectangle rect = image->GetRect();
        const int32_t left = 32;
        const int32_t top = int32_t(std::lround(height / m_scale)) - int32_t(rect.height) - 32;
        ZRGraphicsContext drawing(context);
        image->DrawCentered(drawing, int16_t(std::clamp(left + rect.width / 2, INT16_MIN + 0, INT16_MAX + 0)),
                            int16_t(std::clamp(top + rect.height / 2, INT16_MIN + 0, INT16_MAX + 0)));
    }
    ZRGContextRelease(context);
    ZRHostWindowPutPixels(m_display, m_backdropWindow, pixels.data(), width * 4, width, height, 0, 0, width, height);
    ZRHostDisplayFlush(m_display, false);
}

void ZRX11Screen::UpdateBackdropCursor()
{
    if (m_backdropWindow == 0)
        return;
    ZRCursor* cursor = ZRbusycursor                    ? GetStandardCursor(kZRCursorWatch)
                       : ZRCursorScriptCursorInForce() ? ZRcursor
                       : ZRdefaultcursor != nullptr    ? ZRdefaultcursor
                                                       : GetStandardCursor(kZRCursorBrowse);
    ZRHostWindowSetCursor(m_display, m_backdropWindow, cursor != nullptr ? cursor->handle : 0);
}

void ZRX11Screen::HandleBackdropMessage(const ZRHostMessage& message)
{
    const bool down = message.kind == ZRHostMessageKind::kButtonDown;
    switch (message.kind) {
    case ZRHostMessageKind::kExpose:
        PaintBackdrop();
        return;
    case ZRHostMessageKind::kEnter:
        UpdateBackdropCursor();
        return;
    case ZRHostMessageKind::kButtonDown:
    case ZRHostMessageKind::kButtonUp:
        // The wheels are not buttons here.
        if (message.button < 1 || message.button > 3)
            return;
        break;
    default:
        return;
    }
    if (down) {
        // A press brings the engine's front stack forward, else the first with a window on show.
        ZRStack* front = dynamic_cast<ZRStack*>(ZRtopstack.Get());
        if (front == nullptr || !front->IsOpenInWindow() || !IsWindowVisible(front->GetWindow())) {
            front = nullptr;
            for (uint32_t i = 0; ZRstacks != nullptr && i < ZRstacks->GetCount() && front == nullptr; ++i) {
                ZRStack* stack = ZRstacks->GetAt(i);
                if (stack != nullptr && stack->IsOpenInWindow() && IsWindowVisible(stack->GetWindow()))
                    front = stack;
            }
        }
        if (front != nullptr)
            front->ActivateWindow();
    }
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr)
        return;
    const double which = message.button == 1 ? 1 : 2;
    card->SendNumberMessage(down ? ZREngineName<"mouseDownInBackdrop">() : ZREngineName<"mouseUpInBackdrop">(), which);
}
