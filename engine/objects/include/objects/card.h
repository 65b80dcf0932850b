// A card: one page of a stack, showing the stack's controls that it refers to by id. This is the
// part of the card that the stack's card ring needs: its identity (id or altId, name), the
// navigation filter (marked cards, cards holding a background), the controls placed on it, and
// new cards made as copies of a card.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "objects/object.h"

class ZRStack;

// Card flag bits.
constexpr uint32_t kZRCardFlagCantDelete = 0x4000;
constexpr uint32_t kZRCardFlagMarked = 0x8000;
constexpr uint32_t kZRCardFlagDontSearch = 0x10000;

class ZRCard : public ZRObject {
public:
    // A card without border, controls or owner.
    ZRCard();
    // A copy of the source's record, keeping its id and the ids of the groups it holds.
    ZRCard(const ZRCard& source);
    ~ZRCard() override;

    ZRObjectType GetType() const override { return kZRObjectTypeCard; }
    const char* GetTypeName() const override { return "card"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;

    // Makes a new card from this one: a copy whose parent is the given stack, else the default
    // stack. With newId it gets a new id from that stack and is added to it (after the current
    // card, made current, "newCard" sent); then with copyObjects the controls it shows are copied
    // into that stack with new ids, except that in the card's own stack a shared group stays
    // shared; without copyObjects (a new blank card, normally from the template card) it shows
    // the backgrounds of that stack's current card. References to controls that are gone are
    // dropped. Null when memory runs out (out-of-memory pending).
    ZRCard* Clone(bool newId, bool copyObjects, ZRStack* stack);

    // The card's id match: its id or its altId equals id (0 matches no card).
    bool MatchesId(uint32_t id) const { return id != 0 && (GetId() == id || GetAltId() == id); }
    // Whether a script's name names the card (ZRObjectNameMatches with the card kind).
    bool MatchesName(ZRStringRef name) const;
    // Whether the card counts for ordinals and names under the stack's filter: marked when
    // markedOnly, holding the group groupId when that is not 0.
    bool MatchesFilter(uint32_t groupId, bool markedOnly) const;

    // Whether the card holds the control (a group among them) with that id.
    bool HoldsObject(uint32_t id) const;
    bool HoldsGroup(uint32_t groupId) const { return HoldsObject(groupId); }
    // Puts a control on the card, on top, once; and takes it off. The card keeps the control's id.
    void AddObject(ZRObject* control);
    void RemoveObject(ZRObject* control);
    // A control of the card was given a new id: the card keeps it at the same layer.
    void ChangeObjectId(uint32_t oldId, uint32_t newId);
    // The control's layer on the card (1 the bottom), or 0 when the card does not show it; and
    // moving it to a layer (past the top: the top). False when the card does not show it.
    uint32_t GetObjectLayer(uint32_t id) const;
    bool MoveObjectToLayer(uint32_t id, uint32_t layer);

    bool IsMarked() const { return GetFlag(kZRCardFlagMarked); }
    void SetMarked(bool marked) { SetFlag(marked, kZRCardFlagMarked); }
    // The ids of the controls on the card, bottom layer first.
    const std::vector<uint32_t>& GetObjectIds() const { return m_objectIds; }

    // The card record of stack files (objects/card_record.cpp): tag 4, the common record, the
    // property sets and one object-pointer record per control the card shows.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool force, uint32_t version) override;
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;

private:
    // Clone's parts: copies of the controls shown (false when memory runs out), and the
    // backgrounds of the stack's current card.
    bool CopyControls(ZRStack& source, ZRStack& target);
    void ShareBackgroundsOf(ZRStack& stack);

    // The controls placed on the card, by id, bottom layer first.
    std::vector<uint32_t> m_objectIds;
};

// The card every new card copies; engine open makes it, and it has no owner.
extern ZRCard* ZRtemplatecard;
