// An image's record in stack files: tag 14, the common record, then the stored data (the file name
// of a file-referring image), the hot spot and the angle when one is stored. The extended block leads
// with the resize quality byte and a header whose type says what follows: 4 the object's own
// colours set aside while a legacy palette travels in its colour table, 8 the centre rectangle.
#include <cstring>

#include "controls/image.h"
#include "foundation/error.h"
#include "foundation/value.h"
#include "foundation/memory.h"
#include "images/image_compressed.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/object_stream.h"
#include "storage/stack_file.h"

namespace {

constexpr uint32_t kVersionUnicode = 7000;
constexpr uint32_t kVersionBlendInk = 2700;
constexpr uint8_t kInkBlend = 29;
constexpr uint32_t kExtendedColors = 4;
constexpr uint32_t kExtendedCenterRect = 8;
constexpr uint32_t kEncodedBits = kZRImageFlagNoPalette | kZRImageFlagCompressionMask;

ZRIOStatus WriteBlock(const uint8_t* bytes, uint32_t length, ZRIOHandle* handle)
{
    ZRIOStatus status = ZRIOWriteUInt32(length, handle);
    if (status == kZRIOStatusNormal && length != 0)
        status = ZRIOWriteBytes(bytes, length, handle);
    return status;
}

// A length and that many bytes into foundation memory (null for 0).
ZRIOStatus ReadBlock(ZRIOHandle* handle, uint8_t** outBytes, uint32_t* outLength)
{
    uint32_t length;
    ZRIOStatus status = ZRIOReadUInt32(&length, handle);
    if (status != kZRIOStatusNormal)
        return status;
    *outLength = length;
    *outBytes = nullptr;
    if (length == 0)
        return kZRIOStatusNormal;
    void* block;
    if (!ZRMemoryAllocate(length, &block)) {
        ZRErrorReset();
        return kZRIOStatusError;
    }
    if ((status = ZRIORead(block, length, handle)) != kZRIOStatusNormal) {
        ZRMemoryDeallocate(block);
        return status;
    }
    *outBytes = static_cast<uint8_t*>(block);
    return kZRIOStatusNormal;
}

}  // namespace

ZRIOStatus ZRImage::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    const ZRImageCompressedBitmap* data = m_kind == kZRImageContentStored ? m_data : nullptr;
    // Run-length planes carry their palette in the object's colour table, which this engine does
    // not keep: they are written only in the palette-free form.
    if (data != nullptr && data->compression == kZRImageCompressionRLE &&
        (data->colorCount != 0 || data->data == nullptr))
        return kZRIOStatusError;
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordImage, handle);
    if (status != kZRIOStatusNormal)
        return status;

    const uint32_t flags = GetFlags();
    SetFlag(data != nullptr && data->compression == kZRImageCompressionRLE &&
                (data->width != GetRect().width || data->height != GetRect().height),
            kZRImageFlagStoredSize);
    if (GetFlag(kZRImageFlagFileReference))
        SetFlag(false, kEncodedBits | kZRImageFlagTransient);
    const bool extended = forceExtended || HasCenterRect() || m_resizeQuality != 0;
    status = ZRControl::Save(handle, part, extended, version);
    const bool storedSize = GetFlag(kZRImageFlagStoredSize);
    SetFlag(false, ~0u);
    SetFlag(true, flags);
    if (status != kZRIOStatusNormal)
        return status;

    if (GetFlag(kZRImageFlagFileReference))
        status = ZRIOWriteString(m_fileName.Get(), handle, version >= kVersionUnicode, 2);
    else if (data != nullptr) {
        if (GetFlag(kZRImageFlagRepeatCount))
            status = ZRIOWriteInt16(m_repeatCount, handle);
        if (status == kZRIOStatusNormal)
            status = WriteBlock(data->data, data->dataSize, handle);
        if (status == kZRIOStatusNormal)
            status = WriteBlock(data->mask, data->maskSize, handle);
        if (status == kZRIOStatusNormal && storedSize) {
            status = ZRIOWriteUInt16(uint16_t(data->width), handle);
            if (status == kZRIOStatusNormal)
                status = ZRIOWriteUInt16(uint16_t(data->height), handle);
        }
    }
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteInt16(m_xHot, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteInt16(m_yHot, handle);
    if (status == kZRIOStatusNormal && GetFlag(kZRImageFlagAngle))
        status = ZRIOWriteUInt16(m_angle, handle);
    return status == kZRIOStatusNormal ? SaveCustomPropertySets(handle, version) : status;
}

ZRIOStatus ZRImage::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    const bool center = HasCenterRect();
    ZRIOStatus status = stream.WriteUInt8(m_resizeQuality);
    if (status == kZRIOStatusNormal)
        status = stream.WriteTag(center ? kExtendedCenterRect : 0, center ? 8 : 0);
    if (status == kZRIOStatusNormal && center) {
        status = stream.WriteUInt16(uint16_t(m_centerRect.x));
        if (status == kZRIOStatusNormal)
            status = stream.WriteUInt16(uint16_t(m_centerRect.y));
        if (status == kZRIOStatusNormal)
            status = stream.WriteUInt16(m_centerRect.width);
        if (status == kZRIOStatusNormal)
            status = stream.WriteUInt16(m_centerRect.height);
    }
    return status == kZRIOStatusNormal ? ZRObject::SaveExtended(stream, part, version) : status;
}

ZRIOStatus ZRImage::Load(ZRIOHandle* handle, uint32_t version)
{
    ZRIOStatus status = ZRControl::Load(handle, version);
    if (status != kZRIOStatusNormal)
        return status;
    if ((GetInk() & 0x80) != 0 && version < kVersionBlendInk) {
        // A level past 100 would make the opacity wrap.
        const uint32_t level = GetInk() & 0x7Fu;
        SetOpacity(uint8_t(100 - (level > 100 ? 100 : level)));
        SetInk(kInkBlend);
    }
    if (GetFlag(kZRImageFlagFileReference)) {
        ZRStringRef name;
        if ((status = ZRIOReadString(&name, handle, version >= kVersionUnicode, 2)) != kZRIOStatusNormal)
            return status;
        // A file that is gone leaves the image empty with its name, as setting the name does.
        SetFileName(name);
        ZRValueRelease(name);
    } else if (GetFlag(kEncodedBits)) {
        ZRImageCompressedBitmap* record;
        if (!ZRImageCompressedBitmapCreate(GetFlags() & kZRImageFlagCompressionMask, &record)) {
            ZRErrorReset();
            return kZRIOStatusError;
        }
        int16_t repeat = -1;
        if (GetFlag(kZRImageFlagRepeatCount))
            status = ZRIOReadInt16(&repeat, handle);
        if (status == kZRIOStatusNormal)
            status = ReadBlock(handle, &record->data, &record->dataSize);
        if (status == kZRIOStatusNormal)
            status = ReadBlock(handle, &record->mask, &record->maskSize);
        uint16_t width = GetRect().width, height = GetRect().height;
        if (status == kZRIOStatusNormal && GetFlag(kZRImageFlagStoredSize) &&
            (status = ZRIOReadUInt16(&width, handle)) == kZRIOStatusNormal)
            status = ZRIOReadUInt16(&height, handle);
        if (status != kZRIOStatusNormal) {
            ZRImageCompressedBitmapFree(record);
            return status;
        }
        record->width = width;
        record->height = height;
        const uint32_t flags = GetFlags();
        if (!SetCompressedBitmap(record)) {
            ZRErrorReset();
            return kZRIOStatusError;
        }
        // The flags as stored stay, whatever the data's header says.
        SetFlag(false, ~0u);
        SetFlag(true, flags);
        m_repeatCount = m_repeatsLeft = repeat;
    }
    // Legacy planes with a palette in the colour table are not read: their colours are not kept.
    if ((status = ZRIOReadInt16(&m_xHot, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadInt16(&m_yHot, handle)) != kZRIOStatusNormal)
        return status;
    if (GetFlag(kZRImageFlagAngle) && (status = ZRIOReadUInt16(&m_angle, handle)) != kZRIOStatusNormal)
        return status;
    return LoadCustomPropertySets(handle, version);
}

ZRIOStatus ZRImage::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    if (length == 0)
        return ZRObject::LoadExtended(stream, version, 0);
    uint8_t quality;
    ZRIOStatus status = stream.ReadUInt8(&quality);
    if (status != kZRIOStatusNormal)
        return status;
    m_resizeQuality = quality > 2 ? 2 : quality;
    if (--length == 0)
        return ZRObject::LoadExtended(stream, version, 0);
    uint32_t type, recordLength, headerSize;
    if ((status = stream.ReadTag(&type, &recordLength, &headerSize)) != kZRIOStatusNormal ||
        (status = stream.Mark()) != kZRIOStatusNormal)
        return status;
    if (uint64_t(headerSize) + recordLength > length)
        return kZRIOStatusError;
    if ((type & kExtendedCenterRect) != 0 && (type & kExtendedColors) == 0) {
        ZRRectangle rect;
        if ((status = stream.ReadInt16(&rect.x)) != kZRIOStatusNormal ||
            (status = stream.ReadInt16(&rect.y)) != kZRIOStatusNormal ||
            (status = stream.ReadUInt16(&rect.width)) != kZRIOStatusNormal ||
            (status = stream.ReadUInt16(&rect.height)) != kZRIOStatusNormal)
            return status;
        m_centerRect = rect;
    }
    // Set-aside colours are skipped with the rest of the header's record.
    if ((status = stream.Skip(recordLength)) != kZRIOStatusNormal)
        return status;
    return ZRObject::LoadExtended(stream, version, length - recordLength - headerSize);
}
