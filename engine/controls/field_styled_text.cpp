// A field's text as a styled-text array ("the styledText of field 1", "the effective styledText of
// line 2 of field 1"), and the whole text or a range of it replaced by one. An array that is no
// list of paragraphs leaves one empty paragraph in their place.
#include "controls/field.h"
#include "exec/exec_context.h"
#include "field_text_range.h"
#include "fields/card_data.h"
#include "fields/styled_text_array.h"
#include "foundation/error.h"
#include "objects/keyed_object_target.h"

bool ZRField::SetParagraphs(uint32_t cardId, ZRParagraphList paragraphs)
{
    const uint32_t id = GetTextCardId(cardId);
    ZRCardData* data = FindCardData(id);
    if (data == nullptr) {
        try {
            data = &m_cardData.emplace_back(id);
        } catch (const std::bad_alloc&) {
            return ZRErrorThrowOutOfMemory();
        }
    }
    for (const std::unique_ptr<ZRParagraph>& paragraph : paragraphs)
        paragraph->SetOwner(this);
    data->SetParagraphs(std::move(paragraphs));
    DropHilitesOfText(id);
    ForgetUndo();
    TextChanged();
    ScrollToTopIfShown(id);
    return true;
}

void ZRFieldGetStyledText(ZRExecContext& context, ZRField& field, uint32_t part, uint32_t start, uint32_t end,
                          bool effective, bool formatted, ZRArrayRef& out)
{
    // Only the text on display has lines to mark; another card's text reads as unwrapped.
    const bool shown = formatted && field.GetOpenCount() > 0 && field.GetTextCardId(part) == field.GetTextCardId(0);
    ZRParagraphList* paragraphs = field.GetParagraphs(part);
    if (paragraphs != nullptr && (!shown || field.LayoutAll(false)) &&
        ZRStyledTextExport(*paragraphs, start, end, effective, shown, &out))
        return;
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
}

void ZRFieldSetStyledText(ZRExecContext& context, ZRField& field, uint32_t part, ZRArrayRef array)
{
    ZRParagraphList paragraphs;
    if (!ZRStyledTextImport(array, &field, &paragraphs) || !field.SetParagraphs(part, std::move(paragraphs))) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return;
    }
    ZRFieldFinishRangeEdit(field, true);
}

void ZRFieldSetStyledTextOfRange(ZRExecContext& context, ZRField& field, const ZRTextRangeTarget& range,
                                 ZRArrayRef array)
{
    ZRParagraphList paragraphs;
    bool done = ZRFieldPadToRange(field, range) && ZRStyledTextImport(array, &field, &paragraphs);
    // Nothing to import stands for the empty text: the range goes.
    if (done && paragraphs.empty())
        done = ZRParagraphsFromText(u"", 0, false, &field, &paragraphs);
    if (!done || !field.ReplaceWithParagraphs(range.part, range.start, range.finish, false, std::move(paragraphs))) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
    }
}
