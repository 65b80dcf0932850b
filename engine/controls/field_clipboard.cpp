// Cut, copy and paste of field text. Text goes to the clipboard as styled text, so that pasting it
// into a field keeps its fonts, styles and paragraph settings; other programs find its RTF, HTML
// and plain forms beside it. Pasting replaces the selection as one edit that undo takes back.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "controls/field.h"
#include "fields/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/stack.h"
#include "objects/undo_list.h"
#include "runtime/clipboard.h"

namespace {

// The field state bit of text typed since the focus came.
constexpr uint32_t kStateTyped = 0x20000;

// The paragraph holding a code-unit index of the text and the offset in it.
void Locate(const ZRParagraphList& paragraphs, uint32_t index, size_t* outParagraph, int32_t* outOffset)
{
    size_t i = 0;
    // The last paragraph is never tested, so an index past the end of the text falls into it and
    // is then cut to its length. The list must hold at least one paragraph.
    for (; i + 1 < paragraphs.size(); ++i) {
        // The extra one counts the break after a paragraph. With "abc" and "de", index 3 is the
        // end of the first paragraph, index 4 the start of the second, and 99 gives the second at
        // offset 2.
        const uint32_t span = uint32_t(paragraphs[i]->GetLength()) + 1;
        if (index < span)
            break;
        index -= span;
    }
    *outParagraph = i;
    *outOffset = int32_t(std::min<uint32_t>(index, uint32_t(paragraphs[i]->GetLength())));
}

}  // namespace

bool ZRField::CanEditText()
{
    // Either lock is enough to refuse: the field's own flag, or a stack that can't be modified.
    if (GetFlag(kZRFieldFlagLockText))
        return false;
    auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    return stack == nullptr || !stack->IsCantModify();
}

bool ZRField::CopyRangeAsStyledText(uint32_t start, uint32_t end, ZRDataRef* out)
{
    ZRParagraphList copies;
    return CopyRangeParagraphs(start, end, &copies) && ZRClipboardStyledTextFromParagraphs(copies, out);
}

// Works on copies, so the field's own paragraphs stay whole, and fills the output only on success.
bool ZRField::CopyRangeParagraphs(uint32_t start, uint32_t end, ZRParagraphList* out)
{
    ZRParagraphList* found = GetParagraphs(0);
    if (found == nullptr || found->empty())
        return false;
    const ZRParagraphList& paragraphs = *found;
    size_t first, last;
    int32_t firstOffset, lastOffset;
    Locate(paragraphs, start, &first, &firstOffset);
    // An end before the start counts as an empty range at the start. The last paragraph thus never
    // precedes the first, and the loop below copies at least one.
    Locate(paragraphs, std::max(start, end), &last, &lastOffset);
    ZRParagraphList copies;
    try {
        for (size_t i = first; i <= last; ++i)
            copies.push_back(std::make_unique<ZRParagraph>(*paragraphs[i]));
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    // The tail after the range goes first, so that the offsets of the head still hold.
    copies.back()->DeleteRange(lastOffset, copies.back()->GetLength(), kZRParagraphDeleteKeepNone);
    // Both calls meet the same copy when the range lies in one paragraph: for 2 to 4 of "abcdef",
    // the first leaves "abcd" and this one "cd".
    copies.front()->DeleteRange(0, firstOffset, kZRParagraphDeleteKeepNone);
    *out = std::move(copies);
    return true;
}

bool ZRField::CopySelectionToClipboard()
{
    uint32_t start, end;
    if (!GetSelectedRange(&start, &end) || start == end)
        return false;
    // The styled text is made before the clipboard is cleared, so a failure here leaves the old
    // contents in place.
    ZRAutoRef<ZRDataRef> pickle;
    if (!CopyRangeAsStyledText(start, end, pickle.Out())) {
        ZRErrorReset();
        return false;
    }
    ZRClipboard& board = ZRClipboard::System();
    board.Lock();
    board.Clear();
    const bool stored = board.AddStyledText(pickle.Get());
    // Unlocks even when nothing was stored, to pair with the lock above; success needs both the
    // store and the push.
    const bool pushed = board.Unlock();
    ZRErrorReset();
    return stored && pushed;
}

bool ZRField::CopySelectionToSelectionBoard()
{
    uint32_t start, end;
    if (!GetSelectedRange(&start, &end) || start == end)
        return false;
    ZRAutoRef<ZRStringRef> all, text;
    // A start at or past the text's end is refused, which also keeps the length subtraction from
    // wrapping below zero.
    if (!CopyText(0, all.Out()) || start >= ZRStringGetLength(all.Get()) ||
        !ZRStringCopySubstring(all.Get(), ZRRange{start, std::min(end, ZRStringGetLength(all.Get())) - start},
                               text.Out())) {
        ZRErrorReset();
        return false;
    }
    ZRClipboard& board = ZRClipboard::Selection();
    board.Lock();
    board.Clear();
    const bool stored = board.AddText(text.Get());
    const bool pushed = board.Unlock();
    ZRErrorReset();
    return stored && pushed;
}

bool ZRField::CutSelectionToClipboard()
{
    // The copy comes first, so that nothing is deleted unless the clipboard has taken the text.
    if (!CanEditText() || !CopySelectionToClipboard())
        return false;
    // Deleting and scrolling may leave the field gone, so the handle is asked after each before
    // the field is used again.
    ZRObjectHandle self(this);
    if (!DeleteSelection(true) || !self.IsValid())
        return true;
    ScrollToInsertion();
    if (self.IsValid())
        SignalTextChanged();
    return true;
}

bool ZRField::InsertParagraphsAt(uint32_t start, uint32_t end, ZRParagraphList paragraphs, uint32_t* outLength)
{
    // Summed in 64 bits so that the total can't wrap before it is checked against the 32-bit
    // range.
    uint64_t length = 0;
    for (const auto& paragraph : paragraphs)
        length += uint64_t(paragraph->GetLength()) + 1;
    if (length == 0)
        return false;
    // No break follows the last paragraph: "abc" and "de" make 4 + 3 - 1 = 6.
    --length;
    auto removed = std::make_shared<std::u16string>();
    ZRAutoRef<ZRStringRef> all;
    if (!CopyText(0, all.Out()))
        return false;
    const uint32_t total = ZRStringGetLength(all.Get());
    start = std::min(start, total);
    // With 10 units of text and a start of 4, an end of 99 becomes 10 and an end of 2 becomes 4.
    end = std::clamp(end, start, total);
    try {
        removed->resize(end - start);
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    ZRStringGetChars(all.Get(), ZRRange{start, end - start}, removed->data());
    // Undo needs the replaced text and its styles, so both are taken while they still stand in the
    // field.
    std::shared_ptr<const ZRParagraphList> styled = CopyUndoParagraphs(start, end);
    if (length > UINT32_MAX - start || !ReplaceWithParagraphs(0, start, end, false, std::move(paragraphs), true))
        return false;
    ZRundos.Clear();
    ZRUndoRecord record;
    record.kind = ZRUndoKind::kFieldInserted;
    record.index = int32_t(start);
    record.length = int32_t(length);
    // A plain insertion replaces nothing, and its record carries only the place and length.
    if (!removed->empty()) {
        record.text = std::move(removed);
        record.paragraphs = std::move(styled);
    }
    // The edit stands even when its undo record can't be added.
    if (!ZRundos.Add(this, record))
        ZRErrorReset();
    *outLength = uint32_t(length);
    return true;
}

bool ZRField::MoveSelectedText(uint32_t index, ZRParagraphList paragraphs, uint32_t* outAt, uint32_t* outLength)
{
    uint32_t start, end;
    // Refusing an empty list also keeps the length below from dropping under zero.
    if (!CanEditText() || !GetSelectedRange(&start, &end) || start == end || paragraphs.empty())
        return false;
    uint64_t length = 0;
    for (const auto& paragraph : paragraphs)
        length += uint64_t(paragraph->GetLength()) + 1;
    --length;
    // The text leaves its place first; a drop after it lands that much earlier.
    const uint32_t at = index > end ? index - (end - start) : index;
    // With 2 to 5 selected, a drop at 9 lands at 6 once the three units are gone.
    if (length > UINT32_MAX - at || !ReplaceRange(start, end, std::u16string(), nullptr) ||
        !ReplaceWithParagraphs(0, at, at, false, std::move(paragraphs), true))
        return false;
    ZRundos.Clear();
    ZRUndoRecord record;
    record.kind = ZRUndoKind::kFieldMoved;
    // Both places are counted in the text without the moved part. The record needs no copy of that
    // text, since it is still in the field.
    record.index = int32_t(at);
    record.sourceIndex = int32_t(start);
    record.length = int32_t(length);
    if (!ZRundos.Add(this, record))
        ZRErrorReset();
    *outAt = at;
    *outLength = uint32_t(length);
    return true;
}

bool ZRField::PasteFromClipboard()
{
    uint32_t start, end;
    // Unlike copying, an empty selection is accepted: the text then goes in at the insertion
    // point.
    if (!CanEditText() || !GetSelectedRange(&start, &end))
        return false;
    ZRClipboard& board = ZRClipboard::System();
    ZRParagraphList paragraphs;
    board.Lock();
    const bool read = board.CopyAsParagraphs(this, &paragraphs);
    // The board is let go before the field changes; the paragraphs read are already held here.
    board.Unlock();
    uint32_t length = 0;
    if (!read || !InsertParagraphsAt(start, end, std::move(paragraphs), &length)) {
        ZRErrorReset();
        return false;
    }
    SetState(true, kStateTyped);
    // Leaves an empty selection just after the pasted text: a start of 4 and a length of 6 put it
    // at 10.
    SetSelectedRange(start + length, start + length);
    const ZRObjectHandle self(this);
    ScrollToInsertion();
    if (self.IsValid())
        SignalTextChanged();
    return true;
}
