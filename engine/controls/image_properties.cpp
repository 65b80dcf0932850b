// The image's property rows. Contents setters that cannot read what they are given leave the
// contents as they were and raise no error; a file name that does not open says so in the result.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "controls/image.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "images/image_compressed.h"
#include "images/image_rep.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"

namespace {

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

// The contents cannot change while a paint step records its undo.
constexpr ZRScriptErrorCode kErrorImageLocked = 895;

// Picks the byte layout of the pixel properties at compile time: four bytes a pixel for image
// data, one for alpha or mask.
enum PixelKind { kPixelImage, kPixelAlpha, kPixelMask };

// The cast is unchecked, so these rows may serve image objects only.
ZRImage* Of(Target target)
{
    return static_cast<ZRImage*>(target.GetObject());
}

// Turns a pending foundation error into an error status on the context, leaving the error itself
// cleared.
void Fail(Context context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
}

// True, with error 895 thrown, while the image's rep is locked by a paint step.
bool Refuses(Context context, ZRImage* image)
{
    if (image->GetRep() == nullptr || !image->GetRep()->IsLocked())
        return false;
    context.ThrowError(kErrorImageLocked);
    return true;
}

template <uint32_t Flag>
void GetFlag(Context, Target target, bool& out)
{
    out = Of(target)->GetFlag(Flag);
}

// ChangeFlag stands first in the test so that the flag is stored even when Redraws is false; a
// redraw follows only if it returns true.
template <uint32_t Flag, bool Redraws>
void SetFlag(Context, Target target, bool value)
{
    if (Of(target)->ChangeFlag(value, Flag) && Redraws)
        Of(target)->Redraw();
}

void GetMagnify(Context, Target target, bool& out)
{
    out = Of(target)->IsMagnified();
}

// Opens the magnifier on the image's centre, or closes it with its window.
void SetMagnify(Context, Target target, bool value)
{
    ZRImage* image = Of(target);
    // Setting true again leaves an open magnifier where it is, instead of opening it on the centre
    // once more.
    if (value == image->IsMagnified())
        return;
    if (value)
        image->OpenMagnifier(image->GetRect().width / 2, image->GetRect().height / 2);
    else
        image->CloseMagnifier(true);
}

void GetXHot(Context, Target target, int32_t& out)
{
    out = Of(target)->GetXHot();
}

// The hot spot is stored as a pair, so each single-coordinate setter reads the other one back and
// passes it along unchanged.
void SetXHot(Context, Target target, int32_t value)
{
    Of(target)->SetHotSpot(value, Of(target)->GetYHot());
}

void GetYHot(Context, Target target, int32_t& out)
{
    out = Of(target)->GetYHot();
}

void SetYHot(Context, Target target, int32_t value)
{
    Of(target)->SetHotSpot(Of(target)->GetXHot(), value);
}

void GetHotSpot(Context, Target target, ZRPoint& out)
{
    out = ZRPoint{Of(target)->GetXHot(), Of(target)->GetYHot()};
}

void SetHotSpot(Context, Target target, ZRPoint value)
{
    Of(target)->SetHotSpot(value.x, value.y);
}

// The stored name is shown only while the file reference flag is set; otherwise the result is
// empty. Either way the caller gets its own reference.
void GetFileName(Context, Target target, ZRStringRef& out)
{
    ZRImage* image = Of(target);
    out = ZRRetain(image->GetFlag(kZRImageFlagFileReference) ? image->GetFileName() : kZREmptyString);
}

void SetFileName(Context context, Target target, ZRStringRef value)
{
    ZRImage* image = Of(target);
    if (Refuses(context, image))
        return;
    // Setting the name the image already has does not load the file again. The exception is an
    // empty name on an image whose content kind is file: it goes through even when the stored name
    // is empty too.
    if (ZRStringIsEqualTo(value, image->GetFileName(), kZRStringOptionExact) &&
        !(ZRStringIsEmpty(value) && image->GetContentKind() == kZRImageContentFile))
        return;
    // A URL is fetched through the URL library, whose getURL handler may delete the image: it
    // outlasts the load, as during a message to it, and the set ends there.
    const ZRObjectHandle held(image);
    const bool began = image->BeginMessage();
    const bool made = image->SetFileName(value);
    image->EndMessage(began);
    // The image pointer must not be used past this point unless the handle is still valid.
    if (!held.IsValid())
        return;
    // Runs whether or not the file opened, since the name has been set in both cases; only the
    // result tells them apart.
    image->ContentsChanged();
    image->Redraw();
    if (made)
        ZRExecContextClearResult(&context);
    else
        ZRExecContextSetResultToCString(&context, "could not open image");
}

// Together with SetIgnored this keeps the pixmap id properties readable and settable without
// effect: they read as 0 and drop what is written.
void GetZero(Context, Target, int32_t& out)
{
    out = 0;
}

void SetIgnored(Context, Target, int32_t) {}

void GetSize(Context, Target target, int32_t& out)
{
    out = int32_t(Of(target)->GetStoredSize());
}

// Scripts count frames from 1 and the image from 0, so frame 0 reads as 1, and setting 3 selects
// frame 2.
void GetCurrentFrame(Context, Target target, int32_t& out)
{
    out = Of(target)->GetCurrentFrame() + 1;
}

void SetCurrentFrame(Context, Target target, int32_t value)
{
    // The smallest number already asks for the first frame; one less would not fit.
    Of(target)->SetCurrentFrame(value == INT32_MIN ? value : value - 1);
}

// A single frame is reported as 0, so a still image does not read as an animation; 12 frames read
// as 12.
void GetFrameCount(Context, Target target, int32_t& out)
{
    const uint32_t count = Of(target)->GetFrameCount();
    out = count == 1 ? 0 : int32_t(count);
}

void GetRepeatCount(Context, Target target, int32_t& out)
{
    out = Of(target)->GetRepeatCount();
}

void SetRepeatCount(Context, Target target, int32_t value)
{
    Of(target)->SetRepeatCount(value);
}

// Reports the size of the contents as GetContentSize gives it, not the size of the control's
// rectangle.
template <bool Height>
void GetFormattedSize(Context, Target target, int32_t& out)
{
    uint32_t width = 0, height = 0;
    Of(target)->GetContentSize(&width, &height);
    out = int32_t(Height ? height : width);
}

void GetText(Context context, Target target, ZRDataRef& out)
{
    if (!Of(target)->CopyText(&out))
        Fail(context);
}

void SetText(Context context, Target target, ZRDataRef value)
{
    ZRImage* image = Of(target);
    if (Refuses(context, image))
        return;
    // Empty text clears the contents, except for an image showing a file, which is left untouched.
    // After a clear, control goes on to the change notice and redraw below.
    if (ZRDataGetLength(value) == 0) {
        if (image->GetContentKind() == kZRImageContentFile)
            return;
        image->ClearContents();
    } else if (!image->SetText(value)) {
        // Bytes that are no image leave the contents alone; only running out of memory stops.
        if (ZRErrorIsPending())
            Fail(context);
        return;
    }
    image->ContentsChanged();
    image->Redraw();
}

// The result covers the control's rectangle, not the bitmap: a 3 by 2 image gives 24 bytes of
// image data, or 6 of alpha or mask. Rows follow each other without padding.
template <PixelKind Kind>
void GetPixels(Context context, Target target, ZRDataRef& out)
{
    ZRImage* image = Of(target);
    const ZRRectangle& rect = image->GetRect();
    const uint32_t unit = Kind == kPixelImage ? 4 : 1;
    const uint32_t count = uint32_t(rect.width) * rect.height;
    // A data value holds at most 4 GiB less one byte.
    void* block;
    // The product is widened to 64 bits so that it cannot wrap before the test. At 40000 by 40000
    // the image data would need 6.4 billion bytes and fails here, while the alpha data needs 1.6
    // billion and passes on to the allocation.
    if (uint64_t(count) * unit > UINT32_MAX || !ZRMemoryAllocate(size_t(count) * unit, &block)) {
        Fail(context);
        return;
    }
    auto* bytes = static_cast<uint8_t*>(block);
    // The loop fills only the area the bitmap and the rectangle share, so the rest, or the whole
    // block when there is no bitmap, must already be zero.
    std::memset(bytes, 0, size_t(count) * unit);
    if (ZRImageBitmap* bitmap = image->CopyDisplayedBitmap()) {
        for (uint32_t y = 0; y < rect.height && y < bitmap->height; ++y) {
            const uint32_t* row = ZRImageBitmapRow(bitmap, y);
            for (uint32_t x = 0; x < rect.width && x < bitmap->width; ++x) {
                const uint32_t pixel = row[x];
                uint8_t* at = bytes + (size_t(y) * rect.width + x) * unit;
                const uint8_t alpha = uint8_t(pixel >> 24);
                // Alpha comes first, then the other three bytes from high to low. A pixel of
                // 0x80112233 gives 80 11 22 33 as image data, 80 as alpha and FF as mask, since a
                // mask byte is 255 for any alpha above zero.
                if (Kind == kPixelImage) {
                    at[0] = alpha;
                    at[1] = uint8_t(pixel >> 16);
                    at[2] = uint8_t(pixel >> 8);
                    at[3] = uint8_t(pixel);
                } else
                    at[0] = Kind == kPixelAlpha ? alpha : alpha != 0 ? 255 : 0;
            }
        }
        ZRImageBitmapFree(bitmap);
    }
    // On success the new data value owns the block; on failure it is still ours to free.
    if (!ZRDataCreateWithBytesAndRelease(bytes, count * unit, &out)) {
        ZRMemoryDeallocate(bytes);
        Fail(context);
    }
}

// Writes the given bytes over a copy of what the image shows and then makes that copy the
// contents, so the channels this kind does not cover survive. As the copy is of the displayed
// bitmap, the new contents have the displayed form.
template <PixelKind Kind>
void SetPixels(Context context, Target target, ZRDataRef value)
{
    ZRImage* image = Of(target);
    if (Refuses(context, image))
        return;
    const uint32_t length = ZRDataGetLength(value);
    const ZRRectangle& rect = image->GetRect();
    // Empty data changes nothing. The rectangle test also keeps a zero height from reaching the
    // division below when the bitmap is created from it.
    if (length == 0 || rect.width == 0 || rect.height == 0)
        return;
    ZRImageBitmap* bitmap = image->CopyDisplayedBitmap();
    // With nothing to copy, the data is laid over opaque black, so setting only the alpha of an
    // empty image gives black of that opacity.
    if (bitmap == nullptr) {
        if (!ZRImageBitmapCreate(rect.width, rect.height, &bitmap)) {
            Fail(context);
            return;
        }
        for (uint32_t y = 0; y < bitmap->height; ++y) {
            uint32_t* row = ZRImageBitmapRow(bitmap, y);
            for (uint32_t x = 0; x < bitmap->width; ++x)
                row[x] = 0xFF000000;
        }
    }
    const uint32_t unit = Kind == kPixelImage ? 4 : 1;
    // The row length comes from the data, capped at a full bitmap row, so reading never passes the
    // end. For image data on a 10 by 4 bitmap, 100 bytes give 25 a row, which sets 6 whole pixels
    // and skips the odd byte; 200 bytes would give 50, are capped to 40, and the last 40 go
    // unread.
    const uint32_t perRow = std::min(length / bitmap->height, bitmap->width * unit);
    const uint8_t* bytes = ZRDataGetBytePtr(value);
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        const uint8_t* from = bytes + size_t(y) * perRow;
        // Only whole pixels are taken; columns beyond the row length keep what they had.
        for (uint32_t x = 0; (x + 1) * unit <= perRow; ++x) {
            const uint8_t* at = from + size_t(x) * unit;
            // The first byte of each image data pixel is skipped and the existing alpha kept, so
            // data read from an image and set again does not change its opacity.
            if (Kind == kPixelImage)
                row[x] = (row[x] & 0xFF000000) | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
            else {
                // Any nonzero mask byte means fully opaque: a byte of 1 turns 0x80112233 into
                // 0xFF112233, where as alpha data it would give 0x01112233.
                const uint32_t alpha = Kind == kPixelAlpha ? at[0] : at[0] != 0 ? 255 : 0;
                row[x] = (row[x] & 0x00FFFFFF) | alpha << 24;
            }
        }
    }
    // Has to follow the last pixel write, since the loop may have changed the alpha, and come
    // before the bitmap is handed to the image.
    ZRImageBitmapCheckTransparency(bitmap);
    const bool ok = image->SetBitmap(bitmap, false);
    // The bitmap stays ours whether or not SetBitmap succeeds, so it is freed before the result is
    // looked at.
    ZRImageBitmapFree(bitmap);
    if (!ok) {
        Fail(context);
        return;
    }
    image->ContentsChanged();
    image->Redraw();
}

void GetResizeQuality(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetResizeQuality();
}

void SetResizeQuality(Context, Target target, uint32_t value)
{
    Of(target)->SetResizeQuality(uint8_t(value));
}

void GetPaintCompression(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetRepCompression();
}

// What the image's data says of itself beside its pixels (the density, when it records one). An
// image without contents, or whose header cannot be read, has none.
ZRArrayRef MetadataOf(Target target)
{
    ZRArrayRef array = nullptr;
    ZRImageRep* rep = Of(target)->GetRep();
    if (rep != nullptr && rep->GetMetadataArray(&array))
        return array;
    ZRErrorReset();
    // Retained so that both outcomes hand over a reference and callers can release the array
    // without asking which one they got.
    return ZRRetain(kZREmptyArray);
}

void GetMetadata(Context, Target target, ZRArrayRef& out)
{
    out = MetadataOf(target);
}

void GetMetadataElement(Context, Target target, ZRValueRef& out)
{
    // Releases the array at the end of the scope, which is why the element found in it needs a
    // reference of its own.
    ZRAutoRef<ZRArrayRef> metadata(MetadataOf(target));
    ZRValueRef value;
    // A key the metadata lacks leaves the out value as it came in.
    if (ZRArrayFetchValue(metadata.Get(), false, target.key, &value))
        out = ZRValueRetain(value);
}

void GetAngle(Context, Target target, int32_t& out)
{
    out = Of(target)->GetAngle();
}

void SetAngle(Context, Target target, int32_t value)
{
    Of(target)->SetAngle(value);
}

// The out pointer arrives aimed at storage for the rectangle. It is filled in place, or set to
// null to say there is no centre rectangle.
void GetCenterRect(Context, Target target, ZRRectangle*& out)
{
    if (!Of(target)->HasCenterRect())
        out = nullptr;
    else
        *out = Of(target)->GetCenterRect();
}

void SetCenterRect(Context, Target target, const ZRRectangle* value)
{
    Of(target)->SetCenterRect(value);
}

// Fills in a plain row. Empty braces for the setter leave the row without one, as with the size
// and the frame count; a row needing the trailing fields is written out in full instead.
constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter,
                             ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter};
}

// Metadata has two rows under one code: the first fetches a single element by the target's key,
// the second returns the whole array. Being constinit, the table needs no code run at startup and
// is ready before any dynamic initialiser.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyXHot, kZRPropertyTypeInt32, GetXHot, SetXHot),
    Row(kZRPropertyYHot, kZRPropertyTypeInt32, GetYHot, SetYHot),
    Row(kZRPropertyHotSpot, kZRPropertyTypePoint, GetHotSpot, SetHotSpot),
    Row(kZRPropertyFileName, kZRPropertyTypeString, GetFileName, SetFileName),
    Row(kZRPropertyAlwaysBuffer, kZRPropertyTypeBool, GetFlag<kZRImageFlagAlwaysBuffer>,
        SetFlag<kZRImageFlagAlwaysBuffer, true>),
    Row(kZRPropertyImagePixmapId, kZRPropertyTypeInt32, GetZero, SetIgnored),
    Row(kZRPropertyMaskPixmapId, kZRPropertyTypeInt32, GetZero, SetIgnored),
    Row(kZRPropertyDontDither, kZRPropertyTypeBool, GetFlag<kZRImageFlagDontDither>,
        SetFlag<kZRImageFlagDontDither, false>),
    Row(kZRPropertySize, kZRPropertyTypeInt32, GetSize, {}),
    Row(kZRPropertyCurrentFrame, kZRPropertyTypeInt32, GetCurrentFrame, SetCurrentFrame),
    Row(kZRPropertyFrameCount, kZRPropertyTypeInt32, GetFrameCount, {}),
    Row(kZRPropertyPalindromeFrames, kZRPropertyTypeBool, GetFlag<kZRImageFlagPalindromeFrames>,
        SetFlag<kZRImageFlagPalindromeFrames, true>),
    Row(kZRPropertyConstantMask, kZRPropertyTypeBool, GetFlag<kZRImageFlagConstantMask>,
        SetFlag<kZRImageFlagConstantMask, true>),
    Row(kZRPropertyRepeatCount, kZRPropertyTypeInt32, GetRepeatCount, SetRepeatCount),
    Row(kZRPropertyFormattedHeight, kZRPropertyTypeInt32, GetFormattedSize<true>, {}),
    Row(kZRPropertyFormattedWidth, kZRPropertyTypeInt32, GetFormattedSize<false>, {}),
    Row(kZRPropertyText, kZRPropertyTypeBinaryString, GetText, SetText),
    Row(kZRPropertyImageData, kZRPropertyTypeBinaryString, GetPixels<kPixelImage>, SetPixels<kPixelImage>),
    Row(kZRPropertyMaskData, kZRPropertyTypeBinaryString, GetPixels<kPixelMask>, SetPixels<kPixelMask>),
    Row(kZRPropertyAlphaData, kZRPropertyTypeBinaryString, GetPixels<kPixelAlpha>, SetPixels<kPixelAlpha>),
    Row(kZRPropertyResizeQuality, kZRPropertyTypeEnum, GetResizeQuality, SetResizeQuality,
        &kZRVocabularyImageResizeQuality),
    Row(kZRPropertyPaintCompression, kZRPropertyTypeEnum, GetPaintCompression, {}, &kZRVocabularyImagePaintCompression),
    Row(kZRPropertyAngle, kZRPropertyTypeInt32, GetAngle, SetAngle),
    Row(kZRPropertyCenterRect, kZRPropertyTypeOptionalRectangle, GetCenterRect, SetCenterRect),
    Row(kZRPropertyMagnify, kZRPropertyTypeBool, GetMagnify, SetMagnify),
    {kZRPropertyMetadata, false, kZRPropertyTypeAny, {}, GetMetadataElement, {}, false, true},
    Row(kZRPropertyMetadata, kZRPropertyTypeArray, GetMetadata, {}),
};

}  // namespace

// Linked to the control's table, so only the rows particular to images are listed here. The count
// is taken from the array and follows when rows are added.
constinit const ZRPropertyTable kZRImagePropertyTable = {&kZRControlPropertyTable, uint32_t(std::size(kRows)), kRows};

const ZRPropertyTable* ZRImage::GetPropertyTable() const
{
    return &kZRImagePropertyTable;
}
