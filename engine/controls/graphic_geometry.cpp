// A graphic's geometry: the margins between its shape and its rectangle (stroke, caps, miters,
// arrow heads, markers), the rectangle that follows the points, the refit of points and gradients
// to a new rectangle from one base, flips, the closing of polylines, and the outlines of every
// style. Products and quotients are 32-bit integer arithmetic truncating toward zero, as stored
// shapes expect.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "controls/graphic.h"
#include "foundation/memory.h"
#include "objects/point_list.h"

namespace {

int16_t Clamp16(int32_t value)
{
    return int16_t(std::clamp(value, -32768, 32767));
}

// Negative sizes become 0, so shrinking a width of 4 by 5 on either side gives an empty rectangle
// and not one of nearly 65536.
uint16_t Size16(int32_t value)
{
    return uint16_t(std::clamp(value, 0, 65535));
}

// A negative amount shrinks. Growing x 10, width 20 by 3 gives x 7, width 26. When the size
// bottoms out at 0 the corner still moves by the full amount.
ZRRectangle Grow(const ZRRectangle& rect, int32_t by)
{
    return ZRRectangle{Clamp16(rect.x - by), Clamp16(rect.y - by), Size16(int32_t(rect.width) + 2 * by),
                       Size16(int32_t(rect.height) + 2 * by)};
}

// Only x is compared, so a point with this x counts as a gap whatever its y.
bool IsGap(const ZRPoint& point)
{
    return point.x == kZRPointSeparator;
}

// The bounds of the points that are not gaps; false when there are none.
bool Bounds(const std::vector<ZRPoint>& points, int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY)
{
    // The four results are written only once a real point is found; after false they are unset and
    // must not be read.
    bool any = false;
    for (const ZRPoint& point : points) {
        if (IsGap(point))
            continue;
        if (!any) {
            *minX = *maxX = point.x;
            *minY = *maxY = point.y;
            any = true;
            continue;
        }
        *minX = std::min<int32_t>(*minX, point.x);
        *minY = std::min<int32_t>(*minY, point.y);
        *maxX = std::max<int32_t>(*maxX, point.x);
        *maxY = std::max<int32_t>(*maxY, point.y);
    }
    return any;
}

}  // namespace

// The styles whose rectangle ComputeRect derives from the stored points.
bool ZRGraphic::IsPointStyle() const
{
    const ZRGraphicStyle style = GetStyle();
    return style == kZRGraphicStylePolygon || style == kZRGraphicStyleCurve || style == kZRGraphicStyleLine;
}

// If both flags are set, round wins.
ZRGraphicCapStyle ZRGraphic::GetCapStyle() const
{
    return GetFlag(kZRGraphicFlagRoundCaps)    ? kZRGraphicCapRound
           : GetFlag(kZRGraphicFlagSquareCaps) ? kZRGraphicCapSquare
                                               : kZRGraphicCapButt;
}

// Two flags hold three joins: both mean bevel, miter alone means miter, and round alone or neither
// means round.
ZRGraphicJoinStyle ZRGraphic::GetJoinStyle() const
{
    const bool round = GetFlag(kZRGraphicFlagJoinRound), miter = GetFlag(kZRGraphicFlagJoinMiter);
    return round && miter ? kZRGraphicJoinBevel : miter ? kZRGraphicJoinMiter : kZRGraphicJoinRound;
}

// Both flags mean even-odd and non-zero alone means non-zero; with neither set the rule is none,
// the same as with the none flag alone.
ZRGraphicFillRule ZRGraphic::GetFillRule() const
{
    const bool none = GetFlag(kZRGraphicFlagFillNone), nonZero = GetFlag(kZRGraphicFlagFillNonZero);
    return none && nonZero ? kZRGraphicFillEvenOdd : nonZero ? kZRGraphicFillNonZero : kZRGraphicFillNone;
}

// Writes both flags each time, so the former style's flag cannot linger; butt is both cleared.
void ZRGraphic::StoreCapStyle(ZRGraphicCapStyle style)
{
    SetFlag(style == kZRGraphicCapRound, kZRGraphicFlagRoundCaps);
    SetFlag(style == kZRGraphicCapSquare, kZRGraphicFlagSquareCaps);
}

// The reverse of GetJoinStyle: bevel fails both comparisons and so sets both flags.
void ZRGraphic::StoreJoinStyle(ZRGraphicJoinStyle style)
{
    SetFlag(style != kZRGraphicJoinMiter, kZRGraphicFlagJoinRound);
    SetFlag(style != kZRGraphicJoinRound, kZRGraphicFlagJoinMiter);
}

// The reverse of GetFillRule, with even-odd stored as both flags.
void ZRGraphic::StoreFillRule(ZRGraphicFillRule rule)
{
    SetFlag(rule != kZRGraphicFillNonZero, kZRGraphicFlagFillNone);
    SetFlag(rule != kZRGraphicFillNone, kZRGraphicFlagFillNonZero);
}

// The head grows with the line: arrow size 4 and line size 2 give (12 * 2) / 8 = 3, plus 4, plus
// 2, so 9.
uint16_t ZRGraphic::GetArrowExtent() const
{
    return uint16_t((((uint32_t(m_arrowSize) + 8) * m_lineSize) >> 3) + m_arrowSize + 2);
}

// How far the drawing may reach past the geometry on each side. GetOuterRect adds it and
// GetInnerRect takes it off, so both must see the same flags and line size for the two to match.
int32_t ZRGraphic::StrokeMargin() const
{
    if (GetFlag(kZRGraphicFlagDontResize) || m_lineSize == 0)
        return 0;
    const ZRGraphicStyle style = GetStyle();
    int32_t extent = m_lineSize;
    switch (style) {
    case kZRGraphicStyleRectangle:
    case kZRGraphicStyleRoundRect:
    case kZRGraphicStyleOval:
    case kZRGraphicStyleText:
        return m_lineSize / 2 + 1;
    case kZRGraphicStylePolygon:
    case kZRGraphicStyleCurve:
        // Allows for the longest miter the limit permits, whatever the actual angles are. A line
        // of 4 with a limit of 10 gives an extent of 40 and a margin of 21.
        if (GetJoinStyle() == kZRGraphicJoinMiter && m_miterLimit > 1) {
            // A limit from a script or a file may be as large as a float holds (or infinite); no
            // margin reaches past 16 bits, so the product stops there before it is an integer.
            const float miter = std::ceil(float(m_lineSize) * m_miterLimit);
            extent = miter < 65535.0f ? int32_t(miter) : 65535;
        }
        [[fallthrough]];
    case kZRGraphicStyleLine:
        // The corner of a square cap on a slanted line reaches out by the square root of 2. A line
        // of 10 gives 15 and a margin of 8; after a miter join the factor applies to the extent
        // already widened.
        if (GetCapStyle() == kZRGraphicCapSquare)
            extent = std::max(extent, int32_t(std::ceil(extent * 1.414213562)));
        break;
    default:
        break;
    }
    // The arrow extent replaces the stroke's and is already a reach to one side, so it is not
    // halved.
    if (GetFlag(kZRGraphicFlagStartArrow) || GetFlag(kZRGraphicFlagEndArrow))
        return GetArrowExtent();
    return extent / 2 + 1;
}

// Goes from the bare geometry to the control's rectangle: first the stroke margin, then the reach
// of the marker shape, then half the marker's own line. GetInnerRect goes the other way in the
// reverse order.
ZRRectangle ZRGraphic::GetOuterRect(const ZRRectangle& geometry) const
{
    if (GetFlag(kZRGraphicFlagDontResize))
        return geometry;
    ZRRectangle rect = Grow(geometry, StrokeMargin());
    if (GetStyle() != kZRGraphicStylePolygon)
        return rect;
    int32_t minX, minY, maxX, maxY;
    if (GetFlag(kZRGraphicFlagMarkerDrawn)) {
        if (Bounds(m_markerPoints, &minX, &minY, &maxX, &maxY)) {
            // Marker points are offsets from a vertex, so only the part below 0 widens the left
            // and top, and only the part above 0 the right and bottom. A marker from -4 to 6
            // across moves x by 4 and adds 10 to the width.
            const int32_t left = minX < 0 ? -minX : 0, top = minY < 0 ? -minY : 0;
            const int32_t right = maxX > 0 ? maxX : 0, bottom = maxY > 0 ? maxY : 0;
            rect = ZRRectangle{Clamp16(rect.x - left), Clamp16(rect.y - top), Size16(rect.width + left + right),
                               Size16(rect.height + top + bottom)};
        }
        return Grow(rect, m_markerLineSize / 2 + 1);
    }
    // A polygon without markers is never thinner than 8 either way.
    if (rect.width < 8) {
        rect.x = Clamp16(rect.x - (8 - rect.width) / 2);
        rect.width = 8;
    }
    if (rect.height < 8) {
        rect.y = Clamp16(rect.y - (8 - rect.height) / 2);
        rect.height = 8;
    }
    return rect;
}

ZRRectangle ZRGraphic::GetInnerRect(const ZRRectangle& rect) const
{
    if (GetFlag(kZRGraphicFlagDontResize))
        return rect;
    ZRRectangle inner = rect;
    const bool markers = GetStyle() == kZRGraphicStylePolygon && GetFlag(kZRGraphicFlagMarkerDrawn);
    if (markers) {
        inner = Grow(inner, -(m_markerLineSize / 2 + 1));
        int32_t minX, minY, maxX, maxY;
        if (Bounds(m_markerPoints, &minX, &minY, &maxX, &maxY)) {
            const int32_t left = minX < 0 ? -minX : 0, top = minY < 0 ? -minY : 0;
            const int32_t right = maxX > 0 ? maxX : 0, bottom = maxY > 0 ? maxY : 0;
            inner = ZRRectangle{Clamp16(inner.x + left), Clamp16(inner.y + top), Size16(inner.width - left - right),
                                Size16(inner.height - top - bottom)};
        }
    }
    inner = Grow(inner, -StrokeMargin());
    if (markers) {
        // A size of 0 would leave that axis with nothing to scale by, and SetRect and FitGradient
        // skip an axis whose base size is 0.
        inner.width = std::max<uint16_t>(inner.width, 1);
        inner.height = std::max<uint16_t>(inner.height, 1);
    }
    return inner;
}

// Does nothing without a real point, so the rectangle then stays as it was. The base class's
// SetRect is called on purpose: the graphic's own would move or scale the very points the box was
// just measured from.
void ZRGraphic::ComputeRect()
{
    if (GetFlag(kZRGraphicFlagDontResize) || !IsPointStyle())
        return;
    int32_t minX, minY, maxX, maxY;
    if (!Bounds(m_points, &minX, &minY, &maxX, &maxY))
        return;
    const ZRRectangle box{Clamp16(minX), Clamp16(minY), Size16(maxX - minX), Size16(maxY - minY)};
    ZRControl::SetRect(GetOuterRect(box));
}

// Points and gradients are fitted while GetRect still gives the old rectangle, and only then is
// the new one stored. The edit tool's handles are invalidated on both sides of the change because
// they move with the points.
void ZRGraphic::SetRect(const ZRRectangle& rect)
{
    RedrawEditTool();
    const ZRRectangle current = GetRect();
    if (!m_points.empty()) {
        // A plain move shifts the points and leaves the resize base alone, since the base is kept
        // relative to its own corner and does not depend on position.
        if (rect.width == current.width && rect.height == current.height) {
            ZRPointsOffset(m_points.data(), uint32_t(m_points.size()), rect.x - current.x, rect.y - current.y);
        } else {
            const ZRRectangle inner = GetInnerRect(rect);
            // The base is taken at the first resize and reused by later ones, so a shape squeezed
            // small and widened again comes back without the rounding of the steps between. Code
            // that changes the points must drop it, as SetPointAt does.
            if (!m_hasResizeBase) {
                m_resizeBase = m_points;
                m_resizeBaseRect = GetInnerRect(current);
                ZRPointsOffset(m_resizeBase.data(), uint32_t(m_resizeBase.size()), -m_resizeBaseRect.x,
                               -m_resizeBaseRect.y);
                // A straight two-point line gets a base of 1 across, so that it can grow that way.
                if (m_resizeBase.size() == 2) {
                    // For a vertical line with a base width of 0, the base x values become 0 and 1
                    // over a width of 1. An inner width of 40 then puts the points 0 and 40 from
                    // the left edge.
                    if (m_resizeBase[0].x == m_resizeBase[1].x) {
                        ++m_resizeBase[1].x;
                        ++m_resizeBaseRect.width;
                    }
                    if (m_resizeBase[0].y == m_resizeBase[1].y) {
                        ++m_resizeBase[1].y;
                        ++m_resizeBaseRect.height;
                    }
                }
                m_hasResizeBase = true;
            }
            for (size_t k = 0; k < m_points.size() && k < m_resizeBase.size(); ++k) {
                const ZRPoint& base = m_resizeBase[k];
                // Scaling a gap would turn it into an ordinary point and join two runs.
                if (IsGap(base)) {
                    m_points[k] = base;
                    continue;
                }
                // Multiplying before dividing truncates only once: base x 50 of 100, fitted to an
                // inner x of 10 and width of 30, gives 10 + 1500 / 100 = 25. Even 32767 * 65535
                // fits in 32 bits. A base width of 0 leaves x untouched.
                if (m_resizeBaseRect.width != 0)
                    m_points[k].x = Clamp16(inner.x + int32_t(base.x) * inner.width / m_resizeBaseRect.width);
                if (m_resizeBaseRect.height != 0)
                    m_points[k].y = Clamp16(inner.y + int32_t(base.y) * inner.height / m_resizeBaseRect.height);
            }
        }
    }
    // Has to come before the base class stores the rectangle, because FitGradient compares the new
    // one with GetRect.
    for (bool fill : {true, false})
        if (ZRGradientFill* gradient = GradientSlot(fill).get())
            FitGradient(*gradient, rect);
    ZRControl::SetRect(rect);
    RedrawEditTool();
}

// Follows the same scheme as SetRect does for points: an unchanged size shifts the three points,
// anything else scales them from a base taken once.
void ZRGraphic::FitGradient(ZRGradientFill& gradient, const ZRRectangle& rect)
{
    const ZRRectangle current = GetRect();
    if (rect.width == current.width && rect.height == current.height) {
        const int32_t dx = rect.x - current.x, dy = rect.y - current.y;
        for (ZRPoint* point : {&gradient.from, &gradient.to, &gradient.via})
            *point = ZRPoint{Clamp16(point->x + dx), Clamp16(point->y + dy)};
        return;
    }
    const ZRRectangle inner = GetInnerRect(rect);
    // The first resize records the points relative to the inner rectangle; later ones reuse that
    // until ClearRelativePoints is called, as after a handle drag.
    if (!gradient.HasRelativePoints()) {
        const ZRRectangle base = GetInnerRect(current);
        gradient.relativeBase = base;
        gradient.relativeFrom = ZRPoint{Clamp16(gradient.from.x - base.x), Clamp16(gradient.from.y - base.y)};
        gradient.relativeTo = ZRPoint{Clamp16(gradient.to.x - base.x), Clamp16(gradient.to.y - base.y)};
        gradient.relativeVia = ZRPoint{Clamp16(gradient.via.x - base.x), Clamp16(gradient.via.y - base.y)};
    }
    const ZRRectangle& base = gradient.relativeBase;
    const ZRPoint relative[] = {gradient.relativeFrom, gradient.relativeTo, gradient.relativeVia};
    ZRPoint* points[] = {&gradient.from, &gradient.to, &gradient.via};
    for (int i = 0; i < 3; ++i) {
        if (base.width != 0)
            points[i]->x = Clamp16(int32_t(relative[i].x) * inner.width / base.width + inner.x);
        if (base.height != 0)
            points[i]->y = Clamp16(int32_t(relative[i].y) * inner.height / base.height + inner.y);
    }
}

// Mirrors only the stored bases, not the current points. Otherwise the next resize would scale
// from the unflipped shape and undo the flip. In a base 100 wide, x 30 becomes 70.
void ZRGraphic::FlipHorizontal()
{
    if (m_hasResizeBase)
        for (ZRPoint& point : m_resizeBase)
            if (!IsGap(point))
                point.x = Clamp16(m_resizeBaseRect.width - point.x);
    for (bool fill : {true, false})
        if (ZRGradientFill* gradient = GradientSlot(fill).get(); gradient != nullptr && gradient->HasRelativePoints())
            for (ZRPoint* point : {&gradient->relativeFrom, &gradient->relativeTo, &gradient->relativeVia})
                point->x = Clamp16(gradient->relativeBase.width - point->x);
}

// The same mirroring about the base heights; gaps keep their marker values here too.
void ZRGraphic::FlipVertical()
{
    if (m_hasResizeBase)
        for (ZRPoint& point : m_resizeBase)
            if (!IsGap(point))
                point.y = Clamp16(m_resizeBaseRect.height - point.y);
    for (bool fill : {true, false})
        if (ZRGradientFill* gradient = GradientSlot(fill).get(); gradient != nullptr && gradient->HasRelativePoints())
            for (ZRPoint* point : {&gradient->relativeFrom, &gradient->relativeTo, &gradient->relativeVia})
                point->y = Clamp16(gradient->relativeBase.height - point->y);
}

// Appends the first point to each run that does not end on it. False means the result would exceed
// the point limit or memory ran out, and the list is then unchanged. Styles other than polygon and
// lists of at most one point pass as they are.
bool ZRGraphic::ClosePolygons(std::vector<ZRPoint>& points)
{
    if (GetStyle() != kZRGraphicStylePolygon || points.size() <= 1)
        return true;
    size_t count = points.size();
    // A gap at the end starts no further run, so it is set aside here and put back after the last
    // run has been closed.
    const bool trailingGap = IsGap(points[count - 1]);
    if (trailingGap)
        --count;
    // The runs whose last point is not their first.
    size_t open = 0;
    for (size_t start = 0; start < count;) {
        size_t end = start;
        while (end < count && !IsGap(points[end]))
            ++end;
        // Two gaps in a row make an empty run, which is skipped, and a single point counts as
        // closed because it is its own first and last.
        if (end > start && !(points[end - 1] == points[start]))
            ++open;
        start = end + 1;
    }
    // For A B C gap D E gap, count is 6, two runs are open and the trailing gap adds one, so 9
    // points are needed: A B C A gap D E D gap.
    const size_t extra = open + (trailingGap ? 1 : 0);
    if (count + extra > kZRGraphicMaxPoints)
        return false;
    if (open == 0)
        return true;
    // Built in a separate list and swapped in at the end, so a failed allocation leaves the
    // caller's points as they were.
    std::vector<ZRPoint> closed;
    try {
        closed.reserve(count + extra);
        for (size_t start = 0; start < count;) {
            size_t end = start;
            while (end < count && !IsGap(points[end]))
                closed.push_back(points[end++]);
            if (end > start && !(points[end - 1] == points[start]))
                closed.push_back(points[start]);
            if (end < count)
                closed.push_back(points[end]);
            start = end + 1;
        }
        if (trailingGap)
            closed.push_back(ZRPoint{kZRPointSeparator, kZRPointSeparator});
    } catch (const std::bad_alloc&) {
        return false;
    }
    points.swap(closed);
    // The resize base pairs with the points by index, which the inserted points have shifted. A
    // list other than the graphic's own has no such base.
    if (&points == &m_points)
        DropResizeBase();
    return true;
}

// Works the corners out from the rectangle, with the first repeated at the end to close the
// outline. Fewer than 3 sides count as 3. A 100 by 100 rectangle at (0, 0) with 4 sides and angle
// 0 has its centre at 50 and a radius of 49, giving (99, 50), (50, 99), (1, 50) and (50, 1).
std::vector<ZRPoint> ZRGraphic::ComputeRegularPoints() const
{
    const ZRRectangle& rect = GetRect();
    const uint32_t sides = std::max<uint32_t>(m_polySides, 3);
    const int32_t cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
    const int32_t rx = rect.width / 2 - 1, ry = rect.height / 2 - 1;
    const double start = m_angle * 2 * std::numbers::pi / 360, step = 2 * std::numbers::pi / sides;
    std::vector<ZRPoint> points(sides + 1);
    for (uint32_t i = 0; i < sides; ++i)
        points[i] = ZRPoint{Clamp16(cx + int32_t(std::cos(i * step + start) * rx)),
                            Clamp16(cy + int32_t(std::sin(i * step + start) * ry))};
    points[sides] = points[0];
    return points;
}

// Gives the outline of any style as points. The rectangle's four corners come without a repeat of
// the first, while a regular polygon's outline does repeat it. False means the arc or the list
// could not be built.
bool ZRGraphic::GetEffectivePoints(std::vector<ZRPoint>& out) const
{
    const ZRRectangle& rect = GetRect();
    try {
        switch (GetStyle()) {
        case kZRGraphicStyleRectangle:
            out = {ZRPoint{rect.x, rect.y}, ZRPoint{Clamp16(rect.x + rect.width), rect.y},
                   ZRPoint{Clamp16(rect.x + rect.width), Clamp16(rect.y + rect.height)},
                   ZRPoint{rect.x, Clamp16(rect.y + rect.height)}};
            return true;
        case kZRGraphicStyleRoundRect:
        case kZRGraphicStyleOval: {
            const bool oval = GetStyle() == kZRGraphicStyleOval;
            ZRPoint* points = nullptr;
            uint32_t count = 0;
            // An oval takes half its longer side as the radius and passes its own angles; a round
            // rectangle passes its corner radius and zero angles.
            const uint16_t radius = oval ? std::max(rect.width, rect.height) / 2 : m_roundRadius;
            if (!ZRArcToPoints(rect, radius, oval ? m_startAngle : 0, oval ? m_arcAngle : 0, GetFlags() & 0xFFFF,
                               &points, &count))
                return false;
            out.assign(points, points + count);
            ZRMemoryDeallocate(points);
            return true;
        }
        case kZRGraphicStyleRegular:
            out = ComputeRegularPoints();
            return true;
        default:
            out = m_points;
            return true;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// With recompute false only the point is stored, for a caller about to set another; its last call
// must pass true to bring the rectangle and the screen up to date. An index past the end or an
// unchanged position does nothing.
void ZRGraphic::SetPointAt(uint32_t index, int16_t x, int16_t y, bool recompute)
{
    if (index >= m_points.size() || (m_points[index].x == x && m_points[index].y == y))
        return;
    const ZRRectangle before = GetRect();
    m_points[index] = ZRPoint{x, y};
    DropResizeBase();
    if (!recompute)
        return;
    if (GetFlag(kZRGraphicFlagFilled) && !ClosePolygons(m_points))
        return;
    ComputeRect();
    // Relative gradient points belong to the rectangle they were taken in. Once that has changed
    // they are cleared, so the next resize takes them from the gradient as it stands.
    if (!(GetRect() == before))
        for (bool fill : {true, false})
            if (ZRGradientFill* gradient = GradientSlot(fill).get())
                gradient->ClearRelativePoints();
    Redraw(before);
}

// Tests in two stages: an overlap of the rectangles is enough for a larger area, while one of at
// most 2 pixels each way is treated as a point and tested against the shape itself.
bool ZRGraphic::IntersectsRect(const ZRRectangle& test)
{
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return false;
    const ZRRectangle& rect = GetRect();
    const int32_t left = std::max<int32_t>(test.x, rect.x), top = std::max<int32_t>(test.y, rect.y);
    const int32_t right = std::min<int32_t>(test.x + test.width, rect.x + rect.width);
    const int32_t bottom = std::min<int32_t>(test.y + test.height, rect.y + rect.height);
    if (right <= left || bottom <= top)
        return false;
    if (GetState(kZRObjectStateSelected) || right - left > 2 || bottom - top > 2)
        return true;
    // Comes before the shape test so that a handle over the hollow inside of an unfilled graphic
    // can still be hit.
    if (m_editTool != nullptr && m_editTool->HitHandle(int16_t(left), int16_t(top)) >= 0)
        return true;
    const int32_t x = test.x, y = test.y;
    const bool filled = GetFlag(kZRGraphicFlagFilled);
    switch (GetStyle()) {
    case kZRGraphicStyleRectangle:
    case kZRGraphicStyleRoundRect: {
        if (filled)
            return true;
        // An unfilled box is hit only near its edge. With a line of 2 and no border, a box 100
        // wide at x 0 is hit across at 0, 1, 98 and 99.
        const int32_t band = m_lineSize + (GetFlag(kZRObjectFlagShowBorder) ? GetBorderWidth() : 0);
        return !(x >= rect.x + band && x < rect.x + int32_t(rect.width) - band && y >= rect.y + band &&
                 y < rect.y + int32_t(rect.height) - band);
    }
    case kZRGraphicStylePolygon:
    case kZRGraphicStyleCurve:
        // Fewer than two points make no segment to test, so the whole rectangle counts.
        if (m_points.size() <= 1)
            return true;
        if (filled && ZRPointsContainPoint(m_points.data(), uint32_t(m_points.size()), x, y))
            return true;
        [[fallthrough]];
    case kZRGraphicStyleLine:
        return ZRPointsHitTest(m_points.data(), uint32_t(m_points.size()), x, y, m_lineSize);
    case kZRGraphicStyleOval: {
        if (rect.width <= 4 || rect.height <= 4)
            return true;
        // The radii are one pixel larger than half the sides, which gives the outer edge a little
        // slack. The squared distances, scaled by the radii, add up to more than 1 outside the
        // oval.
        const double rx = rect.width / 2 + 1, ry = rect.height / 2 + 1;
        const double dx = std::fabs(x - (rect.x + rx)), dy = std::fabs(y - (rect.y + ry));
        if ((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry) > 1)
            return false;
        if (filled)
            return true;
        // The hollow of the ring. In an oval 100 across with a line of 1, the outer radius is 51
        // and the inner 48, so level with the centre a distance over 48 and up to 51 is a hit. A
        // line thick enough to leave no hollow makes the whole inside a hit.
        const double innerX = rx - 2 - m_lineSize, innerY = ry - 2 - m_lineSize;
        if (innerX <= 0 || innerY <= 0)
            return true;
        return (dx / innerX) * (dx / innerX) + (dy / innerY) * (dy / innerY) > 1;
    }
    case kZRGraphicStyleRegular: {
        // The outline follows from the rectangle, the side count and the angle and is not stored,
        // so it is worked out again for each test.
        const std::vector<ZRPoint> outline = ComputeRegularPoints();
        if (ZRPointsHitTest(outline.data(), uint32_t(outline.size()), x, y, m_lineSize))
            return true;
        return filled && ZRPointsContainPoint(outline.data(), uint32_t(outline.size()), x, y);
    }
    default:
        return false;
    }
}
