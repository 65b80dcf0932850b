// The field's styled text as HTML and RTF: the htmlText and rtfText properties of the field and of
// ranges of its text. Reading walks the card's paragraphs; setting reads the new text into
// paragraphs first and changes the field only once they are all made, so a failure changes
// nothing.
#include <algorithm>
#include <new>

#include "controls/field.h"
#include "field_interchange.h"
#include "field_text_range.h"
#include "exec/exec_context.h"
#include "fields/html_text.h"
#include "fields/paragraph.h"
#include "fields/rtf_text.h"
#include "fields/text_export.h"
#include "library/named_color.h"
#include "objects/keyed_object_target.h"
#include "objects/undo_list.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

constexpr uint32_t kForeColorSlot = 0;
constexpr uint32_t kBorderColorSlot = 3;

// The range of a whole text, or of a range whose finish may lie past the text.
void Clamp(ZRParagraphList& paragraphs, uint32_t* start, uint32_t* finish)
{
    uint64_t length = 0;
    for (const auto& paragraph : paragraphs)
        length += uint64_t(paragraph->GetLength()) + 1;
    const uint32_t end = uint32_t(std::min<uint64_t>(length - 1, UINT32_MAX));
    *start = std::min(*start, end);
    *finish = std::clamp(*finish, *start, end);
}

// Sets the import guard for the length of a whole-text setter.
class ImportGuard {
public:
    explicit ImportGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ImportGuard() { m_flag = false; }
    ImportGuard(const ImportGuard&) = delete;
    ImportGuard& operator=(const ImportGuard&) = delete;

private:
    bool& m_flag;
};

}  // namespace

bool ZRField::GetExportDefaults(ZRFieldExportDefaults* out) const
{
    ZRRunStyleRecord& run = out->runStyle;
    run = ZRRunStyleRecord{};
    GetFontAttributes(&run.textFont, &run.textSize, &run.textStyle);
    run.present = kZRRunStyleTextFont | kZRRunStyleTextSize | kZRRunStyleTextStyle;
    // The text colour is stated even when no object sets one: the engine's default is a colour too.
    ZRInterfaceNamedColor fore;
    GetColorProperty(kForeColorSlot, true, fore);
    run.present |= kZRRunStyleTextColor;
    run.textColor =
        uint32_t(fore.color.red >> 8) << 16 | uint32_t(fore.color.green >> 8) << 8 | uint32_t(fore.color.blue >> 8);
    ZRInterfaceNamedColorClear(fore);
    ZRTextParagraphStyle& paragraph = out->paragraphStyle;
    paragraph.Clear();
    paragraph.textAlign = uint8_t((GetFlags() & kZRObjectFlagTextAlignMask) >> 9);
    paragraph.firstIndent = m_firstIndent;
    paragraph.dontWrap = GetFlag(kZRFieldFlagDontWrap);
    paragraph.vGrid = GetFlag(kZRFieldFlagVGrid);
    paragraph.borderColor = FindColorOwner(kBorderColorSlot) & 0xFFFFFF;
    if (!m_tabStops.empty()) {
        ZRAutoRef<ZRStringRef> stops;
        if (!ZRStringCreateMutable(0, stops.Out()))
            return false;
        for (size_t i = 0; i < m_tabStops.size(); ++i)
            if (!ZRStringAppendFormat(stops.Get(), i == 0 ? "%u" : ",%u", unsigned(m_tabStops[i])))
                return false;
        paragraph.tabStops.Reset(stops.Take());
    }
    return true;
}

bool ZRField::CopyHTMLText(uint32_t cardId, uint32_t start, uint32_t finish, bool effective, ZRStringRef* out)
{
    ZRParagraphList* paragraphs = GetParagraphs(cardId);
    if (paragraphs == nullptr)
        return false;
    Clamp(*paragraphs, &start, &finish);
    ZRFieldExportDefaults defaults;
    if (effective && !GetExportDefaults(&defaults))
        return false;
    return ZRFieldExportHTML(*paragraphs, start, finish, effective ? &defaults : nullptr, out);
}

bool ZRField::CopyRTFText(uint32_t cardId, uint32_t start, uint32_t finish, ZRStringRef* out)
{
    ZRParagraphList* paragraphs = GetParagraphs(cardId);
    if (paragraphs == nullptr)
        return false;
    Clamp(*paragraphs, &start, &finish);
    ZRFieldExportDefaults defaults;
    if (!GetExportDefaults(&defaults))
        return false;
    return ZRFieldExportRTF(*paragraphs, start, finish, &defaults, out);
}

bool ZRField::SetHTMLText(uint32_t cardId, uint32_t start, uint32_t finish, bool whole, ZRValueRef value, bool* refused)
{
    *refused = m_importing;
    if (m_importing)
        return false;
    ZRParagraphList paragraphs;
    {
        ImportGuard guard(m_importing);
        if (!ZRFieldImportHTML(this, value, &paragraphs))
            return false;
    }
    return ReplaceWithParagraphs(cardId, start, finish, whole, std::move(paragraphs));
}

bool ZRField::SetRTFText(uint32_t cardId, uint32_t start, uint32_t finish, bool whole, ZRStringRef text)
{
    ZRParagraphList paragraphs;
    {
        ImportGuard guard(m_importing);
        if (!ZRFieldImportRTF(this, text, &paragraphs))
            return false;
    }
    return ReplaceWithParagraphs(cardId, start, finish, whole, std::move(paragraphs));
}

bool ZRField::ReplaceWithParagraphs(uint32_t cardId, uint32_t start, uint32_t finish, bool whole,
                                    ZRParagraphList pieces, bool keepUndo)
{
    if (pieces.empty())
        return true;
    ZRParagraphList* found = GetParagraphs(cardId);
    if (found == nullptr)
        return false;
    ZRParagraphList& paragraphs = *found;
    if (whole) {
        for (auto& piece : pieces)
            piece->MergeBlocks();
        DropHilitesOfText(cardId);
        paragraphs = std::move(pieces);
        ForgetUndo();
        TextChanged();
        ScrollToTopIfShown(cardId);
        return true;
    }
    Clamp(paragraphs, &start, &finish);
    // The paragraph holding an index and the offset in it.
    auto locate = [&](uint32_t index, size_t* outParagraph, int32_t* outOffset) {
        size_t i = 0;
        for (; i + 1 < paragraphs.size(); ++i) {
            const uint32_t span = uint32_t(paragraphs[i]->GetLength()) + 1;
            if (index < span)
                break;
            index -= span;
        }
        *outParagraph = i;
        *outOffset = int32_t(std::min<uint32_t>(index, uint32_t(paragraphs[i]->GetLength())));
    };
    size_t first, last;
    int32_t firstOffset, lastOffset;
    locate(start, &first, &firstOffset);
    locate(finish, &last, &lastOffset);
    // What can fail is done before anything changes: the room for the new paragraphs and the
    // paragraph that takes the text after the range.
    try {
        paragraphs.reserve(paragraphs.size() + pieces.size());
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    std::unique_ptr<ZRParagraph> tail = paragraphs[last]->Split(lastOffset);
    if (tail == nullptr)
        return false;
    MoveHilitesForEdit(cardId, uint32_t(first + 1), uint32_t(last + 1), uint32_t(pieces.size()),
                       firstOffset > 0 || first == last, lastOffset == 0 && pieces.back()->GetLength() == 0);
    ZRParagraph& head = *paragraphs[first];
    head.DeleteRange(firstOffset, head.GetLength(), kZRParagraphDeleteKeepNone);
    paragraphs.erase(paragraphs.begin() + ptrdiff_t(first + 1), paragraphs.begin() + ptrdiff_t(last + 1));
    // Styled paragraphs bring their own attributes; the halves they go between keep theirs.
    pieces.back()->JoinNext(*tail, true);
    head.JoinNext(*pieces.front(), true);
    if (pieces.size() > 1) {
        pieces.back()->MergeBlocks();
        paragraphs.insert(paragraphs.begin() + ptrdiff_t(first + 1), std::make_move_iterator(pieces.begin() + 1),
                          std::make_move_iterator(pieces.end()));
    }
    head.MergeBlocks();
    if (!keepUndo)
        ZRundos.Clear();
    TextChanged();
    return true;
}

// --- Property rows.

namespace {

ZRField* FieldOf(const ZRKeyedObjectTarget& target)
{
    return static_cast<ZRField*>(target.GetObject());
}

const ZRTextRangeTarget& RangeOf(const ZRKeyedObjectTarget& target)
{
    return static_cast<const ZRTextRangeTarget&>(target);
}

void Fail(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

template <bool Effective>
void GetHTML(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t start, uint32_t finish, ZRValueRef& value)
{
    ZRStringRef text = nullptr;
    if (!FieldOf(target)->CopyHTMLText(target.part, start, finish, Effective, &text))
        return Fail(ctxt);
    value = text;
}

void SetHTML(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t start, uint32_t finish, bool whole,
             ZRValueRef value)
{
    bool refused = false;
    if (FieldOf(target)->SetHTMLText(target.part, start, finish, whole, value, &refused))
        return;
    if (refused) {
        // A second import while one is being read leaves the text alone; the script hears of it
        // through the result, not as an error.
        if (!ctxt.SetResultToCString("can't set HTMLtext while images are loading"))
            Fail(ctxt);
        return;
    }
    Fail(ctxt);
}

}  // namespace

template <bool Effective>
void ZRFieldGetHTMLTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef& value)
{
    GetHTML<Effective>(ctxt, target, 0, UINT32_MAX, value);
}
template void ZRFieldGetHTMLTextRow<false>(ZRExecContext&, const ZRKeyedObjectTarget&, ZRValueRef&);
template void ZRFieldGetHTMLTextRow<true>(ZRExecContext&, const ZRKeyedObjectTarget&, ZRValueRef&);

void ZRFieldSetHTMLTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef value)
{
    SetHTML(ctxt, target, 0, UINT32_MAX, true, value);
}

template <bool Effective>
void ZRFieldGetRangeHTMLTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef& value)
{
    GetHTML<Effective>(ctxt, target, RangeOf(target).start, RangeOf(target).finish, value);
}
template void ZRFieldGetRangeHTMLTextRow<false>(ZRExecContext&, const ZRKeyedObjectTarget&, ZRValueRef&);
template void ZRFieldGetRangeHTMLTextRow<true>(ZRExecContext&, const ZRKeyedObjectTarget&, ZRValueRef&);

void ZRFieldSetRangeHTMLTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef value)
{
    // A range past the end of the text (line 3 of one line) gets its line ends first, as a put
    // into it would, so that the new text lands where the chunk says.
    if (!ZRFieldPadToRange(*FieldOf(target), RangeOf(target)))
        return Fail(ctxt);
    SetHTML(ctxt, target, RangeOf(target).start, RangeOf(target).finish, false, value);
}

void ZRFieldGetRTFTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    if (!FieldOf(target)->CopyRTFText(target.part, 0, UINT32_MAX, &value))
        Fail(ctxt);
}

void ZRFieldSetRTFTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    if (!FieldOf(target)->SetRTFText(target.part, 0, UINT32_MAX, true, value))
        Fail(ctxt);
}

void ZRFieldGetRangeRTFTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    if (!FieldOf(target)->CopyRTFText(target.part, RangeOf(target).start, RangeOf(target).finish, &value))
        Fail(ctxt);
}

void ZRFieldSetRangeRTFTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    if (!ZRFieldPadToRange(*FieldOf(target), RangeOf(target)) ||
        !FieldOf(target)->SetRTFText(target.part, RangeOf(target).start, RangeOf(target).finish, false, value))
        Fail(ctxt);
}
