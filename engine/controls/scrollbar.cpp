// The scrollbar control: its values and their clamps, the geometry that maps a value to the
// thumb, the keys that move it and the messages that tell scripts. Without a native theme the
// thumb follows the look: the arithmetic here is the whole of it (drawing is the graphics
// layer's).
#include "controls/scrollbar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/number_format.h"
#include "objects/object_visitor.h"
#include "platform/key_codes.h"
#include "runtime/engine_names.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "syntax/property_code.h"

namespace {

constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;

// Thumb lengths along the scrolling axis: the scale's thumb where the look has no shape of its own
// for it, the bar's thumb when thumbs are not proportional, and the least length of a proportional
// one.
constexpr int32_t kScaleThumb = 30;
constexpr int32_t kFixedThumb = 17;
constexpr int32_t kMinimumThumb = 8;
constexpr uint8_t kBarBorder = 2;
constexpr uint16_t kThinBar = 16;

// Real to integer as the geometry wants it: toward zero, and never past what 32 bits hold.
int32_t Truncate(double value)
{
    // The negated test catches values that are not numbers as well, and these give 0. Both limits
    // are checked before the cast, which is undefined for a double outside the range of int32_t.
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return int32_t(value);
}

// Saturates instead of wrapping, so that 40000 becomes 32767 and not a negative coordinate.
int16_t Int16(int32_t value)
{
    return int16_t(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// A negative size becomes 0, so a border wider than the bar leaves an empty rectangle, not a huge
// one.
uint16_t Size16(int32_t value)
{
    return uint16_t(value < 0 ? 0 : value > 65535 ? 65535 : value);
}

}  // namespace

ZRScrollbar::ZRScrollbar() : m_startText(ZRRetain(kZREmptyString)), m_endText(ZRRetain(kZREmptyString))
{
    SetFlag(true, kZRObjectFlagTraversalOn | 0x1);
    SetRect(ZRRectangle{-1, -1, kZRScrollbarDefaultSize, kZRScrollbarDefaultSize});
}

ZRScrollbar::ZRScrollbar(const ZRScrollbar& source)
    : ZRControl(source),
      m_thumbPosition(source.m_thumbPosition),
      m_thumbSize(source.m_thumbSize),
      m_lineIncrement(source.m_lineIncrement),
      m_pageIncrement(source.m_pageIncrement),
      m_barSize(source.m_barSize),
      m_leadingWidth(source.m_leadingWidth),
      m_decimalPlaces(source.m_decimalPlaces),
      m_optionalDigits(source.m_optionalDigits),
      m_startText(ZRRetain(source.m_startText.Get())),
      m_endText(ZRRetain(source.m_endText.Get())),
      m_startValue(source.m_startValue),
      m_endValue(source.m_endValue),
      m_openedOnce(source.m_openedOnce)
{
}

bool ZRScrollbar::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnScrollbar(this);
}

ZRControl* ZRScrollbar::Clone() const
{
    auto* copy = new (std::nothrow) ZRScrollbar(*this);
    if (copy != nullptr)
        copy->SetId(GetId());
    return copy;
}

// The scale flag is asked first and wins if both flags are set; with neither, the control is a
// plain bar.
ZRScrollbarStyle ZRScrollbar::GetStyle() const
{
    return GetFlag(kZRScrollbarFlagScale)      ? kZRScrollbarStyleScale
           : GetFlag(kZRScrollbarFlagProgress) ? kZRScrollbarStyleProgress
                                               : kZRScrollbarStyleBar;
}

uint32_t ZRScrollbar::Open()
{
    const uint32_t count = ZRControl::Open();
    // A scrollbar made by script or tool gets the bar's border and thickness once; one read from
    // a file or copied from an opened one keeps what it has.
    if (!m_openedOnce && GetStyle() == kZRScrollbarStyleBar) {
        SetBorderWidth(kBarBorder);
        ZRRectangle rect = GetRect();
        if (rect.width == kThinBar)
            rect.width = kZRScrollbarDefaultSize;
        if (rect.height == kThinBar)
            rect.height = kZRScrollbarDefaultSize;
        // The base version is called directly because this class's SetRect would compute the bar
        // size as well, which is done once below.
        ZRObject::SetRect(rect);
    }
    // Set for every style, so a control first opened as a scale does not get the bar's border if
    // it later becomes a bar.
    m_openedOnce = true;
    ComputeBarSize();
    return count;
}

void ZRScrollbar::SetRect(const ZRRectangle& rect)
{
    ZRControl::SetRect(rect);
    ComputeBarSize();
}

void ZRScrollbar::ComputeBarSize()
{
    const ZRRectangle& rect = GetRect();
    const bool horizontal = IsHorizontal();
    // Without a value text, or with a horizontal bar in any look but Motif, the bar keeps the full
    // thickness of the control.
    if (!GetFlag(kZRScrollbarFlagShowValue) || (horizontal && ZRlookandfeel != kLookMotif)) {
        m_barSize = horizontal ? rect.height : rect.width;
        return;
    }
    if (horizontal) {
        // The value text takes a line above the bar.
        m_barSize = Size16(int32_t(rect.height) - GetEffectiveTextHeight());
        return;
    }
    // The value text takes room beside the bar for the widest number the range is likely to show.
    const int32_t whole = rect.width != 0 ? rect.width : 1;
    size_t digits = m_leadingWidth > 1 ? m_leadingWidth : 1;
    digits = std::max<size_t>(digits, ZRStringGetLength(m_startText.Get()));
    // With no end text five digits are assumed, enough for 65535, the end that ResetRange sets.
    digits = std::max<size_t>(digits, ZRStringIsEmpty(m_endText.Get()) ? 5 : ZRStringGetLength(m_endText.Get()));
    int32_t text = 0;
    ZRFont* font = nullptr;
    ZRAutoRef<ZRStringRef> zero;
    // The product is made in 64 bits and capped at the control's width, so the subtraction below
    // cannot go negative.
    if (CopyFont(&font) && ZRStringCreateWithCString("0", zero.Out()))
        text = int32_t(std::min<int64_t>(int64_t(digits) * ZRFontMeasureText(font, zero.Get()), whole));
    else
        ZRErrorReset();  // without the font the bar keeps the whole width
    ZRFontRelease(font);
    // The bar gets what the text leaves, less the text's share of that rest. For a width of 100
    // and a text of 40, 60 remain, 24 are taken off and the bar is 36 wide. With no text it keeps
    // all 100.
    m_barSize = Size16(whole - text - (whole - text) * text / whole);
}

// A vertical bar keeps the left side and the text gets the right. A horizontal one in the Motif
// look is moved to the bottom: at y 10 with height 40 and bar size 24, it starts at y 26.
ZRRectangle ZRScrollbar::GetBarRect() const
{
    ZRRectangle rect = GetRect();
    if (!GetFlag(kZRScrollbarFlagShowValue))
        return rect;
    if (!IsHorizontal()) {
        rect.width = m_barSize;
    } else if (ZRlookandfeel == kLookMotif) {
        rect.y = Int16(rect.y + int32_t(rect.height) - m_barSize);
        rect.height = m_barSize;
    }
    return rect;
}

ZRRectangle ZRScrollbar::GetThumbRect(double value) const
{
    ZRRectangle bar = GetBarRect();
    const bool horizontal = IsHorizontal();
    const ZRScrollbarStyle style = GetStyle();
    if (GetFlag(kZRObjectFlagShowBorder) &&
        !(ZRlookandfeel != kLookMotif && horizontal && style == kZRScrollbarStyleScale)) {
        const int32_t inset = ZRlookandfeel == kLookMacintosh ? 1 : GetBorderWidth();
        bar.x = Int16(bar.x + inset);
        bar.y = Int16(bar.y + inset);
        bar.width = Size16(int32_t(bar.width) - 2 * inset);
        bar.height = Size16(int32_t(bar.height) - 2 * inset);
    }
    // Both differences keep their sign, so a range that runs downward works too: from 100 to 0,
    // the value 25 gives -75 / -100, three quarters of the way.
    const double range = m_endValue - m_startValue;
    const double offset = value - m_startValue;
    // Along: the scrolling axis; across: the other one. Built as for a vertical bar, exchanged
    // at the end for a horizontal one.
    int32_t alongStart = horizontal ? bar.x : bar.y, alongLength = horizontal ? bar.width : bar.height;
    int32_t acrossStart = horizontal ? bar.y : bar.x, acrossLength = horizontal ? bar.height : bar.width;
    int32_t thumbStart = alongStart, thumbLength = 0, thumbAcrossStart = acrossStart, thumbAcross = acrossLength;
    const ZRRectangle& rect = GetRect();

    if (style == kZRScrollbarStyleScale) {
        if (horizontal && ZRlookandfeel != kLookMotif) {
            if (ZRlookandfeel == kLookMacintosh) {
                thumbLength = 15;
                thumbAcross = 16;
                thumbStart = alongStart + 7 + (range != 0 ? Truncate((alongLength - 11 - 15) * offset / range) : 0);
            } else {
                // Below a thickness of 26 the thumb shrinks in proportion: at 13 it is 13 * 11 /
                // 26, or 5, long.
                thumbLength = acrossLength < 26 ? acrossLength * 11 / 26 : 11;
                thumbAcross = std::min(acrossLength, 26) - 6;
                thumbStart = alongStart + (range != 0 ? Truncate((alongLength - thumbLength) * offset / range) : 0);
            }
        } else {
            thumbLength = kScaleThumb;
            // The travel is the length less the thumb, so that at the end value the thumb stops
            // flush with the bar: in a length of 130, half the range puts it at 50.
            thumbStart = alongStart + (range != 0 ? Truncate((alongLength - kScaleThumb) * offset / range) : 0);
        }
    } else if (m_thumbSize == 0 || (horizontal ? rect.width <= 3 * rect.height : rect.height <= 3 * rect.width)) {
        // No thumb is shown when its size is 0 or when the control is at most three times as long
        // as it is thick: 48 by 16 has none, 49 by 16 has one.
        thumbLength = 0;
    } else if (ZRproportionalthumbs) {
        // Each arrow is a square at one end of the bar, as long as the bar is thick.
        const int32_t arrows = acrossLength;
        const int32_t trough = alongLength - 2 * arrows + 1;
        const double extent = std::fabs(range);
        // A range of 0 must be caught before the divisions below. A thumb as large as the range
        // fills the whole trough.
        if (range == 0 || extent == m_thumbSize) {
            thumbStart = alongStart + arrows;
            thumbLength = trough - 1;
        } else {
            // With length 200, thickness 20 and a range of 0 to 100, the trough is 161. A thumb
            // size of 25 gives a length of 40; at value 75 it starts at 20 + 120 and so ends at
            // 180, where the end arrow begins.
            thumbStart = alongStart + arrows + Truncate(offset * trough / range);
            thumbLength = Truncate(trough * m_thumbSize / extent);
            const int32_t minimum = ZRlookandfeel == kLookMacintosh ? acrossLength : kMinimumThumb;
            if (thumbLength < minimum) {
                // Lengthening the thumb would push it over the end arrow, so it is moved back by
                // the added length times the share of the range that lies before its end: hardly
                // at all near the start, by the full amount at the last position.
                thumbStart -= Truncate((value + m_thumbSize - m_startValue) * (minimum - thumbLength) / extent);
                thumbLength = minimum;
                thumbStart = std::max(thumbStart, alongStart + arrows);
            }
        }
    } else {
        const int32_t arrows = acrossLength;
        // SetValue stops a bar's thumb its own size short of the end, so the travel is measured
        // against that: with a range of 100 and a thumb of 20, the value 80 is the far end.
        const double reach = range > 0 ? range - m_thumbSize : range + m_thumbSize;
        thumbLength = kFixedThumb;
        thumbStart = alongStart + arrows +
                     (reach != 0 ? Truncate((alongLength - 2 * arrows - kFixedThumb) * offset / reach) : 0);
    }

    if (horizontal)
        return ZRRectangle{Int16(thumbStart), Int16(thumbAcrossStart), Size16(thumbLength), Size16(thumbAcross)};
    return ZRRectangle{Int16(thumbAcrossStart), Int16(thumbStart), Size16(thumbAcross), Size16(thumbLength)};
}

bool ZRScrollbar::FormatValue(double value, ZRStringRef* out) const
{
    return ZRFormatReal(value, m_leadingWidth, m_decimalPlaces, m_optionalDigits, out);
}

void ZRScrollbar::SetValue(double value, ZRNameRef message)
{
    const double range = m_endValue - m_startValue;
    // Keeps the clamps below from crossing: a thumb larger than the range would put the last
    // position before the start.
    if (m_thumbSize > std::fabs(range))
        m_thumbSize = std::fabs(range);
    // Only a bar holds back room for its thumb. In 0 to 100 with a thumb of 20, the value 95
    // becomes 80 on a bar and stays 95 on a scale.
    const double reach = GetStyle() == kZRScrollbarStyleBar ? m_thumbSize : 0;
    if (m_endValue > m_startValue) {
        if (value < m_startValue)
            value = m_startValue;
        else if (value + reach > m_endValue)
            value = m_endValue - reach;
    } else {
        if (value > m_startValue)
            value = m_startValue;
        else if (value - reach < m_endValue)
            value = m_endValue + reach;
    }
    // Compared after clamping, so pushing against the end of the range counts as no change.
    const bool changed = value != m_thumbPosition;
    m_thumbPosition = value;
    if (changed)
        MarkPropertyChanged(kZRPropertyThumbPosition);
    // A held arrow goes on telling scripts at the end of the range.
    const bool arrowHeld = GetState(kZRControlStatePressed) && (ZRscrollbarpart == kZRScrollbarPartStartArrow ||
                                                                ZRscrollbarpart == kZRScrollbarPartEndArrow);
    if (!changed && !arrowHeld)
        return;
    // A closed or hidden scrollbar keeps its new value but neither redraws nor sends a message.
    if (GetOpenCount() == 0 || (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles()))
        return;
    if (changed)
        Redraw();
    if (message == nullptr)
        return;
    ZRAutoRef<ZRStringRef> text;
    if (!FormatValue(value, text.Out())) {
        ZRErrorReset();
        return;
    }
    // A script handler may delete this scrollbar, so the handle is asked before the object is used
    // again.
    const ZRObjectHandle self(this);
    ZRParameter parameter;
    parameter.SetValue(text.Get());
    const ZRExecStatus status = SendMessage(message, &parameter);
    // If no handler took the specific message, scrollbarDrag is sent with the same text, so a
    // script can follow all movements with one handler. The name test stops scrollbarDrag from
    // being sent twice.
    if (self.IsValid() && message != ZREngineName<"scrollbarDrag">() &&
        (status == kZRExecStatusPass || status == kZRExecStatusNotHandled)) {
        ZRParameter again;
        again.SetValue(text.Get());
        SendMessage(ZREngineName<"scrollbarDrag">(), &again);
    }
}

bool ZRScrollbar::KeyDown(ZRStringRef text, uint32_t key)
{
    const ZRObjectHandle self(this);
    // The key is offered to the base class first, unless the control is in its internal state; a
    // key taken there does not move the thumb.
    if (!GetState(kZRObjectStateInternal) && ZRObject::KeyDown(text, key))
        return true;
    // The scrollbar may be gone by now; the key then counts as handled, since no member may be
    // touched.
    if (!self.IsValid())
        return true;
    switch (key) {
    case kZRKeyHome:
        SetValue(m_startValue, ZREngineName<"scrollbarBeginning">());
        break;
    case kZRKeyLeft:
    case kZRKeyUp:
        SetValue(m_thumbPosition - m_lineIncrement, ZREngineName<"scrollbarLineDec">());
        break;
    case kZRKeyRight:
    case kZRKeyDown:
        SetValue(m_thumbPosition + m_lineIncrement, ZREngineName<"scrollbarLineInc">());
        break;
    case kZRKeyPageUp:
        SetValue(m_thumbPosition - m_pageIncrement, ZREngineName<"scrollbarPageDec">());
        break;
    case kZRKeyPageDown:
        SetValue(m_thumbPosition + m_pageIncrement, ZREngineName<"scrollbarPageInc">());
        break;
    case kZRKeyEnd:
        // Neither this case nor the steps above check limits, as SetValue does: in 0 to 100 with a
        // thumb of 20, End lands on 80.
        SetValue(m_endValue, ZREngineName<"scrollbarEnd">());
        break;
    default:
        return false;
    }
    // Sent after each key handled here, even if the value did not move, provided the handlers run
    // by SetValue left the scrollbar alive.
    if (self.IsValid())
        SendNumberMessage(ZREngineName<"mouseUp">(), 1);
    return true;
}

// Position and thumb size are left alone, so they may lie outside the new range until the next
// SetValue clamps them.
void ZRScrollbar::ResetRange()
{
    SetFlag(false, kZRScrollbarFlagCustomRange);
    m_startValue = 0;
    m_endValue = 65535;
    m_startText.Reset(ZRRetain(kZREmptyString));
    m_endText.Reset(ZRRetain(kZREmptyString));
}

// Stores the values as they come, with no clamping, redraw or message, so the caller must pass a
// consistent set. The page step equals the thumb size and the range starts at 0.
void ZRScrollbar::SetParameters(double position, double size, double lineIncrement, double end)
{
    m_endValue = end;
    m_thumbPosition = position;
    m_thumbSize = m_pageIncrement = size;
    m_lineIncrement = lineIncrement;
    m_startValue = 0;
}
