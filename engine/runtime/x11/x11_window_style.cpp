// Stack window styles as window-manager hints. A stack whose decorations name no title, menu,
// minimize or maximize is a frameless utility window whatever its mode; modeless stacks are
// dialogs without a place in the task bar, palettes and drawers utility windows, modal stacks and
// sheets modal dialogs, and menus, tooltips and iconified stacks frameless windows kept on top.
#include "x11_window_style.h"

#include <cmath>
#include <cstdint>

#include "objects/stack.h"

namespace {

// A limit in device pixels. A hint holds a signed 32-bit number, so a huge scale saturates there;
// NaN (a limit of 0 at an infinite scale) is no limit.
uint32_t DevicePixelLimit(float pixels)
{
    if (!(pixels > 0))
        return 0;
    return pixels >= 2147483648.0f ? uint32_t(INT32_MAX) : uint32_t(pixels);
}

}  // namespace

ZRHostWindowStyle ZRX11WindowStyleFor(const ZRX11WindowStyleInput& input)
{
    ZRHostWindowStyle style{};
    style.kind = ZRHostWindowKind::kNormal;
    style.titleBar = true;
    style.resizable = input.resizable;
    constexpr uint16_t kFramed = kZRDecorationTitle | kZRDecorationMenu | kZRDecorationMinimize | kZRDecorationMaximize;
    const bool titled = !input.decorationsGiven || (input.decorations & kZRDecorationTitle) != 0;
    bool frameless = input.decorationsGiven && (input.decorations & kFramed) == 0;

    switch (input.mode) {
    case kZRStackModeToplevelEditable:
    case kZRStackModeToplevel:
        break;
    case kZRStackModeModeless:
        style.kind = ZRHostWindowKind::kDialog;
        break;
    case kZRStackModePalette:
    case kZRStackModeDrawer:
        if (titled)
            style.kind = ZRHostWindowKind::kUtility;
        break;
    case kZRStackModeModal:
    case kZRStackModeSheet:
        style.kind = ZRHostWindowKind::kDialog;
        style.modal = true;
        style.titleBar = titled;
        break;
    case kZRStackModeTooltip:
        style.kind = ZRHostWindowKind::kTooltip;
        style.above = true;
        frameless = true;
        break;
    default:
        style.kind = ZRHostWindowKind::kPopupMenu;
        style.above = true;
        frameless = true;
        break;
    }
    if (frameless) {
        style.titleBar = false;
        if (style.kind == ZRHostWindowKind::kNormal || style.kind == ZRHostWindowKind::kDialog)
            style.kind = ZRHostWindowKind::kUtility;
    }
    if (input.decorationsGiven && (input.decorations & kZRX11DecorationSystem) != 0)
        style.above = true;
    // The limits hold the content at the stack's scale, at least the minimum and at most the maximum.
    const float scale = input.scale > 0 ? input.scale : 1;
    style.minWidth = DevicePixelLimit(std::floor(input.minWidth * scale));
    style.minHeight = DevicePixelLimit(std::floor(input.minHeight * scale));
    style.maxWidth = DevicePixelLimit(std::ceil(input.maxWidth * scale));
    style.maxHeight = DevicePixelLimit(std::ceil(input.maxHeight * scale));
    return style;
}

uint8_t ZRX11WindowAlphaFor(uint8_t opacityPercent)
{
    return uint8_t(opacityPercent >= 100 ? 255 : opacityPercent * 255 / 100);
}
