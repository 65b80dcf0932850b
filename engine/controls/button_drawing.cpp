// A button drawn: its fill (the hilite colour while hilited with hiliteFill, or armed with
// armFill), the default ring, the border of its style (a bevel with threeD, a plain border
// without), the mark of a check box or radio button, and its label lines in its font, placed by
// its text alignment. There is no native theme on this platform, so the engine draws every part
// itself, in the Motif, Macintosh or "Windows 95" look in force.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "controls/field.h"
#include "controls/image.h"
#include "foundation/string.h"
#include "objects/text_style.h"
#include "render/context.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

// Paints a button from its flags, its state bits and the look in force. Draw works from back to
// front: fill, default ring, then either the combobox frame with its entry field or the border,
// mark, icon and label. The parts share the rectangle that Draw has first cut down by the label
// width and the shadow. The context's foreground colour stays as it was last set, so the order of
// colour and drawing calls matters throughout. PressedOffset and DrawsAsArmed give the marks, icon
// and text a common answer on how a pressed or armed button looks.
constexpr uint16_t kLookAppearanceManager = 1;
constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint16_t kLookWindows95 = 5;
constexpr uint16_t kModifierAlt = 4;
constexpr uint32_t kThemeLegacy = 2;
constexpr uint32_t kSlotFore = 0;
constexpr uint32_t kSlotBack = 1;
constexpr uint32_t kSlotHilite = 2;
constexpr uint32_t kSlotBorder = 3;
constexpr uint32_t kSlotTop = 4;
constexpr uint32_t kSlotBottom = 5;
constexpr uint32_t kSlotShadow = 6;
constexpr uint32_t kSlotSelectedText = 14;
constexpr uint32_t kStateDefaultRing = 0x10000;
constexpr uint16_t kRoundRectRadius = 15;
// About half of the full 255.
constexpr uint8_t kDisabledOpacity = 127;
// The dark grey of the Macintosh look's outlines and pressed faces.
constexpr ZRColor kGrey7070{0x7070, 0x7070, 0x7070};

ZRRectangle Grown(const ZRRectangle& r, int16_t by)
{
    return ZRRectangleInset(r, int16_t(-by));
}

// The button's font for its label, released when it goes.
struct LabelFont {
    // Stays null when CopyFont fails, and DrawLabel and DrawTabs then draw no text. The struct
    // owns the reference, so it must not be copied: both copies would release the same font.
    ZRFont* font = nullptr;
    explicit LabelFont(const ZRObject& object)
    {
        if (!object.CopyFont(&font))
            font = nullptr;
    }
    ~LabelFont() { ZRFontRelease(font); }
};

// The lines of a text, split at line feeds (a line feed at the very end adds an empty line).
std::vector<ZRRange> SplitLines(ZRStringRef text)
{
    std::vector<ZRRange> lines;
    const uint32_t length = ZRStringGetLength(text);
    // The test is <= so that the end of the text still yields a line: "a\n" gives {0, 1} and {2,
    // 0}, and an empty text gives one empty line. The result therefore has at least one entry,
    // which DrawLabel relies on when it takes lines.front().
    for (uint32_t start = 0; start <= length;) {
        uint32_t end = start;
        while (end < length && ZRStringGetCharAtIndex(text, end) != u'\n')
            ++end;
        lines.push_back(ZRRange{start, end - start});
        start = end + 1;
    }
    return lines;
}

void Line(ZRContext& context, std::initializer_list<ZRPoint> points)
{
    context.DrawLines(points.begin(), uint16_t(points.size()), false);
}

ZRPoint P(int32_t x, int32_t y)
{
    // Callers do their sums in 32 bits, and the cut to 16 bits happens here.
    return ZRPoint{int16_t(x), int16_t(y)};
}

ZRRectangle Box(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A negative size becomes 0; cast straight to 16 unsigned bits, -1 would turn into 65535.
    return ZRRectangle{int16_t(x), int16_t(y), uint16_t(std::max(width, 0)), uint16_t(std::max(height, 0))};
}

// A dotted outline, every other pixel of the rectangle's edge from its top left corner on,
// inverting what lies beneath so that it shows on any colour. The outline covers the width and
// height less 1, as a one-pixel line through the pixel centres would.
void DrawFocusDots(ZRContext& context, const ZRRectangle& box)
{
    if (box.width < 2 || box.height < 2)
        return;
    const int32_t left = box.x, top = box.y, right = box.x + box.width - 1, bottom = box.y + box.height - 1;
    std::vector<ZRRectangle> dots;
    // The count runs on through the four sides, so the pattern turns the corners unbroken. Each
    // side leaves its last corner to the next one, because a pixel inverted twice would vanish. A
    // box of 5 by 3 takes 4 + 2 + 4 + 2 = 12 steps and gets 6 dots.
    uint32_t step = 0;
    const auto dot = [&](int32_t x, int32_t y) {
        if (step++ % 2 == 0)
            dots.push_back(Box(x, y, 1, 1));
    };
    for (int32_t x = left; x < right; ++x)
        dot(x, top);
    for (int32_t y = top; y < bottom; ++y)
        dot(right, y);
    for (int32_t x = right; x > left; --x)
        dot(x, bottom);
    for (int32_t y = bottom; y > top; --y)
        dot(left, y);
    const ZRInk ink = context.GetInk();
    context.SetForeground(context.GetBlackColor());
    context.SetInk(kZRInkReverse);
    // FillRects takes a 16-bit count, so a long outline is sent in pieces that fit.
    constexpr size_t kChunk = 4096;
    for (size_t i = 0; i < dots.size(); i += kChunk)
        context.FillRects(dots.data() + i, uint16_t(std::min(kChunk, dots.size() - i)));
    // Without this, whatever is drawn after the dots would invert too.
    context.SetInk(ink);
}

// The Macintosh look's rounded outlines: a rectangle with each corner cut by corner pixels, in
// black, or grey when disabled.
void DrawMacRoundedOutline(bool disabled, ZRContext& context, const ZRRectangle& r, int32_t corner)
{
    const int32_t x = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
    context.SetForeground(disabled ? context.GetGrayColor() : context.GetBlackColor());
    // The points lie on the last pixels inside r: with x 0, width 20 and corner 2 the top edge
    // runs from 2 to 17 and the right side stands at 19. The final true in DrawLines closes the
    // shape.
    const ZRPoint outline[] = {P(x + corner, top),
                               P(right - 1 - corner, top),
                               P(right - 1, top + corner),
                               P(right - 1, bottom - 1 - corner),
                               P(right - 1 - corner, bottom - 1),
                               P(x + corner, bottom - 1),
                               P(x, bottom - 1 - corner),
                               P(x, top + corner)};
    context.DrawLines(outline, 8, true);
}

// The rounded outline of the Macintosh look's option menus.
void DrawMacArrowBox(const ZRButton& button, ZRContext& context, const ZRRectangle& r)
{
    DrawMacRoundedOutline(button.GetFlag(kZRObjectFlagDisabled), context, r, 2);
}

// The up and down arrows of a Macintosh option menu, in a square of side w at x, y.
void DrawMacArrowGlyph(ZRButton& button, ZRContext& context, int32_t x, int32_t y, int32_t w)
{
    // Both arrows have side w - q and share the square by overlapping: for w 16, q is 4, so each
    // is 12 wide, starting at x + 2, one at y - 1 and the other at y + 5.
    const int32_t q = w / 4;
    const bool open = button.GetState(kZRObjectStateMenuOpen);
    if (!button.GetFlag(kZRObjectFlagDisabled)) {
        button.Draw3DBorder(context, Box(x, y, w, w), open ? 2 : 1, 1);
        context.SetForeground(kGrey7070);
        // This shade lies one pixel outside the square, along its bottom and right, and leaves out
        // the corner pixel.
        Line(context, {P(x, y + w), P(x + w - 1, y + w), P(x + w - 1, y + w - 1), P(x + w, y + w - 1), P(x + w, y)});
    } else {
        context.SetForeground(context.GetGrayColor());
        // A disabled menu gets just a dividing line here in place of the bevelled square; the
        // arrows still follow.
        Line(context, {P(x, y - 1), P(x, y + w)});
    }
    // The side is passed on as an unsigned 16-bit number, so zero or less has to stop here.
    if (w - q <= 0)
        return;
    button.DrawArrow(context, int16_t(x + q / 2), int16_t(y - 1), uint16_t(w - q), 0, false, open);
    button.DrawArrow(context, int16_t(x + q / 2), int16_t(y + q + 1), uint16_t(w - q), 1, false, open);
}

}  // namespace

void ZRButton::Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite)
{
    if (!isolated) {
        if (!sprite) {
            // Opacity is kept as a percentage and the context wants 0 to 255, so 50 becomes 127.
            // For a sprite, opacity and ink are left as the caller set them.
            context.SetOpacity(uint8_t(uint32_t(GetOpacity()) * 255 / 100));
            context.SetInk(ZRInk(GetInk()));
        }
        // The area is grown by the focus border, which is drawn outside the button's rectangle.
        // When no layer begins there is nothing to end, hence the plain return; from here on each
        // way out must call EndLayer unless isolated is set.
        if (!BeginDrawingLayer(context, !sprite && GetInk() != kZRInkSrcCopy,
                               ZRRectangleInset(GetRect(), int16_t(-int16_t(GetFocusBorderWidth()))), dirty))
            return;
    }
    // The stored style is used and not GetStyle, because the flags that GetStyle turns into
    // transparent, opaque or shadow are tested one by one below.
    const uint32_t style = GetStoredStyle();
    const bool checkOrRadio = style == kZRButtonStyleCheckbox || style == kZRButtonStyleRadio;
    const bool motif = ZRlookandfeel == kLookMotif;
    const bool hilited = GetState(kZRButtonStateHilited);
    const bool armed = GetState(kZRButtonStateArmed);
    const bool focused = GetState(kZRObjectStateFocused);
    const bool border = GetFlag(kZRObjectFlagShowBorder);
    const bool threeD = GetFlag(kZRObjectFlagThreeD);
    const uint16_t bw = GetBorderWidth();

    ZRRectangle r = GetRect();
    if (m_labelWidth != 0) {
        // The label area comes off the left. It is held to the button's width so that the unsigned
        // subtraction can't wrap: 60 on a button 40 wide leaves a width of 0.
        const uint16_t w = std::min<uint16_t>(m_labelWidth, r.width);
        r.x = int16_t(r.x + w);
        r.width = uint16_t(r.width - w);
    }
    if (GetFlag(kZRObjectFlagShadow)) {
        const int16_t offset = GetShadowOffset();
        // The face shrinks to leave room for the shadow. An offset of 4 takes 4 from the width and
        // height; -4 does the same and also moves the face 4 right and down, so the room is at the
        // top left. Holding the amount to the smaller side keeps both sizes from wrapping.
        const uint16_t by = uint16_t(std::min<int32_t>(std::abs(offset), std::min(r.width, r.height)));
        if (offset < 0) {
            r.x = int16_t(r.x + by);
            r.y = int16_t(r.y + by);
        }
        r.width = uint16_t(r.width - by);
        r.height = uint16_t(r.height - by);
    }
    // Motif marks the focus with a border, the "Windows 95" look with the dots that DrawLabel
    // adds. A borderless autoArm button, such as a menu item, goes without the border, and so does
    // a tab strip.
    if (motif && focused && (border || !GetFlag(kZRButtonFlagAutoArm)) && !IsTabStrip())
        DrawFocusBorder(context, dirty);

    // The fill, in the hilite colour while the button shows itself pressed or armed.
    if (GetFlag(kZRObjectFlagOpaque)) {
        // This is the same test as in PressedOffset: there the label and icon move to show the
        // press, so the fill keeps its back colour. The two have to change together.
        const bool pressedLook = threeD && hilited && ZRlookandfeel == kLookWindows95 &&
                                 (style == kZRButtonStyleStandard || (checkOrRadio && GetFlag(kZRButtonFlagShowIcon)));
        // A check box or radio button without an icon is left out, since its mark already shows
        // the hilite. The last of the three cases covers borderless items, which light up when
        // armed even without armFill, except under Motif.
        const bool swap = ((hilited && GetFlag(kZRButtonFlagHiliteFill)) || (armed && GetFlag(kZRButtonFlagArmFill)) ||
                           (armed && !border && !motif)) &&
                          (GetFlag(kZRButtonFlagShowIcon) || !checkOrRadio) && !pressedLook;
        // The fill stays inside the border: a border of 4 moves it in by 4, or by 2 for a round
        // rectangle. Style 2 gets no fill below and no border in the switch.
        ZRRectangle fill = r;
        if (border)
            fill = ZRRectangleInset(r, int16_t(style == kZRButtonStyleRoundRect ? bw / 2 : bw));
        SetForeground(context, kSlotBack, swap, false);
        if (style == kZRButtonStyleRoundRect)
            context.FillRoundRect(fill, kRoundRectRadius, false);
        else if (style == kZRButtonStyleOval)
            context.FillArc(fill, 0, 360, false);
        else if (style != 2)
            context.FillRect(fill, false);
    }

    // The ring stands outside r, by 4 pixels under Motif, 3 under the Macintosh look and 1 under
    // the "Windows 95" look, so it takes nothing from the face.
    if (GetState(kStateDefaultRing)) {
        if (motif) {
            Draw3DBorder(context, Grown(r, 4), 2, uint16_t(bw / 2));
            DrawBorder(context, Grown(r, 4), uint16_t(bw / 2));
        } else if (ZRlookandfeel == kLookMacintosh) {
            DrawMacDefaultRing(context, Grown(r, 3));
        } else if (ZRlookandfeel == kLookWindows95) {
            DrawBorder(context, Grown(r, 1), 1);
        }
    }

    // A combobox shows its frame and arrow box around its entry field, which draws the label.
    if (m_entryField != nullptr) {
        // The frame goes first and the field over it. The field is told it is isolated because the
        // layer begun above is still open, and this early way out has to end that layer itself.
        DrawComboFrame(context, r);
        m_entryField->Draw(context, dirty, true, sprite);
        if (!isolated)
            context.EndLayer();
        return;
    }

    const bool armBorder = (armed || focused) && GetFlag(kZRButtonFlagArmBorder);
    const bool hiliteBorder = hilited && GetFlag(kZRButtonFlagHiliteBorder);
    // The border of standard, rectangle, check box and radio buttons, and of cascades with autoArm.
    const auto drawDefaultBorder = [&] {
        // With threeD, a hilite border or an armed Motif button picks a different bevel, so the
        // press shows even where the border flag is off. Without threeD a single plain border
        // serves the hilited, armed and ordinary cases alike.
        if (threeD) {
            if (hiliteBorder ||
                (motif && armed && GetFlag(kZRButtonFlagAutoArm) && GetFlag(kZRButtonFlagArmBorder) && !checkOrRadio)) {
                if (!motif && GetState(kStateDefaultRing) && bw == 2) {
                    SetForeground(context, kSlotBottom, false, false);
                    context.DrawRect(r, true);
                } else {
                    Draw3DBorder(context, r, border ? 3 : 0, bw);
                }
            } else if (border || (motif && armBorder)) {
                Draw3DBorder(context, r, bw >= r.height ? 3 : 0, bw);
            }
        } else if (hiliteBorder || border || armBorder) {
            DrawBorder(context, r, bw);
        }
    };
    switch (style) {
    case kZRButtonStyleRoundRect:
        // A border of 0 must not get further: bw - 1 would wrap to 65535 as a line width. The
        // width is put back to 0 afterwards so that later lines don't inherit it.
        if (bw != 0) {
            SetForeground(context, kSlotFore, false, false);
            context.SetLineAttributes(uint16_t(bw - 1), kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleMiter);
            context.DrawRoundRect(r, kRoundRectRadius, true);
            context.SetLineAttributes(0, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleMiter);
        }
        break;
    case 2:
        break;
    case kZRButtonStyleMenu:
        if (IsTabStrip()) {
            DrawTabs(context, r);
        } else if (m_menuMode == kZRButtonMenuPulldown) {
            if (border || (motif && armed))
                DrawPulldownBorder(context, r);
        } else if (m_menuMode == kZRButtonMenuOption) {
            DrawOptionIndicator(context, r);
        } else if (m_menuMode == kZRButtonMenuCascade) {
            // Only a cascade that arms as the pointer passes has a border.
            if (GetFlag(kZRButtonFlagAutoArm))
                drawDefaultBorder();
            DrawCascadeArrow(context, r);
        }
        break;
    case kZRButtonStyleOval:
        if (hiliteBorder || border || armBorder) {
            SetForeground(context, kSlotFore, false, false);
            context.DrawArc(r, 0, 360, true);
        }
        break;
    default:
        drawDefaultBorder();
        break;
    }

    const ZRControlMargins& margins = GetMargins();
    // Menu items that show their hilite show a mark only when checked.
    if (checkOrRadio && !GetFlag(kZRButtonFlagShowIcon) && (hilited || !GetFlag(kZRButtonFlagShowHilite))) {
        if (style == kZRButtonStyleCheckbox)
            DrawCheckMark(context, r, DrawsAsArmed());
        else
            DrawRadioMark(context, r, DrawsAsArmed());
    }
    // The icon shown, placed in the content by the gravity, beside the label or in its stead.
    auto* icon = GetFlag(kZRButtonFlagShowIcon) ? dynamic_cast<ZRImage*>(m_currentIcon.Get()) : nullptr;
    if (icon != nullptr && m_iconGravity != 0) {
        // With r.x 0, width 20, side margins of 4 and a border of 2, the icon may use 6 to 14. At
        // width 10 the ends cross, 6 against 4, and x becomes 5 with a width of 0.
        const int32_t left = r.x + margins.left + bw, top = r.y + margins.top + bw;
        const int32_t right = r.x + r.width - margins.right - bw, bottom = r.y + r.height - margins.bottom - bw;
        // An empty span collapses to its centre.
        const int32_t x = right > left ? left : (left + right) / 2, y = bottom > top ? top : (top + bottom) / 2;
        icon->DrawInRect(context,
                         ZRRectangle{int16_t(x), int16_t(y), uint16_t(std::max(right - left, 0)),
                                     uint16_t(std::max(bottom - top, 0))},
                         m_iconGravity);
        // Cleared so that neither DrawLabel nor the code after it draws the icon a second time.
        icon = nullptr;
    }
    // A tab strip's text is its tabs.
    const bool labelled = !IsTabStrip() && DrawLabel(context, r, margins, icon);
    // DrawLabel places the icon itself when it draws text. If it returned false, for a hidden or
    // empty label or a font it could not get, or if this is a tab strip, the icon is centred here.
    if (icon != nullptr && !labelled) {
        const int32_t pressed = PressedOffset();
        icon->DrawCentered(context,
                           int16_t(r.x + margins.left + (r.width - margins.left - margins.right) / 2 + pressed),
                           int16_t(r.y + margins.top + (r.height - margins.top - margins.bottom) / 2 + pressed));
    }
    if (!isolated)
        context.EndLayer();
}

// Gives the one pixel by which a pressed button's label and icon move right and down, or 0.
// Callers add it to both coordinates, so the content moves as one piece.
int16_t ZRButton::PressedOffset() const
{
    const uint32_t style = GetStoredStyle();
    const bool checkOrRadio = style == kZRButtonStyleCheckbox || style == kZRButtonStyleRadio;
    return GetFlag(kZRObjectFlagThreeD) && GetState(kZRButtonStateHilited) && ZRlookandfeel == kLookWindows95 &&
                   (style == kZRButtonStyleStandard || (checkOrRadio && GetFlag(kZRButtonFlagShowIcon)))
               ? 1
               : 0;
}

// Tells the marks and the label whether to look like an armed menu item. Under Motif the answer is
// no; an option menu or combobox answers by the look alone, whatever its state; other buttons need
// autoArm, the armed state and no border.
bool ZRButton::DrawsAsArmed() const
{
    if (ZRlookandfeel == kLookMotif)
        return false;
    if (IsMenu() && (m_menuMode == kZRButtonMenuOption || m_menuMode == kZRButtonMenuComboBox))
        return ZRlookandfeel != kLookMacintosh;
    return GetFlag(kZRButtonFlagAutoArm) && GetState(kZRButtonStateArmed) && !GetFlag(kZRObjectFlagShowBorder);
}

// Lets a mark prefer a colour or pattern set for the slot over its fixed white, grey or black.
bool ZRButton::SetsOwnColor(uint32_t slot) const
{
    ZRColor color;
    uint32_t pattern;
    return GetColor(slot, &color, nullptr) || GetPattern(slot, &pattern);
}

bool ZRButton::IsPressedInside() const
{
    // The global flag is shared by the whole program, so it means something for this button only
    // together with the button's own pressed state. A selected button doesn't count as pressed.
    return GetState(kZRControlStatePressed) && !GetState(kZRObjectStateSelected) && ZRbuttonpressedinside;
}

void ZRButton::DrawCheckMark(ZRContext& context, const ZRRectangle& r, bool armedLook)
{
    const int16_t size = ZRButtonMarkSize();
    // The mark is centred in the height and then set a pixel lower: a mark of 12 in a height of 20
    // starts at r.y + 5. The Motif branch takes the shifts of -2 and +1 back out.
    const int32_t bx = r.x + GetMargins().left - 2, by = r.y + (r.height - size) / 2 + 1;
    const bool hilited = GetState(kZRButtonStateHilited);
    const bool disabled = GetFlag(kZRObjectFlagDisabled);
    const bool autoArm = GetFlag(kZRButtonFlagAutoArm);
    if (ZRlookandfeel == kLookMotif) {
        const ZRRectangle box = Box(bx + 2, by - 1, size, size);
        if (GetFlag(kZRObjectFlagThreeD))
            Draw3DBorder(context, box, hilited ? 2 : 1, 2);
        else
            DrawBorder(context, box, 2);
        SetForeground(context, kSlotBack, hilited, false);
        context.FillRect(ZRRectangleInset(box, 2), false);
        return;
    }
    const bool pressedInside = IsPressedInside();
    // A Macintosh menu item, which has autoArm, skips this branch and gets the bare check further
    // down.
    if (ZRlookandfeel == kLookMacintosh && !autoArm) {
        const ZRRectangle square = Box(bx + 1, by + 1, 10, 10);
        // A disabled box is a grey square alone, without its check even when hilited.
        if (disabled) {
            context.SetForeground(context.GetGrayColor());
            context.DrawRect(square, true);
            return;
        }
        if (pressedInside)
            context.SetForeground(kGrey7070);
        else
            SetForeground(context, kSlotBack, false, false);
        context.FillRect(square, false);
        Draw3DBorder(context, square, pressedInside ? 2 : 1, 1);
        if (hilited) {
            const int32_t x = bx + 1, y = by + 1;
            context.SetForeground(context.GetBlackColor());
            // The check rises past the right edge of the 12-pixel box; the two lines after it
            // shade its lower side.
            Line(context,
                 {P(x + 1, y + 4), P(x + 4, y + 7), P(x + 11, y), P(x + 10, y), P(x + 4, y + 6), P(x + 2, y + 4)});
            SetForeground(context, kSlotShadow, false, false);
            Line(context, {P(x + 2, y + 6), P(x + 4, y + 8), P(x + 5, y + 8), P(x + 12, y + 1)});
            context.SetForeground(kGrey7070);
            Line(context, {P(x + 4, y + 8), P(x + 11, y + 1)});
        }
        // The frame comes last, so it covers the check where the two cross.
        context.SetForeground(context.GetBlackColor());
        context.DrawRect(Box(bx, by, 12, 12), true);
        return;
    }
    // The "Windows 95" box; a menu item (autoArm) shows only its check.
    const ZRRectangle box = Box(bx, by, size, size);
    const ZRRectangle inside = ZRRectangleInset(box, 2);
    if (!autoArm) {
        Draw3DBorder(context, box, 2, 2);
        // A disabled box keeps whatever the button's fill has put behind it.
        if (!disabled) {
            if (SetsOwnColor(kSlotBack))
                SetForeground(context, kSlotBack, false, false);
            else
                context.SetForeground(pressedInside ? context.GetGrayColor() : context.GetWhiteColor());
            context.FillRect(inside, false);
        }
    }
    if (hilited) {
        const int32_t x = inside.x, y = inside.y;
        const ZRPoint check[] = {P(x + 1, y + 3), P(x + 3, y + 5), P(x + 8, y),
                                 P(x + 8, y + 3), P(x + 3, y + 8), P(x + 1, y + 6)};
        // An armed item lies on the hilite fill, so its check turns white.
        context.SetForeground(armedLook ? context.GetWhiteColor() : context.GetBlackColor());
        context.FillPolygon(check, 6);
    }
}

void ZRButton::DrawRadioMark(ZRContext& context, const ZRRectangle& r, bool armedLook)
{
    // Everything below is measured from d, the left margin, and e, the middle of the height, so
    // the mark stays level with the text whatever the height.
    const int32_t d = r.x + GetMargins().left, e = r.y + r.height / 2;
    const bool hilited = GetState(kZRButtonStateHilited);
    const bool disabled = GetFlag(kZRObjectFlagDisabled);
    const bool autoArm = GetFlag(kZRButtonFlagAutoArm);
    if (ZRlookandfeel == kLookMotif) {
        // The diamond is 12 wide and 11 high. The upper and lower shapes are bent bands, 3 pixels
        // wide at the sides, laid over its edges, so the face has to be filled before them.
        const ZRPoint diamond[] = {P(d, e - 1), P(d + 6, e - 6), P(d + 12, e - 1), P(d + 6, e + 5)};
        const ZRPoint upper[] = {P(d, e - 1),     P(d + 6, e - 6), P(d + 12, e - 1),
                                 P(d + 9, e - 1), P(d + 6, e - 3), P(d + 3, e - 1)};
        const ZRPoint lower[] = {P(d + 12, e - 1), P(d + 6, e + 5), P(d, e - 1),
                                 P(d + 3, e - 1),  P(d + 6, e + 2), P(d + 9, e - 1)};
        const bool threeD = GetFlag(kZRObjectFlagThreeD);
        SetForeground(context, kSlotBack, hilited, false);
        context.FillPolygon(diamond, 4);
        SetForeground(context, threeD ? kSlotTop : kSlotBorder, hilited, false);
        context.FillPolygon(upper, 6);
        SetForeground(context, threeD ? kSlotBottom : kSlotBorder, hilited, false);
        context.FillPolygon(lower, 6);
        return;
    }
    const bool pressedInside = IsPressedInside();
    const bool mac = ZRlookandfeel == kLookMacintosh;
    if (mac && !autoArm && !disabled) {
        // The Macintosh radio images: a black ring round a white face (grey while pressed inside),
        // with a black dot when on, centred at (d + 4, e).
        const ZRRectangle ring = Box(d - 2, e - 6, 12, 12);
        if (pressedInside)
            context.SetForeground(kGrey7070);
        else
            context.SetForeground(context.GetWhiteColor());
        context.FillArc(ring, 0, 360, false);
        context.SetForeground(context.GetBlackColor());
        context.DrawArc(ring, 0, 360, true);
        if (hilited) {
            // A bar of 4 by 2 crossed by one of 2 by 4 makes a dot with its corners off.
            const ZRRectangle dot[] = {Box(d + 2, e - 1, 4, 2), Box(d + 3, e - 2, 2, 4)};
            context.FillRects(dot, 2);
        }
        return;
    }
    // Menu items skip the ring and go straight to the dot.
    if (!autoArm) {
        const ZRRectangle circle = Box(d - 1, e - 6, 12, 12);
        // The outer arcs shade the ring as a sunken bevel; the inner upper-left arc darkens it.
        if (mac)
            context.SetForeground(context.GetGrayColor());
        else
            SetForeground(context, kSlotBottom, false, false);
        // Angles run anticlockwise from the right: 45 plus 180 covers the upper left half, and 225
        // plus 180 the lower right.
        context.DrawArc(circle, 45, 180, true);
        if (!mac)
            SetForeground(context, kSlotTop, false, false);
        context.DrawArc(circle, 225, 180, true);
        if (mac)
            return;  // a disabled Macintosh radio button is only its grey ring
        context.SetForeground(context.GetBlackColor());
        context.DrawArc(ZRRectangleInset(circle, 1), 45, 180, true);
        if (!disabled) {
            // The face is filled and then outlined in the same colour, inside both rings. A
            // disabled button keeps the fill behind it.
            if (SetsOwnColor(kSlotBack))
                SetForeground(context, kSlotBack, false, false);
            else
                context.SetForeground(pressedInside ? context.GetGrayColor() : context.GetWhiteColor());
            context.FillArc(ZRRectangleInset(circle, 2), 0, 360, false);
            context.DrawArc(ZRRectangleInset(circle, 2), 0, 360, true);
        }
    }
    // The second test matters for a disabled Macintosh menu item, which has skipped the ring and
    // its early return.
    if (!hilited || (mac && disabled))
        return;
    // The first match wins, so a hilite colour set on the button is used even when it is disabled.
    // White is kept for an armed item, where black would stand on the hilite fill.
    if (SetsOwnColor(kSlotHilite))
        SetForeground(context, kSlotHilite, false, false);
    else if (disabled)
        SetForeground(context, kSlotBottom, false, false);
    else if (armedLook && GetState(kZRButtonStateArmed))
        context.SetForeground(context.GetWhiteColor());
    else
        context.SetForeground(context.GetBlackColor());
    // The two bars cross at (d + 5, e), the centre of the circle drawn above.
    const ZRRectangle dot[] = {Box(d + 3, e - 1, 4, 2), Box(d + 4, e - 2, 2, 4)};
    context.FillRects(dot, 2);
}

// Draws the label line by line, places the icon if one is passed, and adds the mnemonic's
// underline, the accelerator text and the focus dots. A result of false means that nothing was
// drawn, the icon included, and Draw then centres the icon.
bool ZRButton::DrawLabel(ZRContext& context, const ZRRectangle& r, const ZRControlMargins& margins, ZRImage* icon)
{
    ZRStringRef label = GetEffectiveLabel();
    if (!GetFlag(kZRButtonFlagShowName) || ZRStringIsEmpty(label))
        return false;
    LabelFont font(*this);
    if (font.font == nullptr)
        return false;
    const uint32_t style = GetStoredStyle();
    const bool checkOrRadio = style == kZRButtonStyleCheckbox || style == kZRButtonStyleRadio;
    const uint16_t bw = GetBorderWidth();
    // The lines of the label, and the block they make around the content's centre.
    const std::vector<ZRRange> lines = SplitLines(label);
    const float ascent = ZRFontGetAscent(font.font), descent = ZRFontGetDescent(font.font);
    const float leading = ZRFontGetLeading(font.font);
    const float centreY = r.y + margins.top + (r.height - margins.top - margins.bottom) / 2.0f;
    const float centreX = r.x + margins.left + (r.width - margins.left - margins.right) / 2.0f;
    const float pitch = ascent + descent + leading;
    // With ascent 10, descent 3, leading 1 and centreY 20, a single line has its baseline at 20 +
    // 3.5 = 23.5. Two lines have a pitch of 14 and start at 20 - 14 + 0.5 + 10 = 16.5, with the
    // second at 30.5.
    float baseline = lines.size() == 1 ? centreY + (ascent - descent) / 2
                                       : centreY - pitch * lines.size() / 2 + leading / 2 + ascent;
    const int16_t pressedOffset = PressedOffset();
    // The "Windows 95" look sets a check box's or radio button's text one pixel left and down.
    const bool markShift = checkOrRadio && !GetFlag(kZRButtonFlagShowIcon) && ZRlookandfeel == kLookWindows95;
    // A focused button shows a dotted rectangle round its text under the "Windows 95" look.
    const bool focusRectangle = GetState(kZRObjectStateFocused) && ZRlookandfeel == kLookWindows95 &&
                                !GetFlag(kZRButtonFlagAutoArm) && !DrawsAsArmed();
    // This is the box for most buttons; a check box or radio button with a single line swaps it
    // for one round the text in the loop below.
    ZRRectangle focusBox = ZRRectangleInset(r, 3);
    // From here on, 0 means left, 0x400 means right, and other values are centred.
    const uint32_t align = GetFlags() & kZRObjectFlagTextAlignMask;
    // Mnemonics are underlined while Alt is held (always under the legacy theme); Macintosh looks
    // never show them. The screen is asked only when there is a mnemonic to show.
    const bool showMnemonic = m_mnemonic != 0 && ZRlookandfeel != kLookAppearanceManager &&
                              ZRlookandfeel != kLookMacintosh &&
                              (GetEffectiveTheme() == kThemeLegacy ||
                               (ZRscreen != nullptr && (ZRscreen->QueryModifiers() & kModifierAlt) != 0));
    // The style is fetched because the underline and strikeout are drawn by hand as lines.
    ZRNameRef fontName = nullptr;
    uint16_t fontSize = 0, textStyle = 0;
    GetFontAttributes(&fontName, &fontSize, &textStyle);
    // The pixel down is added here, for left-aligned text, and the pixel left goes into x in the
    // loop.
    if (align == 0 && markShift)
        baseline += 1;
    if (icon != nullptr) {
        // The icon goes just before the lines: across from left or right aligned text, above
        // centred text, which moves to the bottom.
        const ZRRectangle image = icon->GetRect();
        // DrawCentered takes the icon's middle, so half its width is added to or taken from the
        // margin. Left-aligned text sends the icon to the right edge and right-aligned text to the
        // left.
        float iconX = centreX, iconY = centreY;
        if (align == 0) {
            iconX = float(r.x + r.width - margins.right) - image.width / 2.0f;
        } else if (align == 0x400) {
            iconX = float(r.x + margins.left) + image.width / 2.0f;
        } else {
            // With one line, the block cancels out of the baseline, which lands at the bottom
            // margin less the descent and 1: a bottom at 60 and a descent of 3 give 56. The icon's
            // centre moves up by half the block and one more pixel to make room.
            const float block = lines.size() == 1 ? ascent : pitch * lines.size();
            iconY = centreY - block / 2 - 1;
            baseline = float(r.y + r.height - margins.bottom) - block + ascent - descent - 1;
        }
        icon->DrawCentered(context, int16_t(std::lround(iconX) + pressedOffset),
                           int16_t(std::lround(iconY) + pressedOffset));
    }
    bool disabledLayer = false;
    // Under the "Windows 95" look a disabled label is embossed: a light copy one pixel right and
    // down, then the label itself in the dark bevel colour.
    const bool embossed = GetFlag(kZRObjectFlagDisabled) && ZRlookandfeel == kLookWindows95;
    if (GetFlag(kZRObjectFlagDisabled)) {
        if (ZRlookandfeel == kLookMotif) {
            SetForeground(context, kSlotFore, false, false);
            // The opacity is set before the layer begins, so the label fades as one piece and
            // crossing strokes don't show darker.
            context.SetOpacity(kDisabledOpacity);
            context.BeginLayer(false);
            disabledLayer = true;
        } else if (ZRlookandfeel == kLookMacintosh) {
            context.SetForeground(context.GetGrayColor());
        } else {
            SetForeground(context, kSlotTop, false, false);
        }
    } else if (IsMenu() && GetFlag(kZRObjectFlagOpaque) && GetState(kZRButtonStateArmed) &&
               !GetFlag(kZRObjectFlagShowBorder) && ZRlookandfeel != kLookMotif) {
        // Draw has filled such an armed, borderless menu with the hilite colour, and the label
        // takes the colour slot that goes with it.
        SetForeground(context, kSlotSelectedText, false, false);
    } else {
        SetForeground(context, kSlotFore, false, false);
    }

    // Keeps a long label inside the button. The clip is the full rectangle and not r, so it is not
    // narrowed by the label width or the shadow.
    context.Save();
    context.ClipToRect(GetRect());
    // The range must stay a reference: the accelerator test below finds the first line by
    // comparing its address with that of lines.front().
    for (const ZRRange& range : lines) {
        const float width = ZRFontMeasureTextSubstringFloat(font.font, label, range);
        float x;
        if (align == 0) {
            // The -2 means that with a border of 2 the text starts right at the margin. A check
            // box or radio button adds the mark and a second margin: margin 4 and a mark of 12 put
            // the text at 4 + 12 + 4 = 20 from r.x, or 19 with markShift.
            x = float(r.x + margins.left + bw - 2);
            if (checkOrRadio && !GetFlag(kZRButtonFlagShowIcon))
                x += ZRButtonMarkSize() + margins.left - (markShift ? 1 : 0);
        } else if (align == 0x400) {
            x = float(r.x + r.width - margins.right) - width - float(bw - 2);
        } else {
            x = centreX - width / 2;
            // Moves the text away from the indicator at the right end.
            if (IsMenu() && (m_menuMode == kZRButtonMenuOption || m_menuMode == kZRButtonMenuComboBox))
                x -= 12;
        }
        // The text with its underline 1 pixel below the baseline and its strikeout half the ascent
        // above it.
        const auto drawLine = [&](float lineX, int32_t y) {
            context.DrawTextSubstring(lineX, int16_t(y), label, range, font.font, false, false, false);
            const int32_t left = int32_t(std::lround(lineX)), right = int32_t(std::lround(lineX + width));
            if ((textStyle & kZRTextStyleUnderline) != 0)
                Line(context, {P(left, y + 1), P(right, y + 1)});
            if ((textStyle & kZRTextStyleStrikeout) != 0)
                Line(context, {P(left, y - int32_t(ascent) / 2), P(right, y - int32_t(ascent) / 2)});
        };
        // The light colour is already in force here: it is set before the loop for the first line
        // and again at the end of each pass for the next.
        if (embossed) {
            drawLine(x + 1, int32_t(std::lround(baseline)) + 1);
            SetForeground(context, kSlotBottom, false, false);
        }
        drawLine(x + pressedOffset, int32_t(std::lround(baseline)) + pressedOffset);
        if (checkOrRadio && lines.size() == 1)
            focusBox = Box(int32_t(std::lround(x)) - 1, int32_t(std::lround(baseline)) - int32_t(std::lround(ascent)),
                           int32_t(std::lround(width)) + 2, int32_t(std::lround(ascent + descent)));
        // Position 7 is index 6, which falls in a line with offset 5 and length 4; the one
        // character before it is measured to find where the underline starts. With no mnemonic the
        // subtraction wraps, but showMnemonic is then false.
        const uint32_t mnemonic = m_mnemonic - 1u;
        if (showMnemonic && mnemonic >= range.offset && mnemonic < range.offset + range.length) {
            const float before =
                ZRFontMeasureTextSubstringFloat(font.font, label, ZRRange{range.offset, mnemonic - range.offset});
            const float own = ZRFontMeasureTextSubstringFloat(font.font, label, ZRRange{mnemonic, 1});
            const int32_t left = int32_t(std::lround(x + before)) - 1 + pressedOffset;
            const int32_t y = int32_t(std::lround(baseline)) + 1 + pressedOffset;
            Line(context, {P(left, y), P(left + int32_t(std::lround(own)) - 1, y)});
        }
        // The accelerator text shares the first line's baseline, right-aligned inside the margin.
        if (&range == &lines.front() && !ZRStringIsEmpty(m_accelText.Get())) {
            const float accelWidth = ZRFontMeasureTextFloat(font.font, m_accelText.Get());
            context.DrawText(float(r.x + r.width - margins.right) - accelWidth, int16_t(std::lround(baseline)),
                             m_accelText.Get(), font.font, false, false, false);
        }
        if (embossed)
            SetForeground(context, kSlotTop, false, false);
        baseline += pitch;
    }
    if (focusRectangle)
        DrawFocusDots(context, focusBox);
    // The clip was set inside the disabled layer, so it is undone before that layer ends.
    context.Restore();
    if (disabledLayer) {
        context.EndLayer();
        context.SetOpacity(255);
    }
    return true;
}

// Makes each line of m_text a tab along the top and the rest of r a pane below. The selected tab
// is drawn last, over the pane's upper edge, so that it seems to stand in front and open into the
// pane.
void ZRButton::DrawTabs(ZRContext& context, const ZRRectangle& r)
{
    LabelFont font(*this);
    if (font.font == nullptr || ZRStringIsEmpty(m_text.Get()))
        return;
    const float ascent = ZRFontGetAscent(font.font), descent = ZRFontGetDescent(font.font);
    const float leading = ZRFontGetLeading(font.font);
    // Rounded up so that the text fits: ascent 10.2 and descent 3.1 give th 14 and a tab height of
    // 18. With leading 0.5 the baseline is then 2 + 11 = 13 below the top.
    const int32_t th = int32_t(std::ceil(ascent + descent));
    const int32_t tabHeight = th + 4;
    const int32_t left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
    const int32_t baseline = top + (tabHeight - th + 1) / 2 + int32_t(std::ceil(ascent + leading));
    // The Macintosh look's tabs slant by s over their height thp.
    const bool mac = ZRlookandfeel == kLookMacintosh;
    // For th 14 these are 12 and 3.
    const int32_t thp = th - 2, s = (thp - 2) / 3;

    struct Tab {
        ZRRange range;
        bool disabled;
        int32_t x;
        int32_t width;
    };
    std::vector<Tab> tabs;
    int32_t x = left + 2;
    for (ZRRange range : SplitLines(m_text.Get())) {
        if (range.length == 0 && range.offset == ZRStringGetLength(m_text.Get()) && !tabs.empty())
            break;  // the empty line after a final line feed is no tab
        // A line that begins with "(" is a disabled tab, and the bracket is cut from the range:
        // "(Two" is shown as "Two" and measured without the bracket.
        const bool disabled = range.length > 0 && ZRStringGetCharAtIndex(m_text.Get(), range.offset) == u'(';
        if (disabled)
            range = ZRRange{range.offset + 1, range.length - 1};
        const int32_t width = int32_t(ZRFontMeasureTextSubstringFloat(font.font, m_text.Get(), range));
        tabs.push_back(Tab{range, disabled, x, width});
        // Off the Macintosh look, an unselected tab covers x + 2 to x + width + 13, so a step of
        // width + 12 makes neighbours touch. The selected tab is drawn from x to x + width + 14
        // and overlaps both sides a little.
        x += mac ? width + 2 * thp / 3 + 9 : width + 12;
    }
    // The history counts from 1, so 2 selects index 1. A value of 0 or past the end becomes
    // tabs.size(), an index that no tab has, so no tab is drawn as selected.
    const size_t selected = m_menuHistory >= 1 && m_menuHistory <= tabs.size() ? m_menuHistory - 1u : tabs.size();
    const bool buttonDisabled = GetFlag(kZRObjectFlagDisabled);
    auto text = [&](const Tab& tab, int32_t y) {
        const float tx = float(mac ? tab.x + thp / 2 + 2 : tab.x + 8);
        // A disabled tab and a disabled button look the same, each look in its own way: grey, half
        // faded, or a light copy one pixel below the dark text.
        if (!tab.disabled && !buttonDisabled) {
            SetForeground(context, 13, false, false);
            context.DrawTextSubstring(tx, int16_t(y), m_text.Get(), tab.range, font.font, false, false, false);
        } else if (mac) {
            context.SetForeground(context.GetGrayColor());
            context.DrawTextSubstring(tx, int16_t(y), m_text.Get(), tab.range, font.font, false, false, false);
        } else if (ZRlookandfeel == kLookMotif) {
            SetForeground(context, kSlotFore, false, false);
            // Saved and put back, because the tabs and the pane drawn later share this context.
            const uint8_t opacity = context.GetOpacity();
            context.SetOpacity(kDisabledOpacity);
            context.DrawTextSubstring(tx, int16_t(y), m_text.Get(), tab.range, font.font, false, false, false);
            context.SetOpacity(opacity);
        } else {
            SetForeground(context, kSlotTop, false, false);
            context.DrawTextSubstring(tx, int16_t(y + 1), m_text.Get(), tab.range, font.font, false, false, false);
            SetForeground(context, kSlotBottom, false, false);
            context.DrawTextSubstring(tx, int16_t(y), m_text.Get(), tab.range, font.font, false, false, false);
        }
    };
    context.SetLineAttributes(0, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleMiter);
    if (mac) {
        const auto drawTab = [&](const Tab& tab, bool chosen) {
            const int32_t tx = tab.x, tw = tab.width;
            const ZRPoint outline[] = {P(tx, top + thp + 2),         P(tx + s, top + 3),
                                       P(tx + s + 2, top + 1),       P(tx + s + 4, top),
                                       P(tx + s + tw + 6, top),      P(tx + s + tw + 8, top + 1),
                                       P(tx + s + tw + 10, top + 3), P(tx + 2 * s + tw + 10, top + thp + 2)};
            SetForeground(context, chosen ? kSlotBack : kSlotShadow, false, false);
            context.FillPolygon(outline, 8);
            ZRPoint raised[8];
            std::copy(std::begin(outline), std::end(outline), raised);
            // The fill reaches two pixels further down than the lines. On the chosen tab this runs
            // over the pane's bevel, so tab and pane join without an edge, while the sides still
            // stop at the pane's black line.
            raised[0].y = raised[7].y = int16_t(top + thp);
            context.SetForeground(context.GetBlackColor());
            context.DrawLines(raised, 8, false);
            if (!chosen) {
                SetForeground(context, kSlotBottom, false, false);
                Line(context, {P(tx + 1, top + thp), P(tx + s + 1, top + 3), P(tx + s + 2, top + 2),
                               P(tx + s + 4, top + 1), P(tx + s + tw + 5, top + 1), P(tx + s + tw + 7, top + 2),
                               P(tx + s + tw + 9, top + 3), P(tx + 2 * s + tw + 9, top + thp)});
            }
            SetForeground(context, kSlotTop, false, false);
            Line(context, {P(tx + 2, top + thp), P(tx + s + 1, top + 5), P(tx + s + 3, top + 3), P(tx + s + 4, top + 2),
                           P(tx + s + tw + 6, top + 2)});
            text(tab, baseline);
        };
        // The other tabs go before the pane and the chosen one after it, so that it alone covers
        // the pane's edge.
        for (size_t i = 0; i < tabs.size(); ++i)
            if (i != selected)
                drawTab(tabs[i], false);
        // The pane: black on its edge, the dark and light bevels inside, each open where the
        // chosen tab stands on it.
        const int32_t openLeft = selected < tabs.size() ? tabs[selected].x : left;
        // The gap ends where the slanted tab does: x 2, s 3 and a width of 40 give 2 + 6 + 40 + 10
        // = 58. With no tab chosen both ends are at the left, so the top line has no gap.
        const int32_t openRight = selected < tabs.size() ? tabs[selected].x + 2 * s + tabs[selected].width + 10 : left;
        // Each pass lies one pixel further in. The path starts at one end of the gap, goes down,
        // across and up, and comes back to the other end.
        for (int32_t i = 0; i < 3; ++i) {
            if (i == 0)
                context.SetForeground(context.GetBlackColor());
            else
                SetForeground(context, i == 1 ? kSlotBottom : kSlotTop, false, false);
            const int32_t y = top + thp + i;
            Line(context, {P(openLeft, y), P(left + i, y), P(left + i, bottom - 1 - i),
                           P(right - 1 - i, bottom - 1 - i), P(right - 1 - i, y), P(openRight, y)});
        }
        if (selected < tabs.size())
            drawTab(tabs[selected], true);
        return;
    }
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (i == selected)
            continue;
        const Tab& tab = tabs[i];
        const int32_t tx = tab.x, tw = tab.width;
        SetForeground(context, kSlotBack, false, false);
        context.FillRect(
            ZRRectangle{int16_t(tx + 3), int16_t(top + 2), uint16_t(tw + 7), uint16_t(std::max(th - 3, 0))}, false);
        SetForeground(context, kSlotTop, false, false);
        // The tab just right of the selected one leaves out its left side, which the selected
        // tab's right side replaces.
        if (i >= 1 && i - 1 == selected)
            Line(context, {P(tx + 3, top + 3), P(tx + 4, top + 2), P(tx + tw + 11, top + 2)});
        else
            Line(context, {P(tx + 2, top + th - 1), P(tx + 2, top + 4), P(tx + 4, top + 2), P(tx + tw + 11, top + 2)});
        if (i + 1 != selected) {
            SetForeground(context, kSlotBottom, false, false);
            Line(context, {P(tx + tw + 12, top + 4), P(tx + tw + 12, top + th - 1)});
            context.SetForeground(context.GetBlackColor());
            Line(context, {P(tx + tw + 12, top + 3), P(tx + tw + 13, top + 4), P(tx + tw + 13, top + th - 1)});
        }
        // Unselected tabs start two pixels lower than the selected one, and their text goes down
        // with them.
        text(tab, baseline + 2);
    }
    // The pane, open where the selected tab stands on it.
    const int32_t t = top + th;
    const int32_t sx = selected < tabs.size() ? tabs[selected].x : left + 2;
    // With no selection, -15 cancels the 15 added below, so both parts of the top line meet at
    // left + 2. A selected tab at x 2 with width 40 leaves a gap from 2 to 57.
    const int32_t stw = selected < tabs.size() ? tabs[selected].width : -15;
    SetForeground(context, kSlotTop, false, false);
    Line(context, {P(left + 2, bottom - 2), P(left + 2, t), P(sx, t)});
    Line(context, {P(sx + stw + 15, t), P(right - 2, t)});
    SetForeground(context, kSlotBottom, false, false);
    Line(context, {P(left + 2, bottom - 2), P(right - 2, bottom - 2), P(right - 2, t + 1)});
    context.SetForeground(context.GetBlackColor());
    Line(context, {P(left + 1, bottom - 1), P(right - 1, bottom - 1), P(right - 1, t + 1)});
    if (selected < tabs.size()) {
        const Tab& tab = tabs[selected];
        const int32_t tx = tab.x, tw = tab.width;
        // The fill goes down past t and wipes out the pane's lines beneath the tab; the tab's own
        // edges follow, then its text.
        SetForeground(context, kSlotBack, false, false);
        context.FillRect(ZRRectangle{int16_t(tx + 1), int16_t(top + 1), uint16_t(tw + 16), uint16_t(th + 2)}, false);
        SetForeground(context, kSlotTop, false, false);
        Line(context, {P(tx, top + th), P(tx, top + 2), P(tx + 2, top), P(tx + tw + 12, top)});
        SetForeground(context, kSlotBottom, false, false);
        Line(context, {P(tx + tw + 13, top + 2), P(tx + tw + 13, top + th)});
        context.SetForeground(context.GetBlackColor());
        Line(context, {P(tx + tw + 13, top + 1), P(tx + tw + 14, top + 2), P(tx + tw + 14, top + th)});
        text(tab, baseline);
    }
}

void ZRButton::DrawCascadeArrow(ZRContext& context, const ZRRectangle& r)
{
    const int32_t h = r.height, right = r.x + r.width, y = r.y + h / 2;
    if (ZRlookandfeel == kLookMotif) {
        // A bevelled triangle pointing right, one pixel larger for each pixel of border width.
        const bool lit = GetState(kZRButtonStateArmed) || GetState(kZRObjectStateFocused);
        // A height of 24 with the right edge at 100 puts the tip at 93, the back at 84 and the
        // corners 4 above and below the middle.
        int32_t tip = right - h / 4 - 1, back = tip - h / 2 + 3, upper = y - h / 4 + 2, lower = y + h / 4 - 2;
        if (lit) {
            const ZRPoint triangle[] = {P(tip, y), P(back, upper), P(back, lower)};
            SetForeground(context, kSlotHilite, false, false);
            context.FillPolygon(triangle, 3);
        }
        // Each pass draws the outline one pixel further out: the upper and back edges in the light
        // colour, the lower edge in the dark one. A border width of 0 draws no outline.
        for (uint16_t i = 0; i < GetBorderWidth(); ++i, ++tip, --back, --upper, ++lower) {
            SetForeground(context, kSlotTop, lit, false);
            Line(context, {P(tip, y), P(back, upper), P(back, lower)});
            SetForeground(context, kSlotBottom, lit, false);
            Line(context, {P(tip, y), P(back, lower)});
        }
        return;
    }
    // Other looks: a solid triangle 9 pixels in from the right, in the label's colour.
    const ZRPoint triangle[] = {P(right - 9, y), P(right - 13, y - 4), P(right - 13, y + 4)};
    // The colours follow the same cases as DrawLabel, so the arrow matches the text beside it; a
    // change to one needs the other.
    const bool disabled = GetFlag(kZRObjectFlagDisabled);
    if (disabled && ZRlookandfeel == kLookMacintosh) {
        context.SetForeground(context.GetGrayColor());
    } else if (disabled) {
        // Embossed as the label is: a light copy one pixel right and down under the dark one.
        const ZRPoint light[] = {P(right - 8, y + 1), P(right - 12, y - 3), P(right - 12, y + 5)};
        SetForeground(context, kSlotTop, false, false);
        context.FillPolygon(light, 3);
        SetForeground(context, kSlotBottom, false, false);
    } else if (GetFlag(kZRObjectFlagOpaque) && GetState(kZRButtonStateArmed) && !GetFlag(kZRObjectFlagShowBorder)) {
        SetForeground(context, kSlotSelectedText, false, false);
    } else {
        SetForeground(context, kSlotFore, false, false);
    }
    context.FillPolygon(triangle, 3);
}

void ZRButton::DrawPulldownBorder(ZRContext& context, const ZRRectangle& r)
{
    Draw3DBorder(context, r, 0, GetBorderWidth());
}

void ZRButton::DrawMacDefaultRing(ZRContext& context, const ZRRectangle& g)
{
    const int32_t x = g.x, top = g.y, right = g.x + g.width, bottom = g.y + g.height;
    const bool disabled = GetFlag(kZRObjectFlagDisabled);
    // The rectangle passed in is already grown past the button, so these lines work inwards from
    // it towards the face.
    DrawMacRoundedOutline(disabled, context, g, 3);
    if (disabled)
        return;
    SetForeground(context, kSlotBottom, false, false);
    // One unbroken path, mostly two pixels in from the outer edge, whose small steps at the
    // corners thicken the curve there.
    Line(context,
         {P(x + 4, top + 2),        P(right - 5, top + 2),    P(right - 5, top + 3),    P(right - 4, top + 3),
          P(right - 4, top + 4),    P(right - 3, top + 3),    P(right - 3, bottom - 4), P(right - 4, bottom - 5),
          P(right - 4, bottom - 4), P(right - 5, bottom - 4), P(right - 4, bottom - 3), P(x + 2, bottom - 3),
          P(x + 4, bottom - 4),     P(x + 3, bottom - 4),     P(x + 3, bottom - 5),     P(x + 2, bottom - 4),
          P(x + 2, top + 4),        P(x + 3, top + 4),        P(x + 3, top + 3),        P(x + 4, top + 3)});
    context.SetForeground(kGrey7070);
    // The darker grey runs along the bottom and right alone, one pixel in, between the black
    // outline and the path above.
    Line(context, {P(x + 3, bottom - 2), P(right - 4, bottom - 2), P(right - 2, bottom - 4), P(right - 2, top + 3)});
}

void ZRButton::DrawOptionIndicator(ZRContext& context, const ZRRectangle& r)
{
    const uint16_t bw = GetBorderWidth();
    const bool threeD = GetFlag(kZRObjectFlagThreeD);
    // Under Motif, a right edge at 100 and a border of 2 put the small box from 82 to 94; in a
    // height of 20 it starts 6 down.
    const int32_t right = r.x + r.width, h = r.height;
    if (ZRlookandfeel == kLookMotif) {
        // A small raised box at the right, and the button's own border around it all.
        const ZRRectangle box{int16_t(right - 6 - bw - 12 + 2), int16_t(r.y + (r.height - 8) / 2), 12, 8};
        if (threeD)
            Draw3DBorder(context, box, 1, 2);
        else
            DrawBorder(context, box, 2);
        if (threeD)
            Draw3DBorder(context, r, 1, bw);
        else
            DrawBorder(context, r, bw);
        return;
    }
    if (ZRlookandfeel == kLookMacintosh) {
        // A face left of a square the button's height, the rounded outline round it all, and
        // the up and down arrows in the square.
        const bool open = GetState(kZRObjectStateMenuOpen);
        // The face gets narrower as the button gets taller, and Box turns a negative width into 0.
        // A disabled button has no bevel here.
        if (!GetFlag(kZRObjectFlagDisabled))
            Draw3DBorder(context, Box(r.x + 1, r.y + 1, r.width - 2 - h, h - 2), open ? 2 : 1, 1);
        DrawMacArrowBox(*this, context, r);
        // A height of 4 or less has no room for the square. At 24 its side is 20, starting 22 from
        // the right edge and 2 from the top.
        if (h > 4)
            DrawMacArrowGlyph(*this, context, right - h + 2, r.y + 2, h - 4);
        return;
    }
    // The combobox's arrow box: a down arrow in a box the height of the button, inside a sunken
    // bevel.
    if (h - 2 * bw > 0)
        DrawArrow(context, int16_t(right - h + bw), int16_t(r.y + bw), uint16_t(h - 2 * bw), 1, true,
                  GetState(kZRButtonStateHilited));
    // Drawn last, round the whole button. With a height of 24 and a border of 2 the arrow box is
    // 20 wide and starts 22 from the right edge, so it ends where this bevel begins.
    Draw3DBorder(context, r, 2, bw);
}
