// Stack window styles as window-manager hints. The frame is built as the desktop the engine was
// made for builds it from a stack's mode and decorations: a title bar, a window menu with a close
// button, minimise and maximise buttons, a sizing border, and whether the window is a tool window
// (no task-bar entry) or forced into the task bar. Then it is said in X11's terms: the window's
// kind, the Motif hints' decorations and functions, and the task-bar state. A stack whose
// decorations name no title, menu, minimize or maximize is frameless whatever its mode; modeless
// stacks are dialogs without a place in the task bar, palettes and drawers utility windows, modal
// stacks and sheets modal dialogs without buttons, and menus, tooltips and iconified stacks
// frameless windows kept on top.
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

struct Frame {
    bool caption, menu, minimize, maximize, sizing;
    bool toolWindow, inTaskbar, topmost;
};

Frame FrameFor(const ZRX11WindowStyleInput& input)
{
    const uint16_t d = input.decorations;
    const bool given = input.decorationsGiven;
    const bool titled = !given || (d & kZRDecorationTitle) != 0;
    constexpr uint16_t kFramed = kZRDecorationTitle | kZRDecorationMenu | kZRDecorationMinimize | kZRDecorationMaximize;
    Frame f{};
    if (given) {
        f.caption = (d & kZRDecorationTitle) != 0;
        f.menu = (d & (kZRDecorationMenu | kZRDecorationMinimize | kZRDecorationMaximize)) != 0;
        f.minimize = (d & kZRDecorationMinimize) != 0;
        f.maximize = (d & kZRDecorationMaximize) != 0;
        f.topmost = (d & kZRX11DecorationSystem) != 0;
        f.inTaskbar = (d & kZRX11DecorationForceTaskbar) != 0;
    } else {
        f.caption = f.menu = f.minimize = true;
    }
    if (given && (d & kFramed) == 0) {
        // Frameless, whatever the mode.
        f.toolWindow = true;
    } else {
        switch (input.mode) {
        case kZRStackModeToplevelEditable:
        case kZRStackModeToplevel:
            if (!given)
                f.sizing = f.maximize = true;
            f.sizing = input.resizable;
            f.maximize = f.maximize && input.resizable;
            break;
        case kZRStackModeModeless:
            f.sizing = input.resizable;
            f.maximize = f.maximize && input.resizable;
            f.toolWindow = true;
            f.inTaskbar = f.topmost = false;
            break;
        case kZRStackModePalette:
        case kZRStackModeDrawer:
            f.sizing = input.resizable;
            f.toolWindow = titled;
            break;
        case kZRStackModeModal:
        case kZRStackModeSheet:
            f = Frame{};
            f.caption = titled;
            f.sizing = input.resizable;
            f.toolWindow = titled;
            break;
        default:
            f = Frame{};
            f.toolWindow = f.topmost = true;
            break;
        }
    }
    if (given && (d & kZRX11DecorationSystem) != 0) {
        f.topmost = true;
        f.sizing = f.sizing || input.resizable;
    }
    // Menus and tooltips stay above the windows they belong to, whatever their decorations say.
    if (input.mode >= kZRStackModePulldown && input.mode != kZRStackModeDrawer)
        f.topmost = f.toolWindow = true;
    return f;
}

}  // namespace

bool ZRX11WindowIsClosable(bool decorationsGiven, uint16_t decorations)
{
    return !decorationsGiven || (decorations & (kZRDecorationClose | kZRDecorationWindowShape)) != 0;
}

ZRHostWindowStyle ZRX11WindowStyleFor(const ZRX11WindowStyleInput& input)
{
    const Frame frame = FrameFor(input);
    ZRHostWindowStyle style{};
    style.kind = ZRHostWindowKind::kNormal;
    const bool titled = !input.decorationsGiven || (input.decorations & kZRDecorationTitle) != 0;
    constexpr uint16_t kFramed = kZRDecorationTitle | kZRDecorationMenu | kZRDecorationMinimize | kZRDecorationMaximize;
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
        break;
    case kZRStackModeTooltip:
        style.kind = ZRHostWindowKind::kTooltip;
        frameless = true;
        break;
    default:
        style.kind = ZRHostWindowKind::kPopupMenu;
        frameless = true;
        break;
    }
    if (frameless && (style.kind == ZRHostWindowKind::kNormal || style.kind == ZRHostWindowKind::kDialog))
        style.kind = ZRHostWindowKind::kUtility;

    // A window menu, and the boxes beside it, show only in a title bar.
    style.titleBar = frame.caption;
    style.menuButton = frame.caption && frame.menu;
    style.minimizeButton = style.menuButton && frame.minimize;
    style.maximizeButton = style.menuButton && frame.maximize;
    style.closable = ZRX11WindowIsClosable(input.decorationsGiven, input.decorations);
    style.resizable = frame.sizing;
    style.above = frame.topmost;
    style.skipTaskbar = frame.toolWindow && !frame.inTaskbar;

    if (!style.resizable && input.width != 0 && input.height != 0) {
        // The user cannot resize it: the size it has now is the only one.
        style.minWidth = style.maxWidth = input.width;
        style.minHeight = style.maxHeight = input.height;
        return style;
    }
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
