// Cursors from images. The tool shapes are the first frames of the images that the brush, eraser
// and spray settings name, and the same images are the tools' cursors; a platform cursor is made
// from the image's displayed pixels fitted to the screen's cursors (size, alpha, colours).
#include <utility>

#include "controls/control_templates.h"
#include "controls/image.h"
#include "controls/image_cursor.h"
#include "foundation/error.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_ops.h"
#include "images/image_loader.h"
#include "images/image_quantize.h"
#include "images/image_transform.h"
#include "objects/dispatcher.h"
#include "objects/stack_cursor.h"
#include "runtime/cursor.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"

// Keeps one painting shape for each of three tools in shared records and turns the same images
// into platform cursors. SetAsToolCursor stores an image's first frame and hot spot in a record,
// then has CreateCursor copy the displayed pixels, ZRImageFitCursorBitmap reduce them to what the
// screen accepts, and the result replace a standard cursor. ZRImageCursorsInitialize must run
// before the records are used, and ZRImageCursorsFinalize releases what they hold.
ZRImageToolCursor ZRbrushcursor = {nullptr, 0, 0};
ZRImageToolCursor ZRspraycursor = {nullptr, 0, 0};
ZRImageToolCursor ZRerasercursor = {nullptr, 0, 0};

namespace {

// Tool numbers as ZRImageGetToolCursor takes them; SetAsToolCursor selects the same records by
// property code instead.
constexpr uint32_t kToolBrush = 2;
constexpr uint32_t kToolEraser = 7;
constexpr uint32_t kToolSpray = 25;

// Takes over the caller's reference to the image, so the caller must not release it afterwards.
void Replace(ZRImageToolCursor& cursor, ZRGImageRef image, int16_t xHot, int16_t yHot)
{
    ZRGImageRelease(cursor.image);
    cursor = {image, xHot, yHot};
}

// The image of the tool's default shape in the loaded stacks, else the template image.
ZRImage* DefaultShapeImage(uint32_t id)
{
    // A failed search leaves a null that the cast passes through, so the template is tried next;
    // the result can still be null, and the tool then starts without a shape.
    ZRObject* found = ZRdispatcher != nullptr ? ZRdispatcher->FindObjectById(kZRObjectTypeImage, id) : nullptr;
    if (auto* image = dynamic_cast<ZRImage*>(found))
        return image;
    return dynamic_cast<ZRImage*>(ZRtemplateimage);
}

}  // namespace

void ZRImageCursorsInitialize()
{
    // Overwrites the records without releasing them, so calling this while they hold images would
    // leak those images.
    for (ZRImageToolCursor* cursor : {&ZRbrushcursor, &ZRspraycursor, &ZRerasercursor})
        *cursor = {nullptr, 0, 0};
    // The script library's brush 8, eraser 2 and spray 34.
    for (auto [id, code] :
         {std::pair{108u, kZRPropertyBrush}, std::pair{102u, kZRPropertyEraser}, std::pair{134u, kZRPropertySpray}})
        if (ZRImage* image = DefaultShapeImage(id))
            image->SetAsToolCursor(code);
}

void ZRImageCursorsFinalize()
{
    // Nulling each record after the release keeps a later Replace from releasing the same image
    // twice.
    for (ZRImageToolCursor* cursor : {&ZRbrushcursor, &ZRspraycursor, &ZRerasercursor})
        Replace(*cursor, nullptr, 0, 0);
}

// Returns the live record, not a copy: its image may be null and changes with the next
// SetAsToolCursor.
const ZRImageToolCursor* ZRImageGetToolCursor(uint32_t tool)
{
    switch (tool) {
    case kToolBrush:
        return &ZRbrushcursor;
    case kToolEraser:
        return &ZRerasercursor;
    case kToolSpray:
        return &ZRspraycursor;
    default:
        return nullptr;
    }
}

bool ZRImageFitCursorBitmap(const ZRImageBitmap* bitmap, int16_t xHot, int16_t yHot,
                            const ZRImageCursorCapabilities& capabilities, ZRImageBitmap** outBitmap, int16_t* outXHot,
                            int16_t* outYHot)
{
    const uint32_t longer = bitmap->width > bitmap->height ? bitmap->width : bitmap->height;
    const uint32_t largest = capabilities.largestSize;
    ZRImageBitmap* fitted = nullptr;
    // A largest size of 0 means no limit. With a limit of 32, a 64 by 32 bitmap becomes 32 by 16
    // and a hot spot at 20, 10 moves to 10, 5.
    if (largest != 0 && longer > largest) {
        ZRImageFrame scaled{};
        if (!ZRImageBitmapScale(bitmap, bitmap->width * largest / longer, bitmap->height * largest / longer,
                                kZRImageScaleNearestToo, &scaled))
            return false;
        fitted = scaled.bitmap;
        ZRImageBitmapCheckTransparency(fitted);
        xHot = int16_t(int32_t(xHot) * int32_t(largest) / int32_t(longer));
        yHot = int16_t(int32_t(yHot) * int32_t(largest) / int32_t(longer));
    } else if (!ZRImageBitmapCopy(bitmap, &fitted))
        return false;
    // Dithering works in place, which is why even a bitmap that already fits was copied above.
    if (fitted->hasAlpha && !capabilities.alpha && !ZRImageBitmapDitherAlpha(fitted)) {
        ZRImageBitmapFree(fitted);
        return false;
    }
    if (!capabilities.color) {
        ZRImagePaletteEntry palette[2] = {{0, 0, 0}, {65535, 65535, 65535}};
        ZRImageIndexedBitmap* indexed = nullptr;
        ZRImageBitmap* reduced = nullptr;
        // Plain black and white uses the preset palette; otherwise the median cut first replaces
        // both entries with colours drawn from the picture.
        const bool ok = (capabilities.blackAndWhite || ZRImageBitmapMedianCut(fitted, 2, palette)) &&
                        ZRImageBitmapQuantizeToPalette(fitted, palette, 2, true, fitted->hasMask, &indexed) &&
                        ZRImageIndexedBitmapToBitmap(indexed, &reduced);
        // The indexed form is only a step between two bitmaps, so it and the unreduced one go
        // whether or not the reduction worked.
        ZRImageIndexedBitmapFree(indexed);
        ZRImageBitmapFree(fitted);
        if (!ok)
            return false;
        fitted = reduced;
    }
    *outBitmap = fitted;
    *outXHot = xHot;
    *outYHot = yHot;
    return true;
}

ZRCursor* ZRImage::CreateCursor(const ZRImageCursorCapabilities& capabilities)
{
    const bool buffered = ZRbufferhiddenimages;
    // The setting is shared, so it is forced on only while the image is open and put back before
    // any return.
    ZRbufferhiddenimages = true;
    OpenImage();
    ZRImageBitmap* shown = CopyDisplayedBitmap();
    CloseImage();
    ZRbufferhiddenimages = buffered;
    if (shown == nullptr)
        return nullptr;
    ZRImageBitmap* fitted = nullptr;
    int16_t xHot = 0, yHot = 0;
    ZRCursor* cursor = nullptr;
    if (ZRImageFitCursorBitmap(shown, m_xHot, m_yHot, capabilities, &fitted, &xHot, &yHot)) {
        if (ZRscreen != nullptr)
            cursor = ZRscreen->CreateCursor(fitted, xHot, yHot);
        // The fitted bitmap is still owned here after the screen has made its cursor.
        ZRImageBitmapFree(fitted);
    } else
        ZRErrorReset();
    ZRImageBitmapFree(shown);
    return cursor;
}

void ZRImage::SetAsToolCursor(uint32_t propertyCode)
{
    ZRImageToolCursor* cursor = propertyCode == kZRPropertyBrush    ? &ZRbrushcursor
                                : propertyCode == kZRPropertyEraser ? &ZRerasercursor
                                : propertyCode == kZRPropertySpray  ? &ZRspraycursor
                                                                    : nullptr;
    if (cursor == nullptr)
        return;
    // A null shape is stored too, clearing the tool's earlier one. The hot spot stays in the
    // image's own coordinates; only the platform cursor's is scaled.
    ZRGImageRef shape = CopyFirstFrameImage();
    Replace(*cursor, shape, m_xHot, m_yHot);
    // The tool's cursor is the shape it paints, where the screen can make one.
    if (shape == nullptr || ZRscreen == nullptr || ZRscreen->GetStandardCursor(kZRCursorBrush) == nullptr)
        return;
    const uint32_t index = propertyCode == kZRPropertyBrush    ? kZRCursorBrush
                           : propertyCode == kZRPropertyEraser ? kZRCursorEraser
                                                               : kZRCursorSpray;
    // Filled by position: largest size, alpha, colour, then black and white.
    const ZRImageCursorCapabilities capabilities{ZRcursormaxsize, ZRcursoralpha, ZRcursorcolors, ZRcursormonochrome};
    // When no cursor can be made the standard one stays, while the new painting shape is kept.
    if (ZRCursor* made = CreateCursor(capabilities))
        ZRCursorReplaceStandard(index, made);
}
