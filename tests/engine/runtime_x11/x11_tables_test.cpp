// The X screen's tables, checked without a display: window styles from modes and decorations,
// opacity, keys and wheels, and the conversions between logical and device pixels.
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "objects/stack.h"
#include "x11_key_translation.h"
#include "x11_screen.h"
#include "x11_window_style.h"

namespace {

// Builds the input for one table row with limits of 32 to 32767 and a scale of 1, so a row states
// only what it varies. The flag given separates a stack that has no decorations set, where the
// mode picks the defaults, from one whose decorations are set and may still hold no known bit.
ZRX11WindowStyleInput Input(uint32_t mode, bool given = false, uint16_t decorations = 0, bool resizable = false)
{
    // The braces fill the members by position, so this list has to follow their order in the
    // struct. Width and height are left out here; a test that depends on the window's own size
    // sets them afterwards.
    return ZRX11WindowStyleInput{mode, given, decorations, resizable, 32, 32, 32767, 32767, 1};
}

}  // namespace

// Checks that the mode gives the kind and the modal flag, and that given decorations can then
// change the kind, the title bar and the stacking. The modal flag follows the mode even when the
// kind changes: a modal stack with 0x40 becomes kUtility and loses its title bar, yet stays modal.
TEST(X11WindowStyle, ModesAndDecorationsChooseKindFrameAndPlace)
{
    struct Case {
        const char* name;
        ZRX11WindowStyleInput input;
        ZRHostWindowKind kind;
        bool titleBar, above, modal;
    };
    // Rows with the same mode are meant to be compared. A palette is kUtility by default, but with
    // only the menu bit given it falls back to kNormal with no title bar. The system bit changes
    // nothing but above, for a top-level and a modeless stack alike.
    const Case cases[] = {
        {"default top-level", Input(kZRStackModeToplevel), ZRHostWindowKind::kNormal, true, false, false},
        {"modeless", Input(kZRStackModeModeless), ZRHostWindowKind::kDialog, true, false, false},
        {"palette", Input(kZRStackModePalette), ZRHostWindowKind::kUtility, true, false, false},
        // A window menu shows only in a title bar: without the title there is none.
        {"palette without a title", Input(kZRStackModePalette, true, kZRDecorationMenu), ZRHostWindowKind::kNormal,
         false, false, false},
        {"modal", Input(kZRStackModeModal), ZRHostWindowKind::kDialog, true, false, true},
        {"sheet", Input(kZRStackModeSheet), ZRHostWindowKind::kDialog, true, false, true},
        {"pulldown menu", Input(kZRStackModePulldown), ZRHostWindowKind::kPopupMenu, false, true, false},
        {"tooltip", Input(kZRStackModeTooltip), ZRHostWindowKind::kTooltip, false, true, false},
        {"metal alone is frameless", Input(kZRStackModeToplevel, true, 0x40), ZRHostWindowKind::kUtility, false, false,
         false},
        {"metal modal", Input(kZRStackModeModal, true, 0x40), ZRHostWindowKind::kUtility, false, false, true},
        {"system stays above", Input(kZRStackModeToplevel, true, kZRDecorationTitle | kZRX11DecorationSystem),
         ZRHostWindowKind::kNormal, true, true, false},
        {"system modeless", Input(kZRStackModeModeless, true, kZRDecorationTitle | kZRX11DecorationSystem),
         ZRHostWindowKind::kDialog, true, true, false},
    };
    for (const Case& c : cases) {
        // The expectations don't stop the test, so several rows can fail in one run; the trace
        // puts the row's name on each failure.
        SCOPED_TRACE(c.name);
        ZRHostWindowStyle style = ZRX11WindowStyleFor(c.input);
        EXPECT_EQ(style.kind, c.kind);
        EXPECT_EQ(style.titleBar, c.titleBar);
        EXPECT_EQ(style.above, c.above);
        EXPECT_EQ(style.modal, c.modal);
    }
}

// Checks how mode, decorations and resizability combine, since no single one of them settles a
// button. Maximize needs the bit or the default, and a resizable stack too; modeless and palette
// defaults leave it out. A task bar entry is a matter of mode first: modeless and sheet stacks
// skip it even when the force bit is set, while palettes and top-level stacks obey that bit.
TEST(X11WindowStyle, DecorationsChooseTheButtonsTheirFunctionsAndTheTaskBarEntry)
{
    // Each button constant carries the title bit, because a button shows only in a title bar. The
    // task bar constant doesn't, so it can be combined with a frameless window.
    constexpr uint16_t kTitle = kZRDecorationTitle, kMenu = kZRDecorationMenu | kTitle,
                       kMinimize = kZRDecorationMinimize | kTitle, kMaximize = kZRDecorationMaximize | kTitle,
                       kClose = kZRDecorationClose | kTitle, kTaskbar = kZRX11DecorationForceTaskbar;
    struct Case {
        const char* name;
        ZRX11WindowStyleInput input;
        bool menu, minimize, maximize, closable, resizable, skipTaskbar;
    };
    // In the row for a maximize box on a fixed-size stack, maximize and close are asked for but
    // resizable is false, so maximize is dropped while close stays. That row also expects a menu
    // button, though its decorations name only maximize, close and title. A top-level stack given
    // decorations without a title skips the task bar unless the force bit is there.
    const Case cases[] = {
        {"default top-level", Input(kZRStackModeToplevel), true, true, false, true, false, false},
        {"default resizable top-level", Input(kZRStackModeToplevel, false, 0, true), true, true, true, true, true,
         false},
        {"all five, resizable", Input(kZRStackModeToplevel, true, kMenu | kMinimize | kMaximize | kClose, true), true,
         true, true, true, true, false},
        {"a maximize box needs a resizable stack", Input(kZRStackModeToplevel, true, kMaximize | kClose), true, false,
         false, true, false, false},
        {"no close", Input(kZRStackModeToplevel, true, kMenu | kMinimize, true), true, true, false, false, true, false},
        {"title alone", Input(kZRStackModeToplevel, true, kTitle), false, false, false, false, false, false},
        {"a window shape keeps the close", Input(kZRStackModeToplevel, true, kZRDecorationWindowShape), false, false,
         false, true, false, true},
        {"a number without bits", Input(kZRStackModeToplevel, true, 0x8000), false, false, false, false, false, true},
        {"frameless in the task bar", Input(kZRStackModeToplevel, true, 0x40 | kTaskbar), false, false, false, false,
         false, false},
        {"modeless", Input(kZRStackModeModeless, false, 0, true), true, true, false, true, true, true},
        {"modeless drops forcetaskbar", Input(kZRStackModeModeless, true, kMenu | kClose | kTaskbar), true, false,
         false, true, false, true},
        {"palette", Input(kZRStackModePalette), true, true, false, true, false, true},
        {"palette kept in the task bar", Input(kZRStackModePalette, true, kMenu | kTaskbar), true, false, false, false,
         false, false},
        {"modal has no buttons", Input(kZRStackModeModal, false, 0, true), false, false, false, true, true, true},
        {"sheet", Input(kZRStackModeSheet, true, kMenu | kMinimize | kClose | kTaskbar), false, false, false, true,
         false, true},
        {"system resizes when resizable", Input(kZRStackModeToplevel, true, 0x40 | kZRX11DecorationSystem, true), false,
         false, false, false, true, true},
        {"pulldown menu", Input(kZRStackModePulldown), false, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRHostWindowStyle style = ZRX11WindowStyleFor(c.input);
        EXPECT_EQ(style.menuButton, c.menu);
        EXPECT_EQ(style.minimizeButton, c.minimize);
        EXPECT_EQ(style.maximizeButton, c.maximize);
        EXPECT_EQ(style.closable, c.closable);
        EXPECT_EQ(style.resizable, c.resizable);
        EXPECT_EQ(style.skipTaskbar, c.skipTaskbar);
    }
}

// A fixed size is expressed by making the minimum and maximum equal to the current size, here 321
// by 123, in place of the 32 and 32767 that Input supplies.
TEST(X11WindowStyle, AWindowTheUserCannotResizeHasItsOwnSizeAsItsOnlyOne)
{
    ZRX11WindowStyleInput input = Input(kZRStackModeToplevel);
    input.width = 321;
    input.height = 123;
    ZRHostWindowStyle style = ZRX11WindowStyleFor(input);
    EXPECT_EQ(style.minWidth, 321u);
    EXPECT_EQ(style.maxWidth, 321u);
    EXPECT_EQ(style.minHeight, 123u);
    EXPECT_EQ(style.maxHeight, 123u);
    // A resizable one keeps the stack's limits.
    input.resizable = true;
    // The style is a value worked out from the input at the time of the call, so it has to be
    // asked for again after a change. Width is still 321 here, which shows that a resizable
    // stack's limits ignore it.
    style = ZRX11WindowStyleFor(input);
    EXPECT_EQ(style.minWidth, 32u);
    EXPECT_EQ(style.maxWidth, 32767u);
}

// Limits are multiplied by the scale and rounded outwards, the minimum down and the maximum up, so
// that rounding never shuts out a size the stack itself allows.
TEST(X11WindowStyle, ResizingAndLimitsFollowTheStackAtItsScale)
{
    ZRX11WindowStyleInput input = Input(kZRStackModeToplevel, false, 0, true);
    input.minWidth = 101;
    input.minHeight = 50;
    input.maxWidth = 301;
    input.maxHeight = 200;
    input.scale = 1.5f;
    ZRHostWindowStyle style = ZRX11WindowStyleFor(input);
    EXPECT_TRUE(style.resizable);
    EXPECT_EQ(style.minWidth, 151u);  // floor of 151.5
    EXPECT_EQ(style.minHeight, 75u);
    EXPECT_EQ(style.maxWidth, 452u);  // ceiling of 451.5
    EXPECT_EQ(style.maxHeight, 300u);
    EXPECT_FALSE(ZRX11WindowStyleFor(Input(kZRStackModeToplevel)).resizable);

    // A scale a script may set: the largest limits go past 32 bits, and at an infinite scale a
    // limit of 0 is NaN.
    input.minWidth = 0;
    // 65535 at a scale of 1e6 is about 6.5e10, far above INT32_MAX. Converting a float that is out
    // of range or NaN to an integer is undefined in C++, so the limit has to be brought into range
    // before the conversion: too large becomes INT32_MAX, and NaN becomes 0.
    input.maxWidth = input.maxHeight = 65535;
    for (float scale : {1e6f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(scale);
        input.scale = scale;
        style = ZRX11WindowStyleFor(input);
        EXPECT_EQ(style.minWidth, 0u);
        EXPECT_EQ(style.maxWidth, uint32_t(INT32_MAX));
        EXPECT_EQ(style.maxHeight, uint32_t(INT32_MAX));
    }
}

// The percentage is scaled to 255 and truncated: 99 gives 252.45 and so 252, 50 gives 127.5 and so
// 127. Above 100 it is capped; uncapped, 150 would give 382, which doesn't fit in 8 bits.
TEST(X11WindowStyle, OpacityPercentBecomesAlpha)
{
    const std::pair<uint8_t, uint8_t> cases[] = {{100, 255}, {99, 252}, {50, 127}, {0, 0}, {150, 255}};
    for (auto [percent, alpha] : cases) {
        // Without the cast a uint8_t would be printed as a character.
        SCOPED_TRACE(int(percent));
        EXPECT_EQ(ZRX11WindowAlphaFor(percent), alpha);
    }
}

// Checks the two results of a translation separately, because a key can have a code without text.
// Shift and the arrows have no character to begin with, while Delete arrives with 0x7F and must
// lose it, or it would be typed into a field.
TEST(X11KeyTranslation, KeysymsAndCharactersBecomeEngineKeyCodes)
{
    struct Case {
        const char* name;
        uint32_t keysym, character, code, text;
    };
    // Keypad keys take the code of what they do: 0xFFB1 with the character 0x31 becomes 0x31, and
    // 0xFF96 without a character becomes the plain left arrow 0xFF51. Keypad enter is the
    // exception and keeps 0xFF8D, so it can be told from return. A Unicode keysym, 0x01000000 plus
    // the code point, passes through unchanged, but a vendor keysym becomes 0.
    const Case cases[] = {
        {"a", 0x61, 0x61, 0x61, 0x61},
        {"shift 1", 0x21, 0x21, 0x21, 0x21},
        {"F5", 0xFFC2, 0, 0xFFC2, 0},
        {"keypad enter", 0xFF8D, 0x0D, 0xFF8D, 0x0D},
        {"return", 0xFF0D, 0x0D, 0xFF0D, 0x0D},
        {"escape", 0xFF1B, 0x1B, 0xFF1B, 0x1B},
        {"backspace", 0xFF08, 0x08, 0xFF08, 0x08},
        {"delete types no text", 0xFFFF, 0x7F, 0xFFFF, 0},
        {"left arrow", 0xFF51, 0, 0xFF51, 0},
        {"keypad 1 with num lock", 0xFFB1, 0x31, 0x31, 0x31},
        {"e acute", 0xE9, 0xE9, 0xE9, 0xE9},
        {"euro above U+00FF", 0x20AC | 0x01000000, 0x20AC, 0x20AC | 0x1000000, 0x20AC},
        {"shift alone", 0xFFE1, 0, 0xFFE1, 0},
        {"shift tab is tab", 0xFE20, 0x09, 0xFF09, 0x09},
        {"keypad left without num lock", 0xFF96, 0, 0xFF51, 0},
        {"keypad end without num lock", 0xFF9C, 0, 0xFF57, 0},
        {"keypad 5 without num lock", 0xFF9D, 0, 0xFFBD, 0},
        {"keypad insert without num lock", 0xFF9E, 0, 0xFF63, 0},
        {"keypad delete types no text", 0xFF9F, 0x7F, 0xFFFF, 0},
        {"no symbol", 0, 0, 0, 0},
        {"vendor keysym", 0x1008FF11, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRX11Key key = ZRX11TranslateKey(c.keysym, c.character);
        EXPECT_EQ(key.code, c.code);
        EXPECT_EQ(key.character, c.text);
    }
}

// X reports wheel movement as presses of buttons 4 to 7. The codes don't rise with the buttons, as
// 4 gives 0xFF1D and 5 gives 0xFF1C, so they can't be had by adding an offset. Other buttons give
// 0, tested on both sides of the range with 3 and 8.
TEST(X11KeyTranslation, WheelButtonsBecomeTheWheelKeyCodes)
{
    EXPECT_EQ(ZRX11WheelKeyCode(4), 0xFF1Du);
    EXPECT_EQ(ZRX11WheelKeyCode(5), 0xFF1Cu);
    EXPECT_EQ(ZRX11WheelKeyCode(6), 0xFF1Eu);
    EXPECT_EQ(ZRX11WheelKeyCode(7), 0xFF1Fu);
    for (uint32_t button : {0u, 1u, 2u, 3u, 8u})
        EXPECT_EQ(ZRX11WheelKeyCode(button), 0u) << button;
}

TEST(X11Scale, RectanglesRoundTripAndPointsTruncate)
{
    // The width 101 * 1.5 = 151.5 becomes 151. On the way back 151 / 1.5 = 100.67 must become 101;
    // truncating there as well would lose a pixel on the round trip.
    EXPECT_EQ(ZRX11ScaleRectToDevice(ZRRectangle{10, 10, 101, 101}, 1.5f), (ZRRectangle{15, 15, 151, 151}));
    EXPECT_EQ(ZRX11ScaleRectToLogical(ZRRectangle{15, 15, 151, 151}, 1.5f), (ZRRectangle{10, 10, 101, 101}));
    EXPECT_EQ(ZRX11ScaleRectToDevice(ZRRectangle{-3, 7, 5, 5}, 1.0f), (ZRRectangle{-3, 7, 5, 5}));
    // Negative coordinates show that truncation goes towards zero: -4.5 becomes -4, where a floor
    // would give -5.
    EXPECT_EQ(ZRX11ScalePointToDevice(ZRPoint{-3, 3}, 1.5f), (ZRPoint{-4, 4}));
    EXPECT_EQ(ZRX11ScalePointToLogical(ZRPoint{-5, 5}, 1.5f), (ZRPoint{-3, 3}));
    // Beyond 16 bits: clamped, never wrapped.
    EXPECT_EQ(ZRX11ScaleRectToDevice(ZRRectangle{30000, -30000, 60000, 10}, 2.0f),
              (ZRRectangle{32767, -32768, 65535, 20}));
}

// The area covers x from 100 to 900 and y from 0 to 600. A rectangle past the far edge is moved
// back by its own size, so 300 wide ends at x = 600. The near edge wins when both can't be met: a
// height of 900 would put the top at -300, and it is held at 16 instead, the room kept for a
// title. Without that room the top limit is the area's own edge.
TEST(X11Scale, ConstrainingMovesIntoTheAreaWithoutResizing)
{
    const ZRRectangle area{100, 0, 800, 600};
    struct Case {
        const char* name;
        ZRRectangle rect;
        bool keepTitleRoom;
        ZRRectangle expected;
    };
    const Case cases[] = {
        {"inside stays", {200, 100, 300, 200}, false, {200, 100, 300, 200}},
        {"left of the area", {50, 100, 300, 200}, false, {100, 100, 300, 200}},
        {"past the right edge", {800, 100, 300, 200}, false, {600, 100, 300, 200}},
        {"wider than the area", {800, 100, 900, 200}, false, {100, 100, 900, 200}},
        {"above the area", {200, -20, 300, 200}, false, {200, 0, 300, 200}},
        {"title room at the top", {200, 5, 300, 200}, true, {200, 16, 300, 200}},
        {"below the area", {200, 500, 300, 200}, true, {200, 400, 300, 200}},
        {"taller than the area", {200, 500, 300, 900}, true, {200, 16, 300, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function changes the rectangle in place, so it works on a copy of the constant row.
        ZRRectangle rect = c.rect;
        ZRX11ConstrainRect(&rect, area, c.keepTitleRoom);
        EXPECT_EQ(rect, c.expected);
    }
}

// The result has premultiplied alpha: the shape's alpha becomes the pixel's alpha and each colour
// is multiplied by it over 255. For 0xFF8040C0 at 128, the colours 128, 64 and 192 become 64, 32
// and 96, giving 0x80402060.
TEST(X11WindowShape, AShapesAlphaReplacesThePixelsAndScalesItsColours)
{
    struct Case {
        uint32_t pixel;
        uint8_t m;
        uint32_t masked;
    };
    const Case cases[] = {
        {0xFF123456u, 255, 0xFF123456u},                                   // opaque keeps the colours
        {0xFF123456u, 0, 0x00000000u},                                     // clear is all four channels 0
        {0xFFFFFFFFu, 128, 0x80808080u}, {0xFF8040C0u, 128, 0x80402060u},  // 192 * 128 / 255 = 96.4 rounds to 96
        {0x80FF00FFu, 255, 0xFFFF00FFu},                                   // the old alpha is replaced, not multiplied
        {0xFFFFFFFFu, 1, 0x01010101u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZRX11MaskPixel(c.pixel, c.m), c.masked) << std::hex << c.pixel << " " << int(c.m);
}
