// The pixels as the image shows them (its current frame at the rectangle's size, angle and flips
// applied), and the image's edit commands: flipping, rotating and cropping its pixels, and the
// display flip of a file-referring image. Each command works on the shown pixels and stores the
// result by the paintcompression setting, so the angle and flips are baked in and reset.
#include <algorithm>

#include "controls/image.h"
#include "controls/image_paint.h"
#include "foundation/error.h"
#include "graphics/context.h"
#include "graphics/geometry.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_ops.h"
#include "images/image_compressed.h"
#include "images/image_rep.h"
#include "images/image_transform.h"

ZRGAffineTransform ZRImage::ComputeDisplayTransform(uint32_t width, uint32_t height) const
{
    // The contents turn about their centre into the box the angle gives them, the flips mirror
    // what shows, and that box is fitted to the rectangle (which differs from it only with lockLoc
    // or a resize that the turn keeps from it).
    uint16_t shownWidth, shownHeight;
    GetShownSize(&shownWidth, &shownHeight);
    uint32_t turnedWidth, turnedHeight;
    ZRImageRotatedSize(width, height, m_angle, &turnedWidth, &turnedHeight);
    ZRGAffineTransform transform = ZRGAffineTransformMakeTranslation(-float(width) / 2, -float(height) / 2);
    transform = ZRGAffineTransformRotate(transform, -float(m_angle));
    transform = ZRGAffineTransformScale(transform, (m_flips & 1) != 0 ? -1 : 1, (m_flips & 2) != 0 ? -1 : 1);
    // The box of a quarter turn has a spare row or column (its sine or cosine is not quite 0): the
    // pixels stay on the grid at its top left instead of straddling it.
    const bool quarter = m_angle % 90 == 0, across = m_angle % 180 != 0;
    const float centreX = float(quarter ? (across ? height : width) : turnedWidth) / 2;
    const float centreY = float(quarter ? (across ? width : height) : turnedHeight) / 2;
    transform = ZRGAffineTransformTranslate(transform, centreX, centreY);
    return ZRGAffineTransformScale(transform, float(shownWidth) / float(turnedWidth),
                                   float(shownHeight) / float(turnedHeight));
}

ZRImageBitmap* ZRImage::CopyDisplayedBitmap() const
{
    const bool drawing = m_rep != nullptr && m_rep->GetType() == kZRImageRepTypeVector;
    if (m_angle == 0 && !drawing) {
        ZRImageBitmap* bitmap = CopyFrameAtRectSize();
        ZRImageBitmapFlip(bitmap, (m_flips & 1) != 0, (m_flips & 2) != 0);
        return bitmap;
    }
    uint16_t shownWidth, shownHeight;
    GetShownSize(&shownWidth, &shownHeight);
    uint32_t width, height;
    if (m_rep == nullptr || !GetContentSize(&width, &height) || width == 0 || height == 0 || shownWidth == 0 ||
        shownHeight == 0)
        return nullptr;
    const uint32_t index = m_currentFrame > 0 ? uint32_t(m_currentFrame) : 0;
    ZRImageGFrame frame;
    // A drawing is played at the size it shows, so it stays sharp: it has no frame to lock.
    if (!drawing && !m_rep->LockImageFrame(index, 1.0f, &frame)) {
        ZRErrorReset();
        return nullptr;
    }
    const ZRGAffineTransform transform = ComputeDisplayTransform(width, height);
    ZRImageBitmap* shown = nullptr;
    ZRGContextRef context = nullptr;
    if (ZRImageBitmapCreateCleared(shownWidth, shownHeight, &shown) &&
        ZRGContextCreateWithPixels(shownWidth, shownHeight, shown->stride, shown->pixels, true, &context)) {
        if (drawing)
            PlayDrawing(context, transform);
        else {
            ZRGContextConcatCTM(context, transform);
            ZRGContextDrawImage(context, frame.image, ZRGRectangle{{0, 0}, {float(width), float(height)}},
                                ZRImageResizeQualityToFilter(m_resizeQuality));
        }
        ZRGContextRelease(context);
        shown->hasMask = true;
        ZRImageBitmapUnpremultiply(shown);
        ZRImageBitmapCheckTransparency(shown);
    } else {
        ZRImageBitmapFree(shown);
        shown = nullptr;
        ZRErrorReset();
    }
    if (!drawing)
        m_rep->UnlockImageFrame(index, &frame);
    return shown;
}

void ZRImage::Flip(bool horizontal)
{
    m_flips ^= horizontal ? 1 : 2;
    NotifyReferrers(false);
    Redraw();
}

bool ZRImage::FlipPixels(bool horizontal)
{
    // Pixels being painted are stored first, so that a lifted selection is part of them.
    FlushEditing();
    ZRImageBitmap* bitmap = CopyDisplayedBitmap();
    if (bitmap == nullptr)
        return false;
    ZRImageBitmapFlip(bitmap, horizontal, !horizontal);
    const ZRRectangle old = GetRect();
    const bool ok = SetBitmap(bitmap, false);
    ZRImageBitmapFree(bitmap);
    if (ok) {
        m_flips = 0;
        ContentsChanged();
        // Baking in an angle may have changed the size; the image stays where it was centred.
        if (GetRect().width != old.width || GetRect().height != old.height)
            NotifyReferrers(false);
        Redraw();
    }
    return ok;
}

namespace {

// An image that keeps its location keeps its size too: the turned picture is centred in it and cut
// where it does not fit, the rest transparent. False with out-of-memory pending.
bool KeepSize(ZRImageBitmap** turned, uint32_t width, uint32_t height)
{
    ZRImageBitmap* kept;
    if (!ZRImageBitmapCreateCleared(width, height, &kept)) {
        ZRImageBitmapFree(*turned);
        *turned = nullptr;
        return false;
    }
    kept->hasMask = true;
    if (ZRImageBitmap* fitted = ZRPaintFitTurned(*turned, width, height)) {
        ZRImageBitmapCopyArea(fitted, kept, 0, 0, int32_t(width - fitted->width) / 2,
                              int32_t(height - fitted->height) / 2, int32_t(fitted->width), int32_t(fitted->height));
        ZRImageBitmapFree(fitted);
    }
    ZRImageBitmapCheckTransparency(kept);
    ZRImageBitmapFree(*turned);
    *turned = kept;
    return true;
}

}  // namespace

bool ZRImage::RotatePixels(int32_t degrees)
{
    FlushEditing();
    ZRImageBitmap* bitmap = CopyDisplayedBitmap();
    if (bitmap == nullptr)
        return false;
    ZRImageBitmap* turned = nullptr;
    bool ok = ZRImageBitmapRotate(bitmap, degrees, m_resizeQuality != 0, 0, &turned);
    if (ok && GetFlag(kZRObjectFlagLockLocation))
        ok = KeepSize(&turned, bitmap->width, bitmap->height);
    ZRImageBitmapFree(bitmap);
    if (ok) {
        ok = SetBitmap(turned, false);
        ZRImageBitmapFree(turned);
    }
    if (ok) {
        m_flips = 0;
        ContentsChanged();
        Redraw();
    }
    return ok;
}

bool ZRImage::Crop(const ZRRectangle& r)
{
    const ZRRectangle old = GetRect();
    ZRRectangle rect = old;
    rect.width = r.width < 1 ? 1 : r.width;
    rect.height = r.height < 1 ? 1 : r.height;
    FlushEditing();
    if (m_rep == nullptr || m_rep->GetType() == kZRImageRepTypeVector) {
        SetRect(rect);
        Redraw();
        return true;
    }
    ZRImageBitmap* shown = CopyDisplayedBitmap();
    if (shown == nullptr)
        return false;
    ZRImageBitmap* cropped;
    if (!ZRImageBitmapCreateCleared(rect.width, rect.height, &cropped)) {
        ZRImageBitmapFree(shown);
        return false;
    }
    const int32_t sx = r.x > old.x ? r.x - old.x : 0, sy = r.y > old.y ? r.y - old.y : 0;
    const int32_t dx = old.x > r.x ? old.x - r.x : 0, dy = old.y > r.y ? old.y - r.y : 0;
    ZRImageBitmapCopyArea(shown, cropped, sx, sy, dx, dy, rect.width, rect.height);
    ZRImageBitmapCheckTransparency(cropped);
    ZRImageBitmapFree(shown);
    const bool ok = SetBitmap(cropped, false);
    ZRImageBitmapFree(cropped);
    if (!ok)
        return false;
    m_flips = 0;
    rect.x = r.x;
    rect.y = r.y;
    SetRect(rect);
    NotifyReferrers(false);
    Redraw();
    return true;
}

ZRImageBitmap* ZRImage::CopyCropResizedBitmap() const
{
    ZRImageBitmap* shown = CopyDisplayedBitmap();
    const ZRRectangle& rect = GetRect();
    ZRImageBitmap* cropped;
    if (shown == nullptr || !ZRImageBitmapCreateCleared(rect.width, rect.height, &cropped)) {
        ZRImageBitmapFree(shown);
        ZRErrorReset();
        return nullptr;
    }
    // Along each axis the pixels stay with the edge that was not dragged: a dragged left or top
    // edge moves them by the change in size, into a larger rectangle or out of a smaller one.
    const auto place = [](bool dragged, uint32_t before, uint32_t now, uint32_t* from, uint32_t* to) {
        *from = dragged && before > now ? before - now : 0;
        *to = dragged && now > before ? now - before : 0;
    };
    uint32_t sx, sy, dx, dy;
    place(GetState(kZRControlStateLeftEdge), m_preResizeWidth, rect.width, &sx, &dx);
    place(GetState(kZRControlStateTopEdge), m_preResizeHeight, rect.height, &sy, &dy);
    ZRImageBitmapCopyArea(shown, cropped, sx, sy, dx, dy, std::min<uint32_t>(rect.width, m_preResizeWidth),
                          std::min<uint32_t>(rect.height, m_preResizeHeight));
    ZRImageBitmapCheckTransparency(cropped);
    ZRImageBitmapFree(shown);
    return cropped;
}

void ZRImage::EndCropResize()
{
    if (!m_cropResizing)
        return;
    const ZRRectangle rect = GetRect();
    ZRImageBitmap* cropped = nullptr;
    if (rect.width != m_preResizeWidth || rect.height != m_preResizeHeight)
        cropped = CopyCropResizedBitmap();
    const uint16_t oldWidth = m_preResizeWidth, oldHeight = m_preResizeHeight;
    m_cropResizing = false;
    if (cropped == nullptr)
        return;
    if (SetBitmap(cropped, false)) {
        // A hot spot in the middle stays in the middle.
        if (m_xHot == oldWidth / 2)
            m_xHot = int16_t(std::max(rect.width / 2, 1));
        if (m_yHot == oldHeight / 2)
            m_yHot = int16_t(std::max(rect.height / 2, 1));
        NotifyReferrers(false);
    } else
        ZRErrorReset();
    ZRImageBitmapFree(cropped);
    Redraw();
}
