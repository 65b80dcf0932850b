// The button control as cards and stacks see it: its kind, its radio family and whether it is
// hilited on a card. A plain button keeps its hilites (one for every card while it shares its
// hilite, else one a card), its text (its menu, one item a line) and what its stack-file record
// carries; the button kind itself completes the rest.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "foundation/types.h"

// One hilite for every card (kept for card id 0) instead of one a card.
constexpr uint32_t kZRButtonFlagSharedHilite = 0x10000;

// A button's hilite on one card (card id 0: the hilite every card shares).
struct ZRButtonCardHilite {
    uint32_t cardId;
    bool hilite;
};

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

    // Tag 8, the common record, the button's fields, its custom property sets and its hilites
    // (tag 9 each: only the part's card, as card id 0, when a part is given).
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    // Reads what Save wrote after its tag, up to the first byte that is no hilite record.
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;

    // The radio family the button belongs to (0: none).
    virtual uint16_t GetFamily() const { return m_family; }
    // Whether the button is hilited on the card with the id (a button that does not share its
    // hilite keeps one per card; a card it never had reads false).
    virtual bool GetHilite(uint32_t cardId) const;
    // Sets the hilite every card shares, or, when the button keeps one a card, the hilite of the
    // card with the id (0: the current card of its stack). Unchanged when memory runs out.
    void SetHilite(uint32_t cardId, bool hilite);
    void SetHilite(bool hilite) { SetHilite(0, hilite); }
    // The hilite records in the order the file keeps them (borrowed).
    const std::vector<ZRButtonCardHilite>& GetCardHilites() const { return m_cardHilites; }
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
    virtual void MovePastedCardData(uint32_t cardId);
    // A card's id changed: the first entry of per-card data kept for the old id takes the new one.
    virtual void RenameCardData(uint32_t oldId, uint32_t newId);
    bool TakeCardData(uint32_t cardId, bool copy, ZRCardShareList* out) override;
    void SetCardData(ZRCardShareList* shares, uint32_t cardId) override;
    void PruneCardData() override;
    void MakeCardDataShared(uint32_t keptCardId) override;

private:
    ZRButtonCardHilite* FindCardHilite(uint32_t cardId);
    uint32_t HiliteCardId(uint32_t cardId) const;

    std::vector<ZRButtonCardHilite> m_cardHilites;
    ZRAutoRef<ZRStringRef> m_text;
    // What the record keeps for the button kind: the label and its width, the menu stack's name,
    // the menu's history, rows, mouse button and mode, the radio family, the accelerator, the
    // mnemonic and the icons (armed, disabled, hilited, icon, visited, hover) with their gravity.
    ZRAutoRef<ZRStringRef> m_label;
    ZRAutoRef<ZRNameRef> m_menuName;
    ZRAutoRef<ZRStringRef> m_accelText;
    std::array<uint32_t, 6> m_iconIds{};
    uint32_t m_iconGravity = 0;
    uint16_t m_labelWidth = 0;
    uint16_t m_menuHistory = 1;
    uint16_t m_menuLines = 5;
    uint16_t m_family = 0;
    uint16_t m_accelKey = 0;
    uint8_t m_menuMouseButton = 1;
    uint8_t m_menuMode = 0;
    uint8_t m_accelMods = 0;
    uint8_t m_mnemonic = 0;
    bool m_hasIcons = false;
};

// The button's property table.
extern const ZRPropertyTable kZRButtonPropertyTable;
