// An image control drawn: its current frame as it shows (turned, mirrored, at the rectangle's
// size) where the dirty rectangle meets it, with the image's ink and blend level, then its
// borders; with a centre rectangle the frame is scaled in nine parts. An image that refers to a
// file it cannot read shows a stippled grey placeholder; a compiled drawing is played into the
// rectangle instead of decoded.
#include <algorithm>

#include "controls/image.h"
#include "controls/image_paint.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "graphics/drawing.h"
#include "graphics/image.h"
#include "images/image_bitmap.h"
#include "images/image_rep.h"
#include "images/image_transform.h"
#include "render/context.h"

namespace {

constexpr uint32_t kSlotFore = 0;
constexpr uint32_t kSlotBack = 1;
// The largest side a drawing surface takes: a larger image is drawn from the part to draw only, as
// the whole would put the context in error and stop the rest of the window drawing.
constexpr uint16_t kLargestDrawnSide = 32767;

}  // namespace

// The paint of a drawing's current colour: the image's foreground, opaque. Null when it cannot be
// made, which clears the paint instead.
ZRGPaintRef ZRImage::CreateCurrentColorPaint() const
{
    const uint32_t fore = FindColorOwner(kSlotFore);
    ZRGPaintRef current = nullptr;
    if (!ZRGPaintCreateWithSolidColor(float((fore >> 16) & 0xFF) / 255, float((fore >> 8) & 0xFF) / 255,
                                      float(fore & 0xFF) / 255, 1, &current)) {
        ZRErrorReset();
        return nullptr;
    }
    return current;
}

bool ZRImage::PlayDrawing(ZRGContextRef gc, const ZRGAffineTransform& transform) const
{
    const uint8_t* bytes;
    uint32_t length, width, height;
    if (m_rep == nullptr || !m_rep->GetDrawing(&bytes, &length) || !GetContentSize(&width, &height))
        return false;
    const ZRGDrawingHeader header = ZRGDrawingParseHeader(ZRGDrawing{bytes, length});
    ZRGPaintRef current = CreateCurrentColorPaint();
    // The drawing fills the contents' whole pixels, which the transform turns, mirrors and fits.
    ZRGContextSave(gc);
    ZRGContextConcatCTM(gc, transform);
    ZRGDrawingRender(gc, ZRGDrawing{bytes, length}, ZRGRectangle{{0, 0}, {header.width, header.height}},
                     ZRGRectangle{{0, 0}, {float(width), float(height)}}, current);
    ZRGContextRestore(gc);
    ZRGPaintRelease(current);
    return true;
}

bool ZRImage::PlayNineSliceDrawing(ZRGContextRef gc) const
{
    const ZRRectangle rect = GetRect();
    const uint8_t* bytes;
    uint32_t length, width, height;
    if (!HasCenterRect() || m_angle != 0 || m_flips != 0 || m_rep == nullptr || !m_rep->GetDrawing(&bytes, &length) ||
        !GetContentSize(&width, &height) || width == 0 || height == 0 || (width == rect.width && height == rect.height))
        return false;
    // The centre in the contents' pixels, and the columns and rows the corners keep: when the
    // corners do not fit the rectangle, the whole drawing is stretched instead.
    const int64_t left = std::clamp<int64_t>(m_centerRect.x, 0, width);
    const int64_t top = std::clamp<int64_t>(m_centerRect.y, 0, height);
    const int64_t right = std::clamp<int64_t>(int64_t(m_centerRect.x) + m_centerRect.width, left, width);
    const int64_t bottom = std::clamp<int64_t>(int64_t(m_centerRect.y) + m_centerRect.height, top, height);
    if (left + (int64_t(width) - right) > rect.width || top + (int64_t(height) - bottom) > rect.height)
        return false;
    const ZRGDrawingHeader header = ZRGDrawingParseHeader(ZRGDrawing{bytes, length});
    const float toDrawingX = header.width / float(width), toDrawingY = header.height / float(height);
    const int64_t from[2][4] = {{0, left, right, width}, {0, top, bottom, height}};
    const int64_t to[2][4] = {{0, left, rect.width - (int64_t(width) - right), rect.width},
                              {0, top, rect.height - (int64_t(height) - bottom), rect.height}};
    ZRGPaintRef current = CreateCurrentColorPaint();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const ZRGRectangle source{{float(from[0][column]) * toDrawingX, float(from[1][row]) * toDrawingY},
                                      {float(from[0][column + 1] - from[0][column]) * toDrawingX,
                                       float(from[1][row + 1] - from[1][row]) * toDrawingY}};
            const ZRGRectangle destination{
                {float(rect.x + to[0][column]), float(rect.y + to[1][row])},
                {float(to[0][column + 1] - to[0][column]), float(to[1][row + 1] - to[1][row])}};
            if (source.size.width <= 0 || source.size.height <= 0 || destination.size.width <= 0 ||
                destination.size.height <= 0)
                continue;
            // Each part shows only its own piece of the drawing.
            ZRGContextSave(gc);
            ZRGContextClipToRect(gc, destination);
            ZRGDrawingRender(gc, ZRGDrawing{bytes, length}, source, destination, current);
            ZRGContextRestore(gc);
        }
    ZRGPaintRelease(current);
    return true;
}

bool ZRImage::DrawDrawing(ZRContext& context, const ZRRectangle& area)
{
    uint32_t width, height;
    if (m_rep == nullptr || m_rep->GetType() != kZRImageRepTypeVector || !GetContentSize(&width, &height))
        return false;
    ZRGContextRef gc;
    if (!context.LockGContext(&gc))
        return true;
    const ZRRectangle rect = GetRect();
    ZRGContextSave(gc);
    ZRGContextClipToRect(gc, ZRGRectangle{{float(area.x), float(area.y)}, {float(area.width), float(area.height)}});
    if (!PlayNineSliceDrawing(gc))
        PlayDrawing(gc, ZRGAffineTransformTranslate(ComputeDisplayTransform(width, height), rect.x, rect.y));
    ZRGContextRestore(gc);
    context.UnlockGContext(gc);
    return true;
}

bool ZRImage::DrawNineSlice(ZRContext& context, const ZRRectangle& area)
{
    const ZRRectangle rect = GetRect();
    uint32_t width, height;
    if (!HasCenterRect() || m_angle != 0 || m_flips != 0 || IsEditing() || m_cropResizing || m_rep == nullptr ||
        m_rep->GetType() == kZRImageRepTypeVector || !GetContentSize(&width, &height) || width == 0 || height == 0 ||
        (width == rect.width && height == rect.height))
        return false;
    const uint32_t index = m_currentFrame > 0 ? uint32_t(m_currentFrame) : 0;
    ZRImageGFrame frame;
    if (!m_rep->LockImageFrame(index, 1.0f, &frame)) {
        ZRErrorReset();
        return false;
    }
    // The corners keep their size, the edges stretch along themselves and the centre both ways.
    ZRImageDrawInfo info{};
    info.flags = kZRImageDrawHasTransform | kZRImageDrawHasCenterRect;
    info.transform = ZRGAffineTransformMakeScale(float(rect.width) / float(width), float(rect.height) / float(height));
    info.centerRect = ZRGRectangle{{float(m_centerRect.x), float(m_centerRect.y)},
                                   {float(m_centerRect.width), float(m_centerRect.height)}};
    info.filter = ZRImageResizeQualityToFilter(m_resizeQuality);
    info.xScale = frame.xScale;
    info.yScale = frame.yScale;
    info.image = frame.image;
    // Save and Restore rather than setting the old clip again, which a fractional scale widens.
    context.Save();
    context.ClipToRect(area);
    context.DrawImage(info, 0, 0, rect.width, rect.height, rect.x, rect.y);
    context.Restore();
    m_rep->UnlockImageFrame(index, &frame);
    return true;
}

void ZRImage::Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite)
{
    const ZRRectangle rect = GetRect();
    if (!isolated && !sprite) {
        context.SetInk(ZRInk(GetInk()));
        context.SetOpacity(uint8_t(uint32_t(GetOpacity()) * 255 / 100));
    }
    const bool focused = GetState(kZRObjectStateFocused);
    const bool layered = !isolated && (GetFlag(kZRObjectFlagShowBorder) || focused || GetBitmapEffects() != nullptr);
    if (layered && !BeginDrawingLayer(context, false, rect, dirty))
        return;
    const ZRRectangle area = ZRRectangleIntersect(dirty, rect);
    ZRGImageRef image = nullptr;
    if (!ZRRectangleIsEmpty(area) && (DrawDrawing(context, area) || DrawNineSlice(context, area))) {
        // A compiled drawing is played at the rectangle's size, a centre rectangle scales the
        // frame in nine parts.
    } else if (!ZRRectangleIsEmpty(area)) {
        // Pixels being painted are redrawn at every step and every tick of a selection's outline:
        // only the part to draw is copied.
        const ZRMutableImageRep* editing = GetEditingRep();
        const ZRImageBitmap* painted = editing != nullptr ? editing->GetBitmap() : nullptr;
        const bool painting = painted != nullptr && painted->width == rect.width && painted->height == rect.height;
        const bool part = painting || rect.width > kLargestDrawnSide || rect.height > kLargestDrawnSide;
        ZRImageBitmap* whole = painting ? nullptr : m_cropResizing ? CopyCropResizedBitmap() : CopyDisplayedBitmap();
        ZRImageBitmap* bitmap = whole;
        if (part && (painting || whole != nullptr)) {
            if (!ZRImageBitmapCopyRect(painting ? painted : whole, uint32_t(area.x - rect.x), uint32_t(area.y - rect.y),
                                       area.width, area.height, &bitmap))
                bitmap = nullptr;
            ZRImageBitmapFree(whole);
        }
        if (bitmap != nullptr) {
            ZRGRaster raster{kZRGRasterFormatUnpremultiplied, bitmap->width, bitmap->height, bitmap->stride,
                             bitmap->pixels};
            if (!ZRGImageCreateWithRasterMutableCopy(&raster, &image))
                image = nullptr;
            ZRImageBitmapFree(bitmap);
        }
        ZRErrorReset();
        if (image != nullptr) {
            ZRImageDrawInfo info{};
            info.filter = kZRGImageFilterNone;
            info.image = image;
            if (part)
                context.DrawImage(info, 0, 0, area.width, area.height, area.x, area.y);
            else
                context.DrawImage(info, int16_t(area.x - rect.x), int16_t(area.y - rect.y), area.width, area.height,
                                  area.x, area.y);
            ZRGImageRelease(image);
        } else if (GetFileName() != nullptr && !ZRStringIsEmpty(GetFileName())) {
            SetForeground(context, kSlotBack, false, false);
            context.SetForeground(context.GetGrayColor());
            context.SetFillStyle(kZRFillStyleOpaqueStippled, nullptr, 0, 0);
            context.FillRect(area, false);
            context.SetForeground(context.GetBlackColor());
            context.SetFillStyle(kZRFillStyleSolid, nullptr, 0, 0);
        }
    }
    if (ZRMutableImageRep* rep = GetEditingRep())
        rep->DrawSelection(context);
    if (m_magnified)
        DrawMagnifierOutline(context);
    if (GetFlag(kZRObjectFlagShowBorder)) {
        if (GetFlag(kZRObjectFlagThreeD))
            Draw3DBorder(context, rect, 1, GetBorderWidth());
        else
            DrawBorder(context, rect, GetBorderWidth());
    }
    if (focused)
        DrawFocusBorder(context, dirty);
    if (layered)
        context.EndLayer();
    // The first draw of new contents of several frames starts their animation.
    StartAnimation();
}

void ZRImage::DrawCentered(ZRContext& context, int16_t x, int16_t y)
{
    const ZRRectangle rect = GetRect();
    const uint32_t flags = GetFlags();
    const uint32_t state = GetState();
    SetFlag(false, kZRObjectFlagShowBorder);
    SetState(false, kZRObjectStateFocused | kZRObjectStateSelected);
    const ZRInk ink = context.GetInk();
    const uint8_t opacity = context.GetOpacity();
    context.Save();
    context.SetOrigin(int16_t(std::clamp(int32_t(x) - rect.width / 2 - rect.x, INT16_MIN + 0, INT16_MAX + 0)),
                      int16_t(std::clamp(int32_t(y) - rect.height / 2 - rect.y, INT16_MIN + 0, INT16_MAX + 0)));
    Draw(context, rect, false, false);
    context.Restore();
    context.SetInk(ink);
    context.SetOpacity(opacity);
    SetFlag((flags & kZRObjectFlagShowBorder) != 0, kZRObjectFlagShowBorder);
    SetState((state & kZRObjectStateFocused) != 0, kZRObjectStateFocused);
    SetState((state & kZRObjectStateSelected) != 0, kZRObjectStateSelected);
}

void ZRImage::DrawInRect(ZRContext& context, const ZRRectangle& box, uint32_t gravity)
{
    const ZRRectangle rect = GetRect();
    if (gravity >= 10) {
        // Scaled: the image draws at its rectangle's size, so it stands in the box for the draw.
        // (The plain object setter: the image's own would tell its referrers of a new size.)
        ZRObject::SetRect(box);
        DrawCentered(context, int16_t(box.x + box.width / 2), int16_t(box.y + box.height / 2));
        ZRObject::SetRect(rect);
        return;
    }
    const int32_t left = box.x, right = box.x + box.width - rect.width;
    const int32_t top = box.y, bottom = box.y + box.height - rect.height;
    const int32_t middleX = box.x + box.width / 2 - rect.width / 2, middleY = box.y + box.height / 2 - rect.height / 2;
    int32_t x = middleX, y = middleY;
    switch (gravity) {
    case 1:
        x = left;
        break;
    case 2:
        y = top;
        break;
    case 3:
        x = right;
        break;
    case 4:
        y = bottom;
        break;
    case 5:
        x = left, y = top;
        break;
    case 6:
        x = right, y = top;
        break;
    case 7:
        x = left, y = bottom;
        break;
    case 8:
        x = right, y = bottom;
        break;
    default:
        break;
    }
    DrawCentered(context, int16_t(std::clamp(x + rect.width / 2, INT16_MIN + 0, INT16_MAX + 0)),
                 int16_t(std::clamp(y + rect.height / 2, INT16_MIN + 0, INT16_MAX + 0)));
}

bool ZRImage::IntersectsRect(const ZRRectangle& test)
{
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return false;
    const ZRRectangle rect = GetRect();
    if (ZRRectangleIsEmpty(ZRRectangleIntersect(rect, test)))
        return false;
    if (test.width > 1 || test.height > 1 || GetState(kZRObjectStateSelected))
        return true;
    uint32_t width, height;
    if (m_rep == nullptr || m_rep->GetType() == kZRImageRepTypeVector || !GetContentSize(&width, &height) ||
        width == 0 || height == 0)
        return true;
    // The middle of the pixel under the point, taken back through what turns, mirrors and scales
    // the picture onto the rectangle.
    const ZRGAffineTransform back = ZRGAffineTransformInvert(ComputeDisplayTransform(width, height));
    const ZRGPoint at =
        ZRGPointApplyAffineTransform(ZRGPoint{float(test.x - rect.x) + 0.5f, float(test.y - rect.y) + 0.5f}, back);
    if (!(at.x >= 0 && at.y >= 0 && at.x < float(width) && at.y < float(height)))
        return false;
    const uint32_t x = uint32_t(at.x), y = uint32_t(at.y);
    if (const ZRMutableImageRep* editing = GetEditingRep()) {
        const ZRImageBitmap* painted = editing->GetBitmap();
        return painted == nullptr || x >= painted->width || y >= painted->height ||
               (ZRImageBitmapRow(painted, y)[x] >> 24) != 0;
    }
    const uint32_t index = m_currentFrame > 0 ? uint32_t(m_currentFrame) : 0;
    ZRImageBitmap* frame;
    if (!m_rep->LockBitmapFrame(index, 1.0f, &frame)) {
        ZRErrorReset();
        return true;
    }
    const bool hit = x >= frame->width || y >= frame->height || (ZRImageBitmapRow(frame, y)[x] >> 24) != 0;
    m_rep->UnlockBitmapFrame(index, frame);
    return hit;
}
