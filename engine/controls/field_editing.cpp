// Keyboard editing of fields: the focus messages, the blink of the insertion point, the two key
// tables that turn keys into editing actions, typing, deleting, Return, moving the insertion
// point, and the undo records of typing. The blink is a message of the screen's, pending only
// while a focused field shows an insertion point, so an idle program wakes for nothing else.
// The insertion point and the selection are code-unit offsets of the text on display (each
// paragraph counting one more for its line end); an empty selection is the insertion point.
// Only the latest edit can be undone: each edit clears the undo list, except that typing right
// where the last typing or deletion ended extends its record.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "controls/field.h"
#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "fields/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/unicode.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "objects/undo_list.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/runloop_services.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"

namespace {

// Field state bits: keys are ignored; text was typed since the focus came; "textChanged" is
// being sent.
constexpr uint32_t kStateInputIgnored = 0x2;
constexpr uint32_t kStateTyped = 0x20000;
constexpr uint32_t kStateSignalling = 0x4000000;

constexpr uint32_t kCursorMovementVisual = 1;
constexpr uint16_t kShift = 1;
constexpr uint16_t kControl = 2;
constexpr uint16_t kAlt = 4;

enum : uint32_t {
    kKeyBackspace = 0xFF08,
    kKeyTab = 0xFF09,
    kKeyReturn = 0xFF0D,
    kKeyEscape = 0xFF1B,
    kKeyWheelDown = 0xFF1C,
    kKeyWheelUp = 0xFF1D,
    kKeyWheelLeft = 0xFF1E,
    kKeyWheelRight = 0xFF1F,
    kKeyHome = 0xFF50,
    kKeyLeft = 0xFF51,
    kKeyUp = 0xFF52,
    kKeyRight = 0xFF53,
    kKeyDown = 0xFF54,
    kKeyPrior = 0xFF55,
    kKeyNext = 0xFF56,
    kKeyEnd = 0xFF57,
    kKeySelect = 0xFF60,
    kKeyInsert = 0xFF63,
    kKeyPadTab = 0xFF89,
    kKeyEnter = 0xFF8D,
    kKeyDelete = 0xFFFF,
    kKeyVendorCopy = 0x1004FF02,
    kKeyVendorCut = 0x1004FF03,
    kKeyVendorPaste = 0x1004FF04,
    kKeyVendorUndo = 0x1004FF65,
    kKeyVendorHelp = 0x1004FF6A,
};

// Editing actions.
enum Action : uint8_t {
    kType = 0,
    kDeleteBack = 1,
    kDeleteWordBack = 3,
    kDeleteForward = 4,
    kDeleteWordForward = 5,
    kHelp = 10,
    kUndo = 11,
    kCut = 12,
    kNothing = 13,
    kCopy = 14,
    kPaste = 15,
    kTab = 16,
    kFocusFirst = 17,
    kFocusLast = 18,
    kFocusNext = 19,
    kFocusPrevious = 20,
    kReturn = 21,
    kReturnAndBack = 22,
    kCharBack = 23,
    kWordBack = 25,
    kParagraphStart = 27,
    kCharForward = 28,
    kWordForward = 30,
    kParagraphEnd = 32,
    kLineUp = 33,
    kLineDown = 34,
    kPageUp = 35,
    kPageDown = 36,
    kLineStart = 37,
    kLineEnd = 38,
    kLineStartToo = 39,
    kSentenceBack = 40,
    kTextStart = 42,
    kLineEndToo = 43,
    kSentenceForward = 44,
    kTextEnd = 46,
    kCentreLine = 47,
    kWheelUp = 49,
    kWheelDown = 50,
    kWheelRight = 51,
    kWheelLeft = 52,
    kSelectAll = 58,
    kNoAction = 255,
};

// A row of a key table: the key and its action without modifiers, with Control, with Alt and
// with both.
struct KeyRow {
    uint32_t key;
    Action actions[4];
};

// The vendor keys and the wheel, the same in both tables.
constexpr KeyRow kSharedKeys[] = {
    {kKeyVendorHelp, {kHelp, kHelp, kHelp, kHelp}},      {kKeyVendorCut, {kCut, kCut, kCut, kCut}},
    {kKeyVendorCopy, {kCopy, kCopy, kCopy, kCopy}},      {kKeyVendorPaste, {kPaste, kPaste, kPaste, kPaste}},
    {kKeyVendorUndo, {kUndo, kUndo, kUndo, kUndo}},      {kKeyWheelUp, {kWheelUp, kType, kType, kType}},
    {kKeyWheelDown, {kWheelDown, kType, kType, kType}},  {kKeyWheelLeft, {kWheelRight, kType, kType, kType}},
    {kKeyWheelRight, {kWheelLeft, kType, kType, kType}},
};

constexpr KeyRow kStandardKeys[] = {
    {kKeyHome, {kLineStartToo, kTextStart, kTextStart, kFocusFirst}},
    {kKeyLeft, {kCharBack, kWordBack, kCharBack, kFocusPrevious}},
    {kKeyUp, {kLineUp, kTextStart, kLineUp, kFocusPrevious}},
    {kKeyRight, {kCharForward, kWordForward, kCharForward, kFocusNext}},
    {kKeyDown, {kLineDown, kTextEnd, kLineDown, kFocusNext}},
    {kKeyPrior, {kPageUp, kPageUp, kPageUp, kPageUp}},
    {kKeyNext, {kPageDown, kPageDown, kPageDown, kPageDown}},
    {kKeySelect, {kLineEnd, kFocusLast, kLineEnd, kFocusLast}},
    {kKeyEnd, {kLineEndToo, kTextEnd, kTextEnd, kFocusLast}},
    {kKeyBackspace, {kDeleteBack, kDeleteWordBack, kUndo, kType}},
    {kKeyDelete, {kDeleteForward, kDeleteWordForward, kUndo, kType}},
    {kKeyInsert, {kType, kCopy, kType, kType}},
    {kKeyTab, {kTab, kTab, kTab, kTab}},
    {kKeyReturn, {kReturn, kFocusNext, kReturn, kFocusNext}},
    {kKeyEnter, {kReturn, kFocusNext, kReturn, kFocusNext}},
    {'a', {kType, kSelectAll, kType, kType}},
    {'c', {kType, kCopy, kType, kType}},
    {'v', {kType, kPaste, kType, kType}},
    {'x', {kType, kCut, kType, kType}},
    {'z', {kType, kUndo, kType, kType}},
};

constexpr KeyRow kEmacsKeys[] = {
    {kKeyHome, {kLineStart, kFocusFirst, kLineStart, kFocusFirst}},
    {kKeyLeft, {kCharBack, kWordBack, kCharBack, kFocusPrevious}},
    {kKeyUp, {kLineUp, kFocusPrevious, kLineUp, kFocusPrevious}},
    {kKeyRight, {kCharForward, kWordForward, kCharForward, kFocusNext}},
    {kKeyDown, {kLineDown, kFocusNext, kLineDown, kFocusNext}},
    {kKeyPrior, {kPageUp, kPageUp, kPageUp, kPageUp}},
    {kKeyNext, {kPageDown, kPageDown, kPageDown, kPageDown}},
    {kKeySelect, {kLineEnd, kFocusLast, kLineEnd, kFocusLast}},
    {kKeyEnd, {kLineEnd, kFocusLast, kLineEnd, kFocusLast}},
    {kKeyBackspace, {kDeleteBack, kDeleteWordBack, kUndo, kType}},
    {kKeyDelete, {kDeleteBack, kDeleteWordBack, kUndo, kType}},
    {kKeyInsert, {kType, kCopy, kType, kType}},
    {kKeyTab, {kTab, kTab, kTab, kTab}},
    {kKeyPadTab, {kTab, kTab, kTab, kTab}},
    {kKeyReturn, {kReturn, kFocusNext, kReturn, kFocusNext}},
    {kKeyEnter, {kReturn, kFocusNext, kReturn, kFocusNext}},
    {'a', {kType, kLineStartToo, kSentenceBack, kParagraphStart}},
    {'b', {kType, kCharBack, kType, kWordBack}},
    {'d', {kType, kDeleteForward, kDeleteWordForward, kType}},
    {'e', {kType, kLineEndToo, kSentenceForward, kParagraphEnd}},
    {'f', {kType, kCharForward, kType, kWordForward}},
    {'h', {kType, kDeleteBack, kType, kDeleteWordBack}},
    {'k', {kType, kNothing, kType, kType}},
    {'l', {kType, kCentreLine, kType, kType}},
    {'n', {kType, kLineDown, kType, kLineDown}},
    {'p', {kType, kLineUp, kType, kLineUp}},
    {'v', {kType, kPageDown, kPageUp, kTextStart}},
    {'y', {kType, kPaste, kType, kType}},
    {'[', {kType, kLineStartToo, kParagraphStart, kTextStart}},
    {']', {kType, kLineEndToo, kParagraphEnd, kTextEnd}},
};

// The action of a key under the modifiers held: a letter matches in either case; a key that no
// row names types its text.
Action LookUpAction(uint32_t key)
{
    const uint16_t modifiers = ZRmodifierstate;
    if (key == kKeyInsert && (modifiers & kShift) != 0)
        return kPaste;
    const size_t column = ((modifiers & kControl) != 0 ? 1 : 0) + ((modifiers & kAlt) != 0 ? 2 : 0);
    const uint32_t folded = key >= 'A' && key <= 'Z' ? key + ('a' - 'A') : key;
    const auto find = [&](const auto& table) -> Action {
        for (const KeyRow& row : table)
            if (row.key == folded)
                return row.actions[column];
        return kNoAction;
    };
    const Action action = ZRemacskeybindings ? find(kEmacsKeys) : find(kStandardKeys);
    return action != kNoAction ? action : find(kSharedKeys);
}

bool IsEditingAction(Action action)
{
    return action <= kDeleteWordForward || (action >= kUndo && action <= kPaste) || action == kReturn ||
           action == kReturnAndBack;
}

bool IsSpace(char32_t codepoint)
{
    return ZRUnicodeIsWhitespace(codepoint);
}

// The marks that end a sentence for the sentence moves.
bool EndsSentence(char32_t codepoint)
{
    return codepoint == '.' || codepoint == '!' || codepoint == '?';
}

// Where an index of the text on display falls: the paragraph and the offset inside it.
struct Spot {
    size_t paragraph = 0;
    int32_t offset = 0;
    uint32_t base = 0;
};

Spot Locate(const ZRParagraphList& paragraphs, uint32_t index)
{
    Spot spot;
    for (; spot.paragraph + 1 < paragraphs.size(); ++spot.paragraph) {
        const uint32_t span = uint32_t(paragraphs[spot.paragraph]->GetLength()) + 1;
        if (index < spot.base + span)
            break;
        spot.base += span;
    }
    spot.offset = int32_t(std::min<uint32_t>(index - spot.base, uint32_t(paragraphs[spot.paragraph]->GetLength())));
    return spot;
}

ZRCard* CardOf(ZRObject* object)
{
    auto* stack = dynamic_cast<ZRStack*>(object->GetStack().Get());
    return stack != nullptr ? stack->GetCurrentCard() : nullptr;
}

// The x the up and down moves keep while they go from line to line.
float g_goalX = 0;

// The field the running composition is in: its state says nothing of any other field.
ZRObjectHandle g_composingField;

bool ComposingIn(const ZRField* field)
{
    return ZRcomposing && g_composingField.Refers(field);
}

}  // namespace

ZRExecStatus ZRField::SignalTextChanged()
{
    MarkPropertyChanged(kZRPropertyText);
    // A "textChanged" handler that edits the field again hears nothing more.
    if (GetState(kStateSignalling))
        return kZRExecStatusNormal;
    const ZRObjectHandle self(this);
    SetState(true, kStateSignalling);
    const ZRExecStatus status = SendMessage(ZREngineName<"textChanged">());
    if (self.IsValid())
        SetState(false, kStateSignalling);
    return status;
}

// --- The blinking insertion point.

bool ZRcursoron = true;

namespace {

// The field whose blink is waiting for its next turn (one at most: only the focused field blinks).
ZRObjectHandle g_blinking;

// Schedules the field's next blink; without it the insertion point stays as it is. A rate of 0
// (which no script can set) would make every pass of a wait a blink, before any input.
void ScheduleBlink(ZRField* field)
{
    if (ZRscreen != nullptr && ZRblinkrate != 0 &&
        ZRscreen->DelayMessage(field, ZREngineName<"internal">(), ZRblinkrate)) {
        g_blinking.Assign(field);
        return;
    }
    ZRErrorReset();
    if (g_blinking.Refers(field))
        g_blinking.Clear();
}

void StopBlink(ZRField* field)
{
    if (ZRscreen != nullptr)
        ZRscreen->CancelMessage(field, ZREngineName<"internal">(), nullptr);
    if (g_blinking.Refers(field))
        g_blinking.Clear();
}

}  // namespace

bool ZRFieldIsBlinking()
{
    return g_blinking.IsValid();
}

bool ZRField::ShowsInsertionPoint(uint32_t* index) const
{
    uint32_t start, end;
    if (!GetState(kZRObjectStateFocused) || GetFlag(kZRFieldFlagLockText) || !ZRactivefield.Refers(this) ||
        !GetSelectedRange(&start, &end) || start != end)
        return false;
    if (index != nullptr)
        *index = start;
    return true;
}

void ZRField::RestartBlink()
{
    if (GetOpenCount() == 0 || !ShowsInsertionPoint(nullptr))
        return;
    ZRcursoron = true;
    ScheduleBlink(this);
}

void ZRField::Timer(ZRNameRef message, const ZRMessageParameters* parameters)
{
    if (message != ZREngineName<"internal">()) {
        ZRControl::Timer(message, parameters);
        return;
    }
    // The blink stops where no insertion point shows; the next one to show starts it again.
    if (GetOpenCount() == 0 || !ShowsInsertionPoint(nullptr)) {
        if (g_blinking.Refers(this))
            g_blinking.Clear();
        return;
    }
    ZRcursoron = !ZRcursoron;
    RedrawInsertionPoint();
    ScheduleBlink(this);
}

void ZRField::RedrawInsertionPoint()
{
    uint32_t index;
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (!ShowsInsertionPoint(&index) || paragraphs == nullptr || !LayoutAll(false)) {
        ZRErrorReset();
        return;
    }
    const Spot spot = Locate(*paragraphs, index);
    float x = 0, y = 0;
    (*paragraphs)[spot.paragraph]->GetIndexPosition(spot.offset, m_fixedHeight, &x, &y);
    // The whole height of the text area, whatever line and offset the drawing gives it.
    const int64_t left = int64_t(GetTextOriginX()) + int64_t(std::floor(x));
    const ZRRectangle inner = GetInnerRect();
    LayerRedrawRect(ZRRectangleIntersect(ZRRectangleClamped(left - 1, inner.y, 3, inner.height), inner));
}

// --- Focus.

void ZRField::FocusIn()
{
    if (GetOpenCount() == 0 || GetState(kZRObjectStateFocused) || !GetFlag(kZRObjectFlagTraversalOn))
        return;
    const ZRObjectHandle self(this);
    SetState(true, kZRObjectStateFocused);
    Redraw();
    if (auto* other = dynamic_cast<ZRField*>(ZRactivefield.Get()); other != nullptr && other != this)
        other->ClearSelectedRange();
    ZRactivefield = ZRObjectHandle(this);
    ClearFound();
    // The insertion point stays where it was; a field never entered starts at its beginning.
    if (m_selectionStart == UINT32_MAX)
        SetSelectedRange(0, 0);
    // Coming in by Tab or by script, an autoTab field offers its whole text for replacing; a
    // press in it places the insertion point itself (the field is marked pressed before it asks
    // for the focus).
    if (GetFlag(kZRFieldFlagAutoTab) && !GetState(kZRControlStatePressed))
        SetSelectedRange(0, CountTextLength(0) - 1);
    RestartBlink();
    const bool editable = !GetFlag(kZRFieldFlagLockText) && !GetFlag(kZRFieldFlagListBehavior);
    SendMessage(editable ? ZREngineName<"openField">() : ZREngineName<"focusIn">());
}

void ZRField::FocusOut()
{
    if (!GetState(kZRObjectStateFocused))
        return;
    const ZRObjectHandle self(this);
    if (ZRactivefield.Refers(this))
        StopComposition(false, true);
    // The blink stops with the focus: an idle program wakes for nothing.
    StopBlink(this);
    // The focus border lies outside the rectangle only while focused.
    const ZRRectangle drawn = GetEffectiveRect();
    SetState(false, kZRObjectStateFocused);
    LayerRedrawRect(drawn);
    if (GetFlag(kZRFieldFlagLockText) || GetFlag(kZRFieldFlagListBehavior)) {
        SendMessage(ZREngineName<"focusOut">());
    } else if (GetState(kStateTyped)) {
        SendMessage(ZREngineName<"closeField">());
        // A handler that gave the focus back keeps the typing on record.
        if (self.IsValid() && !GetState(kZRObjectStateFocused))
            SetState(false, kStateTyped);
    } else {
        SendMessage(ZREngineName<"exitField">());
    }
    if (!self.IsValid() || GetState(kZRObjectStateFocused))
        return;
    uint32_t start, end;
    if (ZRactivefield.Refers(this) && (!GetSelectedRange(&start, &end) || start == end))
        ZRactivefield.Clear();
}

// --- Keys.

bool ZRField::KeyDown(ZRStringRef text, uint32_t key)
{
    if (GetState(kStateInputIgnored))
        return false;
    const ZRObjectHandle self(this);
    if (key == kKeyTab || key == kKeyReturn || key == kKeyEnter) {
        if (SendNumberMessage(ZREngineName<"rawKeyDown">(), key) == kZRExecStatusNormal || !self.IsValid())
            return true;
        if (key != kKeyTab) {
            const ZRExecStatus status =
                SendMessage(key == kKeyReturn ? ZREngineName<"returnInField">() : ZREngineName<"enterInField">());
            if (status == kZRExecStatusNormal || status == kZRExecStatusError || !self.IsValid())
                return true;
        }
    } else {
        const bool arrow = key >= kKeyLeft && key <= kKeyDown;
        if (arrow && !ZRtextarrows)
            return ZRObject::KeyDown(text, key);
        if (ZRObject::KeyDown(text, key) || !self.IsValid())
            return true;
    }
    const bool wheel = key >= kKeyWheelDown && key <= kKeyWheelRight;
    uint32_t start, end;
    // A script that replaced the text of the focused field took its insertion point: typing goes
    // on at the start.
    if (GetState(kZRObjectStateFocused) && ZRactivefield.Refers(this) && !GetSelectedRange(&start, &end))
        SetSelectedRange(0, 0);
    if (!wheel && !(GetSelectedRange(&start, &end) && ZRactivefield.Refers(this)) && !GetFlag(kZRFieldFlagListBehavior))
        return false;
    Action action = LookUpAction(key);
    if (action == kNoAction) {
        if ((ZRmodifierstate & (kControl | kAlt)) != 0)
            return false;
        action = kType;
        if (ZRStringGetLength(text) > 0)
            StopComposition(false, true);
    } else {
        // A key the tables know ends the composition; what it had composed stays.
        StopComposition(false, true);
    }
    if (key == kKeyEscape)
        return false;
    if (action == kType && ZRStringGetLength(text) == 0)
        return false;
    if (GetFlag(kZRFieldFlagLockText) && IsEditingAction(action))
        return true;
    RunAction(action, text);
    return true;
}

void ZRField::RunAction(uint32_t action, ZRStringRef text)
{
    const ZRObjectHandle self(this);
    ZRCard* card = CardOf(this);
    switch (action) {
    case kType:
        InsertText(text);
        break;
    case kDeleteBack:
    case kDeleteWordBack:
    case kDeleteForward:
    case kDeleteWordForward:
        DeleteText(action);
        break;
    case kHelp:
        SendMessage(ZREngineName<"help">());
        break;
    case kUndo:
        ZRundos.Undo();
        break;
    case kTab: {
        ZRParameter parameter;
        parameter.SetValue(text);
        // The handler may delete the card, and a wait of its destroys it: the card is held too.
        const ZRObjectHandle heldCard(card);
        if (SendMessage(ZREngineName<"tabKey">(), &parameter) == kZRExecStatusNormal || !self.IsValid() ||
            (card != nullptr && !heldCard.IsValid()))
            break;
        // The record's tab-stop flag is only brought up to date on save, so ask the stops.
        if (!m_tabStops.empty() && !GetFlag(kZRFieldFlagLockText)) {
            ZRAutoRef<ZRStringRef> tab;
            if (ZRStringCreateWithCString("\t", tab.Out()))
                InsertText(tab.Get());
            else
                ZRErrorReset();
        } else if (card != nullptr) {
            if ((ZRmodifierstate & kShift) != 0)
                card->CanFocusPrevious(false);
            else
                card->CanFocusNext(false);
        }
        break;
    }
    case kFocusFirst:
    case kFocusNext:
        if (card != nullptr)
            card->CanFocusNext(action == kFocusFirst);
        break;
    case kFocusLast:
    case kFocusPrevious:
        if (card != nullptr)
            card->CanFocusPrevious(action == kFocusLast);
        break;
    case kReturn:
    case kReturnAndBack:
        InsertReturn();
        if (action == kReturnAndBack && self.IsValid())
            MoveInsertion(kCharBack);
        break;
    case kCentreLine:
        MoveInsertion(action);
        break;
    case kWheelUp:
    case kWheelDown:
    case kWheelRight:
    case kWheelLeft: {
        bool vertical = action == kWheelUp || action == kWheelDown;
        if ((ZRmodifierstate & kShift) != 0)
            vertical = !vertical;
        if (!GetFlag(vertical ? kZRFieldFlagVScrollbar : kZRFieldFlagHScrollbar))
            break;
        const int32_t direction = action == kWheelDown || action == kWheelRight ? 1 : -1;
        const int32_t size = vertical ? GetTextAreaHeight() : GetTextAreaFullWidth();
        const int32_t step = direction * size * 15 / 100;
        // The scroll itself says "scrollbarDrag" when the text moved: once a notch, and nothing
        // at the end of the text.
        if (vertical)
            VScroll(step);
        else
            HScroll(step);
        break;
    }
    case kSelectAll:
        SelectRange(0, CountTextLength(0) - 1);
        break;
    case kCut:
        CutSelectionToClipboard();
        break;
    case kCopy:
        CopySelectionToClipboard();
        break;
    case kPaste:
        PasteFromClipboard();
        break;
    case kNothing:
        break;
    default:
        MoveInsertion(action);
        break;
    }
    // Up and down keep their x only while they follow each other.
    if (self.IsValid())
        m_lastMove = uint8_t(action);
}

// --- Typing and deleting.

bool ZRField::ReplaceRange(uint32_t start, uint32_t end, const std::u16string& text, std::u16string* removed)
{
    ZRAutoRef<ZRStringRef> all;
    if (!CopyText(0, all.Out()))
        return false;
    const uint32_t length = ZRStringGetLength(all.Get());
    start = std::min(start, length);
    end = std::clamp(end, start, length);
    if (removed != nullptr) {
        try {
            removed->resize(end - start);
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
        ZRStringGetChars(all.Get(), ZRRange{start, end - start}, removed->data());
    }
    ZRAutoRef<ZRStringRef> value;
    if (!ZRStringCreateWithChars(text.data(), uint32_t(text.size()), value.Out()))
        return false;
    return SetTextRange(0, start, end, value.Get(), true);
}

std::shared_ptr<const ZRParagraphList> ZRField::CopyUndoParagraphs(uint32_t start, uint32_t end)
{
    auto copies = std::make_shared<ZRParagraphList>();
    if (start >= end || !CopyRangeParagraphs(start, end, copies.get())) {
        ZRErrorReset();
        return nullptr;
    }
    return copies;
}

bool ZRField::RestoreUndoText(uint32_t start, uint32_t end, const ZRUndoRecord& record, std::u16string* removed,
                              std::shared_ptr<const ZRParagraphList>* removedStyled)
{
    if (removedStyled != nullptr)
        *removedStyled = CopyUndoParagraphs(start, end);
    const std::u16string none;
    const std::u16string& held = record.text != nullptr ? *record.text : none;
    if (record.paragraphs == nullptr || record.paragraphs->empty())
        return ReplaceRange(start, end, held, removed);
    // The record keeps its copy for the next undo: copies of it go in.
    ZRParagraphList copies;
    try {
        for (const auto& paragraph : *record.paragraphs) {
            copies.push_back(std::make_unique<ZRParagraph>(*paragraph));
            copies.back()->SetOwner(this);
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    if (removed != nullptr) {
        ZRAutoRef<ZRStringRef> all;
        if (!CopyText(0, all.Out()))
            return false;
        const uint32_t length = ZRStringGetLength(all.Get());
        const uint32_t from = std::min(start, length), to = std::clamp(end, from, length);
        try {
            removed->resize(to - from);
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
        ZRStringGetChars(all.Get(), ZRRange{from, to - from}, removed->data());
    }
    return ReplaceWithParagraphs(0, start, end, false, std::move(copies), true);
}

bool ZRField::DeleteSelection(bool force)
{
    uint32_t start, end;
    if (!GetSelectedRange(&start, &end) || (!force && start == end))
        return false;
    if (start == end)
        return false;
    auto removed = std::make_shared<std::u16string>();
    std::shared_ptr<const ZRParagraphList> styled = CopyUndoParagraphs(start, end);
    if (!ReplaceRange(start, end, std::u16string(), removed.get())) {
        ZRErrorReset();
        return false;
    }
    ZRundos.Clear();
    ZRUndoRecord record;
    record.kind = ZRUndoKind::kFieldDeleted;
    record.index = int32_t(start);
    record.text = std::move(removed);
    record.paragraphs = std::move(styled);
    if (!ZRundos.Add(this, record))
        ZRErrorReset();
    SetSelectedRange(start, start);
    return true;
}

void ZRField::InsertText(ZRStringRef text)
{
    const uint32_t typed = ZRStringGetLength(text);
    const bool composing = ComposingIn(this) && ZRactivefield.Refers(this);
    // An input method that empties its uncommitted text still takes the old text out.
    if ((typed == 0 && !composing) || GetFlag(kZRFieldFlagLockText))
        return;
    uint32_t start, end;
    if (!GetSelectedRange(&start, &end))
        return;
    SetState(true, kStateTyped);
    DeleteSelection(false);
    if (composing)
        RemoveCompositionText();
    GetSelectedRange(&start, &end);
    std::u16string units(typed, u'\0');
    ZRStringGetChars(text, ZRRange{0, typed}, units.data());
    // A paragraph separator starts a new paragraph as a line feed does.
    std::replace(units.begin(), units.end(), u'\u2029', u'\n');
    if (typed > 0 && !ReplaceRange(start, start, units, nullptr)) {
        ZRErrorReset();
        return;
    }
    if (composing) {
        // Uncommitted text: the insertion point is the input method's caret in it, and neither an
        // undo record nor "textChanged" is made until it is typed for good.
        ZRcompositionstart = int32_t(start);
        ZRcompositionlength = int32_t(typed);
        const uint32_t caret = uint32_t(std::clamp(ZRcompositioncaret, 0, int32_t(typed)));
        SetSelectedRange(start + caret, start + caret);
        Redraw();
        ScrollToInsertion();
        return;
    }
    const ZRObjectHandle self(this);
    SetSelectedRange(start + typed, start + typed);
    ScrollToInsertion();
    if (!self.IsValid())
        return;
    // Typing on where the last typing or deletion ended extends its record.
    ZRUndoRecord* last = ZRundos.PeekFirst(this);
    if (last != nullptr && !last->undone &&
        (last->kind == ZRUndoKind::kFieldDeleted || last->kind == ZRUndoKind::kFieldInserted) &&
        int64_t(last->index) + last->length == int64_t(start)) {
        if (last->kind == ZRUndoKind::kFieldDeleted) {
            last->kind = ZRUndoKind::kFieldInserted;
            last->length = int32_t(typed);
        } else {
            last->length += int32_t(typed);
        }
    } else {
        ZRundos.Clear();
        ZRUndoRecord record;
        record.kind = ZRUndoKind::kFieldInserted;
        record.index = int32_t(start);
        record.length = int32_t(typed);
        if (!ZRundos.Add(this, record))
            ZRErrorReset();
    }
    SignalTextChanged();
}

void ZRField::DeleteText(uint32_t action)
{
    if (GetFlag(kZRFieldFlagLockText))
        return;
    uint32_t start, end;
    if (!GetSelectedRange(&start, &end))
        return;
    SetState(true, kStateTyped);
    if (start != end) {
        if (!DeleteSelection(false))
            return;
        const ZRObjectHandle self(this);
        ScrollToInsertion();
        if (self.IsValid())
            SignalTextChanged();
        return;
    }
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (paragraphs == nullptr) {
        ZRErrorReset();
        return;
    }
    const Spot spot = Locate(*paragraphs, start);
    const std::u16string& units = (*paragraphs)[spot.paragraph]->GetText();
    const int32_t length = int32_t(units.size());
    const bool backward = action == kDeleteBack || action == kDeleteWordBack;
    int32_t from = spot.offset, to = spot.offset;
    if (backward) {
        if (from == 0) {
            // Before the first paragraph there is nothing to take.
            if (spot.paragraph == 0)
                return;
        } else if (action == kDeleteBack) {
            from = int32_t(ZRUnicodePreviousGraphemeBoundary(units.data(), uint32_t(from)));
        } else {
            from = ZRParagraphWordStop(units, from, false);
        }
    } else {
        if (to == length) {
            if (spot.paragraph + 1 == paragraphs->size())
                return;
        } else if (action == kDeleteForward) {
            to = int32_t(ZRUnicodeNextGraphemeBoundary(units.data(), uint32_t(length), uint32_t(to)));
        } else {
            to = ZRParagraphWordStop(units, to, true);
        }
    }
    // At a paragraph's edge the line end goes: the paragraphs join.
    uint32_t first = spot.base + uint32_t(from), last = spot.base + uint32_t(to);
    if (backward && spot.offset == 0)
        first = start - 1;
    else if (!backward && spot.offset == length)
        last = start + 1;
    auto removed = std::make_shared<std::u16string>();
    std::shared_ptr<const ZRParagraphList> styled = CopyUndoParagraphs(first, last);
    if (!ReplaceRange(first, last, std::u16string(), removed.get())) {
        ZRErrorReset();
        return;
    }
    ZRundos.Clear();
    ZRUndoRecord record;
    record.kind = ZRUndoKind::kFieldDeleted;
    record.index = int32_t(first);
    record.lineBreak = *removed == u"\n";
    record.text = std::move(removed);
    record.paragraphs = std::move(styled);
    if (!ZRundos.Add(this, record))
        ZRErrorReset();
    SetSelectedRange(first, first);
    ScrollToInsertion();
    SignalTextChanged();
}

void ZRField::InsertReturn()
{
    if (GetFlag(kZRFieldFlagLockText))
        return;
    uint32_t start, end;
    if (!GetSelectedRange(&start, &end))
        return;
    // With autoTab, Return on the last line that fits moves the focus on.
    if (GetFlag(kZRFieldFlagAutoTab) && GetOpenCount() > 0 && LayoutAll(false)) {
        ZRParagraphList* paragraphs = GetParagraphs(0);
        if (paragraphs != nullptr) {
            const Spot spot = Locate(*paragraphs, start);
            const ZRParagraph& paragraph = *(*paragraphs)[spot.paragraph];
            const size_t line = paragraph.GetLineAt(spot.offset);
            const int32_t top = GetParagraphY(spot.paragraph) + paragraph.GetLineTop(line, m_fixedHeight);
            const int32_t height =
                paragraph.GetLines().empty() ? 0 : paragraph.GetLines()[line].GetHeight(m_fixedHeight);
            if (top + 2 * height > GetTextAreaHeight()) {
                if (ZRCard* card = CardOf(this))
                    card->CanFocusNext(false);
                return;
            }
        }
        ZRErrorReset();
    }
    SetState(true, kStateTyped);
    DeleteSelection(false);
    GetSelectedRange(&start, &end);
    if (!ReplaceRange(start, start, u"\n", nullptr)) {
        ZRErrorReset();
        return;
    }
    // Return keeps no record, and the record before it no longer matches the text's indices.
    ZRundos.Clear();
    SetSelectedRange(start + 1, start + 1);
    ScrollToInsertion();
    SignalTextChanged();
}

// --- Moving the insertion point.

void ZRField::ScrollToInsertion()
{
    uint32_t start, end;
    if (GetOpenCount() == 0 || !GetSelectedRange(&start, &end))
        return;
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (paragraphs == nullptr || !LayoutAll(false)) {
        ZRErrorReset();
        return;
    }
    const Spot spot = Locate(*paragraphs, m_caretAtStart ? start : end);
    const ZRParagraph& paragraph = *(*paragraphs)[spot.paragraph];
    if (paragraph.GetLines().empty())
        return;
    float x = 0, y = 0;
    paragraph.GetIndexPosition(spot.offset, m_fixedHeight, &x, &y);
    const int32_t height = paragraph.GetLines()[paragraph.GetLineAt(spot.offset)].GetHeight(m_fixedHeight);
    // The cursor stands a pixel above its line and a pixel below it.
    const int64_t top = int64_t(GetTextOriginY()) + GetParagraphY(spot.paragraph) + int32_t(y) - 1;
    const int64_t bottom = top + height + 2;
    const ZRRectangle inner = GetInnerRect();
    const int64_t innerBottom = int64_t(inner.y) + inner.height;
    const auto delta = [](int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
    const ZRObjectHandle self(this);
    if (top < inner.y + 1 && bottom < innerBottom)
        VScroll(delta(top - inner.y - 1));
    else if (bottom > innerBottom)
        VScroll(delta(bottom - innerBottom));
    // A "scrollbarDrag" handler may have deleted the field; list lines never scroll sideways.
    if (!self.IsValid() || GetFlag(kZRFieldFlagListBehavior))
        return;
    const int64_t left = int64_t(GetTextOriginX()) + int64_t(std::floor(x));
    const int64_t leftEdge = int64_t(inner.x) + GetMargins().left - 2, rightEdge = int64_t(inner.x) + inner.width;
    // Where the widest line ends: text shortened under a scrolled field comes back to the right edge.
    const int64_t textEnd = int64_t(GetTextOriginX()) + m_layoutWidth + GetMargins().right - 2;
    if (left < leftEdge)
        HScroll(delta(left - leftEdge));
    else if (left + 1 > rightEdge)
        HScroll(delta(left + 1 - rightEdge));
    else if (textEnd < rightEdge && m_hScroll > 0)
        HScroll(delta(std::max<int64_t>(textEnd - rightEdge, -int64_t(m_hScroll))));
}

void ZRField::MoveInsertion(uint32_t action)
{
    if (GetFlag(kZRFieldFlagListBehavior)) {
        MoveListHilite(action);
        SendMessage(ZREngineName<"selectionChanged">());
        return;
    }
    uint32_t start, end;
    if (!GetSelectedRange(&start, &end))
        return;
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (paragraphs == nullptr) {
        ZRErrorReset();
        return;
    }
    const bool laidOut = GetOpenCount() > 0 && LayoutAll(false);
    ZRErrorReset();
    const bool extend = (ZRmodifierstate & kShift) != 0;
    const uint32_t textEnd = CountTextLength(0) - 1;
    // Without extending, a character move with a selection stops at its edge.
    if (!extend && start != end && (action == kCharBack || action == kCharForward)) {
        const uint32_t at = action == kCharBack ? start : end;
        SetSelectedRange(at, at);
        SendMessage(ZREngineName<"selectionChanged">());
        return;
    }
    // Moves start from the insertion point; extending keeps the selection's other end.
    const uint32_t from = m_caretAtStart ? start : end;
    const uint32_t anchor = m_caretAtStart ? end : start;
    const Spot spot = Locate(*paragraphs, from);
    const ZRParagraph& paragraph = *(*paragraphs)[spot.paragraph];
    const std::u16string& units = paragraph.GetText();
    const int32_t length = int32_t(units.size());
    uint32_t to = from;
    const bool vertical = action == kLineUp || action == kLineDown;
    // Visual movement goes to the insertion point next to this one on the screen; at an end of the
    // line it moves on in the text as the run's direction says.
    int32_t visualTo = -1;
    if (m_cursorMovement == kCursorMovementVisual && laidOut && (action == kCharBack || action == kCharForward)) {
        bool rightToLeft = false;
        visualTo = paragraph.GetVisualNeighbour(spot.offset, action == kCharForward, &rightToLeft);
        if (visualTo < 0 && rightToLeft)
            action = action == kCharBack ? kCharForward : kCharBack;
    } else if (m_cursorMovement == kCursorMovementVisual && laidOut &&
               (action == kWordBack || action == kWordForward)) {
        // A word to the left in right-to-left text is the next one in the text.
        bool rightToLeft = false;
        paragraph.GetVisualNeighbour(spot.offset, action == kWordForward, &rightToLeft);
        if (rightToLeft)
            action = action == kWordBack ? kWordForward : kWordBack;
    }
    switch (visualTo >= 0 ? uint32_t(kNothing) : action) {
    case kCharBack:
        to = spot.offset > 0 ? spot.base + ZRUnicodePreviousGraphemeBoundary(units.data(), uint32_t(spot.offset))
                             : (from > 0 ? from - 1 : 0);
        break;
    case kCharForward:
        to = spot.offset < length
                 ? spot.base + ZRUnicodeNextGraphemeBoundary(units.data(), uint32_t(length), uint32_t(spot.offset))
                 : std::min(from + 1, textEnd);
        break;
    case kWordBack:
        to = spot.offset > 0 ? spot.base + uint32_t(ZRParagraphWordStop(units, spot.offset, false))
                             : (from > 0 ? from - 1 : 0);
        break;
    case kWordForward:
        to = spot.offset < length ? spot.base + uint32_t(ZRParagraphWordStop(units, spot.offset, true))
                                  : std::min(from + 1, textEnd);
        break;
    case kParagraphStart:
        // At the start already: the start of the paragraph before.
        to = spot.offset > 0 || spot.paragraph == 0
                 ? spot.base
                 : spot.base - 1 - uint32_t((*paragraphs)[spot.paragraph - 1]->GetLength());
        break;
    case kParagraphEnd:
        to = spot.offset < length || spot.paragraph + 1 == paragraphs->size()
                 ? spot.base + uint32_t(length)
                 : spot.base + uint32_t(length) + 1 + uint32_t((*paragraphs)[spot.paragraph + 1]->GetLength());
        break;
    case kTextStart:
        to = 0;
        break;
    case kTextEnd:
        to = textEnd;
        break;
    case kLineStart:
    case kLineStartToo:
    case kLineEnd:
    case kLineEndToo:
    case kLineUp:
    case kLineDown:
    case kPageUp:
    case kPageDown:
    case kCentreLine: {
        const bool toStart = action == kLineStart || action == kLineStartToo;
        if (!laidOut || paragraph.GetLines().empty()) {
            // Without lines each paragraph is one line.
            if (toStart)
                to = spot.base;
            else if (!vertical)
                to = spot.base + uint32_t(length);
            break;
        }
        const size_t line = paragraph.GetLineAt(spot.offset);
        if (action == kCentreLine) {
            const int32_t top = GetParagraphY(spot.paragraph) + paragraph.GetLineTop(line, m_fixedHeight);
            VScroll(top - GetTextAreaHeight() / 2);
            return;
        }
        if (toStart) {
            to = spot.base + uint32_t(paragraph.GetLines()[line].start);
            break;
        }
        if (action == kPageUp || action == kPageDown) {
            // The line a page (less a line) above or below, at the same x; at the ends of the text
            // the first or last line.
            const int32_t step = GetTextAreaHeight() - GetEffectiveTextHeight();
            const int64_t top = int64_t(GetParagraphY(spot.paragraph)) + paragraph.GetLineTop(line, m_fixedHeight);
            const int64_t target = action == kPageUp ? top - step : top + step;
            const float x = paragraph.XOfIndex(line, spot.offset, false) + paragraph.GetLineOffset(line);
            uint32_t base = 0;
            int64_t y = GetParagraphY(0);
            for (size_t p = 0; p < paragraphs->size(); ++p) {
                const ZRParagraph& candidate = *(*paragraphs)[p];
                const int32_t height = candidate.GetHeight(m_fixedHeight);
                if (target < y + height || p + 1 == paragraphs->size()) {
                    const size_t hit = candidate.GetLineAtY(float(std::max<int64_t>(target - y, 0)), m_fixedHeight);
                    to = base + uint32_t(candidate.IndexAtX(hit, x - candidate.GetLineOffset(hit), false));
                    break;
                }
                y += height;
                base += uint32_t(candidate.GetLength()) + 1;
            }
            break;
        }
        if (!vertical) {
            to = spot.base + uint32_t(paragraph.IndexAtX(line, 65535, false));
            break;
        }
        if (m_lastMove != kLineUp && m_lastMove != kLineDown)
            g_goalX = paragraph.XOfIndex(line, spot.offset, false) + paragraph.GetLineOffset(line);
        // The line above or below, across paragraph edges.
        size_t targetParagraph = spot.paragraph;
        size_t targetLine = line;
        // Hidden paragraphs have no lines to go to.
        const auto shows = [&](size_t p) { return !(*paragraphs)[p]->GetHidden(); };
        if (action == kLineUp) {
            if (line > 0) {
                --targetLine;
            } else {
                size_t p = spot.paragraph;
                while (p > 0 && !shows(p - 1))
                    --p;
                if (p > 0) {
                    targetParagraph = p - 1;
                    targetLine = SIZE_MAX;
                }
            }
        } else if (line + 1 < paragraph.GetLines().size()) {
            ++targetLine;
        } else {
            size_t p = spot.paragraph + 1;
            while (p < paragraphs->size() && !shows(p))
                ++p;
            if (p < paragraphs->size()) {
                targetParagraph = p;
                targetLine = 0;
            }
        }
        if (targetParagraph == spot.paragraph && targetLine == line)
            break;
        const ZRParagraph& target = *(*paragraphs)[targetParagraph];
        if (target.GetLines().empty())
            break;
        if (targetLine == SIZE_MAX)
            targetLine = target.GetLines().size() - 1;
        uint32_t base = 0;
        for (size_t i = 0; i < targetParagraph; ++i)
            base += uint32_t((*paragraphs)[i]->GetLength()) + 1;
        to = base + uint32_t(target.IndexAtX(targetLine, g_goalX - target.GetLineOffset(targetLine), false));
        break;
    }
    case kSentenceBack: {
        // Back to the start of the sentence: over the spaces and the mark that end the one before.
        int32_t at = spot.offset;
        if (at == 0) {
            to = from > 0 ? from - 1 : 0;
            break;
        }
        at = ZRParagraphPreviousCodepoint(units, at);
        while (at > 0 && IsSpace(ZRParagraphCodepointAt(units, at)))
            at = ZRParagraphPreviousCodepoint(units, at);
        while (at > 0 && EndsSentence(ZRParagraphCodepointAt(units, at)))
            at = ZRParagraphPreviousCodepoint(units, at);
        while (at > 0 && !EndsSentence(ZRParagraphCodepointAt(units, ZRParagraphPreviousCodepoint(units, at))))
            at = ZRParagraphPreviousCodepoint(units, at);
        while (at < length && IsSpace(ZRParagraphCodepointAt(units, at)))
            at = ZRParagraphNextCodepoint(units, at);
        to = spot.base + uint32_t(at);
        break;
    }
    case kSentenceForward: {
        // On to the mark that ends the sentence.
        int32_t at = spot.offset;
        if (at == length) {
            to = std::min(from + 1, textEnd);
            break;
        }
        at = ZRParagraphNextCodepoint(units, at);
        while (at < length && EndsSentence(ZRParagraphCodepointAt(units, at)))
            at = ZRParagraphNextCodepoint(units, at);
        while (at < length && !EndsSentence(ZRParagraphCodepointAt(units, at)))
            at = ZRParagraphNextCodepoint(units, at);
        to = spot.base + uint32_t(at);
        break;
    }
    default:
        break;
    }
    if (visualTo >= 0)
        to = spot.base + uint32_t(visualTo);
    // The insertion point does not stop in a hidden paragraph: it goes on past it the way it moved
    // (the other way at an end of the text).
    if (to != from) {
        const Spot target = Locate(*paragraphs, to);
        if ((*paragraphs)[target.paragraph]->GetHidden()) {
            uint32_t before = UINT32_MAX, after = UINT32_MAX;
            uint32_t start = target.base;
            for (size_t p = target.paragraph; p-- > 0;) {
                start -= uint32_t((*paragraphs)[p]->GetLength()) + 1;
                if (!(*paragraphs)[p]->GetHidden()) {
                    before = start + uint32_t((*paragraphs)[p]->GetLength());
                    break;
                }
            }
            start = target.base;
            for (size_t p = target.paragraph; p < paragraphs->size(); ++p) {
                if (!(*paragraphs)[p]->GetHidden()) {
                    after = start;
                    break;
                }
                start += uint32_t((*paragraphs)[p]->GetLength()) + 1;
            }
            const uint32_t first = to < from ? before : after, second = to < from ? after : before;
            to = first != UINT32_MAX ? first : second != UINT32_MAX ? second : from;
        }
    }
    if (extend)
        SetSelectedRange(std::min(anchor, to), std::max(anchor, to), to < anchor);
    else
        SetSelectedRange(to, to);
    ScrollToInsertion();
    SendMessage(ZREngineName<"selectionChanged">());
}

// --- Input-method composition.

bool ZRcomposing = false;
int32_t ZRcompositionstart = 0;
int32_t ZRcompositionlength = 0;
int32_t ZRcompositioncaret = 0;
int32_t ZRcompositionclause[2] = {0, 0};

void ZRField::StartComposition()
{
    if (ComposingIn(this))
        return;
    // One left running in another field ends there, its text kept.
    if (auto* other = dynamic_cast<ZRField*>(g_composingField.Get()); ZRcomposing && other != nullptr)
        other->StopComposition(false, false);
    uint32_t start = 0, end = 0;
    GetSelectedRange(&start, &end);
    ZRcomposing = true;
    g_composingField = ZRObjectHandle(this);
    ZRcompositionstart = int32_t(std::min<uint32_t>(start, INT32_MAX));
    ZRcompositionlength = 0;
    ZRcompositioncaret = 0;
    ZRcompositionclause[0] = ZRcompositionclause[1] = 0;
}

void ZRField::RemoveCompositionText()
{
    if (!ComposingIn(this) || ZRcompositionlength <= 0)
        return;
    const uint32_t start = uint32_t(std::max(ZRcompositionstart, 0));
    if (ReplaceRange(start, start + uint32_t(ZRcompositionlength), std::u16string(), nullptr))
        SetSelectedRange(start, start);
    else
        ZRErrorReset();
    SetState(true, kStateTyped);
    // The caret stays: the update that replaces this text places it.
    ZRcompositionlength = 0;
}

void ZRField::StopComposition(bool removeText, bool notify)
{
    if (!ComposingIn(this))
        return;
    if (notify && ZRscreen != nullptr)
        if (auto* stack = dynamic_cast<ZRStack*>(GetStack().Get()); stack != nullptr && stack->GetWindow() != nullptr)
            ZRscreen->ClearIME(stack->GetWindow());
    // Either way uncommitted text moves the insertion point.
    const bool moved = ZRcompositionlength > 0;
    if (removeText) {
        RemoveCompositionText();
        Redraw();
    } else if (ZRcompositionlength > 0) {
        // The uncommitted text stays as typed text, with the insertion point after it.
        const uint32_t end = uint32_t(std::max(ZRcompositionstart, 0) + ZRcompositionlength);
        SetSelectedRange(end, end);
        Redraw();
    }
    ZRcomposing = false;
    g_composingField.Clear();
    ZRcompositionlength = 0;
    ZRcompositioncaret = 0;
    ZRcompositionclause[0] = ZRcompositionclause[1] = 0;
    if (moved)
        ScrollToInsertion();
}

void ZRField::SetCompositionCursor(int32_t offset)
{
    ZRcompositioncaret = std::max(offset, 0);
    // The insertion point follows the caret through the uncommitted text.
    if (ComposingIn(this) && ZRcompositionlength > 0 && ZRactivefield.Refers(this)) {
        const uint32_t at = uint32_t(ZRcompositionstart + std::min(ZRcompositioncaret, ZRcompositionlength));
        SetSelectedRange(at, at);
    }
}

void ZRField::SetCompositionClause(int32_t start, int32_t end)
{
    ZRcompositionclause[0] = start;
    ZRcompositionclause[1] = end;
    if (ComposingIn(this))
        Redraw();
}

bool ZRField::GetCompositionRange(int32_t* start, int32_t* end) const
{
    if (!ComposingIn(this))
        return false;
    *start = ZRcompositionstart;
    *end = ZRcompositionstart + ZRcompositionlength;
    return true;
}

bool ZRField::GetCompositionRect(ZRRectangle* rect, int32_t index)
{
    if (!ComposingIn(this) || index > ZRcompositionlength)
        return false;
    uint32_t at = 0, end = 0;
    if (ZRcompositionlength > 0)
        at = uint32_t(ZRcompositionstart + (index < 0 ? std::min(ZRcompositioncaret, ZRcompositionlength) : index));
    else if (!GetSelectedRange(&at, &end))
        return false;
    ZRParagraphList* paragraphs = GetOpenCount() > 0 ? GetParagraphs(0) : nullptr;
    if (paragraphs == nullptr || !LayoutAll(false)) {
        ZRErrorReset();
        return false;
    }
    const Spot spot = Locate(*paragraphs, at);
    const ZRParagraph& paragraph = *(*paragraphs)[spot.paragraph];
    float x = 0, y = 0;
    paragraph.GetIndexPosition(spot.offset, m_fixedHeight, &x, &y);
    const int32_t height = paragraph.GetLines().empty()
                               ? 0
                               : paragraph.GetLines()[paragraph.GetLineAt(spot.offset)].GetHeight(m_fixedHeight);
    const int64_t left = int64_t(std::floor(x)) + GetTextOriginX();
    const int64_t top = int64_t(y) + GetParagraphY(spot.paragraph) + GetTextOriginY();
    *rect = ZRRectangle{int16_t(std::clamp<int64_t>(left, INT16_MIN, INT16_MAX)),
                        int16_t(std::clamp<int64_t>(top, INT16_MIN, INT16_MAX)), 1,
                        uint16_t(std::clamp(height, 0, int32_t(UINT16_MAX)))};
    return true;
}

void ZRFieldComposeText(bool enabled, uint32_t caretOffset, const char16_t* text, uint32_t length)
{
    auto* field = dynamic_cast<ZRField*>(ZRactivefield.Get());
    if (field == nullptr || (enabled && !ZRallowinlineinput))
        return;
    const ZRObjectHandle self(field);
    if (enabled) {
        field->StartComposition();
        field->SetCompositionCursor(int32_t(std::min<uint32_t>(caretOffset, INT32_MAX)));
    } else {
        field->StopComposition(true, false);
    }
    ZRAutoRef<ZRStringRef> string;
    if (!ZRStringCreateWithChars(text != nullptr ? text : u"", text != nullptr ? length : 0, string.Out())) {
        ZRErrorReset();
        return;
    }
    field->InsertText(string.Get());
    if (!enabled || !self.IsValid() || ZRscreen == nullptr)
        return;
    // The input method's own window goes under the caret.
    ZRRectangle caret;
    auto* stack = dynamic_cast<ZRStack*>(field->GetStack().Get());
    if (stack == nullptr || stack->GetWindow() == nullptr || !field->GetCompositionRect(&caret, -1))
        return;
    ZRPoint spot{caret.x, int16_t(std::min<int32_t>(caret.y + caret.height, INT16_MAX))};
    if (ZRrunloopservices.stackToWindowPoint != nullptr)
        spot = ZRrunloopservices.stackToWindowPoint(stack, spot);
    ZRscreen->PlaceIME(stack->GetWindow(), spot);
}

// --- Undo.

void ZRField::Undo(ZRUndoRecord* record)
{
    if (record->kind < ZRUndoKind::kFieldDeleted) {
        ZRControl::Undo(record);
        return;
    }
    if (GetOpenCount() == 0)
        return;
    if (!GetState(kZRObjectStateFocused)) {
        // Taking the focus sends "openField" or "focusIn", whose handler may delete or close the
        // field: then there is nothing left to undo in. One that changes the text leaves the
        // record pointing at text it does not describe: the record goes unapplied.
        const ZRObjectHandle self(this);
        const uint32_t changes = m_textChanges;
        if (auto* stack = dynamic_cast<ZRStack*>(GetStack().Get()))
            stack->SetFocus(this);
        if (!self.IsValid() || GetOpenCount() == 0)
            return;
        if (m_textChanges != changes) {
            record->stale = true;
            return;
        }
    }
    const uint32_t index = uint32_t(std::max(record->index, 0));
    const std::u16string none;
    const std::u16string& held = record->text != nullptr ? *record->text : none;
    switch (record->kind) {
    case ZRUndoKind::kFieldDeleted:
        // The deleted text goes back, selected; undoing again deletes it.
        if (!RestoreUndoText(index, index, *record, nullptr, nullptr))
            break;
        SetSelectedRange(index, index + uint32_t(held.size()));
        record->kind = ZRUndoKind::kFieldRestored;
        break;
    case ZRUndoKind::kFieldRestored:
        if (!ReplaceRange(index, index + uint32_t(held.size()), std::u16string(), nullptr))
            break;
        SetSelectedRange(index, index);
        record->kind = ZRUndoKind::kFieldDeleted;
        break;
    case ZRUndoKind::kFieldInserted: {
        // The typed text goes, what it replaced comes back; the typed text is kept for a redo.
        auto removed = std::make_shared<std::u16string>();
        std::shared_ptr<const ZRParagraphList> styled;
        if (!RestoreUndoText(index, index + uint32_t(std::max(record->length, 0)), *record, removed.get(), &styled))
            break;
        record->length = int32_t(held.size());
        SetSelectedRange(index, index + uint32_t(held.size()));
        record->text = removed->empty() ? nullptr : std::move(removed);
        record->paragraphs = record->text != nullptr ? std::move(styled) : nullptr;
        record->undone = !record->undone;
        break;
    }
    case ZRUndoKind::kFieldMoved: {
        // The moved text goes back where it came from, selected; undoing again moves it again.
        const uint32_t length = uint32_t(std::max(record->length, 0));
        const uint32_t source = uint32_t(std::max(record->sourceIndex, 0));
        ZRUndoRecord moved;
        moved.text = std::make_shared<std::u16string>();
        std::shared_ptr<const ZRParagraphList> styled;
        if (!RestoreUndoText(index, index + length, ZRUndoRecord(), moved.text.get(), &styled))
            break;
        moved.paragraphs = std::move(styled);
        if (!RestoreUndoText(source, source, moved, nullptr, nullptr))
            break;
        SetSelectedRange(source, source + uint32_t(moved.text->size()));
        record->length = int32_t(moved.text->size());
        record->sourceIndex = record->index;
        record->index = int32_t(source);
        record->text = std::move(moved.text);
        record->paragraphs = std::move(moved.paragraphs);
        break;
    }
    default:
        break;
    }
    ZRErrorReset();
    const ZRObjectHandle self(this);
    ScrollToInsertion();
    if (self.IsValid())
        SignalTextChanged();
}
