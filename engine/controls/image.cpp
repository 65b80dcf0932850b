// The image control's contents and settings: replacing the stored data, referring to a file, the
// rep made from either, the pixel size read from the data's header, and the settings that are kept
// in range here.
#include "controls/image.h"
#include "controls/image_paint.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "images/image_compressed.h"
#include "images/image_loader.h"
#include "images/image_rep.h"
#include "images/image_transform.h"
#include "objects/object_visitor.h"
#include "storage/io_handle.h"

namespace {

// The header of a file's bytes: its pixel size and frame count. False for bytes no loader reads.
bool ReadHeader(const uint8_t* bytes, uint32_t length, uint32_t* outWidth, uint32_t* outHeight, uint32_t* outFrames)
{
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes, length);
    if (stream == nullptr)
        return ZRErrorThrowOutOfMemory();
    ZRImageLoader* loader = nullptr;
    bool ok = ZRImageLoaderCreate(stream, &loader) && loader->GetGeometry(outWidth, outHeight) &&
              loader->GetFrameCount(outFrames);
    ZRImageLoaderFree(loader);
    ZRIOHandleRelease(&stream);
    return ok;
}

// What a decoded file says of itself beside its pixels: its hot spot, and a name for an image
// that has none. A file that says neither leaves the image as it is.
void TakeFileDetails(ZRImage* image, const uint8_t* bytes, uint32_t length)
{
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes, length);
    ZRImageLoader* loader = nullptr;
    if (stream != nullptr && ZRImageLoaderCreate(stream, &loader)) {
        int32_t x, y;
        if (loader->GetHotSpot(&x, &y))
            image->SetHotSpot(x, y);
        ZRAutoRef<ZRStringRef> text;
        ZRAutoRef<ZRNameRef> name;
        if (ZRNameIsEmpty(image->GetName()) && loader->GetName(text.Out()) && !ZRStringIsEmpty(text.Get()) &&
            ZRNameCreate(text.Get(), name.Out()))
            image->SetName(name.Get());
    }
    ZRImageLoaderFree(loader);
    ZRIOHandleRelease(&stream);
    // The pixels are the image's already: details that cannot be read are only not taken.
    if (ZRErrorIsPending())
        ZRErrorReset();
}

bool IsNetPBM(const uint8_t* bytes, uint32_t length)
{
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes, length);
    ZRImageFileFormat format = kZRImageFormatUnknown;
    const bool sniffed = stream != nullptr && ZRImageStreamSniffFormat(stream, &format);
    ZRIOHandleRelease(&stream);
    return sniffed && format == kZRImageFormatNetPBM;
}

// A copy of the decoded pixels, masked by the netpbm mask file's bytes, becomes the contents.
bool SetMaskedBitmap(ZRImage* image, const ZRImageBitmap* bitmap, ZRDataRef mask)
{
    ZRImageBitmap* masked;
    if (!ZRImageBitmapCopy(bitmap, &masked))
        return false;
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(ZRDataGetBytePtr(mask), ZRDataGetLength(mask));
    const bool ok =
        stream != nullptr && ZRImageBitmapApplyMaskStream(masked, stream) && image->SetBitmap(masked, false);
    ZRIOHandleRelease(&stream);
    ZRImageBitmapFree(masked);
    return ok;
}

// A coordinate past the 16-bit range stops at its end instead of wrapping to the other side.
int16_t ClampCoordinate(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// The size contents of width x height show at when turned by angle degrees: the box they turn
// into, no more than a rectangle's 65535 pixels a side (a larger box is fitted into that).
void ShownSize(uint32_t width, uint32_t height, uint16_t angle, uint32_t* outWidth, uint32_t* outHeight)
{
    ZRImageRotatedSize(width, height, angle, outWidth, outHeight);
    *outWidth = std::min<uint32_t>(*outWidth, UINT16_MAX);
    *outHeight = std::min<uint32_t>(*outHeight, UINT16_MAX);
}

bool IsEncodedCode(uint32_t code)
{
    return code == kZRImageCompressionGIF || code == kZRImageCompressionJPEG || code == kZRImageCompressionPNG;
}

}  // namespace

ZRImage::ZRImage() : m_fileName(ZRRetain(kZREmptyString))
{
    SetFlag(true, kZRObjectFlagTraversalOn);
}

ZRImage::ZRImage(const ZRImage& source)
    : ZRControl(source),
      m_kind(source.m_kind),
      m_contentWidth(source.m_contentWidth),
      m_contentHeight(source.m_contentHeight),
      m_frameCount(source.m_frameCount),
      m_centerRect(source.m_centerRect),
      m_flips(source.m_flips),
      m_xHot(source.m_xHot),
      m_yHot(source.m_yHot),
      m_angle(source.m_angle),
      m_repeatCount(source.m_repeatCount),
      m_repeatsLeft(source.m_repeatCount),
      m_resizeQuality(source.m_resizeQuality),
      m_fileName(ZRRetain(source.m_fileName.Get()))
{
    // Pixels being painted are not stored yet: the copy stores them itself, a selection's alone
    // while there is one, with the hot spot in their middle. It never shares the source's rep.
    if (ZRMutableImageRep* editing = source.GetEditingRep()) {
        m_kind = kZRImageContentNone;
        SetFlag(false, kZRImageFlagKindMask);
        const bool selection = editing->HasSelection();
        ZRImageBitmap* pixels = nullptr;
        if (editing->CopySelection(&pixels) && SetBitmap(pixels, false)) {
            if (selection)
                SetHotSpot(int32_t(pixels->width / 2), int32_t(pixels->height / 2));
        } else {
            ZRErrorReset();  // a copy that cannot have the pixels shows nothing
        }
        ZRImageBitmapFree(pixels);
        return;
    }
    // A copy that cannot have the data shows nothing rather than sharing the source's.
    if (source.m_data != nullptr && !ZRImageCompressedBitmapCopy(source.m_data, &m_data)) {
        ZRErrorReset();
        m_data = nullptr;
        m_kind = kZRImageContentNone;
        SetFlag(false, kZRImageFlagKindMask);
    }
    // Stored contents get a rep of their own; a file's rep is shared through the cache.
    if (m_kind == kZRImageContentFile)
        SetRep(source.m_rep);
    else
        RemakeRep();
}

ZRImage::~ZRImage()
{
    CancelFrames();
    NotifyReferrers(true);
    ZRImageRepRelease(m_rep);
    DropData();
}

bool ZRImage::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnImage(this);
}

ZRControl* ZRImage::Clone() const
{
    // The copy takes the stored data, so edited pixels are stored first.
    const_cast<ZRImage*>(this)->FlushEditing();
    auto* copy = new (std::nothrow) ZRImage(*this);
    if (copy != nullptr)
        copy->SetId(GetId());
    return copy;
}

void ZRImage::DropData()
{
    ZRImageCompressedBitmapFree(m_data);
    m_data = nullptr;
}

void ZRImage::SetRep(ZRImageRep* rep)
{
    if (rep == m_rep)
        return;
    ZRImageRepRetain(rep);
    ZRImageRepRelease(m_rep);
    m_rep = rep;
    NotifyReferrers(false);
}

void ZRImage::RemakeRep()
{
    ZRImageRep* rep = nullptr;
    bool made = true;
    if (m_kind == kZRImageContentFile)
        made = ZRImageRepGetForFileName(m_fileName.Get(), this, &rep);
    else if (m_data != nullptr && m_data->compression == kZRImageCompressionRLE)
        made = ZRImageRepCreateWithCompressedBitmap(m_data, &rep);
    else if (m_data != nullptr && m_data->compression == kZRImageCompressionDrawing)
        made = ZRImageRepCreateWithDrawing(m_data->data, m_data->dataSize, &rep);
    else if (m_data != nullptr)
        made = ZRImageRepCreateWithData(m_data->data, m_data->dataSize, &rep);
    // An image without a rep shows nothing; running out of memory here is not the caller's error.
    if (!made)
        ZRErrorReset();
    SetRep(rep);
    ZRImageRepRelease(rep);
}

void ZRImage::ClearContents()
{
    m_fetchDeferred = false;
    SetRep(nullptr);
    DropData();
    m_kind = kZRImageContentNone;
    m_contentWidth = m_contentHeight = 0;
    m_frameCount = 1;
    m_currentFrame = 0;
    SetFlag(false, kZRImageFlagKindMask);
}

bool ZRImage::SetCompressedBitmap(ZRImageCompressedBitmap* record)
{
    uint32_t width = record->width, height = record->height, frames = 1;
    const uint32_t code = record->compression;
    bool ok;
    if (code == kZRImageCompressionRLE)
        ok = true;
    else if (IsEncodedCode(code))
        ok = ReadHeader(record->data, record->dataSize, &width, &height, &frames);
    else if (code == kZRImageCompressionDrawing) {
        ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(record->data, record->dataSize);
        ok = stream != nullptr && ZRImageStreamIsDrawing(stream, &width, &height);
        ZRIOHandleRelease(&stream);
    } else
        ok = false;
    if (!ok) {
        ZRImageCompressedBitmapFree(record);
        return false;
    }
    DropData();
    m_data = record;
    m_kind = kZRImageContentStored;
    m_contentWidth = width;
    m_contentHeight = height;
    m_frameCount = frames == 0 ? 1 : frames;
    if (m_currentFrame >= int32_t(m_frameCount))
        m_currentFrame = int16_t(m_frameCount - 1);
    SetFlag(false, kZRImageFlagKindMask);
    SetFlag(true, code);
    if (code == kZRImageCompressionRLE && record->colorCount == 0)
        SetFlag(true, kZRImageFlagNoPalette);
    m_fileName.Reset(ZRRetain(kZREmptyString));
    RemakeRep();
    return true;
}

bool ZRImage::SetBitmap(const ZRImageBitmap* bitmap, bool updateSize)
{
    ZRImageCompressedBitmap* record;
    if (!ZRImageBitmapCompress(bitmap, !GetFlag(kZRImageFlagDontDither), &record))
        return false;
    if (record->compression == kZRImageCompressionRLE) {
        record->width = bitmap->width;
        record->height = bitmap->height;
    }
    if (!SetCompressedBitmap(record))
        return false;
    // The pixels given are those shown, turned and mirrored already.
    m_angle = 0;
    m_flips = 0;
    SetFlag(false, kZRImageFlagAngle);
    if (updateSize && !GetFlag(kZRObjectFlagLockLocation)) {
        ZRRectangle rect = GetRect();
        rect.width = uint16_t(std::min<uint32_t>(bitmap->width, UINT16_MAX));
        rect.height = uint16_t(std::min<uint32_t>(bitmap->height, UINT16_MAX));
        SetRect(rect);
    }
    return true;
}

bool ZRImage::SetFileName(ZRStringRef name)
{
    ClearContents();
    m_fileName.Reset(ZRRetain(name));
    if (ZRStringIsEmpty(name))
        return true;
    SetFlag(true, kZRImageFlagFileReference);
    ZRImageRep* rep = nullptr;
    if (!ZRImageRepGetForFileName(name, this, &rep)) {
        ZRErrorReset();
        return false;
    }
    uint32_t width, height;
    const uint32_t frames = rep->GetFrameCount();
    if (frames == 0 || !rep->GetGeometry(&width, &height)) {
        // The rep stays in the cache: a URL that failed is not fetched again meanwhile.
        ZRErrorReset();
        rep->Release();
        return false;
    }
    m_kind = kZRImageContentFile;
    m_contentWidth = width;
    m_contentHeight = height;
    m_frameCount = frames;
    SetRep(rep);
    rep->Release();
    return true;
}

bool ZRImage::AdoptContentSize()
{
    const ZRRectangle old = GetRect();
    // A turned image shows at the size of the box the angle turns it into, adopted in one step so
    // that opening it again does not move it.
    uint32_t width, height;
    ShownSize(m_contentWidth, m_contentHeight, m_angle, &width, &height);
    if (GetFlag(kZRObjectFlagLockLocation) || (old.width == width && old.height == height))
        return false;
    // The centre stays: the corner moves by half the change, rounded down.
    const auto shift = [](int16_t at, uint16_t from, uint32_t to) {
        const int32_t change = int32_t(from) - int32_t(to);
        return ClampCoordinate(at + (change >= 0 ? change / 2 : -((-change + 1) / 2)));
    };
    SetRect(ZRRectangle{shift(old.x, old.width, width), shift(old.y, old.height, height), uint16_t(width),
                        uint16_t(height)});
    return true;
}

ZRRectangle ZRImage::TurnedRect(const ZRRectangle& rect, uint16_t angle) const
{
    uint32_t width = rect.width, height = rect.height;
    GetContentSize(&width, &height);
    ShownSize(width, height, angle, &width, &height);
    if (rect.width == width && rect.height == height)
        return rect;
    // About the centre; the extra pixel of an odd size turning even takes a turn back to where it
    // started.
    const auto shift = [](int16_t at, uint16_t from, uint32_t to) {
        const int32_t change = int32_t(from) - int32_t(to);
        return ClampCoordinate(at + (change >= 0 ? change / 2 : -((-change + 1) / 2)) +
                               (from % 2 == 1 && to % 2 == 0 ? 1 : 0));
    };
    return ZRRectangle{shift(rect.x, rect.width, width), shift(rect.y, rect.height, height), uint16_t(width),
                       uint16_t(height)};
}

void ZRImage::ApplyAngle(uint16_t angle)
{
    if (!GetFlag(kZRObjectFlagLockLocation))
        LayerSetRect(TurnedRect(GetRect(), angle));
}

void ZRImage::SetRect(const ZRRectangle& rect)
{
    const ZRRectangle old = GetRect();
    // A turned image is as large as the box its contents turn into: a new size is refitted to that
    // box about the new centre. With lockLoc the turned contents are fitted to the rectangle
    // instead; an image without contents has nothing to turn.
    // A crop-resize only stores the rectangle: the picture keeps its size until the release.
    const bool refit =
        m_angle != 0 && m_kind != kZRImageContentNone && !m_cropResizing && !GetFlag(kZRObjectFlagLockLocation);
    ZRControl::SetRect(refit ? TurnedRect(rect, m_angle) : rect);
    const ZRRectangle& now = GetRect();
    if (m_rep != nullptr && !m_cropResizing && (now.width != old.width || now.height != old.height))
        NotifyReferrers(false);
}

void ZRImage::ContentsChanged()
{
    if (m_kind == kZRImageContentNone)
        return;
    if (AdoptContentSize())
        NotifyReferrers(false);
    if (m_frameCount > 1) {
        if (!GetFlag(kZRImageFlagRepeatCount))
            m_repeatCount = -1;
        m_repeatsLeft = m_repeatCount;
        m_animationPending = true;
    }
}

uint32_t ZRImage::GetCompression() const
{
    return m_data != nullptr ? m_data->compression : 0;
}

uint32_t ZRImage::GetRepCompression() const
{
    return m_rep != nullptr ? m_rep->GetCompression() : 0;
}

bool ZRImage::GetContentSize(uint32_t* outWidth, uint32_t* outHeight) const
{
    if (m_kind == kZRImageContentNone)
        return false;
    *outWidth = m_contentWidth;
    *outHeight = m_contentHeight;
    return true;
}

bool ZRImage::CopyText(ZRDataRef* outData) const
{
    // During a paint step the edited pixels are stored in a copy and read from there: the image
    // itself goes on editing.
    if (const ZRMutableImageRep* editing = GetEditingRep(); editing != nullptr && m_rep->IsLocked()) {
        ZRImage copy;
        copy.SetFlag(GetFlag(kZRImageFlagDontDither), kZRImageFlagDontDither);
        return copy.SetBitmap(editing->GetBitmap(), false) && copy.CopyText(outData);
    }
    // The edited pixels are stored before their bytes are read; that changes no visible state.
    if (m_rep == nullptr || !m_rep->IsLocked())
        const_cast<ZRImage*>(this)->FlushEditing();
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (m_data != nullptr) {
        if (m_data->data != nullptr || m_data->compression != kZRImageCompressionRLE) {
            bytes = m_data->data;
            length = m_data->dataSize;
        } else if (m_data->planeCount > 0 && m_data->planes != nullptr) {
            bytes = m_data->planes[0];
            length = m_data->planeSizes[0];
        }
    }
    return ZRDataCreateWithBytes(bytes, bytes != nullptr ? length : 0, outData);
}

bool ZRImage::SetText(ZRDataRef data, ZRDataRef mask)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    const uint32_t length = ZRDataGetLength(data);
    uint32_t code = 0;
    if (ZRImageDataIsGIF(data))
        code = kZRImageCompressionGIF;
    else if (ZRImageDataIsJPEG(data))
        code = kZRImageCompressionJPEG;
    else if (ZRImageDataIsPNG(data))
        code = kZRImageCompressionPNG;
    else {
        ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes, length);
        uint32_t width, height;
        if (stream != nullptr && ZRImageStreamIsDrawing(stream, &width, &height))
            code = kZRImageCompressionDrawing;
        ZRIOHandleRelease(&stream);
    }
    if (code != 0) {
        // GIF, JPEG, PNG and drawings are kept as they came.
        ZRImageCompressedBitmap* record;
        if (!ZRImageCompressedBitmapCreate(code, &record))
            return false;
        void* copy;
        if (!ZRMemoryAllocate(length, &copy)) {
            ZRImageCompressedBitmapFree(record);
            return false;
        }
        std::memcpy(copy, bytes, length);
        record->data = static_cast<uint8_t*>(copy);
        record->dataSize = length;
        return SetCompressedBitmap(record);
    }
    // Other formats are decoded and stored by the paintcompression setting.
    ZRImageRep* rep;
    if (!ZRImageRepCreateWithData(bytes, length, &rep))
        return false;
    ZRImageBitmap* bitmap;
    bool ok = rep->LockBitmapFrame(0, 1.0f, &bitmap);
    if (ok) {
        const bool masked = mask != nullptr && IsNetPBM(bytes, length);
        ok = masked ? SetMaskedBitmap(this, bitmap, mask) : SetBitmap(bitmap, false);
        rep->UnlockBitmapFrame(0, bitmap);
    }
    rep->Release();
    if (ok)
        TakeFileDetails(this, bytes, length);
    return ok;
}

uint32_t ZRImage::GetStoredSize() const
{
    if (m_data == nullptr)
        return 0;
    if (m_data->dataSize != 0 || m_data->compression != kZRImageCompressionRLE)
        return m_data->dataSize;
    uint32_t total = 0;
    for (uint32_t i = 0; i < m_data->planeCount; ++i)
        total += m_data->planeSizes[i];
    return total;
}

ZRImageBitmap* ZRImage::CopyFrameAtRectSize() const
{
    if (m_rep == nullptr)
        return nullptr;
    const uint32_t index = m_currentFrame > 0 ? uint32_t(m_currentFrame) : 0;
    ZRImageBitmap* lent;
    ZRImageBitmap* decoded = nullptr;
    if (m_rep->LockBitmapFrame(index, 1.0f, &lent)) {
        if (!ZRImageBitmapCopy(lent, &decoded))
            decoded = nullptr;
        m_rep->UnlockBitmapFrame(index, lent);
    }
    if (decoded == nullptr) {
        ZRErrorReset();
        return nullptr;
    }
    uint16_t width, height;
    GetShownSize(&width, &height);
    if (decoded->width == width && decoded->height == height)
        return decoded;
    ZRImageFrame scaled{};
    const bool ok = ZRImageBitmapScale(decoded, width, height,
                                       m_resizeQuality == 0 ? kZRImageScaleNearest : kZRImageScaleBilinear, &scaled);
    ZRImageBitmapFree(decoded);
    if (!ok) {
        ZRErrorReset();
        return nullptr;
    }
    return scaled.bitmap;
}

void ZRImage::GetShownSize(uint16_t* outWidth, uint16_t* outHeight) const
{
    *outWidth = m_cropResizing ? m_preResizeWidth : GetRect().width;
    *outHeight = m_cropResizing ? m_preResizeHeight : GetRect().height;
}

void ZRImage::SetHotSpot(int32_t x, int32_t y)
{
    uint32_t width = GetRect().width, height = GetRect().height;
    if (m_cropResizing) {
        width = m_preResizeWidth;
        height = m_preResizeHeight;
    } else
        GetContentSize(&width, &height);
    auto clamp = [](int32_t value, uint32_t limit) {
        if (value < 1)
            return int16_t(1);
        return int16_t(uint32_t(value) > limit ? (limit < 1 ? 1 : limit) : uint32_t(value));
    };
    m_xHot = clamp(x, width);
    m_yHot = clamp(y, height);
}

void ZRImage::SetAngle(int32_t degrees)
{
    int64_t value = degrees;
    if (value < 0)
        value = 359 - ((-value - 1) % 360);
    const uint16_t angle = uint16_t(value % 360);
    if (angle == m_angle)
        return;
    // Stored first, so that the rectangle set for the new angle is not refitted to the old one.
    m_angle = angle;
    ApplyAngle(angle);
    SetFlag(angle != 0, kZRImageFlagAngle);
    Redraw();
    NotifyReferrers(false);
}

void ZRImage::SetInkProperty(ZRExecContext& context, uint32_t partId, uint32_t ink)
{
    ZRControl::SetInkProperty(context, partId, ink);
    NotifyReferrers(false);
}

void ZRImage::SetBlendLevelProperty(ZRExecContext& context, uint32_t partId, uint32_t level)
{
    ZRControl::SetBlendLevelProperty(context, partId, level);
    NotifyReferrers(false);
}

void ZRImage::SetCenterRect(const ZRRectangle* rect)
{
    if (rect == nullptr)
        m_centerRect = ZRRectangle{kZRImageNoCenterRect, kZRImageNoCenterRect, 65535, 65535};
    else
        m_centerRect = ZRRectangle{rect->x < 1 ? int16_t(0) : rect->x, rect->y < 1 ? int16_t(0) : rect->y, rect->width,
                                   rect->height};
    NotifyReferrers(false);
    Redraw();
}
