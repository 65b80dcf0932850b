// The field control as cards and stacks see it: searching its text for the find command and the
// found field that the last search hilited. A plain field is its stack-file record alone (it
// holds no text yet); the field kind itself completes it.
#pragma once
#include <cstdint>
#include <vector>

#include "controls/control.h"
#include "objects/object_handle.h"

class ZRExecContext;

// How find matches its words (the script keywords "normal", "whole", "word", "characters",
// "string").
enum ZRFindMode : uint32_t {
    kZRFindModeNormal = 1,
    kZRFindModeWhole = 2,
    kZRFindModeWords = 3,
    kZRFindModeCharacters = 4,
    kZRFindModeString = 5,
};

class ZRField : public ZRControl {
public:
    ZRField();
    ZRField(const ZRField& source) = default;

    ZRObjectType GetType() const override { return kZRObjectTypeField; }
    const char* GetTypeName() const override { return "field"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    // A field of the same record, keeping the id.
    ZRControl* Clone() const override;

    // Tag 10, the common record, the margins and first indent, the tab stops when the field has
    // its own, its custom property sets and its text records (tag 11, card id, no paragraphs:
    // the field holds no text).
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    // Reads what Save wrote after its tag. A text record that carries text, and a record of an
    // embedded scrollbar, fail the load: neither can be kept yet.
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;

    // Searches the field's text on the card with the id (0: the current card) for text under the
    // context's case rule; continueFind starts after the field's last hit, firstWord marks the
    // first word of a search. A hit makes the field the found field and answers true. A plain
    // field holds no text and finds nothing.
    virtual bool Find(ZRExecContext& context, uint32_t cardId, ZRFindMode mode, ZRStringRef text, bool continueFind,
                      bool firstWord);
    // Removes the found-text hilite of the field and forgets the found field.
    virtual void ClearFound();
    // Deletes the selected text and ends the selection; false when the field has no insertion
    // point or (unless forced) nothing is selected. The field kind completes it.
    virtual bool DeleteSelection(bool) { return false; }
    // A pasted field's text kept for card id 0 moves to the card with the id, unless the text is
    // shared; nothing when the field keeps none for card 0.
    virtual void MovePastedCardData(uint32_t) {}
    // A card's id changed: the first entry of per-card data kept for the old id takes the new one.
    virtual void RenameCardData(uint32_t, uint32_t) {}

private:
    // What the record keeps for the field kind: the first-line indent, the tab stops and their
    // alignments, the text direction (-1: automatic), the keyboard and return-key types, and the
    // cards whose (empty) text records the field has.
    std::vector<uint16_t> m_tabStops;
    std::vector<uint32_t> m_tabAligns;
    std::vector<uint32_t> m_textCardIds;
    int32_t m_textDirection = -1;
    int16_t m_firstIndent = 0;
    uint8_t m_keyboardType = 0;
    uint8_t m_returnKeyType = 0;
};

// The field whose text the last find hilited; refers to nothing when none.
extern ZRObjectHandle ZRfoundfield;

// Clears the hilite of the found field, if there is one.
void ZRFieldClearFound();
