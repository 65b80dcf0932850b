// The stack's record: construction, copying, destruction, deletion, reference removal, window
// attachments and externals. A stack owns its cards, controls, clips and substacks and destroys
// them with itself; engine-wide references to it are weak handles and read null once it is gone.
#include "objects/stack.h"
#include "render/tile_cache.h"
#include "objects/link_attributes.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "controls/button.h"
#include "controls/control.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "exec/parent_script.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/object_id_cache.h"
#include "objects/object_visitor.h"
#include "objects/stack_list.h"
#include "runtime/engine_names.h"
#include "runtime/event_queue.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"
#include "system/system.h"

ZRExternalHandlerListFactory ZRexternalhandlerlistfactory = nullptr;

namespace {

// Unnamed copies made within one second are told apart by a counter.
uint32_t s_lastCopySecond = 0;
uint32_t s_copyCounter = 0;

// External handlers running now, on any stack, and the lists unloaded meanwhile: the handler that
// runs may be one of theirs, so they go (and their libraries are finalised) once none runs.
uint32_t s_externalCalls = 0;
std::vector<ZRExternalHandlerList*> s_unloadedExternals;

void UnloadExternals(ZRExternalHandlerList* externals)
{
    if (externals == nullptr)
        return;
    if (s_externalCalls > 0) {
        try {
            s_unloadedExternals.push_back(externals);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    delete externals;
}

ZRExecStatus HandleByExternals(ZRExternalHandlerList* externals, ZRObject* object, ZRScriptHandlerType kind,
                               ZRNameRef message, ZRParameter* parameters)
{
    ++s_externalCalls;
    ZRExecStatus status = externals->Handle(object, kind, message, parameters);
    if (--s_externalCalls == 0)
        while (!s_unloadedExternals.empty()) {
            ZRExternalHandlerList* unloaded = s_unloadedExternals.back();
            s_unloadedExternals.pop_back();
            delete unloaded;
        }
    return status;
}

template <typename T>
void DestroyRing(T*& head)
{
    while (head != nullptr)
        delete head->RemoveFrom(head);
}

template <typename T>
T RetainOrNull(T value)
{
    return value != nullptr ? ZRRetain(value) : nullptr;
}

template <typename T>
void ReplaceRetained(T& field, T value)
{
    T old = field;
    field = RetainOrNull(value);
    if (old != nullptr)
        ZRValueRelease(old);
}

// Names an unnamed copy from the whole seconds of "the seconds", so that the names of a run after
// the machine restarted do not meet those of earlier runs.
void NameCopy(ZRStack* copy)
{
    uint32_t seconds = uint32_t(ZRSystemGetTime());
    ZRAutoRef<ZRStringRef> text;
    bool made;
    if (seconds != s_lastCopySecond || s_copyCounter == 0) {
        s_lastCopySecond = seconds;
        s_copyCounter = 1;
        made = ZRStringFormat(text.Out(), "Stack %u", seconds);
    } else {
        made = ZRStringFormat(text.Out(), "Stack %u.%u", seconds, ++s_copyCounter);
    }
    ZRAutoRef<ZRNameRef> name;
    if (made && ZRNameCreate(text.Get(), name.Out()))
        copy->SetName(name.Get());
    else
        ZRErrorReset();  // the copy stays unnamed
}

}  // namespace

ZRStack::ZRStack()
    : m_label(ZRRetain(kZREmptyString)),
      m_externals(ZRRetain(kZREmptyString)),
      m_fileName(ZRRetain(kZREmptyString))
{
    SetId(1001);
    SetInternalFlags(GetInternalFlags() | kZRObjectInternalAnswersStack);
    SetFlag(true, kZRObjectFlagOpaque | kZRObjectFlagVisible | kZRStackFlagResizable | kZRStackFlagDecorationsExplicit);
    SetRect(ZRRectangle{0, 0, 256, 256});
}

ZRStack::ZRStack(const ZRStack& source)
    : ZRObject(source),
      m_label(ZRRetain(source.m_label)),
      m_minWidth(source.m_minWidth),
      m_minHeight(source.m_minHeight),
      m_maxWidth(source.m_maxWidth),
      m_maxHeight(source.m_maxHeight),
      m_decorations(source.m_decorations),
      m_externals(ZRRetain(source.m_externals)),
      m_fileName(ZRRetain(kZREmptyString)),
      m_scriptOnly(source.m_scriptOnly),
      m_scriptOnlySettings(source.m_scriptOnlySettings),
      m_windowShapeId(source.m_windowShapeId),
      m_menubar(source.m_menubar != nullptr ? ZRRetain(source.m_menubar) : nullptr),
      m_preFullscreenRect(source.m_preFullscreenRect),
      m_userScale(source.m_userScale),
      m_fullscreenMode(source.m_fullscreenMode)
{
    SetId(source.GetId());
    SetInternalFlags(GetInternalFlags() | kZRObjectInternalAnswersStack);
    if (source.m_linkAttributes != nullptr && (m_linkAttributes = ZRLinkAttributesCreate()) != nullptr) {
        *m_linkAttributes = *source.m_linkAttributes;
        for (ZRStringRef* name :
             {&m_linkAttributes->colorName, &m_linkAttributes->hiliteColorName, &m_linkAttributes->visitedColorName})
            if (*name != nullptr)
                ZRRetain(*name);
    }
    if (ZRNameIsEmpty(GetName()))
        NameCopy(this);
    m_stackFiles.reserve(source.m_stackFiles.size());
    for (const StackFile& file : source.m_stackFiles)
        m_stackFiles.push_back(StackFile{ZRRetain(file.name), ZRRetain(file.path)});
    ZRRingForEach(source.m_controls, [this](ZRControl* control) {
        ZRControl* copy = control->Clone();
        if (copy == nullptr)
            return false;
        copy->SetId(control->GetId());
        copy->SetParent(this);
        copy->AppendTo(m_controls);
        return true;
    });
    ZRRingForEach(source.RealCards(), [this](ZRCard* card) {
        ZRCard* copy = new (std::nothrow) ZRCard(*card);
        if (copy == nullptr)
            return false;
        copy->SetParent(this);
        copy->AppendTo(m_cards);
        return true;
    });
    m_currentCard = m_cards;
    ZRRectangle rect = GetRect();
    rect.height = uint16_t(rect.height + source.m_scroll);
    SetRect(rect);
    SetFlag(false, kZRStackFlagHasStackFiles);
    SetFlag(!m_stackFiles.empty(), kZRStackFlagHasStackFiles);
}

ZRStack* ZRtemplatestack = nullptr;

ZRStack::~ZRStack()
{
    SetFlag(false, kZRStackFlagDestroyStack);
    SetState(true, kZRStackStateBeingDeleted);
    // Nothing is told any more: the stack is only counted closed.
    SetMode(kZRStackModeClosed);
    while (GetOpenCount() > 0)
        ZRObject::Close();
    DestroyRing(m_substacks);
    m_ownerStack.Clear();
    FreeIdCache();
    DestroyContents();
    ZRValueRelease(m_menubar);
    ZRValueRelease(m_documentFileName);
    ZRLinkAttributesDestroy(m_linkAttributes);
    ZRTileCacheDestroy(m_tileCache);
    if (ZRrecentcards != nullptr)
        ZRrecentcards->RemoveStack(this);
    if (ZRpushedcards != nullptr)
        ZRpushedcards->RemoveStack(this);
    DestroyRing(m_cards);
    if (ZRstacks != nullptr)
        ZRstacks->Remove(this);
    if (ZRtodestroy != nullptr)
        ZRtodestroy->Remove(this);
    std::erase(ZRstacksinuse, this);
    ClearStackFiles();
    OnWindowDetached();
    ZREventQueueFlushForStack(this);
    if (m_window != nullptr && ZRscreen != nullptr)
        ZRscreen->DestroyWindow(&m_window);
    ZRValueRelease(m_label);
    ZRValueRelease(m_externals);
    ZRValueRelease(m_fileName);
    ZRValueRelease(m_findText);
}

void ZRStack::DestroyContents()
{
    if (m_editedGroup != nullptr) {
        // The one-card view and the group's controls are the stack's while it is edited.
        DestroyRing(m_cards);
        DestroyRing(m_controls);
        m_cards = m_savedCards;
        m_controls = m_savedControls;
        m_currentCard = m_savedCurrentCard;
        m_savedCards = nullptr;
        m_savedControls = nullptr;
        m_editedGroup = nullptr;
    }
    DestroyRing(m_controls);
    DestroyRing(m_audioClips);
    DestroyRing(m_videoClips);
}

bool ZRStack::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnStack(this);
}

bool ZRStack::VisitChildren(uint32_t style, uint32_t part, ZRObjectVisitor& visitor)
{
    if ((style & kZRObjectTraverseOwned) == 0) {
        ZRRingForEach(m_cards, [&](ZRCard* card) { return card->Visit(part, visitor); }) &&
            ZRRingForEach(m_controls, [&](ZRControl* control) { return control->Traverse(style, part, visitor); });
        return true;
    }
    ZRRingForEach(m_cards, [&](ZRCard* card) { return card->Traverse(style, part, visitor); }) &&
        ZRRingForEach(m_controls,
                      [&](ZRControl* control) {
                          return control->GetParent() != this || control->Traverse(style, part, visitor);
                      }) &&
        ZRRingForEach(m_substacks, [&](ZRStack* stack) { return stack->Traverse(style, part, visitor); });
    return true;
}

bool ZRStack::CanDelete()
{
    return CanDelete(false);
}

bool ZRStack::CanDelete(bool enforceCantDelete)
{
    // A stack on its way out is not deleted again by the handlers its deletion runs.
    bool allowed = GetParent() != nullptr && GetRunningHandlers() == 0 && !GetState(kZRStackStateBeingDeleted) &&
                   !(enforceCantDelete && GetFlag(kZRStackFlagCantDelete)) &&
                   !(ZRdispatcher != nullptr && ZRdispatcher->GetStacks() == this) && !IsEditingGroup() &&
                   !ZRObjectIsMenuObject(this);
    if (!allowed) {
        ReportCannotDelete();
        return false;
    }
    return ZRRingForEach(m_cards, [](ZRCard* card) { return card->CanDelete(); }) &&
           ZRRingForEach(m_controls, [](ZRControl* control) { return control->CanDelete(); }) &&
           ZRRingForEach(m_substacks, [](ZRStack* stack) { return stack->CanDelete(false); });
}

void ZRStack::OutlastRunningMessages(ZRDeletionPool** pool) const
{
    ZRObject::OutlastRunningMessages(pool);
    ZRRingForEach(m_cards, [pool](ZRCard* card) { return card->OutlastRunningMessages(pool), true; });
    ZRRingForEach(m_controls, [pool](ZRControl* control) { return control->OutlastRunningMessages(pool), true; });
}

bool ZRStack::Delete(bool enforceCantDelete)
{
    if (!CanDelete(enforceCantDelete))
        return false;
    // Marked before the substacks go: their deleteStack handlers may not delete this stack too.
    SetState(true, kZRStackStateBeingDeleted);
    while (m_substacks != nullptr) {
        ZRStack* substack = m_substacks;
        if (!substack->Delete(enforceCantDelete)) {
            SetState(false, kZRStackStateBeingDeleted);
            return false;
        }
        substack->DetachPool(false);
        if (m_substacks == substack)
            substack->RemoveFrom(m_substacks);  // already queued; it must not be visited again
    }
    if (ZRscreen != nullptr)
        ZRscreen->UngrabPointer();
    if (ZRdispatcher != nullptr && ZRdispatcher->GetMenuOwner() == this)
        ZRdispatcher->ClearMenuOwner();
    if (GetOpenCount() > 0) {
        SetFlag(true, kZRStackFlagDestroyWindow);
        while (GetOpenCount() > 0)
            Close();
    }
    ZRObjectHandle self(this);
    if (ZRCard* card = m_currentCard != nullptr ? m_currentCard : m_cards)
        card->SendNotice(ZREngineName<"deleteStack">());
    if (!self.IsValid())
        return true;
    NotifyAttachments(kZRStackAttachmentDeleted);
    if (m_window != nullptr && ZRscreen != nullptr && !GetState(kZRStackStateWindowBorrowed)) {
        // Views that modules own go back to them rather than down with the window.
        LayerDetach();
        ZRscreen->DestroyWindow(&m_window);
    }
    RemoveReferences();
    return ZRObject::Delete(enforceCantDelete);
}

void ZRStack::RemoveReferences()
{
    ZRRingForEach(m_controls, [](ZRControl* control) { return control->RemoveReferences(), true; });
    ZRRingForEach(m_audioClips, [](ZRObject* clip) { return clip->RemoveReferences(), true; });
    ZRRingForEach(m_videoClips, [](ZRObject* clip) { return clip->RemoveReferences(), true; });
    ZRRingForEach(m_cards, [](ZRCard* card) { return card->RemoveReferences(), true; });
    ZRObject* parent = GetParent();
    if (ZRdispatcher != nullptr && ZRdispatcher->IsMainStack(this))
        ZRdispatcher->RemoveMainStack(this);
    else if (ZRdispatcher != nullptr && ZRdispatcher->IsEngineStack(this))
        ZRdispatcher->RemoveEngineStack(this);
    else if (parent != nullptr && parent->GetType() == kZRObjectTypeStack)
        static_cast<ZRStack*>(parent)->RemoveSubstack(this);
    if (ZRtopstack.Refers(this)) {
        ZRtopstack.Clear();
        if (ZRstacks != nullptr)
            ZRstacks->Restack(nullptr);
    }
    // Without a top stack (no window open) the default falls back to the home stack, as with no
    // default stack at all no stack could be found by name.
    ZRObjectHandle fallback = ZRtopstack;
    if (!fallback.IsValid() && ZRdispatcher != nullptr && ZRdispatcher->GetStacks() != this)
        fallback.Assign(ZRdispatcher->GetStacks());
    if (ZRstaticdefaultstack.Refers(this))
        ZRstaticdefaultstack = fallback;
    if (ZRdefaultstack.Refers(this))
        ZRdefaultstack = fallback;
    // Last first, each button that shows this stack as its menu forgets it.
    while (!m_menuButtons.empty()) {
        ZRObject* button = m_menuButtons.back();
        m_menuButtons.pop_back();
        if (button->GetType() == kZRObjectTypeButton)
            static_cast<ZRButton*>(button)->ForgetMenuStack(this);
    }
    std::erase(ZRstacksinuse, this);
    ZREventQueueFlushForStack(this);
    ZRObject::RemoveReferences();
}

void ZRStack::SetLabel(ZRStringRef label)
{
    ReplaceRetained(m_label, label != nullptr ? label : kZREmptyString);
}

ZRStack* ZRStack::GetOwnerStack() const
{
    return static_cast<ZRStack*>(m_ownerStack.Get());
}

void ZRStack::SetOwnerStack(ZRStack* owner)
{
    m_ownerStack.Assign(owner);
}

void ZRStack::SetExternals(ZRStringRef externals)
{
    ReplaceRetained(m_externals, externals != nullptr ? externals : kZREmptyString);
}

// --- Window and attachments ---

void ZRStack::AttachWindow(ZRWindowRecord* window)
{
    m_window = window;
    OnWindowAttached();
    LayerAttach();
}

void ZRStack::LayerToolChanged()
{
    if (m_currentCard != nullptr)
        m_currentCard->LayerToolChanged();
}

void ZRStack::LayerSyncGeometry()
{
    if (m_currentCard != nullptr)
        m_currentCard->LayerSyncGeometry();
}

void ZRStack::LayerAttach()
{
    if (m_currentCard != nullptr)
        m_currentCard->LayerAttach();
}

void ZRStack::LayerDetach()
{
    if (m_currentCard != nullptr)
        m_currentCard->LayerDetach();
}

void ZRStack::DetachWindow()
{
    if (m_window == nullptr)
        return;
    OnWindowDetached();
    m_cursor = nullptr;
    m_window = nullptr;
}

void ZRStack::OnWindowAttached()
{
    NotifyAttachments(kZRStackAttachmentWindowAttached);
    LoadExternals();
}

void ZRStack::OnWindowDetached()
{
    if (m_window != nullptr)
        NotifyAttachments(kZRStackAttachmentWindowDetached);
    // Unloading runs the libraries' own code, which may reach this stack again: the list is no
    // longer the stack's while it goes, so nothing offers it a message or unloads it twice.
    ZRExternalHandlerList* externals = std::exchange(m_externalHandlers, nullptr);
    m_externalIdle = nullptr;
    ForgetPlainOnPath();
    UnloadExternals(externals);
}

void ZRStack::NotifyAttachments(ZRStackAttachmentEvent event)
{
    // A callback may remove its own entry: walk a copy.
    std::vector<Attachment> attachments = m_attachments;
    for (const Attachment& attachment : attachments)
        attachment.callback(attachment.userData, this, event);
}

bool ZRStack::AddAttachment(void* userData, ZRStackAttachmentCallback callback)
{
    for (const Attachment& attachment : m_attachments)
        if (attachment.userData == userData && attachment.callback == callback)
            return true;
    try {
        m_attachments.insert(m_attachments.begin(), Attachment{userData, callback});
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    if (m_window != nullptr)
        callback(userData, this, kZRStackAttachmentWindowAttached);
    return true;
}

void ZRStack::RemoveAttachment(void* userData, ZRStackAttachmentCallback callback)
{
    std::erase_if(m_attachments, [&](const Attachment& attachment) {
        return attachment.userData == userData && attachment.callback == callback;
    });
}

// Only stacks read from disk load externals, and only when the security policy allows it.
void ZRStack::LoadExternals()
{
    if (!m_readFromDisk || m_externalHandlers != nullptr || ZRStringIsEmpty(m_externals) ||
        ZRexternalhandlerlistfactory == nullptr || (ZRsecuremode & (1u << kZRSecurityCategoryExternal)) != 0)
        return;
    ZRExternalHandlerList* list = ZRexternalhandlerlistfactory(this);
    if (list == nullptr)
        return;
    uint32_t length = ZRStringGetLength(m_externals), start = 0;
    while (start <= length) {
        uint32_t end = start;
        while (end < length && ZRStringGetCharAtIndex(m_externals, end) != '\n')
            ++end;
        if (end > start) {
            ZRAutoRef<ZRStringRef> line;
            if (ZRStringCopySubstring(m_externals, ZRRange{start, end - start}, line.Out()))
                list->Load(line.Get());
            else
                ZRErrorReset();
        }
        start = end + 1;
    }
    if (list->IsEmpty())
        delete list;
    else
        m_externalHandlers = list;
    ForgetPlainOnPath();
}

namespace {

// A closed stack that names externals gets its window, and with it its externals, when a message
// other than startUp reaches it, so that its handlers can call them before it ever opens.
void EnsureWindowForExternals(ZRStack* stack, ZRNameRef message)
{
    if (stack->GetWindow() != nullptr || ZRscreen == nullptr || !stack->IsReadFromDisk() ||
        ZRStringIsEmpty(stack->GetExternals()) || ZRexternalhandlerlistfactory == nullptr ||
        (ZRsecuremode & (1u << kZRSecurityCategoryExternal)) != 0 || stack->GetState(kZRStackStateBeingDeleted) ||
        ZRNameIsEqualToCaseless(message, ZREngineName<"startUp">()))
        return;
    ZRWindowRef window = nullptr;
    if (ZRscreen->CreateWindow(&window))
        stack->AttachWindow(window);
    else
        ZRErrorReset();
}

}  // namespace

ZRExecStatus ZRStack::HandleMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters,
                                    ZRObject* sender)
{
    EnsureWindowForExternals(this, message);
    if (ZRdynamicpath) [[unlikely]] {
        // Passed on from a stack that does not hold the dynamic card, the message goes on along
        // that card's path instead. Once it reaches the card's stack the two paths are one, so the
        // stacks above do not send it round that card again. A stack that a message starts at (a
        // front script) handles it as always.
        ZRObject* card = ZRdynamiccard.Get();
        if (card == nullptr || card->GetParent() == this) {
            ZRdynamicpath = false;
        } else if (sender != nullptr) {
            ZRdynamicpath = false;
            ZRExecStatus status = card->HandleMessage(kind, message, parameters, this);
            if (status == kZRExecStatusError && !ZRerrorobject.IsValid())
                ZRerrorobject.Assign(this);
            return status;
        }
    }
    if (m_externalHandlers == nullptr)
        return ZRObject::HandleMessage(kind, message, parameters, sender);
    auto passOrNotHandled = [](ZRExecStatus status) {
        return status == kZRExecStatusPass || status == kZRExecStatusNotHandled;
    };
    bool targetExisted = ZRtarget.IsValid();
    ZRExecStatus status = HandleOwnScript(kind, message, parameters);
    bool passing = sender != nullptr;
    // The script may have closed the window, which unloads the externals.
    if (m_externalHandlers != nullptr &&
        (status == kZRExecStatusNotHandled || (passing && status == kZRExecStatusPass))) {
        ZRExecStatus external = HandleByExternals(m_externalHandlers, this, kind, message, parameters);
        if (status != kZRExecStatusPass || !passOrNotHandled(external))
            status = external;
        if (passOrNotHandled(status) && targetExisted && !ZRtarget.IsValid())
            status = kZRExecStatusNormal;
    }
    return PassToOwner(kind, message, parameters, passing, status);
}
