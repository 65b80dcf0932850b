// Finding a range of a field's text among its paragraphs, for the attribute properties of lines
// and characters.
#include "field_text_range.h"

#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/keyed_object_target.h"

// Turns offsets in a field's text into a paragraph and offsets relative to it, appends the tail a
// range needs, and refreshes an open field after an edit. Padding goes before the search, as a
// start past the text collapses to an empty range.
bool ZRFieldFindRange(ZRField& field, uint32_t part, uint32_t start, uint32_t finish, ZRFieldRange* out)
{
    ZRParagraphList* paragraphs = field.GetParagraphs(part);
    if (paragraphs == nullptr)
        return false;
    out->paragraphs = paragraphs;
    out->start = start;
    out->end = finish;
    for (size_t i = 0; i < paragraphs->size(); ++i) {
        const int64_t length = (*paragraphs)[i]->GetLength();
        // The line end belongs to its paragraph: with lengths 3 and 5, start 3 stays in index 0,
        // start 4 becomes offset 0 of index 1.
        if (out->start < length + 1) {
            out->index = i;
            return true;
        }
        out->start -= length + 1;
        out->end -= length + 1;
    }
    out->index = paragraphs->size() - 1;
    out->start = out->end = paragraphs->back()->GetLength();
    return true;
}

bool ZRFieldPadToRange(ZRField& field, const ZRTextRangeTarget& range)
{
    if (range.added == 0 || range.text == nullptr)
        return true;
    const uint32_t length = field.CountTextLength(range.part) - 1;
    const uint32_t marked = ZRStringGetLength(range.text);
    if (marked <= length)
        return true;
    ZRAutoRef<ZRStringRef> tail;
    // With 5 units in the field and 8 marked, units 5 to 7 are inserted at 5.
    return ZRStringCopySubstring(range.text, ZRRange{length, marked - length}, tail.Out()) &&
           field.SetTextRange(range.part, length, length, tail.Get());
}

void ZRFieldFinishRangeEdit(ZRField& field, bool relayout)
{
    if (field.GetOpenCount() == 0)
        return;
    if (relayout)
        field.Relayout();
    field.Redraw();
}
