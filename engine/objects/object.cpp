// The object base class: construction, copying and destruction of the record, opening and
// closing, reference removal, the record primitives, and the defaults of the virtual operations.
// The stack (its id counter, id cache and cards), the dispatcher's menu owner, the selection, the
// undo records, the script rings, the drag state, the sockets, the screen's pending messages, the
// image pattern cache and native layers are called directly. Values the record holds (name,
// script, tool tip, colour names, font name) are owned references, released exactly once.
#include "objects/object.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/handler_list.h"
#include "exec/message_path.h"
#include "exec/parent_script.h"
#include "objects/default_stack.h"
#include "controls/group.h"
#include "controls/image_pattern_cache.h"
#include "objects/card.h"
#include "objects/deletion_pool.h"
#include "objects/dispatcher.h"
#include "objects/native_layer.h"
#include "objects/object_visitor.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "objects/undo_list.h"
#include "library/drag_and_drop.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "system/sockets.h"
#include "syntax/property_code.h"
#include "widget/native_layer_recorder.h"

// Carries the state and default behaviour that the object classes build on. Open and Close count
// nested uses, and only the first open and the last close take up or give back cached patterns and
// attach or detach the native layer. Colours and patterns sit in compact arrays indexed through
// m_colorMask, so mask and arrays have to change together; text attributes sit in a separate block
// whose contents m_fontFlags records. Questions about the tool, hidden objects or cards climb to
// the stack through GetStack. A change to a watched object goes through MarkChanged, which also
// raises this flag.
bool ZRobjectchangepending = false;

namespace {

// Eight colour slots and eight pattern slots share the 16-bit m_colorMask: colours use the low
// byte, patterns the high byte.
constexpr uint32_t kSlotCount = 8;
// Flag bits whose change alters how a member decorates its group: shadow, threeD, text alignment
// and visibility.
// A control is being moved or resized with the pointer tool.
constexpr uint32_t kStateMoving = 0x80;
// Covers four bits; ResizeParentGroup counts a resize as running when at least one of them is set.
constexpr uint32_t kStateResizing = 0xF00;
constexpr uint32_t kMinimumFileVersion = 2400;

template <typename T>
T RetainOrNull(T value)
{
    return value != nullptr ? ZRRetain(value) : nullptr;
}

// Slot 3 gives 0x0008. The range is checked by an assert alone, so callers must pass a slot below
// 8; slot 8 would land in the pattern half of the mask.
uint16_t ColorBit(uint32_t slot)
{
    assert(slot < kSlotCount);
    return uint16_t(1u << slot);
}

// Slot 3 gives 0x0800, the colour bit of the same slot moved up by eight.
uint16_t PatternBit(uint32_t slot)
{
    assert(slot < kSlotCount);
    return uint16_t(0x100u << slot);
}

// A native layer shows while the object is visible and, inside a group, the group is visible too.
bool LayerVisibility(const ZRObject* object)
{
    // Only a group parent can hide the layer here. IsVisible(true) then climbs through the
    // enclosing groups, so a hidden outer group hides the layer too, while the visible flag of a
    // card parent is not consulted.
    ZRObject* parent = object->GetParent();
    bool groupVisible = parent == nullptr || parent->GetType() != kZRObjectTypeGroup || parent->IsVisible(true);
    return object->GetFlag(kZRObjectFlagVisible) && groupVisible;
}

// Replaces an owned reference by a retained other one.
template <typename T>
void ReplaceRetained(T& field, T value)
{
    // The new value is retained before the old one is released, so passing the value the field
    // already holds works even when the field has the last reference.
    T old = field;
    field = RetainOrNull(value);
    ZRValueRelease(old);
}

}  // namespace

// Name, script and tool tip start as owned references to the shared empty values, not as null, so
// the destructor and the copy constructor can release and retain them without a test.
ZRObject::ZRObject()
    : m_handle(ZRObjectHandle::CreateOwn(this)),
      m_name(ZRRetain(kZREmptyName)),
      m_script(ZRRetain(kZREmptyString)),
      m_toolTip(ZRRetain(kZREmptyString))
{
    JoinDeletionPool();
}

// The copy gets a handle of its own and starts unselected, and of the internal flags only the
// protected bit is carried over. The id, open count, compiled handlers and native layer are not
// taken from the source; an object without an id asks its stack for one when first opened.
ZRObject::ZRObject(const ZRObject& source)
    : ZRListNode(source),
      m_handle(ZRObjectHandle::CreateOwn(this)),
      m_name(ZRRetain(source.m_name)),
      m_flags(source.m_flags),
      m_rect(source.m_rect),
      m_colors(source.m_colors),
      m_colorNames(source.m_colorNames),
      m_script(ZRRetain(source.m_script)),
      m_state(source.m_state & ~kZRObjectStateSelected),
      m_textHeight(source.m_textHeight),
      m_colorMask(source.m_colorMask),
      m_altId(source.m_altId),
      m_borderWidth(source.m_borderWidth),
      m_shadowOffset(source.m_shadowOffset),
      m_ink(source.m_ink),
      m_extraFlags(source.m_extraFlags),
      m_opacity(source.m_opacity),
      m_fontFlags(source.m_fontFlags),
      m_internalFlags(source.m_internalFlags & kZRObjectInternalProtected),
      m_theme(source.m_theme),
      m_themeClass(source.m_themeClass),
      m_toolTip(ZRRetain(source.m_toolTip))
{
    m_parent = source.m_parent.IsValid() ? source.m_parent : ZRdefaultstack;
    // Copying the array copied bare references only. Each name needs a retain for this object, or
    // both destructors would release the same reference.
    for (ZRStringRef name : m_colorNames)
        RetainOrNull(name);
    // Cached patterns belong to the source while it is open; the copy acquires its own on open.
    m_patterns.reserve(source.m_patterns.size());
    for (const PatternEntry& entry : source.m_patterns)
        m_patterns.push_back(PatternEntry{entry.imageId, nullptr});
    // m_fontFlags was copied above and already claims which attributes exist. The getters
    // dereference the block on the strength of those bits, so the block has to be built to match
    // them.
    if (source.m_fontAttributes != nullptr) {
        FontAttributes& attributes = EnsureFontAttributes();
        if (m_fontFlags & kZRObjectFontHasTextFont)
            attributes.textFont = RetainOrNull(source.m_fontAttributes->textFont);
        if (m_fontFlags & kZRObjectFontHasTextStyle)
            attributes.textStyle = source.m_fontAttributes->textStyle;
        if (m_fontFlags & kZRObjectFontHasTextSize)
            attributes.textSize = source.m_fontAttributes->textSize;
    }
    // Out of memory leaves the copy without sets, with the error pending for the copier.
    CopyPropertySetsFrom(source);
    // The copy uses the same behavior through a use (and chain) of its own; out of memory leaves
    // it without one, with the error pending.
    if (source.m_parentScript != nullptr)
        m_parentScript = source.m_parentScript->Clone(this);
    JoinDeletionPool();
}

// The object is closed first, while its patterns, layer and name still exist, and only then are
// the owned parts freed. The name is the last reference to go.
ZRObject::~ZRObject()
{
    // Close lowers the count by one per call, so an object opened three times takes three rounds,
    // and only the last does the actual closing. The call names the base version because the
    // derived parts are already destroyed here.
    while (m_openCount > 0)
        ZRObject::Close();
    // Patterns held for draws while the object was closed.
    ReleasePatterns();
    FreeFontAttributes();
    FreePropertySets();
    SetParentScript(nullptr);
    delete m_handlerList;
    if ((m_internalFlags & kZRObjectInternalServesAsBehavior) != 0)
        ZRParentScriptsReleaseObject(this);
    // Nothing may reach an object that is gone: its sockets close, and it leaves the selection and
    // the undo records.
    ZRSocketsCloseForObject(this);
    ZRselected.Forget(this);
    ZRundos.Forget(this);
    for (ZRStringRef name : m_colorNames)
        ZRValueRelease(name);
    ZRValueRelease(m_script);
    ZRValueRelease(m_toolTip);
    delete m_nativeLayer;
    // The exchange hands over the count of id cache entries and leaves zero, so if
    // RemoveReferences has already passed it on, this second invalidation reports none.
    m_handle.Invalidate(std::exchange(m_idCacheEntries, uint16_t(0)));
    if (m_pool != nullptr)
        ZRDeletionPoolRelease(m_pool);
    ZRValueRelease(m_name);
}

// --- Virtual operations ---

ZRObjectType ZRObject::GetType() const
{
    return kZRObjectTypeNone;
}

const char* ZRObject::GetTypeName() const
{
    return "control";
}

// The object is visited before its children, or after them in post-order. The first visit that
// answers false ends the walk and the false travels up; in post-order, a child that stops the walk
// therefore keeps its parent from being visited.
bool ZRObject::Traverse(uint32_t style, uint32_t part, ZRObjectVisitor& visitor)
{
    const bool postOrder = (style & kZRObjectTraversePostOrder) != 0;
    if (!postOrder && !Visit(part, visitor))
        return false;
    if ((style & kZRObjectTraverseChildren) != 0 && !VisitChildren(style, part, visitor))
        return false;
    return postOrder ? Visit(part, visitor) : true;
}

bool ZRObject::VisitChildren(uint32_t, uint32_t, ZRObjectVisitor&)
{
    return true;
}

// Returns the nesting count after this open. Each call must be matched by a Close, since the work
// below runs only on the step from 0 to 1.
uint32_t ZRObject::Open()
{
    if (m_openCount++ > 0)
        return m_openCount;
    // An id of 0 means none has been given yet. It is drawn from the owning stack only when there
    // is a parent; if no stack object is found it stays 0 and a later first open tries again.
    if (m_id == 0 && m_parent.IsValid()) {
        ZRObjectHandle stack = GetStack();
        if (auto* owner = dynamic_cast<ZRStack*>(stack.Get()))
            m_id = owner->NewId();
    }
    AcquirePatterns();
    LayerOpen();
    // Compiled handlers outlive a close, so no compile starts the idle messages of an object
    // shown again: its opening does.
    if ((m_handlerFlags & kZRObjectHandlesIdle) != 0 && ZRscreen != nullptr &&
        !ZRscreen->DelayMessage(this, ZREngineName<"idle">(), ZRidlerate))
        ZRErrorReset();  // the idle messages stop; nothing else is lost
    return m_openCount;
}

// With a count of 2, the first call only lowers it to 1 and the second does the closing. A call on
// a closed object returns at once, so the count cannot wrap below zero.
void ZRObject::Close()
{
    if (m_openCount == 0 || --m_openCount > 0)
        return;
    LayerClose();
    if (GetState(kZRObjectStateMenuOpen))
        CloseMenu(false, true);
    ReleasePatterns();
    if (GetState(kZRObjectStateSelected))
        ZRselected.Remove(this, true);
    ZRDragAndDropForgetObject(this);
}

void ZRObject::FocusIn() {}

void ZRObject::FocusOut() {}

bool ZRObject::CanFocusNext(bool)
{
    return GetFlag(kZRObjectFlagTraversalOn) && !GetState(kZRObjectStateFocused) &&
           (GetFlag(kZRObjectFlagVisible) || GetShowInvisibles()) && !GetFlag(kZRObjectFlagDisabled);
}

bool ZRObject::CanFocusPrevious(bool)
{
    // Names the base test explicitly, so a class that overrides CanFocusNext does not change this
    // answer and has to override both.
    return ZRObject::CanFocusNext(false);
}

// Hands the target up the parent chain until some override deals with it; without a parent the
// request is dropped.
void ZRObject::SetMouseTarget(ZRObject* target)
{
    if (ZRObject* parent = m_parent.Get())
        parent->SetMouseTarget(target);
}

void ZRObject::MouseLeave() {}

void ZRObject::StartDrag() {}

bool ZRObject::MouseDoubleDown(uint16_t)
{
    return false;
}

bool ZRObject::MouseDoubleUp(uint16_t)
{
    return false;
}

uint16_t ZRObject::GetFocusBorderWidth() const
{
    return 0;
}

void ZRObject::SetRect(const ZRRectangle& rect)
{
    m_rect = rect;
}

void ZRObject::Select()
{
    SetState(true, kZRObjectStateSelected);
}

void ZRObject::Deselect()
{
    SetState(false, kZRObjectStateSelected);
}

bool ZRObject::Delete(bool)
{
    return true;
}

void ZRObject::Paste() {}

void ZRObject::Undo(ZRUndoRecord*) {}

void ZRObject::FreeUndo(ZRUndoRecord*) {}

// Cuts the ties from outside while the object itself lives on: cached id, pending messages, script
// rings, breakpoints, watches and handles. The id cache entry goes first, because finding it needs
// the stack.
void ZRObject::RemoveReferences()
{
    if ((m_changeFlags & kZRObjectChangeInIdCache) != 0) {
        ZRObjectHandle stack = GetStack();
        if (auto* owner = dynamic_cast<ZRStack*>(stack.Get()))
            owner->UncacheObjectId(this);
        m_changeFlags &= uint8_t(~kZRObjectChangeInIdCache);  // a stack that is gone keeps no entry
    }
    if (ZRscreen != nullptr)
        ZRscreen->CancelMessage(this, nullptr, nullptr);
    ZRScriptRingRemove(ZRfrontscripts, this);
    ZRScriptRingRemove(ZRbackscripts, this);
    ZRDebugClearBreakpoints(this);
    ZRDebugClearWatches(this);
    m_handle.Invalidate(std::exchange(m_idCacheEntries, uint16_t(0)));
}

// Only for stacks: the cast to ZRStack is unchecked and runs as soon as the parent is the
// dispatcher's first stack. In that case a main stack skips one level and answers its parent's
// parent; otherwise the given parent comes back unchanged.
ZRObject* ZRObject::MainStackMessageParent(ZRObject* parent) const
{
    // A substack's owner is its main stack, which hears its messages; another main stack's owner is
    // the project's main stack only for finding things, and its messages go past it.
    if (ZRdispatcher != nullptr && parent == ZRdispatcher->GetStacks() &&
        ZRdispatcher->IsMainStack(static_cast<const ZRStack*>(this)))
        return parent->GetParent();
    return parent;
}

// Climbs owner by owner, each answering through its own GetStack, and falls back to the default
// stack when an object has no owner. Callers test the result with dynamic_cast before using it as
// a stack.
ZRObjectHandle ZRObject::GetStack()
{
    ZRObject* owner = GetStackOwner();
    return owner != nullptr ? owner->GetStack() : ZRdefaultstack;
}

void ZRObject::Relayout() {}

void ZRObject::LayerToolChanged()
{
    if (m_nativeLayer != nullptr)
        m_nativeLayer->SetTool(GetEffectiveTool());
}

void ZRObject::LayerOrderChanged()
{
    if (m_nativeLayer != nullptr)
        m_nativeLayer->Restack();
}

void ZRObject::LayerVisibilityChanged()
{
    if (m_nativeLayer != nullptr)
        m_nativeLayer->SetVisible(LayerVisibility(this));
}

void ZRObject::LayerGeometryChanged()
{
    if (m_nativeLayer != nullptr)
        m_nativeLayer->SetGeometry(ToLayerRect(m_rect));
}

void ZRObject::LayerViewportChanged(const ZRRectangle& viewport)
{
    if (m_nativeLayer != nullptr)
        m_nativeLayer->SetViewport(viewport);
}

void ZRObject::LayerSyncGeometry()
{
    if (m_nativeLayer != nullptr)
        m_nativeLayer->SyncGeometry();
}

void ZRObject::LayerOpen()
{
    if (m_nativeLayer != nullptr)
        m_nativeLayer->Attach();
}

void ZRObject::LayerClose()
{
    if (m_nativeLayer != nullptr)
        m_nativeLayer->Detach();
}

void ZRObject::LayerAttach()
{
    if (m_nativeLayer != nullptr)
        m_nativeLayer->Attach();
}

void ZRObject::LayerDetach()
{
    if (m_nativeLayer != nullptr)
        m_nativeLayer->Detach();
}

bool ZRObject::GetShape(ZRObjectShape* shape)
{
    *shape = ZRObjectShape{kZRObjectShapeDrawn, m_rect, nullptr, 1.0f, ZRPoint{0, 0}};
    return true;
}

void ZRObject::ReleaseShape(ZRObjectShape&) {}

ZRRectangle ZRObject::GetRectWithFocusBorder(bool includeFocusBorder)
{
    if (!includeFocusBorder)
        return m_rect;
    // A negative inset pushes the edges outward: a focus border of 2 becomes an inset of -2.
    return ZRRectangleInset(m_rect, int16_t(-int32_t(GetFocusBorderWidth())));
}

void ZRObject::RelayerChild(ZRObject*, ZRObject*) {}

void ZRObject::RemoveChild(ZRObject*) {}

void ZRObject::InsertChild(ZRObject*, ZRObject*) {}

ZRRectangle ZRObject::ToLayerRect(const ZRRectangle& rect)
{
    return rect;
}

void ZRObject::DetachPool(bool children)
{
    if (!children)
        LeaveDeletionPool();
}

// Needs a parent, no running handlers and no role as a menu object. A refusal is not silent: it
// adds an entry to the execution errors, so this is no test to call just to look.
bool ZRObject::CanDelete()
{
    bool isMenuObject = ZRObjectIsMenuObject(this);
    if (m_parent.IsValid() && m_runningHandlers == 0 && !isMenuObject)
        return true;
    ReportCannotDelete();
    return false;
}

void ZRObject::ReportCannotDelete()
{
    ZRAutoRef<ZRStringRef> longName;
    // Failing to build the long name only clears that failure; the refusal is still reported.
    if (!GetNameProperty(kZRPropertyLongName, 0, longName.Out()))
        ZRErrorReset();
    ZRexecerrors.Add(kZRErrorObjectCannotBeDeleted, 0, 0, longName.Get());
}

bool ZRObject::ImageChanged(ZRObject*, bool)
{
    return false;
}

uint32_t ZRObject::GetMinimumFileVersion() const
{
    return kMinimumFileVersion;
}

ZRStringRef ZRObject::GetFileName() const
{
    return nullptr;
}

bool ZRObject::UsesHcAddressing() const
{
    return false;
}

// Takes over the caller's use without retaining it, and null removes the behavior. The new use is
// stored before the old one is released, so the field never holds a released use; setting the same
// use again releases nothing.
void ZRObject::SetParentScript(ZRParentScriptUse* use)
{
    ZRParentScriptUse* old = std::exchange(m_parentScript, use);
    ForgetPlainOnPath();
    if (old != nullptr && old != use)
        old->Release();
}

// --- Identity and record ---

void ZRObject::SetName(ZRNameRef name)
{
    ReplaceRetained(m_name, name != nullptr ? name : kZREmptyName);
}

bool ZRObject::SetNameFromCString(const char* text)
{
    ZRNameRef name = nullptr;
    if (!ZRNameCreateWithNativeChars(text, uint32_t(std::strlen(text)), &name))
        return false;
    // The created name already carries a reference for this object, so it is stored without
    // another retain. When creation fails the old name stays.
    ZRValueRelease(std::exchange(m_name, name));
    return true;
}

bool ZRObject::HasName(ZRNameRef name) const
{
    return ZRNameIsEqualToCaseless(m_name, name);
}

// Also tells the native layer about the new rectangle, which PositionRelativeTo, calling SetRect
// alone, does not do itself.
void ZRObject::SetGeometry(const ZRRectangle& rect)
{
    SetRect(rect);
    LayerGeometryChanged();
}

void ZRObject::PositionRelativeTo(const ZRRectangle& other, uint32_t horizontal, uint32_t vertical)
{
    // Centring shifts the signed size difference right by one, rounding toward minus infinity.
    auto place = [](int32_t origin, int32_t size, int32_t otherOrigin, int32_t otherSize, uint32_t code,
                    uint32_t first) -> int32_t {
        // The offset of the code picks the placement on one axis. For size 30 beside an origin of
        // 100 and size 50, offsets 0 to 4 give 70, 100, 110, 120 and 150. A code below the first
        // one wraps to a large unsigned number and, like one past the fifth, leaves the origin
        // alone.
        switch (code - first) {
        case 0:
            return otherOrigin - size;
        case 1:
            return otherOrigin;
        case 2:
            // With size 33 against 50 the difference is -17, which shifts to -9, so an origin of
            // 100 gives 109 where division would give 108.
            return otherOrigin - ((size - otherSize) >> 1);
        case 3:
            return otherOrigin + otherSize - size;
        case 4:
            return otherOrigin + otherSize;
        default:
            return origin;
        }
    };
    ZRRectangle rect = m_rect;
    rect.x = int16_t(place(rect.x, rect.width, other.x, other.width, horizontal, kZRObjectPlaceLeftOf));
    rect.y = int16_t(place(rect.y, rect.height, other.y, other.height, vertical, kZRObjectPlaceAbove));
    SetRect(rect);
}

// Answers whether the stored flags really changed: setting bits 0x3 on flags 0x1 gives true, and
// doing it again gives false.
bool ZRObject::ChangeFlag(bool on, uint32_t bits)
{
    uint32_t flags = on ? (m_flags | bits) : (m_flags & ~bits);
    bool changed = flags != m_flags;
    m_flags = flags;
    return changed;
}

bool ZRObject::ChangeState(bool on, uint32_t bits)
{
    uint32_t state = on ? (m_state | bits) : (m_state & ~bits);
    bool changed = state != m_state;
    m_state = state;
    return changed;
}

void ZRObject::SetAuxFlag(bool on, uint8_t bits)
{
    m_extraFlags = on ? uint8_t(m_extraFlags | bits) : uint8_t(m_extraFlags & ~bits);
}

bool ZRObject::IsVisible(bool effective) const
{
    if (!GetFlag(kZRObjectFlagVisible))
        return false;
    if (!effective)
        return true;
    // The climb ends at the first parent that is not a group, so a hidden card or stack does not
    // count.
    for (ZRObject* parent = GetParent(); parent != nullptr && parent->GetType() == kZRObjectTypeGroup;
         parent = parent->GetParent()) {
        if (!parent->GetFlag(kZRObjectFlagVisible))
            return false;
    }
    return true;
}

// Asked for its own setting, the object looks at its own flag only. Otherwise one blocked ancestor
// blocks everything inside it.
bool ZRObject::IsSelectable(bool own) const
{
    if (own)
        return (m_extraFlags & kZRObjectExtraCantSelect) == 0;
    for (const ZRObject* object = this; object != nullptr; object = object->GetParent()) {
        if ((object->m_extraFlags & kZRObjectExtraCantSelect) != 0)
            return false;
        const ZRObject* parent = object->GetParent();
        if (parent == nullptr)
            break;
        ZRObjectType type = parent->GetType();
        // Cards and controls are still checked on the way up; anything else, such as a stack, ends
        // the climb before its flag is read.
        if (type != kZRObjectTypeCard && !ZRObjectTypeIsControl(type))
            break;
    }
    return true;
}

uint32_t ZRObject::GetEffectiveTool()
{
    ZRObjectHandle stack = GetStack();
    if (auto* owner = dynamic_cast<ZRStack*>(stack.Get()))
        return owner->GetEffectiveTool(*this);
    return ZRtool;
}

bool ZRObject::GetShowInvisibles()
{
    ZRObjectHandle stack = GetStack();
    if (auto* owner = dynamic_cast<ZRStack*>(stack.Get()))
        return owner->GetEffectiveShowInvisibles();
    return ZRshowinvisibles;
}

// An id of 0 asks for the current card, which may be created by the call. Null means no such card
// or no stack, and no error is left pending.
ZRObject* ZRObject::GetCard(uint32_t id)
{
    ZRObjectHandle stack = GetStack();
    auto* owner = dynamic_cast<ZRStack*>(stack.Get());
    if (owner == nullptr)
        return nullptr;
    ZRObject* card = id == 0 ? owner->EnsureCurrentCard() : owner->FindCardById(id);
    if (card == nullptr)
        ZRErrorReset();  // a stack that cannot make its first card has none to answer
    return card;
}

// True only when the group's bounds were recomputed with a positive answer, in which case the
// group is marked changed too. A group with locked updates is left as it is.
bool ZRObject::ResizeParentGroup()
{
    ZRObject* parent = GetParent();
    auto* group =
        parent != nullptr && parent->GetType() == kZRObjectTypeGroup ? dynamic_cast<ZRGroup*>(parent) : nullptr;
    if (group == nullptr || group->GetLockUpdates())
        return false;
    // A member being dragged or resized makes a scrolling group follow the mouse.
    const bool recentre = (m_state & (kStateMoving | kStateResizing)) != 0;
    if (!group->ComputeBounds(recentre))
        return false;
    group->MarkChanged(1);
    return true;
}

void ZRObject::MarkPropertyChanged(uint32_t property)
{
    if (property != kZRPropertyCustomPropertySet)
        MarkChanged(1);
}

void ZRObject::MarkChanged(uint8_t kinds)
{
    if ((m_changeFlags & kZRObjectChangeWatched) == 0)
        return;
    // The kinds are stored one bit higher, so kind 1 becomes 0x02. The mask keeps them off the
    // other bits of this byte, which also holds the watched and id cache marks.
    m_changeFlags |= uint8_t((kinds << 1) & kZRObjectChangeKindsMask);
    ZRobjectchangepending = true;
}

// --- Colours and patterns ---

// The index of a slot's entry in its slot-ordered array: the set mask bits below the slot's bit
// in the same half of the mask.
uint32_t ZRObject::SlotIndex(uint16_t maskBit) const
{
    // For mask 0x0512, colour slot 4 (0x0010) has one colour bit below it, 0x0002, so its index is
    // 1. Pattern slot 2 (0x0400) counts only 0x0100 and gets 1 as well; without the half mask the
    // two colour bits would count and the index would be 3.
    uint32_t below = (uint32_t(maskBit) - 1) & (maskBit >= 0x100 ? 0xFF00u : 0x00FFu);
    return uint32_t(std::popcount(uint32_t(m_colorMask) & below));
}

// The name is lent, not retained, so the caller must not release it and must retain it to keep it
// past the next change. When the slot is unset, neither output is written.
bool ZRObject::GetColor(uint32_t slot, ZRColor* color, ZRStringRef* name) const
{
    uint16_t bit = ColorBit(slot);
    if ((m_colorMask & bit) == 0)
        return false;
    uint32_t index = SlotIndex(bit);
    *color = m_colors[index];
    if (name != nullptr)
        *name = m_colorNames[index];
    return true;
}

void ZRObject::SetColor(uint32_t slot, const ZRColor& color, ZRStringRef name)
{
    uint16_t bit = ColorBit(slot);
    uint32_t index = SlotIndex(bit);
    // For an unset slot the index is the place where its entry belongs. With slots 0 and 2 set,
    // slot 1 gets index 1 and goes between them. Colours and names are parallel arrays, so both
    // take the insertion at the same index.
    if ((m_colorMask & bit) == 0) {
        m_colors.insert(m_colors.begin() + index, color);
        m_colorNames.insert(m_colorNames.begin() + index, RetainOrNull(name));
        m_colorMask |= bit;
        return;
    }
    m_colors[index] = color;
    ReplaceRetained(m_colorNames[index], name);
}

void ZRObject::RemoveColor(uint32_t slot)
{
    uint16_t bit = ColorBit(slot);
    if ((m_colorMask & bit) == 0)
        return;
    uint32_t index = SlotIndex(bit);
    // Erasing from the array drops only the bare reference, so the name has to be released first.
    ZRValueRelease(m_colorNames[index]);
    m_colors.erase(m_colors.begin() + index);
    m_colorNames.erase(m_colorNames.begin() + index);
    m_colorMask &= uint16_t(~bit);
}

bool ZRObject::GetPattern(uint32_t slot, uint32_t* imageId) const
{
    uint16_t bit = PatternBit(slot);
    if ((m_colorMask & bit) == 0)
        return false;
    *imageId = m_patterns[SlotIndex(bit)].imageId;
    return true;
}

void ZRObject::SetPattern(uint32_t slot, uint32_t imageId)
{
    uint16_t bit = PatternBit(slot);
    uint32_t index = SlotIndex(bit);
    if ((m_colorMask & bit) == 0) {
        // The new entry starts without a cached pattern and goes through the same code below as an
        // existing one.
        m_patterns.insert(m_patterns.begin() + index, PatternEntry{imageId, nullptr});
        m_colorMask |= bit;
    }
    PatternEntry& entry = m_patterns[index];
    entry.imageId = imageId;
    if (m_openCount == 0) {
        // One held for a draw while closed was the old image's; the next draw takes up the new one.
        ZRImagePatternCacheRelease(&ZRimagepatterncache, &entry.cached);
        entry.cached = nullptr;
        return;
    }
    // The new pattern is acquired before the old one is released, so setting the same image again
    // does not give up its hold in between.
    ZRPattern* old = entry.cached;
    entry.cached = ZRImagePatternCacheAcquire(&ZRimagepatterncache, imageId, this);
    ZRImagePatternCacheRelease(&ZRimagepatterncache, &old);
}

void ZRObject::RemovePattern(uint32_t slot)
{
    uint16_t bit = PatternBit(slot);
    if ((m_colorMask & bit) == 0)
        return;
    uint32_t index = SlotIndex(bit);
    ZRImagePatternCacheRelease(&ZRimagepatterncache, &m_patterns[index].cached);
    m_patterns.erase(m_patterns.begin() + index);
    m_colorMask &= uint16_t(~bit);
}

// Only looks and acquires nothing. Null can mean an unset slot or a set one whose pattern is not
// held at the moment.
ZRPattern* ZRObject::GetCachedPattern(uint32_t slot) const
{
    uint16_t bit = PatternBit(slot);
    if ((m_colorMask & bit) == 0)
        return nullptr;
    return m_patterns[SlotIndex(bit)].cached;
}

// Unlike GetCachedPattern, this acquires a missing pattern, even while the object is closed. The
// hold stays with the entry, so the caller must not release it; an acquisition that gave null is
// tried again on the next call.
ZRPattern* ZRObject::HoldPattern(uint32_t slot)
{
    uint16_t bit = PatternBit(slot);
    if ((m_colorMask & bit) == 0)
        return nullptr;
    PatternEntry& entry = m_patterns[SlotIndex(bit)];
    if (entry.cached == nullptr)
        entry.cached = ZRImagePatternCacheAcquire(&ZRimagepatterncache, entry.imageId, this);
    return entry.cached;
}

void ZRObject::AcquirePatterns()
{
    // A pattern taken up for a draw while the object was closed is already held.
    for (PatternEntry& entry : m_patterns)
        if (entry.cached == nullptr)
            entry.cached = ZRImagePatternCacheAcquire(&ZRimagepatterncache, entry.imageId, this);
}

// The entries keep their image ids, so the next open can acquire the patterns again. Clearing each
// pointer matters because the destructor calls this once more after Close.
void ZRObject::ReleasePatterns()
{
    for (PatternEntry& entry : m_patterns) {
        ZRImagePatternCacheRelease(&ZRimagepatterncache, &entry.cached);
        entry.cached = nullptr;
    }
}

// --- Script, tool tip and text attributes ---

void ZRObject::SetScript(ZRStringRef script)
{
    ReplaceRetained(m_script, script != nullptr ? script : kZREmptyString);
    // A new script ends the protected state, which belonged to the replaced one.
    m_internalFlags &= uint8_t(~kZRObjectInternalProtected);
    ForgetPlainOnPath();
}

void ZRObject::SetToolTip(ZRStringRef toolTip)
{
    ReplaceRetained(m_toolTip, toolTip != nullptr ? toolTip : kZREmptyString);
}

// The bits that say which text attributes exist keep their value whatever the caller passes. If
// they could be set from outside, a getter might dereference a block that was never made.
void ZRObject::SetFontFlags(uint8_t flags)
{
    m_fontFlags = uint8_t((m_fontFlags & kZRObjectFontAttributesMask) | (flags & ~kZRObjectFontAttributesMask));
}

ZRNameRef ZRObject::GetTextFont() const
{
    return (m_fontFlags & kZRObjectFontHasTextFont) != 0 ? m_fontAttributes->textFont : nullptr;
}

uint16_t ZRObject::GetTextStyle() const
{
    return (m_fontFlags & kZRObjectFontHasTextStyle) != 0 ? m_fontAttributes->textStyle : 0;
}

uint16_t ZRObject::GetTextSize() const
{
    return (m_fontFlags & kZRObjectFontHasTextSize) != 0 ? m_fontAttributes->textSize : 0;
}

// The block is made before the flag is set, as the getters rely on that order. A null font still
// counts as set, so GetTextFont answers null both for that and for no font.
void ZRObject::SetTextFont(ZRNameRef font)
{
    ReplaceRetained(EnsureFontAttributes().textFont, font);
    m_fontFlags |= kZRObjectFontHasTextFont;
}

void ZRObject::SetTextStyle(uint16_t style)
{
    EnsureFontAttributes().textStyle = style;
    m_fontFlags |= kZRObjectFontHasTextStyle;
}

void ZRObject::SetTextSize(uint16_t size)
{
    EnsureFontAttributes().textSize = size;
    m_fontFlags |= kZRObjectFontHasTextSize;
}

void ZRObject::ClearTextAttributes(uint8_t bits)
{
    bits &= kZRObjectFontAttributesMask;
    if (m_fontAttributes == nullptr)
        return;
    if ((bits & kZRObjectFontHasTextFont) != 0) {
        ZRValueRelease(m_fontAttributes->textFont);
        m_fontAttributes->textFont = nullptr;
    }
    if ((bits & kZRObjectFontHasTextStyle) != 0)
        m_fontAttributes->textStyle = 0;
    if ((bits & kZRObjectFontHasTextSize) != 0)
        m_fontAttributes->textSize = 0;
    m_fontFlags &= uint8_t(~bits);
    // The block goes with its last attribute. With font and size set, clearing the size keeps the
    // block, and clearing the font afterwards frees it.
    if ((m_fontFlags & kZRObjectFontAttributesMask) == 0)
        FreeFontAttributes();
}

ZRObject::FontAttributes& ZRObject::EnsureFontAttributes()
{
    if (m_fontAttributes == nullptr)
        m_fontAttributes = new FontAttributes{nullptr, 0, 0};
    return *m_fontAttributes;
}

void ZRObject::FreeFontAttributes()
{
    if (m_fontAttributes != nullptr)
        ZRValueRelease(m_fontAttributes->textFont);
    delete m_fontAttributes;
    m_fontAttributes = nullptr;
    // The presence bits must go with the block, since the getters test them and not the pointer.
    m_fontFlags &= uint8_t(~kZRObjectFontAttributesMask);
}

// --- Native layer ---

void* ZRObject::GetNativeView() const
{
    return m_nativeLayer != nullptr ? m_nativeLayer->GetNativeView() : nullptr;
}

// A null view removes the layer. A new layer is created before the old one is deleted, so running
// out of memory leaves the existing layer in place.
bool ZRObject::SetNativeLayer(void* view)
{
    ZRNativeLayer* layer = nullptr;
    if (view != nullptr) {
        layer = ZRscreen != nullptr ? ZRscreen->CreateNativeLayer(this, view) : ZRWidgetNativeLayerCreate(this, view);
        // A layer is only ever missing for want of memory.
        if (layer == nullptr)
            return ZRErrorThrowOutOfMemory();
    }
    delete m_nativeLayer;
    m_nativeLayer = layer;
    if (layer == nullptr)
        return true;
    // On a closed object the layer stays unattached until the first Open attaches it through
    // LayerOpen.
    if (m_openCount > 0)
        layer->Attach();
    ZRObject* parent = m_parent.Get();
    bool inGroup = parent != nullptr && parent->GetType() == kZRObjectTypeGroup;
    // Outside a group nothing clips the layer; inside one it is limited to the group's content
    // rectangle.
    ZRRectangle clip = kZRRectangleUnbounded;
    if (auto* group = inGroup ? dynamic_cast<ZRGroup*>(parent) : nullptr)
        clip = group->GetContentRect();
    // The new layer knows nothing of earlier changes, so geometry, viewport, tool and visibility
    // are all passed on here once; later changes reach it through the Layer methods.
    layer->SetGeometry(ToLayerRect(m_rect));
    layer->SetViewport(clip);
    layer->SetTool(GetEffectiveTool());
    layer->SetVisible(LayerVisibility(this));
    return true;
}
