// The base class of every object of the tree: the dispatcher, stacks, cards, clips, styled text and
// every control. It holds what they share (identity, owner, rectangle, flag and state words,
// colours, patterns, text attributes, script, open count, weak handle, deletion pool, native
// layer) and declares the virtual operations the engine calls on any object, each with the
// default a subclass may override. An object is a list node, so its owner keeps it in a ring; it
// always belongs to a deletion pool until it is queued for deletion, and nothing outside its
// owner holds it but through its weak handle.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/string.h"
#include "foundation/types.h"
#include "objects/color.h"
#include "objects/list_node.h"
#include "objects/object_handle.h"
#include "objects/object_type.h"
#include "objects/rectangle.h"

class ZRExecContext;
class ZRObjectVisitor;
struct ZRExecValue;
struct ZRPropertyTable;
enum ZRPropertyCode : uint32_t;
class ZRNativeLayer;
class ZRStack;
class ZRContext;
class ZRMessageParameters;
struct ZRDeletionPool;
class ZRParentScriptUse;
class ZRParameter;
class ZRExecContext;
class ZRScriptHandler;
class ZRScriptHandlerList;
enum ZRExecStatus : uint32_t;
enum ZRScriptHandlerType : uint8_t;
struct ZRImageBitmap;
struct ZRPattern;
struct ZRUndoRecord;
struct ZRObjectPropertySet;
class ZRIOHandle;
class ZRObjectInputStream;
class ZRObjectOutputStream;
enum ZRIOStatus : uint32_t;
struct ZRInterfaceNamedColor;
struct ZRShadowValue;
struct ZRFont;
struct ZRRectangle32;
using ZRTextStyle = uint16_t;

// Persistent flag bits the base class uses (the others belong to the subclasses).
constexpr uint32_t kZRObjectFlagFontInRecord = 0x8;  // a written record carries font information
constexpr uint32_t kZRObjectFlagHasScript = 0x10;
constexpr uint32_t kZRObjectFlagShowBorder = 0x20;
constexpr uint32_t kZRObjectFlagOpaque = 0x40;
constexpr uint32_t kZRObjectFlagShadow = 0x80;
constexpr uint32_t kZRObjectFlagThreeD = 0x100;
constexpr uint32_t kZRObjectFlagTextAlignMask = 0x600;  // 0 left, 0x200 center, 0x400 right, 0x600 justify
constexpr uint32_t kZRObjectFlagVisible = 0x800;
constexpr uint32_t kZRObjectFlagDisabled = 0x1000;
constexpr uint32_t kZRObjectFlagTraversalOn = 0x2000;
constexpr uint32_t kZRObjectFlagLockLocation = 1u << 27;
// A new object is visible, three-D, opaque and shows its border.
constexpr uint32_t kZRObjectFlagsDefault =
    kZRObjectFlagVisible | kZRObjectFlagThreeD | kZRObjectFlagOpaque | kZRObjectFlagShowBorder;

// Run-time state bits the base class uses; never saved.
constexpr uint32_t kZRObjectStateInternal = 0x1;  // engine-made embedded object: receives no messages
constexpr uint32_t kZRObjectStateSelected = 0x8;
constexpr uint32_t kZRObjectStateFocused = 0x10;
constexpr uint32_t kZRObjectStateMenuPress = 0x20;  // a press went into the popup menu it opened
constexpr uint32_t kZRObjectStateHighlighted = 0x40;
constexpr uint32_t kZRObjectStateMouseFocus = 1u << 30;
constexpr uint32_t kZRObjectStateMenuOpen = 1u << 31;

// What the compiled script handles (filled when the script is compiled).
constexpr uint8_t kZRObjectHandlesIdle = 0x01;
constexpr uint8_t kZRObjectHandlesMouseWithin = 0x02;
constexpr uint8_t kZRObjectHandlesMouseStillDown = 0x04;
constexpr uint8_t kZRObjectScriptFailedToCompile = 0x08;
constexpr uint8_t kZRObjectHandlesOpenControl = 0x10;
constexpr uint8_t kZRObjectHandlesPreOpenControl = 0x20;
constexpr uint8_t kZRObjectHandlesResizeControl = 0x40;
constexpr uint8_t kZRObjectHandlesCloseControl = 0x80;

// Extra flag bits.
constexpr uint8_t kZRObjectExtraCantSelect = 0x1;
constexpr uint8_t kZRObjectExtraRecordBit = 0x2;  // travels as record extra bit 0x80; unused by the engine
constexpr uint8_t kZRObjectExtraFocusBorderHidden = 0x4;

// Font flag bits.
constexpr uint8_t kZRObjectFontHasTextFont = 0x1;
constexpr uint8_t kZRObjectFontHasTextStyle = 0x2;
constexpr uint8_t kZRObjectFontHasTextSize = 0x4;
constexpr uint8_t kZRObjectFontAttributesMask = 0x7;
constexpr uint8_t kZRObjectFontUnicode = 0x40;
constexpr uint8_t kZRObjectFontFromUnicodeEntry = 0x80;

// Change flag bits.
constexpr uint8_t kZRObjectChangeWatched = 0x1;
constexpr uint8_t kZRObjectChangeKindsMask = 0x7E;
constexpr uint8_t kZRObjectChangeInIdCache = 0x80;

// Internal flag bits.
constexpr uint8_t kZRObjectInternalProtected = 0x1;  // kept for the protected-stack layer, copied
constexpr uint8_t kZRObjectInternalServesAsBehavior = 0x2;
constexpr uint8_t kZRObjectInternalMessageRunning = 0x4;
// Set by an object whose class answers GetStack itself (a stack): the walk up the owners stops there.
constexpr uint8_t kZRObjectInternalAnswersStack = 0x8;
// Set by the message path once it found the object plain for its walk up the owners (no behavior,
// a compiled or empty script, a class whose part of the path is its script alone); whatever
// changes one of those clears it (ForgetPlainOnPath).
constexpr uint8_t kZRObjectInternalPlainOnPath = 0x10;

// Raised whenever a watched object records a change; whoever reports changes lowers it.
extern bool ZRobjectchangepending;

// Traverse styles.
constexpr uint32_t kZRObjectTraverseChildren = 1;
constexpr uint32_t kZRObjectTraversePostOrder = 2;
// Asks a stack for everything it owns, its substacks included (not only what its cards show).
constexpr uint32_t kZRObjectTraverseOwned = 4;

// Positions for ZRObject::PositionRelativeTo.
enum ZRObjectPlacement : uint32_t {
    kZRObjectPlaceLeftOf = 1,
    kZRObjectPlaceAlignLeft = 2,
    kZRObjectPlaceCenterHorizontally = 3,
    kZRObjectPlaceAlignRight = 4,
    kZRObjectPlaceRightOf = 5,
    kZRObjectPlaceAbove = 6,
    kZRObjectPlaceAlignTop = 7,
    kZRObjectPlaceCenterVertically = 8,
    kZRObjectPlaceAlignBottom = 9,
    kZRObjectPlaceBelow = 10,
};

// The tool in which native views show (run mode).
constexpr uint32_t kZRToolBrowse = 1;

// The unbounded rectangle: no clip.
constexpr ZRRectangle kZRRectangleUnbounded = {-32768, -32768, 65535, 65535};

// Execution error raised when an object cannot be deleted.
constexpr uint16_t kZRErrorObjectCannotBeDeleted = 347;

// The name kind, beside the name and id property codes, of a long name that names stacks by their
// name even when they have a file (script-object descriptions).
constexpr uint32_t kZRObjectNameLongByStackName = 743;

// How the pixels of an object are known (GetShape).
enum ZRObjectShapeKind : uint32_t {
    kZRObjectShapeNone = 0,
    kZRObjectShapeOpaqueRect = 1,  // stacks and cards
    kZRObjectShapeMask = 2,        // images, and buttons that show an icon
    kZRObjectShapeDrawn = 3,       // only drawing the object tells
};

struct ZRObjectShape {
    ZRObjectShapeKind kind;
    ZRRectangle rect;
    const ZRImageBitmap* mask;  // kZRObjectShapeMask only
    float scale;
    ZRPoint origin;
};

class ZRObject : public ZRListNode {
public:
    // A closed object with id 0, no owner and the default record; it joins the current deletion
    // pool (the pools must be initialised).
    ZRObject();
    // A copy for duplicating, pasting or making from a template: id 0, the source's record without
    // its run-time parts (handlers running, open count, selection, native layer), owned by the
    // source's owner while that exists, else by the default stack; a fresh handle and the current
    // pool.
    ZRObject(const ZRObject& source);
    ZRObject& operator=(const ZRObject&) = delete;
    friend class ZRObjectIdCache;  // keeps the count of its uncounted entries
    // Closes the object as often as it was opened, releases the record, clears its handle (every
    // weak reference then reads null) and drops its pool reference.
    ~ZRObject() override;

    // --- Virtual operations, with the base defaults ---

    // The type code; the base answers kZRObjectTypeNone.
    virtual ZRObjectType GetType() const;
    // The kind's word ("stack", "button"); the base answers "control".
    virtual const char* GetTypeName() const;
    // Walks this object (and with kZRObjectTraverseChildren its children, through their own
    // Traverse), visiting the object before its children, or after them with
    // kZRObjectTraversePostOrder. False as soon as a visit answers false.
    virtual bool Traverse(uint32_t style, uint32_t part, ZRObjectVisitor& visitor);
    // Offers the object to the visitor operation of its kind.
    virtual bool Visit(uint32_t part, ZRObjectVisitor& visitor) = 0;
    // Traverses each child; the base has none and answers true.
    virtual bool VisitChildren(uint32_t style, uint32_t part, ZRObjectVisitor& visitor);
    // Counts one more opener; the first one assigns an id (from the stack, when the object has an
    // owner and id 0), acquires the cached patterns and attaches the native layer. Returns the new
    // count.
    virtual uint32_t Open();
    // Counts one opener less (nothing when closed); the last one detaches the native layer, closes
    // an open popup menu, releases the cached patterns, leaves the selection and any running
    // drag-and-drop.
    virtual void Close();
    // The object gained or lost the keyboard focus; the base does nothing.
    virtual void FocusIn();
    virtual void FocusOut();
    // Whether tabbing may move the focus to the object: traversalOn, not focused, visible (or
    // invisible objects shown) and enabled.
    virtual bool CanFocusNext(bool fromTop);
    virtual bool CanFocusPrevious(bool fromBottom);
    // Key presses and releases, with the typed text and the engine key code; true when handled.
    // The base handles a key only for a popup menu it has open, and answers false otherwise.
    virtual bool KeyDown(ZRStringRef text, uint32_t key);
    virtual bool KeyUp(ZRStringRef text, uint32_t key);
    // The mouse moved to x, y in the stack's coordinates; the base takes it only for an open popup
    // menu, so it answers false otherwise.
    virtual bool MouseMove(int16_t x, int16_t y);
    // Makes target the object that holds the mouse; the base passes the request to its owner.
    virtual void SetMouseTarget(ZRObject* target);
    // The pointer left the object; the base does nothing.
    virtual void MouseLeave();
    // A drag starts from the object; the base does nothing.
    virtual void StartDrag();
    // Button presses and releases (button 1 is the first); true when handled. The base handles
    // them only for an open popup menu, so it answers false otherwise, and false for double clicks.
    virtual bool MouseDown(uint16_t button);
    virtual bool MouseUp(uint16_t button, bool release);
    virtual bool MouseDoubleDown(uint16_t button);
    virtual bool MouseDoubleUp(uint16_t button);
    // A timed message for the object is due; the parameters are borrowed from the run loop. The
    // base sends it (an "idle" only while the object is open, handles it and is in browse mode,
    // and then schedules the next one); a message nobody handles or passes runs as a command,
    // its first parameter quoted as a literal. Errors are reported.
    virtual void Timer(ZRNameRef message, const ZRMessageParameters* parameters);
    // The width of the focus border drawn around the object; the base has none.
    virtual uint16_t GetFocusBorderWidth() const;
    // Stores the rectangle.
    virtual void SetRect(const ZRRectangle& rect);
    // Set and clear the selected state.
    virtual void Select();
    virtual void Deselect();
    // Asked before the object is deleted (subclasses leave their owner here); the flag asks to
    // honour cantDelete. The base agrees.
    virtual bool Delete(bool enforceCantDelete);
    // The object was pasted; the base does nothing.
    virtual void Paste();
    // Applies an undo record, and releases what one holds when it is discarded; the base does
    // nothing with either.
    virtual void Undo(ZRUndoRecord* record);
    virtual void FreeUndo(ZRUndoRecord* record);
    // Makes the object unreachable before it is queued for deletion: it leaves the id cache, its
    // timed messages are cancelled, it stops being a front or back script, its breakpoints go,
    // and its handle is cleared so that every weak reference reads null.
    virtual void RemoveReferences();
    // The object's stack: the owner's stack, walking up; an object without a live owner answers
    // the default stack. A class that answers otherwise sets kZRObjectInternalAnswersStack on its
    // objects, since the walk asks only the owners that have it.
    virtual ZRObjectHandle GetStack();
    // Closes the popup menu the object has open (kZRObjectStateMenuOpen): the pointer is let go
    // and, for the menu stack the object tracks, the stack closes; with first, a menu stack that
    // no press inside reached runs its focus-out handling first.
    virtual void CloseMenu(bool first, bool redraw);

    // --- Popup menus (objects/object_popup_menu.cpp) ---
    // Starts tracking a stack, opened by the caller as a menu, as the object's popup menu: the
    // object takes the pointer and the keys until the menu closes. False when another object's
    // menu is being tracked.
    bool OpenPopupMenu(ZRStack* menu);
    // Whether the object tracks a menu stack opened by OpenPopupMenu (which may have closed since).
    bool IsTrackingPopupMenu() const;
    // A key that nothing else used, while the object tracks a menu: Escape closes it; Space,
    // Return and Enter close it and hand the key to the menu, and an item's mnemonic clicks that
    // item; both then send "mouseUp" 1 to the object. False for other keys.
    bool TrackPopupMenuKey(ZRStringRef text, uint32_t key);
    // Re-lays out after a font or theme change; the base does nothing.
    virtual void Relayout();
    // Forwarded to the native layer, when the object has one.
    virtual void LayerToolChanged();
    virtual void LayerOrderChanged();
    virtual void LayerVisibilityChanged();
    virtual void LayerGeometryChanged();
    virtual void LayerViewportChanged(const ZRRectangle& viewport);
    virtual void LayerSyncGeometry();
    virtual void LayerOpen();
    virtual void LayerClose();
    virtual void LayerAttach();
    virtual void LayerDetach();
    // How the object's pixels are known; the base gives kZRObjectShapeDrawn with its rectangle and
    // answers true. ReleaseShape frees what a shape holds (nothing for the base).
    virtual bool GetShape(ZRObjectShape* shape);
    virtual void ReleaseShape(ZRObjectShape& shape);
    // The rectangle, grown on every side by the focus-border width when asked.
    virtual ZRRectangle GetRectWithFocusBorder(bool includeFocusBorder);
    // Child list changes of cards and groups; the base has no children and does nothing.
    virtual void RelayerChild(ZRObject* control, ZRObject* before);
    virtual void RemoveChild(ZRObject* control);
    virtual void InsertChild(ZRObject* control, ZRObject* before);
    // The rectangle a native layer is given for a rectangle of the object; the base leaves it.
    virtual ZRRectangle ToLayerRect(const ZRRectangle& rect);
    // With false, queues the object for deletion; with true the base does nothing (cards and
    // groups pass the request on to their children).
    virtual void DetachPool(bool children);
    // Whether the object may be deleted now: it has a live owner, runs no handler and is not the
    // menu owner or the opener of the popup menu. Otherwise error 347 is added to the execution
    // errors and the answer is false.
    virtual bool CanDelete();
    // Adds error 347 to the execution errors, naming the object by its long name.
    void ReportCannotDelete();
    // An image the object may use changed or was deleted; true when the object was affected. The
    // base uses none.
    virtual bool ImageChanged(ZRObject* image, bool deleted);
    // Colours the object's record carries in place of the object's own (an image's legacy
    // palette), or null for the object's own. While given, the record is written with these colours
    // (no names, no patterns) and read into them in full, the object's slots untouched.
    virtual std::vector<ZRColor>* GetRecordColorTable() { return nullptr; }
    // The oldest stack-file version that can hold the object.
    virtual uint32_t GetMinimumFileVersion() const;
    // What naming asks of a stack: the file it was read from or saved to (borrowed; null or empty
    // when none) and whether it uses HyperCard addressing. The base, not being a stack, answers
    // null and false.
    virtual ZRStringRef GetFileName() const;
    virtual bool UsesHcAddressing() const;

    // --- Names ---

    // The object's name or id as text, of a name kind: a name or id property code (name 217 to
    // long id 224) or kZRObjectNameLongByStackName. The part is handed unchanged to the owners
    // that long forms name. *out is a new string. False for any other kind (nothing pending) or
    // when memory runs out (out-of-memory pending).
    bool GetNameProperty(uint32_t kind, uint32_t part, ZRStringRef* out);
    bool GetName(uint32_t kind, ZRStringRef* out) { return GetNameProperty(kind, 0, out); }
    // The long id, as listings and error hints name the object. False with an error pending.
    bool CopyLongId(ZRStringRef* out);

    // --- The message path (bodies in engine/exec/) ---

    // Sends a message along the path: front scripts, the object with its behaviors, its owners.
    // changeDefault makes the object's stack the default stack and the object the target for the
    // duration; sent says a script sent it; force delivers even to a disabled object in browse
    // mode. 10 when messages are locked, the run exits to top, the object is internal or has no
    // owner. An error that reaches here is reported (headless: one line on the standard error
    // stream) unless errors are suppressed or a try runs; the status stays 0.
    ZRExecStatus SendMessage(ZRNameRef message, ZRParameter* parameters, bool changeDefault, bool sent, bool force);
    ZRExecStatus SendMessage(ZRNameRef message, ZRParameter* parameters = nullptr)
    {
        return SendMessage(message, parameters, true, false, false);
    }
    // SendMessage with one number, or with the two coordinates of a point, as parameters.
    ZRExecStatus SendNumberMessage(ZRNameRef message, double number);
    ZRExecStatus SendPointMessage(ZRNameRef message, int16_t x, int16_t y);
    // SendMessage for a message the engine sends whose failure the caller does not pass on: a
    // failed handler's errors (reported already, or left for nobody inside a try) go with it.
    ZRExecStatus SendNotice(ZRNameRef message, ZRParameter* parameters = nullptr, bool changeDefault = true);
    // Sends the message without parameters only when the object or its behaviors have handlers
    // for the handler-flag bits of mask (compiling scripts on the way); 1 otherwise.
    ZRExecStatus SendMessageIfHandled(uint8_t mask, ZRNameRef message);
    // The object's part of the path: its own script and behaviors, then (with a sender) its
    // owner's when it passes or does not handle the message. On error the object becomes the
    // error object unless a living one is recorded.
    virtual ZRExecStatus HandleMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters,
                                       ZRObject* sender);
    // Whether the object's part of the path is its script alone, so that a handler found in its
    // script may be run without HandleMessage, and an object with nothing to run is passed by
    // without it. A class whose HandleMessage offers messages to more answers false.
    virtual bool HandlesOnlyByScript() const { return true; }
    // HandleMessage (with a sender when passing), for a public handler of the object's own
    // compiled script that the caller found: valid only while the object has no behavior and
    // HandlesOnlyByScript() holds.
    ZRExecStatus HandleWithOwnHandler(ZRScriptHandler* handler, ZRScriptHandlerType kind, ZRNameRef message,
                                      ZRParameter* parameters, bool passing);
    // HandleMessage's last step, after the object's own part gave status: with a sender, the
    // owner's part when the object passes or does not handle the message; an error makes the
    // object the error object unless a living one is recorded.
    ZRExecStatus PassToOwner(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters, bool passing,
                             ZRExecStatus status);
    // The object's handlers: its behaviors' "before" handlers, its own, its behaviors', their
    // "after" handlers.
    ZRExecStatus HandleOwnScript(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters);
    // Offers the message to the behavior chain; 10 when no handler ran.
    ZRExecStatus RunBehaviors(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters);
    // Runs one of the object's own handlers, or a behavior's handler for the object, behind the
    // recursion guard; a failure adds 353 naming the object (728 with an extension handler's
    // reference number).
    ZRExecStatus ExecuteHandlerOfKind(ZRScriptHandler* handler, ZRParameter* parameters);
    ZRExecStatus ExecuteHandler(ZRScriptHandler* handler, ZRParameter* parameters, ZRParentScriptUse* use);
    // Delivers a message from module or plug-in code: front scripts, then the object's path.
    ZRExecStatus DispatchMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters);
    // True when the object or its behavior chain has a non-private message handler, or a "before"
    // or "after" handler, of that name.
    bool HandlesMessage(ZRNameRef message);
    // The object's own handler of the kind and name (compiling the script first); null when absent
    // or when the script does not compile.
    ZRScriptHandler* FindHandler(ZRScriptHandlerType kind, ZRNameRef name);
    // Hands the pending parse and execution errors to "errorDialog" (posted), then clears them.
    void ReportScriptError();
    // True when the object has no behavior or it is resolved; otherwise the entry is resolved by
    // name, or marked unresolved when nothing is found.
    virtual bool ResolveBehavior();
    // Gives the object the behavior (id, stack name). False with out-of-memory pending.
    bool SetBehavior(uint32_t id, ZRNameRef stackName);

    // --- Compiled script (bodies in engine/exec/) ---

    // Compiles the script when it has no handler list yet (or when forced) and recomputes the
    // handler flags. A script that does not compile leaves no list and the failed-to-compile
    // flag, and without force fails at once until the script changes; with report, its errors
    // go to the object with "scriptParsingError".
    bool ParseScript(bool report, bool force);
    // The compiled handlers, or null (borrowed).
    ZRScriptHandlerList* GetHandlerList() const { return m_handlerList; }
    // True for an object with the shared empty text (every new object's), nothing compiled and no
    // behavior, as most owners on a message path are: a message passes it by.
    bool HasNothingToRun() const
    {
        return m_handlerList == nullptr && m_script == kZREmptyString && m_parentScript == nullptr;
    }
    // Whether the object's part of a message's path is its public handler alone: no behavior,
    // nothing of its own beyond a compiled or empty script, a class that handles by script alone.
    // The answer is noted on the object (kZRObjectInternalPlainOnPath) until one of those changes.
    bool IsPlainOnPath()
    {
        if ((m_internalFlags & kZRObjectInternalPlainOnPath) != 0) [[likely]]
            return true;
        if (m_parentScript != nullptr || (m_handlerList == nullptr && !HasNothingToRun()) || !HandlesOnlyByScript())
            return false;
        m_internalFlags |= kZRObjectInternalPlainOnPath;
        return true;
    }
    // Drops the message path's note that the object is plain (kZRObjectInternalPlainOnPath), and
    // counts a change of the paths (GetPathEpoch). The object's own setters of its script, handler
    // list and behavior call it, and so does a class when what HandlesOnlyByScript answers changes.
    void ForgetPlainOnPath()
    {
        m_internalFlags &= uint8_t(~kZRObjectInternalPlainOnPath);
        ++s_pathChanges;
    }
    // Dates what was found on message paths and owner chains: it moves whenever an object changes
    // owner or answering kind (SetParent, SetInternalFlags), script, handler list or behavior
    // (ForgetPlainOnPath), when a handler list's handlers change (NotePathChange) and when an
    // object goes (the handles' invalidation count). Nothing found before then can have changed
    // while it stays.
    static uint64_t GetPathEpoch() { return s_pathChanges + ZRObjectHandle::GetInvalidationCount(); }
    static void NotePathChange() { ++s_pathChanges; }
    // Installs compiled handlers (the object owns them) in place of any held, with the handler
    // flags they give; null drops them.
    void SetHandlerList(ZRScriptHandlerList* list);
    // Runs text as the body of a handler of the object; 1, or 0 when it does not compile or fails.
    // With clearErrors the execution errors of a failure are dropped.
    ZRExecStatus Do(ZRStringRef text, ZRParameter* parameters, bool clearErrors);
    // The value of text read as one expression by a handler of the object, run in ctxt (whose
    // handler and handler list are put back afterwards). *out holds a new reference: the value, or
    // "Error parsing expression\n" when the text does not compile or fails (false, and the
    // context's status 0).
    bool EvalText(ZRExecContext& ctxt, ZRStringRef text, ZRValueRef* out);

    // --- Behavior ---

    // The object's use of its behavior, or null when it has none (borrowed; the object owns it).
    ZRParentScriptUse* GetParentScript() const { return m_parentScript; }
    // Gives the object a behavior use (null for none); the one held before is released.
    void SetParentScript(ZRParentScriptUse* use);

    // --- Images the object's icons and patterns name (objects/object_image_lookup.cpp) ---

    // The image of that id or name as the object sees it: the stacks of the behavior chains of
    // the object and of each owner up to its stack first, then its own stack. Null when none.
    ZRObject* ResolveImageById(uint32_t id);
    ZRObject* ResolveImageByName(ZRStringRef name);

    // Asks for the script to be opened for editing: "editScript" goes to the current card of the
    // object's stack with the long id, and the position (may be null) as a second parameter.
    // The message's status (error when its handler failed).
    ZRExecStatus EditScript(ZRStringRef position);

    // --- Custom property sets (objects/object_property_sets.cpp) ---

    // The set list; its first set is the current one (null when the object has none).
    ZRObjectPropertySet* GetPropertySets() const { return m_propertySets; }
    // The first set's name, or the empty name without sets (borrowed).
    ZRNameRef GetCurrentPropertySetName() const;
    // The set named name (caselessly), or with emptyIsCurrent and the empty name the first set;
    // false when there is none.
    bool FindPropertySet(ZRNameRef name, bool emptyIsCurrent, ZRObjectPropertySet** out) const;
    // As FindPropertySet, first making the default set when the list is empty and making a missing
    // named set right after the first one. False only with out-of-memory pending.
    bool EnsurePropertySet(ZRNameRef name, bool emptyIsCurrent, ZRObjectPropertySet** out);
    // Makes the set of that name current: moved to the front when it exists, else made there
    // (the default set is made first when the object has none). False with out-of-memory pending.
    bool SetCurrentPropertySet(ZRNameRef name);
    // Rebuilds the list from names in order, keeping the sets named and their values, making the
    // missing ones empty; the default set stays (or is made, unless names is empty) at the front
    // and every other set is deleted. False with out-of-memory pending (the list then unchanged).
    bool SetPropertySetNames(uint32_t count, const ZRNameRef* names);
    // Replaces the object's sets by a deep copy of source's (mutable copies of the arrays). False
    // with out-of-memory pending; the object then has no sets.
    bool CopyPropertySetsFrom(const ZRObject& source);
    // Releases every set.
    void FreePropertySets();
    // Whether a set's array holds an array.
    bool HasNestedPropertyArrays() const;
    // The bytes of the nested-array part of the legacy extended block, without its final 0 word.
    uint32_t MeasureNestedPropertySets() const;
    // The set records that close an object record: from version 7000 every set as tag 24, its
    // name and its array as a tagged value; below, every named set with the legacy encoding.
    ZRIOStatus SaveCustomPropertySets(ZRIOHandle* handle, uint32_t version);
    ZRIOStatus LoadCustomPropertySets(ZRIOHandle* handle, uint32_t version);
    // The default set inside the common record, below version 7000.
    ZRIOStatus SaveDefaultPropertySetLegacy(ZRIOHandle* handle);
    ZRIOStatus LoadDefaultPropertySetLegacy(ZRIOHandle* handle);
    // The nested arrays the legacy encoding cannot hold, in the extended block below 7000.
    ZRIOStatus SaveNestedPropertySets(ZRObjectOutputStream& stream);
    ZRIOStatus LoadNestedPropertySets(ZRObjectInputStream& stream);

    // --- Stack-file records (objects/object_record.cpp) ---

    // Writes the common record for the version (a non-zero part writes id 0); forceExtended asks
    // for an extended block from version 2700. The first failing primitive's status is answered.
    virtual ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version);
    // Reads the common record. Subclasses read their own fields after it.
    virtual ZRIOStatus Load(ZRIOHandle* handle, uint32_t version);
    // The object's part of the extended block: the base writes its flagged parts (behavior, font
    // flags, theme, nested property arrays below 7000) behind one record header, or nothing.
    virtual ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version);
    // Reads what SaveExtended wrote, given the bytes of the block left; length 0 reads nothing.
    virtual ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length);
    // For classes with no extended data of their own: an empty header, then the base data.
    ZRIOStatus SaveExtendedDefault(ZRObjectOutputStream& stream, uint32_t part, uint32_t version);
    ZRIOStatus LoadExtendedDefault(ZRObjectInputStream& stream, uint32_t version, uint32_t length);
    // Whether a subclass has extended data that needs the block (control effects, layers).
    virtual bool NeedsExtendedRecord() const;
    // The parts of the base extended data that controls add (bitmap effects 0x4, layer mode 0x8),
    // which sit between the behavior and the font flags. An object that has none skips them when
    // a file carries them.
    virtual uint32_t GetExtendedControlParts() const { return 0; }
    virtual ZRIOStatus SaveExtendedControlParts(ZRObjectOutputStream& stream, uint32_t parts) const;
    virtual ZRIOStatus LoadExtendedControlParts(ZRObjectInputStream& stream, uint32_t parts);
    // The lowest stack-file version that can hold the object and everything below it.
    uint32_t ComputeFileVersion();
    // The font index a loaded stack's record carried, applied once its font table is read.
    uint16_t GetRecordFontIndex() const { return m_recordFontIndex; }
    // Clears the record's font mark and takes, from the font table's entry at index, the text
    // attributes the record said the object sets; a unicode entry marks the unicode encoding.
    void ApplyRecordFontIndex(uint16_t index);
    // Whether the object records font information: an own text attribute or text height, the
    // unicode encoding, or an encoding other than its parent's.
    bool HasOwnFontAttributes() const;
    // The effective text font, size and style: each from the nearest object up the chain that
    // sets it, else the defaults ("Helvetica", 14, 0). Answers the font-flag bits the chain sets.
    uint8_t GetFontAttributes(ZRNameRef* outName, uint16_t* outSize, uint16_t* outStyle) const;
    // A reference to the font of the effective text font, size and style, resolved for the
    // occasion (objects hold no font of their own yet); the caller releases it. False with
    // out-of-memory pending.
    bool CopyFont(ZRFont** out) const;
    // The box of the text in the object's font relative to the start of its baseline: left 0,
    // top -ascent, the width rounded down (0 for the empty text), height ascent + descent. With
    // unicode the text's native characters are the bytes of UTF-16 in host order. False with
    // out-of-memory pending.
    bool MeasureText(ZRStringRef text, bool unicode, ZRRectangle32* out) const;

    // --- Properties (objects/object_properties.cpp) ---

    // The class's property table, chained to its base class's; the base answers the object table.
    virtual const ZRPropertyTable* GetPropertyTable() const;
    // Reads the property with code (its effective form when asked; keyed by key unless that is
    // null or empty) as seen on the part into out, which must hold nothing owned and then holds
    // a value the caller releases. Without a row or getter, error 348 is recorded at line 0,
    // column 0 and the context's status is left alone; false then, and when the getter fails.
    virtual bool GetProperty(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, ZRNameRef key,
                             bool effective, ZRExecValue& out);
    // Writes value (consumed on every path) to the property; as GetProperty, with error 361.
    virtual bool SetProperty(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, ZRNameRef key,
                             bool effective, ZRExecValue& value);

    // --- Property bodies (objects/object_property_*.cpp) ---
    // The operations the rows of the object table call. Each gets the context and the part (card)
    // id the script named and reports failure only through the context (status 0, or a script
    // error thrown). The setters a kind may replace are virtual; the record stores of the same
    // fields (SetId, SetTextFont ...) are the plain functions further down, without messages or
    // redraws.

    // Recomputes the object's fonts after a text attribute or theme change; true when they
    // changed (always with force). Without a font cache the fonts never change.
    virtual bool RecomputeFonts(bool force);
    // Reads or writes a custom property of a set (the empty name: the default set) through the
    // getProp and setProp messages. Reading a missing set or key gives empty. False when a
    // handler failed (its error recorded), or when memory ran out. value is consumed.
    virtual bool GetCustomProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRExecValue& out);
    virtual bool SetCustomProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRExecValue& value);
    // Offers getProp or setProp for the property to the front scripts and the object's path:
    // named after the set, keyed by the property (named after the property, keyed by the empty
    // name, for the default set). 10 while messages are locked or when a handler of this object
    // of that name is running (it reads its own property); for getProp with 1, *out holds a copy
    // of the result.
    ZRExecStatus SendGetPropMessage(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRValueRef* out);
    ZRExecStatus SendSetPropMessage(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRValueRef value);

    virtual void SetIdProperty(ZRExecContext& context, uint32_t partId, uint32_t id);
    virtual void SetNameProperty(ZRExecContext& context, uint32_t partId, ZRStringRef name);
    // Pixels, colours and patterns of one slot (0 fore to 7 focus). A pixel or pattern of null
    // leaves the slot (a pattern of null or 0 removes it).
    virtual void SetPixelSlotProperty(ZRExecContext& context, uint32_t partId, uint32_t slot, const uint32_t* pixel);
    virtual void SetColorSlotProperty(ZRExecContext& context, uint32_t partId, uint32_t slot,
                                      const ZRInterfaceNamedColor& color);
    virtual void SetPatternSlotProperty(ZRExecContext& context, uint32_t partId, uint32_t slot,
                                        const uint32_t* pattern);
    virtual void SetTextHeightProperty(ZRExecContext& context, uint32_t partId, const uint32_t* height);
    virtual void SetTextFontProperty(ZRExecContext& context, uint32_t partId, ZRStringRef font);
    virtual void SetTextSizeProperty(ZRExecContext& context, uint32_t partId, const uint32_t* size);
    virtual void SetTextStyleProperty(ZRExecContext& context, uint32_t partId, ZRTextStyle style);
    virtual void SetShowBorderProperty(ZRExecContext& context, uint32_t partId, bool on);
    virtual void SetShowFocusBorderProperty(ZRExecContext& context, uint32_t partId, bool on);
    virtual void SetBorderWidthProperty(ZRExecContext& context, uint32_t partId, uint32_t width);
    virtual void SetOpaqueProperty(ZRExecContext& context, uint32_t partId, bool on);
    virtual void SetShadowProperty(ZRExecContext& context, uint32_t partId, const ZRShadowValue& shadow);
    virtual void SetThreeDProperty(ZRExecContext& context, uint32_t partId, bool on);
    virtual void SetVisibleProperty(ZRExecContext& context, uint32_t partId, bool on);
    virtual void SetInvisibleProperty(ZRExecContext& context, uint32_t partId, bool on);
    virtual void SetEnabledProperty(ZRExecContext& context, uint32_t partId, bool on);
    virtual void SetDisabledProperty(ZRExecContext& context, uint32_t partId, bool on);
    virtual void SetInkProperty(ZRExecContext& context, uint32_t partId, uint32_t ink);
    virtual void SetCantSelectProperty(ZRExecContext& context, uint32_t partId, bool on);
    virtual void SetBlendLevelProperty(ZRExecContext& context, uint32_t partId, uint32_t level);
    // Width and height keep the centre unless lockLocation is set; sizes below 2 give 1.
    virtual void SetWidthProperty(ZRExecContext& context, uint32_t partId, bool effective, uint32_t width);
    virtual void SetHeightProperty(ZRExecContext& context, uint32_t partId, bool effective, uint32_t height);
    virtual void SetRectangleProperty(ZRExecContext& context, uint32_t partId, bool effective, const ZRRectangle& rect);
    virtual void SetThemeProperty(ZRExecContext& context, uint32_t partId, uint32_t theme);

    // The rectangle the object covers with its decorations; the base has none, so it is the
    // rectangle itself.
    virtual ZRRectangle GetEffectiveRect() const;
    // Applies a rectangle (effective: one of GetEffectiveRect's kind): stacks and cards take it as
    // their geometry, controls too and then let an owning group recompute its bounds. Nothing when
    // it is the current one.
    void SetRectangleCore(bool effective, const ZRRectangle& rect);
    // After the object moved, hid or showed under a pointer that did not move: when the pointer
    // is over it now, or it was the control that had the pointer, its card hears a move to the
    // pointer's place, so "mouseLeave" and "mouseEnter" follow at once. With dropFocus a focused
    // object's card takes the focus away; with resizeGroup an owning group recomputes its bounds.
    void RefreshMouseFocus(bool dropFocus, bool resizeGroup);
    // Theme class (operation 120: the class's default when none is set), theme part (121, 0 in
    // the base) and theme state bits (122: 1 disabled, 4 mouse inside, 8 the control under the
    // mouse, 0x200 the stack has the focus, bit 31 legacy theme).
    virtual uint32_t GetThemeControlType() const;
    virtual uint32_t GetThemePart() const;
    virtual uint32_t GetThemeState();
    // The own theme, else the first one up the owners, else "native" (1).
    uint32_t GetEffectiveTheme() const;
    // Asks for a redraw of the whole effective rectangle when the object is an open control, of
    // the whole window for its stack or the card the stack shows.
    void Redraw();

    // --- Drawing helpers (objects/object_drawing.cpp) ---
    // Selects the effective colour of an index (slots 0-7 and the derived 8-14) into the context
    // as its foreground with a solid fill; inverted swaps background for hilite and top for
    // bottom. A pattern selects the tiled fill style with the pattern's origin; nothing at all,
    // fill style 2.
    void SetForeground(ZRContext& context, uint32_t index, bool inverted, bool ownerRule) const;
    // A plain border of the width in the border colour, stroked inside the rectangle; the
    // context's line attributes and mitre limit are put back afterwards. Nothing for width 0.
    void DrawBorder(ZRContext& context, const ZRRectangle& rect, uint16_t width) const;
    // A bevelled border: state 1 raised, 2 pressed, 3 pressed and raised; the width is limited to
    // half the height. Drawn only under the looks that bevel (1, 2, 4 and 5).
    void Draw3DBorder(ZRContext& context, const ZRRectangle& rect, uint32_t state, uint16_t width) const;
    // Marks a rectangle of the object's stack window dirty (stack coordinates).
    void LayerDirtyStackRect(const ZRRectangle& rect);
    // The object drawn offscreen into a new bitmap (unpremultiplied colours are the caller's to
    // make): a card its whole rectangle, a control its rectangle with the focus border, within
    // area when one is given, at size when one is given. Null for a stack, an empty area, or
    // when memory runs out (out-of-memory pending then).
    ZRImageBitmap* RenderSnapshot(const ZRRectangle* area, const ZRPoint* size, double scale, bool withEffects);
    // The object's own drawing over area (stack coordinates) in a new bitmap of that size, whose
    // alpha tells which pixels the object covers. Null for an empty area, or with out-of-memory
    // pending.
    ZRImageBitmap* RenderShapeMask(const ZRRectangle& area);
    // Whether this object and other meet: their rectangles, taken to the screen through their
    // stacks, overlap, and (for a threshold above 0) some pixel of the overlap has an alpha at or
    // above the threshold in both. Stacks and cards cover their rectangles; every other object is
    // drawn to tell. A threshold of 256 or more never meets. False with out-of-memory pending.
    bool IntersectsObject(ZRObject* other, uint32_t threshold, bool* outMeets);

    // The colour of a colour slot as a property reads it: the own colour (and its name); empty
    // unless effective; else the nearest owner's, else the engine default (no theme here).
    void GetColorProperty(uint32_t slot, bool effective, ZRInterfaceNamedColor& out) const;
    // The effective colour of a slot (ignoring patterns) as 0xFFRRGGBB; 0 when there is none.
    uint32_t FindColorOwner(uint32_t slot) const;
    // The pattern of a slot as scripts number it (built-in patterns 0 to 164), the owners' when
    // effective; false when there is none.
    bool GetPatternProperty(uint32_t slot, bool effective, uint32_t* pattern) const;
    // The colour (true) or pattern (false, *pattern set, 0 when nothing) that draws an index: the
    // slots 0-7, and the derived indexes 8-14 (8, 10 and 13 from fore, 9, 11 and 14 from back, 12
    // from hilite).
    // With holder, a pattern's answer also gives the object that names it.
    bool GetColorOrPattern(uint32_t index, bool inverted, bool ownerRule, ZRColor* color, uint32_t* pattern,
                           ZRPoint* origin, const ZRObject* asking, const ZRObject** holder = nullptr) const;
    // The pattern (borrowed) the object holds for the slot that draws an index: the one it holds
    // while open, or, for an object drawn while closed, one it takes up now and holds until it
    // closes, changes the slot or goes. Null when it names no image there or none can be made.
    ZRPattern* HoldPatternForIndex(uint32_t index);
    // Sets a slot's pattern from text: empty removes it, an integer below 136 is a built-in number
    // (stored plus 136), and it drops the slot's colour. False, with 359 thrown, for other text.
    bool SetPatternFromText(ZRExecContext& context, uint32_t slot, ZRStringRef text);
    // "colors" and "patterns": line k (at most eight) sets slot k. An empty line clears the
    // colour, but leaves the pattern. Colours stop at the first line that is no colour (its
    // error thrown); every whole-integer pattern line applies, and any other line fails the
    // setter at the end with 359.
    void SetColorsList(ZRExecContext& context, ZRStringRef text);
    void SetPatternsList(ZRExecContext& context, ZRStringRef text);
    // The eight slots, one line each, own or effective; an empty line where there is none.
    bool GetColorsList(ZRExecContext& context, bool effective, ZRStringRef* out) const;
    bool GetPatternsList(bool effective, ZRStringRef* out) const;
    // The own text height when set, else the effective size times 4/3.
    uint16_t GetEffectiveTextHeight() const;

    // --- Identity and record ---

    // The id within the stack; 0 until the object is first opened in a stack.
    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    // The object's weak handle; it refers to nothing once the references are removed.
    const ZRObjectHandle& GetHandle() const { return m_handle; }
    // The owner's handle (the owner may be gone), and a new owner (null for none).
    const ZRObjectHandle& GetParentHandle() const { return m_parent; }
    ZRObject* GetParent() const { return m_parent.Get(); }
    // Where a message passed on from this object goes: the owner, except that a main stack owned
    // by the project's main stack (the dispatcher's first) passes over that stack to its owner.
    ZRObject* GetMessageParent() const
    {
        ZRObject* parent = m_parent.Get();
        if (parent != nullptr && GetType() == kZRObjectTypeStack && parent->GetType() == kZRObjectTypeStack) [[unlikely]]
            return MainStackMessageParent(parent);
        return parent;
    }
    // GetMessageParent's rare case: a stack owned by the stack parent.
    ZRObject* MainStackMessageParent(ZRObject* parent) const;
    void SetParent(ZRObject* parent)
    {
        m_parent.Assign(parent);
        ++s_pathChanges;
    }
    // The nearest owner up the chain that answers GetStack itself (kZRObjectInternalAnswersStack),
    // or null when none does and the object's stack is the default stack. Every send asks, so the
    // answer is kept on the object while GetPathEpoch stays: no object changed owner or answering
    // kind and none went, and the owners' links cannot change otherwise.
    ZRObject* GetStackOwner()
    {
        uint64_t epoch = GetPathEpoch();
        if (m_stackOwnerEpoch != epoch) [[unlikely]] {
            ZRObject* owner = m_parent.Get();
            while (owner != nullptr && (owner->m_internalFlags & kZRObjectInternalAnswersStack) == 0)
                owner = owner->m_parent.Get();
            m_stackOwner = owner;
            m_stackOwnerEpoch = epoch;
        }
        return m_stackOwner;
    }

    // The name (borrowed; the empty name by default), and a new name, retained, without any
    // message (null gives the empty name).
    ZRNameRef GetName() const { return m_name; }
    void SetName(ZRNameRef name);
    // Names the object from zero-terminated native text, as the engine names the objects it makes.
    // False, with out-of-memory pending and the name unchanged, when memory runs out.
    bool SetNameFromCString(const char* text);
    // True when the object's name equals name without regard to case.
    bool HasName(ZRNameRef name) const;

    // The rectangle, in the stack's coordinates.
    const ZRRectangle& GetRect() const { return m_rect; }
    // Stores the rectangle (SetRect) and gives it to the native layer.
    void SetGeometry(const ZRRectangle& rect);
    // Moves the rectangle against other by the horizontal and vertical placement codes; other
    // codes leave that axis alone. Centring rounds the offset toward minus infinity.
    void PositionRelativeTo(const ZRRectangle& other, uint32_t horizontal, uint32_t vertical);

    // The persistent flag word and the run-time state word (kZRObjectFlag..., kZRObjectState...);
    // the one-bit forms answer whether any of the bits is set.
    uint32_t GetFlags() const { return m_flags; }
    bool GetFlag(uint32_t bits) const { return (m_flags & bits) != 0; }
    // Sets or clears bits; Change... answers whether anything changed.
    bool ChangeFlag(bool on, uint32_t bits);
    void SetFlag(bool on, uint32_t bits) { ChangeFlag(on, bits); }
    uint32_t GetState() const { return m_state; }
    bool GetState(uint32_t bits) const { return (m_state & bits) != 0; }
    bool ChangeState(bool on, uint32_t bits);
    void SetState(bool on, uint32_t bits) { ChangeState(on, bits); }
    // The extra flag byte (kZRObjectExtra...), and setting or clearing bits of it.
    uint8_t GetExtraFlags() const { return m_extraFlags; }
    void SetAuxFlag(bool on, uint8_t bits);
    // Not embedded marks an engine-made internal object (kZRObjectStateInternal), which receives
    // no messages.
    void SetEmbedded(bool embedded) { SetState(!embedded, kZRObjectStateInternal); }

    // True when the visible flag is set and, when effective is asked, every enclosing group is
    // visible too.
    bool IsVisible(bool effective) const;
    // With own, whether the object itself lacks cantSelect; otherwise false when it or an
    // enclosing card or control has cantSelect.
    bool IsSelectable(bool own) const;
    // The tool that applies to the object: the effective tool for it of its stack (of the default
    // stack for an object outside any), else the current tool.
    uint32_t GetEffectiveTool();
    // Whether invisible objects are shown for this object.
    bool GetShowInvisibles();
    // The card with that id in the object's stack, or the stack's current card for id 0; null
    // when there is none.
    ZRObject* GetCard(uint32_t id);
    // After the object changed size, place or visibility: an owning group that does not lock its
    // updates recomputes its rectangle, and a watched group that changed records the change.
    // True when the group's rectangle changed (and the group redrew itself).
    bool ResizeParentGroup();
    // On a watched object, records a change of the property (any but kZRPropertyCustomPropertySet), or of
    // the given kinds (6 bits, change bits 1 to 6), and raises ZRobjectchangepending.
    void MarkPropertyChanged(uint32_t property);
    void MarkChanged(uint8_t kinds);

    // Typed property access without a key, for engine code. A reader converts what GetProperty
    // gives to its type (*out then set; references are the caller's); a writer hands its value
    // over (references borrowed). False, with the context's status at error, when the property
    // cannot be read or written or the value does not convert.
    bool GetBooleanProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, bool* out);
    bool GetIntegerProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, int32_t* out);
    bool GetUnsignedProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, uint32_t* out);
    bool GetDoubleProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, double* out);
    bool GetNumberProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, ZRNumberRef* out);
    bool GetStringProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, ZRStringRef* out);
    bool GetArrayProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, ZRArrayRef* out);
    bool GetValueProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, ZRValueRef* out);
    bool GetPointProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, ZRPoint* out);
    bool SetBooleanProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, bool value);
    bool SetIntegerProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, int32_t value);
    bool SetUnsignedProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, uint32_t value);
    bool SetStringProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, ZRStringRef value);
    bool SetValueProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, ZRValueRef value);
    bool SetDataProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, ZRDataRef value);
    bool SetPointProp(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, bool effective, ZRPoint value);

    // Colours and patterns are kept per slot (0 to 7: fore, back, hilite, border, top, bottom,
    // shadow, focus), in slot order, present when the slot's mask bit is set.
    uint16_t GetColorMask() const { return m_colorMask; }
    // True with the slot's colour (and its name as given, borrowed, or null) when it is set.
    bool GetColor(uint32_t slot, ZRColor* color, ZRStringRef* name) const;
    // Sets a slot's colour and name (retained; null for none).
    void SetColor(uint32_t slot, const ZRColor& color, ZRStringRef name);
    // Removes a slot's colour, when set.
    void RemoveColor(uint32_t slot);
    // True with the slot's pattern image id when it is set.
    bool GetPattern(uint32_t slot, uint32_t* imageId) const;
    // Sets a slot's pattern image; an open object acquires its cached pattern at once.
    void SetPattern(uint32_t slot, uint32_t imageId);
    // Removes a slot's pattern, releasing its cached pattern.
    void RemovePattern(uint32_t slot);
    // The cached pattern of a slot, held while the object is open; null when none.
    ZRPattern* GetCachedPattern(uint32_t slot) const;

    // The script as the object holds it (borrowed; empty by default): while the script is hidden,
    // its hidden form, as long as the text but not the text. Readers of the text take it through
    // CopyScriptText or CopyScriptBytes, which undo that form.
    ZRStringRef GetStoredScript() const { return m_script; }
    // The script text (a new reference). False when memory runs out.
    bool CopyScriptText(ZRStringRef* out) const;
    // The script text as UTF-16 units with a closing zero unit (a new data value) for the
    // compiler; it goes back through ZRObjectReleaseScriptBytes. False when memory runs out.
    bool CopyScriptBytes(ZRDataRef* out) const;
    // A new script text, held as it is (not hidden), retained (null gives the empty string).
    void SetScript(ZRStringRef script);
    // Whether the script is held in the hidden form that protected stacks keep their objects'
    // scripts in (kZRObjectInternalProtected). Hiding and undoing it do nothing when the script
    // already is in that form, or is empty; false when memory runs out (the script unchanged).
    bool IsScriptHidden() const { return (m_internalFlags & kZRObjectInternalProtected) != 0; }
    bool HideScript();
    bool UnhideScript();
    // The tool tip (borrowed; empty by default), and a new one, retained (null gives empty).
    ZRStringRef GetToolTip() const { return m_toolTip; }
    void SetToolTip(ZRStringRef toolTip);

    // Text attributes set on the object itself; each present when its font flag is set.
    uint8_t GetFontFlags() const { return m_fontFlags; }
    // Sets the font flags other than the attribute bits (kZRObjectFontAttributesMask), which follow
    // the attributes themselves.
    void SetFontFlags(uint8_t flags);
    // The attributes (borrowed font name); null or 0 when not set.
    ZRNameRef GetTextFont() const;
    uint16_t GetTextStyle() const;
    uint16_t GetTextSize() const;
    // Sets an attribute (the font name retained) and its font flag.
    void SetTextFont(ZRNameRef font);
    void SetTextStyle(uint16_t style);
    void SetTextSize(uint16_t size);
    // Clears the attributes of the given font flag bits.
    void ClearTextAttributes(uint8_t bits);

    // Plain record fields: the own textHeight (0: derived), the altId, border width, shadow offset,
    // ink (a drawing ink code), theme and theme class codes, and the handler, change and internal
    // flag bytes (kZRObjectHandles..., kZRObjectChange..., kZRObjectInternal...).
    uint16_t GetTextHeight() const { return m_textHeight; }
    void SetTextHeight(uint16_t height) { m_textHeight = height; }
    uint16_t GetAltId() const { return m_altId; }
    void SetAltId(uint16_t altId) { m_altId = altId; }
    uint8_t GetBorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(uint8_t width) { m_borderWidth = width; }
    int8_t GetShadowOffset() const { return m_shadowOffset; }
    void SetShadowOffset(int8_t offset) { m_shadowOffset = offset; }
    uint8_t GetInk() const { return m_ink; }
    void SetInk(uint8_t ink) { m_ink = ink; }
    // 100 minus the blendLevel: 100 is fully opaque.
    uint8_t GetOpacity() const { return m_opacity; }
    void SetOpacity(uint8_t opacity) { m_opacity = opacity; }
    uint32_t GetTheme() const { return m_theme; }
    void SetTheme(uint32_t theme) { m_theme = theme; }
    uint32_t GetThemeClass() const { return m_themeClass; }
    void SetThemeClass(uint32_t themeClass) { m_themeClass = themeClass; }
    uint8_t GetHandlerFlags() const { return m_handlerFlags; }
    void SetHandlerFlags(uint8_t flags) { m_handlerFlags = flags; }
    uint8_t GetChangeFlags() const { return m_changeFlags; }
    void SetChangeFlags(uint8_t flags) { m_changeFlags = flags; }
    uint8_t GetInternalFlags() const { return m_internalFlags; }
    void SetInternalFlags(uint8_t flags)
    {
        if (((m_internalFlags ^ flags) & kZRObjectInternalAnswersStack) != 0)
            ++s_pathChanges;
        m_internalFlags = flags;
    }

    // Handlers of the object now executing; the message path counts them.
    uint32_t GetRunningHandlers() const { return m_runningHandlers; }
    void BeginHandler() { ++m_runningHandlers; }
    void EndHandler() { --m_runningHandlers; }
    // Openers minus closers.
    uint32_t GetOpenCount() const { return m_openCount; }

    // --- Native layer ---

    ZRNativeLayer* GetNativeLayer() const { return m_nativeLayer; }
    // The platform view of the native layer, or null.
    void* GetNativeView() const;
    // Replaces the native layer by one for the view (none for null), attaching it when the object
    // is open and giving it geometry, clip, tool and visibility. False with out-of-memory pending
    // when no layer can be made for the view; nothing changes then.
    bool SetNativeLayer(void* view);

    // --- Deletion pools ---

    // The pool the object belongs to; null once it is queued for deletion.
    ZRDeletionPool* GetDeletionPool() const { return m_pool; }
    // Queues the object for deletion on its pool, or on the nearest older live pool; nothing when
    // it is already queued. While a message to it runs, the pool chosen is the next live one further
    // out, which outlasts the message, so that deleting the object from its own handler cannot
    // destroy it before the handler returns. The same holds for a message to anything destroyed
    // with the object (OutlastRunningMessages): a handler elsewhere that deletes a member's group
    // cannot destroy the member while the member's message runs.
    void LeaveDeletionPool();
    // Moves *pool (a live pool) out to one that outlasts every message running to the object now.
    // Objects that destroy others with themselves (a group its members, a stack its cards and
    // controls) add those objects' messages.
    virtual void OutlastRunningMessages(ZRDeletionPool** pool) const;
    // Around a message sent to the object: marks it as having a message running. Returns true when
    // this call set the mark (false while a message to it already runs); EndMessage takes that
    // result. Only a flag: every send pays for it, and the pool is chosen when the object goes.
    bool BeginMessage()
    {
        if ((m_internalFlags & kZRObjectInternalMessageRunning) != 0)
            return false;
        m_internalFlags |= kZRObjectInternalMessageRunning;
        return true;
    }
    void EndMessage(bool began)
    {
        if (began)
            m_internalFlags &= uint8_t(~kZRObjectInternalMessageRunning);
    }

private:
    struct PatternEntry {
        uint32_t imageId;
        ZRPattern* cached;
    };
    struct FontAttributes {
        ZRNameRef textFont;
        uint16_t textStyle;
        uint16_t textSize;
    };

    void JoinDeletionPool();
    // The slot's pattern held by the object, taken up when it holds none (HoldPatternForIndex).
    ZRPattern* HoldPattern(uint32_t slot);
    uint32_t SlotIndex(uint16_t maskBit) const;
    void AcquirePatterns();
    void ReleasePatterns();
    FontAttributes& EnsureFontAttributes();
    void FreeFontAttributes();

    // The id, the change flags, the id-table entry count and the own handle lie together:
    // entering an object in its stack's id table reads them, often for many objects in a row.
    uint32_t m_id = 0;
    uint8_t m_changeFlags = 0;
    // Id-table entries that refer to the handle's record without counting (the table touches no
    // record while entering); the object counts them on the record when it goes.
    uint16_t m_idCacheEntries = 0;
    ZRObjectHandle m_handle;
    ZRObjectHandle m_parent;
    // GetStackOwner's answer, and the sum of owner changes and invalidations it was found at (0:
    // never; the sum starts at 1).
    ZRObject* m_stackOwner = nullptr;
    uint64_t m_stackOwnerEpoch = 0;
    ZRNameRef m_name = nullptr;
    uint32_t m_flags = kZRObjectFlagsDefault;
    ZRRectangle m_rect = {0, 0, 0, 0};
    std::vector<ZRColor> m_colors;
    std::vector<ZRStringRef> m_colorNames;
    ZRStringRef m_script = nullptr;
    std::vector<PatternEntry> m_patterns;
    uint32_t m_state = 0;
    uint32_t m_runningHandlers = 0;
    uint16_t m_textHeight = 0;
    uint16_t m_colorMask = 0;
    uint16_t m_altId = 0;
    uint8_t m_handlerFlags = 0;
    uint8_t m_borderWidth = 2;
    int8_t m_shadowOffset = 4;
    uint8_t m_ink = 3;  // source copy
    uint8_t m_extraFlags = 0;
    uint8_t m_opacity = 100;
    uint8_t m_fontFlags = 0;
    uint8_t m_internalFlags = 0;
    uint32_t m_theme = 0;
    uint32_t m_themeClass = 0;
    ZRStringRef m_toolTip = nullptr;
    uint32_t m_openCount = 0;
    FontAttributes* m_fontAttributes = nullptr;
    ZRDeletionPool* m_pool = nullptr;
    ZRNativeLayer* m_nativeLayer = nullptr;
    ZRParentScriptUse* m_parentScript = nullptr;
    ZRScriptHandlerList* m_handlerList = nullptr;
    ZRObjectPropertySet* m_propertySets = nullptr;
    uint16_t m_recordFontIndex = 0;
    uint8_t m_recordFontBits = 0;  // attributes a record being read sets, until its index applies
    // Counts the changes GetPathEpoch tells of, objects gone aside.
    inline static uint64_t s_pathChanges = 1;  // main thread only, as objects are
};

// Gives back script bytes from ZRObject::CopyScriptBytes: the last reference clears them first.
void ZRObjectReleaseScriptBytes(ZRDataRef bytes);

// The text font of an object with none up its chain, "Helvetica" (borrowed); the empty name when
// memory ran out as that name was first made.
ZRNameRef ZRObjectDefaultFontName();

// The selection marquee: the rectangle outlined in black and white dashes of 4 pixels.
void ZRDrawSelectionMarquee(ZRContext& context, const ZRRectangle& rect);
