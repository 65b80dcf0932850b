// An EPS control's record in stack files: tag 19, the common record, the text as a 32-bit count
// and its bytes, the prolog, the scales in 16.16 fixed point, the rotation, the box, the current
// page and the page offsets (files after version 1300), then the custom property sets. The
// extended block is the common one. A scale read from a record is written back as the same
// number, so that a record read and written again keeps its bytes.
#include <cmath>
#include <new>

#include "controls/eps.h"
#include "controls/image.h"
#include "foundation/memory.h"
#include "objects/number_format.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

namespace {

// Writes and reads the EPS control's own part of a stack file record, around the common part
// handled by ZRControl. Save and Load must agree field by field, since optional fields have no
// marks of their own: the flags decide on the second scale and the preview, and the file version
// on the page data. Save writes the record's tag itself, while Load starts after it, so whoever
// calls Load must have read the tag already. Status values pass the first failure back to the
// caller, and a failed Load leaves the fields read so far in place.
constexpr uint32_t kVersionPages = 1300;

// Scales that are a whole number of 65535ths are stored as that number: 1.0 gives 65535. A scale
// of 0.5 gives 32767.5, which is not whole, and goes to ZRDoubleToFixed16. The tolerance absorbs
// floating-point rounding, and the upper limit keeps the cast within 32 bits.
int32_t StoredScale(double scale)
{
    const double scaled = scale * 65535.0;
    const double whole = std::round(scaled);
    if (std::fabs(scaled - whole) < 1e-6 && std::fabs(whole) < 2147483647.0)
        return int32_t(whole);
    return ZRDoubleToFixed16(scale);
}

}  // namespace

ZRIOStatus ZREPS::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordEPS, handle);
    if (status == kZRIOStatusNormal)
        status = ZRControl::Save(handle, part, forceExtended, version);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteCountedString(m_postScript.data(), uint32_t(m_postScript.size()), handle, 4, false);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteCString(m_prolog.empty() ? nullptr : m_prolog.c_str(), handle, 2);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteInt32(StoredScale(m_xScale), handle);
    // The vertical scale is written only when the two may differ; otherwise Load gives both the
    // first number.
    if (status == kZRIOStatusNormal && GetFlag(kZREPSFlagScaleIndependently))
        status = ZRIOWriteInt32(StoredScale(m_yScale), handle);
    for (int16_t value : {m_angle, m_boxLeft, m_boxBottom})
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteInt16(value, handle);
    for (uint16_t value : {m_boxWidth, m_boxHeight})
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt16(value, handle);
    // SetPreview keeps kZREPSFlagPreview in step with this pointer, and that flag is what tells
    // Load that an image record follows.
    if (status == kZRIOStatusNormal && m_preview != nullptr)
        status = m_preview->Save(handle, part, false, version);
    if (version > kVersionPages) {
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt16(m_currentPage, handle);
        // ScanHeader stops collecting at 65535 pages and Load reads a 16-bit count, so the cast
        // drops nothing.
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteUInt16(uint16_t(m_pageOffsets.size()), handle);
        for (uint32_t offset : m_pageOffsets)
            if (status == kZRIOStatusNormal)
                status = ZRIOWriteUInt32(offset, handle);
    }
    return status == kZRIOStatusNormal ? SaveCustomPropertySets(handle, version) : status;
}

ZRIOStatus ZREPS::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    return SaveExtendedDefault(stream, part, version);
}

ZRIOStatus ZREPS::Load(ZRIOHandle* handle, uint32_t version)
{
    ZRIOStatus status = ZRControl::Load(handle, version);
    if (status != kZRIOStatusNormal)
        return status;
    char* text = nullptr;
    uint32_t length = 0;
    if ((status = ZRIOReadCStringWithLength(&text, &length, handle, 4, false, false)) != kZRIOStatusNormal)
        return status;
    try {
        m_postScript.assign(text != nullptr ? text : "", length);
    } catch (const std::bad_alloc&) {
        // The failure is only noted here, so that the buffer below is freed on both paths before
        // the status is returned.
        status = kZRIOStatusError;
    }
    ZRMemoryDeallocate(text);
    char* prolog = nullptr;
    if (status != kZRIOStatusNormal || (status = ZRIOReadCString(&prolog, handle, 2)) != kZRIOStatusNormal)
        return status;
    m_prolog = prolog != nullptr ? prolog : "";
    ZRMemoryDeallocate(prolog);

    int32_t scale;
    if ((status = ZRIOReadInt32(&scale, handle)) != kZRIOStatusNormal)
        return status;
    m_xScale = ZRFixed16ToDouble(scale);
    // Without the flag nothing is read and scale still holds the horizontal number, which then
    // serves for both directions.
    if (GetFlag(kZREPSFlagScaleIndependently) && (status = ZRIOReadInt32(&scale, handle)) != kZRIOStatusNormal)
        return status;
    m_yScale = ZRFixed16ToDouble(scale);
    for (int16_t* value : {&m_angle, &m_boxLeft, &m_boxBottom})
        if ((status = ZRIOReadInt16(value, handle)) != kZRIOStatusNormal)
            return status;
    for (uint16_t* value : {&m_boxWidth, &m_boxHeight})
        if ((status = ZRIOReadUInt16(value, handle)) != kZRIOStatusNormal)
            return status;
    if (GetFlag(kZREPSFlagPreview)) {
        // The preview's record begins with the image tag its writer puts first.
        uint8_t tag;
        if ((status = ZRIOReadUInt8(&tag, handle)) != kZRIOStatusNormal)
            return status;
        if (tag != kZRObjectRecordImage)
            return kZRIOStatusError;
        auto* preview = new (std::nothrow) ZRImage();
        if (preview == nullptr)
            return kZRIOStatusError;
        // The control takes the image before its record is read, so an early return on failure
        // leaves it owned, to be deleted by the destructor or by the next SetPreview.
        SetPreview(preview);
        if ((status = preview->Load(handle, version)) != kZRIOStatusNormal)
            return status;
    } else
        SetPreview(nullptr);
    // Offsets from before the load are dropped for every version, so a file of version 1300 or
    // older leaves the control with none. Its current page is not touched in that case.
    m_pageOffsets.clear();
    if (version > kVersionPages) {
        uint16_t count;
        if ((status = ZRIOReadUInt16(&m_currentPage, handle)) != kZRIOStatusNormal ||
            (status = ZRIOReadUInt16(&count, handle)) != kZRIOStatusNormal)
            return status;
        for (uint16_t i = 0; i < count; ++i) {
            uint32_t offset;
            if ((status = ZRIOReadUInt32(&offset, handle)) != kZRIOStatusNormal)
                return status;
            m_pageOffsets.push_back(offset);
        }
    }
    return LoadCustomPropertySets(handle, version);
}

ZRIOStatus ZREPS::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    return LoadExtendedDefault(stream, version, length);
}
