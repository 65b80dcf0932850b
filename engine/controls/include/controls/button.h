// The button control as cards and stacks see it: its kind, its radio family and whether it is
// hilited on a card. A plain button keeps one hilite for every card and its text (its menu, one
// item a line); the button kind itself completes the rest.
#pragma once
#include <cstdint>

#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "foundation/types.h"

class ZRButton : public ZRControl {
public:
    ZRButton();
    ZRButton(const ZRButton& source);

    ZRObjectType GetType() const override { return kZRObjectTypeButton; }
    const char* GetTypeName() const override { return "button"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    // The button's rows ("hilite", "text"), chained to the object's.
    const ZRPropertyTable* GetPropertyTable() const override;
    // A plain button of the same record, hilite and text, keeping the id.
    ZRControl* Clone() const override;

    // The radio family the button belongs to (0: none).
    virtual uint16_t GetFamily() const { return 0; }
    // Whether the button is hilited on the card with the id (a background button keeps one
    // hilite per card unless it shares it).
    virtual bool GetHilite(uint32_t cardId) const;
    void SetHilite(bool hilite) { m_hilite = hilite; }
    // The button's text (borrowed, never null) and a new one (retained).
    ZRStringRef GetText() const { return m_text.Get(); }
    void SetText(ZRStringRef text);
    // The stack is going: when it is the button's menu, the button forgets it (its menu name is
    // emptied) and stops being the object whose menu shows. The button kind completes it.
    virtual void ForgetMenuStack(ZRStack*) {}
    // The button's menu-key path: with a menu, the menu picks the item for the key and the
    // button is sent "menuPick"; without one the button is pressed. The button kind completes it.
    virtual void HandleMenuKey(bool, uint32_t) {}
    // A pasted button's hilite kept for card id 0 moves to the card with the id, unless the
    // hilite is shared; nothing when the button keeps none for card 0.
    virtual void MovePastedCardData(uint32_t) {}
    // A card's id changed: the first entry of per-card data kept for the old id takes the new one.
    virtual void RenameCardData(uint32_t, uint32_t) {}

private:
    bool m_hilite = false;
    ZRAutoRef<ZRStringRef> m_text;
};

// The button's property table.
extern const ZRPropertyTable kZRButtonPropertyTable;
