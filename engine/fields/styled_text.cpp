// The styled-text carrier's paragraphs and its record.
#include "fields/styled_text.h"

#include <new>

#include "foundation/error.h"
#include "foundation/name.h"
#include "objects/object.h"
#include "objects/object_visitor.h"
#include "storage/io_primitives.h"
#include "storage/logical_font_table.h"
#include "storage/stack_file.h"

// Holds a list of paragraphs that can be visited, handed to another owner, entered in the logical
// font table, or stored. Save writes one tag byte and then lets the paragraphs write their own
// records in order. Load expects that byte to be consumed already and reads paragraph records
// until it meets some other tag. The two must agree on this layout, since no paragraph count is
// stored.
bool ZRStyledText::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnStyledText(this);
}

bool ZRStyledText::VisitChildren(uint32_t, uint32_t, ZRObjectVisitor& visitor)
{
    // The first paragraph the visitor refuses ends the walk, and the refusal is passed up.
    for (const std::unique_ptr<ZRParagraph>& paragraph : m_paragraphs)
        if (!visitor.OnParagraph(paragraph.get()))
            return false;
    return true;
}

ZRParagraphList ZRStyledText::AdoptParagraphs(ZRObject* owner)
{
    // The new owner has to be set before the move, because afterwards the paragraphs belong to the
    // returned list.
    for (const std::unique_ptr<ZRParagraph>& paragraph : m_paragraphs)
        paragraph->SetOwner(owner);
    return std::move(m_paragraphs);
}

void ZRStyledText::AddFontsToTable()
{
    for (const std::unique_ptr<ZRParagraph>& paragraph : m_paragraphs) {
        // The runs' own attributes over their field's, as their records write them.
        ZRNameRef fieldName = ZRObjectDefaultFontName();
        uint16_t fieldSize = 14, fieldStyle = 0;
        if (const ZRObject* owner = paragraph->GetOwner())
            owner->GetFontAttributes(&fieldName, &fieldSize, &fieldStyle);
        for (const ZRBlock& block : paragraph->GetBlocks()) {
            // Starting again from the field's values keeps one block's font from carrying over to
            // the next.
            ZRNameRef name = fieldName;
            uint16_t size = fieldSize, style = fieldStyle;
            block.GetFontName(&name);
            block.GetTextSize(&size);
            block.GetTextStyle(&style);
            ZRLogicalFontTableAdd(name, style, size, true, true);
        }
    }
}

ZRIOStatus ZRStyledText::Save(ZRIOHandle* handle, uint32_t, bool, uint32_t version)
{
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordStyledText, handle);
    for (size_t i = 0; i < m_paragraphs.size() && status == kZRIOStatusNormal; ++i)
        status = m_paragraphs[i]->Save(handle, version);
    return status;
}

ZRIOStatus ZRStyledText::Load(ZRIOHandle* handle, uint32_t version)
{
    // Paragraphs gather in a local list, so a load that fails halfway leaves m_paragraphs as it
    // was.
    ZRParagraphList read;
    for (;;) {
        uint8_t tag;
        ZRIOStatus status = ZRIOReadUInt8(&tag, handle);
        if (status != kZRIOStatusNormal)
            return status;
        if (tag != kZRObjectRecordParagraph && tag != kZRObjectRecordParagraphWithAttributes)
            break;
        std::unique_ptr<ZRParagraph> paragraph(new (std::nothrow) ZRParagraph);
        if (paragraph == nullptr)
            return kZRIOStatusError;
        paragraph->SetOwner(GetParent());
        status = paragraph->Load(handle, version, tag == kZRObjectRecordParagraphWithAttributes);
        if (status != kZRIOStatusNormal)
            return status;
        try {
            read.push_back(std::move(paragraph));
        } catch (const std::bad_alloc&) {
            return kZRIOStatusError;
        }
    }
    m_paragraphs = std::move(read);
    // The tag that ended the loop belongs to whatever follows, so the handle steps back over that
    // byte.
    return ZRIOSeekRelative(handle, -1);
}
