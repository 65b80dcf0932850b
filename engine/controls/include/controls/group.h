// A group: a control that holds a ring of controls of its own. A group placed on several cards is
// a background. This is what stacks need of a group to look into it, to take it apart and to edit
// it in place; the controls room completes it.
#pragma once
#include <cstdint>
#include <functional>

#include "controls/control.h"
#include "foundation/auto_ref.h"

// Set on a group whose radio buttons exclude one another: hiliting one unhilites the others.
constexpr uint32_t kZRGroupFlagRadioBehavior = 0x4000;
// Set on a group that is one tab stop: Tab leaves it, the arrow keys move round its members.
constexpr uint32_t kZRGroupFlagTabGroupBehavior = 0x8000;
// Set on a group whose members the pointer tool does not pick out (selectGroupedControls false).
constexpr uint32_t kZRGroupFlagSelectGroupedOff = 0x4000000;
// Set on a group that belongs to its card alone; a group without it is a background.
constexpr uint32_t kZRGroupFlagCardGroup = 1u << 24;
// Set on a group that deleting by script refuses (cantDelete).
constexpr uint32_t kZRGroupFlagCantDelete = 0x10000;
// Set on a group whose fields find never searches.
constexpr uint32_t kZRGroupFlagDontSearch = 0x20000;
// Set on a group that several cards show: copying a card within its stack keeps sharing it.
constexpr uint32_t kZRGroupFlagShared = 1u << 30;
// Set on a group that shows its label (or name) in a gap of its top border.
constexpr uint32_t kZRGroupFlagShowName = 0x40000;
// Set on a group that shows its own horizontal or vertical scrollbar.
constexpr uint32_t kZRGroupFlagHScrollbarShown = 0x400000;
constexpr uint32_t kZRGroupFlagVScrollbarShown = 0x800000;
// Set on a group whose content keeps no bound on the left or top while it has no scrollbar of
// that axis: its hScroll or vScroll takes any value.
constexpr uint32_t kZRGroupFlagUnboundedHScroll = 0x10000000;
constexpr uint32_t kZRGroupFlagUnboundedVScroll = 0x20000000;
// Set on a group whose content rectangle was given by script (boundingRect) rather than computed.
constexpr uint32_t kZRGroupFlagBoundsLocked = 0x2000000;
// How deep groups may nest in a stack file; a deeper file is damaged, and a deeper group is
// not written.
constexpr uint32_t kZRGroupNestingLimit = 64;

enum ZRExecStatus : uint32_t;
class ZRScrollbar;

class ZRGroup : public ZRControl {
public:
    // A new group: no border, transparent, in the tab order, with radio behaviour.
    ZRGroup();
    // A copy holds copies of the source's controls, keeping their ids.
    ZRGroup(const ZRGroup& source);
    // Destroys the controls it holds and its scrollbars.
    ~ZRGroup() override;
    ZRGroup& operator=(const ZRGroup&) = delete;

    ZRObjectType GetType() const override { return kZRObjectTypeGroup; }
    const char* GetTypeName() const override { return "group"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    bool VisitChildren(uint32_t style, uint32_t part, ZRObjectVisitor& visitor) override;
    ZRControl* Clone() const override;
    // Tag 5, the common record, the label, margins and locked bounds its flags announce, its
    // custom property sets, every member's record bottom first, then tag 6. Fails when groups
    // nest deeper than kZRGroupNestingLimit.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    // Reads what Save wrote after its tag, its members up to tag 6 (or up to a tag that is no
    // member's, left for the caller). A member of a kind that cannot be read fails the load.
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;
    // The group itself, else the first member found depth first.
    ZRControl* FindObjectById(ZRObjectType kind, uint32_t id) override;
    // The group itself, then its members in layer order, depth first.
    ZRControl* MatchName(ZRObjectType kind, ZRStringRef name) override;
    ZRControl* FindByNumber(ZRObjectType kind, uint32_t* remaining) override;
    bool CountOfType(ZRObjectType kind, const ZRObject* upTo, uint32_t* count) override;
    // The members' shares, in layer order.
    bool TakeCardData(uint32_t cardId, bool copy, ZRCardShareList* out) override;
    void SetCardData(ZRCardShareList* shares, uint32_t cardId) override;
    void PruneCardData() override;
    void MakeCardDataShared(uint32_t keptCardId) override;

    // The head of the members' ring (borrowed), or null.
    ZRControl* GetControls() const { return m_controls; }
    // Takes the members' ring: the caller owns it and the group holds none.
    ZRControl* TakeControls();
    // Makes the ring the members (the group owns them and becomes their parent) and fits the
    // group's rectangle around them.
    void SetControls(ZRControl* controls);
    // Appends the control as the top member, the group its parent; the rectangle fits around the
    // members again.
    void AddControl(ZRControl* control);
    // Takes the member out, closed and forgotten, with the stack as its parent; the rectangle
    // fits around the members left.
    void RemoveControl(ZRControl* control);
    // Moves a member to just below before (on top when before is null).
    void RelayerChild(ZRObject* control, ZRObject* before) override;
    // The group's own layer, then its members' views are clipped to its new content area.
    void LayerGeometryChanged() override;
    // The group's own layer, then the views of the members at every depth, which show only while
    // every group around them shows.
    void LayerVisibilityChanged() override;
    void RemoveChild(ZRObject* control) override;
    // Puts the control in as a member just below before (on top when before is null).
    void InsertChild(ZRObject* control, ZRObject* before) override;
    // Recomputes the content rectangle from the visible members, the margins and the border and,
    // for a group that does not scroll, fits the rectangle around it with the label strip and the
    // scrollbars; an enclosing group follows. recentre scrolls a group with locked bounds towards
    // the mouse. True when the rectangle changed and the caller should redraw the whole group. A
    // group without members keeps its rectangle.
    bool ComputeBounds(bool recentre = false);
    // A group with a scrollbar and computed bounds moves its content back so that it does not start
    // right of or below the group's top-left corner.
    void ClampContentOrigin();
    // The margins, then the content rectangle follows.
    void SetMarginsProperty(ZRExecContext& context, const ZRControlMargins& margins) override;
    // The border and the text font, size and style (the label strip's) change what the rectangle
    // holds: it fits again. The text height is the scrollbars' line step.
    void SetShowBorderProperty(ZRExecContext& context, uint32_t partId, bool on) override;
    void SetBorderWidthProperty(ZRExecContext& context, uint32_t partId, uint32_t width) override;
    void SetTextFontProperty(ZRExecContext& context, uint32_t partId, ZRStringRef font) override;
    void SetTextSizeProperty(ZRExecContext& context, uint32_t partId, const uint32_t* size) override;
    void SetTextStyleProperty(ZRExecContext& context, uint32_t partId, ZRTextStyle style) override;
    void SetTextHeightProperty(ZRExecContext& context, uint32_t partId, const uint32_t* height) override;
    // Disabling or enabling a group does the same to every member, nested ones too, and to its
    // scrollbars, so that they look it as well as act it.
    void SetDisabledProperty(ZRExecContext& context, uint32_t partId, bool on) override;
    // Refused (error 347 recorded) for a group without a parent or running a handler, for one with
    // cantDelete when that is enforced, and for one holding a member that refuses.
    bool CanDelete() override;
    bool CanDelete(bool enforceCantDelete);
    bool Delete(bool enforceCantDelete) override;
    // The members and scrollbars go with the group, so their running messages count as its own.
    void OutlastRunningMessages(ZRDeletionPool** pool) const override;
    // While set, members that move do not make the group refit; clearing it refits at once.
    bool GetLockUpdates() const { return m_lockUpdates; }
    void SetLockUpdates(bool on);
    bool GetClipsToRect() const { return m_clipsToRect; }
    void SetClipsToRect(bool on);
    ZRStringRef GetLabel() const { return m_label.Get(); }
    void SetLabel(ZRStringRef label);
    // Whether the group is a background (shared between cards) rather than a card group.
    bool IsBackground() const { return !GetFlag(kZRGroupFlagCardGroup); }
    // The layer the group had on its card when ungrouping took it apart, so that grouping with it
    // again puts it back there rather than on top; 0 when it has none to go back to.
    uint32_t GetCachedLayer() const { return m_cachedLayer; }
    void SetCachedLayer(uint32_t layer) { m_cachedLayer = layer; }

    // "closeControl" to the nested groups, depth first, then to the group; "preOpenControl" or
    // "openControl" to the group, then to its nested groups. Each only where handled. Stops at the
    // first failure and answers it (0), else 1.
    ZRExecStatus SendCloseControl();
    ZRExecStatus SendOpenControl(bool preOpen);

    // --- Drawing (controls/group_drawing.cpp)
    // The background when opaque, the members clipped to the viewport, then the border with the
    // label in a gap of its top edge.
    void Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite) override;
    // The viewport: the rectangle less the label strip and, with showBorder, the border.
    ZRRectangle GetContentRect() const;
    void DrawBorderAndLabel(ZRContext& context, const ZRRectangle& dirty);
    // The selection of each member shown, then the group's own.
    void DrawSelection(ZRContext& context, const ZRRectangle& dirty) override;
    // The text the group shows as its label (borrowed): the label, else the name; null when it
    // shows none (showName off, or both empty).
    ZRStringRef GetShownLabel() const;

    // --- Scrolling (controls/group_scrolling.cpp). A group whose location is locked, or that
    // clips to its rectangle, keeps its rectangle and scrolls its members behind it.

    // Whether the group keeps its rectangle and scrolls.
    bool Scrolls() const;
    // The rectangle the members take up (with margins), in card coordinates.
    const ZRRectangle& GetBoundsRect() const { return m_boundsRect; }
    // boundingRect: a rectangle locks the content rectangle; null unlocks it.
    void SetBoundingRect(const ZRRectangle* rect);
    int32_t GetHScroll() const { return m_hScroll; }
    int32_t GetVScroll() const { return m_vScroll; }
    // Moves the members by the change of the offset, kept between 0 and what the content needs
    // beyond the viewport (unless unbounded without a scrollbar); "scrollbarDrag" with the new
    // offset when it moved something and the group is open.
    ZRExecStatus HScroll(int32_t delta);
    ZRExecStatus VScroll(int32_t delta);
    ZRScrollbar* GetHScrollbar() const { return m_hScrollbar; }
    ZRScrollbar* GetVScrollbar() const { return m_vScrollbar; }
    uint16_t GetScrollbarWidth() const { return m_scrollbarWidth; }
    void SetScrollbarProperty(bool horizontal, bool on);
    void SetScrollbarWidth(uint16_t width);
    void ReadScrollbars() override;
    void LayoutScrollbars() override;
    void ResetScrollbars(bool thumbOnly) override;
    uint32_t Open() override;
    void Close() override;
    void SetRect(const ZRRectangle& rect) override;

    // --- Events (controls/group_events.cpp). The group hands what its card gives it on: keys to
    // the member with the focus, mouse events to its scrollbars first, then to the member under
    // the mouse or the one holding the press. Members are held by weak handles, since any handler
    // may delete them.
    void FocusIn() override;
    void FocusOut() override;
    // Whether a member takes the focus next (previous), moving it within the group when the group
    // has it; the walk stops at the last (first) member rather than wrapping round.
    bool CanFocusNext(bool fromStart) override;
    bool CanFocusPrevious(bool fromStart) override;
    bool KeyDown(ZRStringRef text, uint32_t key) override;
    bool KeyUp(ZRStringRef text, uint32_t key) override;
    // True when a member (or a scrollbar) took the move, or the group is selected; a move over
    // the group's empty area is the card's.
    bool MouseMove(int16_t x, int16_t y) override;
    // The member at the point, top layer first; with none there, the group itself only when it
    // is opaque.
    ZRControl* HitTest(int16_t x, int16_t y) override;
    void MouseLeave() override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    // The member under the point, top layer first, becomes the group's mouse member; the one
    // that had it is told it left. False when no member took the move.
    bool RouteMouseMove(int16_t x, int16_t y);
    // The card's search for a selection handle under the point through nested groups: a selected
    // member with a handle there (or a nested group holding one) becomes the mouse member and
    // is given the move. False when there is none.
    bool FindSelectionHandle(int16_t x, int16_t y);
    // With radio behaviour, a radio button member that is hilited on the card (0: the card on
    // show), or pressed with the mouse inside it, unhilites the group's other radio buttons.
    void EnforceRadioBehavior(uint32_t cardId, ZRControl* control);
    // The member with the focus, and the one under the mouse or holding the press (null when
    // none, or gone).
    ZRControl* GetFocusedControl() const;
    ZRControl* GetMouseControl() const;
    // Whether the press in progress belongs to the member.
    bool HoldsPressFor(const ZRControl* control) const;
    // Lets go of the mouse member and of any press.
    void ClearMouseControl();
    // Drops every reference the group (and the groups around it) keeps to a member that leaves.
    void ForgetControl(ZRControl* control);
    // Makes the control, a member or one nested deeper, the one the focus goes to: at once when
    // the group has the focus (the member that had it is told it lost it), else when the group
    // gets it.
    void FocusMember(ZRControl* control);
    const ZRPropertyTable* GetPropertyTable() const override;

private:
    // A walk over the members the group held when it began, and how far it got.
    struct MemberWalk;
    // Calls f on each member, bottom first, as long as the group exists and the walk is not
    // ended: false when the group went meanwhile.
    bool ForEachMember(const std::function<void(ZRControl*)>& f, MemberWalk* walk = nullptr);
    // Open or close the members, as long as the group exists: false when it went meanwhile, or
    // when a close of the group ended this opening. A close of the group while it opens them
    // closes only the members that opening reached.
    bool OpenMembers();
    bool CloseMembers();
    // Moves every member and the content rectangle by (dx, dy).
    void MoveContent(int32_t dx, int32_t dy);
    // The label strip of a group that shows its name: the ascent and the height of a line of its
    // font (0 and 0 without showName, or when the font cannot be had).
    void GetLabelStrip(int32_t* ascent, int32_t* height) const;

    // The focus walk of CanFocusNext (forwards) and CanFocusPrevious.
    bool MoveFocus(bool fromStart, bool forwards);
    // After a change of the font the label strip is measured in: the rectangle, or the scrollbars
    // of a scrolling group, fit the new strip, and the label shows in the new font.
    void FitLabelStrip();
    // Under the pointer tool: whether a press goes to the group as a whole rather than a member.
    bool PressesAsWhole();

    ZRControl* m_controls = nullptr;
    // The member with the focus, the one the focus returns to, the one handling the key or
    // release being delivered, and the one under the mouse (or holding the press).
    ZRObjectHandle m_focusedControl;
    ZRObjectHandle m_lastFocusedControl;
    ZRObjectHandle m_keyTarget;
    ZRObjectHandle m_mouseControl;
    // Set from a press handed to the mouse member until its release.
    bool m_pressHeldByChild = false;
    // The opening walk over the members in progress, which a close of the group meanwhile ends.
    MemberWalk* m_opening = nullptr;
    // What the record keeps for the group kind: its label, the bounds it keeps when they are
    // locked, and whether it clips its members to its rectangle.
    ZRAutoRef<ZRStringRef> m_label;
    ZRRectangle m_boundsRect{};
    bool m_clipsToRect = false;
    bool m_lockUpdates = false;
    // The group's own scrollbars (owned; null when absent), their thickness, and how far the
    // content is scrolled.
    ZRScrollbar* m_hScrollbar = nullptr;
    ZRScrollbar* m_vScrollbar = nullptr;
    int32_t m_hScroll = 0;
    int32_t m_vScroll = 0;
    uint16_t m_scrollbarWidth = 20;
    uint32_t m_cachedLayer = 0;
};

// The group's rows of scrolling (hScroll, vScroll, their scrollbars, boundingRect ...), chained
// to the control's; the group's own rows chain to them.
extern const ZRPropertyTable kZRGroupScrollingPropertyTable;
extern const ZRPropertyTable kZRGroupPropertyTable;

// "selectGroupedControls": the pointer tool picks out controls inside groups rather than groups.
extern bool ZRselectgrouped;

// The groups that ungrouping took apart, newest first, kept to be reused by the next grouping.
extern ZRControl* ZRsavedgroups;
