// A card: one page of a stack, showing the stack's controls that it refers to by id. This is the
// part of the card that the stack's card ring needs: its identity (id or altId, name), the
// navigation filter (marked cards, cards holding a background), the controls placed on it, and
// new cards made as copies of a card.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "objects/object.h"

class ZRControl;
class ZRExecContext;
class ZRStack;
enum ZRFindMode : uint32_t;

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

    bool IsMarked() const { return GetFlag(kZRCardFlagMarked); }
    void SetMarked(bool marked) { SetFlag(marked, kZRCardFlagMarked); }
    // The ids of the controls on the card, bottom layer first.
    const std::vector<uint32_t>& GetObjectIds() const { return m_objectIds; }

    // --- Finding and counting controls (objects/card_lookup.cpp) ---
    // A lookup names a kind (a control type, 49 any control, 51 a button used as a menu; 46 or
    // less finds nothing) and a parent kind: 0 any, kZRObjectTypeBackground (controls of
    // backgrounds), kZRObjectTypeCard (the card's own controls). On a stack with HyperCard
    // addressing, a lookup of a field without a parent kind means background fields and of any
    // other kind card controls. A closed card first drops references to controls that are gone.
    // Controls answer in layer order, bottom first, members of groups included.

    // Counts the controls of the kind up to and including upTo (all without it) into *count; true
    // when upTo was reached. applyHcRule applies the HyperCard addressing rule.
    bool CountChildren(ZRObjectType kind, ZRObjectType parentKind, const ZRObject* upTo, uint32_t* count,
                       bool applyHcRule);
    // The n-th control of the kind (n from 1); null when n is 0 or past the last.
    ZRControl* GetChildByNumber(uint32_t n, ZRObjectType kind, ZRObjectType parentKind);
    // By ordinal: first to tenth, last, middle (count / 2 + 1), any (a random one); null for
    // other selectors or when there is none.
    ZRControl* GetChildByOrdinal(uint32_t ordinal, ZRObjectType kind, ZRObjectType parentKind);
    // By id, asking the stack's id cache first (only a control on this card answers) and caching
    // what the walk finds.
    ZRControl* GetChildById(uint32_t id, ZRObjectType kind, ZRObjectType parentKind);
    // By name; a name that is an unsigned 16-bit number is a number (0 finds nothing).
    ZRControl* GetChildByName(ZRStringRef name, ZRObjectType kind, ZRObjectType parentKind);
    // The script-facing lookup: an ordinal selector, kZRSelectorById with the id as text, or
    // kZRSelectorByExpression with a number or name.
    ZRControl* GetChild(uint32_t selector, ZRStringRef text, ZRObjectType kind, ZRObjectType parentKind);
    // The control at layer n (from 1, members of groups counted), or null.
    ZRControl* GetNthControl(uint32_t n);
    // Searches the card's fields in layer order for text; continueFind starts at the field of the
    // previous find, firstWord marks the first word of a search. Fields in a group that is not
    // searched, and every field of a card that is not searched, are skipped. True on a hit.
    bool Find(ZRExecContext& context, ZRFindMode mode, ZRStringRef text, bool continueFind, bool firstWord);
    // The reference "card button N" (or "bkgnd button N" for background) of the first button of
    // the family hilited on this card, N its number among the buttons of that kind on the stack's
    // current card; empty when none. *out is a new string; false when memory runs out.
    bool FormatButtonReference(uint16_t family, bool background, ZRStringRef* out);

    // The card record of stack files (objects/card_record.cpp): tag 4, the common record, the
    // property sets and one object-pointer record per control the card shows.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool force, uint32_t version) override;
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;

private:
    // Lookup helpers: drops references to controls that are gone (on a closed card), the
    // HyperCard addressing rule, the card-or-background filter, and a walk over the qualifying
    // controls (f answers false to stop; false when stopped).
    void TidyIfClosed();
    ZRObjectType AddressedParentKind(ZRObjectType kind, ZRObjectType parentKind) const;
    static bool PassesParentFilter(const ZRControl* control, ZRObjectType parentKind);
    template <typename F>
    bool ForEachQualifying(ZRObjectType parentKind, F f);
    ZRControl* NumberedChild(uint32_t n, ZRObjectType kind, ZRObjectType parentKind);
    ZRControl* Answer(ZRControl* control);
    bool IsOnThisCard(ZRObject* object) const;

    // Clone's parts: copies of the controls shown (false when memory runs out), and the
    // backgrounds of the stack's current card.
    bool CopyControls(ZRStack& source, ZRStack& target);
    void ShareBackgroundsOf(ZRStack& stack);

    // The controls placed on the card, by id, bottom layer first.
    std::vector<uint32_t> m_objectIds;
};

// The card every new card copies; engine open makes it, and it has no owner.
extern ZRCard* ZRtemplatecard;
