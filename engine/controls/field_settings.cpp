// The field's own settings as properties: the grid and line guides, the list behaviour and its
// hilite switches, the embedded scrollbars and their width, the margins, the cursor movement, the
// text direction, the style, the label, the first-line indent, the tab stops and their alignments
// and the keyboard and return-key types. A setting that changes how the text is laid out lays an
// open field out again and keeps its scroll where the text still reaches.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "controls/field.h"
#include "controls/scrollbar.h"
#include "field_cursor_hold.h"
#include "exec/exec_context.h"
#include "exec/script_error.h"
#include "fields/paragraph_attrs.h"
#include "fields/tab_align_list.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "objects/number_format.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"
#include "syntax/property_code.h"

namespace {

constexpr uint32_t kFlagShowLines = 0x80000;
constexpr uint32_t kFlagMultipleHilites = 0x1000000;
constexpr uint32_t kFlagNonContiguousHilites = 0x2000000;
constexpr uint32_t kFlagNoAutoHilite = 0x10000000;
constexpr uint32_t kFlagToggleHilites = 0x20000000;
constexpr uint32_t kFlagThreeDHilite = 0x40000000;
constexpr uint32_t kFlagAutoArm = 0x80000000;
constexpr int16_t kNarrowMargin = 8;
constexpr int16_t kWideMargin = 14;
constexpr ZRScriptErrorCode kErrorMargins = 453;
constexpr uint32_t kStyleScrolling = 0;
constexpr uint32_t kStyleRectangle = 1;
constexpr uint32_t kStyleTransparent = 2;
constexpr uint32_t kStyleShadow = 3;
constexpr uint32_t kStyleOpaque = 4;

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

ZRField* Of(Target target)
{
    return static_cast<ZRField*>(target.GetObject());
}

// Lays an open field out again after a change of its settings, scrolled as before as far as the
// text still reaches, and redraws it.
void Relayout(ZRField& field, bool keepScroll = true)
{
    if (field.GetOpenCount() == 0)
        return;
    const int32_t h = field.GetHScroll(), v = field.GetVScroll();
    if (!field.LayoutAll(true)) {
        ZRErrorReset();
        return;
    }
    const ZRObjectHandle self(&field);
    field.HScroll(keepScroll ? 0 : -h);
    if (self.IsValid())
        field.VScroll(keepScroll ? 0 : -v);
    if (self.IsValid()) {
        field.LayoutScrollbars();
        field.Redraw();
    }
}

template <uint32_t Flag>
void GetFlag(Context, Target target, bool& out)
{
    out = Of(target)->GetFlag(Flag);
}

// A switch that only decides how the mouse acts.
template <uint32_t Flag>
void SetFlag(Context, Target target, bool value)
{
    Of(target)->SetFlag(value, Flag);
}

// A switch that changes the layout or the drawing.
template <uint32_t Flag>
void SetLayoutFlag(Context, Target target, bool value)
{
    ZRField& field = *Of(target);
    // Setting listBehavior, to either value, takes the hilites away from an open field.
    if (Flag == kZRFieldFlagListBehavior && field.GetOpenCount() > 0 && !field.GetHilitedLines().empty())
        field.SetHilitedLines(nullptr, 0);
    if (field.GetFlag(Flag) == value)
        return;
    field.SetFlag(value, Flag);
    // Grid columns and list lines are never wrapped.
    if ((Flag == kZRFieldFlagVGrid || Flag == kZRFieldFlagListBehavior) && value)
        field.SetFlag(true, kZRFieldFlagDontWrap);
    if (Flag == kZRFieldFlagListBehavior && value)
        field.SetFlag(true, kZRFieldFlagLockText);
    Relayout(field);
}

// A field with vGrid or listBehavior never wraps: dontWrap stays on, whatever was asked.
void SetDontWrap(Context context, Target target, bool value)
{
    const ZRField& field = *Of(target);
    SetLayoutFlag<kZRFieldFlagDontWrap>(
        context, target, value || field.GetFlag(kZRFieldFlagVGrid) || field.GetFlag(kZRFieldFlagListBehavior));
}

// A locked field holds no text cursor, and its scrollbars take no focus by Tab. A list field is
// locked whatever its bit says, so setting the bit there always lays it out again.
void SetLockText(Context, Target target, bool value)
{
    ZRField& field = *Of(target);
    if (field.GetFlag(kZRFieldFlagLockText) == value && !field.GetFlag(kZRFieldFlagListBehavior))
        return;
    field.SetFlag(value, kZRFieldFlagLockText);
    ZRFieldReleaseCursorHold(&field);
    for (ZRScrollbar* scrollbar : {field.GetHScrollbar(), field.GetVScrollbar()})
        if (scrollbar != nullptr)
            scrollbar->SetFlag(false, kZRObjectFlagTraversalOn);
    Relayout(field);
}

void GetAutoHilite(Context, Target target, bool& out)
{
    out = !Of(target)->GetFlag(kFlagNoAutoHilite);
}

void SetAutoHilite(Context, Target target, bool value)
{
    Of(target)->SetFlag(!value, kFlagNoAutoHilite);
}

template <bool Horizontal>
void SetScrollbar(Context, Target target, bool value)
{
    ZRField& field = *Of(target);
    if (field.GetFlag(Horizontal ? kZRFieldFlagHScrollbar : kZRFieldFlagVScrollbar) == value)
        return;
    field.SetScrollbarProperty(Horizontal, value);
    Relayout(field);
}

void GetScrollbarWidth(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetScrollbarWidth();
}

void SetScrollbarWidth(Context, Target target, uint32_t value)
{
    ZRField& field = *Of(target);
    if (value == field.GetScrollbarWidth())
        return;
    field.SetScrollbarWidth(uint16_t(value));
    Relayout(field);
}

void GetCursorMovement(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetCursorMovement();
}

void SetCursorMovement(Context, Target target, uint32_t value)
{
    Of(target)->SetCursorMovement(value);
}

void GetTextDirection(Context, Target target, uint32_t& out)
{
    out = uint32_t(Of(target)->GetTextDirection());
}

void SetTextDirection(Context, Target target, uint32_t value)
{
    ZRField& field = *Of(target);
    field.SetTextDirection(int32_t(value));
    Relayout(field, false);
}

void GetTextAlign(Context, Target target, uint32_t*& out)
{
    *out = Of(target)->GetFlags() & kZRObjectFlagTextAlignMask;
}

void GetEffectiveTextAlign(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetFlags() & kZRObjectFlagTextAlignMask;
}

// Lines move across the field, so its text starts again from the top, as for a new direction.
void SetTextAlign(Context, Target target, const uint32_t* align)
{
    ZRField& field = *Of(target);
    field.SetFlag(false, kZRObjectFlagTextAlignMask);
    if (align != nullptr)
        field.SetFlag(true, *align & kZRObjectFlagTextAlignMask);
    Relayout(field, false);
}

void SetMargins(ZRField& field, const ZRControlMargins& margins)
{
    if (margins == field.GetMargins())
        return;
    field.SetMargins(margins);
    Relayout(field);
}

// One number when the four margins are equal, else left, top, right and bottom.
void GetMarginsRow(Context, Target target, ZRStringRef& out)
{
    const ZRControlMargins& m = Of(target)->GetMargins();
    const bool same = m.left == m.top && m.left == m.right && m.left == m.bottom;
    const bool made = same ? ZRStringFormat(&out, "%d", int(m.left))
                           : ZRStringFormat(&out, "%d,%d,%d,%d", int(m.left), int(m.top), int(m.right), int(m.bottom));
    if (!made)
        ZRErrorThrowOutOfMemory();
}

void SetMarginsRow(Context context, Target target, ZRStringRef value)
{
    ZRControlMargins margins;
    int16_t one;
    if (ZRStringToInt16(value, &one))
        margins = ZRControlMargins{one, one, one, one};
    else if (!ZRStringToRectangle(value, &margins.left, &margins.top, &margins.right, &margins.bottom)) {
        context.ThrowError(kErrorMargins);
        return;
    }
    SetMargins(*Of(target), margins);
}

template <int16_t ZRControlMargins::*Side>
void GetMargin(Context, Target target, int32_t& out)
{
    out = Of(target)->GetMargins().*Side;
}

template <int16_t ZRControlMargins::*Side>
void SetMargin(Context, Target target, int32_t value)
{
    ZRControlMargins margins = Of(target)->GetMargins();
    margins.*Side = int16_t(value);
    SetMargins(*Of(target), margins);
}

void GetStyle(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetStyle();
}

void SetStyle(Context, Target target, uint32_t value)
{
    Of(target)->SetStyle(value);
}

void GetLabel(Context, Target target, ZRStringRef& out)
{
    out = ZRRetain(Of(target)->GetLabel());
}

// The label is only kept: nothing shows it, so nothing is laid out or drawn again.
void SetLabel(Context, Target target, ZRStringRef value)
{
    Of(target)->SetLabel(value);
}

void GetFirstIndent(Context, Target target, int32_t& out)
{
    out = Of(target)->GetFirstIndent();
}

void SetFirstIndent(Context, Target target, int32_t value)
{
    ZRField& field = *Of(target);
    field.SetFirstIndent(int16_t(value));
    Relayout(field);
}

void GetWideMargins(Context, Target target, bool& out)
{
    out = Of(target)->GetMargins().left >= kWideMargin;
}

void SetWideMargins(Context, Target target, bool value)
{
    const int16_t margin = value ? kWideMargin : kNarrowMargin;
    if (Of(target)->GetMargins().left == margin)
        return;
    SetMargins(*Of(target), ZRControlMargins{margin, margin, margin, margin});
}

// Only an open list field has hilites to tell.
void GetHilitedLines(Context context, Target target, uint32_t& count, int32_t*& values)
{
    const ZRField& field = *Of(target);
    const std::vector<uint32_t>& lines = field.GetHilitedLines();
    count = 0;
    values = nullptr;
    if (lines.empty() || field.GetOpenCount() == 0 || !field.GetFlag(kZRFieldFlagListBehavior))
        return;
    void* block = nullptr;
    if (!ZRMemoryAllocate(lines.size() * sizeof(int32_t), &block)) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return;
    }
    values = static_cast<int32_t*>(block);
    for (size_t i = 0; i < lines.size(); ++i)
        values[i] = int32_t(lines[i]);
    count = uint32_t(lines.size());
}

// Only a list field that is open takes hilites; the first line named is scrolled into view.
void SetHilitedLines(Context context, Target target, uint32_t count, const int32_t* values)
{
    ZRField& field = *Of(target);
    if (field.GetOpenCount() == 0 || !field.GetFlag(kZRFieldFlagListBehavior))
        return;
    std::vector<uint32_t> lines;
    try {
        for (uint32_t i = 0; i < count; ++i)
            if (values[i] > 0)
                lines.push_back(uint32_t(values[i]));
    } catch (const std::bad_alloc&) {
        context.SetStatus(kZRExecStatusError);
        return;
    }
    field.SetHilitedLines(lines.data(), uint32_t(lines.size()), true);
}

// The field's own tab stops, as stops or as widths (the first stop, then the distance from each
// stop to the next); empty when the field has none of its own.
template <bool Widths>
void GetTabList(Context context, Target target, uint32_t& count, int32_t*& values)
{
    const std::vector<uint16_t>& stops = Of(target)->GetTabStops();
    count = 0;
    values = nullptr;
    if (stops.empty())
        return;
    void* block = nullptr;
    if (!ZRMemoryAllocate(stops.size() * sizeof(int32_t), &block)) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return;
    }
    values = static_cast<int32_t*>(block);
    for (size_t i = 0; i < stops.size(); ++i)
        values[i] = int32_t(stops[i]) - (Widths && i > 0 ? int32_t(stops[i - 1]) : 0);
    count = uint32_t(stops.size());
}

// Numbers to stops: widths add up; in stop mode a number smaller than the one before is a width
// from it. A stop outside 0 to 65535 is refused with 453 and leaves the field without stops of its
// own, as an empty list does.
template <bool Widths>
void SetTabList(Context context, Target target, uint32_t count, const int32_t* values)
{
    ZRField& field = *Of(target);
    std::vector<uint16_t> stops;
    bool refused = false;
    try {
        int64_t last = 0;
        for (uint32_t i = 0; i < count; ++i) {
            int64_t stop = values[i];
            if (Widths ? i > 0 : stop < last)
                stop += last;
            if (stop < 0 || stop > UINT16_MAX) {
                refused = true;
                stops.clear();
                break;
            }
            stops.push_back(uint16_t(stop));
            last = stop;
        }
    } catch (const std::bad_alloc&) {
        context.SetStatus(kZRExecStatusError);
        return;
    }
    field.SetTabStops(std::move(stops));
    Relayout(field);
    if (refused)
        context.ThrowError(kZRScriptErrorPropertyNumberRange);
}

void GetTabAlign(Context context, Target target, ZRStringRef& out)
{
    std::string names;
    try {
        for (uint32_t code : Of(target)->GetTabAlignments()) {
            const char* name = ZRTabAlignName(code);
            names += names.empty() ? "" : ",";
            names += name != nullptr ? name : "left";
        }
    } catch (const std::bad_alloc&) {
        context.SetStatus(kZRExecStatusError);
        return;
    }
    if (!ZRStringCreateWithCString(names.c_str(), &out)) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
    }
}

// A list of "left", "center" and "right" (without regard to case, blanks around each word
// allowed); any other word refuses the whole list and the field keeps its alignments.
void SetTabAlign(Context context, Target target, ZRStringRef value)
{
    std::vector<uint32_t> codes;
    if (ZRTabAlignListFromText(value, codes) != ZRTabAlignListStatus::kOk) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return;
    }
    ZRField& field = *Of(target);
    field.SetTabAlignments(std::move(codes));
    Relayout(field, false);
}

void GetKeyboardType(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetKeyboardType();
}

void SetKeyboardType(Context, Target target, uint32_t value)
{
    Of(target)->SetKeyboardType(uint8_t(value & 0xF));
}

void GetReturnKeyType(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetReturnKeyType();
}

void SetReturnKeyType(Context, Target target, uint32_t value)
{
    Of(target)->SetReturnKeyType(uint8_t(value & 0xF));
}

constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter,
                             ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter};
}

constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyShowLines, kZRPropertyTypeBool, GetFlag<kFlagShowLines>, SetLayoutFlag<kFlagShowLines>),
    Row(kZRPropertyDontWrap, kZRPropertyTypeBool, GetFlag<kZRFieldFlagDontWrap>, SetDontWrap),
    Row(kZRPropertyFixedLineHeight, kZRPropertyTypeBool, GetFlag<kZRFieldFlagFixedLineHeight>,
        SetLayoutFlag<kZRFieldFlagFixedLineHeight>),
    Row(kZRPropertyLockText, kZRPropertyTypeBool, GetFlag<kZRFieldFlagLockText>, SetLockText),
    Row(kZRPropertyHGrid, kZRPropertyTypeBool, GetFlag<kZRFieldFlagHGrid>, SetLayoutFlag<kZRFieldFlagHGrid>),
    Row(kZRPropertyVGrid, kZRPropertyTypeBool, GetFlag<kZRFieldFlagVGrid>, SetLayoutFlag<kZRFieldFlagVGrid>),
    Row(kZRPropertyListBehavior, kZRPropertyTypeBool, GetFlag<kZRFieldFlagListBehavior>,
        SetLayoutFlag<kZRFieldFlagListBehavior>),
    Row(kZRPropertyMultipleHilites, kZRPropertyTypeBool, GetFlag<kFlagMultipleHilites>, SetFlag<kFlagMultipleHilites>),
    Row(kZRPropertyNonContiguousHilites, kZRPropertyTypeBool, GetFlag<kFlagNonContiguousHilites>,
        SetFlag<kFlagNonContiguousHilites>),
    Row(kZRPropertyToggleHilites, kZRPropertyTypeBool, GetFlag<kFlagToggleHilites>, SetFlag<kFlagToggleHilites>),
    Row(kZRPropertyThreeDHilite, kZRPropertyTypeBool, GetFlag<kFlagThreeDHilite>, SetLayoutFlag<kFlagThreeDHilite>),
    Row(kZRPropertyAutoArm, kZRPropertyTypeBool, GetFlag<kFlagAutoArm>, SetFlag<kFlagAutoArm>),
    Row(kZRPropertyAutoHilite, kZRPropertyTypeBool, GetAutoHilite, SetAutoHilite),
    Row(kZRPropertyHScrollbar, kZRPropertyTypeBool, GetFlag<kZRFieldFlagHScrollbar>, SetScrollbar<true>),
    Row(kZRPropertyVScrollbar, kZRPropertyTypeBool, GetFlag<kZRFieldFlagVScrollbar>, SetScrollbar<false>),
    Row(kZRPropertyScrollbarWidth, kZRPropertyTypeUInt16, GetScrollbarWidth, SetScrollbarWidth),
    Row(kZRPropertyCursorMovement, kZRPropertyTypeEnum, GetCursorMovement, SetCursorMovement,
        &kZRVocabularyCursorMovement),
    Row(kZRPropertyTextDirection, kZRPropertyTypeEnum, GetTextDirection, SetTextDirection, &kZRVocabularyTextDirection),
    {kZRPropertyTextAlign, false, kZRPropertyTypeOptionalEnum, &kZRVocabularyTextAlign, GetTextAlign, SetTextAlign,
     true},
    {kZRPropertyTextAlign, true, kZRPropertyTypeEnum, &kZRVocabularyTextAlign, GetEffectiveTextAlign, {}, true},
    Row(kZRPropertyMargins, kZRPropertyTypeString, GetMarginsRow, SetMarginsRow),
    Row(kZRPropertyLeftMargin, kZRPropertyTypeInt16, GetMargin<&ZRControlMargins::left>,
        SetMargin<&ZRControlMargins::left>),
    Row(kZRPropertyRightMargin, kZRPropertyTypeInt16, GetMargin<&ZRControlMargins::right>,
        SetMargin<&ZRControlMargins::right>),
    Row(kZRPropertyTopMargin, kZRPropertyTypeInt16, GetMargin<&ZRControlMargins::top>,
        SetMargin<&ZRControlMargins::top>),
    Row(kZRPropertyBottomMargin, kZRPropertyTypeInt16, GetMargin<&ZRControlMargins::bottom>,
        SetMargin<&ZRControlMargins::bottom>),
    Row(kZRPropertyStyle, kZRPropertyTypeEnum, GetStyle, SetStyle, &kZRVocabularyFieldStyle),
    Row(kZRPropertyLabel, kZRPropertyTypeString, GetLabel, SetLabel),
    Row(kZRPropertyFirstIndent, kZRPropertyTypeInt16, GetFirstIndent, SetFirstIndent),
    Row(kZRPropertyWideMargins, kZRPropertyTypeBool, GetWideMargins, SetWideMargins),
    Row(kZRPropertyHilitedLines, kZRPropertyTypeItemsOfInt, GetHilitedLines, SetHilitedLines),
    Row(kZRPropertyTabStops, kZRPropertyTypeItemsOfInt, GetTabList<false>, SetTabList<false>),
    Row(kZRPropertyTabWidths, kZRPropertyTypeItemsOfInt, GetTabList<true>, SetTabList<true>),
    Row(kZRPropertyTabAlign, kZRPropertyTypeString, GetTabAlign, SetTabAlign),
    Row(kZRPropertyKeyboardType, kZRPropertyTypeEnum, GetKeyboardType, SetKeyboardType, &kZRVocabularyKeyboardType),
    Row(kZRPropertyReturnKeyType, kZRPropertyTypeEnum, GetReturnKeyType, SetReturnKeyType, &kZRVocabularyReturnKeyType),
};

}  // namespace

uint32_t ZRField::GetStyle() const
{
    if (GetFlag(kZRFieldFlagVScrollbar))
        return kStyleScrolling;
    if (!GetFlag(kZRObjectFlagOpaque))
        return kStyleTransparent;
    if (GetFlag(kZRObjectFlagShadow))
        return kStyleShadow;
    if (GetFlag(kZRObjectFlagShowBorder))
        return kStyleRectangle;
    return kStyleOpaque;
}

void ZRField::SetStyle(uint32_t style)
{
    const uint32_t before = GetFlags();
    SetFlag(false, kZRObjectFlagShowBorder | kZRObjectFlagOpaque | kZRObjectFlagShadow);
    if (style == kStyleScrolling) {
        if (!GetFlag(kZRFieldFlagVScrollbar))
            SetScrollbarProperty(false, true);
        SetFlag(true, kZRObjectFlagShowBorder | kZRObjectFlagOpaque);
    } else {
        if (GetFlag(kZRFieldFlagHScrollbar))
            SetScrollbarProperty(true, false);
        if (GetFlag(kZRFieldFlagVScrollbar))
            SetScrollbarProperty(false, false);
        switch (style) {
        case kStyleTransparent:
            SetFlag(true, kZRObjectFlagThreeD);
            break;
        case kStyleShadow:
            SetFlag(true, kZRObjectFlagShowBorder | kZRObjectFlagOpaque | kZRObjectFlagShadow);
            break;
        case kStyleOpaque:
            SetFlag(true, kZRObjectFlagOpaque);
            break;
        default:
            SetFlag(true, kZRObjectFlagShowBorder | kZRObjectFlagOpaque);
            break;
        }
    }
    if (GetFlags() == before)
        return;
    SetLayerAttrsChanged(true);
    ::Relayout(*this);
}

constinit const ZRPropertyTable kZRFieldSettingsPropertyTable = {&kZRFieldStyledTextPropertyTable,
                                                                 uint32_t(std::size(kRows)), kRows};
