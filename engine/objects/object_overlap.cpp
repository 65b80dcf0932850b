// Whether two objects meet, for the intersect function. The overlap of their rectangles is taken
// on the screen, so that objects of different stacks compare where their windows put them; each
// pixel of it is then looked up in each object's own stack coordinates. Stacks and cards cover
// their rectangles; any other object is drawn offscreen over the overlap and its alpha tells.
#include <algorithm>
#include <memory>

#include "foundation/error.h"
#include "images/image_bitmap.h"
#include "objects/object.h"
#include "objects/rectangle.h"
#include "objects/stack.h"

namespace {

int16_t Clamp16(int32_t value)
{
    return int16_t(std::clamp(value, -32768, 32767));
}

// The rectangle from one corner to the other; empty when they cross.
ZRRectangle RectBetween(ZRPoint from, ZRPoint to)
{
    return ZRRectangle{from.x, from.y, uint16_t(std::max(0, to.x - from.x)), uint16_t(std::max(0, to.y - from.y))};
}

struct BitmapFree {
    void operator()(ZRImageBitmap* bitmap) const { ZRImageBitmapFree(bitmap); }
};

// What one object covers of the overlap: all of it, or the alpha of its drawing over area.
class Coverage {
public:
    explicit Coverage(ZRObject* object) : m_object(object)
    {
        m_stack = object->GetType() == kZRObjectTypeStack ? nullptr : dynamic_cast<ZRStack*>(object->GetStack().Get());
    }

    // The object's rectangle on the screen; a stack's own rectangle is there already.
    ZRRectangle GetGlobalRect() const
    {
        const ZRRectangle rect = m_object->GetRect();
        return m_stack == nullptr ? rect : m_stack->StackToGlobalRect(rect);
    }

    // Takes the object's shape; a shape not known to be opaque is drawn over the overlap. False
    // with out-of-memory pending.
    bool Prepare(const ZRRectangle& overlap)
    {
        ZRObjectShape shape;
        if (!m_object->GetShape(&shape))
            return false;
        m_opaque = shape.kind == kZRObjectShapeOpaqueRect;
        m_object->ReleaseShape(shape);
        if (m_opaque)
            return true;
        const ZRPoint from = ToLocal(overlap.x, overlap.y);
        const ZRPoint to = ToLocal(overlap.x + overlap.width, overlap.y + overlap.height);
        m_area = ZRRectangleIntersect(m_object->GetRect(), RectBetween(from, to));
        m_mask.reset(m_object->RenderShapeMask(m_area));
        return m_mask != nullptr || !ZRErrorIsPending();
    }

    // The alpha of the screen pixel (x, y) of the overlap.
    uint32_t GetAlpha(int32_t x, int32_t y) const
    {
        if (m_opaque)
            return 255;
        if (m_mask == nullptr)
            return 0;
        const ZRPoint local = ToLocal(x, y);
        const int32_t column = local.x - m_area.x, row = local.y - m_area.y;
        if (column < 0 || row < 0 || uint32_t(column) >= m_mask->width || uint32_t(row) >= m_mask->height)
            return 0;
        return ZRImageBitmapGetPixel(*m_mask, uint32_t(column), uint32_t(row)) >> 24;
    }

private:
    ZRPoint ToLocal(int32_t x, int32_t y) const
    {
        const ZRPoint point{Clamp16(x), Clamp16(y)};
        return m_stack != nullptr ? m_stack->GlobalToStackPoint(point) : point;
    }

    ZRObject* m_object;
    ZRStack* m_stack;
    bool m_opaque = false;
    ZRRectangle m_area{};
    std::unique_ptr<ZRImageBitmap, BitmapFree> m_mask;
};

}  // namespace

bool ZRObject::IntersectsObject(ZRObject* other, uint32_t threshold, bool* outMeets)
{
    Coverage first(this), second(other);
    const ZRRectangle overlap = ZRRectangleIntersect(first.GetGlobalRect(), second.GetGlobalRect());
    if (threshold >= 256 || ZRRectangleIsEmpty(overlap) || threshold == 0) {
        *outMeets = threshold < 256 && !ZRRectangleIsEmpty(overlap);
        return true;
    }
    if (!first.Prepare(overlap) || !second.Prepare(overlap))
        return false;
    // A pixel meets when both cover it at the threshold or above, so that the "opaque pixels"
    // (255) of an object meet a card too.
    for (int32_t y = overlap.y; y < overlap.y + overlap.height; ++y)
        for (int32_t x = overlap.x; x < overlap.x + overlap.width; ++x)
            if (first.GetAlpha(x, y) >= threshold && second.GetAlpha(x, y) >= threshold) {
                *outMeets = true;
                return true;
            }
    *outMeets = false;
    return true;
}
