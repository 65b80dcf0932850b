// The field control as cards and stacks see it: searching its text for the find command and the
// found field that the last search hilited. A plain field is the record alone; the field kind
// itself completes it.
#pragma once
#include <cstdint>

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
    ZRField() = default;
    ZRField(const ZRField& source) : ZRControl(source) {}

    ZRObjectType GetType() const override { return kZRObjectTypeField; }
    const char* GetTypeName() const override { return "field"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    // A field of the same record, keeping the id.
    ZRControl* Clone() const override;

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
};

// The field whose text the last find hilited; refers to nothing when none.
extern ZRObjectHandle ZRfoundfield;

// Clears the hilite of the found field, if there is one.
void ZRFieldClearFound();
