// Where a range of a field's text lies: its character and line index, and its top, left, width and
// height on the card from the layout; with the scroll and layout property rows of the field. Ranges
// are code units of the card's text, each paragraph counting one more for its line end. A closed
// field has no layout: its geometry is 0.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

#include "controls/field.h"
#include "exec/exec_context.h"
#include "field_layout_rows.h"
#include "field_text_range.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_index.h"
#include "objects/keyed_object_target.h"

namespace {

// The chunk type given to ZRStringUnmapIndices wherever a span of code units has to be turned into
// a count of characters.
constexpr ZRCharChunkType kCharacters = 2;

// The cast is unchecked: these rows may only be bound to targets whose object is a field.
ZRField* FieldOf(const ZRKeyedObjectTarget& target)
{
    return static_cast<ZRField*>(target.GetObject());
}

// Also an unchecked cast. Only rows that are reached with a range target may call this; the
// whole-field rows use target.part and never come here.
const ZRTextRangeTarget& RangeOf(const ZRKeyedObjectTarget& target)
{
    return static_cast<const ZRTextRangeTarget&>(target);
}

// Clears the pending error, so that the failure travels in the context's status alone. It does not
// end the row: a caller with work left must return after it.
void Failed(ZRExecContext& context)
{
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
}

// Where a range lies, from one walk over the paragraphs it covers.
struct RangeGeometry {
    // Top and left include the field's text origin, so they are not relative to the text area.
    int32_t top = 0;
    int32_t left = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The geometry of [start, end) of the text on display; false while the field is closed.
bool MeasureRange(ZRField& field, uint32_t start, uint32_t end, RangeGeometry* out)
{
    *out = RangeGeometry{};
    if (field.GetOpenCount() == 0)
        return false;
    // Geometry is always taken from part 0, whatever part the target names; the text rows pass
    // target.part on instead.
    ZRParagraphList* found = field.GetParagraphs(0);
    // A layout that fails is treated like a closed field: the error is dropped and the caller
    // reports 0 without setting a status.
    if (found == nullptr || !field.LayoutAll(false)) {
        ZRErrorReset();
        return false;
    }
    ZRParagraphList& paragraphs = *found;
    const uint16_t fixed = field.GetFixedLineHeight();
    // The paragraph holding start, and the range relative to it.
    size_t first = 0;
    // 64-bit, so that adding up paragraph lengths cannot wrap against a 32-bit start.
    int64_t base = 0;
    // Stops at the last paragraph at the latest, so a start past the text is measured there. The
    // list must hold at least one paragraph. With lengths 5 and 3, start 5 is the first
    // paragraph's line end and start 6 opens the second, with base 6.
    for (; first + 1 < paragraphs.size(); ++first) {
        const int64_t span = int64_t(paragraphs[first]->GetLength()) + 1;
        if (int64_t(start) < base + span)
            break;
        base += span;
    }
    int32_t relativeStart = int32_t(std::clamp<int64_t>(int64_t(start) - base, 0, INT32_MAX));
    // The lower bound is relativeStart, so a range whose end comes before its start is measured as
    // empty at its start: with base 6, a start of 8 and an end of 7 both become 2.
    int32_t relativeEnd = int32_t(std::clamp<int64_t>(int64_t(end) - base, relativeStart, INT32_MAX));
    float lineX = 0, lineTop = 0;
    // lineTop is the top of the starting line within its paragraph. It is used twice: added for
    // the top here, and taken off the summed height at the end.
    paragraphs[first]->GetIndexPosition(relativeStart, fixed, &lineX, &lineTop);
    const float textLeft = float(field.GetTextOriginX());
    out->top = int32_t(field.GetTextOriginY() + field.GetParagraphY(first) + lineTop);
    // Inverted on purpose: if no paragraph yields an extent, minimum stays above maximum, which is
    // how the empty case is told apart below.
    float minimum = FLT_MAX, maximum = -FLT_MAX;
    int64_t height = 0;
    for (size_t i = first; i < paragraphs.size(); ++i) {
        // GetRangeExtent receives both ends by address, and the loop relies on it to move them on
        // to the next paragraph. The copy keeps the end as this paragraph sees it, which
        // GetHeightThrough needs.
        const int32_t through = relativeEnd;
        float left, right;
        if (paragraphs[i]->GetRangeExtent(&relativeStart, &relativeEnd, &left, &right)) {
            minimum = std::min(minimum, left);
            maximum = std::max(maximum, right);
        }
        height += paragraphs[i]->GetHeightThrough(through, fixed);
        // Nothing of the range is left for the paragraphs that follow.
        if (relativeEnd <= 0)
            break;
    }
    if (minimum > maximum) {
        out->left = int32_t(std::floor(textLeft));
        out->width = 0;
    } else {
        // Left is rounded down and the width up, the width from the unrounded edges. With textLeft
        // 10, minimum 3.5 and maximum 20.25, left is 13 and the width is 17 (from 16.75).
        out->left = int32_t(std::floor(textLeft + minimum));
        out->width = int32_t(std::ceil(maximum - minimum));
    }
    // The sum counts from the top of the first paragraph, so the lines above the starting one come
    // off: paragraph heights of 60 and 15 with lineTop 20 give 55.
    out->height = int32_t(std::clamp<int64_t>(height - int64_t(lineTop), INT32_MIN, INT32_MAX));
    return true;
}

template <typename Pick>
void RangeGeometryRow(const ZRKeyedObjectTarget& target, int32_t& value, Pick pick)
{
    const ZRTextRangeTarget& range = RangeOf(target);
    RangeGeometry geometry;
    // A range that cannot be measured gives 0, with no error status.
    value = MeasureRange(*FieldOf(target), range.start, range.finish, &geometry) ? pick(geometry) : 0;
}

}  // namespace

// Writes the position of one code unit of the displayed text as "x,y". With no layout to ask, it
// hands out kZREmptyString and still returns true, so false comes only from the formatting of the
// string. The caller owns the reference it gets.
bool ZRField::CopyLocation(uint32_t index, ZRStringRef* out)
{
    ZRParagraphList* paragraphs = GetOpenCount() > 0 ? GetParagraphs(0) : nullptr;
    if (paragraphs == nullptr || !LayoutAll(false)) {
        ZRErrorReset();
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    // The same walk as in MeasureRange: each paragraph spans its length plus one, and an index
    // past the text falls to the last paragraph.
    size_t paragraph = 0;
    uint64_t base = 0;
    for (; paragraph + 1 < paragraphs->size(); ++paragraph) {
        const uint64_t span = uint64_t((*paragraphs)[paragraph]->GetLength()) + 1;
        if (index < base + span)
            break;
        base += span;
    }
    float x = 0, y = 0;
    // The offset within the paragraph, capped to fit int32_t. The inner min keeps the unsigned
    // subtraction from going below 0. With paragraph lengths 5 and 3, index 7 gives base 6 and
    // offset 1.
    const int32_t offset = int32_t(std::min<uint64_t>(index - std::min<uint64_t>(index, base), INT32_MAX));
    (*paragraphs)[paragraph]->GetIndexPosition(offset, m_fixedHeight, &x, &y);
    return ZRStringFormat(out, "%d,%d", int(std::floor(x)) + GetTextOriginX(),
                          int(y) + GetParagraphY(paragraph) + GetTextOriginY());
}

void ZRFieldGetHScrollRow(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    value = FieldOf(target)->GetHScroll();
}

void ZRFieldSetHScrollRow(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t value)
{
    ZRField* field = FieldOf(target);
    // A field not on show has no layout to scroll; it shows its text from the top when it opens.
    if (field->GetOpenCount() == 0)
        return;
    // HScroll takes a distance, not a position, so the difference from the current scroll is
    // passed: at 30, a value of 100 scrolls by 70. It is worked out in 64 bits and clamped,
    // because two int32_t values can differ by more than an int32_t holds.
    field->HScroll(int32_t(std::clamp<int64_t>(int64_t(value) - field->GetHScroll(), INT32_MIN, INT32_MAX)));
}

void ZRFieldGetVScrollRow(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    value = FieldOf(target)->GetVScroll();
}

void ZRFieldSetVScrollRow(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t value)
{
    ZRField* field = FieldOf(target);
    if (field->GetOpenCount() == 0)
        return;
    // As for the horizontal scroll, the wanted position is turned into a clamped distance from the
    // current one.
    field->VScroll(int32_t(std::clamp<int64_t>(int64_t(value) - field->GetVScroll(), INT32_MIN, INT32_MAX)));
}

void ZRFieldGetFormattedWidthRow(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    value = FieldOf(target)->GetFormattedWidth();
}

void ZRFieldGetFormattedHeightRow(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    value = FieldOf(target)->GetFormattedHeight();
}

namespace {

// One page of the text on display when it is cut into pages of the text area's height: the height
// it uses and the code units it holds, [first, end) of the text.
struct Page {
    // What the lines and paragraph spacing take up, not the full page height; a last page is
    // usually shorter.
    int32_t height = 0;
    uint32_t first = 0;
    uint32_t end = 0;
};

// Cuts the laid-out text into pages: each takes whole lines while they fit, a paragraph's room
// above with its first line and its room below after its last; a line taller than a page makes a
// page of its own. Hidden paragraphs take no room but their text is counted. False when memory
// runs out (out-of-memory pending); a closed field has no pages.
bool CutIntoPages(ZRField& field, std::vector<Page>& pages)
{
    // Success with no pages, so the page rows return an empty result for a closed field and not an
    // error.
    if (field.GetOpenCount() == 0)
        return true;
    if (!field.LayoutAll(false))
        return false;
    const ZRParagraphList* paragraphs = field.GetParagraphs(0);
    if (paragraphs == nullptr)
        return false;
    const int32_t pageHeight = field.GetTextAreaHeight();
    const uint16_t fixed = field.GetFixedLineHeight();
    Page page;
    // Height still free on the current page. It is kept from going below 0, so that a page's
    // height never comes out above pageHeight.
    int32_t room = pageHeight;
    // Code units passed so far. The current page holds [page.first, at), and the two are equal
    // exactly while it holds no text.
    uint32_t at = 0;
    // Closes the current page at the running position and starts the next one there, so pages
    // follow each other without gaps. The height must be taken before room is reset.
    auto endPage = [&]() {
        page.height = pageHeight - room;
        page.end = at;
        pages.push_back(page);
        page = Page{0, at, at};
        room = pageHeight;
    };
    try {
        for (const auto& paragraph : *paragraphs) {
            const std::vector<ZRLine>& lines = paragraph->GetLines();
            if (paragraph->GetHidden() || lines.empty()) {
                at += uint32_t(paragraph->GetLength()) + 1;
                continue;
            }
            for (size_t line = 0; line < lines.size(); ++line) {
                // The space above is charged together with the first line, so both move to the
                // next page when they do not fit.
                const int32_t above = line == 0 ? paragraph->GetSpaceTop() : 0;
                const int32_t height = above + lines[line].GetHeight(fixed);
                // The second test stops a page without text from being closed, which is what lets
                // an overtall line sit on a page of its own. With a page height of 100 and three
                // lines of 40, room is 20 after two; the third closes a page of height 80 and
                // leaves 60 on the next.
                if (height > room && at > page.first)
                    endPage();
                room = std::max(room - height, 0);
                at += uint32_t(lines[line].length);
            }
            // Space below never opens a page: whatever does not fit is cut off.
            room = std::max(room - paragraph->GetSpaceBottom(), 0);
            // The line end belongs to the paragraph's last page.
            at += 1;
        }
        // The last page is still open here. It counts if it has used height or holds text, even
        // when that text is all hidden.
        if (room != pageHeight || at > page.first)
            endPage();
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return false;
    }
    return true;
}

// Copies the numbers into a block from ZRMemoryAllocate, which passes to the caller and is not
// freed here. Count and values are cleared first, so an empty list or a failed allocation leaves 0
// and null.
bool HandOver(ZRExecContext& context, const std::vector<int32_t>& numbers, uint32_t& count, int32_t*& values)
{
    count = 0;
    values = nullptr;
    if (numbers.empty())
        return true;
    void* block = nullptr;
    if (!ZRMemoryAllocate(numbers.size() * sizeof(int32_t), &block)) {
        Failed(context);
        return false;
    }
    values = static_cast<int32_t*>(block);
    std::copy(numbers.begin(), numbers.end(), values);
    count = uint32_t(numbers.size());
    return true;
}

}  // namespace

void ZRFieldGetPageHeightsRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, uint32_t& count,
                              int32_t*& values)
{
    std::vector<Page> pages;
    std::vector<int32_t> heights;
    // CutIntoPages catches its own allocation failures; the handler here is for the growth of
    // heights.
    try {
        if (!CutIntoPages(*FieldOf(target), pages)) {
            Failed(context);
            return;
        }
        for (const Page& page : pages)
            heights.push_back(page.height);
    } catch (const std::bad_alloc&) {
        Failed(context);
        return;
    }
    // The result can be ignored, since a failure has already been set in the context.
    HandOver(context, heights, count, values);
}

// Each page as the characters it holds, "first,last" (1-based, line ends counted), a line each.
void ZRFieldGetPageRangesRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    ZRField& field = *FieldOf(target);
    std::vector<Page> pages;
    ZRAutoRef<ZRStringRef> text, ranges;
    // The text comes from part 0 because CutIntoPages measures that part, so the offsets of its
    // pages fit this string.
    if (!CutIntoPages(field, pages) || !field.CopyText(0, text.Out()) || !ZRStringCreateMutable(0, ranges.Out())) {
        Failed(context);
        return;
    }
    // The last paragraph has no line end in the text: a page ends at the text's end at most.
    const uint32_t length = ZRStringGetLength(text.Get());
    // Counts the characters in the first units code units. If the mapping fails, each code unit is
    // counted as one character.
    auto characters = [&](uint32_t units) {
        ZRRange counted;
        units = std::min(units, length);
        if (!ZRStringUnmapIndices(text.Get(), kCharacters, ZRRange{0, units}, &counted))
            counted = ZRRange{0, units};
        return counted.length;
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        // Turns a half-open range from 0 into an inclusive one from 1, so only first gets the + 1.
        // If each unit is one character and the text has 19, pages [0,12) and [12,20) become
        // "1,12" and "13,19"; the last end is cut to the text's length.
        if (!ZRStringAppendFormat(ranges.Get(), i == 0 ? "%u,%u" : "\n%u,%u", unsigned(characters(pages[i].first) + 1),
                                  unsigned(characters(pages[i].end)))) {
            Failed(context);
            return;
        }
    }
    value = ranges.Take();
}

void ZRFieldGetFormattedTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    // 0 to UINT32_MAX stands for the whole text here and in the other whole-field rows.
    if (!FieldOf(target)->CopyFormattedText(target.part, 0, UINT32_MAX, &value))
        Failed(context);
}

void ZRFieldGetUnicodeFormattedTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRDataRef& value)
{
    ZRAutoRef<ZRStringRef> text;
    if (!FieldOf(target)->CopyFormattedText(target.part, 0, UINT32_MAX, text.Out()) ||
        !ZRStringEncode(text.Get(), kZRStringEncodingUTF16, false, &value))
        Failed(context);
}

void ZRFieldGetRangeTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    const ZRTextRangeTarget& range = RangeOf(target);
    ZRAutoRef<ZRStringRef> text;
    if (!FieldOf(target)->CopyText(target.part, text.Out())) {
        Failed(context);
        return;
    }
    const uint32_t length = ZRStringGetLength(text.Get());
    // Out-of-range ends are cut to the text and a reversed range becomes empty. In a text of 10, 8
    // to 15 copies 2 units from 8, and 12 to 15 copies none. The start must be limited first: it
    // is the lower bound of the clamp, which may not exceed length.
    const uint32_t from = std::min(range.start, length), to = std::clamp(range.finish, from, length);
    if (!ZRStringCopySubstring(text.Get(), ZRRange{from, to - from}, &value))
        Failed(context);
}

void ZRFieldGetRangePlainTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    const ZRTextRangeTarget& range = RangeOf(target);
    // Unlike the range text row, this one does not limit the range itself; both ends go to
    // CopyPlainText as they are.
    if (!FieldOf(target)->CopyPlainText(target.part, range.start, range.finish, &value))
        Failed(context);
}

void ZRFieldGetRangeUnicodePlainTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRDataRef& value)
{
    const ZRTextRangeTarget& range = RangeOf(target);
    ZRAutoRef<ZRStringRef> text;
    if (!FieldOf(target)->CopyPlainText(target.part, range.start, range.finish, text.Out()) ||
        !ZRStringEncode(text.Get(), kZRStringEncodingUTF16, false, &value))
        Failed(context);
}

void ZRFieldGetPlainTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    if (!FieldOf(target)->CopyPlainText(target.part, 0, UINT32_MAX, &value))
        Failed(context);
}

void ZRFieldGetUnicodePlainTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRDataRef& value)
{
    ZRAutoRef<ZRStringRef> text;
    if (!FieldOf(target)->CopyPlainText(target.part, 0, UINT32_MAX, text.Out()) ||
        !ZRStringEncode(text.Get(), kZRStringEncodingUTF16, false, &value))
        Failed(context);
}

void ZRFieldGetRangeFormattedTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    const ZRTextRangeTarget& range = RangeOf(target);
    if (!FieldOf(target)->CopyFormattedText(target.part, range.start, range.finish, &value))
        Failed(context);
}

// The padding must succeed before the text is replaced; if it fails, SetTextRange is not called.
void ZRFieldSetRangeTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    const ZRTextRangeTarget& range = RangeOf(target);
    // A range past the end of the text gets its line ends first, as a put into it would.
    if (!ZRFieldPadToRange(*FieldOf(target), range) ||
        !FieldOf(target)->SetTextRange(target.part, range.start, range.finish, value))
        Failed(context);
}

void ZRFieldGetRangeUnicodeTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRDataRef& value)
{
    ZRStringRef text = nullptr;
    ZRFieldGetRangeTextRow(context, target, text);
    ZRAutoRef<ZRStringRef> held(text);
    // A null text means that the row called above failed and has already set the status, so there
    // is nothing to encode or report.
    if (text != nullptr && !ZRStringEncode(text, kZRStringEncodingUTF16, false, &value))
        Failed(context);
}

void ZRFieldSetRangeUnicodeTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRDataRef value)
{
    // Data that is not UTF-16 replaces nothing.
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringDecode(value, kZRStringEncodingUTF16, false, text.Out())) {
        Failed(context);
        return;
    }
    // The range row does the padding and sets the status for its own failures.
    ZRFieldSetRangeTextRow(context, target, text.Get());
}

void ZRFieldGetRangeUnicodeFormattedTextRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, ZRDataRef& value)
{
    const ZRTextRangeTarget& range = RangeOf(target);
    ZRAutoRef<ZRStringRef> text;
    if (!FieldOf(target)->CopyFormattedText(target.part, range.start, range.finish, text.Out()) ||
        !ZRStringEncode(text.Get(), kZRStringEncodingUTF16, false, &value))
        Failed(context);
}

void ZRFieldGetRangeEncodingRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, uint32_t& value)
{
    ZRStringRef text = nullptr;
    ZRFieldGetRangeTextRow(context, target, text);
    ZRAutoRef<ZRStringRef> held(text);
    // 1 when the range's text cannot be held in the native encoding, otherwise 0. It is also 0
    // when the text could not be fetched, in which case the status is already set.
    value = text != nullptr && !ZRStringCanBeNative(text) ? 1 : 0;
}

void ZRFieldGetRangeCharIndexRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value)
{
    ZRAutoRef<ZRStringRef> text;
    if (!FieldOf(target)->CopyText(target.part, text.Out())) {
        Failed(context);
        return;
    }
    // A start past the text is counted as the text's end.
    const uint32_t start = std::min(RangeOf(target).start, ZRStringGetLength(text.Get()));
    ZRRange characters;
    if (!ZRStringUnmapIndices(text.Get(), kCharacters, ZRRange{0, start}, &characters))
        characters = ZRRange{0, start};
    // The index is the number of characters before start, plus one. Capping at INT32_MAX - 1
    // leaves room for that one.
    value = int32_t(std::min<uint32_t>(characters.length, INT32_MAX - 1)) + 1;
}

// Counts paragraphs, not the lines they wrap into, and from 1. It reads the paragraphs of the
// target's part without asking for a layout.
void ZRFieldGetRangeLineIndexRow(ZRExecContext& context, const ZRKeyedObjectTarget& target, int32_t& value)
{
    ZRParagraphList* paragraphs = FieldOf(target)->GetParagraphs(target.part);
    if (paragraphs == nullptr) {
        Failed(context);
        return;
    }
    const uint64_t start = RangeOf(target).start;
    uint64_t base = 0;
    size_t line = 0;
    for (; line + 1 < paragraphs->size(); ++line) {
        base += uint64_t((*paragraphs)[line]->GetLength()) + 1;
        if (start < base)
            break;
    }
    value = int32_t(std::min<size_t>(line + 1, INT32_MAX));
}

void ZRFieldGetRangeFormattedTopRow(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    // Each single-value row measures the whole range again and picks one number from the result.
    RangeGeometryRow(target, value, [](const RangeGeometry& g) { return g.top; });
}

void ZRFieldGetRangeFormattedLeftRow(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    RangeGeometryRow(target, value, [](const RangeGeometry& g) { return g.left; });
}

void ZRFieldGetRangeFormattedWidthRow(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    RangeGeometryRow(target, value, [](const RangeGeometry& g) { return g.width; });
}

void ZRFieldGetRangeFormattedHeightRow(ZRExecContext&, const ZRKeyedObjectTarget& target, int32_t& value)
{
    RangeGeometryRow(target, value, [](const RangeGeometry& g) { return g.height; });
}

// Gets all four numbers from a single measurement, in the order left, top, width, height, which is
// not the order of the fields in RangeGeometry.
void ZRFieldGetRangeFormattedRectRow(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRRectangle32& value)
{
    const ZRTextRangeTarget& range = RangeOf(target);
    RangeGeometry geometry;
    // Stays as the result when the range cannot be measured.
    value = ZRRectangle32{0, 0, 0, 0};
    if (MeasureRange(*FieldOf(target), range.start, range.finish, &geometry))
        value = ZRRectangle32{geometry.left, geometry.top, geometry.width, geometry.height};
}
