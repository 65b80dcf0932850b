// A graphic drawn into a drawing context: its fill, its stroke, the markers of a polygon, its label
// and its border. Point lists run in pieces separated by gap markers (an x of -32768); each piece
// is stroked or filled by itself.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "controls/graphic.h"
#include "controls/vector_path.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/text_style.h"
#include "render/context.h"
#include "runtime/font.h"
#include "runtime/globals.h"

namespace {

// Paints a graphic in layers from back to front: fill, stroke, polygon markers, label and last the
// border. ZRGraphic::Draw sets up the context and picks the drawing calls by style; point lists go
// through StrokePoints and FillPoints, which the markers use as well. The context keeps its
// settings from one call to the next, so colour, line attributes and gradient must be set before
// the step that needs them, and a gradient must be taken off again before its data is freed.
constexpr int16_t kGapMarker = -32768;
constexpr uint16_t kLookMotif = 2;
constexpr uint32_t kSlotFore = 0;
constexpr uint32_t kSlotBack = 1;
constexpr uint32_t kSlotHilite = 2;
constexpr uint32_t kSlotBorder = 3;
constexpr uint32_t kSlotBottom = 5;
constexpr double kRectangleMiterLimit = 10.0;

// Calls f(first, count) for each run of points between gap markers.
template <typename F>
void ForEachRun(const ZRPoint* points, uint32_t count, F f)
{
    // For the points A, B, gap, C this calls f(A, 2) and f(C, 1). Two gaps in a row, a gap at
    // either end or an empty list give a run of count 0, which f has to accept.
    uint32_t start = 0;
    for (uint32_t i = 0; i <= count; ++i) {
        // The loop goes one past the end to close the last run; testing i == count first keeps it
        // from reading a point that isn't there.
        if (i == count || points[i].x == kGapMarker) {
            f(points + start, i - start);
            start = i + 1;
        }
    }
}

// The gradient as the drawing context takes it.
struct GradientSettings {
    ZRGradientSettings settings{};
    std::vector<uint32_t> offsets, colors;

    // The settings hold pointers into the two vectors, so these are taken only after the last
    // push_back, which could move the data. For the same reason the object must stay alive, and
    // must not be copied, while a context uses its settings.
    explicit GradientSettings(const ZRGradientFill& gradient)
    {
        for (const ZRGradientStop& stop : gradient.stops) {
            offsets.push_back(stop.offset);
            colors.push_back(stop.color);
        }
        // This packing differs from the saved byte: kind is in the low four bits, quality in the
        // next two, then mirror and wrap. Kind 4 with quality 1 and mirror on is 0x54 here but
        // 0x46 in a saved record.
        settings.kind = uint32_t(gradient.kind & 0xF) | uint32_t(gradient.quality & 3) << 4 |
                        (gradient.mirror ? 0x40u : 0u) | (gradient.wrap ? 0x80u : 0u);
        settings.repeat = gradient.repeat;
        settings.originX = gradient.from.x;
        settings.originY = gradient.from.y;
        settings.primaryX = gradient.to.x;
        settings.primaryY = gradient.to.y;
        settings.secondaryX = gradient.via.x;
        settings.secondaryY = gradient.via.y;
        // The count is a single byte, so it is capped; a plain cast would turn 256 stops into
        // none.
        settings.stopCount = uint8_t(std::min<size_t>(offsets.size(), 255));
        settings.stopOffsets = offsets.data();
        settings.stopColors = colors.data();
    }
};

// Owns the font copied from the object and releases it when the holder goes out of scope, on early
// returns too. The font is null if the copy failed, which the user has to test.
struct FontHolder {
    ZRFont* font = nullptr;
    explicit FontHolder(const ZRObject& object)
    {
        if (!object.CopyFont(&font))
            font = nullptr;
    }
    ~FontHolder() { ZRFontRelease(font); }
};

}  // namespace

// Strokes with the colour and line attributes already set in the context. Each run is a line of
// its own, and one that ends on its first point is drawn closed, so that its ends are joined
// rather than capped.
void ZRGraphic::StrokePoints(ZRContext& context, const ZRPoint* points, uint32_t count)
{
    const bool antialiased = GetFlag(kZRGraphicFlagAntialiased);
    ForEachRun(points, count, [&](const ZRPoint* run, uint32_t k) {
        if (k == 0)
            return;
        const bool allEqual = std::all_of(run, run + k, [&](const ZRPoint& p) { return p == run[0]; });
        // A run whose points all coincide has no length, so only its caps could show. With butt
        // caps nothing is drawn; with other caps a single point is enough to carry them.
        if (antialiased && allEqual) {
            if (GetCapStyle() != kZRGraphicCapButt)
                context.DrawLines(run, 1, false);
            return;
        }
        // A single point equals itself, so the general call below would take it for a closed line.
        if (k == 1)
            context.DrawLines(run, 1, false);
        else
            context.DrawLines(run, uint16_t(std::min<uint32_t>(k, 65535)), run[k - 1] == run[0]);
    });
}

// Has two ways to fill. With antialiasing and a fill rule, the whole list goes into one path, so
// the rule decides how overlapping pieces combine. Otherwise each run is filled as a separate
// polygon and the rule isn't used.
void ZRGraphic::FillPoints(ZRContext& context, const ZRPoint* points, uint32_t count)
{
    const ZRGraphicFillRule rule = GetFillRule();
    if (rule != kZRGraphicFillNone && GetFlag(kZRGraphicFlagAntialiased)) {
        // If no path could be made, nothing is filled. The path belongs to this block and is
        // released once it has been drawn.
        if (ZRPath* path = ZRPathCreatePolygons(points, count, false)) {
            context.FillPath(path, rule == kZRGraphicFillEvenOdd);
            path->Release();
        }
        return;
    }
    ForEachRun(points, count, [&](const ZRPoint* run, uint32_t k) {
        // Two points enclose no area, and neither do points on one vertical or horizontal line
        // such as 5,0 5,9 5,4, so these runs are left out.
        if (k <= 2)
            return;
        const bool vertical = std::all_of(run, run + k, [&](const ZRPoint& p) { return p.x == run[0].x; });
        const bool horizontal = std::all_of(run, run + k, [&](const ZRPoint& p) { return p.y == run[0].y; });
        if (!vertical && !horizontal)
            context.FillPolygon(run, uint16_t(std::min<uint32_t>(k, 65535)));
    });
}

// Draws a solid triangle at to, pointing away from from. When the two points are equal there is no
// direction to point in, so nothing is drawn.
void ZRGraphic::DrawArrow(ZRContext& context, ZRPoint from, ZRPoint to)
{
    if (m_arrowSize == 0 || from == to)
        return;
    constexpr double kBack = 2.356194490192345;  // 3 pi / 4
    const double a = std::atan2(double(to.y - from.y), double(to.x - from.x));
    const double e = GetArrowExtent();
    auto corner = [&](double angle) {
        return ZRPoint{int16_t(to.x + int32_t(e * std::cos(angle))), int16_t(to.y + int32_t(e * std::sin(angle)))};
    };
    // The tip lies the full extent beyond to, and the other corners lie 135 degrees to each side
    // of that direction, behind to. For a line from 0,50 to 100,50 and an extent of 10, the
    // corners are 110,50, 93,57 and 93,43.
    const ZRPoint head[3] = {corner(a), corner(a + kBack), corner(a - kBack)};
    context.FillPolygon(head, 3);
}

// An isolated drawing gets no layer, opacity or ink here. A sprite gets a layer but leaves opacity
// and ink as the caller set them. EndLayer near the end must run under the same condition as
// BeginDrawingLayer.
void ZRGraphic::Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite)
{
    const bool antialiased = GetFlag(kZRGraphicFlagAntialiased);
    context.SetQuality(antialiased ? 1 : 0);
    if (!isolated) {
        if (!sprite) {
            // Opacity is a percentage and the context takes 0 to 255: 50 becomes 127.
            context.SetOpacity(uint8_t(uint32_t(GetOpacity()) * 255 / 100));
            context.SetInk(ZRInk(GetInk()));
        }
        if (!BeginDrawingLayer(context, false, GetRect(), dirty))
            return;
    }
    if (ZRlookandfeel == kLookMotif && GetState(kZRObjectStateFocused))
        DrawFocusBorder(context, GetRect());

    // The shape and label keep inside the border by using this inset rectangle, while the border
    // itself is drawn on the full one. Polygons, curves and lines use their own points and don't
    // depend on it.
    ZRRectangle r = GetRect();
    if (GetFlag(kZRObjectFlagShowBorder))
        r = ZRRectangleInset(r, int16_t(GetBorderWidth()));
    const ZRGraphicStyle style = GetStyle();
    std::vector<ZRPoint> regular;
    // Computed once so that the fill and the stroke run through exactly the same corners.
    if (style == kZRGraphicStyleRegular)
        regular = ComputeRegularPoints();
    const bool wholeOval = m_arcAngle >= 360;

    if (GetFlag(kZRGraphicFlagFilled)) {
        SetForeground(context, kSlotBack, false, false);
        std::unique_ptr<GradientSettings> gradient;
        if (m_fillGradient != nullptr) {
            // Held outside the inner block because the context is given a pointer to these
            // settings; they have to last until SetGradient(nullptr) below. The stroke does the
            // same.
            gradient = std::make_unique<GradientSettings>(*m_fillGradient);
            context.SetGradient(&gradient->settings);
        }
        const bool inside = m_lineSize != 0;
        // When a stroke will follow, the fill calls run with its line width set and are told so
        // through inside. The width goes back to 0 afterwards.
        if (inside)
            context.SetLineAttributes(m_lineSize, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleBevel);
        switch (style) {
        case kZRGraphicStyleRectangle:
            context.FillRect(r, inside);
            break;
        case kZRGraphicStyleRoundRect:
            context.FillRoundRect(r, m_roundRadius, inside);
            break;
        case kZRGraphicStyleOval:
            context.FillArc(r, m_startAngle, m_arcAngle, inside);
            break;
        // FillPoints does the work here because these lists can contain gap markers. The line
        // style has no case of its own and so is never filled.
        case kZRGraphicStylePolygon:
        case kZRGraphicStyleCurve:
            FillPoints(context, m_points.data(), uint32_t(m_points.size()));
            break;
        case kZRGraphicStyleRegular:
            context.FillPolygon(regular.data(), uint16_t(regular.size()));
            break;
        default:
            break;
        }
        if (inside)
            context.SetLineAttributes(0, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleBevel);
        if (gradient != nullptr)
            context.SetGradient(nullptr);
    }

    if (m_lineSize != 0) {
        SetForeground(context, kSlotFore, false, false);
        std::unique_ptr<GradientSettings> gradient;
        if (m_strokeGradient != nullptr) {
            gradient = std::make_unique<GradientSettings>(*m_strokeGradient);
            context.SetGradient(&gradient->settings);
        }
        uint16_t lineStyle = kZRLineStyleSolid;
        // The flag alone isn't enough: with an empty dash list the stroke stays solid.
        if (GetFlag(kZRGraphicFlagHasDashes) && !m_dashes.empty()) {
            context.SetDashes(0, m_dashes.data(), uint16_t(m_dashes.size()));
            lineStyle = kZRLineStyleDashed;
        }
        switch (style) {
        case kZRGraphicStyleRectangle:
            context.SetLineAttributes(m_lineSize, lineStyle, kZRCapStyleButt, kZRJoinStyleMiter);
            context.SetMiterLimit(kRectangleMiterLimit);
            context.DrawRect(r, true);
            break;
        case kZRGraphicStyleRoundRect:
            context.SetLineAttributes(m_lineSize, lineStyle, kZRCapStyleButt, kZRJoinStyleBevel);
            context.DrawRoundRect(r, m_roundRadius, true);
            break;
        case kZRGraphicStyleOval:
            context.SetLineAttributes(m_lineSize, lineStyle, kZRCapStyleButt, kZRJoinStyleBevel);
            // A filled part of an oval, say 90 degrees, is outlined with DrawSegment. An unfilled
            // one, or a whole oval of 360 degrees or more, uses DrawArc.
            if (GetFlag(kZRGraphicFlagFilled) && !wholeOval)
                context.DrawSegment(r, m_startAngle, m_arcAngle, true);
            else
                context.DrawArc(r, m_startAngle, m_arcAngle, true);
            break;
        case kZRGraphicStyleRegular:
            context.SetLineAttributes(m_lineSize, lineStyle, kZRCapStyleButt, kZRJoinStyleRound);
            context.DrawLines(regular.data(), uint16_t(regular.size()), true);
            break;
        case kZRGraphicStylePolygon:
        case kZRGraphicStyleCurve:
        case kZRGraphicStyleLine: {
            const bool arrows = GetFlag(kZRGraphicFlagStartArrow) || GetFlag(kZRGraphicFlagEndArrow);
            uint16_t cap = kZRCapStyleButt;
            // The cap style shares its number with two arrow bits, 4 for the start and 8 for the
            // end, so its own values have to stay below 4. Without antialiasing, a line with
            // arrows gets plain butt ends and no bits.
            if (antialiased || !arrows)
                cap = uint16_t(GetCapStyle() | (GetFlag(kZRGraphicFlagStartArrow) ? 4 : 0) |
                               (GetFlag(kZRGraphicFlagEndArrow) ? 8 : 0));
            const uint16_t join = uint16_t(GetJoinStyle());
            context.SetLineAttributes(m_lineSize, lineStyle, cap, join);
            if (join == kZRJoinStyleMiter)
                context.SetMiterLimit(m_miterLimit);
            StrokePoints(context, m_points.data(), uint32_t(m_points.size()));
            const size_t n = m_points.size();
            // An arrow takes its direction from the point next to its end, so the list needs at
            // least two. The start arrow runs from the second point back to the first.
            if (n >= 2) {
                if (GetFlag(kZRGraphicFlagStartArrow))
                    DrawArrow(context, m_points[1], m_points[0]);
                if (GetFlag(kZRGraphicFlagEndArrow))
                    DrawArrow(context, m_points[n - 2], m_points[n - 1]);
            }
            break;
        }
        default:
            break;
        }
        if (gradient != nullptr)
            context.SetGradient(nullptr);
    }

    // Markers are for polygons only, and need a line width or a fill to be visible at all.
    if (GetFlag(kZRGraphicFlagMarkerDrawn) && !m_points.empty() && !m_markerPoints.empty() &&
        (m_markerLineSize != 0 || GetFlag(kZRGraphicFlagMarkerFilled)) && style == kZRGraphicStylePolygon) {
        SetForeground(context, kSlotHilite, false, false);
        context.SetLineAttributes(m_markerLineSize, kZRLineStyleSolid, kZRCapStyleRound, kZRJoinStyleRound);
        std::vector<ZRPoint> placed(m_markerPoints.size());
        for (const ZRPoint& point : m_points) {
            // A gap separates pieces and isn't a corner, so it gets no marker.
            if (point.x == kGapMarker)
                continue;
            for (size_t i = 0; i < m_markerPoints.size(); ++i)
                placed[i] = ZRPoint{int16_t(point.x + m_markerPoints[i].x), int16_t(point.y + m_markerPoints[i].y)};
            // The fill comes before the outline so that the outline lies on top. Filling changes
            // the foreground colour, which is why the outline's colour is put back before
            // StrokePoints.
            if (GetFlag(kZRGraphicFlagMarkerFilled)) {
                SetForeground(context, kSlotBorder, false, false);
                FillPoints(context, placed.data(), uint32_t(placed.size()));
                SetForeground(context, kSlotHilite, false, false);
            }
            if (m_markerLineSize != 0)
                StrokePoints(context, placed.data(), uint32_t(placed.size()));
        }
    }

    if (GetFlag(kZRGraphicFlagShowName))
        DrawLabel(context, r);

    // The stroke or marker line width and the antialiasing would otherwise carry over into the
    // border.
    context.SetLineAttributes(0, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleBevel);
    context.SetQuality(0);
    if (GetFlag(kZRObjectFlagShowBorder)) {
        if (GetFlag(kZRObjectFlagThreeD))
            Draw3DBorder(context, GetRect(), 1, GetBorderWidth());
        else
            DrawBorder(context, GetRect(), GetBorderWidth());
    }
    if (!isolated)
        context.EndLayer();
    context.SetQuality(0);
}

// Here y is the baseline of the text. The underline runs one unit below it and the strikeout half
// the ascent above it: with an ascent of 12 and y at 40, at 34.
void ZRGraphic::DrawLabelLine(ZRContext& context, int32_t x, int32_t y, ZRStringRef text, ZRRange line, ZRFont* font,
                              int32_t width, uint16_t style)
{
    context.DrawTextSubstring(float(x), int16_t(y), text, line, font, false, false, false);
    if ((style & kZRTextStyleUnderline) != 0)
        context.DrawLine(int16_t(x), int16_t(y + 1), int16_t(x + width), int16_t(y + 1));
    if ((style & kZRTextStyleStrikeout) != 0) {
        const int32_t middle = y - int32_t(ZRFontGetAscent(font)) / 2;
        context.DrawLine(int16_t(x), int16_t(middle), int16_t(x + width), int16_t(middle));
    }
}

// Shows the label, or the object's name when the label is empty. Without any text, or without a
// font, nothing is drawn.
void ZRGraphic::DrawLabel(ZRContext& context, const ZRRectangle& r)
{
    ZRStringRef text =
        m_label.Get() != nullptr && !ZRStringIsEmpty(m_label.Get()) ? m_label.Get() : ZRNameGetString(GetName());
    if (text == nullptr || ZRStringIsEmpty(text))
        return;
    FontHolder holder(*this);
    if (holder.font == nullptr)
        return;
    SetForeground(context, kSlotFore, false, false);
    std::vector<ZRRange> lines;
    const uint32_t length = ZRStringGetLength(text);
    uint32_t start = 0;
    // Goes one past the end to close the last line, so there is at least one line. A final newline
    // adds an empty one: "a\n" gives the ranges 0,1 and 2,0, and the empty line counts when the
    // block is centred.
    for (uint32_t i = 0; i <= length; ++i) {
        if (i == length || ZRStringGetCharAtIndex(text, i) == '\n') {
            lines.push_back(ZRRange{start, i - start});
            start = i + 1;
        }
    }
    const double a = ZRFontGetAscent(holder.font), d = ZRFontGetDescent(holder.font);
    const double l = ZRFontGetLeading(holder.font);
    const double pitch = a + d + l;
    const ZRControlMargins& margins = GetMargins();
    const int32_t bw = GetBorderWidth();
    // The centre of the area left between the margins. At x 10 with a width of 100 and margins of
    // 4 on both sides, it is 10 + 4 + 46 = 60.
    const int32_t cx = r.x + margins.left + (r.width - margins.left - margins.right) / 2;
    const int32_t cy = r.y + margins.top + (r.height - margins.top - margins.bottom) / 2;
    const size_t n = lines.size();
    // One line is centred by its ascent and descent alone; several are centred as a block of whole
    // pitches. With cy 50, ascent 12, descent 4 and leading 2, a single line sits at 54, and two
    // lines sit at 50 - 18 + 1 + 12 = 45 and 63.
    double baseline = n == 1 ? cy + std::round((a - d) / 2) : cy - double(n) * pitch / 2 + l / 2 + a;
    const bool disabled = GetFlag(kZRObjectFlagDisabled) && ZRlookandfeel != kLookMotif;
    ZRNameRef fontName = nullptr;
    uint16_t fontSize = 0, style = 0;
    GetFontAttributes(&fontName, &fontSize, &style);
    for (const ZRRange& line : lines) {
        const int32_t width = ZRFontMeasureTextSubstring(holder.font, text, line);
        int32_t x;
        // Centred wins if both alignment flags are set, and left is what remains when neither is.
        if (GetFlag(kZRGraphicFlagLabelCentred))
            x = cx - width / 2;
        else if (GetFlag(kZRGraphicFlagLabelRight))
            x = r.x + r.width - bw - margins.right - width + 2;
        else
            x = r.x + margins.left + bw - 2;
        if (disabled) {
            DrawLabelLine(context, x + 1, int32_t(baseline) + 1, text, line, holder.font, width, style);
            SetForeground(context, kSlotBottom, false, false);
        }
        DrawLabelLine(context, x, int32_t(baseline), text, line, holder.font, width, style);
        // The position stays a double and is cut only for drawing, so fractions of a unit don't
        // add up to a drift over many lines.
        baseline += pitch;
    }
}
