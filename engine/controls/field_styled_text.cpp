// A field's text as a styled-text array ("the styledText of field 1", "the effective styledText of
// line 2 of field 1"), and the whole text replaced by one. An array that is no list of paragraphs
// leaves the field with one empty paragraph.
#include "controls/field.h"
#include "exec/exec_context.h"
#include "field_text_range.h"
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
    TextChanged();
    ScrollToTopIfShown(id);
    return true;
}

void ZRFieldGetStyledText(ZRExecContext& context, ZRField& field, uint32_t part, uint32_t start, uint32_t end,
                          bool effective, ZRArrayRef& out)
{
    ZRParagraphList* paragraphs = field.GetParagraphs(part);
    if (paragraphs != nullptr && ZRStyledTextExport(*paragraphs, start, end, effective, &out))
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
