// The styled-text carrier: an object that owns a run of field paragraphs so that they can travel
// through object pickles (copying and pasting styled text, conversions between text forms). It is
// never part of a stack's tree; it lives while a pickle is written or read. Its record is the tag
// 25 followed by the paragraphs' records, with nothing to mark their end: reading stops at the
// first tag that is no paragraph's and leaves it for the caller.
#pragma once
#include <cstdint>

#include "fields/card_data.h"
#include "objects/object.h"

class ZRStyledText : public ZRObject {
public:
    ZRStyledText() = default;
    // Deletes every paragraph it still holds.
    ~ZRStyledText() override = default;

    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    // Visits the paragraphs in order; false at the first that answers false.
    bool VisitChildren(uint32_t style, uint32_t part, ZRObjectVisitor& visitor) override;

    // Takes the paragraphs; the carrier owns them from then on.
    void SetParagraphs(ZRParagraphList paragraphs) { m_paragraphs = std::move(paragraphs); }
    // The paragraphs, still the carrier's.
    const ZRParagraphList& GetParagraphs() const { return m_paragraphs; }
    // Hands every paragraph to the caller, now owned by owner; the carrier is left empty.
    ZRParagraphList AdoptParagraphs(ZRObject* owner);
    // Adds the fonts the runs name to the logical font table, as their records refer to them by
    // index.
    void AddFontsToTable();

    // The byte 25, then each paragraph's record.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    // Reads paragraph records (tags 12 and 26) up to the first other tag, which the stream gives
    // back. A paragraph that fails ends the load with its error; the carrier then keeps nothing
    // read.
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;

private:
    ZRParagraphList m_paragraphs;
};
