// A card: one page of a stack. It owns no controls: it refers to the stack's controls it shows
// through a ring of references (ZRObjectPointer), bottom layer first, each naming its control by
// id. A closed card holds ids only; opening resolves and opens the controls, closing closes them
// and forgets the cached handles. Here: identity (id or altId, name), the navigation filter
// (marked cards, cards holding a background), the references, new cards made as copies, opening,
// closing and deleting.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "foundation/types.h"
#include "objects/object.h"

class ZRContext;
class ZRControl;
struct ZRCardShare;
using ZRCardShareList = std::deque<ZRCardShare>;
class ZRExecContext;
class ZRObjectPointer;
class ZRStack;
enum ZRFindMode : uint32_t;

// Card flag bits.
constexpr uint32_t kZRCardFlagCantDelete = 0x4000;
constexpr uint32_t kZRCardFlagMarked = 0x8000;
constexpr uint32_t kZRCardFlagDontSearch = 0x10000;

// Card state bits.
// Set while the card's stack takes it out of its ring: leaving the card opens another, whose
// handlers must not delete this one a second time.
constexpr uint32_t kZRCardStateLeavingStack = 1u << 24;

class ZRCard : public ZRObject {
public:
    // A card without border, controls or owner.
    ZRCard();
    // A copy of the source's record and of its references (the same ids, in the same order),
    // keeping its id. Controls are not copied.
    ZRCard(const ZRCard& source);
    // Closes the card while it is open and deletes its references.
    ~ZRCard() override;

    ZRObjectType GetType() const override { return kZRObjectTypeCard; }
    const char* GetTypeName() const override { return "card"; }
    // A card covers its whole rectangle.
    bool GetShape(ZRObjectShape* shape) override
    {
        *shape = ZRObjectShape{kZRObjectShapeOpaqueRect, GetRect(), nullptr, 1.0f, ZRPoint{0, 0}};
        return true;
    }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    // The card's rows (objects/card_properties.cpp), chained to the object's.
    const ZRPropertyTable* GetPropertyTable() const override;
    // A walk for another card (part, a card id, neither 0 nor this card's id) skips the card.
    bool Traverse(uint32_t style, uint32_t part, ZRObjectVisitor& visitor) override;
    // Visits the control of each reference, bottom first; false at the first false.
    bool VisitChildren(uint32_t style, uint32_t part, ZRObjectVisitor& visitor) override;
    // Drops references to controls that are gone, then opens the card and each control on it,
    // which gets the card as its parent.
    uint32_t Open() override;
    // Closes each control and forgets the cached handles; nothing when the card is not open.
    void Close() override;
    // Refused (error 347 with the card's long name) without a living parent, while one of its
    // handlers runs, when cantDelete is enforced and set, or while the stack edits a group; or
    // when a control on it that is not a shared group refuses.
    bool CanDelete() override;
    bool CanDelete(bool enforceCantDelete);
    // The card's part of a message's path: its own script and behaviors; then, for a message going
    // up the path (a sender given) that they passed or did not handle, each background on the card,
    // top layer first, other than the sender, with no sender of its own; then the stack. A
    // background that passed makes the message passed when nobody after it handles it.
    ZRExecStatus HandleMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters,
                               ZRObject* sender) override;
    // The backgrounds on the card hear messages that go through it, so its script is not all of
    // its part of the path.
    bool HandlesOnlyByScript() const override { return false; }
    // Whether a group on the card is a background (one that hears messages going through it).
    bool HoldsBackground();
    // Deletes the card after CanDelete: "closeControl" to its card groups, "closeCard" and
    // "deleteCard" to it; the stack takes it out of the ring (another card becomes current, a
    // stack left without cards gets a fresh one); its controls go with it, except shared groups,
    // which stay in the stack (and on any other open card that shows them). False when refused,
    // and when a handler of those messages deleted the card's stack (the card goes with it).
    bool Delete(bool enforceCantDelete) override;

    // Makes a new card from this one: a copy whose parent is the given stack, else the default
    // stack. With newId it gets a new id from that stack and is added to it (after the current
    // card, made current, "newCard" sent); then with copyObjects the controls it shows are copied
    // into that stack with new ids, except that in the card's own stack a shared group stays
    // shared; without copyObjects (a new blank card, normally from the template card) it shows
    // the backgrounds of that stack's current card. References to controls that are gone are
    // dropped. Null when memory runs out (out-of-memory pending), or with nothing pending when
    // the handlers of its card change or "newCard" deleted it.
    ZRCard* Clone(bool newId, bool copyObjects, ZRStack* stack);
    // A card read back from the clipboard joins the default stack with a new id (after its
    // current card, made current, "newCard" sent), unless that stack cannot be modified. The
    // controls it carries (one per reference, in order) join that stack first with new ids, and
    // their text and hilites for the new card; a reference or control left unpaired goes.
    void Paste() override;
    // A card read from a pickle carries the controls that followed its record until Paste places
    // them; it owns them meanwhile (its destructor deletes any left).
    void CarryControl(ZRControl* control);

    // The card's id match: its id or its altId equals id (0 matches no card).
    bool MatchesId(uint32_t id) const { return id != 0 && (GetId() == id || GetAltId() == id); }
    // Whether a script's name names the card (ZRObjectNameMatches with the card kind).
    bool MatchesName(ZRStringRef name) const;
    // Whether the card counts for ordinals and names under the stack's filter: marked when
    // markedOnly, holding the group groupId when that is not 0.
    bool MatchesFilter(uint32_t groupId, bool markedOnly) const;

    // Whether a reference of the card holds that id (a group among them).
    bool HoldsObject(uint32_t id) const;
    bool HoldsGroup(uint32_t groupId) const { return HoldsObject(groupId); }
    // Puts a control on the card, on top, once, with the card as its parent (opened when the card
    // is open); answers its reference.
    ZRObjectPointer* AddObject(ZRControl* control);
    // Takes the control off the card: its reference goes, and on an open card the control is
    // closed and given back to the stack. False when the card does not hold it.
    bool RemoveObject(ZRControl* control);
    // Moves the control's reference to just below the reference of before (on top when before is
    // null or not on the card).
    void RelayerChild(ZRObject* control, ZRObject* before) override;
    // Moves the control, on this card or (with ZRrelayergrouped) in one of its groups, so that
    // it takes the given layer, counted as if it had first been taken out: at the bottom below 2,
    // otherwise just above what is then at layer - 1. With ZRrelayergrouped a layer among a
    // group's members moves it into that group; without it such a layer places it beside the
    // whole group, and a grouped control cannot move. False when it could not move at all.
    bool Relayer(ZRControl* control, uint32_t layer);
    // Passed to every control on the card, in groups too.
    void LayerToolChanged() override;
    void LayerSyncGeometry() override;
    void LayerAttach() override;
    void LayerDetach() override;
    // Takes the control off the card and out of its stack's control ring.
    void RemoveChild(ZRObject* control) override;
    // Puts the control into its stack's control ring and on the card just below before (on top
    // when before is null or not on the card), opened when the card is open.
    void InsertChild(ZRObject* control, ZRObject* before) override;
    // The reference that resolves to the control, or null.
    ZRObjectPointer* FindObjectPointer(const ZRControl* control);
    // The first reference holding oldId gets newId.
    void SetReferenceId(uint32_t oldId, uint32_t newId);
    // A reference of the card took the id (its own setters tell the card).
    void NoteReferenceId(uint32_t id)
    {
        if (id > m_referenceIdBound)
            m_referenceIdBound = id;
    }
    // Looks every reference up again by its id, dropping those whose control is gone.
    void TidyReferences();
    // Forgets the cached handle of every reference.
    void ClearObjectHandles();

    // --- Keyboard, mouse and focus (objects/card_events.cpp). Keys go to the focused control,
    // mouse events to the control under the mouse, or, while a button is down, to the one that
    // took the press; without such a control the card sends the message itself.
    void FocusIn() override;
    void FocusOut() override;
    // Forward focus traversal: the next control that takes the focus gets it; without one the
    // card sends "focusIn" to itself. True unless the card is closed or holds nothing.
    bool CanFocusNext(bool fromTop) override;
    // The mirror image, walking backwards, and without "focusIn" when nothing takes the focus.
    bool CanFocusPrevious(bool fromBottom) override;
    bool KeyDown(ZRStringRef text, uint32_t key) override;
    bool KeyUp(ZRStringRef text, uint32_t key) override;
    bool MouseMove(int16_t x, int16_t y) override;
    // Hands the mouse to the control (a copy made by a drag takes over from its original): the
    // control that had it leaves, and the new one is given a move at the mouse.
    void SetMouseTarget(ZRObject* target) override;
    void MouseLeave() override;
    bool MouseDown(uint16_t button) override;
    // "idle" polls the card: "mouseStillDown" while a press on the card itself lasts, and its own
    // "idle"; other messages as any object's.
    void Timer(ZRNameRef message, const ZRMessageParameters* parameters) override;
    // Whether a press began on the card and has not ended.
    bool IsMouseDown() const { return m_mouseDown; }
    // A menu took the press over: its release goes to the menu's owner, not to the card.
    void ClearMouseDown() { m_mouseDown = false; }
    bool MouseUp(uint16_t button, bool release) override;
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    // Moves the keyboard focus to the control (one on the card), taking it from the one that had
    // it; null takes the focus from every control.
    void SetFocus(ZRObject* object);
    // A control that lost the focus without the card moving it (a group whose focused member
    // left) is no longer the card's focused control.
    void DetachObject(const ZRObject* object);
    // The control under the mouse, or that took the press; null for none.
    ZRControl* GetMouseControl() const;
    // The focused control, down through the focused members of groups; null for none.
    ZRControl* GetFocusedControl() const;
    // The topmost control whose own hit test takes the point (a group answers its member there),
    // else the card itself.
    ZRObject* HitTest(int16_t x, int16_t y);

    // The button acting as the card's default (the one Return activates), set by a button with
    // its default flag as it opens or takes the focus; opening the card records it as the opening
    // default button, closing forgets both.
    ZRObject* GetActingDefaultButton() const { return m_actingDefaultButton.Get(); }
    void SetActingDefaultButton(ZRObject* button) { m_actingDefaultButton.Assign(button); }
    ZRObject* GetOpeningDefaultButton() const { return m_openingDefaultButton.Get(); }
    // The acting default button, else the opening one; null for none.
    ZRObject* GetDefaultButton() const;
    // Forgets the button as acting and as opening default button.
    void ClearObjectReferences(const ZRObject* button);

    bool IsMarked() const { return GetFlag(kZRCardFlagMarked); }
    void SetMarked(bool marked) { SetFlag(marked, kZRCardFlagMarked); }
    // The head of the ring of references, bottom layer first (null for none), and their ids.
    ZRObjectPointer* GetObjectPointers() const { return m_objects; }
    std::vector<uint32_t> GetObjectIds() const;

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

    // --- Drawing (objects/card_drawing.cpp) ---
    // The card's rectangle in its window: its own, else its stack's size at the origin.
    ZRRectangle GetDrawingRect() const;
    // Draws the part dirty of the card: its background, every control bottom first, its border.
    void Draw(ZRContext& context, const ZRRectangle& dirty);
    // Fills the dirty rectangle with the card's background (over the stack's, when the card's
    // own is no colour).
    void DrawBackgroundFill(ZRContext& context, const ZRRectangle& dirty);
    // The card's border, when it shows one and the dirty rectangle reaches it; never on paper.
    using ZRObject::DrawBorder;
    void DrawBorder(ZRContext& context, const ZRRectangle& dirty);
    // The handles of the selected controls, and the marquee while one is drawn, over everything.
    void DrawSelection(ZRContext& context, const ZRRectangle& dirty);
    // Marks the rectangle for redraw, grown to take in the selection handles on its edges.
    void InvalidateRect(const ZRRectangle& rect);

private:
    // Runs a layer operation on every control of the card.
    void ForEachControl(void (ZRObject::*operation)());
    // A walk over the controls the card showed when it began, and how far it got.
    struct ShownWalk;
    // Calls f on each control of the walk, bottom first, as long as the card exists and the walk
    // is not ended: false when the card went meanwhile. With whileShown, a control no longer on
    // the card is passed.
    template <typename F>
    bool ForEachShownControl(bool whileShown, ShownWalk& walk, F f);
    // Lookup helpers: drops references to controls that are gone (on a closed card), the
    // HyperCard addressing rule, the card-or-background filter, and a walk over the qualifying
    // controls (f answers false to stop; false when stopped).
    void TidyIfClosed();
    ZRObjectType AddressedParentKind(ZRObjectType kind, ZRObjectType parentKind, const ZRStack* stack = nullptr) const;
    static bool PassesParentFilter(const ZRControl* control, ZRObjectType parentKind);
    template <typename F>
    bool ForEachQualifying(ZRObjectType parentKind, F f);
    ZRControl* NumberedChild(uint32_t n, ZRObjectType kind, ZRObjectType parentKind);
    ZRControl* Answer(ZRControl* control);
    bool IsOnThisCard(ZRObject* object) const;

    // Clone's parts: copies of the controls shown (false when memory runs out), and the
    // backgrounds of the stack's current card.
    bool CopyControls(ZRStack& source, ZRStack& target);
    // A copy's new ids from the stack, for the control and every member of a group in it.
    static void GiveNewIds(ZRControl* control, ZRStack& stack);
    // What the card's controls keep for it, copied in layer order (false when memory runs out);
    // the copy's controls take those shares for the copy, and, from another stack, keep no other.
    bool TakeCardDataCopies(ZRCardShareList* shares);
    void SetCardData(ZRCardShareList* shares);
    void MakeCardDataShared();
    void ShareBackgroundsOf(ZRStack& stack);
    ZRObjectPointer* AppendReference(uint32_t id);
    void DeleteReferences();

    // The references to the controls on the card, bottom layer first.
    ZRObjectPointer* m_objects = nullptr;
    // Counts changes to which controls the references show: a walk that runs handlers knows its
    // controls are still on the card while the count has not moved.
    uint32_t m_shownChanges = 0;
    // The opening walk in progress, which a close of the card meanwhile ends.
    ShownWalk* m_opening = nullptr;
    // The ring of controls read with the card from a pickle and not placed yet.
    ZRControl* m_carried = nullptr;
    // No reference of the card holds an id above this one (it only rises): a control given a new
    // id, the usual case, is known not to be on the card without a walk of the ring.
    uint32_t m_referenceIdBound = 0;
    ZRObjectHandle m_actingDefaultButton;
    ZRObjectHandle m_openingDefaultButton;
    // Input routing: the focused control and the one that had the focus before; the control under
    // the mouse; whether a mouse button went down on the card and is not released yet; whether
    // the mouse is inside the card (or holds a press there).
    ZRObjectHandle m_focused;
    ZRObjectHandle m_previousFocus;
    ZRObjectHandle m_mouse;
    bool m_mouseDown = false;
    bool m_mouseInside = false;

    // The marquee selection of the pointer tool (objects/card_marquee.cpp): started by a press on
    // the bare card, stretched by the moves, ended by the release.
    // A press with a paint tool on the bare card of a card without images: a new image as large
    // as the card takes the press and the paint.
    bool PaintOnBareCard(uint16_t button);

    void StartMarquee();
    void StretchMarquee(int16_t x, int16_t y);
    void EndMarquee();
    // Whether a marquee is being drawn, and whether it has told the card "objectSelectionStarted".
    bool m_marquee = false;
    bool m_marqueeSelected = false;
};

// The rectangle of the marquee being drawn, and the point it started from.
extern ZRRectangle ZRmarqueerect;
extern ZRPoint ZRmarqueestart;

// The ids, or the short names, of the cards of a ring in order: *count items in a new array the
// caller frees (and, for names, new strings it releases). False when memory runs out.
bool ZRCardListIds(ZRCard* cards, uint32_t* count, int32_t** ids);
bool ZRCardListNames(ZRCard* cards, uint32_t* count, ZRStringRef** names);

// The card's property table.
extern const ZRPropertyTable kZRCardPropertyTable;

// The card every new card copies; engine open makes it, and it has no owner.
extern ZRCard* ZRtemplatecard;
// relayerGroupedControls: whether setting a layer moves controls into and out of groups.
extern bool ZRrelayergrouped;
