// The image edit commands' bodies: the file-reference rules and the angle's reduction, over the
// image control's own edit operations.
#include "library/image_commands.h"

#include "controls/image.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "images/image_rep.h"
#include "system/system.h"

namespace {

constexpr ZRScriptErrorCode kErrorCropImage = 136;
constexpr ZRScriptErrorCode kErrorFlipSelection = 211;
constexpr ZRScriptErrorCode kErrorRotateImage = 514;

// Reads the flag without a null test, so a caller that may hold no image has to check first.
bool ShowsFile(const ZRImage* image)
{
    return image->GetFlag(kZRImageFlagFileReference);
}

// Memory that runs out while pixels are made is the only failure a script hears of.
void Finish(ZRExecContext& ctxt, bool done)
{
    // A false result with no error pending passes silently. A pending error is cleared as it
    // becomes the status, so later code does not find it still set.
    if (!done && ZRErrorIsPending()) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

}  // namespace

void ZRInterfaceExecCrop(ZRExecContext& ctxt, ZRImage* image, const ZRRectangle& rect)
{
    if (image == nullptr)
        return;
    if (ShowsFile(image)) {
        ctxt.ThrowError(kErrorCropImage);
        return;
    }
    Finish(ctxt, image->Crop(rect));
}

void ZRInterfaceExecFlipImage(ZRExecContext& ctxt, ZRImage* image, bool horizontal)
{
    // A file reference is flipped here, not refused as in crop and rotation. Only the pixel flip
    // reports through Finish.
    if (ShowsFile(image)) {
        image->Flip(horizontal);
        return;
    }
    Finish(ctxt, image->FlipPixels(horizontal));
}

void ZRInterfaceExecFlipSelection(ZRExecContext& ctxt, bool horizontal)
{
    ZRImage* image = ZRImage::GetPaintSelectionImage();
    // With no image in the paint selection the command does nothing and throws no error.
    if (image == nullptr)
        return;
    if (ShowsFile(image)) {
        ctxt.ThrowError(kErrorFlipSelection);
        return;
    }
    image->FlipSelection(horizontal);
}

void ZRInterfaceExecRotateImage(ZRExecContext& ctxt, ZRImage* image, int32_t degrees)
{
    if (ShowsFile(image)) {
        ctxt.ThrowError(kErrorRotateImage);
        return;
    }
    // The remainder keeps the sign of degrees, so a negative one is moved up by a full turn: -90
    // becomes 270, 450 becomes 90, and -720 becomes 0. RotateSelection therefore only gets 1 to
    // 359.
    int32_t angle = degrees % 360;
    if (angle < 0)
        angle += 360;
    if (angle == 0)
        return;
    Finish(ctxt, image->RotateSelection(angle));
}

void ZRInterfaceExecRotateSelection(ZRExecContext& ctxt, int32_t degrees)
{
    // The null test belongs here because ZRInterfaceExecRotateImage uses its image unchecked; that
    // function also applies the file-reference rule.
    if (ZRImage* image = ZRImage::GetPaintSelectionImage())
        ZRInterfaceExecRotateImage(ctxt, image, degrees);
}

void ZRInterfaceExecPrepareImage(ZRExecContext&, ZRImage* image)
{
    image->Prepare();
}

void ZRInterfaceExecPrepareImageFile(ZRExecContext& ctxt, ZRStringRef path)
{
    ZRAutoRef<ZRStringRef> resolved;
    ZRImageRep* rep = nullptr;
    uint32_t width, height;
    // The rep is looked up only once the path has resolved. If either step fails there is no rep
    // to release, and Finish sets the error status only when an error is pending.
    if (!ZRSystemResolvePath(path, resolved.Out()) || !ZRImageRepGetReferenced(resolved.Get(), &rep)) {
        Finish(ctxt, false);
        return;
    }
    // Failing to get the geometry does not fail the command: the error is cleared, the status
    // stays as it was, and the release below still runs.
    if (!rep->GetGeometry(&width, &height))
        ZRErrorReset();
    rep->Release();
}
