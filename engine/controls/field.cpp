// The field: its text for each card (or shared by every card), read and replaced as plain text or
// by ranges, the find command's search of it, and the found field shared by every field. Indices
// count UTF-16 code units over the paragraphs in order, each paragraph counting one more for the
// line feed after it.
#include "controls/field.h"

#include <algorithm>
#include <new>
#include <tuple>

#include "controls/scrollbar.h"
#include "exec/exec_context.h"
#include "field_layout_rows.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"
#include "foundation/unicode.h"
#include "field_interchange.h"
#include "objects/object_visitor.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"
#include "objects/undo_list.h"
#include "storage/logical_font_table.h"

// Texts live in m_cardData as records of paragraphs, found by the id GetTextCardId answers: 0 when
// the text is shared, a card's id otherwise. Reads and range edits go through GetParagraphs, which
// makes the record on first use, and CopyText joins one record's paragraphs into a string it
// caches. SetText and SetTextRange build new paragraphs first, change the record, then call
// TextChanged, which drops the cache, the found range and the selection. Find searches paragraph
// by paragraph and leaves its hit in the field, with ZRfoundfield referring to it. The property
// rows wrap these methods and turn failures into an error status.
ZRObjectHandle ZRfoundfield;

namespace {

constexpr int16_t kFieldMargin = 8;

// Whether the code point separates words for find: white space or punctuation.
bool IsWordSeparator(uint32_t codepoint)
{
    return ZRUnicodeIsWhitespace(codepoint) || ZRUnicodeIsPunctuation(codepoint);
}

}  // namespace

// A fresh field holds no card data; GetParagraphs or SetText adds a record the first time a card's
// text is needed.
ZRField::ZRField()
{
    SetMargins(ZRControlMargins{kFieldMargin, kFieldMargin, kFieldMargin, kFieldMargin});
    SetFlag(true, kZRObjectFlagTraversalOn | kZRFieldFlagFixedLineHeight);
}

// Members of this class left out of the list, such as the cached text, are not copied and start at
// their defaults. The label is shared, so the copy takes a reference of its own. Scrollbars and
// card data follow in the body because each must belong to the new field rather than to the
// source.
ZRField::ZRField(const ZRField& source)
    : ZRControl(source),
      m_tabStops(source.m_tabStops),
      m_tabAligns(source.m_tabAligns),
      m_textDirection(source.m_textDirection),
      m_firstIndent(source.m_firstIndent),
      m_keyboardType(source.m_keyboardType),
      m_returnKeyType(source.m_returnKeyType),
      m_scrollbarWidth(source.m_scrollbarWidth),
      m_cursorMovement(source.m_cursorMovement),
      m_label(ZRRetain(source.m_label.Get()))
{
    for (auto [from, to, flag] : {std::tuple{source.m_hScrollbar, &m_hScrollbar, kZRFieldFlagHScrollbar},
                                  {source.m_vScrollbar, &m_vScrollbar, kZRFieldFlagVScrollbar}}) {
        // The source may lack either scrollbar; the copy's pointer then keeps its default.
        if (from == nullptr)
            continue;
        // A scrollbar that cannot be copied is one the copy does not have.
        if ((*to = new (std::nothrow) ZRScrollbar(*from)) == nullptr) {
            SetFlag(false, flag);
            continue;
        }
        (*to)->SetParent(this);
        (*to)->SetState(true, kZRObjectStateInternal);
        // The new scrollbar takes these three flags from the field itself, so the two look and
        // respond alike.
        for (uint32_t bit : {kZRObjectFlagThreeD, kZRObjectFlagOpaque, kZRObjectFlagDisabled})
            (*to)->SetFlag(GetFlag(bit), bit);
    }
    try {
        // Reserving first means the loop does not reallocate the vector and move records already
        // copied.
        m_cardData.reserve(source.m_cardData.size());
        for (const ZRCardData& data : source.m_cardData)
            m_cardData.emplace_back(data, this);
    } catch (const std::bad_alloc&) {
        // Running out of memory partway drops the records already copied, so the copy has no card
        // data rather than the text of only some cards.
        m_cardData.clear();
    }
}

// Forgets this field's range in any case, but clears the shared handle only when it refers to this
// field, so that a change of text here leaves another field's find hilite alone.
void ZRField::ClearFound()
{
    m_foundStart = m_foundLength = 0;
    if (ZRfoundfield.Refers(this))
        ZRfoundfield.Clear();
}

// The cast is unchecked: it relies on the handle being given only fields, as Find does.
void ZRFieldClearFound()
{
    if (auto* field = static_cast<ZRField*>(ZRfoundfield.Get()))
        field->ClearFound();
    // Also clears a handle that no longer yields an object, which the branch above skips.
    ZRfoundfield.Clear();
}

bool ZRField::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnField(this);
}

ZRControl* ZRField::Clone() const
{
    // The nothrow form gives null when there is no room for the object, and the caller receives
    // that null, so it must check the result.
    auto* copy = new (std::nothrow) ZRField(*this);
    if (copy != nullptr)
        copy->SetId(GetId());
    return copy;
}

// The file must be new enough for the control itself and for each card's text, so the highest of
// these versions wins. A control needing 3 with records needing 2 and 5 answers 5.
uint32_t ZRField::GetMinimumFileVersion() const
{
    uint32_t version = ZRControl::GetMinimumFileVersion();
    for (const ZRCardData& data : m_cardData)
        version = std::max(version, data.GetMinimumFileVersion());
    return version;
}

// Registers the fonts that blocks of text set for themselves, across the records of all cards and
// not just the one on display. The field's own font is read only to fill in what a block leaves
// unset; it is not added here.
void ZRField::AddFontsToTable()
{
    ZRNameRef fieldName;
    uint16_t fieldSize, fieldStyle;
    GetFontAttributes(&fieldName, &fieldSize, &fieldStyle);
    for (ZRCardData& data : m_cardData) {
        // Checked before GetParagraphs is called, so a legacy record is passed over without its
        // paragraphs being asked for.
        if (data.IsLegacy())
            continue;
        for (auto& paragraph : data.GetParagraphs(this))
            for (const ZRBlock& block : paragraph->ReadBlocks()) {
                // A block with none of the font flags looks just like the field, so it brings no
                // font of its own.
                if (!(block.GetFlags() & kZRBlockFontMask))
                    continue;
                // Seeded afresh for every block, so that one block's attributes do not leak into
                // the next. In a field of size 12, a block that sets only size 18 is added with
                // the field's name and style at size 18.
                ZRNameRef name = fieldName;
                uint16_t size = fieldSize, style = fieldStyle;
                block.GetFontName(&name);
                block.GetTextSize(&size);
                block.GetTextStyle(&style);
                ZRLogicalFontTableAdd(name, style, size, true, true);
            }
    }
}

// --- Card data.

uint32_t ZRField::GetTextCardId(uint32_t cardId)
{
    // Record 0 is the shared text, whatever card is asked for. Otherwise 0 as an argument means
    // the current card, and it stays 0 when there is no such card. Lookups must go through this
    // method, or a shared field would gain stray records under card ids.
    if (GetFlag(kZRFieldFlagSharedText))
        return 0;
    if (cardId == 0)
        if (ZRObject* card = GetCard(0))
            return card->GetId();
    return cardId;
}

// The pointer goes into the m_cardData vector, so adding a record may leave it dangling. Callers
// look up again, or do not use an old pointer after an emplace_back.
ZRCardData* ZRField::FindCardData(uint32_t id)
{
    for (ZRCardData& data : m_cardData)
        if (data.GetId() == id)
            return &data;
    return nullptr;
}

// Asking for a card's paragraphs adds a record when there is none, so a caller that must not
// create one checks FindCardData first, as Find does. Null means an out of memory error has been
// thrown, which the caller either passes on or resets.
ZRParagraphList* ZRField::GetParagraphs(uint32_t cardId)
{
    const uint32_t id = GetTextCardId(cardId);
    ZRCardData* data = FindCardData(id);
    if (data == nullptr) {
        try {
            data = &m_cardData.emplace_back(id);
        } catch (const std::bad_alloc&) {
            ZRErrorThrowOutOfMemory();
            return nullptr;
        }
    }
    ZRParagraphList& paragraphs = data->GetParagraphs(this);
    // An empty list counts as a failure, so callers can rely on at least one paragraph. CopyText
    // subtracts 1 from the count and SetTextRange falls back on the last paragraph, and both would
    // go wrong with none.
    if (paragraphs.empty()) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    return &paragraphs;
}

// Gives the record with id 0 to the card named. Nothing moves when the text is shared, since 0 is
// then its proper id, nor when the card already has a record, which would leave two with the same
// id.
void ZRField::MovePastedCardData(uint32_t cardId)
{
    if (GetFlag(kZRFieldFlagSharedText) || FindCardData(cardId) != nullptr)
        return;
    if (ZRCardData* data = FindCardData(0))
        data->SetId(cardId);
    TextChanged();
}

// Everything keyed by the card's id must follow it: the text, the saved scrolls, the saved hilites
// and the id of the card shown. An entry left behind would no longer be found under the new id.
void ZRField::RenameCardData(uint32_t oldId, uint32_t newId)
{
    if (ZRCardData* data = FindCardData(oldId))
        data->SetId(newId);
    for (auto& saved : m_savedScrolls)
        if (saved.first == oldId)
            saved.first = newId;
    for (auto& saved : m_savedHilites)
        if (saved.first == oldId)
            saved.first = newId;
    if (m_shownCardId == oldId)
        m_shownCardId = newId;
    // Drops the cached text too, which is still marked with the old id.
    TextChanged();
}

// Must run after each change to the paragraphs. The cached string and the found and selected
// ranges all describe the old text, and their indices may now point elsewhere or past the end. It
// empties the cache, so a caller that has a fresh string stores it afterwards, as SetTextRange
// does.
void ZRField::TextChanged()
{
    m_textChanges++;
    m_cachedText.Reset();
    ClearFound();
    ClearSelectedRange();
    Redraw();
}

// Undo records are dropped all together: if the list holds one for this field, the whole list
// goes, including what belongs to other objects. With none for this field the list is left alone.
void ZRField::ForgetUndo()
{
    if (ZRundos.PeekFirst(this) != nullptr)
        ZRundos.Clear();
}

void ZRField::SetSharedText(bool shared)
{
    if (GetFlag(kZRFieldFlagSharedText) == shared)
        return;
    // The text on display stays on display: it moves to the record that now shows it.
    const uint32_t shownId = GetTextCardId(0);
    // The flag decides what GetTextCardId answers, so the old id has to be read before this line
    // and the new one after it. With card 1007 on display, turning sharing on moves the text from
    // record 1007 to record 0, and turning it off moves it from 0 to 1007.
    SetFlag(shared, kZRFieldFlagSharedText);
    // A closed field has no text on display to carry over, so only the flag changes.
    if (GetOpenCount() == 0)
        return;
    ZRCardData* shown = FindCardData(shownId);
    if (shown == nullptr)
        return;
    const uint32_t takerId = GetTextCardId(0);
    ZRParagraphList paragraphs = std::move(shown->GetParagraphs(this));
    // A moved-from list has no promised content, so the old record is given an empty one outright.
    shown->SetParagraphs(ZRParagraphList{});
    ZRCardData* taker = FindCardData(takerId);
    if (taker == nullptr) {
        try {
            // The record shown may move with the vector: it is not used after this.
            taker = &m_cardData.emplace_back(takerId);
        } catch (const std::bad_alloc&) {
            shown->SetParagraphs(std::move(paragraphs));
            return;
        }
    }
    taker->SetParagraphs(std::move(paragraphs));
    TextChanged();
}

// --- Plain text.

bool ZRField::CopyText(uint32_t cardId, ZRStringRef* out)
{
    const uint32_t id = GetTextCardId(cardId);
    // One string is cached for one record at a time, so the id must match as well. The caller gets
    // a reference of its own either way and has to release it.
    if (m_cachedText.Get() != nullptr && m_cachedCardId == id) {
        *out = ZRRetain(m_cachedText.Get());
        return true;
    }
    ZRParagraphList* paragraphs = GetParagraphs(cardId);
    if (paragraphs == nullptr)
        return false;
    std::u16string text;
    try {
        // One line feed goes between each two paragraphs and none after the last: "ab" and "c"
        // need 2 - 1 + 3 = 4 units for "ab\nc".
        size_t length = paragraphs->size() - 1;
        for (const auto& paragraph : *paragraphs)
            length += paragraph->GetText().size();
        text.reserve(length);
        for (size_t i = 0; i < paragraphs->size(); ++i) {
            if (i > 0)
                text.push_back(u'\n');
            text += (*paragraphs)[i]->GetText();
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    // String lengths are 32 bits, so a longer text is refused here before the cast below could cut
    // it short.
    if (text.size() > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    ZRAutoRef<ZRStringRef> made;
    if (!ZRStringCreateWithChars(text.data(), uint32_t(text.size()), made.Out()))
        return false;
    // The cache takes a second reference, and the one in made goes to the caller.
    m_cachedText.Reset(ZRRetain(made.Get()));
    m_cachedCardId = id;
    *out = made.Take();
    return true;
}

namespace {

// The string's code units (a value handed in may be shared: it is read, never widened in place).
bool UnitsOf(ZRStringRef text, std::u16string* out)
{
    try {
        out->resize(ZRStringGetLength(text));
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    ZRStringGetChars(text, ZRRange{0, uint32_t(out->size())}, out->data());
    return true;
}

}  // namespace

bool ZRField::SetText(uint32_t cardId, ZRStringRef text, bool unwrap)
{
    std::u16string units;
    ZRParagraphList paragraphs;
    // The paragraphs are built before the record is looked up, so a failure here leaves the
    // field's text, cache and undo list untouched.
    if (!UnitsOf(text, &units) || !ZRParagraphsFromText(units.data(), units.size(), unwrap, this, &paragraphs))
        return false;
    const uint32_t id = GetTextCardId(cardId);
    ZRCardData* data = FindCardData(id);
    if (data == nullptr) {
        try {
            data = &m_cardData.emplace_back(id);
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
    }
    data->SetParagraphs(std::move(paragraphs));
    // Hilites are kept by line number, and those numbers mean nothing in a text replaced as a
    // whole, so they go rather than being moved as in SetTextRange.
    DropHilitesOfText(id);
    ForgetUndo();
    TextChanged();
    // This puts a shown field back to its top, which is why SetFormattedText saves the scroll
    // before calling SetText.
    ScrollToTopIfShown(id);
    return true;
}

// Counts a line feed after the last paragraph as well, so the answer is one more than the length
// of the CopyText string: paragraphs of 2 and 1 units give 3 + 2 = 5. SelectRange takes 1 off to
// get the last valid insertion point. On failure the error is dropped and the answer is 1, the
// count for a single empty paragraph.
uint32_t ZRField::CountTextLength(uint32_t cardId)
{
    ZRParagraphList* paragraphs = GetParagraphs(cardId);
    if (paragraphs == nullptr) {
        ZRErrorReset();
        return 1;
    }
    // Summed in 64 bits and capped at the end, so a huge text does not wrap round to a small
    // count.
    uint64_t length = 0;
    for (const auto& paragraph : *paragraphs)
        length += uint64_t(paragraph->GetLength()) + 1;
    return uint32_t(std::min<uint64_t>(length, UINT32_MAX));
}

// Replaces the units from start up to end with the text. An empty text deletes, and equal indices
// insert. Indices past the end are taken as the end. Without keepUndo the whole undo list is
// cleared, so a caller that passes true must see to its undo records itself.
bool ZRField::SetTextRange(uint32_t cardId, uint32_t start, uint32_t end, ZRStringRef text, bool keepUndo)
{
    ZRParagraphList* found = GetParagraphs(cardId);
    if (found == nullptr)
        return false;
    ZRParagraphList& paragraphs = *found;
    std::u16string units;
    if (!UnitsOf(text, &units))
        return false;
    // The paragraph holding an index, and the index inside it; past the text, the end of the last.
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
    // A range given backwards becomes an insertion at start: 7 to 3 is treated as 7 to 7. It also
    // ensures that first is not after last below.
    end = std::max(start, end);
    size_t first, last;
    int32_t firstOffset, lastOffset;
    // With paragraphs "ab" and "c", index 2 is the end of "ab", just before its line feed, index 3
    // is the start of "c", and index 9 is held to the end of "c".
    locate(start, &first, &firstOffset);
    locate(end, &last, &lastOffset);
    // The pieces the inserted text makes, made before anything changes so that running out of
    // memory leaves the text as it was.
    ZRParagraphList pieces;
    if (!ZRParagraphsFromText(units.data(), units.size(), false, this, &pieces))
        return false;
    std::unique_ptr<ZRParagraph> tail;
    try {
        // Room for the most paragraphs the edit can leave, so the insert further down does not
        // have to grow the list once the text has begun to change.
        paragraphs.reserve(paragraphs.size() + pieces.size());
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    // The plain text kept for reading is spliced the same way rather than made again.
    const uint32_t id = GetTextCardId(cardId);
    ZRAutoRef<ZRStringRef> spliced;
    if (m_cachedText.Get() != nullptr && m_cachedCardId == id) {
        const uint32_t length = ZRStringGetLength(m_cachedText.Get());
        // The paragraphs hold indices past the end to the end of the text, and the cached string
        // must do the same, or the two would differ after the edit.
        const uint32_t from = std::min(start, length), to = std::clamp(end, from, length);
        if (!ZRStringMutableCopy(m_cachedText.Get(), spliced.Out()) ||
            !ZRStringReplace(spliced.Get(), ZRRange{from, to - from}, text)) {
            // The splice only saves work. If it fails the error is dropped, the edit goes on, and
            // the next CopyText builds the string from the paragraphs.
            ZRErrorReset();
            spliced.Reset();
        }
    }
    {
        // The number of lines that will stand where lines first + 1 to last + 1 stood. A deletion
        // leaves one, the joined paragraph; a text of three pieces leaves three, the outer two
        // carrying whatever was kept on either side.
        const size_t count = units.empty() ? 1 : std::max<size_t>(pieces.size(), 1);
        const bool lastPieceEmpty = units.empty() || pieces.empty() || pieces.back()->GetLength() == 0;
        // Called before the paragraphs change, with line numbers counted from 1 in the old text.
        MoveHilitesForEdit(cardId, uint32_t(first + 1), uint32_t(last + 1), uint32_t(count),
                           firstOffset > 0 || first == last, lastOffset == 0 && lastPieceEmpty);
    }
    ZRParagraph& head = *paragraphs[first];
    if (last != first) {
        // The range crosses paragraphs: the last one's rest joins the first, the ones between go.
        paragraphs[last]->DeleteRange(0, lastOffset, kZRParagraphDeleteKeepNone);
        // Follow "abc", "de", "fgh" with the range 2 to 8. Start falls at offset 2 of the first
        // and end at offset 1 of the third, so the third becomes "gh", the first "ab", and the
        // join makes "abgh".
        head.DeleteRange(firstOffset, head.GetLength(), kZRParagraphDeleteKeepNone);
        head.JoinNext(*paragraphs[last]);
        // Only after the join, which still needs the last paragraph. The erased stretch begins
        // after first, so head stays in the list and the reference to it stays good.
        paragraphs.erase(paragraphs.begin() + ptrdiff_t(first + 1), paragraphs.begin() + ptrdiff_t(last + 1));
    } else {
        head.DeleteRange(firstOffset, lastOffset, kZRParagraphDeleteKeepNone);
    }
    if (!units.empty()) {
        // The first piece goes in at the point; further pieces split the paragraph there and stand
        // between its halves, the last one joined to the rest.
        const std::u16string& firstText = pieces.front()->GetText();
        if (pieces.size() == 1) {
            head.InsertChars(firstOffset, firstText.data(), firstText.size());
        } else {
            // Inserting "x\ny\nz" at offset 2 of "abcd" splits it into "ab" and "cd". The head
            // becomes "abx", the last piece takes the tail and becomes "zcd", and "y" stands
            // between them.
            tail = head.Split(firstOffset);
            if (tail == nullptr)
                return false;
            head.InsertChars(firstOffset, firstText.data(), firstText.size());
            // Every paragraph a line end starts takes the form of the one it was cut from.
            for (size_t i = 1; i < pieces.size(); ++i)
                if (!pieces[i]->CopyAttributes(*tail))
                    ZRErrorReset();
            // The tail is joined on after the attributes are copied from it, and it does not enter
            // the list itself: its text lives on in the last piece.
            ZRParagraph& lastPiece = *pieces.back();
            lastPiece.JoinNext(*tail);
            paragraphs.insert(paragraphs.begin() + ptrdiff_t(first + 1), std::make_move_iterator(pieces.begin() + 1),
                              std::make_move_iterator(pieces.end()));
        }
    }
    // An undo record would replay its edit at indices this change has moved.
    if (!keepUndo)
        ZRundos.Clear();
    // TextChanged empties the cache, so the spliced string can only be stored after it.
    TextChanged();
    if (spliced.Get() != nullptr) {
        m_cachedText.Reset(spliced.Take());
        m_cachedCardId = id;
    }
    return true;
}

// --- Find.

bool ZRField::Find(ZRExecContext& context, uint32_t cardId, ZRFindMode mode, ZRStringRef text, bool continueFind,
                   bool firstWord)
{
    // A field that opts out of searching, one with no records and an empty search text all answer
    // false without touching the current find hilite.
    if (GetFlag(kZRFieldFlagDontSearch) || m_cardData.empty() || ZRStringIsEmpty(text))
        return false;
    // GetParagraphs would add a record for a card without one; this check keeps a search from
    // creating text.
    if (FindCardData(GetTextCardId(cardId)) == nullptr)
        return false;
    ZRParagraphList* paragraphs = GetParagraphs(cardId);
    if (paragraphs == nullptr) {
        ZRErrorReset();
        return false;
    }
    // Only a search for the first word records and shows a hit. Otherwise the method just answers
    // whether the text occurs, and leaves the found field as it is.
    const bool hilite = firstWord;
    uint32_t from = 0;
    // Goes on after the previous hit, but only when that hit is in this field; otherwise the
    // search starts at the top. A hit at 3 with length 4 resumes at 7.
    if (hilite && continueFind && ZRfoundfield.Refers(this) && m_foundLength > 0)
        from = m_foundStart + m_foundLength;
    const ZRStringOptions options = context.GetStringOptions();
    uint32_t base = 0;
    for (const auto& paragraph : *paragraphs) {
        const std::u16string& units = paragraph->GetText();
        const uint32_t length = uint32_t(units.size());
        // Passes over paragraphs that end before the starting index. With "ab" and "cde" and a
        // start of 4, the first is skipped since 2 is less than 4, base becomes 3, and the search
        // begins at offset 1 of "cde".
        if (base + length < from) {
            base += length + 1;
            continue;
        }
        ZRAutoRef<ZRStringRef> haystack;
        if (!paragraph->CopyText(haystack.Out())) {
            ZRErrorReset();
            return false;
        }
        uint32_t offset = from > base ? from - base : 0;
        ZRRange match;
        // Only one paragraph is searched at a time, so a match does not cross a line end. The loop
        // goes round again when a match is refused by the mode.
        while (offset <= length &&
               ZRStringFind(haystack.Get(), ZRRange{offset, length - offset}, text, options, &match)) {
            const int32_t matchStart = int32_t(match.offset), matchEnd = int32_t(match.offset + match.length);
            // The start and the end of a paragraph count as separators too, so a word standing
            // alone on its line passes both tests.
            const bool separatedBefore =
                matchStart == 0 ||
                IsWordSeparator(ZRParagraphCodepointAt(units, ZRParagraphPreviousCodepoint(units, matchStart)));
            const bool separatedAfter =
                matchEnd >= int32_t(length) || IsWordSeparator(ZRParagraphCodepointAt(units, matchEnd));
            bool accepted = true;
            uint32_t hiliteEnd = uint32_t(matchEnd);
            switch (mode) {
            // The match must begin a word but need not end one. Looking for "foo" in "foobar" hits
            // at 0 and the hilite grows from 3 to 6; looking for "bar" there is refused, as "o"
            // stands before it.
            case kZRFindModeNormal:
                accepted = separatedBefore;
                // The hilite runs on to the end of the word.
                while (accepted && hiliteEnd < length &&
                       !IsWordSeparator(ZRParagraphCodepointAt(units, int32_t(hiliteEnd))))
                    hiliteEnd = ZRUnicodeNextGraphemeBoundary(units.data(), length, hiliteEnd);
                break;
            // Separators are needed on both sides. In "foobar foo" the "foo" at 0 is refused
            // because "b" follows it, and the one at 7 is accepted.
            case kZRFindModeWhole:
            case kZRFindModeWords:
                accepted = separatedBefore && separatedAfter;
                break;
            // Other modes take the match wherever it stands, even inside a word.
            default:
                break;
            }
            if (accepted) {
                if (hilite) {
                    // Must come before the new range is stored: the field found last may be this
                    // one, and clearing it afterwards would wipe the new hit.
                    ZRFieldClearFound();
                    m_foundStart = base + match.offset;
                    // Measured to the end of the hilite rather than of the match, so a continued
                    // search resumes after the whole word.
                    m_foundLength = hiliteEnd - match.offset;
                    ZRfoundfield = ZRObjectHandle(this);
                    ShowFound();
                }
                return true;
            }
            // Steps one grapheme past the start of the refused match, not past its end, so a match
            // that overlaps it is still tried.
            offset = ZRUnicodeNextGraphemeBoundary(units.data(), length, match.offset);
        }
        base += length + 1;
    }
    return false;
}

// A length of 0 stands for no hit. The outputs are written only when the answer is true.
bool ZRField::GetFoundRange(uint32_t* outStart, uint32_t* outEnd) const
{
    if (m_foundLength == 0)
        return false;
    *outStart = m_foundStart;
    *outEnd = m_foundStart + m_foundLength;
    return true;
}

// A start of UINT32_MAX stands for no selection. Equal start and end do count as one: that is the
// insertion point, so callers must expect an empty range.
bool ZRField::GetSelectedRange(uint32_t* outStart, uint32_t* outEnd) const
{
    if (m_selectionStart == UINT32_MAX)
        return false;
    *outStart = m_selectionStart;
    *outEnd = m_selectionEnd;
    return true;
}

// The range is not held to the text here; a caller such as SelectRange limits the end first. An
// end before start is raised to start, and the caret counts as being at the start only when the
// range is not empty.
void ZRField::SetSelectedRange(uint32_t start, uint32_t end, bool caretAtStart)
{
    m_selectionStart = start;
    m_selectionEnd = std::max(start, end);
    m_caretAtStart = caretAtStart && start < end;
    // A new place for the insertion point starts Up and Down from its own column.
    m_lastMove = 0;
    Redraw();
    // An insertion point that moves shows at once, and blinks from there.
    RestartBlink();
}

// --- Property rows.

namespace {

// The cast is not checked, so these rows may only be reached with a target that is a field.
ZRField* FieldOf(const ZRKeyedObjectTarget& target)
{
    return static_cast<ZRField*>(target.GetObject());
}

// A getter must not leave the value unset, so a failure answers the empty string. The thrown error
// is reset here and the script learns of it through the status instead.
void GetTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    if (!FieldOf(target)->CopyText(target.part, &value)) {
        ZRErrorReset();
        value = ZRRetain(kZREmptyString);
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void SetTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    if (!FieldOf(target)->SetText(target.part, value)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void GetUnicodeTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRDataRef& value)
{
    ZRAutoRef<ZRStringRef> text;
    if (!FieldOf(target)->CopyText(target.part, text.Out()) ||
        !ZRStringEncode(text.Get(), kZRStringEncodingUTF16, false, &value)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

// Formatted text is unwrapped (a single line end joins lines) and comes back as it was laid out:
// the field stays scrolled where it was.
bool SetFormattedText(ZRField* field, uint32_t part, ZRStringRef text)
{
    // Read before SetText, which scrolls a shown field back to the top.
    const int32_t h = field->GetHScroll(), v = field->GetVScroll();
    if (!field->SetText(part, text, true))
        return false;
    // HScroll and VScroll take a distance, not a position. If the field was at 120 and SetText
    // left it at 0, the call moves it by 120. A closed field is not scrolled.
    if (field->GetOpenCount() != 0) {
        field->HScroll(h - field->GetHScroll());
        field->VScroll(v - field->GetVScroll());
    }
    return true;
}

// Sets decoded UTF-16 text, plain or formatted.
template <bool Formatted>
void SetUnicodeTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRDataRef value)
{
    // If decoding fails the setters are not reached and the field keeps its text.
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringDecode(value, kZRStringEncodingUTF16, false, text.Out()) ||
        !(Formatted ? SetFormattedText(FieldOf(target), target.part, text.Get())
                    : FieldOf(target)->SetText(target.part, text.Get()))) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void SetFormattedTextRow(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    if (!SetFormattedText(FieldOf(target), target.part, value)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

template <uint32_t Flag>
void GetFlagRow(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = FieldOf(target)->GetFlag(Flag);
}

// Does no more than set the bit, so it suits only flags whose change needs no further work. Shared
// text has a setter of its own because text has to move between records.
template <uint32_t Flag>
void SetFlagRow(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    FieldOf(target)->SetFlag(value, Flag);
}

void SetSharedTextRow(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    FieldOf(target)->SetSharedText(value);
}

// A row that answers a range of the text.
constexpr ZRPropertyInfo RangeRow(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter,
                                  ZRPropertySetter setter = {}, ZRPropertyDescriptor descriptor = {})
{
    // The text scope is what sets these rows apart from whole-field rows with the same property
    // code, such as the two for kZRPropertyText. Rows made without a setter argument get an empty
    // one.
    return ZRPropertyInfo{code, false, type, descriptor, getter, setter, false, false, kZRPropertyChunkScopeText};
}

// The plain form of the text leads list items with their labels; the formatted form adds the line
// ends of the layout as well.
constinit const ZRPropertyInfo kRows[] = {
    {kZRPropertyDontSearch,
     false,
     kZRPropertyTypeBool,
     {},
     GetFlagRow<kZRFieldFlagDontSearch>,
     SetFlagRow<kZRFieldFlagDontSearch>},
    {kZRPropertySharedText, false, kZRPropertyTypeBool, {}, GetFlagRow<kZRFieldFlagSharedText>, SetSharedTextRow},
    {kZRPropertyAutoTab,
     false,
     kZRPropertyTypeBool,
     {},
     GetFlagRow<kZRFieldFlagAutoTab>,
     SetFlagRow<kZRFieldFlagAutoTab>},
    {kZRPropertyText, false, kZRPropertyTypeString, {}, GetTextRow, SetTextRow},
    {kZRPropertyUnicodeText, false, kZRPropertyTypeBinaryString, {}, GetUnicodeTextRow, SetUnicodeTextRow<false>},
    {kZRPropertyPlainText, false, kZRPropertyTypeString, {}, ZRFieldGetPlainTextRow, {}},
    {kZRPropertyUnicodePlainText, false, kZRPropertyTypeBinaryString, {}, ZRFieldGetUnicodePlainTextRow, {}},
    {kZRPropertyFormattedText, false, kZRPropertyTypeString, {}, ZRFieldGetFormattedTextRow, SetFormattedTextRow},
    {kZRPropertyUnicodeFormattedText,
     false,
     kZRPropertyTypeBinaryString,
     {},
     ZRFieldGetUnicodeFormattedTextRow,
     SetUnicodeTextRow<true>},
    {kZRPropertyHScroll, false, kZRPropertyTypeInt32, {}, ZRFieldGetHScrollRow, ZRFieldSetHScrollRow},
    {kZRPropertyVScroll, false, kZRPropertyTypeInt32, {}, ZRFieldGetVScrollRow, ZRFieldSetVScrollRow},
    {kZRPropertyFormattedWidth, false, kZRPropertyTypeInt32, {}, ZRFieldGetFormattedWidthRow, {}},
    {kZRPropertyFormattedHeight, false, kZRPropertyTypeInt32, {}, ZRFieldGetFormattedHeightRow, {}},
    {kZRPropertyPageHeights, false, kZRPropertyTypeLinesOfInt, {}, ZRFieldGetPageHeightsRow, {}},
    {kZRPropertyPageRanges, false, kZRPropertyTypeString, {}, ZRFieldGetPageRangesRow, {}},
    // Ranges of the text.
    RangeRow(kZRPropertyText, kZRPropertyTypeString, ZRFieldGetRangeTextRow, ZRFieldSetRangeTextRow),
    RangeRow(kZRPropertyUnicodeText, kZRPropertyTypeBinaryString, ZRFieldGetRangeUnicodeTextRow,
             ZRFieldSetRangeUnicodeTextRow),
    RangeRow(kZRPropertyPlainText, kZRPropertyTypeString, ZRFieldGetRangePlainTextRow),
    RangeRow(kZRPropertyUnicodePlainText, kZRPropertyTypeBinaryString, ZRFieldGetRangeUnicodePlainTextRow),
    RangeRow(kZRPropertyFormattedText, kZRPropertyTypeString, ZRFieldGetRangeFormattedTextRow),
    RangeRow(kZRPropertyUnicodeFormattedText, kZRPropertyTypeBinaryString, ZRFieldGetRangeUnicodeFormattedTextRow),
    RangeRow(kZRPropertyEncoding, kZRPropertyTypeEnum, ZRFieldGetRangeEncodingRow, {}, &kZRVocabularyEncoding),
    RangeRow(kZRPropertyCharIndex, kZRPropertyTypeInt32, ZRFieldGetRangeCharIndexRow),
    RangeRow(kZRPropertyLineIndex, kZRPropertyTypeInt32, ZRFieldGetRangeLineIndexRow),
    RangeRow(kZRPropertyFormattedTop, kZRPropertyTypeInt32, ZRFieldGetRangeFormattedTopRow),
    RangeRow(kZRPropertyFormattedLeft, kZRPropertyTypeInt32, ZRFieldGetRangeFormattedLeftRow),
    RangeRow(kZRPropertyFormattedWidth, kZRPropertyTypeInt32, ZRFieldGetRangeFormattedWidthRow),
    RangeRow(kZRPropertyFormattedHeight, kZRPropertyTypeInt32, ZRFieldGetRangeFormattedHeightRow),
    RangeRow(kZRPropertyFormattedRect, kZRPropertyTypeRectangle32, ZRFieldGetRangeFormattedRectRow),
    {kZRPropertyHTMLText, false, kZRPropertyTypeAny, {}, ZRFieldGetHTMLTextRow<false>, ZRFieldSetHTMLTextRow, true},
    {kZRPropertyHTMLText, true, kZRPropertyTypeAny, {}, ZRFieldGetHTMLTextRow<true>, {}, true},
    {kZRPropertyHTMLText,
     false,
     kZRPropertyTypeAny,
     {},
     ZRFieldGetRangeHTMLTextRow<false>,
     ZRFieldSetRangeHTMLTextRow,
     true,
     false,
     kZRPropertyChunkScopeText},
    {kZRPropertyHTMLText,
     true,
     kZRPropertyTypeAny,
     {},
     ZRFieldGetRangeHTMLTextRow<true>,
     {},
     true,
     false,
     kZRPropertyChunkScopeText},
    {kZRPropertyRTFText, false, kZRPropertyTypeString, {}, ZRFieldGetRTFTextRow, ZRFieldSetRTFTextRow},
    {kZRPropertyRTFText,
     false,
     kZRPropertyTypeString,
     {},
     ZRFieldGetRangeRTFTextRow,
     ZRFieldSetRangeRTFTextRow,
     false,
     false,
     kZRPropertyChunkScopeText},
};

}  // namespace

// The count is taken from the array itself, so adding a row to kRows needs no change here. The
// settings table linked first holds further rows for fields.
constinit const ZRPropertyTable kZRFieldPropertyTable = {&kZRFieldSettingsPropertyTable, uint32_t(std::size(kRows)),
                                                         kRows};

const ZRPropertyTable* ZRField::GetPropertyTable() const
{
    return &kZRFieldPropertyTable;
}
