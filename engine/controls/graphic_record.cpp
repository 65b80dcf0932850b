// A graphic's record in stack files: tag 18, the common record, angle and line size, the fields
// of its style (corner radius, markers and points, arc angles or sides), the dash pattern, the
// label and the custom property sets. The extended block carries, behind one header, the miter
// limit, the fill and stroke gradients and the margins, each only when it differs from the
// default. Point counts are unsigned 16-bit: a list is never read as longer or shorter than its
// count says, and never past the bytes there are.
#include <cstring>
#include <new>

#include "controls/graphic.h"
#include "foundation/string.h"
#include "objects/object_record.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/object_stream.h"
#include "storage/stack_file.h"

namespace {

// These limits are compared with the file version being written or read. From 7000 on the label
// goes through ZRIOWriteString and ZRIOReadString, below 2700 the antialiased flag is dropped, and
// up to 1400 the stored arrow size is replaced after reading. Save and Load must test the same
// limit for the label, or one writes a form the other misreads.
constexpr uint32_t kVersionUnicode = 7000;
constexpr uint32_t kVersionAntialiased = 2700;
constexpr uint32_t kVersionArrowSize = 1400;

// The fields follow the header in rising bit order with no tags of their own, so a new field needs
// its own bit and the same place in both SaveExtended and LoadExtended.
constexpr uint32_t kExtendedMiter = 1;
constexpr uint32_t kExtendedFill = 2;
constexpr uint32_t kExtendedStroke = 4;
constexpr uint32_t kExtendedMargins = 8;
// Held in x, this value marks a gap; shifting it by the record offset would turn it into an
// ordinary coordinate.
constexpr int16_t kGapMarker = -32768;

// Card points move with the record offset, gap markers and the markers' relative points do not.
ZRIOStatus WritePoints(const std::vector<ZRPoint>& points, ZRIOHandle* handle, bool onCard)
{
    // The count keeps its bits through the signed write: 40000 goes out as -25536, and ReadPoints
    // takes the same two bytes back as 40000.
    ZRIOStatus status = ZRIOWriteInt16(int16_t(uint16_t(points.size())), handle);
    // Each point is a copy, so the offset reaches the file and not the graphic's own list. After a
    // failed write the loop writes nothing more and the first error is returned.
    for (ZRPoint point : points) {
        if (onCard && point.x != kGapMarker)
            point =
                ZRPoint{ZRRecordOffsetApply(point.x, ZRrecordoffset.x), ZRRecordOffsetApply(point.y, ZRrecordoffset.y)};
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteInt16(point.x, handle);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteInt16(point.y, handle);
    }
    return status;
}

// Fills a local list and swaps it in at the end, so a short read or a failed allocation leaves the
// caller's points as they were. A count of 0 succeeds and empties the list.
ZRIOStatus ReadPoints(std::vector<ZRPoint>& points, ZRIOHandle* handle)
{
    uint16_t count;
    ZRIOStatus status = ZRIOReadUInt16(&count, handle);
    if (status != kZRIOStatusNormal)
        return status;
    std::vector<ZRPoint> read;
    for (uint32_t i = 0; i < count; ++i) {
        ZRPoint point;
        if ((status = ZRIOReadInt16(&point.x, handle)) != kZRIOStatusNormal ||
            (status = ZRIOReadInt16(&point.y, handle)) != kZRIOStatusNormal)
            return status;
        try {
            // Growing point by point ties memory to what was really read: a count of 65535 with
            // bytes for ten points fails at the eleventh read, with no large allocation made up
            // front.
            read.push_back(point);
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
    }
    points.swap(read);
    return kZRIOStatusNormal;
}

bool MarginsAreDefault(const ZRControlMargins& margins)
{
    return margins.AreDefault();
}

}  // namespace

// The label flags are settled first, because Load decides from them whether a label follows and
// how a legacy one is encoded. The order of the writes is the format itself: Load reads the same
// sequence.
ZRIOStatus ZRGraphic::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    const bool hasLabel = !ZRStringIsEmpty(m_label.Get());
    SetFlag(hasLabel, kZRGraphicFlagHasLabel);
    MarkUnicodeLabel();
    const bool unicodeLabel = (GetFontFlags() & kZRObjectFontUnicode) != 0;

    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordGraphic, handle);
    if (status != kZRIOStatusNormal)
        return status;
    // These tests must match those in SaveExtended. A field added there but not here would be lost
    // whenever it is the only one that differs from its default.
    const bool extended = forceExtended || m_fillGradient != nullptr || m_strokeGradient != nullptr ||
                          m_miterLimit != kZRGraphicDefaultMiterLimit || !MarginsAreDefault(GetMargins());
    // The flag is cleared just for the write and put back before the status is examined, so a
    // failed save leaves it as it was too.
    const bool antialiased = GetFlag(kZRGraphicFlagAntialiased);
    if (version < kVersionAntialiased)
        SetFlag(false, kZRGraphicFlagAntialiased);
    status = ZRControl::Save(handle, part, extended, version);
    SetFlag(antialiased, kZRGraphicFlagAntialiased);
    if (status != kZRIOStatusNormal)
        return status;

    // Does nothing once a write has failed, so the plain fields below need no checks of their own.
    auto int16 = [&](uint16_t value) {
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteInt16(int16_t(value), handle);
    };
    int16(m_angle);
    int16(m_lineSize);
    switch (GetStyle()) {
    case kZRGraphicStyleRoundRect:
        int16(m_roundRadius);
        break;
    case kZRGraphicStylePolygon:
        int16(m_markerLineSize);
        if (status == kZRIOStatusNormal)
            status = WritePoints(m_markerPoints, handle, false);
        // A polygon is its markers followed by all that a line or curve stores, so it shares their
        // tail; Load falls through at the same place.
        [[fallthrough]];
    case kZRGraphicStyleCurve:
    case kZRGraphicStyleLine:
        int16(m_arrowSize);
        if (status == kZRIOStatusNormal)
            status = WritePoints(m_points, handle, true);
        break;
    case kZRGraphicStyleOval:
        int16(m_startAngle);
        int16(m_arcAngle);
        break;
    case kZRGraphicStyleRegular:
        int16(m_polySides);
        break;
    default:
        break;
    }
    // The flag, not the list, decides whether a count is written, since Load looks at the flag. A
    // set flag with an empty list writes a count of 0.
    if (GetFlag(kZRGraphicFlagHasDashes)) {
        int16(uint16_t(m_dashes.size()));
        for (uint8_t dash : m_dashes)
            if (status == kZRIOStatusNormal)
                status = ZRIOWriteUInt8(dash, handle);
    }
    if (status == kZRIOStatusNormal && hasLabel)
        status = version >= kVersionUnicode ? ZRIOWriteString(m_label.Get(), handle, true, 2)
                                            : ZRIOWriteLegacyString(m_label.Get(), handle, unicodeLabel, 2);
    return status == kZRIOStatusNormal ? SaveCustomPropertySets(handle, version) : status;
}

// Clears the bit as well as setting it, so a label changed back to native text, or emptied, does
// not keep a stale mark. Save must call this before it reads unicodeLabel.
void ZRGraphic::MarkUnicodeLabel()
{
    const bool unicode = !ZRStringIsEmpty(m_label.Get()) && !ZRStringCanBeNative(m_label.Get());
    SetFontFlags(uint8_t(unicode ? GetFontFlags() | kZRObjectFontUnicode : GetFontFlags() & ~kZRObjectFontUnicode));
}

// The header carries flags and length ahead of the fields, so sizes are summed first and must
// equal the bytes written below. With just the miter limit and margins changed, flags is 1 + 8 = 9
// and length 4 + 8 = 12.
ZRIOStatus ZRGraphic::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    uint32_t flags = 0, length = 0;
    if (m_miterLimit != kZRGraphicDefaultMiterLimit) {
        flags |= kExtendedMiter;
        length += 4;
    }
    if (m_fillGradient != nullptr) {
        flags |= kExtendedFill;
        length += ZRGradientFillGetSavedSize(*m_fillGradient);
    }
    if (m_strokeGradient != nullptr) {
        flags |= kExtendedStroke;
        length += ZRGradientFillGetSavedSize(*m_strokeGradient);
    }
    if (!MarginsAreDefault(GetMargins())) {
        flags |= kExtendedMargins;
        length += 8;
    }
    ZRIOStatus status = stream.WriteTag(flags, length);
    if (status == kZRIOStatusNormal && (flags & kExtendedMiter))
        status = stream.WriteFloat32(m_miterLimit);
    if (status == kZRIOStatusNormal && m_fillGradient != nullptr)
        status = ZRGradientFillSave(*m_fillGradient, stream);
    if (status == kZRIOStatusNormal && m_strokeGradient != nullptr)
        status = ZRGradientFillSave(*m_strokeGradient, stream);
    if (flags & kExtendedMargins) {
        const ZRControlMargins& margins = GetMargins();
        // Negative margins keep their bits: -5 is written as 65531 and ReadInt16 gives -5 again.
        for (int16_t margin : {margins.left, margins.top, margins.right, margins.bottom})
            if (status == kZRIOStatusNormal)
                status = stream.WriteUInt16(uint16_t(margin));
    }
    return status == kZRIOStatusNormal ? ZRObject::SaveExtended(stream, part, version) : status;
}

// The common record comes first because the style and flags it brings decide which fields follow.
// A failure further on returns with the fields read so far left in the graphic.
ZRIOStatus ZRGraphic::Load(ZRIOHandle* handle, uint32_t version)
{
    ZRIOStatus status = ZRControl::Load(handle, version);
    if (status != kZRIOStatusNormal)
        return status;
    if (version < kVersionAntialiased)
        SetFlag(false, kZRGraphicFlagAntialiased);
    // Must precede the label, whose legacy reader is told the encoding by this bit.
    if (GetFontFlags() & kZRObjectFontFromUnicodeEntry)
        SetFontFlags(GetFontFlags() | kZRObjectFontUnicode);

    auto uint16 = [&](uint16_t* value) {
        if (status == kZRIOStatusNormal)
            status = ZRIOReadUInt16(value, handle);
    };
    uint16(&m_angle);
    uint16(&m_lineSize);
    bool forceDashes = false;
    switch (GetStyle()) {
    case kZRGraphicStyleRoundRect:
        uint16(&m_roundRadius);
        break;
    case kZRGraphicStylePolygon:
        uint16(&m_markerLineSize);
        if (status == kZRIOStatusNormal)
            status = ReadPoints(m_markerPoints, handle);
        [[fallthrough]];
    case kZRGraphicStyleCurve:
    case kZRGraphicStyleLine:
        uint16(&m_arrowSize);
        if (status == kZRIOStatusNormal)
            status = ReadPoints(m_points, handle);
        // The stored word is still read, to keep the position, and then replaced. The two
        // comparisons differ on purpose: version 1400 gets size 3 but has a dash count only when
        // the flag is set, while 1399 has one regardless.
        if (version <= kVersionArrowSize)
            m_arrowSize = 3;
        forceDashes = version < kVersionArrowSize;
        break;
    case kZRGraphicStyleOval:
        uint16(&m_startAngle);
        uint16(&m_arcAngle);
        break;
    case kZRGraphicStyleRegular:
        uint16(&m_polySides);
        break;
    default:
        break;
    }
    if (status != kZRIOStatusNormal)
        return status;
    if (GetFlag(kZRGraphicFlagHasDashes) || forceDashes) {
        uint16_t count;
        uint16(&count);
        if (status != kZRIOStatusNormal)
            return status;
        std::vector<uint8_t> dashes;
        try {
            dashes.resize(count);
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
        for (uint8_t& dash : dashes)
            if ((status = ZRIOReadUInt8(&dash, handle)) != kZRIOStatusNormal)
                return status;
        if (count != 0)
            SetFlag(true, kZRGraphicFlagHasDashes);
        // A pattern of zeros alone becomes an empty list while its flag stays set: bytes 0 0 give
        // no dashes, bytes 4 0 are kept whole. A count of 0 also ends here with an empty list, its
        // flag untouched.
        bool allZero = true;
        for (uint8_t dash : dashes)
            allZero &= dash == 0;
        if (allZero)
            dashes.clear();
        m_dashes.swap(dashes);
    }
    if (GetFlag(kZRGraphicFlagHasLabel)) {
        ZRStringRef label;
        status = version >= kVersionUnicode
                     ? ZRIOReadString(&label, handle, true, 2)
                     : ZRIOReadLegacyString(&label, handle, (GetFontFlags() & kZRObjectFontUnicode) != 0, 2);
        if (status != kZRIOStatusNormal)
            return status;
        m_label.Reset(label);
    }
    return LoadCustomPropertySets(handle, version);
}

// The length is the budget for this record and the ZRObject part after it; 0 means there is no
// graphic header to read.
ZRIOStatus ZRGraphic::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    if (length == 0)
        return ZRObject::LoadExtended(stream, version, 0);
    uint32_t flags, recordLength, headerSize;
    ZRIOStatus status;
    if ((status = stream.ReadTag(&flags, &recordLength, &headerSize)) != kZRIOStatusNormal ||
        (status = stream.Mark()) != kZRIOStatusNormal)
        return status;
    // Summed in 64 bits because a 32-bit sum could wrap: a header of 8 with a recordLength of
    // 4294967295 would come to 7 and pass.
    if (uint64_t(headerSize) + recordLength > length)
        return kZRIOStatusError;
    uint64_t used = 0;
    if (flags & kExtendedMiter) {
        uint32_t bits;
        if ((status = stream.ReadUInt32(&bits)) != kZRIOStatusNormal)
            return status;
        std::memcpy(&m_miterLimit, &bits, sizeof bits);
        used += 4;
    }
    for (uint32_t which : {kExtendedFill, kExtendedStroke}) {
        if (!(flags & which))
            continue;
        // The gradient is loaded into a fresh default and moved to its slot only when complete, so
        // a failed load leaves the slot's former gradient in place.
        std::unique_ptr<ZRGradientFill> gradient(ZRGradientFillCreateDefault(GetRect()));
        if (gradient == nullptr)
            return kZRIOStatusError;
        if ((status = ZRGradientFillLoad(*gradient, stream)) != kZRIOStatusNormal)
            return status;
        used += ZRGradientFillGetSavedSize(*gradient);
        GradientSlot(which == kExtendedFill) = std::move(gradient);
    }
    if (flags & kExtendedMargins) {
        ZRControlMargins margins;
        for (int16_t* margin : {&margins.left, &margins.top, &margins.right, &margins.bottom})
            if ((status = stream.ReadInt16(margin)) != kZRIOStatusNormal)
                return status;
        SetMargins(margins);
    }
    if (recordLength != 0) {
        // Passes the whole record, counted from the mark, so fields with bits unknown to this
        // reader are stepped over and ZRObject starts at its own data.
        if ((status = stream.Skip(recordLength)) != kZRIOStatusNormal)
            return status;
        used = recordLength;
    }
    // Keeps the unsigned subtraction below from wrapping. With a length of 40, a header of 8 and a
    // record of 12, ZRObject is left 20 bytes.
    if (used + headerSize > length)
        return kZRIOStatusError;
    return ZRObject::LoadExtended(stream, version, length - uint32_t(used) - headerSize);
}
