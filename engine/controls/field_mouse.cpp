// The mouse in a field under the browse tool: a press places the insertion point, a drag selects,
// a double press selects words and a third press paragraphs, Shift extends the selection; list
// fields hilite whole lines (several with multipleHilites); a press on a link of a locked field
// shows the link pressed while the mouse stays on it, and a release there marks it visited and
// sends "linkClicked" with its target. Presses on the field's own scrollbars are
// theirs. Editable fields keep the left button to themselves; locked and list fields tell scripts
// with "mouseDown" and "mouseUp". Also the text under the last click and under the mouse, for the
// click and mouse functions.
#include <algorithm>
#include <cmath>

#include "controls/field.h"
#include "controls/scrollbar.h"
#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "field_cursor_hold.h"
#include "fields/line.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/unicode.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "objects/text_style.h"
#include "runtime/clipboard.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"

ZRPoint ZRfieldclickloc{0, 0};

namespace {

constexpr uint32_t kToolBrowse = 1;
constexpr uint16_t kShift = 1;
constexpr uint16_t kControl = 2;
constexpr uint32_t kFlagMultipleHilites = 0x1000000;
constexpr uint32_t kFlagNonContiguousHilites = 0x2000000;
constexpr uint32_t kFlagNoAutoHilite = 0x10000000;
constexpr uint32_t kFlagToggleHilites = 0x20000000;
// Field state: a selection is being dragged; the field holds its stack's cursor.
constexpr uint32_t kStateSelecting = 0x2000;
constexpr uint32_t kStateHoldsCursor = 0x10000;

// The gesture in progress (one at a time, main thread): the unit it selects by (characters,
// words, paragraphs) and the range it started on, which stays selected whichever way it goes.
enum Unit : uint8_t { kUnitChar, kUnitWord, kUnitParagraph };
Unit g_unit = kUnitChar;
uint32_t g_anchorStart = 0;
uint32_t g_anchorEnd = 0;
// Whether a list gesture toggles single lines instead of hiliting a run of them.
bool g_toggling = false;

// The link pressed last: its field, its range and where it shows on the line pressed; the target
// is read on the release.
ZRObjectHandle g_linkField;
uint32_t g_linkStart = 0;
uint32_t g_linkEnd = 0;
ZRRectangle g_linkRect{0, 0, 0, 0};

// A press inside the active field's selection: the selection stays for a drag of its text, and a
// release without one places the insertion point.
ZRObjectHandle g_pressInSelection;

// When a press happened: a scripted one at its own run-loop time, another at its event's time, so
// that a busy machine handling presses late does not change how far apart they were.
struct PressTime {
    bool scripted = false;
    double seconds = 0;
    uint32_t eventMillis = 0;
};

PressTime PressTimeNow()
{
    if (ZRscreen != nullptr && ZRscreen->GetSimulatedInputTime() >= 0)
        return PressTime{true, ZRscreen->GetSimulatedInputTime(), 0};
    return PressTime{false, 0, ZReventtime};
}

// Whether the later press came within the double-click interval of the earlier; presses of the
// two kinds are on different clocks, so never. Event times are unsigned: a wrapped clock still
// gives a small difference.
bool WithinDoubleClick(const PressTime& earlier, const PressTime& later)
{
    if (earlier.scripted != later.scripted)
        return false;
    if (later.scripted)
        return later.seconds - earlier.seconds < ZRdoubleclickinterval / 1000.0;
    return uint32_t(later.eventMillis - earlier.eventMillis) < ZRdoubleclickinterval;
}

// The last double press, for a third press that selects a paragraph.
ZRObjectHandle g_doubleField;
PressTime g_doubleTime;
ZRPoint g_doublePoint{0, 0};

bool IsWordBreak(uint32_t codepoint)
{
    return ZRUnicodeIsWhitespace(codepoint) || ZRUnicodeIsPunctuation(codepoint);
}

uint32_t ToolOf(ZRObject* object)
{
    return object->GetEffectiveTool();
}

ZRCard* CardOf(ZRObject* object)
{
    auto* stack = dynamic_cast<ZRStack*>(object->GetStack().Get());
    return stack != nullptr ? stack->GetCurrentCard() : nullptr;
}

ZRStack* StackOf(ZRObject* object)
{
    return dynamic_cast<ZRStack*>(object->GetStack().Get());
}

// The paragraph holding the text index and where its text starts; null past the end, or when the
// paragraphs cannot be had.
ZRParagraph* ParagraphAt(ZRParagraphList* paragraphs, uint32_t index, uint32_t* base)
{
    if (paragraphs == nullptr) {
        ZRErrorReset();
        return nullptr;
    }
    *base = 0;
    for (auto& paragraph : *paragraphs) {
        const uint32_t length = uint32_t(paragraph->GetLength());
        if (index < *base + length)
            return paragraph.get();
        *base += length + 1;
    }
    return nullptr;
}

}  // namespace

void ZRFieldFollowCursorHold(ZRField* field, int16_t x, int16_t y)
{
    bool over = !field->GetFlag(kZRFieldFlagLockText) && !field->GetFlag(kZRObjectFlagDisabled) &&
                ToolOf(field) == kToolBrowse && ZRRectangleContainsPoint(field->GetInnerRect(), x, y);
    // Over the selected text of the active field the stack's own cursor (the arrow) shows: a press
    // there drags the text. A selection being made keeps the text cursor until it ends.
    uint32_t start, end, index;
    if (over && !field->GetState(kStateSelecting) && ZRactivefield.Refers(field) &&
        field->GetSelectedRange(&start, &end) && start < end && field->IndexAtPoint(x, y, &index) && index >= start &&
        index < end)
        over = false;
    if (over == field->GetState(kStateHoldsCursor))
        return;
    ZRStack* stack = StackOf(field);
    if (stack == nullptr)
        return;
    field->SetState(over, kStateHoldsCursor);
    if (over)
        stack->HoldCursor();
    else
        stack->ReleaseCursor();
}

void ZRFieldReleaseCursorHold(ZRField* field)
{
    if (!field->GetState(kStateHoldsCursor))
        return;
    field->SetState(false, kStateHoldsCursor);
    if (ZRStack* stack = StackOf(field))
        stack->ReleaseCursor();
}

bool ZRField::LocateParagraph(int32_t y, size_t* paragraph, uint32_t* base, int64_t* top)
{
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (paragraphs == nullptr || GetOpenCount() == 0 || !LayoutAll(false)) {
        ZRErrorReset();
        return false;
    }
    int64_t at = int64_t(GetTextOriginY()) + GetParagraphY(0);
    uint32_t offset = 0;
    size_t index = 0;
    // Hidden paragraphs have no band: a point never lands in one. Below the text it is the last
    // paragraph that shows (the last of all when none does).
    size_t shown = SIZE_MAX;
    uint32_t shownOffset = 0;
    int64_t shownTop = 0;
    for (; index + 1 < paragraphs->size(); ++index) {
        const ZRParagraph& candidate = *(*paragraphs)[index];
        const int32_t height = candidate.GetHeight(m_fixedHeight);
        if (!candidate.GetHidden()) {
            if (y < at + height)
                break;
            shown = index;
            shownOffset = offset;
            shownTop = at;
        }
        at += height;
        offset += uint32_t(candidate.GetLength()) + 1;
    }
    if ((*paragraphs)[index]->GetHidden() && shown != SIZE_MAX) {
        index = shown;
        offset = shownOffset;
        at = shownTop;
    }
    *paragraph = index;
    *base = offset;
    *top = at;
    return true;
}

bool ZRField::IndexAtPoint(int32_t x, int32_t y, uint32_t* index)
{
    size_t number;
    uint32_t base;
    int64_t top;
    if (!LocateParagraph(y, &number, &base, &top))
        return false;
    const ZRParagraph& paragraph = *(*GetParagraphs(0))[number];
    if (paragraph.GetLines().empty()) {
        *index = base;
        return true;
    }
    const float inside = float(std::max<int64_t>(0, y - top));
    const size_t line = paragraph.GetLineAtY(inside, m_fixedHeight);
    const float along = float(x - GetTextOriginX()) - paragraph.GetLineOffset(line);
    // Above the text the first character; below it past the last.
    int32_t offset = paragraph.IndexAtX(line, along, false);
    if (y < top)
        offset = 0;
    else if (y >= top + paragraph.GetHeight(m_fixedHeight))
        offset = paragraph.GetLength();
    *index = base + uint32_t(offset);
    return true;
}

bool ZRField::RangeAtPoint(int32_t x, int32_t y, uint32_t unit, uint32_t* start, uint32_t* end)
{
    uint32_t index;
    if (!IndexAtPoint(x, y, &index))
        return false;
    ZRParagraphList& paragraphs = *GetParagraphs(0);
    uint32_t base = 0;
    size_t number = 0;
    while (number + 1 < paragraphs.size() && index > base + uint32_t(paragraphs[number]->GetLength())) {
        base += uint32_t(paragraphs[number]->GetLength()) + 1;
        ++number;
    }
    const std::u16string& units = paragraphs[number]->GetText();
    const int32_t length = int32_t(units.size());
    int32_t from = int32_t(index - base), to = from;
    switch (unit) {
    case kUnitParagraph:
        from = 0;
        to = length;
        break;
    case kUnitWord: {
        // Grouped text (a link) counts as one word.
        uint32_t linkStart, linkEnd;
        ZRStringRef target = nullptr;
        if (from < length && LinkAt(index, &linkStart, &linkEnd, &target)) {
            *start = linkStart;
            *end = linkEnd;
            return true;
        }
        if (from < length && !IsWordBreak(ZRParagraphCodepointAt(units, from))) {
            while (from > 0 && !IsWordBreak(ZRParagraphCodepointAt(units, ZRParagraphPreviousCodepoint(units, from))))
                from = ZRParagraphPreviousCodepoint(units, from);
            while (to < length && !IsWordBreak(ZRParagraphCodepointAt(units, to)))
                to = ZRParagraphNextCodepoint(units, to);
        } else if (from < length && !ZRUnicodeIsWhitespace(ZRParagraphCodepointAt(units, from))) {
            to = ZRParagraphNextCodepoint(units, from);
        }
        break;
    }
    default:
        if (from < length)
            to = int32_t(ZRUnicodeNextGraphemeBoundary(units.data(), uint32_t(length), uint32_t(from)));
        break;
    }
    *start = base + uint32_t(from);
    *end = base + uint32_t(to);
    return true;
}

bool ZRField::LinkAt(uint32_t index, uint32_t* start, uint32_t* end, ZRStringRef* target)
{
    uint32_t base = 0;
    ZRParagraph* paragraph = ParagraphAt(GetParagraphs(0), index, &base);
    if (paragraph == nullptr)
        return false;
    const std::vector<ZRBlock>& blocks = paragraph->ReadBlocks();
    const int32_t offset = int32_t(index - base);
    auto isLink = [](const ZRBlock& block) {
        uint16_t style = 0;
        return block.GetTextStyle(&style) && (style & kZRTextStyleLink) != 0;
    };
    size_t at = 0;
    while (at < blocks.size() && !(blocks[at].GetIndex() <= offset && offset < blocks[at].GetEnd()))
        ++at;
    if (at == blocks.size() || !isLink(blocks[at]))
        return false;
    // The link runs over its neighbours of the same target.
    ZRStringRef link = blocks[at].GetLinkText();
    auto sameLink = [&](const ZRBlock& block) {
        ZRStringRef other = block.GetLinkText();
        return isLink(block) && (other == link || (other != nullptr && link != nullptr &&
                                                   ZRStringIsEqualTo(other, link, kZRStringOptionExact)));
    };
    size_t first = at, last = at;
    while (first > 0 && sameLink(blocks[first - 1]))
        --first;
    while (last + 1 < blocks.size() && sameLink(blocks[last + 1]))
        ++last;
    *start = base + uint32_t(blocks[first].GetIndex());
    *end = base + uint32_t(blocks[last].GetEnd());
    *target = link;
    return true;
}

void ZRField::MarkLink(uint32_t start, uint32_t end, uint32_t mark, bool on)
{
    uint32_t base = 0;
    if (ZRParagraph* paragraph = ParagraphAt(GetParagraphs(0), start, &base)) {
        const uint32_t length = uint32_t(paragraph->GetLength());
        paragraph->SetLinkMark(int32_t(start - base), int32_t(std::min(end, base + length) - base), mark, on);
    }
    Redraw();
}

bool ZRField::IsLinkPressed(uint32_t index)
{
    uint32_t base = 0;
    ZRParagraph* paragraph = ParagraphAt(GetParagraphs(0), index, &base);
    if (paragraph == nullptr)
        return false;
    for (const ZRBlock& block : paragraph->PeekBlocks())
        if (block.GetSize() > 0 && block.GetIndex() <= int32_t(index - base) && int32_t(index - base) < block.GetEnd())
            return (block.GetFlags() & kZRBlockFlagLinkPressed) != 0;
    return false;
}

ZRRectangle ZRField::GetLinkRect(uint32_t start, uint32_t end)
{
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (paragraphs == nullptr || GetOpenCount() == 0 || !LayoutAll(false)) {
        ZRErrorReset();
        return ZRRectangle{0, 0, 0, 0};
    }
    uint32_t base = 0;
    for (size_t number = 0; number < paragraphs->size(); ++number) {
        const ZRParagraph& paragraph = *(*paragraphs)[number];
        const uint32_t length = uint32_t(paragraph.GetLength());
        if (start >= base + length) {
            base += length + 1;
            continue;
        }
        const std::vector<ZRLine>& lines = paragraph.GetLines();
        const int32_t from = int32_t(start - base);
        const size_t line = paragraph.GetLineAt(from);
        if (line >= lines.size())
            break;
        // The part of the link on the line pressed; a link that wraps goes on beyond it.
        const int32_t to =
            std::min(int32_t(std::min(end, base + length) - base), lines[line].start + lines[line].length);
        const float offset = paragraph.GetLineOffset(line);
        const float left = offset + paragraph.XOfIndex(line, from, true);
        const float right = offset + paragraph.XOfIndex(line, to, false);
        const int64_t x = int64_t(GetTextOriginX()) + int64_t(std::floor(std::min(left, right)));
        const int64_t y = int64_t(GetTextOriginY()) + GetParagraphY(number) + paragraph.GetLineTop(line, m_fixedHeight);
        return ZRRectangleClamped(x, y, int64_t(std::ceil(std::fabs(right - left))),
                                  lines[line].GetHeight(m_fixedHeight));
    }
    return ZRRectangle{0, 0, 0, 0};
}

bool ZRField::ReleaseLink()
{
    if (!g_linkField.Refers(this))
        return false;
    g_linkField.Clear();
    if (!IsLinkPressed(g_linkStart))
        return false;
    MarkLink(g_linkStart, g_linkEnd, kZRBlockFlagLinkPressed, false);
    return true;
}

void ZRField::SelectAtPoint(int32_t x, int32_t y, uint32_t unit)
{
    if (GetFlag(kFlagNoAutoHilite))
        return;
    uint32_t start, end;
    if (!RangeAtPoint(x, y, unit, &start, &end))
        return;
    if (auto* other = dynamic_cast<ZRField*>(ZRactivefield.Get()); other != nullptr && other != this) {
        other->ClearSelectedRange();
        other->Redraw();
    }
    const bool list = GetFlag(kZRFieldFlagListBehavior);
    const bool multiple = GetFlag(kFlagMultipleHilites);
    if (list) {
        // A list hilites whole lines.
        uint32_t line = LineOfIndex(start);
        m_focusedLine = line;
        g_toggling = GetFlag(kFlagToggleHilites) ||
                     ((ZRmodifierstate & kControl) != 0 && GetFlag(kFlagNonContiguousHilites) && multiple);
        if (g_toggling) {
            auto found = std::find(m_hilitedLines.begin(), m_hilitedLines.end(), line);
            if (found != m_hilitedLines.end())
                m_hilitedLines.erase(found);
            else if (!multiple)
                m_hilitedLines.assign(1, line);
            else
                m_hilitedLines.insert(std::upper_bound(m_hilitedLines.begin(), m_hilitedLines.end(), line), line);
            g_anchorStart = g_anchorEnd = line;
        } else if ((ZRmodifierstate & kShift) != 0 && multiple && !m_hilitedLines.empty()) {
            g_anchorEnd = line;
            SetHilitedRun(g_anchorStart, line);
        } else {
            g_anchorStart = g_anchorEnd = line;
            m_hilitedLines.assign(1, line);
        }
        SetState(true, kStateSelecting);
        Redraw();
        return;
    }
    g_unit = Unit(unit);
    if (unit == kUnitChar)
        end = start;
    uint32_t oldStart, oldEnd;
    if ((ZRmodifierstate & kShift) != 0 && ZRactivefield.Refers(this) && GetSelectedRange(&oldStart, &oldEnd)) {
        // Shift keeps the far end of the selection where it is.
        const bool before = start < oldStart || (start < oldEnd && start - oldStart < oldEnd - start);
        g_anchorStart = g_anchorEnd = before ? oldEnd : oldStart;
        SetSelectedRange(std::min(g_anchorStart, start), std::max(g_anchorEnd, before ? start : end), before);
    } else {
        g_anchorStart = start;
        g_anchorEnd = end;
        SetSelectedRange(g_anchorStart, g_anchorEnd);
    }
    if (GetFlag(kZRObjectFlagTraversalOn))
        ZRactivefield = ZRObjectHandle(this);
    SetState(true, kStateSelecting);
    // A locked field's press selects without bringing its end into view.
    if (!GetFlag(kZRFieldFlagLockText))
        ScrollToInsertion();
}

void ZRField::ExtendSelectionToPoint(int32_t x, int32_t y)
{
    if (!GetState(kStateSelecting))
        return;
    if (GetFlag(kZRFieldFlagListBehavior)) {
        uint32_t index;
        if (g_toggling || !IndexAtPoint(x, y, &index))
            return;
        const uint32_t line = LineOfIndex(index);
        if (GetFlag(kFlagMultipleHilites))
            SetHilitedRun(g_anchorStart, line);
        else
            m_hilitedLines.assign(1, line);
        g_anchorEnd = line;
        Redraw();
        return;
    }
    uint32_t start, end;
    if (!RangeAtPoint(x, y, g_unit, &start, &end))
        return;
    if (g_unit == kUnitChar)
        end = start;
    SetSelectedRange(std::min(g_anchorStart, start), std::max(g_anchorEnd, end), start < g_anchorStart);
    // Dragging past an edge scrolls the text under the mouse into view.
    ScrollToInsertion();
}

void ZRField::EndSelectionGesture()
{
    SetState(false, kStateSelecting);
    g_unit = kUnitChar;
    g_toggling = false;
    // Text selected with the mouse is the desktop's selection too, for a middle-button paste.
    if (!GetFlag(kZRFieldFlagListBehavior))
        CopySelectionToSelectionBoard();
}

void ZRField::MoveListHilite(uint32_t action)
{
    enum : uint32_t { kCharBack = 23, kCharForward = 28, kLineUp = 33, kLineDown = 34, kPageUp = 35 };
    enum : uint32_t { kPageDown = 36, kLineStart = 37, kLineEnd = 38 };
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (paragraphs == nullptr || GetOpenCount() == 0 || !LayoutAll(false)) {
        ZRErrorReset();
        return;
    }
    const size_t focused = std::min<size_t>(m_focusedLine > 0 ? m_focusedLine - 1 : 0, paragraphs->size() - 1);
    const int32_t top = GetParagraphY(focused);
    const int32_t line = GetEffectiveTextHeight(), area = GetTextAreaHeight();
    int32_t y;
    switch (action) {
    case kCharBack:
    case kLineUp:
        y = top - 8;
        break;
    case kCharForward:
    case kLineDown:
        y = top + 4;
        if (const auto& lines = (*paragraphs)[focused]->GetLines(); !lines.empty())
            y += lines[0].GetHeight(m_fixedHeight);
        break;
    case kPageUp:
        y = top + line - area;
        break;
    case kPageDown:
        y = top + area - line;
        break;
    case kLineStart:
        y = line;
        break;
    case kLineEnd:
        y = area - line;
        break;
    default:
        return;
    }
    SelectAtPoint(GetTextOriginX(), GetTextOriginY() + y, kUnitParagraph);
    EndSelectionGesture();
    if (m_focusedLine != 0)
        ScrollLineIntoView(m_focusedLine);
}

uint32_t ZRField::LineOfIndex(uint32_t index)
{
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (paragraphs == nullptr) {
        ZRErrorReset();
        return 1;
    }
    uint32_t base = 0, line = 1;
    for (size_t p = 0; p + 1 < paragraphs->size(); ++p) {
        base += uint32_t((*paragraphs)[p]->GetLength()) + 1;
        if (index < base)
            break;
        ++line;
    }
    return line;
}

void ZRField::SetHilitedRun(uint32_t from, uint32_t to)
{
    m_hilitedLines.clear();
    for (uint32_t line = std::min(from, to); line <= std::max(from, to); ++line)
        m_hilitedLines.push_back(line);
}

bool ZRField::IsLineHilited(uint32_t line) const
{
    return std::binary_search(m_hilitedLines.begin(), m_hilitedLines.end(), line);
}

std::vector<uint32_t>* ZRField::HilitesOfText(uint32_t cardId)
{
    const uint32_t id = GetTextCardId(cardId);
    if (id == m_shownCardId)
        return &m_hilitedLines;
    for (auto& [savedId, lines] : m_savedHilites)
        if (savedId == id)
            return &lines;
    return nullptr;
}

void ZRField::MoveHilitesForEdit(uint32_t cardId, uint32_t first, uint32_t last, uint32_t count, bool keptFirst,
                                 bool wholeLast)
{
    std::vector<uint32_t>* hilites = HilitesOfText(cardId);
    if (hilites == nullptr || hilites->empty())
        return;
    const int64_t moved = int64_t(count) - (int64_t(last) - first + 1);
    std::vector<uint32_t>& lines = *hilites;
    size_t kept = 0;
    for (uint32_t line : lines) {
        if (line > last) {
            line = uint32_t(line + moved);
        } else if (line >= first) {
            if (line == last && wholeLast)
                line = first + count - 1;
            else if (line != first || !keptFirst)
                continue;
        }
        lines[kept++] = line;
    }
    lines.resize(kept);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
}

void ZRField::DropHilitesOfText(uint32_t cardId)
{
    if (std::vector<uint32_t>* hilites = HilitesOfText(cardId))
        hilites->clear();
}

void ZRField::SetHilitedLines(const uint32_t* lines, uint32_t count, bool scroll)
{
    m_hilitedLines.clear();
    const uint32_t last = LineOfIndex(UINT32_MAX);
    for (uint32_t i = 0; i < count; ++i)
        if (lines[i] >= 1 && lines[i] <= last)
            m_hilitedLines.push_back(lines[i]);
    // The first line named, not the topmost, is the one shown.
    const uint32_t shown = count > 0 && lines[0] >= 1 && lines[0] <= last ? lines[0] : 0;
    if (shown != 0)
        m_focusedLine = shown;
    std::sort(m_hilitedLines.begin(), m_hilitedLines.end());
    // multipleHilites limits what the mouse hilites; a script hilites every line it names.
    m_hilitedLines.erase(std::unique(m_hilitedLines.begin(), m_hilitedLines.end()), m_hilitedLines.end());
    if (scroll && shown != 0)
        ScrollLineIntoView(shown);
    Redraw();
}

namespace {

// Inserts the selection board's text at the point, where the insertion point then is; false when
// the board holds no text or the field takes none.
bool PasteSelectionBoardAt(ZRField* field, int32_t x, int32_t y)
{
    ZRClipboard& board = ZRClipboard::Selection();
    ZRAutoRef<ZRStringRef> text;
    board.Lock();
    const bool read = board.CopyAsText(text.Out());
    board.Unlock();
    uint32_t index;
    if (!read || ZRStringIsEmpty(text.Get()) || !field->CanEditText() || !field->IndexAtPoint(x, y, &index)) {
        ZRErrorReset();
        return false;
    }
    const ZRObjectHandle self(field);
    if (auto* other = dynamic_cast<ZRField*>(ZRactivefield.Get()); other != nullptr && other != field) {
        other->ClearSelectedRange();
        other->Redraw();
    }
    field->SetSelectedRange(index, index);
    if (field->GetFlag(kZRObjectFlagTraversalOn))
        ZRactivefield = ZRObjectHandle(field);
    field->InsertText(text.Get());
    if (self.IsValid())
        field->SignalTextChanged();
    if (self.IsValid())
        field->Redraw();
    return true;
}

}  // namespace

// --- The mouse.

bool ZRField::MouseMove(int16_t x, int16_t y)
{
    if (ScrollbarMouseMove(x, y, m_hScrollbar, m_vScrollbar)) {
        ZRFieldReleaseCursorHold(this);
        return true;
    }
    const ZRObjectHandle self(this);
    const bool inside = ZRControl::MouseMove(x, y);
    if (!self.IsValid())
        return inside;
    if (GetState(kStateSelecting) && GetState(kZRControlStatePressed)) {
        // The drag scrolls, and a "scrollbarDrag" handler may delete the field.
        ExtendSelectionToPoint(x, y);
        if (!self.IsValid())
            return inside;
    }
    // A pressed link shows pressed while the mouse is on it.
    if (g_linkField.Refers(this) && GetState(kZRControlStatePressed)) {
        const bool over = ZRRectangleContainsPoint(g_linkRect, x, y);
        if (over != IsLinkPressed(g_linkStart))
            MarkLink(g_linkStart, g_linkEnd, kZRBlockFlagLinkPressed, over);
    }
    ZRFieldFollowCursorHold(this, x, y);
    return inside;
}

void ZRField::MouseLeave()
{
    ZRFieldReleaseCursorHold(this);
    ReleaseLink();
    for (ZRScrollbar* bar : {m_hScrollbar, m_vScrollbar})
        if (bar != nullptr)
            bar->MouseLeave();
    ZRControl::MouseLeave();
}

bool ZRField::MouseDown(uint16_t button)
{
    if (ScrollbarMouseDown(button, m_hScrollbar, m_vScrollbar))
        return true;
    if (ToolOf(this) != kToolBrowse || GetState(kZRObjectStateMenuOpen))
        return ZRControl::MouseDown(button);
    if (GetState(kZRControlStatePressed))
        return false;
    const ZRObjectHandle self(this);
    const ZRPoint mouse = GetMousePosition();
    ZRclickfield = ZRObjectHandle(this);
    ZRfieldclickloc = mouse;
    const bool locked = GetFlag(kZRFieldFlagLockText) || (ZRmodifierstate & kControl) != 0;
    const bool list = GetFlag(kZRFieldFlagListBehavior);
    if (button != 1) {
        // The middle button pastes the desktop's selection where it is pressed.
        if (button == 2 && !GetFlag(kZRFieldFlagLockText)) {
            PasteSelectionBoardAt(this, mouse.x, mouse.y);
            return true;
        }
        SendNumberMessage(ZREngineName<"mouseDown">(), button);
        return true;
    }
    SetState(true, kZRControlStatePressed);
    // A press on a link of a locked field shows it pressed until the release.
    if (auto* other = dynamic_cast<ZRField*>(g_linkField.Get()))
        other->ReleaseLink();
    g_linkField.Clear();
    uint32_t index;
    if (locked && IndexAtPoint(mouse.x, mouse.y, &index)) {
        ZRStringRef target = nullptr;
        if (LinkAt(index, &g_linkStart, &g_linkEnd, &target)) {
            g_linkField = ZRObjectHandle(this);
            g_linkRect = GetLinkRect(g_linkStart, g_linkEnd);
            MarkLink(g_linkStart, g_linkEnd, kZRBlockFlagLinkPressed, true);
            if (!list) {
                SendNumberMessage(ZREngineName<"mouseDown">(), 1);
                return true;
            }
        }
    }
    if (!GetFlag(kZRObjectFlagTraversalOn) && !(locked && list)) {
        SendNumberMessage(ZREngineName<"mouseDown">(), 1);
        return true;
    }
    // An editable field takes the keyboard focus with the press.
    if (GetFlag(kZRObjectFlagTraversalOn) && !GetState(kZRObjectStateFocused) && !GetFlag(kFlagNoAutoHilite) &&
        !locked) {
        if (ZRCard* card = CardOf(this))
            card->SetFocus(this);
        if (!self.IsValid())
            return true;
    }
    // A press below a list's last line, or in a field without text, selects nothing.
    if (!LayoutAll(false))
        ZRErrorReset();
    const bool empty = CountTextLength(0) <= 1;
    const int64_t textBottom = int64_t(GetTextOriginY()) + GetParagraphY(0) + m_layoutHeight;
    if (empty || (list && mouse.y >= textBottom)) {
        if (list)
            SetHilitedLines(nullptr, 0);
        if (locked)
            SendNumberMessage(ZREngineName<"mouseDown">(), 1);
        return true;
    }
    // A third press soon after a double press selects the paragraph.
    const bool third = g_doubleField.Refers(this) && WithinDoubleClick(g_doubleTime, PressTimeNow()) &&
                       std::abs(mouse.x - g_doublePoint.x) <= ZRdoubleclickdelta &&
                       std::abs(mouse.y - g_doublePoint.y) <= ZRdoubleclickdelta;
    g_doubleField.Clear();
    g_pressInSelection.Clear();
    uint32_t selectedStart, selectedEnd, pressed;
    if (!third && !list && !GetFlag(kZRFieldFlagLockText) && (ZRmodifierstate & kShift) == 0 &&
        ZRactivefield.Refers(this) && GetSelectedRange(&selectedStart, &selectedEnd) && selectedStart < selectedEnd &&
        IndexAtPoint(mouse.x, mouse.y, &pressed) && pressed >= selectedStart && pressed < selectedEnd) {
        g_pressInSelection = ZRObjectHandle(this);
        if (locked)
            SendNumberMessage(ZREngineName<"mouseDown">(), 1);
        return true;
    }
    SelectAtPoint(mouse.x, mouse.y, third && !list ? kUnitParagraph : kUnitChar);
    if (!self.IsValid())
        return true;
    if (locked || list)
        SendNumberMessage(ZREngineName<"mouseDown">(), 1);
    return true;
}

bool ZRField::MouseUp(uint16_t button, bool release)
{
    if (ScrollbarMouseUp(button, m_hScrollbar, m_vScrollbar))
        return true;
    if (ToolOf(this) != kToolBrowse || GetState(kZRObjectStateMenuOpen))
        return ZRControl::MouseUp(button, release);
    if (!GetState(kZRControlStatePressed))
        return false;
    SetState(false, kZRControlStatePressed);
    const ZRObjectHandle self(this);
    const ZRPoint mouse = GetMousePosition();
    const bool outside = release || !ZRRectangleContainsPoint(GetRect(), mouse.x, mouse.y);
    if (button != 1) {
        SendNumberMessage(outside ? ZREngineName<"mouseRelease">() : ZREngineName<"mouseUp">(), button);
        return true;
    }
    if (g_pressInSelection.Refers(this)) {
        g_pressInSelection.Clear();
        // A drag that took the text ended the press with a release.
        if (!release)
            SelectAtPoint(mouse.x, mouse.y, kUnitChar);
        if (!self.IsValid())
            return true;
    }
    if (GetState(kStateSelecting)) {
        EndSelectionGesture();
        // The pointer rests over the selection just made, or beside it.
        ZRFieldFollowCursorHold(this, mouse.x, mouse.y);
        MarkPropertyChanged(kZRPropertyHilitedLines);
        SendMessage(ZREngineName<"selectionChanged">());
        if (!self.IsValid())
            return true;
    }
    const bool locked = GetFlag(kZRFieldFlagLockText) || (ZRmodifierstate & kControl) != 0;
    if (!locked) {
        ReleaseLink();
        return true;
    }
    if (!LayoutAll(false))
        ZRErrorReset();
    const int64_t textBottom = int64_t(GetTextOriginY()) + GetParagraphY(0) + m_layoutHeight;
    if (outside || CountTextLength(0) <= 1 || (GetFlag(kZRFieldFlagListBehavior) && mouse.y >= textBottom)) {
        ReleaseLink();
        SendNumberMessage(ZREngineName<"mouseRelease">(), 1);
        return true;
    }
    // A link is clicked only when the mouse came back up on it.
    if (ReleaseLink()) {
        MarkLink(g_linkStart, g_linkEnd, kZRBlockFlagLinkVisited, true);
        ZRAutoRef<ZRStringRef> text;
        uint32_t start, end;
        ZRStringRef target = nullptr;
        ZRAutoRef<ZRStringRef> all;
        if (LinkAt(g_linkStart, &start, &end, &target) && target != nullptr && !ZRStringIsEmpty(target))
            text.Reset(ZRRetain(target));
        else if (!CopyText(0, all.Out()) ||
                 !ZRStringCopySubstring(all.Get(), ZRRange{g_linkStart, g_linkEnd - g_linkStart}, text.Out()))
            ZRErrorReset();
        ZRParameter parameter;
        parameter.SetValue(text.Get() != nullptr ? text.Get() : kZREmptyString);
        const ZRExecStatus status = SendMessage(ZREngineName<"linkClicked">(), &parameter);
        if (!self.IsValid() || status == kZRExecStatusNormal)
            return true;
    }
    SendNumberMessage(ZREngineName<"mouseUp">(), 1);
    return true;
}

bool ZRField::MouseDoubleDown(uint16_t button)
{
    if (ScrollbarMouseDown(button, m_hScrollbar, m_vScrollbar, true))
        return true;
    if (button != 1 || ToolOf(this) != kToolBrowse)
        return ZRControl::MouseDoubleDown(button);
    ZRclickfield = ZRObjectHandle(this);
    ZRfieldclickloc = GetMousePosition();
    const bool list = GetFlag(kZRFieldFlagListBehavior);
    if (list && GetFlag(kFlagToggleHilites))
        return MouseDown(button);
    const bool locked = GetFlag(kZRFieldFlagLockText) || (ZRmodifierstate & kControl) != 0;
    if (locked || (GetFlag(kZRObjectFlagTraversalOn) && !ZRactivefield.Refers(this)))
        return ZRControl::MouseDoubleDown(button);
    SetState(true, kZRControlStatePressed);
    const ZRPoint mouse = GetMousePosition();
    g_doubleField = ZRObjectHandle(this);
    g_doubleTime = PressTimeNow();
    g_doublePoint = mouse;
    SelectAtPoint(mouse.x, mouse.y, kUnitWord);
    return true;
}

bool ZRField::MouseDoubleUp(uint16_t button)
{
    if (ScrollbarMouseUp(button, m_hScrollbar, m_vScrollbar, true))
        return true;
    if (button == 1 && ToolOf(this) == kToolBrowse && GetState(kStateSelecting)) {
        SetState(false, kZRControlStatePressed);
        EndSelectionGesture();
        const ZRPoint mouse = GetMousePosition();
        ZRFieldFollowCursorHold(this, mouse.x, mouse.y);
        MarkPropertyChanged(kZRPropertyHilitedLines);
        SendMessage(ZREngineName<"selectionChanged">());
        return true;
    }
    if (button == 1 && GetFlag(kZRFieldFlagListBehavior) && GetFlag(kFlagToggleHilites))
        return MouseUp(button, false);
    return ZRControl::MouseDoubleUp(button);
}

// --- The text under the last click and under the mouse.

namespace {

// The field's description of the character, word or line at the point; empty when there is
// none (no field, closed, or past the end of the text).
template <bool Click, uint32_t Unit, ZRFieldRangePart Part>
void AtPoint(ZRExecContext& context, ZRStringRef& r)
{
    r = nullptr;
    // Under the mouse only while it is over a control of a stack's window.
    auto* field = dynamic_cast<ZRField*>(Click ? ZRclickfield.Get() : ZRInterfaceGetMouseControl());
    const ZRPoint point = Click ? ZRfieldclickloc : ZRPoint{ZRmousex, ZRmousey};
    uint32_t start, end;
    const uint32_t unit = Unit == kUnitParagraph ? uint32_t(kUnitChar) : Unit;
    if (field != nullptr && field->RangeAtPoint(point.x, point.y, unit, &start, &end) &&
        (end > start || Unit == kUnitParagraph)) {
        if (Unit == kUnitParagraph)
            end = start;
        if (field->DescribeRange(context, Part, start, end, &r))
            return;
    }
    ZRErrorReset();
    r = ZRRetain(kZREmptyString);
}

}  // namespace

void ZRFieldEvalClickChar(ZRExecContext& context, ZRStringRef& r)
{
    AtPoint<true, kUnitChar, kZRFieldRangeText>(context, r);
}

void ZRFieldEvalClickCharChunk(ZRExecContext& context, ZRStringRef& r)
{
    AtPoint<true, kUnitChar, kZRFieldRangeChunk>(context, r);
}

void ZRFieldEvalClickChunk(ZRExecContext& context, ZRStringRef& r)
{
    AtPoint<true, kUnitWord, kZRFieldRangeChunk>(context, r);
}

void ZRFieldEvalClickLine(ZRExecContext& context, ZRStringRef& r)
{
    AtPoint<true, kUnitParagraph, kZRFieldRangeLine>(context, r);
}

void ZRFieldEvalClickText(ZRExecContext& context, ZRStringRef& r)
{
    AtPoint<true, kUnitWord, kZRFieldRangeText>(context, r);
}

void ZRFieldEvalMouseChar(ZRExecContext& context, ZRStringRef& r)
{
    AtPoint<false, kUnitChar, kZRFieldRangeText>(context, r);
}

void ZRFieldEvalMouseCharChunk(ZRExecContext& context, ZRStringRef& r)
{
    AtPoint<false, kUnitChar, kZRFieldRangeChunk>(context, r);
}

void ZRFieldEvalMouseChunk(ZRExecContext& context, ZRStringRef& r)
{
    AtPoint<false, kUnitWord, kZRFieldRangeChunk>(context, r);
}

void ZRFieldEvalMouseLine(ZRExecContext& context, ZRStringRef& r)
{
    AtPoint<false, kUnitParagraph, kZRFieldRangeLine>(context, r);
}

void ZRFieldEvalMouseText(ZRExecContext& context, ZRStringRef& r)
{
    AtPoint<false, kUnitWord, kZRFieldRangeText>(context, r);
}
