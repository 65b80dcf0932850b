// A stack: the document object of the engine, a window holding an ordered ring of cards, the
// controls those cards show, audio and video clips and, for a main stack, a ring of substacks.
// The dispatcher owns the main stacks and a main stack its substacks; a stack owns everything it
// holds and destroys it with itself. Stacks find their objects by id through an id cache that
// fills as lookups walk the rings. A stack always has a card once anything looks one up: the
// first is a copy of the template card. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/string_mutation.h"
#include "foundation/types.h"
#include "graphics/geometry.h"
#include "objects/object.h"

class ZRCard;
class ZRChunk;
class ZRContext;
class ZRControl;
class ZRExecContext;
class ZRExpression;
class ZRField;
class ZRGroup;
class ZRObjectIdCache;
struct ZRCursor;
struct ZRLinkAttributes;
struct ZRWindowRecord;
struct ZRTileCacheRecord;
struct ZRGContextRecord;
enum ZRFindMode : uint32_t;

// Stack flag bits (the object's flag word).
constexpr uint32_t kZRStackFlagStyleMask = 0x7;  // 0 toplevel, 1 modeless, 2 palette, 3 modal, 4 sheet
constexpr uint32_t kZRStackFlagCantDelete = 1u << 14;
constexpr uint32_t kZRStackFlagAlwaysBuffer = 1u << 15;
constexpr uint32_t kZRStackFlagCantAbort = 1u << 16;
constexpr uint32_t kZRStackFlagHasMenubar = 1u << 17;
constexpr uint32_t kZRStackFlagCantModify = 1u << 18;
constexpr uint32_t kZRStackFlagDynamicPaths = 1u << 19;
constexpr uint32_t kZRStackFlagWindowManagerPlace = 1u << 20;
constexpr uint32_t kZRStackFlagDecorationsExplicit = 1u << 21;
constexpr uint32_t kZRStackFlagHcAddressing = 1u << 22;
constexpr uint32_t kZRStackFlagHcStack = 1u << 23;
constexpr uint32_t kZRStackFlagResizable = 1u << 24;
constexpr uint32_t kZRStackFlagHasTitle = 1u << 25;
constexpr uint32_t kZRStackFlagStartUpIconic = 1u << 26;
constexpr uint32_t kZRStackFlagFormatForPrinting = 1u << 27;
constexpr uint32_t kZRStackFlagDestroyWindow = 1u << 28;
constexpr uint32_t kZRStackFlagDestroyStack = 1u << 29;
constexpr uint32_t kZRStackFlagHasStackFiles = 1u << 31;

// Stack state bits (the object's state word).
constexpr uint32_t kZRStackStateActivated = 1u << 4;
constexpr uint32_t kZRStackStateMarkedFilter = 1u << 17;
constexpr uint32_t kZRStackStateIconified = 1u << 18;
constexpr uint32_t kZRStackStateStartingUp = 1u << 19;
constexpr uint32_t kZRStackStateBlocked = 1u << 20;  // disabled behind a modal window
constexpr uint32_t kZRStackStateWindowBorrowed = 1u << 21;
constexpr uint32_t kZRStackStateClosing = 1u << 22;
constexpr uint32_t kZRStackStateBeingDeleted = 1u << 24;
constexpr uint32_t kZRStackStateTitleDirty = 1u << 26;
constexpr uint32_t kZRStackStateOpening = 1u << 23;
constexpr uint32_t kZRStackStateMovedByUser = 1u << 25;
constexpr uint32_t kZRStackStateSuspended = 1u << 29;

// Bits of the stack's second flag word.
constexpr uint32_t kZRStackSecondFlagIgnoreMouseEvents = 1u << 17;
constexpr uint32_t kZRStackSecondFlagModifiedMark = 1u << 21;
constexpr uint32_t kZRStackSecondFlagFullscreen = 1u << 24;

// Stack state bits that only properties read and write.
constexpr uint32_t kZRStackStateEditMenus = 1u << 27;
constexpr uint32_t kZRStackStateCharsetMac = 1u << 28;

// Decoration bits.
constexpr uint16_t kZRDecorationTitle = 1;
constexpr uint16_t kZRDecorationMenu = 2;
constexpr uint16_t kZRDecorationMinimize = 4;
constexpr uint16_t kZRDecorationMaximize = 8;
constexpr uint16_t kZRDecorationClose = 16;
constexpr uint16_t kZRDecorationWindowShape = 0x20;
constexpr uint16_t kZRDecorationNoShadow = 0x80;
constexpr uint16_t kZRDecorationLiveResizing = 512;
constexpr uint16_t kZRDecorationsDefault = 543;

// Window modes.
enum ZRStackWindowMode : uint32_t {
    kZRStackModeClosed = 0,
    kZRStackModeToplevelEditable = 1,
    kZRStackModeToplevel = 2,
    kZRStackModeModeless = 3,
    kZRStackModePalette = 4,
    kZRStackModeModal = 5,
    kZRStackModeSheet = 6,
    kZRStackModePulldown = 7,
    kZRStackModePopup = 8,
    kZRStackModeOption = 9,
    kZRStackModeCascade = 10,
    kZRStackModeCombobox = 11,
    kZRStackModeIconified = 12,
    kZRStackModeDrawer = 13,
    kZRStackModeTooltip = 14,
    kZRStackModeCentered = 15,
    // Asked for only: the mode of an open stack, else the mode of its style.
    kZRStackModeOwn = 16,
};

// Where a sheet or drawer sits against its parent window, and how it is aligned there.
enum ZRStackWindowPosition : uint32_t {
    kZRWindowPositionDefault = 0,
    kZRWindowPositionRight = 5,
    kZRWindowPositionLeft = 6,
    kZRWindowPositionTop = 7,
    kZRWindowPositionBottom = 8,
};
enum ZRStackWindowAlignment : uint32_t {
    kZRWindowAlignLeft = 1,
    kZRWindowAlignCenter = 3,
    kZRWindowAlignRight = 5,
    kZRWindowAlignTop = 6,
    kZRWindowAlignBottom = 10,
};

// Selector codes of the card, background and clip lookups: the ordinals, then by id and by
// expression (a number or a name).
enum ZRStackSelector : uint32_t {
    kZRSelectorThis = 10,
    kZRSelectorFirst = 11,
    kZRSelectorTenth = 20,
    kZRSelectorLast = 21,
    kZRSelectorNext = 22,
    kZRSelectorPrevious = 23,
    kZRSelectorMiddle = 24,
    kZRSelectorAny = 25,
    kZRSelectorById = 27,
    kZRSelectorByExpression = 28,
};

// The code a window-attachment callback is given: the stack is deleted, its window was made, its
// window goes.
enum ZRStackAttachmentEvent : uint32_t {
    kZRStackAttachmentDeleted = 0,
    kZRStackAttachmentWindowAttached = 1,
    kZRStackAttachmentWindowDetached = 2,
};
class ZRStack;
using ZRStackAttachmentCallback = void (*)(void* userData, ZRStack* stack, ZRStackAttachmentEvent event);

// A stack's loaded externals, made by the system services' externals loader (a registry: the
// engine installs the factory at start-up, tests install a fake). Load answers whether the named
// external loaded into the list.
class ZRExternalHandlerList {
public:
    virtual ~ZRExternalHandlerList() = default;
    virtual bool Load(ZRStringRef name) = 0;
    virtual bool IsEmpty() const = 0;
    // Runs the externals' handler of that kind and name for the object: pass or not handled when
    // no external handled the message.
    virtual ZRExecStatus Handle(ZRObject* object, ZRScriptHandlerType kind, ZRNameRef message,
                                ZRParameter* parameters) = 0;
    // The names of the loaded externals, or of their handlers of a kind (1 commands, 2 functions),
    // one per line, as a new string in *out. False with out-of-memory pending.
    virtual bool ListExternals(ZRStringRef* out) = 0;
    virtual bool ListHandlers(ZRScriptHandlerType kind, ZRStringRef* out) = 0;
};
// The owner's file tells where its externals may also be found.
using ZRExternalHandlerListFactory = ZRExternalHandlerList* (*)(ZRStack* owner);
// The factory of external lists; null when externals cannot be loaded.
extern ZRExternalHandlerListFactory ZRexternalhandlerlistfactory;

// The callback of the family walks; false stops the walk.
using ZRStackCallback = bool (*)(ZRStack* stack, void* data);
// A library's idle callback; it gets nothing it could use.
using ZRStackExternalIdleCallback = void (*)();

class ZRStack : public ZRObject {
public:
    // A closed stack with id 1001, 256 by 256 at 0, 0, opaque, visible and resizable, decorations
    // 543, no cards.
    ZRStack();
    // A copy of source (see the stack copy rules): its id, cards and controls keep their ids, the
    // current card is the first; an unnamed source gives "Stack <seconds>", then
    // "Stack <seconds>.2", ".3" ... within one second. Window, substacks, file name and the run-
    // time state are not copied.
    ZRStack(const ZRStack& source);
    ~ZRStack() override;

    // --- Object operations ---
    ZRObjectType GetType() const override { return kZRObjectTypeStack; }
    const char* GetTypeName() const override { return "stack"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    bool VisitChildren(uint32_t style, uint32_t part, ZRObjectVisitor& visitor) override;
    ZRObjectHandle GetStack() override { return GetHandle(); }
    // A stack's window is all its own pixels.
    bool GetShape(ZRObjectShape* shape) override
    {
        *shape = ZRObjectShape{kZRObjectShapeOpaqueRect, GetRect(), nullptr, 1.0f, ZRPoint{0, 0}};
        return true;
    }
    // Stores the rectangle; the window of an open stack follows it and is drawn again.
    void SetRect(const ZRRectangle& rect) override;
    // Deletes the substacks, then the stack itself: "deleteStack" to its current card, the
    // attachments told, references removed. False (error 347 pending in the execution errors)
    // when CanDelete refuses.
    bool Delete(bool enforceCantDelete) override;
    // Refused (error 347 with the long name) without a parent, while it runs a handler, when
    // cantDelete is enforced and set, for the first main stack, while editing a group, for the
    // dispatcher's menu owner or the opener of the popup menu, or when a card, control or
    // substack refuses.
    bool CanDelete() override;
    bool CanDelete(bool enforceCantDelete);
    // The cards and controls go with the stack, so their running messages count as its own.
    void OutlastRunningMessages(ZRDeletionPool** pool) const override;
    // Leaves the id cache, the main-stack or substack ring and every engine-wide reference.
    void RemoveReferences() override;
    // The native layers of the current card's controls hear these.
    void LayerToolChanged() override;
    void LayerSyncGeometry() override;
    void LayerAttach() override;
    void LayerDetach() override;
    // A pasted stack: renamed "Copy of <name>", then "Copy (2) of <name>" ... while its name is
    // taken, it joins the main stacks under the project's main stack, centred on the default
    // stack, and opens.
    void Paste() override;
    // The clone command: a copy that joins the main stacks, centred on the default stack and moved
    // 32 right and down, told "newStack". Null when memory runs out (out-of-memory pending).
    ZRStack* Clone();
    ZRStringRef GetFileName() const override { return m_fileName; }
    bool UsesHcAddressing() const override { return IsHCAddressing(); }
    // The stack's rows (objects/stack_properties.cpp), chained to the object's.
    const ZRPropertyTable* GetPropertyTable() const override;
    // The object's part of the path, with the loaded externals offered the message after the
    // stack's own script when it did not handle it (or passes it on): their status replaces the
    // stack's, but a pass stays a pass when no external handled it.
    ZRExecStatus HandleMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters,
                               ZRObject* sender) override;
    bool HandlesOnlyByScript() const override { return m_externalHandlers == nullptr; }
    // The stack's id is its id counter: it may only grow (557 below it), and "idChanged" is sent.
    void SetIdProperty(ZRExecContext& context, uint32_t partId, uint32_t id) override;
    // Commas become underscores and an empty name "Untitled"; behaviors found by the old name are
    // looked up again.
    void SetNameProperty(ZRExecContext& context, uint32_t partId, ZRStringRef name) override;
    // Showing or hiding an open stack shows or hides its window too.
    void SetVisibleProperty(ZRExecContext& context, uint32_t partId, bool on) override;

    // --- Stack-file records (objects/stack_record.cpp) ---
    // Writes tag 3 and the whole stack record: the common record (always with an extended
    // block), the stack's fields and font table, its property sets, then every card, control,
    // clip and substack.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool force, uint32_t version) override;
    // The common record of the stack (without its tag), with the font table rebuilt first.
    ZRIOStatus SaveObjectRecord(ZRIOHandle* handle, uint32_t part, uint32_t version);
    ZRIOStatus SaveStackRecord(ZRIOHandle* handle, uint32_t part, bool force, uint32_t version);
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    // Always fails: a stack is read only through LoadStack, which knows its tag.
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;
    // Reads the record after its tag (only tag 3 is accepted): the common record, four reserved
    // bytes, then LoadStackRecord. The protected stack class also reads tag 22.
    virtual ZRIOStatus LoadStack(ZRIOHandle* handle, uint32_t version, uint8_t tag);
    // The stack's fields, property sets and child records; the first tag that is neither a card
    // nor a control or clip is left unread.
    ZRIOStatus LoadStackRecord(ZRIOHandle* handle, uint32_t version);
    // The substack records that follow a main stack's record; another tag is left unread.
    virtual ZRIOStatus LoadSubstacks(ZRIOHandle* handle, uint32_t version);
    // Gives every group of the control ring that is placed on no card, or on more than one, the
    // shared flag (kZRGroupFlagShared); groups already marked keep it. Run once a record is read.
    void MarkSharedGroups();

    // --- Protection (the protected stack class answers otherwise) ---
    // Whether the stack carries a password; the plain stack never does.
    virtual bool HasPassword() const { return false; }
    // Whether scripts may read and change the stack's content (false while a protected stack is
    // locked); the plain stack always allows.
    virtual bool IsContentAccessible() const { return true; }
    // Called once an object's script has been read from its record or set by a script: the
    // protected stack keeps it hidden while it is protected; the plain stack does nothing.
    virtual void LockScript(ZRObject& object) { (void)object; }

    // --- Accessors ---
    uint32_t GetStyle() const { return GetFlags() & kZRStackFlagStyleMask; }
    bool IsHCAddressing() const { return GetFlag(kZRStackFlagHcAddressing); }
    bool IsHCStack() const { return GetFlag(kZRStackFlagHcStack); }
    bool IsCantModify() const { return GetFlag(kZRStackFlagCantModify); }
    bool IsIconified() const { return GetState(kZRStackStateIconified); }
    bool IsEditingGroup() const { return m_editedGroup != nullptr; }
    int32_t GetScroll() const { return m_scroll; }
    // The window mode: 0 while the stack is not open in a window, 12 while it is iconified.
    ZRStackWindowMode GetMode() const
    {
        return m_mode != kZRStackModeClosed && IsIconified() ? kZRStackModeIconified : m_mode;
    }
    // The tool that applies to the object in this stack: help stays help; a stack open in any mode
    // but the editable toplevel is browsed; the pointer applies only to a selectable object.
    uint32_t GetEffectiveTool(const ZRObject& object) const;

    // --- Cursor (objects/stack_cursor.cpp) ---
    // The cursor the tool asks for over the stack: the paint tools' own, the arrow for the
    // pointer, the cross for the other drawing tools, and under the browse tool the browse
    // cursor, a held cursor while one is held, or the defaultCursor when one is set.
    ZRCursor* ChooseCursor();
    // Shows the busy cursor while it is on, else the script's cursor while one is set, else the
    // cursor given; the window is told when forced or when that differs from what it shows.
    // Nothing for a stack without a window.
    void SetCursor(ZRCursor* cursor, bool force);
    void UpdateCursor(bool force);
    // An open stack holds (or lets go of) the browse tool's cursor for the engine's temporary
    // cursor count, and shows the choice at once.
    void HoldCursor();
    void ReleaseCursor();
    // Forgets a standard cursor it shows, so that the next SetCursor applies again.
    void ForgetStandardCursor();
    ZRCursor* GetCursor() const { return m_cursor; }

    // The window mode as opening and closing set it.
    void SetMode(ZRStackWindowMode mode) { m_mode = mode; }
    // The mode a closed stack opens in when no mode is asked for: 1 for the toplevel style,
    // modeless, palette, modal and sheet for styles 1 to 4.
    ZRStackWindowMode GetModeOfStyle() const;
    uint32_t GetWindowPosition() const { return m_windowPosition; }
    uint32_t GetWindowAlignment() const { return m_windowAlignment; }
    uint16_t GetDecorations() const { return m_decorations; }
    void SetDecorations(uint16_t decorations) { m_decorations = decorations; }
    uint16_t GetMinWidth() const { return m_minWidth; }
    uint16_t GetMinHeight() const { return m_minHeight; }
    uint16_t GetMaxWidth() const { return m_maxWidth; }
    uint16_t GetMaxHeight() const { return m_maxHeight; }
    void SetSizeLimits(uint16_t minWidth, uint16_t minHeight, uint16_t maxWidth, uint16_t maxHeight)
    {
        m_minWidth = minWidth;
        m_minHeight = minHeight;
        m_maxWidth = maxWidth;
        m_maxHeight = maxHeight;
    }
    // The stack's own link colours (borrowed; null when it uses the engine's), and new ones, which
    // the stack then owns (null for none).
    const ZRLinkAttributes* GetLinkAttributes() const { return m_linkAttributes; }
    void SetLinkAttributes(ZRLinkAttributes* attributes);
    // The line endings a script-only stack's file used, kept for saving it again.
    ZRLineEndingStyle GetScriptOnlyLineEnding() const { return ZRLineEndingStyle(m_scriptOnlySettings & 0x7); }
    void SetScriptOnlyLineEnding(ZRLineEndingStyle style)
    {
        m_scriptOnlySettings = uint8_t((m_scriptOnlySettings & ~0x7) | (style & 0x7));
    }
    // The label (borrowed, empty for none) and a new one (retained; null gives empty).
    ZRStringRef GetLabel() const { return m_label; }
    void SetLabel(ZRStringRef label);
    // The stack whose window owns this one (sheets and drawers), or null.
    ZRStack* GetOwnerStack() const;
    void SetOwnerStack(ZRStack* owner);

    // --- Window and view settings. Without a screen to show them the stack keeps them; the
    // window is rebuilt from them when it is made. ---
    uint32_t GetSecondFlags() const { return m_secondFlags; }
    // Sets or clears the bits of mask in the second flag word; true when anything changed.
    bool ChangeSecondFlag(bool set, uint32_t mask);
    uint32_t GetIconId() const { return m_iconId; }
    void SetIconId(uint32_t id) { m_iconId = id; }
    uint32_t GetWindowShapeId() const { return m_windowShapeId; }
    // Stores the image id: a non-zero one makes the decorations explicit, keeping only the no-
    // shadow bit and adding the window-shape bit; 0 drops the window-shape bit and the explicit
    // decorations.
    void SetWindowShapeId(uint32_t id);
    // The menubar's name (borrowed; null for none), and a new one (the has-menubar flag follows
    // it). False when memory runs out.
    ZRNameRef GetMenubar() const { return m_menubar; }
    bool SetMenubar(ZRStringRef name);
    // For an open, activated stack while "lockmenus" is off: the engine's menubar becomes the
    // stack's group of its menubar name, or none when the name is empty, while its menus are
    // edited (editMenus in a mode below pulldown other than palette), when a tool other than
    // browse is chosen and a default menubar is set, or when no such group exists; then the
    // screen rebuilds the menus.
    void UpdateMenubar();
    // The showInvisibles setting: 0 follows the engine, 1 shows, 2 hides.
    uint8_t GetShowInvisiblesSetting() const { return m_showInvisibles; }
    void SetShowInvisiblesSetting(uint8_t setting) { m_showInvisibles = setting; }
    bool GetEffectiveShowInvisibles() const;
    // The "scalefactor": the window shows the stack this much larger, position and size alike. A
    // change moves and sizes an open stack's window (kept on its display) and rescales its limits
    // and shape; a scale that is not a positive number is ignored.
    double GetUserScaleFactor() const { return m_userScale; }
    void SetUserScaleFactor(double scale);
    // The document's path (borrowed; empty for none), and a new one (retained; null gives empty).
    ZRStringRef GetDocumentFileName() const { return m_documentFileName; }
    void SetDocumentFileName(ZRStringRef path);
    // Fullscreen: switching on keeps the rectangle to restore when it is switched off.
    bool IsViewFullscreen() const { return (m_secondFlags & kZRStackSecondFlagFullscreen) != 0; }
    void SetViewFullscreen(bool on);
    uint32_t GetFullscreenMode() const { return m_fullscreenMode; }
    // How a fullscreen stack fits its display (1 to 6); the view follows at once.
    void SetFullscreenMode(uint32_t mode);
    bool IsEffectiveFullscreen() const { return IsViewFullscreen(); }
    bool GetDeferScreenUpdates() const { return m_deferScreenUpdates; }
    void SetDeferScreenUpdates(bool defer) { m_deferScreenUpdates = defer; }
    // The tile cache's settings: present while accelerated rendering or a compositor type is on.
    // Accelerated rendering makes one of 32-pixel tiles and a 32 MiB limit with the software
    // compositor; a compositor type other than 0 one of 32-pixel tiles and a 4 MiB limit.
    bool HasTileCache() const { return m_compositorType != 0; }
    void SetAcceleratedRendering(bool on);
    uint32_t GetCompositorType() const { return m_compositorType; }
    void SetCompositorType(uint32_t type);
    uint32_t GetCompositorCacheLimit() const { return m_compositorCacheLimit; }
    void SetCompositorCacheLimit(uint32_t limit);
    uint32_t GetCompositorTileSize() const { return m_compositorTileSize; }
    void SetCompositorTileSize(uint32_t size);
    // The window's tile cache, made at the first redraw while one is on (none before and after).
    ZRTileCacheRecord* GetTileCache() const { return m_tileCache; }

    // --- Opening and closing the window (objects/stack_window.cpp) ---
    // Opens the stack in a window of the mode (16: its own; a toplevel request becomes mode 2
    // when the stack may not be edited), placed by mode against rect (the stack's own rectangle
    // for documents, the parent's for dialogs, the button's for menus), with the parent window of
    // a sheet or drawer and that one's position and alignment. Sends "preOpenStack", the
    // backgrounds' and card groups' pre-open messages and "preOpenCard", then the same open
    // messages; a handler that goes to another card has the rest go to that card. An open stack in
    // the same mode is only raised; in another mode it closes quietly first. Modal dialogs and
    // sheets return only once they close (the screen's wait runs meanwhile); a dialog still open
    // when the engine aborts is closed with 624 added to the execution errors. False when an open
    // message failed with the card unchanged (the stack stays open) or the dialog was aborted.
    bool OpenWithMode(const ZRRectangle& rect, uint32_t mode, ZRStack* parent, uint32_t position, uint32_t alignment);
    // A stack open in a window closes it: "closeControl" to the card groups, "closeCard", the
    // leaving backgrounds' messages and "closeStack" (their results ignored), then the window is
    // hidden (and destroyed with destroyWindow) and the stack leaves the open stacks. A close asked
    // for during those messages only ends the closing. A stack opened without a window is only
    // counted closed.
    void Close() override;
    // Whether the stack is open in a window.
    bool IsOpenInWindow() const { return m_mode != kZRStackModeClosed && GetOpenCount() > 0; }
    // The window gained the keyboard focus: the stack becomes the focused stack, and its current
    // card is told "resumeStack" when the stack was suspended; a toplevel stack's card joins the
    // recent cards, and under the browse tool the card takes the focus. Ignored unless the stack
    // is open and not closing.
    void FocusIn() override;
    // The window lost the focus: an activated stack's card is told "suspendStack", and unless a
    // handler gave the stack the focus back it stays suspended and its card gives the focus up.
    void FocusOut() override;
    // An open stack is iconified: counted among the iconified stacks, restacked, and its current
    // card told "iconifyStack"; Uniconify undoes it with "uniconifyStack". Each is ignored when
    // the stack already is in that state.
    void Iconify();
    void Uniconify();
    // Asks the screen to raise the stack's window and then to give it the focus, as a click on it
    // would. Nothing without an open window.
    void ActivateWindow();
    // Queues the family's main stack for deletion when it is closed with destroyStack set, none of
    // its substacks is open, and it is not the project's first main stack.
    void ScheduleDestroyIfUnused();
    // Hands the screen the window title, when it changed: the label, else the name, with " *" and
    // the card number for an editable toplevel stack, or the card number in mode 2.
    void UpdateWindowTitle();
    // The deferred update the engine runs between events: the title, when a change marked it,
    // and the window's dirty area, redrawn unless the screen is locked or updates are disabled.
    void ApplyPendingUpdates();

    // --- Redraw (render/stack_redraw.cpp) ---
    // Adds a rectangle of the window (card coordinates) to its dirty area and marks the screen
    // dirty; nothing for a stack that is not open in a window. What the tile cache holds there is
    // stale too.
    void InvalidateRect(const ZRRectangle& rect);
    // The same for a change that the tile cache already knows of (a sprite moved, a layer's own
    // tiles invalidated): only the window is dirty.
    void InvalidateWindowRect(const ZRRectangle& rect);
    // The whole window is dirty and the tile cache starts afresh.
    void RedrawAll();
    // Drops everything the tile cache holds; the next frame renders every tile.
    void FlushTileCache();
    // Records the current card's layers into the tile cache for a window of the size and renders
    // the tiles it lacks; false when the cache cannot serve (none, invalid, too big a window), and
    // the window is then drawn directly.
    bool RenderTileCacheFrame(uint32_t width, uint32_t height);
    // The dirty area (empty when clean).
    const ZRRectangle& GetDirtyRect() const { return m_dirtyRect; }
    // Draws the dirty area of the current card into the window's backing store (the whole card
    // when the store was made anew), through the tile cache when one is on, and leaves the window
    // clean.
    void RedrawWindow();
    // Draws the part dirty of the current card into the context, which maps card coordinates.
    // Engine-made stacks that draw themselves replace it.
    virtual void RenderCard(ZRContext& context, const ZRRectangle& dirty);
    // The title UpdateWindowTitle gives now (a new string in *out); false when memory runs out.
    bool CopyWindowTitle(ZRStringRef* out);

    // --- Keyboard and mouse (objects/stack_events.cpp). An open stack passes events to its current
    // card; a closed or closing one ignores them.
    bool KeyDown(ZRStringRef text, uint32_t key) override;
    bool KeyUp(ZRStringRef text, uint32_t key) override;
    bool MouseMove(int16_t x, int16_t y) override;
    void MouseLeave() override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    // Gives the object (a control of the current card), or nothing, the keyboard focus; only for
    // an open stack.
    void SetFocus(ZRObject* object);
    // The pointer entered the window: the stack shows its cursor, and the current card is told
    // "mouseEnter".
    void SendMouseEnter();
    // A library asks for idle calls: while the stack is open under the browse tool, its "idle" timer
    // calls the callback every idle-rate milliseconds, before the stack's own "idle" handler. Null
    // stops the calls. The window going forgets the callback, which would point into unloaded code.
    void ScheduleExternalIdle(ZRStackExternalIdleCallback callback);
    // A due "idle" with an idle callback runs it as above, the stack's own "idle" with it, and
    // schedules the next unless a handler failed; a due "internal" scrolls a shortened menu one
    // step on; other messages are the object's.
    void Timer(ZRNameRef message, const ZRMessageParameters* parameters) override;
    // Tab and Shift-Tab in an editable stack under the browse tool move the card's focus, and a
    // shortened menu brings the focused item into view.
    bool CanFocusNext(bool fromTop) override;
    bool CanFocusPrevious(bool fromBottom) override;

    // --- Menus taller than their display (objects/stack_events.cpp) ---
    // A menu stack cut to its display (or scrolled) shows part of its items and scrolls them
    // while the pointer rests near its top or bottom edge.
    bool IsShortenedMenu() const;
    // Moves every control by the distance (positive: down) and keeps it as the scroll offset.
    void ScrollMenuBy(int16_t distance, bool redraw);
    // Scrolls the focused item of the current card into view, 16 pixels clear of the edges.
    void ScrollMenuToFocus();
    // The bevelled border and the arrow strips of a shortened menu (with a context), and the
    // dirty area left for the items (always).
    void DrawMenuScrollArrows(ZRContext* context, ZRRectangle& dirty);
    int16_t GetMenuScrollOffset() const { return m_menuScrollOffset; }
    // 0 idle; 3 and 5 towards the top, slowly and fast; 4 and 6 towards the bottom.
    uint8_t GetMenuScrollState() const { return m_menuScrollState; }

    // --- Window ---
    ZRWindowRecord* GetWindow() const { return m_window; }
    // The window's device scale (device pixels per stack pixel), 1 until the window reports another;
    // a change redraws the whole window afresh. A scale that is not a positive number is ignored.
    float GetScaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float scale);
    // The platform moved or resized the window: an open stack takes the window's rectangle as the
    // screen reports it back through its view (a move keeps the stack's width and height), and
    // redraws when it changed; with sendMessages its card is told "moveStack" or "resizeStack".
    void SyncViewWithWindow(bool sendMessages = false);

    // --- View (objects/stack_view.cpp) ---
    // The stack's rectangle is the rectangle it asks for; the view makes the window's from it.
    // SetRequestedRect stores the rectangle, recomputes the view without moving the window onto a
    // display, and answers the window rectangle.
    ZRRectangle SetRequestedRect(const ZRRectangle& rect);
    // Recomputes the window rectangle, the view transform and the visible stack rectangle from the
    // stack's rectangle, scale and fullscreen state; with reposition the window is kept on the
    // display it overlaps most. A changed transform redraws the whole window.
    void UpdateView(bool reposition);
    // The window rectangle made from the stack's rectangle, the rectangle the window occupies, the
    // part of the stack it shows (stack coordinates) and the map from stack to window coordinates.
    const ZRRectangle& GetWindowRect() const { return m_windowRect; }
    const ZRRectangle& GetViewRect() const { return m_viewRect; }
    const ZRRectangle& GetVisibleStackRect() const { return m_visibleStackRect; }
    const ZRGAffineTransform& GetViewTransform() const { return m_viewTransform; }
    // A window move held back while the screen was locked is made now.
    void ApplyPendingWindowRect();
    // Points of the window (local to it) or of the screen, in the stack's coordinates and back.
    ZRPoint WindowToStackPoint(ZRPoint point) const;
    ZRPoint StackToWindowPoint(ZRPoint point) const;
    ZRPoint GlobalToStackPoint(ZRPoint point) const;
    ZRPoint StackToGlobalPoint(ZRPoint point) const;
    // A rectangle of the stack as the bounds of where it lies on the screen.
    ZRRectangle StackToGlobalRect(const ZRRectangle& rect) const;
    // Draws the stack through the view into the window's surface for the device pixels given: the
    // card where the stack shows, opaque black around it when fullscreen.
    void RenderView(ZRGContextRecord* surface, const ZRGIntegerRectangle& device);
    // Gives the stack its window and runs OnWindowAttached; DetachWindow runs OnWindowDetached
    // and forgets the window (the screen owns it).
    void AttachWindow(ZRWindowRecord* window);
    void DetachWindow();
    // The window was made: attachments are told 1, and the externals load (see LoadExternals).
    void OnWindowAttached();
    // The window goes: attachments are told 2 and the externals are unloaded.
    void OnWindowDetached();

    // --- Attachments ---
    // Adds the pair unless present; with a window the callback is called at once with 1. False
    // when memory runs out.
    bool AddAttachment(void* userData, ZRStackAttachmentCallback callback);
    void RemoveAttachment(void* userData, ZRStackAttachmentCallback callback);

    // --- Externals ---
    // The external library names, one per line (borrowed), and new ones (retained).
    ZRStringRef GetExternals() const { return m_externals; }
    void SetExternals(ZRStringRef externals);
    // Set by the stack-file reader on a stack read from a file on disk: only such stacks load
    // their externals. A copy does not inherit it.
    void MarkReadFromDisk() { m_readFromDisk = true; }
    bool IsReadFromDisk() const { return m_readFromDisk; }
    // The loaded externals, or null.
    ZRExternalHandlerList* GetExternalHandlers() const { return m_externalHandlers; }

    // --- Cards ---
    // The head of the card ring in force (while a group is edited, the one-card view), or null.
    ZRCard* GetCards() const { return m_cards; }
    // The current card; null only before the stack has a card.
    ZRCard* GetCurrentCard() const { return m_currentCard; }
    // The current card, giving the stack its first card when it has none; null when memory runs
    // out (out-of-memory pending).
    ZRCard* EnsureCurrentCard();
    // Makes card the current card, without the messages of going to a card.
    void SetCurrentCard(ZRCard* card) { m_currentCard = card; }
    // Goes to the card: on an open stack the old card's card groups get "closeControl", the old
    // card "closeCard", each background it leaves "closeControl" and the card "closeBackground"
    // with its id; then each background entered "preOpenBackground" and "preOpenControl",
    // "preOpenCard", the card groups "preOpenControl"; then the same with "open...". Going to the
    // current card sends nothing. The change stops when a handler fails, leaves another card
    // current or closes the stack. False when a handler failed while the stack stayed open on the
    // card of that step. addToHistory pushes the card onto the recent cards (window modes 1 and
    // 2); rememberDynamicPath makes it the dynamic-path card when the stack uses dynamic paths.
    bool SetCurrentCard(ZRCard* card, bool addToHistory, bool rememberDynamicPath);
    // The same for a caller that goes on whatever the handlers did (creating, deleting, sorting
    // cards): a failed handler's errors go with it.
    void ShowCard(ZRCard* card, bool addToHistory);
    // Goes count cards forward, each card that passes the filters becoming current in turn with
    // its messages. Stops after a circuit in which no card passed, and on the abort key (error
    // 488).
    void StepCards(uint16_t count);
    // Gives a stack without cards its first card, a copy of the template card. False when memory
    // runs out.
    bool EnsureCard();
    // Inserts the card after the current card and goes to it (the only card of an empty stack
    // just becomes current), then sends it "newCard". False when the handlers of those messages
    // deleted the card.
    bool AddCard(ZRCard* card);
    // Appends a card built outside a stack file's records after the last card, without messages;
    // the first one becomes the current card.
    void AppendBuiltCard(ZRCard* card);
    // Takes the card out of the ring. A current card is left for the next card (by going to it,
    // unless the stack is closing); a stack left without cards gets a fresh copy of the template
    // card. The card leaves both card histories.
    void RemoveCard(ZRCard* card);
    // Moves the card to position n (1-based; 1 or less first, past the end last).
    void SetCardNumber(ZRCard* card, uint32_t number);
    // The navigation filters.
    void SetMarkedFilter() { SetState(true, kZRStackStateMarkedFilter); }
    void ClearMarkedFilter() { SetState(false, kZRStackStateMarkedFilter); }
    void SetBackgroundFilter(ZRObject* group) { m_backgroundFilter = group != nullptr ? group->GetId() : 0; }
    void ClearBackgroundFilter() { m_backgroundFilter = 0; }
    uint32_t GetBackgroundFilter() const { return m_backgroundFilter; }
    // Whether card passes the stack's filters.
    bool CardPassesFilter(const ZRCard* card) const;

    // --- Sort (objects/stack_card_sort.cpp) ---
    // Sorts the cards by the key expression, evaluated with each card current in turn (errors not
    // recorded), stably by direction and sort type (the sort command's codes); with markedOnly
    // the unmarked cards take the lowest key. Then the first card is gone to. False without a key.
    bool SortCards(ZRExecContext& ctxt, uint32_t direction, uint32_t type, ZRExpression* key, bool markedOnly);

    // --- Find and mark (objects/stack_card_search.cpp) ---
    // The words find looks for: runs of characters between white space for the normal, word and
    // characters modes; the whole text otherwise, or when it has no such run. False when memory
    // runs out.
    static bool SplitFindString(ZRStringRef text, ZRFindMode mode, std::vector<ZRAutoRef<ZRStringRef>>* words);
    // Whether every word is on the current card: in its fields, or in the field the expression
    // names (which must be a field of the current card); the first word is marked as such.
    bool FindOnCurrentCard(ZRExecContext& ctxt, ZRFindMode mode, const std::vector<ZRAutoRef<ZRStringRef>>& words,
                           ZRChunk* fieldExpression, bool continueFind);
    // The find command: from the current card round the ring, going to the first card with every
    // word; "the result" is empty, or "not found" with the current card unchanged. The same text
    // in the same mode as the stack's last find goes on after the last hit; another starts at the
    // top of the current card.
    void FindText(ZRExecContext& ctxt, ZRFindMode mode, ZRStringRef text, ZRChunk* fieldExpression);
    // Marks (or unmarks) every card on which find succeeds; the current card stays.
    void MarkCardsByFind(ZRExecContext& ctxt, ZRFindMode mode, ZRStringRef text, ZRChunk* fieldExpression, bool mark);
    // Marks (or unmarks) every card, or, with an expression, the cards where it is true (each card
    // current in turn, errors not recorded; a failing evaluation counts as false).
    void MarkCards(ZRExecContext& ctxt, ZRExpression* where, bool mark);

    // A card by selector (ordinal, 27 by id, 28 by number or name); the kind must be the card
    // kind. Cards that fail the filter are never answered. Null when none.
    ZRCard* GetChildCard(uint32_t selector, ZRStringRef text, ZRObjectType kind);
    ZRCard* GetCardById(uint32_t id);
    ZRCard* GetCardByName(ZRStringRef name);
    // A group by selector; the kind must be the group kind.
    ZRControl* GetBackground(uint32_t selector, ZRStringRef text, ZRObjectType kind);
    // An audio (43) or video (44) clip by ordinal, id or number or name.
    ZRObject* GetClip(uint32_t selector, ZRStringRef text, ZRObjectType kind);
    // Counts children of the kind up to and including upTo (all without it); always true.
    bool CountChildren(ZRObjectType kind, ZRObject* upTo, uint32_t* count);
    // Whether the card with cardId holds the group with groupId.
    bool CardContainsGroup(uint32_t cardId, uint32_t groupId);
    // This stack when the kind is the stack kind and name names it (by name or by file name).
    ZRStack* MatchesName(ZRObjectType kind, ZRStringRef name);

    // --- Groups ---
    // Edits the group in place (an open stack only): the stack shows one card holding the
    // group's controls, while the real cards and controls stay where lookups find them. False
    // when memory runs out.
    bool StartEditingGroup(ZRGroup* group);
    // Gives the edited controls back to the group and restores the cards; nothing when no group
    // is edited.
    void StopEditingGroup();
    ZRControl* GetEditedGroup() const { return m_editedGroup; }
    // Takes the group apart: its members take its place in the control ring and go on the
    // current card; a member whose id another control of its kind has gets a new id (reported
    // on the standard error stream). The group is kept in ZRsavedgroups. False, with nothing
    // changed, when the current card does not hold the group.
    bool UngroupObject(ZRGroup* group);

    // --- Controls and clips ---
    ZRControl* GetControls() const { return m_controls; }
    // The real control ring while a group is edited (null otherwise).
    ZRControl* GetSavedControls() const { return m_savedControls; }
    void AddControl(ZRControl* control);
    void RemoveControl(ZRControl* control);
    ZRObject* GetAudioClips() const { return m_audioClips; }
    ZRObject* GetVideoClips() const { return m_videoClips; }
    // Appends the clip, gives it a new id and the stack as parent, and sends "newAudioclip" or
    // "newVideoclip"; removing sends "deleteAudioclip" or "deleteVideoclip" first.
    void AddAudioClip(ZRObject* clip);
    void RemoveAudioClip(ZRObject* clip);
    void AddVideoClip(ZRObject* clip);
    void RemoveVideoClip(ZRObject* clip);

    // --- Substacks and the family ---
    ZRStack* GetSubstacks() const { return m_substacks; }
    // Appends a substack and becomes its parent; RemoveSubstack unlinks it.
    void AddSubstack(ZRStack* substack);
    void RemoveSubstack(ZRStack* substack);
    // True when the stack is in the dispatcher's ring of main stacks.
    bool IsMainStack() const;
    // The main stack of the family: this one, or the stack its parent answers.
    ZRStack* GetMainStack();
    // Calls back with each substack owned by this stack (owner stack), then with the stack and
    // each substack; false as soon as the callback answers false.
    bool ForEachOwnedSubstack(ZRStackCallback callback, void* data);
    bool ForEachInFamily(ZRStackCallback callback, void* data);

    // --- Ids ---
    // Hands out the next id of the stack; once the counter stands at the last id, the lowest id no
    // card, control or clip of the stack holds (the counter then stays).
    uint32_t NewId();
    // Moves the counter up to the highest id a card, control or clip of the stack holds, so that
    // a counter read from a file that lags behind its objects hands out no id twice.
    void RaiseIdCounterToIdsInUse();
    // The id cache: entering, removing, finding (null when none), freeing; the cache itself for
    // inspection (null until the first entry).
    void CacheObjectId(ZRObject* object);
    void UncacheObjectId(ZRObject* object);
    ZRObject* FindCachedObject(uint32_t id);
    // Enters every control of the control ring in the id cache, so that resolving many ids
    // afterwards costs one walk.
    void CacheControls();
    void FreeIdCache();
    ZRObjectIdCache* GetIdCache() const { return m_idCache; }

    // --- Finding stacks and objects ---
    ZRStack* FindSubstackByName(ZRStringRef name);
    ZRStack* FindStackByName(ZRStringRef name);
    ZRStack* FindStackByString(ZRStringRef text);
    ZRStack* FindSubstackById(uint32_t id);
    ZRStack* FindStackById(uint32_t id);
    ZRStack* FindStackInStackFiles(ZRStringRef name);
    ZRStack* FindByWindow(uint32_t windowId);
    ZRCard* FindCardById(uint32_t id);
    ZRCard* FindCardInList(uint32_t id);
    ZRControl* GetObjectById(ZRObjectType kind, uint32_t id, bool descend);
    ZRControl* FindControlByName(ZRObjectType kind, ZRStringRef name);
    ZRObject* FindClipById(ZRObjectType kind, uint32_t id);
    bool FindClipByName(ZRObjectType kind, ZRStringRef name, ZRObject** clip);
    ZRObject* FindObjectInFamilyById(ZRObjectType kind, uint32_t id);
    ZRObject* FindObjectInFamilyByName(ZRObjectType kind, ZRStringRef name);
    ZRObject* GetObjectOfKindById(ZRObjectType kind, uint32_t id);
    // By name: a whole integer is tried as an id first, then this stack, the family, every stack.
    ZRObject* FindObject(ZRObjectType kind, ZRStringRef name);

    // --- Stack files and paths ---
    // The stack files, "name,path" per line (new string); setting them from such text (lines
    // without a path are skipped). False when memory runs out.
    bool GetStackFiles(ZRStringRef* out);
    bool SetStackFiles(ZRStringRef text);
    // The path of the named stack file, relative ones joined to this stack's folder; empty when
    // none. *out is a new string.
    bool ResolveStackFile(ZRStringRef name, ZRStringRef* out);
    // Normalises and stores the file name.
    bool SetFileName(ZRStringRef path);
    // The save command's way in: the current card is told "saveStackRequest", and a handler that
    // keeps it (does not pass it) saves nothing; otherwise the family's main stack is saved to
    // path (its file name when null or empty) in the format (-1 the newest). 0, or 2 with the
    // reason in the result; a kept request answers 0.
    uint32_t SaveStackFile(ZRStringRef path, int32_t format);
    // The path joined to the folder of the stack's file (or its parent's); false (and *out
    // untouched) when it cannot be. ResolveExistingFilePath answers that path only when the file
    // exists, else the path itself; ResolveDotPath joins to the current folder.
    bool ResolveFilePath(ZRStringRef path, ZRStringRef* out);
    bool ResolveExistingFilePath(ZRStringRef path, ZRStringRef* out);
    bool ResolveDotPath(ZRStringRef path, ZRStringRef* out);

    // --- Scripts of script-only stacks ---
    // Makes text the script and compiles it. False when it has no handlers or does not compile,
    // with "<fileName>: Script has no handlers" or "<fileName>: Script parsing error at line L,
    // column C" written to the standard error stream.
    bool CheckLoadedScript(ZRStringRef text, const char* fileName);
    // Sets the script, marks the stack script-only and gives it a first card. False when memory
    // runs out.
    bool SetScriptFromText(ZRStringRef text);
    bool IsScriptOnly() const { return m_scriptOnly; }
    // Set on a stack read while records named behaviors: its behaviors are resolved once every
    // stack of the project is loaded (ZRDispatcher::SetupLoadedStacks).
    bool HasBehaviorsPending() const { return m_behaviorsPending; }
    void SetBehaviorsPending(bool pending) { m_behaviorsPending = pending; }
    void SetScriptOnly(bool scriptOnly) { m_scriptOnly = scriptOnly; }

    // --- Menu buttons, mnemonics and walks over controls (objects/stack_control_calls.cpp) ---
    // The buttons that show this stack as their menu: a button is added at the end, and its
    // first entry removed.
    void RegisterMenuButton(ZRObject* button);
    void UnregisterMenuButton(ZRObject* button);
    // Mnemonic keys of buttons, kept lower-cased: a row is added at the end, a button's first row
    // removed; FindMnemonic answers the button of the first row with the key lower-cased, or null.
    void AddMnemonic(ZRObject* button, uint32_t key);
    void RemoveMnemonic(ZRObject* button);
    ZRObject* FindMnemonic(uint32_t key) const;
    // The same among the buttons that are visible, their groups too, and enabled.
    ZRObject* FindUsableMnemonic(uint32_t key) const;
    // Each control of the current card registers (or withdraws) its accelerator for the stack
    // given: buttons showing this stack as their menu use it for their items.
    void BroadcastToCardControls(ZRStack* stack);
    void BroadcastToCardControls2(ZRStack* stack);
    // The compact command's walk: group editing ends, then every control of the stack and, in
    // turn, of each substack does its compact work.
    void NotifyControlsRecursive();

    // --- Menu stacks (objects/stack_menu.cpp) ---
    // Turns the stack into a menu of fixed size whose one card holds the item controls (which
    // the stack then owns), in order, each given an id. Engine-built menus hear no messages.
    bool SetupAsMenu(const std::vector<ZRControl*>& items, uint16_t width, uint16_t height, bool built);
    bool IsMenuStack() const { return m_menuStack; }
    bool IsBuiltMenu() const { return m_menuStack && m_builtMenu; }
    // The list field that holds a list menu's items on the current card, or null.
    ZRField* GetMenuListField() const;
    // The y an option menu puts at its button's centre: the middle of button item (its number
    // on the card), or the fallback when there is no such button.
    void SetMenuHighlightY(uint32_t item, int16_t fallback);
    int16_t GetMenuHighlightY() const { return m_menuHighlightY; }
    // The item a release in the menu chose (the control under the pointer, else the focused
    // one; never a cascade item): its text and number, *text empty when there is none. The
    // release then goes to the card.
    bool MenuPick(uint16_t button, ZRStringRef* text, uint16_t* item);
    // The item the keyboard chose (the focused control), then the key goes to the card and the
    // card lets the focus go. A stack that is no menu only passes the key on.
    bool MenuKey(ZRStringRef keyText, uint32_t key, ZRStringRef* text, uint16_t* item);
    // The path ("Edit|Copy") of the item of the menu, or of its cascades, whose accelerator is
    // the key with the modifiers held now; empty when none. *disabled tells a disabled item.
    static bool MenuAccelerator(ZRStack* menu, uint32_t key, ZRStringRef* path, bool* disabled);

private:
    struct StackFile {
        ZRStringRef name;
        ZRStringRef path;
    };
    struct Attachment {
        void* userData;
        ZRStackAttachmentCallback callback;
    };
    struct Mnemonic {
        uint32_t key;
        ZRObject* button;
    };

    bool RenameForPaste();
    // Tab's move of the focus on the current card, forwards or back.
    bool MoveFocus(bool forwards, bool fromEnd);
    void MenuScrollStep();
    // Keeps an opened menu on its display, 8 pixels from the edges, shortening one taller than the
    // display and placing a shortened one against its button.
    void KeepMenuOnDisplay(const ZRRectangle& button, uint32_t mode);
    // Gives the window the rectangle the view makes of the stack's; with deferWhenLocked a locked
    // screen holds the move back until the next update.
    void SyncWindowRect(bool deferWhenLocked = false);
    // Gives the current card of an open stack the card rectangle: the stack's size, its height
    // with the scroll of a menu bar shown in the window.
    void SizeCardLayer();
    // Stores the view rectangle and moves an open window there (held back under a locked screen
    // unless forced); nothing when unchanged and not forced.
    void SetViewRect(const ZRRectangle& rect, bool force);
    // The viewport of the display that overlaps rect most, or null.
    const ZRRectangle* FindViewDisplay(const ZRRectangle& rect) const;
    // The window's rectangle on the screen: the view's while open, else where the view would put it.
    ZRRectangle GetWindowOrigin() const;
    // "moveStack" or "resizeStack" to the current card, for a rectangle changed from before.
    void SendMoveResizeMessages(const ZRRectangle& before);
    // NewId past the last id: the lowest id no object of the stack holds.
    uint32_t LowestFreeId();
    // The card ring and control ring the lookups use: the real ones while a group is edited.
    ZRCard* RealCards() const;
    ZRControl* RealControls() const;
    ZRCard* NthPassingCard(uint32_t index) const;
    uint32_t CountPassingCards() const;
    // The cards of the ring from the given one on, by handle: walks that run a script on each
    // card in turn follow this list, as the script may delete any card. LiveCard answers the card
    // while it is still one of this stack's, else null.
    std::vector<ZRObjectHandle> CardHandlesFrom(ZRCard* first) const;
    ZRCard* LiveCard(const ZRObjectHandle& handle) const;
    // After such a walk: the card becomes current again directly; when a script deleted it, the
    // first card becomes current with its messages.
    void RestoreCurrentCard(const ZRObjectHandle& card);
    void NotifyAttachments(ZRStackAttachmentEvent event);
    void LoadExternals();
    void ClearStackFiles();
    void DestroyContents();

    ZRWindowRecord* m_window = nullptr;
    float m_scaleFactor = 1.0f;
    ZRStackExternalIdleCallback m_externalIdle = nullptr;
    ZRCursor* m_cursor = nullptr;  // as last shown over the window
    uint32_t m_windowPosition = 0;
    uint32_t m_windowAlignment = 0;
    // The height a menu stack had before it was first opened and clipped to its display.
    uint16_t m_menuFullHeight = 0;
    int16_t m_menuHighlightY = 0;
    // How far the items of a shortened menu are scrolled (0 or less), and the scrolling under way.
    int16_t m_menuScrollOffset = 0;
    uint8_t m_menuScrollState = 0;
    bool m_menuStack = false;
    bool m_builtMenu = false;
    ZRStack* m_substacks = nullptr;
    ZRCard* m_cards = nullptr;
    ZRCard* m_currentCard = nullptr;
    ZRControl* m_controls = nullptr;
    ZRControl* m_editedGroup = nullptr;
    ZRCard* m_savedCurrentCard = nullptr;
    ZRCard* m_savedCards = nullptr;
    ZRControl* m_savedControls = nullptr;
    ZRObject* m_audioClips = nullptr;
    ZRObject* m_videoClips = nullptr;
    uint32_t m_backgroundFilter = 0;
    ZRStackWindowMode m_mode = kZRStackModeClosed;
    std::vector<Mnemonic> m_mnemonics;
    std::vector<ZRObject*> m_menuButtons;
    ZRStringRef m_label = nullptr;
    uint16_t m_minWidth = 32;
    uint16_t m_minHeight = 32;
    uint16_t m_maxWidth = 65535;
    uint16_t m_maxHeight = 65535;
    uint16_t m_decorations = kZRDecorationsDefault;
    std::vector<StackFile> m_stackFiles;
    ZRStringRef m_externals = nullptr;
    ZRStringRef m_fileName = nullptr;
    ZRObjectHandle m_ownerStack;
    ZRExternalHandlerList* m_externalHandlers = nullptr;
    // What the last find looked for (retained, null before any), and how.
    ZRStringRef m_findText = nullptr;
    ZRFindMode m_findMode{};
    int32_t m_scroll = 0;
    ZRObjectIdCache* m_idCache = nullptr;
    bool m_scriptOnly = false;
    bool m_readFromDisk = false;
    uint8_t m_scriptOnlySettings = 0;
    bool m_behaviorsPending = false;
    uint32_t m_iconId = 0;
    uint32_t m_windowShapeId = 0;
    ZRNameRef m_menubar = nullptr;
    ZRLinkAttributes* m_linkAttributes = nullptr;
    ZRRectangle m_preFullscreenRect = {0, 0, 0, 0};
    std::vector<Attachment> m_attachments;
    uint32_t m_secondFlags = 0;
    uint8_t m_showInvisibles = 0;
    bool m_deferScreenUpdates = false;
    double m_userScale = 1.0;
    ZRStringRef m_documentFileName = nullptr;
    uint32_t m_fullscreenMode = 1;
    ZRRectangle m_windowRect{0, 0, 0, 0};
    ZRRectangle m_viewRect{0, 0, 0, 0};
    ZRRectangle m_visibleStackRect{0, 0, 0, 0};
    ZRGAffineTransform m_viewTransform{1, 0, 0, 1, 0, 0};
    bool m_windowUpdatePending = false;
    uint32_t m_compositorType = 0;
    uint32_t m_compositorCacheLimit = 0;
    uint32_t m_compositorTileSize = 0;
    ZRRectangle m_dirtyRect{0, 0, 0, 0};
    ZRTileCacheRecord* m_tileCache = nullptr;
    // The card whose layer ids the cache holds, and the ids of the card's own layers.
    uint32_t m_layersCardId = 0;
    uint32_t m_foregroundLayerId = 0;
    uint32_t m_backgroundLayerId = 0;
    uint32_t m_windowLayerId = 0;
};

// Whether n is a tile size a compositor can use: a power of two from 16 to 256.
bool ZRStackIsValidTileSize(uint32_t n);

// Whether scripts and the debugger may look into the object (its scripts, handlers and their
// variables): not while its stack is a locked protected stack. An object of no stack is open.
// The stack every new stack copies ("the templateStack"); engine open makes it, and it belongs to
// no ring.
extern ZRStack* ZRtemplatestack;

inline bool ZRObjectContentAccessible(ZRObject* object)
{
    auto* stack = object != nullptr ? dynamic_cast<ZRStack*>(object->GetStack().Get()) : nullptr;
    return stack == nullptr || stack->IsContentAccessible();
}

// The stack's property table.
extern const ZRPropertyTable kZRStackPropertyTable;
