// A button drawn: its fill (the hilite colour while hilited with hiliteFill, or armed with
// armFill), the default ring, the border of its style (a bevel with threeD, a plain border
// without), the mark of a check box or radio button, and its label lines in its font, placed by
// its text alignment. There is no native theme on this platform, so the engine draws every part
// itself; tab strips, menu indicators and icons are not drawn yet.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "controls/field.h"
#include "foundation/string.h"
#include "objects/text_style.h"
#include "render/context.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

constexpr uint16_t kLookAppearanceManager = 1;
constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint16_t kLookWindows95 = 5;
constexpr uint16_t kModifierAlt = 4;
constexpr uint32_t kThemeLegacy = 2;
constexpr uint32_t kSlotFore = 0;
constexpr uint32_t kSlotBack = 1;
constexpr uint32_t kSlotTop = 4;
constexpr uint32_t kSlotBottom = 5;
constexpr uint32_t kSlotSelectedText = 14;
constexpr uint32_t kStateDefaultRing = 0x10000;
constexpr uint16_t kRoundRectRadius = 15;
constexpr uint8_t kDisabledOpacity = 127;

ZRRectangle Grown(const ZRRectangle& r, int16_t by)
{
    return ZRRectangleInset(r, int16_t(-by));
}

// The button's font for its label, released when it goes.
struct LabelFont {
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
    return ZRPoint{int16_t(x), int16_t(y)};
}

}  // namespace

void ZRButton::Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite)
{
    if (!isolated) {
        if (!sprite) {
            context.SetOpacity(uint8_t(uint32_t(GetOpacity()) * 255 / 100));
            context.SetInk(ZRInk(GetInk()));
        }
        if (!BeginDrawingLayer(context, !sprite && GetInk() != kZRInkSrcCopy,
                               ZRRectangleInset(GetRect(), int16_t(-int16_t(GetFocusBorderWidth()))), dirty))
            return;
    }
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
        const uint16_t w = std::min<uint16_t>(m_labelWidth, r.width);
        r.x = int16_t(r.x + w);
        r.width = uint16_t(r.width - w);
    }
    if (GetFlag(kZRObjectFlagShadow)) {
        const int16_t offset = GetShadowOffset();
        const uint16_t by = uint16_t(std::min<int32_t>(std::abs(offset), std::min(r.width, r.height)));
        if (offset < 0) {
            r.x = int16_t(r.x + by);
            r.y = int16_t(r.y + by);
        }
        r.width = uint16_t(r.width - by);
        r.height = uint16_t(r.height - by);
    }
    if (motif && focused && (border || !GetFlag(kZRButtonFlagAutoArm)) && !IsTabStrip())
        DrawFocusBorder(context, dirty);

    // The fill, in the hilite colour while the button shows itself pressed or armed.
    if (GetFlag(kZRObjectFlagOpaque)) {
        const bool pressedLook = threeD && hilited && ZRlookandfeel == kLookWindows95 &&
                                 (style == kZRButtonStyleStandard || (checkOrRadio && GetFlag(kZRButtonFlagShowIcon)));
        const bool swap = ((hilited && GetFlag(kZRButtonFlagHiliteFill)) || (armed && GetFlag(kZRButtonFlagArmFill)) ||
                           (armed && !border && !motif)) &&
                          (GetFlag(kZRButtonFlagShowIcon) || !checkOrRadio) && !pressedLook;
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

    if (GetState(kStateDefaultRing)) {
        if (motif) {
            Draw3DBorder(context, Grown(r, 4), 2, uint16_t(bw / 2));
            DrawBorder(context, Grown(r, 4), uint16_t(bw / 2));
        } else if (ZRlookandfeel == kLookWindows95) {
            DrawBorder(context, Grown(r, 1), 1);
        }
    }

    // A combobox shows its frame and arrow box around its entry field, which draws the label.
    if (m_entryField != nullptr) {
        DrawComboFrame(context, r);
        m_entryField->Draw(context, dirty, true, sprite);
        if (!isolated)
            context.EndLayer();
        return;
    }

    const bool armBorder = (armed || focused) && GetFlag(kZRButtonFlagArmBorder);
    const bool hiliteBorder = hilited && GetFlag(kZRButtonFlagHiliteBorder);
    switch (style) {
    case kZRButtonStyleRoundRect:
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
        if (IsTabStrip())
            DrawTabs(context, r);
        else if (m_menuMode == kZRButtonMenuPulldown && border)
            DrawBorder(context, r, bw);
        else if (m_menuMode == kZRButtonMenuOption)
            DrawOptionIndicator(context, r);
        else if (m_menuMode == kZRButtonMenuCascade)
            DrawCascadeArrow(context, r);
        break;
    case kZRButtonStyleOval:
        if (hiliteBorder || border || armBorder) {
            SetForeground(context, kSlotFore, false, false);
            context.DrawArc(r, 0, 360, true);
        }
        break;
    default:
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
        break;
    }

    const ZRControlMargins& margins = GetMargins();
    if (checkOrRadio && !GetFlag(kZRButtonFlagShowIcon))
        DrawMark(context, r, margins);
    // A tab strip's text is its tabs.
    if (!IsTabStrip())
        DrawLabel(context, r, margins);
    if (!isolated)
        context.EndLayer();
}

void ZRButton::DrawMark(ZRContext& context, const ZRRectangle& r, const ZRControlMargins& margins)
{
    const int16_t size = ZRButtonMarkSize();
    const int16_t top = int16_t(r.y + margins.top + (r.height - margins.top - margins.bottom - size) / 2);
    const ZRRectangle box{int16_t(r.x + margins.left), top, uint16_t(size), uint16_t(size)};
    const bool on = GetState(kZRButtonStateHilited) ||
                    (GetState(kZRControlStatePressed) && ZRbuttonpressedinside && !HiliteFollowsPress());
    SetForeground(context, kSlotBack, false, false);
    if (GetStoredStyle() == kZRButtonStyleCheckbox) {
        context.FillRect(box, false);
        Draw3DBorder(context, box, 2, 2);
        SetForeground(context, kSlotFore, false, false);
        context.DrawRect(box, true);
        if (on) {
            // Two strokes of a check, inside the box's border.
            const ZRPoint check[] = {{int16_t(box.x + 3), int16_t(box.y + 6)},
                                     {int16_t(box.x + 5), int16_t(box.y + 9)},
                                     {int16_t(box.x + 10), int16_t(box.y + 3)}};
            context.SetLineAttributes(2, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleMiter);
            context.DrawLines(check, 3, false);
            context.SetLineAttributes(0, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleMiter);
        }
        return;
    }
    context.FillArc(box, 0, 360, false);
    SetForeground(context, kSlotFore, false, false);
    context.DrawArc(box, 0, 360, true);
    if (on)
        context.FillArc(ZRRectangleInset(box, 3), 0, 360, false);
}

void ZRButton::DrawLabel(ZRContext& context, const ZRRectangle& r, const ZRControlMargins& margins)
{
    ZRStringRef label = GetEffectiveLabel();
    if (!GetFlag(kZRButtonFlagShowName) || ZRStringIsEmpty(label))
        return;
    LabelFont font(*this);
    if (font.font == nullptr)
        return;
    const uint32_t style = GetStoredStyle();
    const bool checkOrRadio = style == kZRButtonStyleCheckbox || style == kZRButtonStyleRadio;
    const uint16_t bw = GetBorderWidth();
    bool disabledLayer = false;
    // Under the "Windows 95" look a disabled label is embossed: a light copy one pixel right and
    // down, then the label itself in the dark bevel colour.
    const bool embossed = GetFlag(kZRObjectFlagDisabled) && ZRlookandfeel == kLookWindows95;
    if (GetFlag(kZRObjectFlagDisabled)) {
        if (ZRlookandfeel == kLookMotif) {
            SetForeground(context, kSlotFore, false, false);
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
        SetForeground(context, kSlotSelectedText, false, false);
    } else {
        SetForeground(context, kSlotFore, false, false);
    }

    // The lines of the label, and the block they make around the content's centre.
    const std::vector<ZRRange> lines = SplitLines(label);
    const float ascent = ZRFontGetAscent(font.font), descent = ZRFontGetDescent(font.font);
    const float leading = ZRFontGetLeading(font.font);
    const float centreY = r.y + margins.top + (r.height - margins.top - margins.bottom) / 2.0f;
    const float centreX = r.x + margins.left + (r.width - margins.left - margins.right) / 2.0f;
    const float pitch = ascent + descent + leading;
    float baseline = lines.size() == 1 ? centreY + (ascent - descent) / 2
                                       : centreY - pitch * lines.size() / 2 + leading / 2 + ascent;
    const int16_t pressedOffset = GetFlag(kZRObjectFlagThreeD) && GetState(kZRButtonStateHilited) &&
                                          ZRlookandfeel == kLookWindows95 && style == kZRButtonStyleStandard
                                      ? 1
                                      : 0;
    const uint32_t align = GetFlags() & kZRObjectFlagTextAlignMask;
    // Mnemonics are underlined while Alt is held (always under the legacy theme); Macintosh looks
    // never show them. The screen is asked only when there is a mnemonic to show.
    const bool showMnemonic = m_mnemonic != 0 && ZRlookandfeel != kLookAppearanceManager &&
                              ZRlookandfeel != kLookMacintosh &&
                              (GetEffectiveTheme() == kThemeLegacy ||
                               (ZRscreen != nullptr && (ZRscreen->QueryModifiers() & kModifierAlt) != 0));
    ZRNameRef fontName = nullptr;
    uint16_t fontSize = 0, textStyle = 0;
    GetFontAttributes(&fontName, &fontSize, &textStyle);
    context.Save();
    context.ClipToRect(GetRect());
    for (const ZRRange& range : lines) {
        const float width = ZRFontMeasureTextSubstringFloat(font.font, label, range);
        float x;
        if (align == 0) {
            x = float(r.x + margins.left + bw - 2);
            if (checkOrRadio && !GetFlag(kZRButtonFlagShowIcon))
                x += ZRButtonMarkSize() + margins.left;
        } else if (align == 0x400) {
            x = float(r.x + r.width - margins.right) - width - float(bw - 2);
        } else {
            x = centreX - width / 2;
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
        if (embossed) {
            drawLine(x + 1, int32_t(std::lround(baseline)) + 1);
            SetForeground(context, kSlotBottom, false, false);
        }
        drawLine(x + pressedOffset, int32_t(std::lround(baseline)) + pressedOffset);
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
    context.Restore();
    if (disabledLayer) {
        context.EndLayer();
        context.SetOpacity(255);
    }
}

void ZRButton::DrawTabs(ZRContext& context, const ZRRectangle& r)
{
    LabelFont font(*this);
    if (font.font == nullptr || ZRStringIsEmpty(m_text.Get()))
        return;
    const float ascent = ZRFontGetAscent(font.font), descent = ZRFontGetDescent(font.font);
    const float leading = ZRFontGetLeading(font.font);
    const int32_t th = int32_t(std::ceil(ascent + descent));
    const int32_t tabHeight = th + 4;
    const int32_t left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
    const int32_t baseline = top + (tabHeight - th + 1) / 2 + int32_t(std::ceil(ascent + leading));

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
        const bool disabled = range.length > 0 && ZRStringGetCharAtIndex(m_text.Get(), range.offset) == u'(';
        if (disabled)
            range = ZRRange{range.offset + 1, range.length - 1};
        const int32_t width = int32_t(ZRFontMeasureTextSubstringFloat(font.font, m_text.Get(), range));
        tabs.push_back(Tab{range, disabled, x, width});
        x += width + 12;
    }
    const size_t selected = m_menuHistory >= 1 && m_menuHistory <= tabs.size() ? m_menuHistory - 1u : tabs.size();
    const bool buttonDisabled = GetFlag(kZRObjectFlagDisabled);
    auto text = [&](const Tab& tab, int32_t y) {
        const float tx = float(tab.x + 8);
        if (!tab.disabled && !buttonDisabled) {
            SetForeground(context, 13, false, false);
            context.DrawTextSubstring(tx, int16_t(y), m_text.Get(), tab.range, font.font, false, false, false);
        } else if (ZRlookandfeel == kLookMotif) {
            SetForeground(context, kSlotFore, false, false);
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
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (i == selected)
            continue;
        const Tab& tab = tabs[i];
        const int32_t tx = tab.x, tw = tab.width;
        SetForeground(context, kSlotBack, false, false);
        context.FillRect(
            ZRRectangle{int16_t(tx + 3), int16_t(top + 2), uint16_t(tw + 7), uint16_t(std::max(th - 3, 0))}, false);
        SetForeground(context, kSlotTop, false, false);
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
        text(tab, baseline + 2);
    }
    // The pane, open where the selected tab stands on it.
    const int32_t t = top + th;
    const int32_t sx = selected < tabs.size() ? tabs[selected].x : left + 2;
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
    // A small triangle pointing right, inside the right margin, where the submenu will open.
    constexpr int32_t kArrowSize = 8;
    if (r.height < kArrowSize || r.width < 2 * kArrowSize)
        return;
    const int32_t right = r.x + r.width - kArrowSize / 2 - 2;
    const int32_t middle = r.y + r.height / 2;
    const ZRPoint points[] = {
        ZRPoint{int16_t(right - kArrowSize / 2), int16_t(middle - kArrowSize / 2)},
        ZRPoint{int16_t(right), int16_t(middle)},
        ZRPoint{int16_t(right - kArrowSize / 2), int16_t(middle + kArrowSize / 2)},
    };
    SetForeground(context, GetState(kZRButtonStateArmed) ? kSlotSelectedText : kSlotFore, false, false);
    context.FillPolygon(points, 3);
}

void ZRButton::DrawOptionIndicator(ZRContext& context, const ZRRectangle& r)
{
    const uint16_t bw = GetBorderWidth();
    const bool threeD = GetFlag(kZRObjectFlagThreeD);
    const int32_t right = r.x + r.width;
    if (ZRlookandfeel == kLookMotif) {
        // A small raised box at the right, and the button's own border around it all.
        const ZRRectangle box{int16_t(right - 6 - bw - 12 + 2), int16_t(r.y + (r.height - 8) / 2), 12, 8};
        if (threeD)
            Draw3DBorder(context, box, 1, 2);
        else
            DrawBorder(context, box, 2);
    } else if (r.height > 4) {
        // A down arrow in a box the height of the button, at its right.
        const uint16_t side = uint16_t(r.height - 4);
        DrawArrow(context, int16_t(right - r.height + 2), int16_t(r.y + 2), side, 1, true, false);
    }
    if (threeD)
        Draw3DBorder(context, r, 1, bw);
    else
        DrawBorder(context, r, bw);
}
