// The image's edit commands: flipping, rotating and cropping its pixels, and the display flip of a
// file-referring image. Each takes the pixels as the image shows them (its current frame at the
// rectangle's size, flips and angle applied), works on that bitmap and stores the result by the
// paintcompression setting, so the angle and flips are baked in and reset.
#include "controls/image.h"
#include "foundation/error.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_ops.h"
#include "images/image_compressed.h"
#include "images/image_rep.h"
#include "images/image_transform.h"

ZRImageBitmap* ZRImage::CopyDisplayedBitmap() const
{
    ZRImageBitmap* bitmap = CopyFrameAtRectSize();
    if (bitmap == nullptr)
        return nullptr;
    ZRImageBitmapFlip(bitmap, (m_flips & 1) != 0, (m_flips & 2) != 0);
    if (m_angle == 0)
        return bitmap;
    ZRImageBitmap* turned = nullptr;
    const bool ok = ZRImageBitmapRotate(bitmap, m_angle, m_resizeQuality != 0, 0, &turned);
    ZRImageBitmapFree(bitmap);
    if (!ok) {
        ZRErrorReset();
        return nullptr;
    }
    return turned;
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

bool ZRImage::RotatePixels(int32_t degrees)
{
    FlushEditing();
    ZRImageBitmap* bitmap = CopyDisplayedBitmap();
    if (bitmap == nullptr)
        return false;
    ZRImageBitmap* turned = nullptr;
    bool ok = ZRImageBitmapRotate(bitmap, degrees, m_resizeQuality != 0, 0, &turned);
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
