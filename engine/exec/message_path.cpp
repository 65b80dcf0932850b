// Sending a message along the path: front scripts, the object (its behaviors' "before" handlers,
// its own handler, its behaviors' handlers, their "after" handlers), then its owners. Every global
// a message changes is saved on entry and put back on the way out; an object deleted by its own
// handler stays alive until the message returns, because it is marked as having a message running
// and deleting it then queues it on a pool further out.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/handler_list.h"
#include "exec/handler_run.h"
#include "exec/message_path.h"
#include "exec/parameter.h"
#include "exec/parent_script.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/memory.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "objects/default_stack.h"
#include "controls/control.h"
#include "objects/deletion_pool.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "objects/object.h"
#include "runtime/engine.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"

ZRObjectHandle ZRtarget;
uint32_t ZRtargetpart;
ZRObjectHandle ZRerrorlockowner;
ZRObjectHandle ZRdynamiccard;
bool ZRdynamicpath;
bool ZRrecursionguard = true;
uintptr_t ZRstackguardlow = 0;
uintptr_t ZRstackguardspan = UINTPTR_MAX;
uint32_t ZRrecursionguardtrips;
ZRMessageMessagesFlag ZRmessagemessages;
uint32_t ZRrunhooks;
uint16_t ZRdebugcontextindex = 0xFFFF;
std::vector<ZRScriptRingEntry> ZRfrontscripts;
std::vector<ZRScriptRingEntry> ZRbackscripts;

namespace {

constexpr uint16_t kNoDebugContext = 0xFFFF;

// Behaviors being resolved one inside the other (ZRObject::ResolveBehavior).
uint32_t s_resolvingBehaviors = 0;

bool IsPassOrNotHandled(ZRExecStatus status)
{
    return status == kZRExecStatusPass || status == kZRExecStatusNotHandled;
}

// Records the object as the one in which the error happened, unless a living one is recorded.
void NoteErrorObject(ZRObject* object)
{
    if (!ZRerrorobject.IsValid())
        ZRerrorobject.Assign(object);
}

}  // namespace

const char* ZRScriptHandlerTypeWord(ZRScriptHandlerType type)
{
    switch (type) {
    case kZRScriptHandlerTypeFunction:
        return "function";
    case kZRScriptHandlerTypeGetProp:
        return "getprop";
    case kZRScriptHandlerTypeSetProp:
        return "setprop";
    case kZRScriptHandlerTypeBefore:
        return "before";
    case kZRScriptHandlerTypeAfter:
        return "after";
    default:
        return "message";
    }
}

void ZRWriteHeadlessScriptError(ZRObject* object, const char* kind, uint16_t line, uint16_t column)
{
    ZRAutoRef<ZRStringRef> name, text;
    ZRAutoRef<ZRStreamRef> stream;
    void* bytes = nullptr;
    size_t count = 0;
    if (object->GetNameProperty(kZRPropertyName, 0, name.Out()) &&
        ZRStringFormat(text.Out(), "%@: Script %s error at line %u, column %u in %@\n",
                       ZRcommandname != nullptr ? ZRcommandname : kZREmptyString, kind, unsigned(line),
                       unsigned(column), name.Get()) &&
        ZRSStreamGetStandardError(stream.Out()) &&
        ZRStringConvertToBytes(text.Get(), kZRStringEncodingUTF8, false, &bytes, &count))
        ZRStreamWrite(stream.Get(), bytes, count);
    ZRMemoryDeallocate(bytes);
    ZRErrorReset();  // nowhere to report a failure to report
    ZRunhandlederror = true;
}

namespace {

// The first "code,line,column[,hint]" row of an error text with a line, as line and column.
bool FirstErrorPosition(ZRValueRef errors, uint16_t* line, uint16_t* column)
{
    void* bytes = nullptr;
    size_t count = 0;
    if (errors == nullptr || ZRValueGetTypeCode(errors) != kZRValueTypeCodeString)
        return false;
    if (!ZRStringConvertToBytes(static_cast<ZRStringRef>(errors), kZRStringEncodingUTF8, false, &bytes, &count)) {
        ZRErrorReset();
        return false;
    }
    std::string_view rows(static_cast<const char*>(bytes), count);
    bool found = false;
    while (!rows.empty() && !found) {
        const size_t end = std::min(rows.find('\n'), rows.size());
        unsigned code = 0, rowLine = 0, rowColumn = 0;
        const std::string row(rows.substr(0, end));
        if (std::sscanf(row.c_str(), "%u,%u,%u", &code, &rowLine, &rowColumn) == 3 && rowLine != 0) {
            *line = uint16_t(rowLine);
            *column = uint16_t(rowColumn);
            found = true;
        }
        rows.remove_prefix(std::min(end + 1, rows.size()));
    }
    ZRMemoryDeallocate(bytes);
    return found;
}

}  // namespace

void ZRWriteUnshownScriptError(ZRObject* object, ZRValueRef execErrors, ZRValueRef parseErrors)
{
    uint16_t line = 0, column = 0;
    if (FirstErrorPosition(execErrors, &line, &column))
        ZRWriteHeadlessScriptError(object, "execution", line, column);
    else if (FirstErrorPosition(parseErrors, &line, &column))
        ZRWriteHeadlessScriptError(object, "parsing", line, column);
    else
        ZRWriteHeadlessScriptError(object, "execution", 0, 0);
}

namespace {

// The line written for an error that reaches the top without a user interface.
void WriteHeadlessError(ZRObject* object)
{
    uint16_t line, column;
    ZRexecerrors.GetFirstPosition(&line, &column);
    ZRWriteHeadlessScriptError(object, "execution", line, column);
}

const char* HandlerKindWord(const ZRScriptHandler* handler)
{
    return handler->IsPrivate() ? "private" : ZRScriptHandlerTypeWord(handler->GetType());
}

}  // namespace

// Tells the object that a handler runs, with the handler's kind word and name as the message's
// parameters and messageMessages off meanwhile. A list that cannot be made loses the announcement,
// not the message.
[[gnu::noinline]] void ZRAnnounceHandler(ZRObject* object, ZRScriptHandler* handler)
{
    ZRAutoRef<ZRStringRef> kind;
    ZRParameter* parameters = nullptr;
    const char* word = HandlerKindWord(handler);
    if (!ZRStringCreateWithNativeChars(word, uint32_t(strlen(word)), kind.Out())) {
        ZRErrorReset();
        return;
    }
    ZRValueRef values[] = {kind.Get(), handler->GetName()};
    if (!ZRParameterListCreateWithValues(values, &parameters)) {
        ZRErrorReset();
        return;
    }
    ZRAutoRef<ZRValueRef> result;
    if (ZRresult != nullptr && !ZRresult->CopyValueRef(result.Out()))
        ZRErrorReset();
    ZRmessagemessages = false;
    object->SendNotice(ZREngineName<"messageHandled">(), parameters);
    ZRmessagemessages = true;
    ZRParameterListDelete(parameters);
    if (result.Get() != nullptr && !ZRresult->StoreAtPath(ZRKeyPath(), false, result.Get()))
        ZRErrorReset();
}

bool ZRObjectIsOfStack(ZRObject* object, ZRObject* stack)
{
    return object == stack || object->GetStack().Get() == stack;
}

[[gnu::noinline]] void ZRNoteHandlerFailed(ZRObject* scriptObject, ZRScriptHandler* handler)
{
    if (handler->GetReferenceNumber() != 0) {
        ZRexecerrors.AddWithNumber(kZRErrorExtensionHandlerFailed, 0, 0, handler->GetReferenceNumber());
        return;
    }
    ZRAutoRef<ZRStringRef> longId;
    if (!scriptObject->GetNameProperty(kZRPropertyLongId, 0, longId.Out()))
        ZRErrorReset();
    ZRexecerrors.Add(kZRErrorHandlerFailed, 0, 0, longId.Get());
}

namespace {

// The use at that level of a behavior chain (0: the first use itself), or null past its end. Walks
// that may run script between levels find their place again from the object each time: a
// handler, or the compile of a behavior's script (which sends "scriptParsingError"), may rebuild
// the chain and free the uses walked so far.
ZRParentScriptUse* UseAtLevel(ZRParentScriptUse* use, uint32_t level)
{
    for (; use != nullptr && level > 0; --level)
        use = use->GetChainedUse();
    return use;
}

// The behavior object of that level of a behavior chain, or null.
ZRObject* BehaviorAtLevel(ZRParentScriptUse* first, uint32_t level)
{
    ZRParentScriptUse* use = UseAtLevel(first, level);
    return use != nullptr ? use->GetParentScript()->GetObject() : nullptr;
}

// A handler of the object's script, when present and not private.
ZRScriptHandler* PublicHandler(ZRObject* object, ZRScriptHandlerType kind, ZRNameRef message)
{
    ZRScriptHandler* handler = object->FindHandler(kind, message);
    return handler != nullptr && !handler->IsPrivate() ? handler : nullptr;
}

}  // namespace

uint32_t ZRRecursionGuardLimit()
{
    return ZRRecursionGuardBytes();
}

void ZRRecursionGuardUpdate()
{
    if (!ZRrecursionguard || ZRstackbase == 0) {
        ZRstackguardlow = 0;
        ZRstackguardspan = UINTPTR_MAX;
        return;
    }
    // The distance is measured either side of the base; the bounds may wrap, which the test's
    // own subtraction undoes.
    const uintptr_t limit = ZRRecursionGuardBytes();
    ZRstackguardlow = ZRstackbase - limit;
    ZRstackguardspan = 2 * limit;
}

bool ZRRecursionLimitExceeded()
{
    if (!ZRRecursionLimitReached())
        return false;
    ++ZRrecursionguardtrips;
    return true;
}

std::vector<ZRObjectHandle> ZRScriptRingObjects(const std::vector<ZRScriptRingEntry>& ring)
{
    std::vector<ZRObjectHandle> objects;
    objects.reserve(ring.size());
    for (const ZRScriptRingEntry& entry : ring)
        if (!entry.removed && entry.object.IsValid())
            objects.push_back(entry.object);
    return objects;
}

bool ZRScriptRingHolds(const std::vector<ZRScriptRingEntry>& ring, const ZRObject* object)
{
    for (const ZRScriptRingEntry& entry : ring)
        if (!entry.removed && entry.object.Get() == object)
            return true;
    return false;
}

bool ZRScriptRingRemove(std::vector<ZRScriptRingEntry>& ring, const ZRObject* object)
{
    for (ZRScriptRingEntry& entry : ring) {
        if (!entry.removed && entry.object.Get() == object) {
            entry.removed = true;
            return true;
        }
    }
    return false;
}

void ZRScriptRingsPurge()
{
    for (std::vector<ZRScriptRingEntry>* ring : {&ZRfrontscripts, &ZRbackscripts})
        std::erase_if(*ring, [](const ZRScriptRingEntry& entry) { return entry.removed || !entry.object.IsValid(); });
}

ZRExecStatus ZRSendToFrontScripts(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters)
{
    ZRExecStatus answer = kZRExecStatusNotHandled;
    for (const ZRObjectHandle& handle : ZRScriptRingObjects(ZRfrontscripts)) {
        ZRObject* object = handle.Get();
        if (object == nullptr || !ZRScriptRingHolds(ZRfrontscripts, object))
            continue;
        bool savedPath = ZRdynamicpath;
        ZRdynamicpath = ZRdynamiccard.IsValid();
        ZRExecStatus status = object->HandleMessage(kind, message, parameters, nullptr);
        ZRdynamicpath = savedPath;
        if (!IsPassOrNotHandled(status))
            return status;
        if (status == kZRExecStatusPass)
            answer = kZRExecStatusPass;
    }
    return answer;
}

namespace {

constexpr size_t kMaxWalked = 8;

// What the walk found for a message sent to an object: the plain objects it passed by, up to the
// one whose public handler it runs first. It holds while ZRObject::GetPathEpoch stays, which
// nothing that could change one of those objects' links, plainness or handlers leaves alone. The
// message is the handler's own name, which the handler keeps alive while the entry holds; a send
// under another spelling finds its handler by walking. While a send runs along an entry, the entry
// is not noted over: the send reads the objects walked again after its handler returned.
// Aligned to a cache line, which also makes its size a power of two: an entry is found by a shift.
struct alignas(64) SentPath {
    ZRObject* start = nullptr;
    ZRNameRef message = nullptr;
    uint64_t epoch = 0;
    ZRScriptHandler* handler = nullptr;
    ZRObject* owner = nullptr;  // the handler's object, the last walked: read by every send
    uint32_t count = 0;         // objects walked
    uint32_t running = 0;       // sends running along the entry
    ZRObject* walked[kMaxWalked] = {};
};
constexpr size_t kSentPaths = 64;  // a power of two
SentPath gSentPaths[kSentPaths];   // main thread only, as objects are

SentPath& SentPathFor(ZRObject* object, ZRNameRef message)
{
    return gSentPaths[((reinterpret_cast<uintptr_t>(object) ^ reinterpret_cast<uintptr_t>(message)) >> 4) &
                      (kSentPaths - 1)];
}

// A walk's answer: a message passed on anywhere below comes back passed when nobody above handled
// it, and on an error every object walked is named, the innermost last, as the error object.
[[gnu::always_inline]] inline ZRExecStatus EndWalk(ZRExecStatus status, bool passed, ZRObject* const* walked,
                                                   size_t count)
{
    if (passed && IsPassOrNotHandled(status))
        status = kZRExecStatusPass;
    if (status == kZRExecStatusError)
        while (count > 0)
            NoteErrorObject(walked[--count]);
    return status;
}

// object->HandleMessage(kind, message, parameters, sender), as its owners would be asked in turn.
// With a record (of a message sent to object), the walk up to the first handler it runs is noted
// in it.
ZRExecStatus HandleUpward(ZRObject* object, ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters,
                          ZRObject* sender, SentPath* record = nullptr)
{
    // Most objects on a path are plain: no behavior, nothing of their own beyond a script that is
    // compiled or empty. Their part is their public handler alone, so they are walked in a loop
    // rather than each through its own HandleMessage. A message passed on anywhere below comes
    // back passed when nobody above handles it, and on an error every object walked is named, the
    // innermost last, as the error object the way their own calls would have named them. On a
    // dynamic path each object answers for itself: a stack may send the message elsewhere.
    ZRObject* walked[kMaxWalked];
    size_t count = 0;
    bool passed = false;
    ZRExecStatus status = kZRExecStatusNotHandled;
    const uint64_t epoch = record != nullptr ? ZRObject::GetPathEpoch() : 0;
    for (;;) {
        if (count == kMaxWalked || ZRdynamicpath || !object->IsPlainOnPath()) [[unlikely]] {
            status = object->HandleMessage(kind, message, parameters, count > 0 ? walked[count - 1] : sender);
            break;
        }
        walked[count++] = object;
        ZRScriptHandlerList* list = object->GetHandlerList();
        ZRScriptHandler* handler = list != nullptr ? list->LookUpHandler(kind, message) : nullptr;
        if (handler != nullptr && !handler->IsPrivate()) {
            if (record != nullptr && record->running == 0 && handler->GetName() == message) {
                record->start = walked[0];
                record->message = message;
                record->epoch = epoch;
                record->handler = handler;
                record->owner = object;
                record->count = uint32_t(count);
                std::copy_n(walked, count, record->walked);
            }
            record = nullptr;
            status = ZRRunOwnHandler(object, handler, parameters, ZRtarget.IsValid());
            if (!IsPassOrNotHandled(status))
                break;
            passed = passed || status == kZRExecStatusPass;
        }
        object = object->GetMessageParent();
        if (object == nullptr)
            break;
        status = kZRExecStatusNotHandled;
    }
    return EndWalk(status, passed, walked, count);
}

// The rest of SendAlongPath once the handler passed, did not handle the message or failed: the walk
// goes on above the handler's object as HandleUpward's would, and ends as HandleUpward's does. The
// record's message is the send's: it matched.
[[gnu::noinline]] ZRExecStatus GoOnAlongPath(const SentPath& record, ZRParameter* parameters, ZRExecStatus status)
{
    ZRNameRef message = record.message;
    bool passed = false;
    if (IsPassOrNotHandled(status)) {
        passed = status == kZRExecStatusPass;
        ZRObject* above = record.owner->GetMessageParent();
        status = above != nullptr ? HandleUpward(above, kZRScriptHandlerTypeCommand, message, parameters, record.owner)
                                  : kZRExecStatusNotHandled;
    }
    return EndWalk(status, passed, record.walked, record.count);
}

// HandleUpward for a message sent to the object whose walk the record holds: the handler it found
// runs at once. Inline: a send that finds its path noted comes here.
[[gnu::always_inline]] inline ZRExecStatus SendAlongPath(SentPath& record, ZRParameter* parameters, bool targetExisted)
{
    // The handler's own sends may come to the same entry; none notes over it meanwhile.
    ++record.running;
    ZRExecStatus status = ZRRunOwnHandler(record.owner, record.handler, parameters, targetExisted);
    if (IsPassOrNotHandled(status) || status == kZRExecStatusError) [[unlikely]]
        status = GoOnAlongPath(record, parameters, status);
    --record.running;
    return status;
}

}  // namespace

namespace {

// The message's run from the object on, once front scripts passed it or there were none: along
// the path noted by the last send of it to the object, or by walking. A front script may have
// deleted the object: its handle tells, its memory lasts.
// targetIsObject: ZRtarget holds the object's own handle; epoch: ZRObject::GetPathEpoch() now.
[[gnu::always_inline]] inline ZRExecStatus SendFromObject(ZRObject* object, ZRNameRef message, ZRParameter* parameters,
                                                          ZRExecStatus status, bool targetIsObject, uint64_t epoch)
{
    if (!object->GetHandle().IsValid())
        return kZRExecStatusNormal;
    SentPath& path = SentPathFor(object, message);
    ZRExecStatus own = path.start == object && path.message == message && path.epoch == epoch
                           ? SendAlongPath(path, parameters, targetIsObject || ZRtarget.IsValid())
                           : HandleUpward(object, kZRScriptHandlerTypeCommand, message, parameters, object, &path);
    return status == kZRExecStatusPass && own == kZRExecStatusNotHandled ? kZRExecStatusPass : own;
}

// What a send does last with its answer: an error is reported unless errors are suppressed or a
// try runs, and what a handler of a message the engine raised left in the result is nobody's
// answer.
[[gnu::always_inline]] inline void FinishSend(ZRObject* object, ZRExecStatus status, bool sent)
{
    if (status == kZRExecStatusError && ZRsuppresserrors <= 0 && ZRtrydepth <= 0) {
        if (ZRnoui) {
            WriteHeadlessError(object);
            // Reported, as the dialog's path reports it: the next error starts a list of its own.
            if (!sent)
                ZRErrorListClear(&ZRexecerrors);
        } else if (!sent) {
            object->ReportScriptError();
        }
    } else if (!sent && ZRresult != nullptr) {
        ZRresult->Clear();
    }
}

// SendMessage for every case but a script's send to an object of the default stack without front
// scripts, once the message is known to be neither locked nor for an internal or ownerless object.
[[gnu::noinline]] ZRExecStatus SendAnyMessage(ZRObject* object, ZRNameRef message, ZRParameter* parameters,
                                              bool changeDefault, bool sent, bool force)
{
    if (object->GetFlag(kZRObjectFlagDisabled) && object->GetEffectiveTool() == kZRToolBrowse && !sent && !force)
        return kZRExecStatusNotHandled;

    // As GetStack finds it: the object or owner that answers for the stack, or none when the
    // default stack is the object's stack.
    ZRObject* answering =
        (object->GetInternalFlags() & kZRObjectInternalAnswersStack) != 0 ? object : object->GetStackOwner();
    ZRObjectHandle stack;
    bool stackIsDefault = true;
    if (answering != nullptr) {
        stack = answering->GetStack();
        stackIsDefault = stack == ZRdefaultstack;
    }
    // A send that leaves the default stack as it is has nothing to put back: it holds no reference
    // of its own then, unless front scripts run before the stack is asked for.
    const bool holdsStack = !(changeDefault && sent && stackIsDefault && ZRfrontscripts.empty());
    if (holdsStack && answering == nullptr)
        stack = ZRdefaultstack;

    bool beganMessage = object->BeginMessage();
    // The engine's own message has no caller among the handlers running further out.
    const uint32_t savedFloor = sent ? ZRexeccontextfloor : ZRExecContextStackRaiseFloor();
    // What the message changes is moved aside rather than copied.
    ZRObjectHandle savedDefault;
    ZRObjectHandle savedTarget;
    uint32_t savedPart = ZRtargetpart;
    if (changeDefault) {
        if (!stackIsDefault) {
            savedDefault = std::move(ZRdefaultstack);
            ZRdefaultstack = stack;
        } else if (!sent) {
            savedDefault = ZRdefaultstack;
        }
        savedTarget = std::move(ZRtarget);
        ZRtarget = object->GetHandle();
        ZRtargetpart = 0;
    } else {
        savedDefault = ZRdefaultstack;
        savedTarget = ZRtarget;
    }
    bool savedPath = ZRdynamicpath;
    ZRdynamicpath = false;

    ZRExecStatus status;
    if (ZRscreen != nullptr && ZRscreen->AbortKeyPressed()) {
        ZRerrorobject.Assign(object);
        status = kZRExecStatusError;
    } else {
        ZRdebugcontextindex = kNoDebugContext;
        status = ZRfrontscripts.empty() ? kZRExecStatusNotHandled
                                        : ZRSendToFrontScripts(kZRScriptHandlerTypeCommand, message, parameters);
        // Without a reference of its own nothing ran yet: the default stack still is the stack.
        if ((holdsStack ? stack : ZRdefaultstack).IsValid() && IsPassOrNotHandled(status))
            status = SendFromObject(object, message, parameters, status, false, ZRObject::GetPathEpoch());
    }

    // A script that chose another default stack during a message it sent keeps its choice.
    if (savedDefault.IsValid() && !(savedDefault == ZRdefaultstack) &&
        (!sent || !changeDefault || ZRdefaultstack == stack))
        ZRdefaultstack = std::move(savedDefault);
    ZRtarget = std::move(savedTarget);
    ZRtargetpart = savedPart;
    ZRdynamicpath = savedPath;
    ZRExecContextStackRestoreFloor(savedFloor);
    object->EndMessage(beganMessage);  // a deleted object is still queued on the outer pool: valid here
    FinishSend(object, status, sent);
    return status;
}

// A script's send, with the default stack to change to the object's stack and no front scripts:
// the common case. When the default stack already is the object's stack, the send runs with only
// what that case needs (no default stack to put back, no stack of its own to hold); otherwise it
// is SendAnyMessage's.
[[gnu::noinline]] ZRExecStatus SendScriptMessage(ZRObject* object, ZRNameRef message, ZRParameter* parameters)
{
    ZRObject* answering =
        (object->GetInternalFlags() & kZRObjectInternalAnswersStack) != 0 ? object : object->GetStackOwner();
    if (answering != nullptr && !(answering->GetStack() == ZRdefaultstack))
        return SendAnyMessage(object, message, parameters, true, true, false);
    // Read once for the stack's owner and the noted path, unless the screen is asked for the abort
    // key between.
    const uint64_t epoch = ZRObject::GetPathEpoch();

    bool beganMessage = object->BeginMessage();
    ZRObjectHandle savedTarget = std::move(ZRtarget);
    ZRtarget = object->GetHandle();
    uint32_t savedPart = std::exchange(ZRtargetpart, 0u);
    bool savedPath = std::exchange(ZRdynamicpath, false);

    ZRExecStatus status;
    ZRUIContext* screen = ZRscreen;
    if (screen != nullptr && screen->AbortKeyPressed()) [[unlikely]] {
        ZRerrorobject.Assign(object);
        status = kZRExecStatusError;
    } else {
        // Nothing that ran since the test for front scripts adds any, and the target is the
        // object's own handle.
        ZRdebugcontextindex = kNoDebugContext;
        status = ZRdefaultstack.IsValid() ? SendFromObject(object, message, parameters, kZRExecStatusNotHandled, true,
                                                           screen == nullptr ? epoch : ZRObject::GetPathEpoch())
                                          : kZRExecStatusNotHandled;
    }

    ZRtarget = std::move(savedTarget);
    ZRtargetpart = savedPart;
    ZRdynamicpath = savedPath;
    object->EndMessage(beganMessage);
    FinishSend(object, status, true);
    return status;
}

}  // namespace

ZRExecStatus ZRObject::SendMessage(ZRNameRef message, ZRParameter* parameters, bool changeDefault, bool sent,
                                   bool force)
{
    if (ZRlockmessages || ZRexittotop || GetState(kZRObjectStateInternal) || !m_parent.IsValid())
        return kZRExecStatusNotHandled;
    // Both ways on are calls in tail position, so that neither pays for a frame here.
    if (changeDefault && sent && ZRfrontscripts.empty())
        return SendScriptMessage(this, message, parameters);
    return SendAnyMessage(this, message, parameters, changeDefault, sent, force);
}

ZRExecStatus ZRObject::SendNotice(ZRNameRef message, ZRParameter* parameters, bool changeDefault)
{
    ZRErrorStateSnapshot before;
    ZRExecStatus status = SendMessage(message, parameters, changeDefault, false, false);
    if (status == kZRExecStatusError)
        before.Restore();
    return status;
}

ZRExecStatus ZRObject::SendMessageIfHandled(uint8_t mask, ZRNameRef message)
{
    bool handled = false;
    ZRObject* object = this;
    // A script that does not compile is reported with scriptParsingError, whose handlers may
    // delete this object.
    const ZRObjectHandle self(this);
    for (uint32_t level = 0; object != nullptr && !handled; ++level) {
        object->ParseScript(true, false);
        if (!self.IsValid())
            return kZRExecStatusNormal;
        handled = (object->GetHandlerFlags() & mask) != 0;
        object = BehaviorAtLevel(m_parentScript, level);
    }
    return handled ? SendMessage(message, nullptr) : kZRExecStatusNormal;
}

ZRExecStatus ZRObject::HandleMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters,
                                     ZRObject* sender)
{
    ZRExecStatus status = kZRExecStatusNotHandled;
    if (m_parentScript == nullptr && m_handlerList != nullptr) {
        // A compiled script without behaviors: its own handler is all there is to run.
        if (ZRScriptHandler* handler = PublicHandler(this, kind, message))
            return HandleWithOwnHandler(handler, kind, message, parameters, sender != nullptr);
    } else if (!HasNothingToRun()) {
        status = HandleOwnScript(kind, message, parameters);
    }
    return PassToOwner(kind, message, parameters, sender != nullptr, status);
}

ZRExecStatus ZRObject::PassToOwner(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters, bool passing,
                                   ZRExecStatus status)
{
    // The owner is looked at only for a message that goes on: most were handled here.
    ZRObject* parent = passing && IsPassOrNotHandled(status) ? GetMessageParent() : nullptr;
    if (parent != nullptr) {
        ZRExecStatus above = HandleUpward(parent, kind, message, parameters, this);
        status = status == kZRExecStatusPass && IsPassOrNotHandled(above) ? kZRExecStatusPass : above;
    }
    if (status == kZRExecStatusError)
        NoteErrorObject(this);
    return status;
}

// Flattened: every call of an own handler comes here, and the run is its one frame.
[[gnu::flatten]] ZRExecStatus ZRObject::HandleWithOwnHandler(ZRScriptHandler* handler, ZRScriptHandlerType kind,
                                                             ZRNameRef message, ZRParameter* parameters, bool passing)
{
    return PassToOwner(kind, message, parameters, passing,
                       ZRRunOwnHandler(this, handler, parameters, ZRtarget.IsValid()));
}

ZRExecStatus ZRObject::HandleOwnScript(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters)
{
    bool targetExisted = ZRtarget.IsValid();
    BeginHandler();
    struct Finish {
        ZRObject* object;
        ~Finish() { object->EndHandler(); }
    } finish{this};

    // A compiled script needs nothing more (a script that failed to compile has no list).
    if (m_handlerList == nullptr)
        ParseScript(true, false);
    bool withBehavior = m_parentScript != nullptr;
    bool isMessage = kind == kZRScriptHandlerTypeCommand;
    if (isMessage && withBehavior &&
        RunBehaviors(kZRScriptHandlerTypeBefore, message, parameters) == kZRExecStatusError)
        return kZRExecStatusError;
    // An exit to top ends the message where it is: a handler started now would run its first
    // statement before it noticed.
    if (ZRexittotop)
        return kZRExecStatusNormal;

    ZRExecStatus status = kZRExecStatusNotHandled;
    if (ZRScriptHandler* handler = PublicHandler(this, kind, message)) {
        status = ExecuteHandlerOfKind(handler, parameters);
        if (status == kZRExecStatusError)
            return status;
    }
    if (withBehavior && m_parentScript != nullptr && IsPassOrNotHandled(status)) {
        status = RunBehaviors(kind, message, parameters);
        if (status == kZRExecStatusError)
            return status;
    }
    ZRExecStatus after = kZRExecStatusNotHandled;
    if (isMessage && withBehavior && m_parentScript != nullptr && !ZRexittotop) {
        after = RunBehaviors(kZRScriptHandlerTypeAfter, message, parameters);
        if (after == kZRExecStatusError)
            return after;
    }
    if (targetExisted && !ZRtarget.IsValid() && IsPassOrNotHandled(after))
        return kZRExecStatusNormal;
    return status;
}

ZRExecStatus ZRObject::SendNumberMessage(ZRNameRef message, double number)
{
    ZRParameter parameter;
    parameter.SetReal(number);
    return SendMessage(message, &parameter);
}

ZRExecStatus ZRObject::SendPointMessage(ZRNameRef message, int16_t x, int16_t y)
{
    ZRParameter first, second;
    first.SetReal(x);
    second.SetReal(y);
    first.m_next = &second;
    const ZRExecStatus status = SendMessage(message, &first);
    first.m_next = nullptr;
    return status;
}

ZRExecStatus ZRObject::RunBehaviors(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters)
{
    ZRExecStatus status = kZRExecStatusNotHandled;
    for (uint32_t level = 0;; ++level) {
        ZRParentScriptUse* use = UseAtLevel(m_parentScript, level);
        ZRObject* behavior = use != nullptr ? use->GetParentScript()->GetObject() : nullptr;
        if (behavior == nullptr)
            break;
        // Finding a handler may compile the behavior, and a script that fails to compile is
        // reported with scriptParsingError, which runs a script; but then there is no handler, and
        // the next level is looked up afresh. So the use is still the one at this level when a
        // handler is found. This object counts a handler meanwhile and cannot go.
        if (ZRScriptHandler* handler = PublicHandler(behavior, kind, message)) {
            status = ExecuteHandler(handler, parameters, use);
            if (!IsPassOrNotHandled(status))
                break;
        }
    }
    return status;
}

ZRExecStatus ZRObject::ExecuteHandlerOfKind(ZRScriptHandler* handler, ZRParameter* parameters)
{
    return ZRRunHandler(this, this, handler, parameters, nullptr);
}

ZRExecStatus ZRObject::ExecuteHandler(ZRScriptHandler* handler, ZRParameter* parameters, ZRParentScriptUse* use)
{
    ZRObject* behavior = use->GetParentScript()->GetObject();
    return ZRRunHandler(this, behavior != nullptr ? behavior : this, handler, parameters, use);
}

ZRExecStatus ZRObject::DispatchMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters)
{
    ZRObjectHandle stack = GetStack();
    ZRObjectHandle savedDefault = ZRdefaultstack;
    ZRObjectHandle savedTarget = ZRtarget;
    uint32_t savedPart = ZRtargetpart;
    bool savedPath = ZRdynamicpath;
    ZRdefaultstack = stack;
    ZRtarget.Assign(this);
    ZRtargetpart = 0;

    ZRExecStatus status = ZRSendToFrontScripts(kind, message, parameters);
    ZRdynamicpath = ZRdynamiccard.IsValid();
    if (IsPassOrNotHandled(status))
        status = ZRtarget.IsValid() ? HandleMessage(kind, message, parameters, this) : kZRExecStatusNormal;

    if (ZRdefaultstack == stack && savedDefault.IsValid() && !(savedDefault == ZRdefaultstack))
        ZRdefaultstack = savedDefault;
    ZRtarget = savedTarget;
    ZRtargetpart = savedPart;
    ZRdynamicpath = savedPath;
    return status;
}

bool ZRObject::HandlesMessage(ZRNameRef message)
{
    auto handles = [message](ZRObject* object) {
        return PublicHandler(object, kZRScriptHandlerTypeCommand, message) != nullptr ||
               object->FindHandler(kZRScriptHandlerTypeBefore, message) != nullptr ||
               object->FindHandler(kZRScriptHandlerTypeAfter, message) != nullptr;
    };
    if (handles(this))
        return true;
    for (uint32_t level = 0;; ++level) {
        ZRObject* behavior = BehaviorAtLevel(m_parentScript, level);
        if (behavior == nullptr)
            return false;
        if (handles(behavior))
            return true;
    }
}

ZRScriptHandler* ZRObject::FindHandler(ZRScriptHandlerType kind, ZRNameRef name)
{
    // The shared empty text, which every new object starts with, compiles to nothing.
    if (m_handlerList == nullptr && (m_script == kZREmptyString || !ParseScript(true, false)))
        return nullptr;
    ZRScriptHandler* handler = nullptr;
    if (m_handlerList == nullptr || m_handlerList->FindHandler(kind, name, &handler) != kZRExecStatusNormal)
        return nullptr;
    return handler;
}

void ZRObject::ReportScriptError()
{
    ZRAutoRef<ZRStringRef> parseErrors, execErrors;
    if (!ZRparseerrors.IsEmpty()) {
        ZRAutoRef<ZRStringRef> longId;
        ZRObject* errorObject = ZRerrorobject.Get();
        if (errorObject != nullptr && !errorObject->GetNameProperty(kZRPropertyLongId, 0, longId.Out()))
            ZRErrorReset();
        ZRparseerrors.Add(kZRErrorScriptParse, 0, 0, longId.Get());
        if (!ZRparseerrors.CopyText(parseErrors.Out()))
            ZRErrorReset();
        ZRErrorListClear(&ZRparseerrors);
    }
    NoteErrorObject(this);
    if (!ZRexecerrors.CopyText(execErrors.Out()))
        ZRErrorReset();
    ZRObject* receiver = ZRerrorlockowner.IsValid() ? ZRerrorlockowner.Get() : ZRerrorobject.Get();
    if (receiver != nullptr && ZRscreen != nullptr &&
        !ZRscreen->PostPendingMessage(receiver, ZREngineName<"errorDialog">(),
                                      execErrors.Get() != nullptr ? execErrors.Get() : kZREmptyString,
                                      parseErrors.Get() != nullptr ? parseErrors.Get() : kZREmptyString))
        ZRErrorReset();  // the dialog is lost; the errors are dropped as they would be shown
    ZRErrorListClear(&ZRexecerrors);
    ZRerrorobject.Clear();
}

bool ZRObject::ResolveBehavior()
{
    if (m_parentScript == nullptr)
        return true;
    ZRParentScript* entry = m_parentScript->GetParentScript();
    if (entry->GetObject() != nullptr || entry->IsUnresolved())
        return true;
    // The behavior's stack by name, from the object's stack (its family first, then every loaded
    // stack); with an id, the button of that id in it.
    ZRStringRef stackName = ZRNameGetString(entry->GetStackName());
    ZRObjectHandle home = GetStack();
    ZRStack* stack = nullptr;
    if (auto* own = dynamic_cast<ZRStack*>(home.Get()))
        stack = own->FindStackByName(stackName);
    else if (ZRdispatcher != nullptr)
        stack = ZRdispatcher->FindStack(stackName);
    ZRObject* behavior = stack;
    if (stack != nullptr && entry->GetObjectId() != 0)
        behavior = stack->GetObjectById(kZRObjectTypeButton, entry->GetObjectId(), true);
    if (behavior == nullptr || behavior == this) {
        entry->MarkUnresolved();
        return true;
    }
    entry->SetObject(behavior);
    // The behavior's own behavior first, as deep as a chain goes; beyond, an object is resolved
    // when it is looked at itself.
    if (s_resolvingBehaviors < kZRBehaviorChainLimit) {
        ++s_resolvingBehaviors;
        const bool resolved = behavior->ResolveBehavior();
        --s_resolvingBehaviors;
        if (!resolved)
            return false;
    }
    if (!m_parentScript->RefreshChain()) {
        ZRErrorReset();
        return false;
    }
    return true;
}

bool ZRObject::SetBehavior(uint32_t id, ZRNameRef stackName)
{
    ZRParentScriptUse* use = ZRParentScriptLookup(this, id, stackName);
    if (use == nullptr)
        return false;
    SetParentScript(use);
    return true;
}
