// A scrollbar's record in stack files: tag 15, the common record, then, when its flags say so,
// the position, thumb size and increments as 16-bit fractions of the range, and the range texts
// with the number format; the custom property sets close it. The extended block is the common one.
// Fractions are written clamped to what 16 bits hold, sizes and increments by their magnitude (the
// increments read back with the sign of the range), so that no value wraps into another; a product
// that misses a whole number only by rounding noise counts as that number, so that a record read
// and written again keeps its bytes.
#include <cmath>

#include "controls/scrollbar.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

namespace {

constexpr uint32_t kVersionUnicode = 7000;
constexpr uint32_t kVersionOldGeometry = 2000;
constexpr int16_t kFocusBorder = 2;
constexpr int16_t kOldValueInset = 4;

uint16_t Fraction(double value)
{
    const double whole = std::round(value);
    if (std::fabs(value - whole) < 1e-6)
        value = whole;
    if (!(value > 0))
        return 0;
    return value >= 65535 ? 65535 : uint16_t(value);
}

ZRIOStatus WriteText(ZRStringRef text, ZRIOHandle* handle, uint32_t version)
{
    if (version >= kVersionUnicode)
        return ZRIOWriteString(text, handle, true, 2);
    return ZRIOWriteLegacyString(text, handle, false, 2);
}

ZRIOStatus ReadText(ZRAutoRef<ZRStringRef>& text, ZRIOHandle* handle, uint32_t version)
{
    ZRStringRef read;
    ZRIOStatus status = version >= kVersionUnicode ? ZRIOReadString(&read, handle, true, 2)
                                                   : ZRIOReadLegacyString(&read, handle, false, 2);
    if (status == kZRIOStatusNormal)
        text.Reset(read);
    return status;
}

// A range end as its text gives it: an empty text is the default end (a range customised at one
// end only writes the other as empty), a text that is no number is 0.
double RangeEnd(ZRStringRef text, double fallback)
{
    if (ZRStringIsEmpty(text))
        return fallback;
    double value;
    return ZRTypeConvertStringToReal(text, &value, false) ? value : 0;
}

ZRRectangle Inset(ZRRectangle rect, int16_t by)
{
    rect.x = int16_t(rect.x + by);
    rect.y = int16_t(rect.y + by);
    rect.width = uint16_t(rect.width > 2 * by ? rect.width - 2 * by : 0);
    rect.height = uint16_t(rect.height > 2 * by ? rect.height - 2 * by : 0);
    return rect;
}

}  // namespace

ZRIOStatus ZRScrollbar::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordScrollbar, handle);
    if (status == kZRIOStatusNormal)
        status = ZRControl::Save(handle, part, forceExtended, version);
    if (status == kZRIOStatusNormal && GetFlag(kZRScrollbarFlagSaveValues)) {
        const double range = m_endValue - m_startValue;
        const double scale = range != 0 ? 65535 / range : 0;
        for (double value : {(m_thumbPosition - m_startValue) * scale, std::fabs(m_thumbSize * scale),
                             std::fabs(m_lineIncrement * scale), std::fabs(m_pageIncrement * scale)})
            if (status == kZRIOStatusNormal)
                status = ZRIOWriteUInt16(Fraction(value), handle);
        if (status == kZRIOStatusNormal && GetFlag(kZRScrollbarFlagCustomRange)) {
            status = WriteText(m_startText.Get(), handle, version);
            if (status == kZRIOStatusNormal)
                status = WriteText(m_endText.Get(), handle, version);
            for (uint16_t value : {m_leadingWidth, m_decimalPlaces, m_optionalDigits})
                if (status == kZRIOStatusNormal)
                    status = ZRIOWriteInt16(int16_t(value), handle);
        }
    }
    return status == kZRIOStatusNormal ? SaveCustomPropertySets(handle, version) : status;
}

ZRIOStatus ZRScrollbar::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    return SaveExtendedDefault(stream, part, version);
}

ZRIOStatus ZRScrollbar::Load(ZRIOHandle* handle, uint32_t version)
{
    ZRIOStatus status = ZRControl::Load(handle, version);
    if (status != kZRIOStatusNormal)
        return status;
    m_openedOnce = true;
    if (GetFlag(kZRScrollbarFlagSaveValues)) {
        uint16_t stored[4];
        for (uint16_t& value : stored)
            if ((status = ZRIOReadUInt16(&value, handle)) != kZRIOStatusNormal)
                return status;
        m_thumbPosition = stored[0];
        m_thumbSize = stored[1];
        m_lineIncrement = stored[2];
        m_pageIncrement = stored[3];
        if (GetFlag(kZRScrollbarFlagCustomRange)) {
            if ((status = ReadText(m_startText, handle, version)) != kZRIOStatusNormal ||
                (status = ReadText(m_endText, handle, version)) != kZRIOStatusNormal)
                return status;
            m_startValue = RangeEnd(m_startText.Get(), 0);
            m_endValue = RangeEnd(m_endText.Get(), 65535);
            const double unit = (m_endValue - m_startValue) / 65535;
            m_thumbPosition = unit * stored[0] + m_startValue;
            m_thumbSize = std::fabs(unit * stored[1]);
            m_lineIncrement = unit * stored[2];
            m_pageIncrement = unit * stored[3];
            for (uint16_t* value : {&m_leadingWidth, &m_decimalPlaces, &m_optionalDigits})
                if ((status = ZRIOReadUInt16(value, handle)) != kZRIOStatusNormal)
                    return status;
        }
    }
    if (version <= kVersionOldGeometry && GetFlag(kZRObjectFlagTraversalOn)) {
        // Old files kept the focus border (and a horizontal value text's margin) inside.
        ZRRectangle rect = Inset(GetRect(), kFocusBorder);
        if (rect.height < rect.width && GetFlag(kZRScrollbarFlagShowValue))
            rect = Inset(rect, kOldValueInset);
        SetRect(rect);
    }
    return LoadCustomPropertySets(handle, version);
}

ZRIOStatus ZRScrollbar::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    return LoadExtendedDefault(stream, version, length);
}
