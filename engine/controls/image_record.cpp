// An image's record in stack files: tag 14, the common record, then the stored data (the file name
// of a file-referring image), the hot spot and the angle when one is stored. The extended block leads
// with the resize quality byte and a header whose type says what follows: 4 the object's own
// colours set aside while a legacy palette travels in its colour table, 8 the centre rectangle.
// Run-length data of up to 8 colours is one plane per palette colour; of more, one block of indices.
#include <cstring>
#include <new>
#include <vector>

#include "controls/image.h"
#include "foundation/error.h"
#include "foundation/value.h"
#include "foundation/memory.h"
#include "images/image_bitmap.h"
#include "images/image_compressed.h"
#include "images/image_rep.h"
#include "objects/object_handle.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/object_stream.h"
#include "storage/stack_file.h"

namespace {

constexpr uint32_t kVersionUnicode = 7000;
constexpr uint32_t kVersionBlendInk = 2700;
constexpr uint8_t kInkBlend = 29;
constexpr uint8_t kInkLegacyBlend = 18;
constexpr uint32_t kExtendedColors = 4;
constexpr uint32_t kExtendedCenterRect = 8;
// With one of these bits set, a record being read has no palette in its colour table and its data
// is one block. With none, the number of palette colours decides between planes and one block.
constexpr uint32_t kEncodedBits = kZRImageFlagNoPalette | kZRImageFlagCompressionMask;
// Serves two limits: the number of colour and of pattern slots an object has, and the largest
// palette stored as one plane per colour.
constexpr uint32_t kColorSlots = 8;

// The colours of the object's slots, their names and its pattern ids, in slot order.
struct SetAsideColors {
    // Bits 0 to 7 name the colour slots in use and bits 8 to 15 the pattern slots. The lists hold
    // no slot numbers, so this mask is what puts their entries back in place.
    uint16_t mask = 0;
    std::vector<ZRColor> colors;
    std::vector<ZRAutoRef<ZRStringRef>> names;
    std::vector<uint32_t> patterns;
};

}  // namespace

// What Save or Load shares with GetRecordColorTable and the extended-data methods. It is a local
// of Save or Load, reached through m_recordState while ZRControl's part of the record runs.
struct ZRImage::RecordState {
    bool loading = false;
    std::vector<ZRColor> palette;
    // Save sets this when the mask is not 0; on reading, LoadExtended sets it once it has read the
    // whole colour part.
    bool hasSetAside = false;
    SetAsideColors setAside;
};

namespace {

ZRColor ColorOf(const ZRImagePaletteEntry& entry)
{
    return {entry.red, entry.green, entry.blue};
}

// A length of 0 is written alone, so bytes may be null then. ReadBlock turns that back into a null
// block.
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
    // The caller owns the block. After the length is read, outBytes is null on each failure, so a
    // half-filled record can still be freed.
    uint32_t length;
    ZRIOStatus status = ZRIOReadUInt32(&length, handle);
    if (status != kZRIOStatusNormal)
        return status;
    *outLength = length;
    *outBytes = nullptr;
    if (length == 0)
        return kZRIOStatusNormal;
    // The length is checked against what the file still holds before anything is allocated.
    if (length > ZRIOGetBytesLeft(handle))
        return kZRIOStatusError;
    void* block;
    if (!ZRMemoryAllocate(length, &block)) {
        // The returned status reports the failure, so the error left pending by the allocation is
        // cleared.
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

// Lends the palette to the common record in place of the object's own colours. Null means no
// palette is travelling: outside Save and Load, when writing an image without a palette, or when
// reading one whose flags rule it out. The flags must therefore be loaded before this is asked
// during a read.
std::vector<ZRColor>* ZRImage::GetRecordColorTable()
{
    if (m_recordState == nullptr)
        return nullptr;
    // A record read without stored data in another form carries its palette in the colour table.
    if (m_recordState->loading && GetFlag(kEncodedBits | kZRImageFlagFileReference))
        return nullptr;
    // A read gets the still empty list to fill; a write gets the list only if Save put colours in
    // it.
    return m_recordState->loading || !m_recordState->palette.empty() ? &m_recordState->palette : nullptr;
}

ZRIOStatus ZRImage::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    // Must come first, since the data pointer and its sizes are picked up right after it.
    FlushEditing();
    const ZRImageCompressedBitmap* data = m_kind == kZRImageContentStored ? m_data : nullptr;
    const bool palette = data != nullptr && data->compression == kZRImageCompressionRLE && data->colorCount != 0;
    // Checked before the tag goes out, so a refused image adds nothing to the file. A palette of 3
    // colours with 2 planes fails here, as the plane loop below would run past the array.
    if (palette && (data->colors == nullptr ||
                    (data->colorCount <= kColorSlots && data->planeCount < data->colorCount) || data->colorCount > 256))
        return kZRIOStatusError;
    RecordState state;
    if (palette) {
        // Everything that can run out of memory here is gathered before the first byte is written.
        try {
            for (uint32_t i = 0; i < data->colorCount; ++i)
                state.palette.push_back(ColorOf(data->colors[i]));
            // The object's own colours and patterns travel in the extended record meanwhile.
            for (uint32_t slot = 0; slot < kColorSlots; ++slot) {
                ZRColor color;
                ZRStringRef name;
                uint32_t imageId;
                if (GetColor(slot, &color, &name)) {
                    state.setAside.colors.push_back(color);
                    // A slot without a name still adds a null entry, so names and colors keep the
                    // same index.
                    state.setAside.names.emplace_back(name != nullptr ? ZRRetain(name) : nullptr);
                }
                if (GetPattern(slot, &imageId))
                    state.setAside.patterns.push_back(imageId);
            }
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
        // Taken from the object itself, in the same slot order as the loop above. Colour slots 0
        // and 2 with pattern slot 1 give 0x0205, two colours and one pattern.
        state.setAside.mask = GetColorMask();
        state.hasSetAside = state.setAside.mask != 0;
    }
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordImage, handle);
    if (status != kZRIOStatusNormal)
        return status;

    // The flags are changed below just for the record being written; this copy puts them back
    // afterwards.
    const uint32_t flags = GetFlags();
    // The reader takes the size from the rectangle unless this flag is set. Data of 200 by 100 in
    // a rectangle of 100 by 50 needs it; data of the rectangle's own size clears it.
    SetFlag(data != nullptr && data->compression == kZRImageCompressionRLE &&
                (data->width != GetRect().width || data->height != GetRect().height),
            kZRImageFlagStoredSize);
    // A file-referring image stores a name and no data, so the bits describing data must not reach
    // the file.
    if (GetFlag(kZRImageFlagFileReference))
        SetFlag(false, kEncodedBits | kZRImageFlagTransient);
    const bool extended = forceExtended || HasCenterRect() || m_resizeQuality != 0 || state.hasSetAside;
    // Files older than blend levels keep an image's level in its ink byte (half is the plain blend).
    const uint8_t ink = GetInk();
    // The level is the opacity turned round, with the top bit as its mark. Opacity 70 gives level
    // 30 and ink 0x9E; opacity 50 gives level 50 and the plain ink 18. Load undoes the marked
    // form.
    if (version < kVersionBlendInk && ink == kInkBlend) {
        const uint32_t level = 100 - (GetOpacity() > 100 ? 100 : GetOpacity());
        SetInk(level == 50 ? kInkLegacyBlend : uint8_t(0x80 | level));
    }
    // The state is a local, so the pointer is set just around the call and cleared before any
    // return.
    m_recordState = &state;
    status = ZRControl::Save(handle, part, extended, version);
    m_recordState = nullptr;
    // Ink and flags are put back before the status is looked at, so a failed write leaves the
    // object as it was.
    SetInk(ink);
    // Read before the flags are restored, because the restored flags may lack the bit that the
    // file now carries.
    const bool storedSize = GetFlag(kZRImageFlagStoredSize);
    // Clearing all bits first removes those set for the record; setting the old ones alone would
    // leave them on.
    SetFlag(false, ~0u);
    SetFlag(true, flags);
    if (status != kZRIOStatusNormal)
        return status;

    if (GetFlag(kZRImageFlagFileReference))
        status = ZRIOWriteString(m_fileName.Get(), handle, version >= kVersionUnicode, 2);
    else if (data != nullptr) {
        if (palette && data->colorCount <= kColorSlots) {
            // A missing plane is written as length 0, which keeps the later planes in their
            // colour's position. No repeat count is written in this form, and Load expects none.
            for (uint32_t i = 0; status == kZRIOStatusNormal && i < data->colorCount; ++i)
                status = WriteBlock(data->planes[i], data->planes[i] != nullptr ? data->planeSizes[i] : 0, handle);
        } else {
            if (GetFlag(kZRImageFlagRepeatCount))
                status = ZRIOWriteInt16(m_repeatCount, handle);
            if (status == kZRIOStatusNormal)
                status = WriteBlock(data->data, data->dataSize, handle);
        }
        if (status == kZRIOStatusNormal)
            status = WriteBlock(data->mask, data->maskSize, handle);
        if (status == kZRIOStatusNormal && storedSize) {
            status = ZRIOWriteUInt16(uint16_t(data->width), handle);
            if (status == kZRIOStatusNormal)
                status = ZRIOWriteUInt16(uint16_t(data->height), handle);
        }
    }
    // The hot spot follows in each case, even for an image with neither a file name nor data.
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
    const SetAsideColors* aside =
        m_recordState != nullptr && m_recordState->hasSetAside ? &m_recordState->setAside : nullptr;
    const bool unicode = version >= kVersionUnicode;
    // The length must equal the bytes written after the tag, since the reader finds the next data
    // by it. Two colours and one pattern take 4 + 12 + 2 + 4 = 22 bytes plus the two names, and a
    // centre rectangle adds 8. The quality byte stands before the tag and is not counted.
    uint32_t length = center ? 8 : 0;
    if (aside != nullptr) {
        length += 4 + 6 * uint32_t(aside->colors.size()) + 2 + 4 * uint32_t(aside->patterns.size());
        for (const ZRAutoRef<ZRStringRef>& name : aside->names)
            length += ZRObjectStreamMeasureString(&stream, name ? name.Get() : kZREmptyString, unicode);
    }
    ZRIOStatus status = stream.WriteUInt8(m_resizeQuality);
    // Both bits may be set together, giving type 12; the colours then come before the rectangle,
    // the order LoadExtended reads them in. With neither, the type and length are 0.
    if (status == kZRIOStatusNormal)
        status = stream.WriteTag((center ? kExtendedCenterRect : 0) | (aside != nullptr ? kExtendedColors : 0), length);
    if (status == kZRIOStatusNormal && aside != nullptr) {
        status = stream.WriteUInt16(uint16_t(aside->colors.size()));
        if (status == kZRIOStatusNormal)
            status = stream.WriteUInt16(aside->mask);
        for (const ZRColor& color : aside->colors)
            if (status == kZRIOStatusNormal)
                status = stream.WriteColor(color);
        for (const ZRAutoRef<ZRStringRef>& name : aside->names)
            if (status == kZRIOStatusNormal)
                status = stream.WriteString(name ? name.Get() : kZREmptyString, unicode);
        if (status == kZRIOStatusNormal)
            status = stream.WriteUInt16(uint16_t(aside->patterns.size()));
        for (uint32_t imageId : aside->patterns)
            if (status == kZRIOStatusNormal)
                status = stream.WriteUInt32(imageId);
    }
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

namespace {

// The planes of a palette of count colours (up to 8): one length and its bytes each.
ZRIOStatus ReadPlanes(ZRIOHandle* handle, uint32_t count, ZRImageCompressedBitmap* record)
{
    // Load calls this with a count of 1 to 8. Each array is hung on the record as soon as it
    // exists, so that Load frees what was made when a later step fails.
    void* planes;
    void* sizes;
    if (!ZRMemoryNew(count * sizeof(uint8_t*), &planes)) {
        ZRErrorReset();
        return kZRIOStatusError;
    }
    record->planes = static_cast<uint8_t**>(planes);
    record->planeCount = count;
    if (!ZRMemoryNew(count * sizeof(uint32_t), &sizes)) {
        ZRErrorReset();
        return kZRIOStatusError;
    }
    record->planeSizes = static_cast<uint32_t*>(sizes);
    ZRIOStatus status = kZRIOStatusNormal;
    for (uint32_t i = 0; status == kZRIOStatusNormal && i < count; ++i)
        status = ReadBlock(handle, &record->planes[i], &record->planeSizes[i]);
    return status;
}

// Reads under way that hold back URL fetches, and the images waiting for theirs.
uint32_t s_fetchDeferrals = 0;
// Handles rather than pointers, because an image may be deleted before its fetch comes round.
std::vector<ZRObjectHandle> s_deferredFetches;

}  // namespace

// Deferrals nest: each one adds to the count, and the fetches run when the last one ends.
ZRImageFetchDeferral::ZRImageFetchDeferral()
{
    ++s_fetchDeferrals;
}

ZRImageFetchDeferral::~ZRImageFetchDeferral()
{
    if (--s_fetchDeferrals != 0)
        return;
    // A fetch may read stacks itself, which hold back their own.
    std::vector<ZRObjectHandle> waiting;
    // The list is emptied before the first fetch. A fetch that creates a deferral of its own would
    // otherwise start over the same images when that one ends.
    waiting.swap(s_deferredFetches);
    for (const ZRObjectHandle& image : waiting)
        if (image.IsValid())
            static_cast<ZRImage*>(image.Get())->FetchDeferred();
}

void ZRImage::LoadFileName(ZRStringRef name)
{
    if (s_fetchDeferrals == 0 || !ZRImageRepFileNameIsURL(name)) {
        // A file that is gone leaves the image empty with its name, as setting the name does.
        SetFileName(name);
        return;
    }
    ClearContents();
    // The image takes a reference of its own, as Load releases the one it read with.
    m_fileName.Reset(ZRRetain(name));
    SetFlag(true, kZRImageFlagFileReference);
    m_fetchDeferred = true;
    s_deferredFetches.emplace_back(this);
}

void ZRImage::FetchDeferred()
{
    // An image whose fetch is no longer marked as waiting is passed over, even if its handle is
    // still in the list.
    if (!m_fetchDeferred)
        return;
    // SetFileName is given the string m_fileName holds. The extra reference keeps it alive should
    // the member be replaced during the call.
    const ZRAutoRef<ZRStringRef> name = ZRAutoRetain(m_fileName.Get());
    SetFileName(name.Get());
}

// Starts after the tag Save wrote, which the caller must already have read. The reads below have
// to mirror Save's order and conditions exactly, since most fields carry no mark of their own.
ZRIOStatus ZRImage::Load(ZRIOHandle* handle, uint32_t version)
{
    RecordState state;
    state.loading = true;
    // During this call the colour table can fill state.palette and LoadExtended can fill
    // state.setAside; both are used below, after the pointer is cleared.
    m_recordState = &state;
    ZRIOStatus status = ZRControl::Load(handle, version);
    m_recordState = nullptr;
    if (status != kZRIOStatusNormal)
        return status;
    if ((GetInk() & 0x80) != 0 && version < kVersionBlendInk) {
        // A level past 100 would make the opacity wrap.
        const uint32_t level = GetInk() & 0x7Fu;
        // Ink 0x9E holds level 30 and gives opacity 70. Ink 0xFF holds 127, which is cut to 100
        // and gives 0; uncut, it would come out as 229.
        SetOpacity(uint8_t(100 - (level > 100 ? 100 : level)));
        SetInk(kInkBlend);
    }
    const uint32_t colorCount = uint32_t(state.palette.size());
    if (GetFlag(kZRImageFlagFileReference)) {
        ZRStringRef name;
        if ((status = ZRIOReadString(&name, handle, version >= kVersionUnicode, 2)) != kZRIOStatusNormal)
            return status;
        LoadFileName(name);
        ZRValueRelease(name);
    } else if (GetFlag(kEncodedBits) || colorCount != 0) {
        ZRImageCompressedBitmap* record;
        if (!ZRImageCompressedBitmapCreate(GetFlags() & kZRImageFlagCompressionMask, &record)) {
            ZRErrorReset();
            return kZRIOStatusError;
        }
        // The value -1 stays when the record has no repeat count, as with planes, and is then
        // stored in the image.
        int16_t repeat = -1;
        // The same choice as in Save: 9 colours or an encoded bit mean one block, 1 to 8 colours
        // without such a bit mean planes.
        if (colorCount > kColorSlots || GetFlag(kEncodedBits)) {
            if (GetFlag(kZRImageFlagRepeatCount))
                status = ZRIOReadInt16(&repeat, handle);
            if (status == kZRIOStatusNormal)
                status = ReadBlock(handle, &record->data, &record->dataSize);
        } else
            status = ReadPlanes(handle, colorCount, record);
        if (status == kZRIOStatusNormal && record->compression == kZRImageCompressionRLE && colorCount != 0 &&
            !GetFlag(kZRImageFlagNoPalette)) {
            void* colors;
            if (!ZRMemoryAllocate(colorCount * sizeof(ZRImagePaletteEntry), &colors)) {
                ZRErrorReset();
                status = kZRIOStatusError;
            } else {
                record->colors = static_cast<ZRImagePaletteEntry*>(colors);
                for (uint32_t i = 0; i < colorCount; ++i)
                    record->colors[i] = {state.palette[i].red, state.palette[i].green, state.palette[i].blue};
                // Set after the array is filled, so the count does not promise entries that are
                // not there.
                record->colorCount = colorCount;
            }
        }
        if (status == kZRIOStatusNormal)
            status = ReadBlock(handle, &record->mask, &record->maskSize);
        // The rectangle gives the size unless the record stores one, the counterpart of the flag
        // Save sets.
        uint16_t width = GetRect().width, height = GetRect().height;
        if (status == kZRIOStatusNormal && GetFlag(kZRImageFlagStoredSize) &&
            (status = ZRIOReadUInt16(&width, handle)) == kZRIOStatusNormal)
            status = ZRIOReadUInt16(&height, handle);
        if (status != kZRIOStatusNormal) {
            // Until SetCompressedBitmap is called the record belongs to this method, so each
            // failed read above ends here.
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
    if ((status = ZRIOReadInt16(&m_xHot, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadInt16(&m_yHot, handle)) != kZRIOStatusNormal)
        return status;
    if (GetFlag(kZRImageFlagAngle) && (status = ZRIOReadUInt16(&m_angle, handle)) != kZRIOStatusNormal)
        return status;
    // The colours set aside while the palette travelled become the object's own again.
    if (state.hasSetAside) {
        // next moves on at set bits alone. With mask 0x0205, the first colour goes to slot 0, the
        // second to slot 2. The size check covers a mask that names more slots than the file gave
        // colours.
        for (uint32_t slot = 0, next = 0; slot < kColorSlots; ++slot)
            if ((state.setAside.mask & (1u << slot)) && next < state.setAside.colors.size()) {
                SetColor(slot, state.setAside.colors[next], state.setAside.names[next].Get());
                ++next;
            }
        // Patterns use the upper byte of the mask: in 0x0205, bit 9 sends the first pattern to
        // slot 1.
        for (uint32_t slot = 0, next = 0; slot < kColorSlots; ++slot)
            if ((state.setAside.mask & (0x100u << slot)) && next < state.setAside.patterns.size())
                SetPattern(slot, state.setAside.patterns[next++]);
    }
    return LoadCustomPropertySets(handle, version);
}

// length is what remains of the extended data. Each part read here is taken off it, and ZRObject
// gets the rest.
ZRIOStatus ZRImage::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    if (length == 0)
        return ZRObject::LoadExtended(stream, version, 0);
    uint8_t quality;
    ZRIOStatus status = stream.ReadUInt8(&quality);
    if (status != kZRIOStatusNormal)
        return status;
    // Values above 2 from the file are brought down to 2.
    m_resizeQuality = quality > 2 ? 2 : quality;
    if (--length == 0)
        return ZRObject::LoadExtended(stream, version, 0);
    // The mark is set after the tag, so the Skip at the end counts from the record's first byte,
    // however much of it the branches below have read.
    uint32_t type, recordLength, headerSize;
    if ((status = stream.ReadTag(&type, &recordLength, &headerSize)) != kZRIOStatusNormal ||
        (status = stream.Mark()) != kZRIOStatusNormal)
        return status;
    // Added in 64 bits, so a huge recordLength cannot wrap round and pass. The check also keeps
    // the subtraction at the end from going below 0.
    if (uint64_t(headerSize) + recordLength > length)
        return kZRIOStatusError;
    if ((type & kExtendedColors) != 0) {
        SetAsideColors aside;
        uint16_t count, patterns;
        if ((status = stream.ReadUInt16(&count)) != kZRIOStatusNormal ||
            (status = stream.ReadUInt16(&aside.mask)) != kZRIOStatusNormal)
            return status;
        // Each colour takes 6 bytes: a count the record cannot hold is damage.
        if (uint64_t(count) * 6 > recordLength || count > kColorSlots)
            return kZRIOStatusError;
        try {
            aside.colors.resize(count);
            aside.names.resize(count);
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
        for (uint16_t i = 0; i < count; ++i)
            if ((status = stream.ReadColor(&aside.colors[i])) != kZRIOStatusNormal)
                return status;
        for (uint16_t i = 0; i < count; ++i) {
            if ((status = stream.ReadString(aside.names[i].Out(), version >= kVersionUnicode)) != kZRIOStatusNormal)
                return status;
            // SaveExtended writes a missing name as an empty string, so an empty one becomes null
            // again.
            if (ZRStringIsEmpty(aside.names[i].Get()))
                aside.names[i].Reset();
        }
        if ((status = stream.ReadUInt16(&patterns)) != kZRIOStatusNormal)
            return status;
        if (patterns > kColorSlots)
            return kZRIOStatusError;
        for (uint16_t i = 0; i < patterns; ++i) {
            uint32_t imageId;
            if ((status = stream.ReadUInt32(&imageId)) != kZRIOStatusNormal)
                return status;
            aside.patterns.push_back(imageId);
        }
        // Handed over once the whole part has been read. Without a Load under way there is nowhere
        // to keep the colours, and they are dropped after being read.
        if (m_recordState != nullptr) {
            m_recordState->setAside = std::move(aside);
            m_recordState->hasSetAside = true;
        }
    }
    if ((type & kExtendedCenterRect) != 0) {
        // Read into a local, so a failure halfway leaves m_centerRect unchanged.
        ZRRectangle rect;
        if ((status = stream.ReadInt16(&rect.x)) != kZRIOStatusNormal ||
            (status = stream.ReadInt16(&rect.y)) != kZRIOStatusNormal ||
            (status = stream.ReadUInt16(&rect.width)) != kZRIOStatusNormal ||
            (status = stream.ReadUInt16(&rect.height)) != kZRIOStatusNormal)
            return status;
        m_centerRect = rect;
    }
    // Passes over whatever the record holds beyond the parts known here, including a record with
    // neither type bit.
    if ((status = stream.Skip(recordLength)) != kZRIOStatusNormal)
        return status;
    // With 40 bytes at the start, a header of 4 and a record of 22, the base class gets 39 - 22 -
    // 4 = 13.
    return ZRObject::LoadExtended(stream, version, length - recordLength - headerSize);
}
