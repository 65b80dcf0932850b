// A field's record in stack files: tag 10, the common record, five margins
// (left, right, top, bottom, first indent), the tab stops when flag 26 says the
// field has its own, its custom property sets, then its text records (tag 11)
// and its own scrollbars (tag 15, the vertical one first).
#include <new>

#include "controls/field.h"
#include "controls/scrollbar.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/object_stream.h"
#include "storage/stack_file.h"

namespace {

// The bound is inclusive: Load shrinks the rectangle of a file at version 2000 or lower and keeps
// that of a file at 2001 or higher as it was read.
constexpr uint32_t kVersionOldGeometry = 2000;

// These bits are part of the file format. Load tests several of them straight after
// ZRControl::Load to learn which parts follow, so giving a bit another value breaks the reading of
// existing files.
constexpr uint32_t kFlagVGrid = 0x1;
constexpr uint32_t kFlagTraversalOn = 0x2000;
constexpr uint32_t kFlagDontWrap = 0x10000;
constexpr uint32_t kFlagSharedText = 0x100000;
constexpr uint32_t kFlagListBehavior = 0x200000;
constexpr uint32_t kFlagHScrollbar = 0x400000;
constexpr uint32_t kFlagVScrollbar = 0x800000;
constexpr uint32_t kFlagTabStops = 0x4000000;

// Bits of the extended sub-record's type.
constexpr uint32_t kPartTextDirection = 0x1;
// The parts carry no tags of their own, so SaveExtended and LoadExtended must handle them in the
// same order, from the lowest bit to the highest.
constexpr uint32_t kPartTabAligns = 0x2;
constexpr uint32_t kPartKeyboardType = 0x4;
constexpr uint32_t kPartReturnKeyType = 0x8;

// Taken off on each of the four sides, so a width or height loses twice this much.
constexpr int16_t kFocusBorder = 2;

}  // namespace

// Each step runs only if the one before it succeeded, and the first failure is returned with the
// record half written. The order must match Load, which finds the parts by position until the
// tagged records begin.
ZRIOStatus ZRField::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordField, handle);
    if (status != kZRIOStatusNormal)
        return status;
    // The flag is brought in line with the vector before ZRControl::Save runs, because Load
    // decides from the flag alone whether a tab stop count follows the first indent.
    SetFlag(!m_tabStops.empty(), kFlagTabStops);
    // The extended part is asked for as soon as one of its four values differs from its default:
    // -1 for the direction, an empty list, or 0. These are the same tests that SaveExtended uses
    // to pick its parts.
    bool extended =
        forceExtended || m_textDirection != -1 || !m_tabAligns.empty() || m_keyboardType != 0 || m_returnKeyType != 0;
    if ((status = ZRControl::Save(handle, part, extended, version)) != kZRIOStatusNormal ||
        (status = SaveMargins(handle)) != kZRIOStatusNormal ||
        (status = ZRIOWriteInt16(m_firstIndent, handle)) != kZRIOStatusNormal)
        return status;
    if (GetFlag(kFlagTabStops)) {
        // The count is a 16-bit number in the file.
        if (m_tabStops.size() > UINT16_MAX)
            return kZRIOStatusError;
        status = ZRIOWriteUInt16(uint16_t(m_tabStops.size()), handle);
        for (size_t i = 0; i < m_tabStops.size() && status == kZRIOStatusNormal; ++i)
            status = ZRIOWriteUInt16(m_tabStops[i], handle);
    }
    if (status == kZRIOStatusNormal)
        status = SaveCustomPropertySets(handle, version);
    if (status != kZRIOStatusNormal)
        return status;

    // With shared text a single record is written, the one with id 0, whatever part is being
    // saved. Otherwise each record is handed the part and the first failure ends the loop.
    if (GetFlag(kFlagSharedText)) {
        for (ZRCardData& data : m_cardData)
            if (data.GetId() == 0) {
                status = data.Save(handle, 0, this, version);
                break;
            }
    } else {
        for (ZRCardData& data : m_cardData)
            if ((status = data.Save(handle, part, this, version)) != kZRIOStatusNormal)
                break;
    }
    // Both bars are written with the same tag, so their order is what tells them apart: Load gives
    // the first one to the vertical slot when the flags announce both.
    for (ZRScrollbar* bar : {m_vScrollbar, m_hScrollbar})
        if (status == kZRIOStatusNormal && bar != nullptr)
            status = bar->Save(handle, part, forceExtended, version);
    return status;
}

ZRIOStatus ZRField::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    // One byte an alignment, after a 16-bit count.
    if (m_tabAligns.size() > UINT16_MAX)
        return kZRIOStatusError;
    // The length goes out before the data, so each addition here must equal the bytes written
    // below. A direction with three tab alignments gives type 0x3 and length 1 + 2 + 3 = 6.
    uint32_t type = 0, length = 0;
    if (m_textDirection != -1)
        type |= kPartTextDirection, length += 1;
    if (!m_tabAligns.empty())
        type |= kPartTabAligns, length += 2 + uint32_t(m_tabAligns.size());
    if (m_keyboardType != 0)
        type |= kPartKeyboardType, length += 1;
    if (m_returnKeyType != 0)
        type |= kPartReturnKeyType, length += 1;
    ZRIOStatus status = stream.WriteTag(type, length);
    if (status == kZRIOStatusNormal && (type & kPartTextDirection))
        status = stream.WriteUInt8(uint8_t(m_textDirection));
    if (status == kZRIOStatusNormal && (type & kPartTabAligns)) {
        status = stream.WriteUInt16(uint16_t(m_tabAligns.size()));
        for (size_t i = 0; i < m_tabAligns.size() && status == kZRIOStatusNormal; ++i)
            status = stream.WriteUInt8(uint8_t(m_tabAligns[i]));
    }
    if (status == kZRIOStatusNormal && (type & kPartKeyboardType))
        status = stream.WriteUInt8(m_keyboardType);
    if (status == kZRIOStatusNormal && (type & kPartReturnKeyType))
        status = stream.WriteUInt8(m_returnKeyType);
    // The field's part comes first and the base class's part after it; LoadExtended passes what
    // remains of the length on in the same way.
    return status == kZRIOStatusNormal ? ZRObject::SaveExtended(stream, part, version) : status;
}

ZRIOStatus ZRField::Load(ZRIOHandle* handle, uint32_t version)
{
    ZRIOStatus status = ZRControl::Load(handle, version);
    if (status != kZRIOStatusNormal || (status = LoadMargins(handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadInt16(&m_firstIndent, handle)) != kZRIOStatusNormal)
        return status;
    // The flag has just been read by ZRControl::Load. Without it no count is in the file, and
    // reading one would take bytes of the next part.
    if (GetFlag(kFlagTabStops)) {
        uint16_t count;
        if ((status = ZRIOReadUInt16(&count, handle)) != kZRIOStatusNormal)
            return status;
        // Each stop takes two bytes: a count the file cannot hold is damage.
        if (uint64_t(count) * 2 > ZRIOGetBytesLeft(handle))
            return kZRIOStatusError;
        // A failed allocation is turned into a status here, so callers see it in the same way as a
        // read error.
        try {
            m_tabStops.assign(count, 0);
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
        for (uint16_t& stop : m_tabStops)
            if ((status = ZRIOReadUInt16(&stop, handle)) != kZRIOStatusNormal)
                return status;
    }
    if (version <= kVersionOldGeometry) {
        // Old files kept the focus border inside the rectangle.
        ZRRectangle rect = GetRect();
        // With a border of 2, a rectangle at 10,10 sized 100 by 20 becomes one at 12,12 sized 96
        // by 16. A side of 4 or less becomes 0, since the subtraction would otherwise wrap around
        // in the unsigned type.
        rect.x = int16_t(rect.x + kFocusBorder);
        rect.y = int16_t(rect.y + kFocusBorder);
        rect.width = uint16_t(rect.width > 2 * kFocusBorder ? rect.width - 2 * kFocusBorder : 0);
        rect.height = uint16_t(rect.height > 2 * kFocusBorder ? rect.height - 2 * kFocusBorder : 0);
        // The qualified call runs the base version directly, so no override of SetRect is entered
        // while the field is still half loaded.
        ZRObject::SetRect(rect);
        if (GetFlag(kFlagListBehavior))
            SetFlag(true, kFlagTraversalOn);
    }
    // Done for files of every version: a field with the vertical grid flag ends up with wrapping
    // off, whatever the file said.
    if (GetFlag(kFlagVGrid))
        SetFlag(true, kFlagDontWrap);
    if ((status = LoadCustomPropertySets(handle, version)) != kZRIOStatusNormal)
        return status;

    // No count of the records is stored. The loop ends at the first tag that is not the field's,
    // or at an error, and running out of data while reading a tag counts as an error too.
    for (;;) {
        uint8_t tag;
        if ((status = ZRIOReadUInt8(&tag, handle)) != kZRIOStatusNormal)
            return status;
        if (tag == kZRObjectRecordFieldCardData) {
            ZRCardData data;
            if ((status = data.Load(handle, this, version)) != kZRIOStatusNormal)
                return status;
            try {
                m_cardData.push_back(std::move(data));
            } catch (const std::bad_alloc&) {
                return kZRIOStatusError;
            }
            continue;
        }
        // A scrollbar the field's flags announce and it has not read yet is its own;
        // any other ends the field.
        ZRScrollbar** slot = nullptr;
        if (tag == kZRObjectRecordScrollbar) {
            if (GetFlag(kFlagVScrollbar) && m_vScrollbar == nullptr)
                slot = &m_vScrollbar;
            else if (GetFlag(kFlagHScrollbar) && m_hScrollbar == nullptr)
                slot = &m_hScrollbar;
        }
        // The tag belongs to whatever follows the field, so the one byte is given back for the
        // caller to read again.
        if (slot == nullptr)
            return ZRIOSeekRelative(handle, -1);
        auto* bar = new (std::nothrow) ZRScrollbar();
        if (bar == nullptr)
            return kZRIOStatusError;
        bar->SetParent(this);
        // The bar is put in its slot only after it has loaded, so a failed one is deleted here and
        // the field never points to it.
        if ((status = bar->Load(handle, version)) != kZRIOStatusNormal) {
            delete bar;
            return status;
        }
        // The bar takes over the field's disabled state, replacing the one from its own record.
        bar->SetFlag(GetFlag(kZRObjectFlagDisabled), kZRObjectFlagDisabled);
        bar->SetState(true, kZRObjectStateInternal);
        *slot = bar;
        // The thickness is the width of a vertical bar or the height of a horizontal one. When
        // both are read, the later bar's value stays.
        m_scrollbarWidth = slot == &m_vScrollbar ? bar->GetRect().width : bar->GetRect().height;
    }
}

ZRIOStatus ZRField::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    if (length == 0)
        return kZRIOStatusNormal;
    uint32_t type, recordLength, headerSize;
    ZRIOStatus status = stream.ReadTag(&type, &recordLength, &headerSize);
    if (status == kZRIOStatusNormal)
        status = stream.Mark();
    if (status != kZRIOStatusNormal)
        return status;
    // The sum is made in 64 bits so that a huge recordLength cannot wrap past the check. It also
    // keeps the subtraction in the last line from going below zero.
    if (uint64_t(headerSize) + recordLength > length)
        return kZRIOStatusError;
    if (type & kPartTextDirection) {
        uint8_t direction;
        if ((status = stream.ReadUInt8(&direction)) != kZRIOStatusNormal)
            return status;
        m_textDirection = direction;
    }
    if (type & kPartTabAligns) {
        uint16_t count;
        if ((status = stream.ReadUInt16(&count)) != kZRIOStatusNormal)
            return status;
        // Each alignment takes one byte, so a count above the record's whole length cannot be
        // right and is refused before memory is reserved for it.
        if (count > recordLength)
            return kZRIOStatusError;
        std::vector<uint32_t> aligns;
        try {
            aligns.reserve(count);
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
        for (uint16_t i = 0; i < count; ++i) {
            int8_t align;
            if ((status = stream.ReadInt8(&align)) != kZRIOStatusNormal)
                return status;
            // The byte is widened with its sign: 0xFF is read as -1 and stored as 0xFFFFFFFF.
            // SaveExtended writes the low byte back, which is 0xFF again.
            aligns.push_back(uint32_t(int32_t(align)));
        }
        // The list is built aside and moved in at the end, so a failed read leaves the field's
        // earlier alignments in place.
        m_tabAligns = std::move(aligns);
    }
    // Both types are one byte, read in the order they were written, and the low four bits are
    // kept: 0x13 becomes 3.
    for (auto [part, slot] : {std::pair{kPartKeyboardType, &m_keyboardType}, {kPartReturnKeyType, &m_returnKeyType}}) {
        if (!(type & part))
            continue;
        uint8_t value;
        if ((status = stream.ReadUInt8(&value)) != kZRIOStatusNormal)
            return status;
        *slot = value & 0xF;
    }
    // The whole record length is given, not what is left of it, which goes with the Mark made
    // right after the tag. Parts with bits unknown to this code are passed over in this way.
    if ((status = stream.Skip(recordLength)) != kZRIOStatusNormal)
        return status;
    return ZRObject::LoadExtended(stream, version, length - headerSize - recordLength);
}
