// The scrollbar's property rows and their bodies: style, thumb size and position, the two
// increments (their sign follows the direction of the range), the orientation, the number format,
// the two ends of the range as the script wrote them, and "showvalue".
#include <cmath>

#include "controls/scrollbar.h"
#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "objects/number_format.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"
#include "runtime/engine_names.h"

namespace {

// Connects script properties to the scrollbar through a table of rows, each naming a getter and,
// where the property can be set, a setter. These small functions forward to methods of
// ZRScrollbar, which update the members and mostly finish in Changed, so that saving, layout and
// redrawing follow from one place. Changes to the thumb size or the range also pass the current
// position through SetValue again, and SignIncrements must run whenever the increments or the
// direction of the range change.
constexpr ZRScriptErrorCode kErrorRangeNotANumber = 354;

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

// The cast is unchecked: the rows may be used only with a target that is a scrollbar.
ZRScrollbar* Of(Target target)
{
    return static_cast<ZRScrollbar*>(target.GetObject());
}

void GetStyle(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetStyle();
}

void SetStyle(Context, Target target, uint32_t value)
{
    Of(target)->SetStyleProperty(ZRScrollbarStyle(value));
}

void GetThumbSize(Context, Target target, double& out)
{
    out = Of(target)->GetThumbSize();
}

void SetThumbSize(Context, Target target, double value)
{
    Of(target)->SetThumbSizeProperty(value);
}

void GetThumbPosition(Context context, Target target, double& out)
{
    // The getter fails when the value cannot be formatted, or the formatted text cannot be read
    // back as a number.
    if (!Of(target)->GetThumbPositionProperty(&out))
        context.SetStatus(kZRExecStatusError);
}

void SetThumbPosition(Context, Target target, double value)
{
    // As with every other setter, the values are saved with the scrollbar from now on. Marked
    // first: the "scrollbarDrag" handler may delete the scrollbar.
    Of(target)->SetFlag(true, kZRScrollbarFlagSaveValues);
    Of(target)->SetValue(value, ZREngineName<"scrollbarDrag">());
}

template <bool Page>
void GetIncrement(Context, Target target, double& out)
{
    out = Page ? Of(target)->GetPageIncrement() : Of(target)->GetLineIncrement();
}

template <bool Page>
void SetIncrement(Context, Target target, double value)
{
    Of(target)->SetIncrementProperty(Page, value);
}

void GetOrientation(Context, Target target, uint32_t& out)
{
    out = Of(target)->IsHorizontal() ? 1 : 0;
}

void GetNumberFormat(Context context, Target target, ZRStringRef& out)
{
    if (!Of(target)->GetNumberFormatProperty(&out)) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
    }
}

void SetNumberFormat(Context, Target target, ZRStringRef value)
{
    Of(target)->SetNumberFormatProperty(value);
}

template <bool End>
void GetRangeEnd(Context, Target target, ZRStringRef& out)
{
    // Retained because the caller receives a reference of its own, apart from the one the
    // scrollbar holds.
    out = ZRRetain(End ? Of(target)->GetEndText() : Of(target)->GetStartText());
}

template <bool End>
void SetRangeEnd(Context context, Target target, ZRStringRef value)
{
    if (!Of(target)->SetRangeEndProperty(End, value))
        context.ThrowError(kErrorRangeNotANumber);
}

void GetShowValue(Context, Target target, bool& out)
{
    out = Of(target)->GetFlag(kZRScrollbarFlagShowValue);
}

void SetShowValue(Context, Target target, bool value)
{
    Of(target)->SetShowValueProperty(value);
}

constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter,
                             ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter};
}

// Orientation has an empty setter, since it is worked out by IsHorizontal and not stored through
// this table. The two range ends are strings, so that a script can read back the text it wrote.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyStyle, kZRPropertyTypeEnum, GetStyle, SetStyle, &kZRVocabularyScrollbarStyle),
    Row(kZRPropertyThumbSize, kZRPropertyTypeDouble, GetThumbSize, SetThumbSize),
    Row(kZRPropertyThumbPosition, kZRPropertyTypeDouble, GetThumbPosition, SetThumbPosition),
    Row(kZRPropertyLineIncrement, kZRPropertyTypeDouble, GetIncrement<false>, SetIncrement<false>),
    Row(kZRPropertyPageIncrement, kZRPropertyTypeDouble, GetIncrement<true>, SetIncrement<true>),
    Row(kZRPropertyOrientation, kZRPropertyTypeEnum, GetOrientation, {}, &kZRVocabularyScrollbarOrientation),
    Row(kZRPropertyNumberFormat, kZRPropertyTypeString, GetNumberFormat, SetNumberFormat),
    Row(kZRPropertyStartValue, kZRPropertyTypeString, GetRangeEnd<false>, SetRangeEnd<false>),
    Row(kZRPropertyEndValue, kZRPropertyTypeString, GetRangeEnd<true>, SetRangeEnd<true>),
    Row(kZRPropertyShowValue, kZRPropertyTypeBool, GetShowValue, SetShowValue),
};

}  // namespace

// Chained to the control's table, which supplies the properties shared with other controls.
constinit const ZRPropertyTable kZRScrollbarPropertyTable = {&kZRControlPropertyTable, uint32_t(std::size(kRows)),
                                                             kRows};

const ZRPropertyTable* ZRScrollbar::GetPropertyTable() const
{
    return &kZRScrollbarPropertyTable;
}

// A scrollbar that is not open is only marked for saving; it has nothing on screen to lay out or
// redraw.
void ZRScrollbar::Changed()
{
    SetFlag(true, kZRScrollbarFlagSaveValues);
    if (GetOpenCount() > 0) {
        ComputeBarSize();
        Redraw();
    }
}

void ZRScrollbar::SetStyleProperty(ZRScrollbarStyle style)
{
    // Both flags are cleared first so they are never set together. A plain bar is the state with
    // neither.
    SetFlag(false, kZRScrollbarFlagScale | kZRScrollbarFlagProgress);
    if (style == kZRScrollbarStyleScale)
        SetFlag(true, kZRScrollbarFlagScale);
    else if (style == kZRScrollbarStyleProgress)
        SetFlag(true, kZRScrollbarFlagProgress);
    // Only a scale may show its value, so leaving that style drops the setting.
    if (style != kZRScrollbarStyleScale)
        SetFlag(false, kZRScrollbarFlagShowValue);
    Changed();
}

void ZRScrollbar::SetThumbSizeProperty(double size)
{
    if (size != m_thumbSize) {
        m_thumbSize = size;
        SetValue(m_thumbPosition, ZREngineName<"scrollbarDrag">());
        // A new size replaces both increments, including ones a script set: a size of 160 gives a
        // page of 160 and a line of 10, or -160 and -10 when the range runs downwards. Setting the
        // same size again leaves them alone.
        m_pageIncrement = m_thumbSize;
        m_lineIncrement = m_thumbSize / 16;
        SignIncrements();
    }
    Changed();
}

// Formats the position and converts the text back, so a script gets the number as the format shows
// it and not the raw member.
bool ZRScrollbar::GetThumbPositionProperty(double* out) const
{
    ZRAutoRef<ZRStringRef> text;
    if (!FormatValue(m_thumbPosition, text.Out())) {
        ZRErrorReset();
        return false;
    }
    return ZRTypeConvertStringToReal(text.Get(), out, false);
}

void ZRScrollbar::SetIncrementProperty(bool page, double value)
{
    (page ? m_pageIncrement : m_lineIncrement) = value;
    // The sign a script gives is dropped: -5 on a rising range becomes 5.
    SignIncrements();
    Changed();
}

// Makes adding an increment move towards the end value in either direction. Equal ends count as
// not increasing and give negative increments.
void ZRScrollbar::SignIncrements()
{
    const bool increasing = m_endValue > m_startValue;
    m_lineIncrement = increasing ? std::fabs(m_lineIncrement) : -std::fabs(m_lineIncrement);
    m_pageIncrement = increasing ? std::fabs(m_pageIncrement) : -std::fabs(m_pageIncrement);
}

bool ZRScrollbar::GetNumberFormatProperty(ZRStringRef* out) const
{
    return ZRMakeNumberFormat(m_leadingWidth, m_decimalPlaces, m_optionalDigits, out);
}

void ZRScrollbar::SetNumberFormatProperty(ZRStringRef format)
{
    uint32_t length = 0;
    const char* chars = ZRStringGetNativeCharPtrAndLength(format, &length);
    if (chars == nullptr) {
        ZRErrorReset();
        return;
    }
    uint16_t width, trailing, forced;
    ZRParseNumberFormat(chars, length, &width, &trailing, &forced);
    SetFlag(true, kZRScrollbarFlagSaveValues);
    // An unchanged format still marks the values for saving but skips the layout and redraw.
    if (width == m_leadingWidth && trailing == m_decimalPlaces && forced == m_optionalDigits)
        return;
    m_leadingWidth = width;
    m_decimalPlaces = trailing;
    m_optionalDigits = forced;
    SetFlag(true, kZRScrollbarFlagCustomRange);
    Changed();
}

bool ZRScrollbar::SetRangeEndProperty(bool end, ZRStringRef text)
{
    // Empty text for either end resets the whole range, not just that end.
    if (ZRStringIsEmpty(text)) {
        ResetRange();
        SignIncrements();
        Changed();
        return true;
    }
    double value;
    // Text that is not a number is refused before any member changes, so the old range stays.
    if (!ZRTypeConvertStringToReal(text, &value, false))
        return false;
    (end ? m_endValue : m_startValue) = value;
    // Writing out 0 to 65535 counts as returning to the default range, so it is not kept as a
    // custom one.
    if (m_startValue == 0 && m_endValue == 65535) {
        ResetRange();
    } else {
        SetFlag(true, kZRScrollbarFlagCustomRange);
        (end ? m_endText : m_startText).Reset(ZRRetain(text));
    }
    // The new end may have reversed the range, so the increments are signed again before the
    // position is reapplied.
    SignIncrements();
    SetValue(m_thumbPosition, ZREngineName<"scrollbarDrag">());
    Changed();
    return true;
}

void ZRScrollbar::SetShowValueProperty(bool on)
{
    // Asking for the value on a bar or progress bar is quietly treated as off.
    const bool value = on && GetStyle() == kZRScrollbarStyleScale;
    SetFlag(true, kZRScrollbarFlagSaveValues);
    if (value == GetFlag(kZRScrollbarFlagShowValue))
        return;
    SetFlag(value, kZRScrollbarFlagShowValue);
    Changed();
}
