// An object drawn offscreen into a bitmap, for the snapshot commands. The drawing goes through a
// snapshot drawing context over the bitmap's own pixels, so what is captured is what the window
// would show of the object, without the rest of its card.
#include <cmath>
#include <memory>
#include <vector>

#include "controls/control.h"
#include "foundation/error.h"
#include "graphics/context.h"
#include "images/image_bitmap.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/object.h"
#include "objects/stack.h"
#include "render/graphics_context.h"

namespace {

// Opens a closed object for a drawing and closes what it opened afterwards: the object with its
// own operations, its closed owners with the base ones; a parentless object borrows the default
// stack's current card for the time.
class OpenForDrawing {
public:
    explicit OpenForDrawing(ZRObject* object) : m_object(object)
    {
        if (object->GetOpenCount() != 0)
            return;
        if (object->GetParent() == nullptr) {
            auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
            if (ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr) {
                object->SetParent(card);
                m_gaveParent = true;
            }
        }
        object->Open();
        m_opened = true;
        for (ZRObject* owner = object->GetParent(); owner != nullptr && owner->GetOpenCount() == 0;
             owner = owner->GetParent()) {
            owner->ZRObject::Open();
            m_owners.push_back(owner->GetHandle());
        }
    }
    ~OpenForDrawing()
    {
        if (!m_opened)
            return;
        m_object->Close();
        for (const ZRObjectHandle& owner : m_owners)
            if (ZRObject* o = owner.Get())
                o->ZRObject::Close();
        if (m_gaveParent)
            m_object->SetParent(nullptr);
    }
    OpenForDrawing(const OpenForDrawing&) = delete;
    OpenForDrawing& operator=(const OpenForDrawing&) = delete;

private:
    ZRObject* m_object;
    bool m_opened = false;
    bool m_gaveParent = false;
    std::vector<ZRObjectHandle> m_owners;
};

}  // namespace

namespace {

// Draws the object over drawn (stack coordinates) into a new cleared bitmap of width x height
// pixels, scaled by scale and then stretched by stretch. A control is drawn at its blend level
// when asked.
ZRImageBitmap* DrawOffscreen(ZRObject* object, const ZRRectangle& drawn, uint32_t width, uint32_t height, float scale,
                             const ZRGSize* stretch, bool atBlendLevel)
{
    ZRImageBitmap* bitmap;
    if (!ZRImageBitmapCreateCleared(width, height, &bitmap))
        return nullptr;
    ZRGContextRef g;
    if (!ZRGContextCreateWithPixels(width, height, bitmap->stride, bitmap->pixels, true, &g)) {
        ZRImageBitmapFree(bitmap);
        return nullptr;
    }
    ZRGContextScaleCTM(g, scale, scale);
    if (stretch != nullptr)
        ZRGContextScaleCTM(g, stretch->width, stretch->height);
    ZRGContextTranslateCTM(g, -float(drawn.x), -float(drawn.y));
    {
        ZRSnapshotContext context(g);
        context.ClipToRect(drawn);
        OpenForDrawing open(object);
        if (object->GetType() == kZRObjectTypeCard) {
            static_cast<ZRCard*>(object)->Draw(context, drawn);
        } else if (auto* control = dynamic_cast<ZRControl*>(object)) {
            if (atBlendLevel)
                context.SetOpacity(uint8_t(uint32_t(object->GetOpacity()) * 255 / 100));
            context.SetInk(kZRInkBlendSrcOver);
            control->Draw(context, drawn, true, false);
        }
    }
    const bool valid = ZRGContextIsValid(g);
    ZRGContextRelease(g);
    if (!valid) {
        ZRImageBitmapFree(bitmap);
        return nullptr;
    }
    return bitmap;
}

}  // namespace

ZRImageBitmap* ZRObject::RenderSnapshot(const ZRRectangle* area, const ZRPoint* size, double scale, bool)
{
    if (GetType() == kZRObjectTypeStack)
        return nullptr;
    auto* card = GetType() == kZRObjectTypeCard ? static_cast<ZRCard*>(this) : nullptr;
    ZRRectangle drawn =
        card != nullptr ? card->GetDrawingRect() : ZRRectangleInset(GetRect(), -int16_t(GetFocusBorderWidth()));
    if (area != nullptr)
        drawn = ZRRectangleIntersect(drawn, *area);
    if (ZRRectangleIsEmpty(drawn))
        return nullptr;

    uint32_t width = uint32_t(std::ceil(drawn.width * scale));
    uint32_t height = uint32_t(std::ceil(drawn.height * scale));
    ZRGSize stretch{1.0f, 1.0f};
    const bool sized = size != nullptr && size->x > 0 && size->y > 0;
    if (sized) {
        width = uint32_t(size->x);
        height = uint32_t(size->y);
        stretch = ZRGSize{float(width / (drawn.width * scale)), float(height / (drawn.height * scale))};
    }
    if (width == 0 || height == 0)
        return nullptr;
    return DrawOffscreen(this, drawn, width, height, float(scale), sized ? &stretch : nullptr, true);
}

ZRImageBitmap* ZRObject::RenderShapeMask(const ZRRectangle& area)
{
    if (ZRRectangleIsEmpty(area) || GetType() == kZRObjectTypeStack)
        return nullptr;
    return DrawOffscreen(this, area, area.width, area.height, 1.0f, nullptr, false);
}
