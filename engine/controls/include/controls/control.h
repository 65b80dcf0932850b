// The base of every control (buttons, fields, images, groups ...): what a stack asks of any of
// its controls when it looks one up. A stack keeps its controls in one ring; cards refer to them.
// The control kinds fill in the rest of the control's operations.
#pragma once
#include <array>
#include <cstdint>
#include <deque>

#include "fields/card_data.h"
#include "foundation/types.h"
#include "objects/object.h"
#include "render/bitmap_effects.h"
#include "objects/object_handle.h"

class ZRContext;
class ZRScrollbar;
class ZRStack;
struct ZRTileCacheRecord;

// One control's share of one card on its way to another control while a card is copied: a field's
// text record, or a button's hilite (the record then only names the card).
struct ZRCardShare {
    ZRCardData record;
    bool hilite = false;
};
// The shares of a card's controls in layer order (a group's members in their order, depth first).
using ZRCardShareList = std::deque<ZRCardShare>;

// How AttachToOwner places a control: as it is (pasted or already placed), centred on its card
// when it has no place yet (made by a create command), or moved by the duplicate offset (cloned).
enum ZRControlPlacement : uint32_t {
    kZRControlPlaceAsIs = 0,
    kZRControlPlaceCentred = 3,
    kZRControlPlaceOffset = 11,
};

// How far right and down a clone lands from the control it copies.
constexpr int16_t kZRControlDuplicateOffset = 32;
// The margins a new control has on each side.
constexpr int16_t kZRControlDefaultMargin = 4;

// A control's margins around its content, in the order stack files keep them.
struct ZRControlMargins {
    int16_t left = kZRControlDefaultMargin;
    int16_t right = kZRControlDefaultMargin;
    int16_t top = kZRControlDefaultMargin;
    int16_t bottom = kZRControlDefaultMargin;

    bool operator==(const ZRControlMargins&) const = default;
    // True when every side has the default margin.
    bool AreDefault() const { return *this == ZRControlMargins{}; }
};

// The control under the mouse (at most one), and the mouse's offset from the left and top of the
// grabbed control.
extern ZRObjectHandle ZRmousecontrol;
extern int16_t ZRgraboffsetx;
extern int16_t ZRgraboffsety;

// Control state bits: a mouse button went down in the control and is not released yet; the
// control follows the mouse ("grab").
constexpr uint32_t kZRControlStatePressed = 0x20;
// The press in progress belongs to the embedded horizontal or vertical scrollbar of a field or
// group.
constexpr uint32_t kZRControlStateHScrollbarPress = 0x4000;
constexpr uint32_t kZRControlStateVScrollbarPress = 0x8000;
constexpr uint32_t kZRControlStateGrabbed = 1u << 30;
// Edit-mode state bits: a control being drawn out with a creation tool; the selection being
// dragged from this control; the edges being dragged by a selection handle.
constexpr uint32_t kZRControlStateCreating = 0x4;
constexpr uint32_t kZRControlStateMoving = 0x80;
constexpr uint32_t kZRControlStateLeftEdge = 0x100;
constexpr uint32_t kZRControlStateRightEdge = 0x200;
constexpr uint32_t kZRControlStateTopEdge = 0x400;
constexpr uint32_t kZRControlStateBottomEdge = 0x800;
constexpr uint32_t kZRControlStateEdges = 0xF00;
constexpr uint32_t kZRControlStateEditing = kZRControlStateCreating | kZRControlStateMoving | kZRControlStateEdges;

// The side of a selection handle square, and the height by width of a control as its resize by a
// handle began (kept while shift is held).
extern uint16_t ZRhandlesize;
extern double ZRresizeaspect;
// Object flags of a field or group that shows its own horizontal or vertical scrollbar.
constexpr uint32_t kZRControlFlagHScrollbar = 0x400000;
constexpr uint32_t kZRControlFlagVScrollbar = 0x800000;

class ZRControl : public ZRObject {
public:
    ZRControl() = default;
    // A copy has its own copy of the source's effects (none when memory runs out) and the
    // source's layer mode and clip; the layer attributes start stale.
    ZRControl(const ZRControl& source);
    ~ZRControl() override;

    // A copy of the control with its kind and its id, owned by nobody yet; null when memory runs
    // out. Each kind copies itself.
    virtual ZRControl* Clone() const = 0;
    // The control when it is of the kind (kZRObjectTypeAnyControl takes any control) and a
    // script's name names it (ZRObjectNameMatches); otherwise null. A group may answer a member.
    virtual ZRControl* MatchName(ZRObjectType kind, ZRStringRef name);
    // The control when it is of the kind and has the id; otherwise null.
    virtual ZRControl* MatchId(ZRObjectType kind, uint32_t id);
    // A depth-first search of the control and, for a group, of its members, by kind and id; a
    // control that holds nothing answers MatchId.
    virtual ZRControl* FindObjectById(ZRObjectType kind, uint32_t id);
    // Counting controls of a kind in layer order: a control of the kind takes its turn when
    // *remaining is 0 and answers itself, else it lowers *remaining; a group then asks its members.
    // Null when the turn did not come.
    virtual ZRControl* FindByNumber(ZRObjectType kind, uint32_t* remaining);
    // Adds the controls of the kind (a group: itself and its members) to *count, stopping at
    // upTo; true when upTo was reached (and counted when it is of the kind).
    virtual bool CountOfType(ZRObjectType kind, const ZRObject* upTo, uint32_t* count);

    // Registers and withdraws the control's accelerator key for the stack in the open-stack
    // list's table; buttons have keys, other controls do nothing.
    virtual void RegisterAccelerator(ZRStack*) {}
    virtual void WithdrawAccelerator(ZRStack*) {}
    // What the control keeps for one card (fields: text, buttons: hilite; a group: its members'),
    // and how cards move it between controls. Controls that keep nothing a card do nothing.
    // TakeCardData appends the share for the card with the id: a copy with copy, else the
    // control gives it up (a share every card uses stays; an empty one goes in its place).
    virtual bool TakeCardData(uint32_t, bool, ZRCardShareList*) { return true; }
    // Takes the front share of the list as the control's own for the card with the id.
    virtual void SetCardData(ZRCardShareList*, uint32_t) {}
    // Drops what the control keeps for cards that no longer show it (the compact command).
    virtual void PruneCardData() {}
    // Keeps only the share of the card with the id (none when it has none), which then serves its stack's
    // current card: a control copied from another stack holds no other card of its new one.
    virtual void MakeCardDataShared(uint32_t) {}

    // Refused when CanDelete refuses (error 347 recorded). Otherwise the kind's deletion message
    // ("deleteButton" ...; a group "deleteGroup" then "deleteBackground") goes first; then the
    // control leaves its owner (a card and the stack's ring, or a group) and every engine-wide
    // reference. The caller queues it for deletion (DetachPool).
    bool Delete(bool enforceCantDelete) override;

    // A copy of the control made to join its owner: Clone without the ids (the control and what
    // it holds get new ones from the owner's stack), given its place by AttachToOwner. The owner
    // is the source's parent. Null when memory runs out (out-of-memory pending), or with nothing
    // pending when the copy's "new" message deleted it.
    ZRControl* CloneAndAttach(ZRControlPlacement placement, bool hidden) const;
    // Places a new, cloned or pasted control whose parent names its owner: a group takes it as its
    // top member; a card (a stack: its current card) puts it on top and the stack's ring holds it.
    // A control without an id gets one, and so does anything it holds. Then the "new" message of
    // its kind is sent.
    void AttachToOwner(ZRControlPlacement placement, bool hidden);
    // AttachToOwner without the "new" message, for a control drawn out on the card, which is
    // told at the release.
    void PlaceOnOwner(ZRControlPlacement placement, bool hidden);
    // Sends "new" followed by the kind's name ("newButton" ...); a group is also sent
    // "newBackground".
    void SendNewMessage();
    // Clears the ids of the control and of every control it holds.
    void ClearIds();
    // A control read back from the clipboard joins the current card of the default stack with new
    // ids (its own and its members'), where it was, and is sent its "new" message. Nothing in a
    // stack that cannot be modified: the control is then left without an owner.
    void Paste() override;

    // --- Keyboard and mouse (controls/control_events.cpp). Messages go to the control itself.
    // "focusIn" / "focusOut" as the focus arrives (only with traversalOn) and leaves.
    void FocusIn() override;
    void FocusOut() override;
    // The object's key messages; an unused space, return or enter is a click ("mouseUp" 1).
    bool KeyDown(ZRStringRef text, uint32_t key) override;
    // Whether the point (stack coordinates) counts as in the control; a grabbed control moves to
    // follow it. Sends "mouseMove" while it is the mouse control or pressed.
    bool MouseMove(int16_t x, int16_t y) override;
    // The mouse left the control: a pressed one is released ("mouseRelease"), else it stops
    // being the mouse control ("mouseLeave").
    void MouseLeave() override;
    // The press and release of the browse tool: "mouseDown" and "mouseUp" (or "mouseRelease"
    // when released outside) with the button number; a grab ends with the release.
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    // The poll of a control under the browse tool, on each "idle": "mouseWithin" while the mouse
    // is over it, "mouseStillDown" while pressed (each only when handled), then its own "idle".
    // The poll goes on while the mouse stays over it or down on it, or an "idle" handler keeps it.
    void Timer(ZRNameRef message, const ZRMessageParameters* parameters) override;
    // The next "idle" of the poll, after the idle rate; the card starts the poll of a pressed
    // control that handles "mouseStillDown".
    void SchedulePoll();
    // Makes the control the mouse control ("mouseEnter"), after the previous one left, and starts
    // its poll when it handles "mouseWithin".
    void SetMouseControl();
    // Ends the mouse control, if any ("mouseLeave").
    static void LeaveMouseControl();
    // While the mouse is down in the control, it follows the mouse until the release.
    void StartGrab();

    // --- Edit mode under the pointer tool (controls/control_edit_mode.cpp).
    // Selecting drops the keyboard focus; both redraw the control with its handles.
    void Select() override;
    void Deselect() override;
    // The eight handles of a rectangle: top-left, top-centre, top-right, middle-left,
    // middle-right, bottom-left, bottom-centre, bottom-right.
    static std::array<ZRRectangle, 8> GetSelectionHandles(const ZRRectangle& rect);
    // The edge bits (kZRControlStateLeftEdge...) of the handle at the point, the topmost index
    // winning where handles overlap, 0 for none or under lockLocation; a hit sets the offsets of
    // the mouse from the edges it drags (ZRgraboffsetx, ZRgraboffsety).
    uint32_t HitSelectionHandle(int16_t x, int16_t y);
    // Whether the control meets the test rectangle: shown (visible, or invisibles shown) and
    // overlapping it with some width and height. A kind with a shape of its own narrows it.
    virtual bool IntersectsRect(const ZRRectangle& test);
    // The control at the point, or null: none while hidden (invisibles not shown) or disabled under
    // the browse tool, else this control where its own test meets the point. A group answers the
    // member there.
    virtual ZRControl* HitTest(int16_t x, int16_t y);
    // The dashed outline and the handles of a selected control (stippled under lockLocation).
    virtual void DrawSelection(ZRContext& context, const ZRRectangle& dirty);
    // A press under the pointer tool: "mouseDown", then unless a handler took it, the selection
    // changes (shift extends or reduces it) and, with dragAllowed and the button still down, a
    // handle press starts a resize and any other a move of the whole selection.
    void PointerMouseDown(bool dragAllowed);
    // The release of such a press: "moveControl" after a move, the kind's "new" message after a
    // creation, "resizeControl" after a resize; then "mouseUp" (or "mouseRelease") when asked.
    void PointerMouseUp(bool sendMessages, bool releasedOutside);
    // One step of a resize by a handle to the mouse at (x, y): shift keeps the proportions,
    // option makes a square, "centered" resizes about the centre; past the opposite edge the
    // dragged edge changes over and the control flips.
    void ResizeByHandle(int16_t x, int16_t y);
    // A control just made by a creation tool at (x, y) is drawn out from there by the mouse.
    void StartCreation(int16_t x, int16_t y);
    // False under lockLocation: the selection moves without it.
    bool CanMove() const { return !GetFlag(kZRObjectFlagLockLocation); }
    // Sets the rectangle with a redraw of the old and new areas, selection handles included,
    // and lets the enclosing group fit its bounds.
    void SetRectWithHandles(const ZRRectangle& rect);
    // Marks the control's area grown by the handles for redraw on its stack's current card.
    void RedrawSelectionArea();
    // Mirror the control's content when a resize passes the opposite edge; most kinds have none.
    virtual void FlipHorizontal() {}
    virtual void FlipVertical() {}
    // Move and rectangle records put the control back (applied again, they redo the change).
    void Undo(ZRUndoRecord* record) override;

    // The last mouse position that reached the control (stack coordinates).
    ZRPoint GetMousePosition() const { return m_mouse; }
    void SetMousePosition(ZRPoint point) { m_mouse = point; }

    // True when a control of this type is of the kind asked (49 takes every control).
    bool IsOfKind(ZRObjectType kind) const
    {
        return kind == GetType() || (kind == kZRObjectTypeAnyControl && GetType() > kZRObjectTypeCard);
    }

    const ZRControlMargins& GetMargins() const { return m_margins; }
    void SetMargins(const ZRControlMargins& margins) { m_margins = margins; }

    // --- Control properties (controls/control_properties.cpp)
    // The margin properties: the margins are stored and the control redrawn; a kind whose layout
    // follows its margins re-lays it out.
    virtual void SetMarginsProperty(ZRExecContext& context, const ZRControlMargins& margins);
    // The requested layer mode (0 static, 1 dynamic, 2 scrolling, 3 container) and, while the
    // layer attributes are stale, the mode the control would be given now; else the one given.
    uint8_t GetLayerMode() const { return m_layerMode; }
    void SetLayerMode(uint8_t mode);
    uint8_t ComputeEffectiveLayerMode() const;
    uint8_t GetEffectiveLayerMode() const { return m_effectiveLayerMode; }
    void SetEffectiveLayerMode(uint8_t mode) { m_effectiveLayerMode = mode; }
    // The control's bitmap effects (owned), null when it has none.
    const ZRBitmapEffects* GetBitmapEffects() const { return m_effects; }
    ZRBitmapEffects*& BitmapEffectsSlot() { return m_effects; }
    void SetBitmapEffects(ZRBitmapEffects* effects);
    // The rectangle with its focus border and what the effects paint outside it.
    ZRRectangle GetEffectiveRect() const override;
    // The focus border's reach outside the rectangle: 2 for a focused control under the "Motif"
    // look with showFocusBorder on, else 0.
    uint16_t GetFocusBorderWidth() const override;
    // The effects and a layer mode other than static travel in the extended data
    // (controls/control_record.cpp).
    bool NeedsExtendedRecord() const override;
    uint32_t GetExtendedControlParts() const override;
    ZRIOStatus SaveExtendedControlParts(ZRObjectOutputStream& stream, uint32_t parts) const override;
    ZRIOStatus LoadExtendedControlParts(ZRObjectInputStream& stream, uint32_t parts) override;
    const ZRPropertyTable* GetPropertyTable() const override;

    // --- Drawing (controls/control_drawing.cpp)
    // Draws the control into the context for the dirty rectangle (card coordinates), which the
    // caller has clipped to; isolated asks for no layer of its own and no opacity or ink, sprite
    // that the control draws into a layer of its own. Every kind draws its content here; the
    // base draws nothing.
    virtual void Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite);
    // Draws one open control, visible or shown as invisible, clipped to the dirty rectangle, its
    // effective rectangle and its layer clip, with full opacity and the "srcCopy" ink.
    void DrawWithClip(ZRContext& context, const ZRRectangle& dirty);
    // Opens the layer a kind draws its content in when not isolated: with bitmap effects one that
    // carries them around shape, clipped to the dirty rectangle; else a plain one that force makes
    // a real layer. False (nothing opened) when the effects layer would show nothing, and then
    // the kind draws nothing.
    bool BeginDrawingLayer(ZRContext& context, bool force, const ZRRectangle& shape, const ZRRectangle& dirty);
    // The dirty rectangle a kind is asked to draw: with effects, grown by what the effects inside
    // it are made from, so that a shadow or glow redrawn alone still has its source.
    ZRRectangle GetEffectsDrawArea(const ZRRectangle& dirty) const;
    // The focus border of a focused control: 2 pixels outside its rectangle in the focus colour;
    // none under the "Windows 95" look or with showFocusBorder false.
    void DrawFocusBorder(ZRContext& context, const ZRRectangle& dirty);
    // The arrow glyph of scrollbars and menu buttons in the square (x, y, size, size): direction
    // 0 up, 1 down, 2 left, 3 right, on a filled and bordered box when box is set.
    void DrawArrow(ZRContext& context, int16_t x, int16_t y, uint16_t size, uint32_t direction, bool box, bool pressed);
    // Marks the whole effective rectangle dirty when the control is open.
    void RedrawIfOpen();
    // The whole control changed, or a rectangle of it (card coordinates): its stack window is
    // dirty there.
    void LayerRedrawAll();
    void LayerRedrawRect(const ZRRectangle& rect);
    // Gives the control a new rectangle and redraws what changed: a control with a tile-cache
    // sprite of its own that only moved keeps its tiles, and only the window is dirty.
    void LayerSetRect(const ZRRectangle& rect);
    // A scrolling group's content moved by (dx, dy) on the card: a group that scrolls within a
    // sprite of its own moves the sprite's tiles with it and drops only those of the strip that
    // came into view (engine/render/control_layers.cpp).
    void LayerScrolled(int32_t dx, int32_t dy);
    // After a scroll moved the group's members: a group scrolled within its sprite only marks the
    // window dirty; any other is redrawn whole.
    void LayerContentScrolled();
    // The control leaves the card: its tile-cache layer goes, and a sprite's slot is free again.
    void LayerRemoved();
    // Whether the control scrolls its content by moving the tiles of a sprite of its own.
    bool LayerScrollsBySprite();
    // Whether the control is drawn into a tile-cache sprite of its own rather than into the
    // shared scenery: when it asks for a dynamic or scrolling layer, or its ink is one that only
    // a layer of its own can apply.
    bool WantsOwnLayer() const;
    // The id the last tile-cache frame gave the control's layer (0 for none) and whether that
    // layer was a sprite of its own.
    uint32_t GetLayerId() const { return m_layerId; }
    bool HasOwnLayer() const { return m_ownLayer; }
    void SetLayerId(uint32_t id, bool ownLayer)
    {
        m_layerId = id;
        m_ownLayer = ownLayer;
    }
    // The rectangle the control's drawing is also clipped to, when it has one.
    bool HasLayerClipRect() const { return m_hasLayerClipRect; }
    const ZRRectangle& GetLayerClipRect() const { return m_layerClipRect; }
    void SetLayerClipRect(const ZRRectangle* rect);
    // Whether the properties that decide how the control can be composited changed since they
    // were last looked at.
    bool GetLayerAttrsChanged() const { return m_layerAttrsChanged; }
    void SetLayerAttrsChanged(bool changed) { m_layerAttrsChanged = changed; }
    // The shared appearance setters: the object's setter, then the layer attributes are stale.
    void SetShowBorderProperty(ZRExecContext& context, uint32_t partId, bool on) override;
    void SetShowFocusBorderProperty(ZRExecContext& context, uint32_t partId, bool on) override;
    void SetOpaqueProperty(ZRExecContext& context, uint32_t partId, bool on) override;
    void SetShadowProperty(ZRExecContext& context, uint32_t partId, const ZRShadowValue& shadow) override;
    void SetInkProperty(ZRExecContext& context, uint32_t partId, uint32_t ink) override;

    // --- Embedded scrollbars of fields and groups (controls/control_scrollbars.cpp). The owner
    // takes its scroll offsets from its scrollbars after they moved, places them in its rectangle,
    // and gives them its offsets (only the thumbs with thumbOnly). Other controls have none.
    virtual void ReadScrollbars() {}
    virtual void LayoutScrollbars() {}
    virtual void ResetScrollbars(bool) {}

protected:
    // A scrollbar made from the template scrollbar for this control to own: it sends no
    // messages, answers the browse tool, and takes the control's threeD and disabled flags. A
    // horizontal one is made one pixel wider than high. *size is its thickness. Null when memory
    // runs out.
    ZRScrollbar* MakeEmbeddedScrollbar(bool horizontal, uint16_t* size);
    // The hScrollbar and vScrollbar properties of a field or group: the flag is set or cleared and
    // the scrollbar in bar made (opened with its owner; *size then takes its thickness) or deleted
    // with any press it held. True when the flag changed; false also with out-of-memory pending,
    // nothing changed, when no scrollbar could be made. The owner then lays out and redraws.
    bool SetScrollbarProperty(bool horizontal, bool on, ZRScrollbar*& bar, uint16_t* size);
    // The mouse events of an owner, offered first to its scrollbars (either may be null): true
    // when a scrollbar took the event, which the owner then leaves alone. A move over a
    // scrollbar counts for a group under every tool, for a field only under the browse tool; it
    // tells the owner (a group: its card) "mouseMove".
    bool ScrollbarMouseMove(int16_t x, int16_t y, ZRScrollbar* h, ZRScrollbar* v);
    bool ScrollbarMouseDown(uint16_t button, ZRScrollbar* h, ZRScrollbar* v, bool doubleClick = false);
    bool ScrollbarMouseUp(uint16_t button, ZRScrollbar* h, ZRScrollbar* v, bool doubleClick = false);
    // The four margins as stack files write them (left, right, top, bottom).
    ZRIOStatus SaveMargins(ZRIOHandle* handle) const;
    ZRIOStatus LoadMargins(ZRIOHandle* handle);

private:
    // The effective tool of the control's stack.
    uint32_t EffectiveTool();
    // Ends a grab: "mouseUp" with the button.
    void EndGrab(uint16_t button);
    // A double press or release of the button under a tool that takes it: the message with the
    // button; false when the tool leaves the click to the card.
    bool SendDoubleClick(ZRNameRef message, uint16_t button);
    // The tile cache holding the control's layer from the last frame, with the control's stack;
    // null when there is none to tell (the whole window's content is then stale there).
    ZRTileCacheRecord* LayerTileCache(ZRStack** stackOut);

    ZRPoint m_mouse{0, 0};
    ZRControlMargins m_margins;
    ZRBitmapEffects* m_effects = nullptr;
    uint8_t m_layerMode = 0;
    uint8_t m_effectiveLayerMode = 0;
    ZRRectangle m_layerClipRect{0, 0, 0, 0};
    bool m_hasLayerClipRect = false;
    bool m_layerAttrsChanged = true;
    bool m_ownLayer = false;
    uint32_t m_layerId = 0;
};

// The control's rows (margins, tooltip, layer mode and clip, bitmap effects), chained to the
// object's; every control kind's table chains to it.
extern const ZRPropertyTable kZRControlPropertyTable;

// A new, empty control of the kind a stack-file record tag names (button, field or group), owned
// by the caller; null for a tag no control class reads yet, or when memory runs out (nothing is
// pending in either case).
ZRControl* ZRControlCreateForRecord(uint8_t tag);
// Whether a stack-file record tag is one of a control of any kind, with a class or not.
bool ZRControlRecordTag(uint8_t tag);
