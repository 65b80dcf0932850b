// The scrollbar control: a value within a range, shown as the position of a thumb. Three styles
// share the class (the classic bar with arrows and trough, the scale with a fixed-size thumb, and
// the progress bar); the orientation follows the shape. Values move through SetValue alone, which
// keeps them inside the range and tells scripts; the properties and the stack-file record change
// them without messages.
#pragma once
#include <cstdint>

#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "foundation/types.h"

// Flag bits of a scrollbar.
constexpr uint32_t kZRScrollbarFlagOrientation = 0x7;  // 0 vertical, 1 horizontal
constexpr uint32_t kZRScrollbarFlagSaveValues = 0x4000;
constexpr uint32_t kZRScrollbarFlagScale = 0x8000;
constexpr uint32_t kZRScrollbarFlagCustomRange = 0x10000;
constexpr uint32_t kZRScrollbarFlagShowValue = 0x20000;
constexpr uint32_t kZRScrollbarFlagProgress = 0x40000;

// State bit: the thumb is being dragged.
constexpr uint32_t kZRScrollbarStateDragging = 0x2000;

// The part of a scrollbar a press is on: the thumb (or nothing), the start and end arrows with
// Shift held, the arrows, and the trough before and after the thumb.
enum ZRScrollbarPart : uint16_t {
    kZRScrollbarPartThumb = 0,
    kZRScrollbarPartShiftStartArrow = 1,
    kZRScrollbarPartShiftEndArrow = 2,
    kZRScrollbarPartStartArrow = 3,
    kZRScrollbarPartEndArrow = 4,
    kZRScrollbarPartTroughBefore = 5,
    kZRScrollbarPartTroughAfter = 6,
};

// The press in progress (one scrollbar at a time): its part, and the value where it began.
extern uint16_t ZRscrollbarpart;
extern double ZRscrollbardragvalue;

// The styles, as the "style" property numbers them.
enum ZRScrollbarStyle : uint32_t {
    kZRScrollbarStyleBar = 0,
    kZRScrollbarStyleScale = 1,
    kZRScrollbarStyleProgress = 2,
};

// The size of a new scrollbar (square: it reads as horizontal until it is shaped).
constexpr uint16_t kZRScrollbarDefaultSize = 20;

class ZRScrollbar : public ZRControl {
public:
    ZRScrollbar();
    // Copies every value and text; the copy is not embedded.
    ZRScrollbar(const ZRScrollbar& source);

    ZRObjectType GetType() const override { return kZRObjectTypeScrollbar; }
    const char* GetTypeName() const override { return "scrollbar"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    // The scrollbar's ten rows, chained to the object's.
    const ZRPropertyTable* GetPropertyTable() const override;
    ZRControl* Clone() const override;
    // On the first opening a bar-style scrollbar takes a border of 2 and a default thickness of
    // 20 where it had 16.
    uint32_t Open() override;
    void SetRect(const ZRRectangle& rect) override;
    // Home, the arrows, Page Up and Down and End move the value (with their scrollbar message,
    // then "mouseUp" 1) unless the key messages handled the key.
    bool KeyDown(ZRStringRef text, uint32_t key) override;

    // The mouse under the browse tool (controls/scrollbar_mouse.cpp): a press on an arrow or in
    // the trough steps at once and then repeats through timer messages until the release (or
    // until the trough step has passed the press point); a press on the thumb drags it; the
    // middle button moves the thumb under the pointer and drags. Other tools act as on any
    // control.
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    void Timer(ZRNameRef message, const ZRMessageParameters* parameters) override;
    // The part of the bar at a point along the scrolling axis (no native theme); also sets
    // ZRscrollbardragvalue to the value under it.
    ZRScrollbarPart FindPart(int32_t along, bool shift);

    // Tag 15, the common record, the values as 16-bit fractions of the range (when saved), the
    // custom range and number format (when set), then the custom property sets.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;

    // Moves the thumb to value kept inside the range and, when the scrollbar is open and shown,
    // sends message with the formatted value; an unhandled message other than "scrollbarDrag" is
    // followed by "scrollbarDrag" with the same text.
    void SetValue(double value, ZRNameRef message);
    // Where the thumb lies for value, in the scrollbar's coordinates (no native theme).
    ZRRectangle GetThumbRect(double value) const;
    // The part of the rectangle that holds the bar (without the value text of a "showvalue" bar).
    ZRRectangle GetBarRect() const;
    // Back to the range 0 to 65535 without texts.
    void ResetRange();
    // For the owners of embedded scrollbars: the range 0 to end with a thumb of size (also the
    // page increment), no clamping or message.
    void SetParameters(double position, double size, double lineIncrement, double end);

    // The trough, the arrows of the bar style, the thumb or the progress blocks and the border
    // (controls/scrollbar_drawing.cpp).
    void Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite) override;

    ZRScrollbarStyle GetStyle() const;
    bool IsHorizontal() const { return GetRect().height < GetRect().width; }
    double GetThumbPosition() const { return m_thumbPosition; }
    double GetThumbSize() const { return m_thumbSize; }
    double GetLineIncrement() const { return m_lineIncrement; }
    double GetPageIncrement() const { return m_pageIncrement; }
    double GetStartValue() const { return m_startValue; }
    double GetEndValue() const { return m_endValue; }
    ZRStringRef GetStartText() const { return m_startText.Get(); }
    ZRStringRef GetEndText() const { return m_endText.Get(); }

    // The bodies of the property rows (controls/scrollbar_properties.cpp). Each setter marks the
    // values as saved and, while open, recomputes the bar and redraws.
    void SetStyleProperty(ZRScrollbarStyle style);
    void SetThumbSizeProperty(double size);
    // The value as its number format shows it, read back as a number; false when that text is no
    // number.
    bool GetThumbPositionProperty(double* out) const;
    void SetIncrementProperty(bool page, double value);
    bool GetNumberFormatProperty(ZRStringRef* out) const;
    void SetNumberFormatProperty(ZRStringRef format);
    // An empty text resets the range; a text that is no number is false (nothing changes).
    bool SetRangeEndProperty(bool end, ZRStringRef text);
    void SetShowValueProperty(bool on);
    // The value text as the number format gives it; false with out-of-memory pending.
    bool FormatValue(double value, ZRStringRef* out) const;

private:
    // The tool the scrollbar answers to: browse when it is embedded in a group or field.
    uint32_t Tool();
    // Gives both increments the sign of the range's direction, so that the end arrow, the trough
    // after the thumb and the keys towards the end step towards the end value.
    void SignIncrements();
    // One step of a held arrow or trough press.
    void Step();

    // The cross size of the bar part (all of it unless the value text takes a share).
    void ComputeBarSize();
    // The common tail of every setter.
    void Changed();

    double m_thumbPosition = 0;
    double m_thumbSize = 8192;
    double m_lineIncrement = 512;
    double m_pageIncrement = 8192;
    uint16_t m_barSize = 0;
    uint16_t m_leadingWidth = 0;
    uint16_t m_decimalPlaces = 0;
    uint16_t m_optionalDigits = 0;
    ZRAutoRef<ZRStringRef> m_startText;
    ZRAutoRef<ZRStringRef> m_endText;
    double m_startValue = 0;
    double m_endValue = 65535;
    bool m_openedOnce = false;
};

// The scrollbar's property table.
extern const ZRPropertyTable kZRScrollbarPropertyTable;
