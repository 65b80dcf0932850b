// A group drawn: its background when opaque, its members clipped to the viewport, and its border
// with the label written into a gap of the top edge. There is no native theme on this platform,
// so the engine always draws the border itself.
#include <algorithm>
#include <vector>

#include "controls/group.h"
#include "controls/scrollbar.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/list_node.h"
#include "objects/object_handle.h"
#include "render/context.h"
#include "runtime/font.h"

namespace {

constexpr int32_t kLabelInset = 6;
constexpr uint32_t kSlotFore = 0;
constexpr uint32_t kSlotBack = 1;
constexpr uint32_t kSlotBorder = 3;
constexpr uint32_t kSlotTop = 4;
constexpr uint32_t kSlotBottom = 5;

// The group's font for the label, released when it goes.
struct LabelFont {
    ZRFont* font = nullptr;
    explicit LabelFont(const ZRObject& object)
    {
        // Without a font the ascent counts as 0, so the label strip takes no height and no text is
        // drawn.
        if (!object.CopyFont(&font))
            font = nullptr;
    }
    ~LabelFont() { ZRFontRelease(font); }
    int32_t Ascent() const { return font != nullptr ? int32_t(ZRFontGetAscent(font)) : 0; }
};

ZRPoint P(int32_t x, int32_t y)
{
    return ZRPoint{int16_t(x), int16_t(y)};
}

}  // namespace

// The group's own label wins over its name, and null means the border is drawn without a gap. The
// string is borrowed: callers must not release it.
ZRStringRef ZRGroup::GetShownLabel() const
{
    if (!GetFlag(kZRGroupFlagShowName))
        return nullptr;
    if (m_label.Get() != nullptr && !ZRStringIsEmpty(m_label.Get()))
        return m_label.Get();
    ZRStringRef name = ZRNameGetString(GetName());
    return ZRStringIsEmpty(name) ? nullptr : name;
}

// Takes off the label strip, then the scrollbars, then the border. A 100 by 80 group at y 10 with
// ascent 12 and both bars 16 wide comes to y 22, width 84 and height 52 before the border inset.
ZRRectangle ZRGroup::GetContentRect() const
{
    ZRRectangle r = GetRect();
    if (GetFlag(kZRGroupFlagShowName)) {
        LabelFont font(*this);
        // Limited to the height so that the unsigned result cannot wrap: height 8 with ascent 12
        // leaves 0.
        int32_t a = std::min<int32_t>(font.Ascent(), r.height);
        r.y = int16_t(r.y + a);
        r.height = uint16_t(r.height - a);
    }
    if (m_hScrollbar != nullptr)
        r.height = uint16_t(std::max(0, int32_t(r.height) - m_scrollbarWidth));
    if (m_vScrollbar != nullptr)
        r.width = uint16_t(std::max(0, int32_t(r.width) - m_scrollbarWidth));
    if (GetFlag(kZRObjectFlagShowBorder))
        r = ZRRectangleInset(r, int16_t(GetBorderWidth()));
    return r;
}

// When isolated is set, no layer is begun or ended here. As a sprite, the group sets neither its
// opacity nor its ink, and the dirty rectangle stands in for its own in the background and the
// members' clip.
void ZRGroup::Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite)
{
    if (!isolated) {
        if (!sprite) {
            // Scales percent to a byte: 50 becomes 127 and 100 becomes 255.
            context.SetOpacity(uint8_t(uint32_t(GetOpacity()) * 255 / 100));
            context.SetInk(ZRInk(GetInk()));
        }
        // Returning here skips EndLayer, which belongs only to a layer that was begun.
        if (!BeginDrawingLayer(context, !sprite && GetInk() != kZRInkSrcCopy, GetRect(), dirty))
            return;
    }
    const bool opaque = GetFlag(kZRObjectFlagOpaque);
    bool oldOpaqueMode = false;
    if (opaque) {
        SetForeground(context, kSlotBack, false, false);
        context.FillRect(sprite ? dirty : GetRect(), false);
        oldOpaqueMode = context.SetOpaqueMode(true);
    }
    ZRRectangle clip = sprite ? dirty : ZRRectangleIntersect(GetContentRect(), dirty);
    if (!ZRRectangleIsEmpty(clip)) {
        // As on a card: a widget's painting may reach scripts that delete or move the children.
        std::vector<ZRObjectHandle> children;
        ZRRingForEach(GetControls(), [&](ZRControl* child) {
            children.emplace_back(child);
            return true;
        });
        // A member deleted by an earlier one's painting yields a null handle and is passed over.
        for (const ZRObjectHandle& handle : children)
            if (ZRObject* child = handle.Get())
                static_cast<ZRControl*>(child)->DrawWithClip(context, clip);
    }
    if (opaque)
        context.SetOpaqueMode(oldOpaqueMode);
    const ZRRectangle reach = ZRRectangleIntersect(GetRect(), dirty);
    for (ZRScrollbar* bar : {m_hScrollbar, m_vScrollbar}) {
        if (bar == nullptr)
            continue;
        const ZRRectangle part = ZRRectangleIntersect(bar->GetRect(), reach);
        if (ZRRectangleIsEmpty(part))
            continue;
        // The clip set for one bar must be undone before the next bar and the border are drawn.
        context.Save();
        context.ClipToRect(part);
        bar->Draw(context, part, false, false);
        context.Restore();
    }
    // The border and label need full opacity and plain copying, whatever was set above or left by
    // the members and bars.
    context.SetOpacity(255);
    context.SetInk(kZRInkSrcCopy);
    DrawBorderAndLabel(context, dirty);
    if (!isolated)
        context.EndLayer();
}

void ZRGroup::DrawBorderAndLabel(ZRContext& context, const ZRRectangle&)
{
    const ZRRectangle rect = GetRect();
    const int32_t bw = GetBorderWidth();
    const bool border = GetFlag(kZRObjectFlagShowBorder);
    const bool threeD = GetFlag(kZRObjectFlagThreeD);
    ZRStringRef label = GetShownLabel();
    if (label == nullptr) {
        if (!border)
            return;
        if (threeD)
            Draw3DBorder(context, rect, 2, uint16_t(bw));
        else
            DrawBorder(context, rect, uint16_t(bw));
        return;
    }

    LabelFont font(*this);
    // The top edge runs at half the ascent, so it meets the middle of the label. With x 10, y 20,
    // border 2, ascent 12 and text 40 wide, top is 26 and the gap runs from 18 to 62; the text
    // starts at 20, leaving 2 pixels on each side.
    const int32_t a = font.Ascent();
    const int32_t textWidth = font.font != nullptr ? ZRFontMeasureText(font.font, label) : 0;
    const int32_t left = rect.x, top = rect.y + a / 2;
    const int32_t right = rect.x + rect.width - 1, bottom = rect.y + rect.height - 1;
    const int32_t gl = left + bw + kLabelInset, gr = gl + textWidth + 4;
    if (border) {
        // The outline from the gap's left end round the frame to its right end, shrunk by n.
        auto path = [&](int32_t n, ZRPoint* out) {
            // The point order matters, because the 3D cases draw parts of it: points 0 to 2 are
            // the left piece of the top edge and the left side, 2 to 4 the bottom and right side,
            // 4 to 5 the right piece of the top.
            out[0] = P(gl, top + n);
            out[1] = P(left + n, top + n);
            out[2] = P(left + n, bottom - n);
            out[3] = P(right - n, bottom - n);
            out[4] = P(right - n, top + n);
            out[5] = P(gr, top + n);
        };
        context.SetLineAttributes(0, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleMiter);
        ZRPoint p[6];
        if (bw < 2) {
            path(0, p);
            if (threeD) {
                SetForeground(context, kSlotBottom, false, false);
                context.DrawLines(p, 3, false);
                context.DrawLines(p + 4, 2, false);
                SetForeground(context, kSlotTop, false, false);
                context.DrawLines(p + 2, 3, false);
            } else {
                SetForeground(context, kSlotBorder, false, false);
                context.DrawLines(p, 6, false);
            }
        } else {
            // In 3D the outer half of the width is drawn all round and the inner half adds just
            // the bottom and right: a width of 4 gives insets 0 and 1, then 2 and 3.
            const int32_t rounds = bw / 2;
            if (threeD)
                SetForeground(context, kSlotTop, true, false);
            else
                SetForeground(context, kSlotBorder, false, false);
            for (int32_t n = 0; n < rounds; ++n) {
                path(n, p);
                context.DrawLines(p, 6, false);
            }
            if (threeD) {
                SetForeground(context, kSlotBottom, true, false);
                for (int32_t n = 0; n < rounds; ++n) {
                    path(rounds + n, p);
                    context.DrawLines(p + 2, 3, false);
                }
            }
        }
    }
    // Stands outside the border test, so a group without a border still shows its label.
    if (font.font != nullptr) {
        SetForeground(context, kSlotFore, false, false);
        context.DrawText(float(gl + 2), int16_t(rect.y + bw / 2 - 2 + a), label, font.font, false, false, false);
    }
}

// Members come first, so the group's own selection lies over theirs. A member that is not open is
// skipped, and a hidden one is too unless invisible objects are being shown.
void ZRGroup::DrawSelection(ZRContext& context, const ZRRectangle& dirty)
{
    const bool showInvisibles = GetShowInvisibles();
    ZRRingForEach(GetControls(), [&](ZRControl* member) {
        if (member->GetOpenCount() != 0 && (member->GetFlag(kZRObjectFlagVisible) || showInvisibles))
            member->DrawSelection(context, dirty);
        // Returning true keeps the walk going past members that were skipped.
        return true;
    });
    ZRControl::DrawSelection(context, dirty);
}
