// A card's record in stack files: tag 4, the common record, the card's custom property sets and
// one object-pointer record (tag 7 and an id) per control the card shows, bottom first. A file
// older than 2700 stores cards opaque with the source-copy ink.
#include "objects/card.h"
#include "objects/object_pointer.h"
#include "objects/stack.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

namespace {

constexpr uint32_t kFlagOpaque = 0x40;
constexpr uint8_t kInkSourceCopy = 3;

}  // namespace

ZRIOStatus ZRCard::Save(ZRIOHandle* handle, uint32_t part, bool force, uint32_t version)
{
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordCard, handle);
    if (status != kZRIOStatusNormal)
        return status;
    // The flag is forced on only while the common record is written. It is put back before the
    // status is looked at, so a failed save restores it too.
    bool opaque = GetFlag(kFlagOpaque);
    if (version < 2700)
        SetFlag(true, kFlagOpaque);
    status = ZRObject::Save(handle, part, force, version);
    if (version < 2700) {
        SetFlag(opaque, kFlagOpaque);
        SetInk(kInkSourceCopy);
    }
    if (status == kZRIOStatusNormal)
        status = SaveCustomPropertySets(handle, version);
    if (status == kZRIOStatusNormal)
        ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
            // The status is kept outside the walk, so the first reference that fails to save both
            // stops it and becomes the result.
            return (status = reference->Save(handle, version)) == kZRIOStatusNormal;
        });
    return status;
}

ZRIOStatus ZRCard::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    return SaveExtendedDefault(stream, part, version);
}

ZRIOStatus ZRCard::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    return LoadExtendedDefault(stream, version, length);
}

ZRIOStatus ZRCard::Load(ZRIOHandle* handle, uint32_t version)
{
    // Reading starts at the common record: the tag byte that Save writes first must already have
    // been consumed.
    ZRIOStatus status = ZRObject::Load(handle, version);
    if (status != kZRIOStatusNormal)
        return status;
    if (version < 2700) {
        SetFlag(true, kFlagOpaque);
        SetInk(kInkSourceCopy);
    }
    ZRRectangle rect = GetRect();
    rect.y = 0;
    // The top is forced to 0 whatever the file holds, through the object's own SetRect.
    ZRObject::SetRect(rect);
    if ((status = LoadCustomPropertySets(handle, version)) != kZRIOStatusNormal)
        return status;
    for (;;) {
        uint8_t tag;
        if ((status = ZRIOReadUInt8(&tag, handle)) != kZRIOStatusNormal)
            return status;
        // No count is stored, so the first byte that is not an object-pointer tag ends the list.
        // It belongs to the next record and is given back by stepping one byte back.
        if (tag != kZRObjectRecordObjectPointer)
            return ZRIOSeekRelative(handle, -1);
        // The reference joins the card with id 0 and gets its contents from the Load below.
        ZRObjectPointer* reference = AppendReference(0);
        if (reference == nullptr)
            return kZRIOStatusError;
        if ((status = reference->Load(handle)) != kZRIOStatusNormal)
            return status;
    }
}
