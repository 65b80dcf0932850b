// The screen's cache of displays: the list the window system gave for one working-area flag, kept
// until the flag changes, the platform says it is stale, or a change check lists them again. The
// array comes from the platform's ListDisplays and is freed here.
#include <algorithm>
#include <cstdint>

#include "foundation/memory.h"
#include "runtime/ui_context.h"

namespace {

// The area two rectangles share, 0 when they do not overlap.
int64_t IntersectionArea(const ZRRectangle& a, const ZRRectangle& b)
{
    int64_t left = std::max<int64_t>(a.x, b.x);
    int64_t top = std::max<int64_t>(a.y, b.y);
    int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// The squared distance between the centres (origin plus half the size, rounded down).
int64_t CentreDistanceSquared(const ZRRectangle& a, const ZRRectangle& b)
{
    int64_t dx = (int64_t(a.x) + a.width / 2) - (int64_t(b.x) + b.width / 2);
    int64_t dy = (int64_t(a.y) + a.height / 2) - (int64_t(b.y) + b.height / 2);
    return dx * dx + dy * dy;
}

}  // namespace

void ZRUIContext::FreeDisplayCache()
{
    ZRMemoryDeallocate(m_displays);
    m_displays = nullptr;
    m_displayCount = 0;
}

uint32_t ZRUIContext::GetDisplays(bool workArea, const ZRDisplayInfo** displays)
{
    if (workArea != m_displaysWorkArea || m_displays == nullptr || !IsDisplayCacheValid()) {
        FreeDisplayCache();
        if (!ListDisplays(workArea, &m_displays, &m_displayCount)) {
            m_displays = nullptr;
            m_displayCount = 0;
        }
        m_displaysWorkArea = workArea;
    }
    *displays = m_displays;
    return m_displayCount;
}

void ZRUIContext::DisplaysChanged(bool* changed)
{
    ZRDisplayInfo* displays = nullptr;
    uint32_t count = 0;
    if (!ListDisplays(m_displaysWorkArea, &displays, &count)) {
        displays = nullptr;
        count = 0;
    }
    *changed = count != m_displayCount || !std::equal(displays, displays + count, m_displays);
    FreeDisplayCache();
    m_displays = displays;
    m_displayCount = count;
}

float ZRUIContext::GetMaxDisplayScale()
{
    const ZRDisplayInfo* displays;
    uint32_t count = GetDisplays(false, &displays);
    float scale = 1.0f;
    for (uint32_t index = 0; index < count; ++index)
        scale = index == 0 ? displays[0].pixelScale : std::max(scale, displays[index].pixelScale);
    return scale;
}

const ZRDisplayInfo* ZRUIContext::FindDisplayForRect(const ZRRectangle& rect)
{
    const ZRDisplayInfo* displays;
    uint32_t count = GetDisplays(false, &displays);
    const ZRDisplayInfo* largest = nullptr;
    const ZRDisplayInfo* nearest = nullptr;
    int64_t largestArea = 0;
    int64_t nearestDistance = 0;
    for (uint32_t index = 0; index < count; ++index) {
        const ZRDisplayInfo& display = displays[index];
        int64_t area = IntersectionArea(rect, display.workarea);
        if (area > largestArea) {
            largest = &display;
            largestArea = area;
        }
        int64_t distance = CentreDistanceSquared(rect, display.workarea);
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = &display;
            nearestDistance = distance;
        }
    }
    return largest != nullptr ? largest : nearest;
}
