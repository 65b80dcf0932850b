// A group's record in stack files: tag 5, the common record, the label, margins
// and locked bounds its flags announce, its custom property sets, the records
// of its own scrollbars (vertical first) and of its members bottom first, then
// tag 6. A scrolled group writes its members and bounds where they lie unscrolled.
// Nesting is bounded both ways: a file nesting deeper than
// kZRGroupNestingLimit is refused, and a group nested deeper is not written, so
// that what is saved reads back.
#include <new>

#include "controls/group.h"
#include "controls/scrollbar.h"
#include "foundation/string.h"
#include "objects/object_record.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/object_stream.h"
#include "storage/stack_file.h"

namespace {

constexpr uint32_t kVersionUnicode = 7000;

constexpr uint32_t kFlagMarginsSet = 0x80000;
constexpr uint32_t kFlagHasLabel = 0x200000;
constexpr uint32_t kFlagBoundsLocked = 0x2000000;
constexpr uint32_t kPartClipsToRect = 0x1;

// How many group records are being written or read, one inside the other (main
// thread only).
uint32_t g_depth = 0;

class Nesting {
public:
    Nesting() { ++g_depth; }
    ~Nesting() { --g_depth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    bool TooDeep() const { return g_depth > kZRGroupNestingLimit; }
};

// While a group writes its bounds and what it holds, they are moved back by its scroll offsets.
class Unscrolled {
public:
    Unscrolled(int32_t dx, int32_t dy) : m_saved(ZRrecordoffset)
    {
        ZRrecordoffset.x += dx;
        ZRrecordoffset.y += dy;
    }
    ~Unscrolled() { ZRrecordoffset = m_saved; }
    Unscrolled(const Unscrolled&) = delete;
    Unscrolled& operator=(const Unscrolled&) = delete;

private:
    ZRRecordOffset m_saved;
};

bool IsUnicodeText(const ZRObject& object)
{
    return (object.GetFontFlags() & kZRObjectFontUnicode) != 0;
}

}  // namespace

ZRIOStatus ZRGroup::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    Nesting nesting;
    if (nesting.TooDeep())
        return kZRIOStatusError;
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordGroup, handle);
    if (status != kZRIOStatusNormal)
        return status;
    SetFlag(!ZRStringIsEmpty(m_label.Get()), kFlagHasLabel);
    SetFlag(!GetMargins().AreDefault(), kFlagMarginsSet);
    // The flags are written as reading them back gives them, so that saving what was read writes
    // the same bytes: a group inside a group is a card's own, and a background is shared.
    const uint32_t placement = kZRGroupFlagCardGroup | kZRGroupFlagShared;
    const uint32_t kept = GetFlags() & placement;
    ZRObject* parent = GetParent();
    if (parent != nullptr && parent->GetType() == kZRObjectTypeGroup) {
        SetFlag(false, kZRGroupFlagShared);
        SetFlag(true, kZRGroupFlagCardGroup);
    } else if (!GetFlag(kZRGroupFlagCardGroup)) {
        SetFlag(true, kZRGroupFlagShared);
    }
    status = ZRControl::Save(handle, part, forceExtended || m_clipsToRect, version);
    SetFlag(false, placement);
    SetFlag(true, kept);
    if (status != kZRIOStatusNormal)
        return status;
    if (GetFlag(kFlagHasLabel))
        status = version >= kVersionUnicode ? ZRIOWriteString(m_label.Get(), handle, true, 2)
                                            : ZRIOWriteLegacyString(m_label.Get(), handle, IsUnicodeText(*this), 2);
    if (status == kZRIOStatusNormal && GetFlag(kFlagMarginsSet))
        status = SaveMargins(handle);
    const Unscrolled unscrolled(m_hScroll, m_vScroll);
    if (status == kZRIOStatusNormal && GetFlag(kFlagBoundsLocked)) {
        status = ZRIOWriteInt16(ZRRecordOffsetApply(m_boundsRect.x, ZRrecordoffset.x), handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteInt16(ZRRecordOffsetApply(m_boundsRect.y, ZRrecordoffset.y), handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt16(m_boundsRect.width, handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt16(m_boundsRect.height, handle);
    }
    if (status == kZRIOStatusNormal)
        status = SaveCustomPropertySets(handle, version);
    if (status != kZRIOStatusNormal)
        return status;
    for (ZRScrollbar* bar : {m_vScrollbar, m_hScrollbar})
        if (status == kZRIOStatusNormal && bar != nullptr)
            status = bar->Save(handle, part, forceExtended, version);
    if (status != kZRIOStatusNormal)
        return status;
    ZRRingForEach(m_controls, [&](ZRControl* control) {
        return (status = control->Save(handle, part, forceExtended, version)) == kZRIOStatusNormal;
    });
    return status == kZRIOStatusNormal ? ZRIOWriteUInt8(kZRObjectRecordGroupEnd, handle) : status;
}

ZRIOStatus ZRGroup::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    ZRIOStatus status = stream.WriteTag(m_clipsToRect ? kPartClipsToRect : 0, 0);
    return status == kZRIOStatusNormal ? ZRObject::SaveExtended(stream, part, version) : status;
}

ZRIOStatus ZRGroup::Load(ZRIOHandle* handle, uint32_t version)
{
    Nesting nesting;
    if (nesting.TooDeep())
        return kZRIOStatusError;
    ZRIOStatus status = ZRControl::Load(handle, version);
    if (status != kZRIOStatusNormal)
        return status;
    if (!GetFlag(kZRGroupFlagCardGroup))
        SetFlag(true, kZRGroupFlagShared);
    if (GetFontFlags() & kZRObjectFontFromUnicodeEntry)
        SetFontFlags(GetFontFlags() | kZRObjectFontUnicode);
    if (GetFlag(kFlagHasLabel)) {
        ZRStringRef label;
        status = version >= kVersionUnicode ? ZRIOReadString(&label, handle, true, 2)
                                            : ZRIOReadLegacyString(&label, handle, IsUnicodeText(*this), 2);
        if (status != kZRIOStatusNormal)
            return status;
        m_label.Reset(label);
    }
    if (GetFlag(kFlagMarginsSet)) {
        if ((status = LoadMargins(handle)) != kZRIOStatusNormal)
            return status;
        SetFlag(!GetMargins().AreDefault(), kFlagMarginsSet);
    }
    if (GetFlag(kFlagBoundsLocked)) {
        uint16_t width, height;
        if ((status = ZRIOReadInt16(&m_boundsRect.x, handle)) != kZRIOStatusNormal ||
            (status = ZRIOReadInt16(&m_boundsRect.y, handle)) != kZRIOStatusNormal ||
            (status = ZRIOReadUInt16(&width, handle)) != kZRIOStatusNormal ||
            (status = ZRIOReadUInt16(&height, handle)) != kZRIOStatusNormal)
            return status;
        m_boundsRect.width = width;
        m_boundsRect.height = height;
    }
    if ((status = LoadCustomPropertySets(handle, version)) != kZRIOStatusNormal)
        return status;

    for (;;) {
        uint8_t tag;
        if ((status = ZRIOReadUInt8(&tag, handle)) != kZRIOStatusNormal)
            return status;
        if (tag == kZRObjectRecordGroupEnd)
            return kZRIOStatusNormal;
        ZRControl* member = ZRControlCreateForRecord(tag);
        if (member == nullptr) {
            // Members of kinds that have no class yet are refused rather than
            // skipped.
            return ZRControlRecordTag(tag) ? kZRIOStatusError : ZRIOSeekRelative(handle, -1);
        }
        member->SetParent(this);
        if ((status = member->Load(handle, version)) != kZRIOStatusNormal) {
            delete member;
            return status;
        }
        // The scrollbars the flags announce are the group's own, the vertical one first.
        if (tag == kZRObjectRecordScrollbar) {
            ZRScrollbar** slot = GetFlag(kZRGroupFlagVScrollbarShown) && m_vScrollbar == nullptr   ? &m_vScrollbar
                                 : GetFlag(kZRGroupFlagHScrollbarShown) && m_hScrollbar == nullptr ? &m_hScrollbar
                                                                                                   : nullptr;
            if (slot != nullptr) {
                auto* bar = static_cast<ZRScrollbar*>(member);
                bar->SetState(true, kZRObjectStateInternal);
                bar->SetFlag(GetFlag(kZRObjectFlagDisabled), kZRObjectFlagDisabled);
                m_scrollbarWidth = slot == &m_vScrollbar ? bar->GetRect().width : bar->GetRect().height;
                *slot = bar;
                continue;
            }
        }
        if (tag == kZRObjectRecordGroup) {
            // A group inside a group is never a background.
            member->SetFlag(false, kZRGroupFlagShared);
            member->SetFlag(true, kZRGroupFlagCardGroup);
        }
        member->AppendTo(m_controls);
    }
}

ZRIOStatus ZRGroup::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    if (length == 0)
        return kZRIOStatusNormal;
    uint32_t type, recordLength, headerSize;
    ZRIOStatus status = stream.ReadTag(&type, &recordLength, &headerSize);
    if (status == kZRIOStatusNormal)
        status = stream.Mark();
    if (status == kZRIOStatusNormal)
        status = stream.Skip(recordLength);
    if (status != kZRIOStatusNormal)
        return status;
    if (uint64_t(headerSize) + recordLength > length)
        return kZRIOStatusError;
    m_clipsToRect = (type & kPartClipsToRect) != 0;
    return ZRObject::LoadExtended(stream, version, length - headerSize - recordLength);
}
