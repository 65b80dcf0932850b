// Point-list geometry. Distances and crossings are computed in 64 bits, so coordinates near the
// 16-bit limits neither wrap nor overflow, and offsets and angles anywhere in the 32-bit range are
// added wide before results are cut to 16 bits. The outline generator works in 32 bits with the sine
// table's 1/32767 fixed point and truncating division, on a buffer of one point per degree that
// is copied into a block of the exact size.
#include "objects/point_list.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/memory.h"

namespace {

constexpr int32_t kTrigScale = 32767;
constexpr uint32_t kMaxArcPoints = 360;

struct TrigTable {
    ZRTrigEntry rows[91];
    TrigTable()
    {
        for (int k = 0; k <= 90; ++k) {
            double radians = k * std::numbers::pi / 180.0;
            rows[k].sine = int16_t(std::sin(radians) * kTrigScale);
            rows[k].cosineComplement = int16_t(kTrigScale - int32_t(std::cos(radians) * kTrigScale));
        }
    }
};

bool IsSeparator(const ZRPoint& p)
{
    return p.x == kZRPointSeparator;
}

int64_t SquaredDistance(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
}

// The squared distance from (x, y) to the segment a-b, the foot point truncated to integers.
int64_t SquaredDistanceToSegment(const ZRPoint& a, const ZRPoint& b, int64_t x, int64_t y)
{
    int64_t dx = int64_t(b.x) - a.x;
    int64_t dy = int64_t(b.y) - a.y;
    if (dx == 0 && dy == 0)
        return SquaredDistance(a.x, a.y, x, y);
    double s = double((x - a.x) * dx + (y - a.y) * dy) / double(dx * dx + dy * dy);
    if (s <= 0)
        return SquaredDistance(a.x, a.y, x, y);
    if (s >= 1)
        return SquaredDistance(b.x, b.y, x, y);
    return SquaredDistance(int64_t(a.x + s * dx), int64_t(a.y + s * dy), x, y);
}

// A point relative to (x, y); separators take part unmoved.
struct Relative {
    int64_t x;
    int64_t y;
};

Relative RelativeTo(const ZRPoint& p, int32_t x, int32_t y)
{
    if (IsSeparator(p))
        return Relative{p.x, p.y};
    return Relative{int64_t(p.x) - x, int64_t(p.y) - y};
}

bool CrossesPositiveXAxis(const Relative& p, const Relative& q)
{
    if ((p.y < 0) == (q.y < 0))
        return false;
    if (p.x <= 0 && q.x < 0)
        return false;
    if (p.x > 0 && q.x > 0)
        return true;
    return p.x - (q.x - p.x) * p.y / (q.y - p.y) > 0;
}

}  // namespace

const ZRTrigEntry* ZRTrigTable()
{
    static const TrigTable table;
    return table.rows;
}

void ZRPointsOffset(ZRPoint* points, uint32_t count, int32_t dx, int32_t dy)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (IsSeparator(points[i]))
            continue;
        points[i].x = int16_t(int64_t(points[i].x) + dx);
        points[i].y = int16_t(int64_t(points[i].y) + dy);
    }
}

bool ZRPointsHitTest(const ZRPoint* points, uint32_t count, int32_t x, int32_t y, uint16_t tolerance)
{
    uint32_t half = tolerance / 2u;
    int64_t threshold = int64_t(uint16_t(half * half)) + 16;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        if (SquaredDistanceToSegment(points[i], points[i + 1], x, y) < threshold)
            return true;
    }
    return false;
}

bool ZRPointsContainPoint(const ZRPoint* points, uint32_t count, int32_t x, int32_t y)
{
    if (count < 2)
        return false;
    uint32_t crossings = 0;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        if (CrossesPositiveXAxis(RelativeTo(points[i], x, y), RelativeTo(points[i + 1], x, y)))
            ++crossings;
    }
    return crossings % 2 == 1;
}

bool ZRArcToPoints(const ZRRectangle& rect, uint16_t radius, int32_t startAngle, int32_t arcAngle, uint32_t options,
                   ZRPoint** points, uint32_t* count)
{
    ZRPoint outline[kMaxArcPoints];
    const ZRTrigEntry* trig = ZRTrigTable();
    const int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const int32_t rx = std::min<int32_t>(radius, (w - 1) / 2);
    const int32_t ry = std::min<int32_t>(radius, (h - 1) / 2);
    auto sine = [trig](int32_t k, int32_t r) { return trig[k].sine * r / kTrigScale; };
    auto cosine = [trig](int32_t k, int32_t r) { return trig[k].cosineComplement * r / kTrigScale; };
    // The angles are script values anywhere in the 32-bit range, so their sums are taken wide.
    const int64_t end = int64_t(startAngle) + arcAngle;
    const int64_t beyond = end - 360;
    auto outside = [&](int32_t j) {
        if (arcAngle == 0)
            return false;
        if (beyond > 0)
            return beyond < j && j < startAngle;
        if (beyond < 0)
            return j < startAngle || j > end;
        return false;
    };

    uint32_t n = 0;
    for (int32_t j = 0; j < 360; ++j) {
        int32_t k = j % 90;
        int32_t px, py;
        if (outside(j)) {
            if ((options & kZRArcOptionThroughCenter) == 0)
                continue;
            px = x + rx;
            py = y + ry;
        } else if (j < 90) {
            px = x + w - 1 - rx + sine(90 - k, rx);
            py = y + cosine(90 - k, ry);
        } else if (j < 180) {
            px = x + rx - sine(k + 1, rx);
            py = y + cosine(k + 1, ry);
        } else if (j < 270) {
            px = x + rx - sine(90 - k, rx);
            py = y + h - 1 - cosine(90 - k, ry);
        } else {
            px = x + w - 1 - rx + sine(k + 1, rx);
            py = y + h - 1 - cosine(k + 1, ry);
        }
        ZRPoint point{int16_t(px), int16_t(py)};
        if (n > 0 && outline[n - 1] == point)
            continue;
        outline[n++] = point;
    }
    void* copy = nullptr;
    if (!ZRMemoryAllocateCopy(outline, n * sizeof(ZRPoint), &copy))
        return false;
    *points = static_cast<ZRPoint*>(copy);
    *count = n;
    return true;
}
