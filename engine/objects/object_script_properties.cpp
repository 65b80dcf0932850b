// The script and behavior properties, the compile state, and the read-only listings of handlers,
// variables and behavior users. Setting a script that does not compile is not a failure: the
// parse errors go to the result and "scriptstatus" reads "error". A behavior must be a button or
// a stack, and may not lead back to the object through the behaviors' own behaviors.
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/message_path_collector.h"
#include "exec/parameter.h"
#include "exec/parent_script.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/object_resolvers.h"
#include "modules/engine_bridge.h"
#include "object_property_rows_private.h"
#include "objects/object.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"
#include "widgets/module_values.h"
#include "syntax/property_code.h"

namespace {

constexpr ZRScriptErrorCode kErrorScriptWhileRunning = 360;
constexpr ZRScriptErrorCode kErrorStackLocked = 564;
constexpr ZRScriptErrorCode kErrorBehaviorNotObject = 673;
constexpr ZRScriptErrorCode kErrorBehaviorCycle = 678;
constexpr ZRScriptErrorCode kErrorBehaviorRunning = 898;
// The three values ZRObjectGetScriptStatus gives. A text that has not been parsed yet is kept
// apart from one that failed to parse, and 2 is not produced here.
constexpr uint32_t kScriptStatusCompiled = 0;
constexpr uint32_t kScriptStatusUncompiled = 1;
constexpr uint32_t kScriptStatusError = 3;

// The object that acts as the behavior now, or null.
ZRObject* CurrentBehavior(ZRObject* object)
{
    // The link is resolved before its object is read, because the entry holds the behavior as a
    // stack name and an id as well as an object. Callers must allow for null even when a link
    // exists.
    ZRParentScriptUse* use = object->GetParentScript();
    if (use == nullptr)
        return nullptr;
    object->ResolveBehavior();
    return use->GetParentScript()->GetObject();
}

bool RunsHandler(ZRObject* object)
{
    return object != nullptr && object->GetRunningHandlers() != 0;
}

// Whether the behavior or any behavior after it on its chain runs a handler. Changing the object's
// behavior rebuilds the chains that pass through it, and a handler running through one of them
// holds its link.
bool ChainRunsHandler(ZRObject* behavior)
{
    // Comparing with the start ends a loop that returns to it, as in A, B, A. A loop further on,
    // as in A, B, C, B, never meets A again, so the 4096-step limit ends that walk. A null
    // behavior gives false at once.
    ZRObject* step = behavior;
    for (uint32_t guard = 0; step != nullptr && guard < 4096; ++guard) {
        if (RunsHandler(step))
            return true;
        step = CurrentBehavior(step);
        if (step == behavior)
            break;
    }
    return false;
}

// Lets the objects using this one as their behavior continue their chains through its new one.
bool RefreshUsers(ZRObject* object)
{
    // An object without this flag has no users to refresh, which counts as success, as does a
    // missing entry. False therefore means that RefreshChains failed, and the callers report that
    // as a memory failure.
    if ((object->GetInternalFlags() & kZRObjectInternalServesAsBehavior) == 0)
        return true;
    ZRParentScript* own = ZRParentScriptFindForObject(object);
    return own == nullptr || own->RefreshChains();
}

// As ZRObjectContentAccessible, raising 564 when it is not.
bool ScriptReachable(ZRExecContext& context, ZRObject* object)
{
    if (ZRObjectContentAccessible(object))
        return true;
    context.ThrowError(kErrorStackLocked);
    return false;
}

// A script just set goes into the form its stack keeps scripts in.
void LockScript(ZRObject* object)
{
    // The cast gives null both for a missing stack and for an object that is not a ZRStack, so a
    // script outside a stack is left as it was stored.
    if (auto* stack = dynamic_cast<ZRStack*>(object->GetStack().Get()))
        stack->LockScript(*object);
}

// The description the engine module gives of the object's script, as a script value: an array
// of arrays and values. False with an error pending.
bool DescribeScript(ZRExecContext& context, ZRObject* object, bool details, ZRValueRef* out)
{
    // The automatic reference drops the script object on every way out. The description is held by
    // a plain reference, so it is released by hand when the conversion fails and otherwise passes
    // to the caller through out, which stays untouched on failure.
    ZRAutoRef<ZRValueRef> scriptObject;
    if (!ZREngineScriptObjectCreate(object, 0, scriptObject.Out()))
        return false;
    ZRValueRef description = ZREngineExecDescribeScriptOfScriptObject(scriptObject.Get(), details);
    if (description == nullptr)
        return false;
    if (!ZRExtensionConvertToScriptValue(context, &description)) {
        ZRValueRelease(description);
        return false;
    }
    *out = description;
    return true;
}

}  // namespace

void ZRObjectGetScript(ZRExecContext& context, ZRRowTarget target, ZRStringRef& out)
{
    if (!ScriptReachable(context, target.GetObject()))
        return;
    if (!target.GetObject()->CopyScriptText(&out))
        ZRObjectPropertyFailMemory(context);
}

void ZRObjectSetScript(ZRExecContext& context, ZRRowTarget target, ZRStringRef script)
{
    ZRObject* object = target.GetObject();
    if (!ScriptReachable(context, object))
        return;
    // This test comes before anything is changed, the emptying below included, because a running
    // handler belongs to the handler list that the new script replaces.
    if (object->GetRunningHandlers() != 0) {
        context.ThrowError(kErrorScriptWhileRunning);
        return;
    }
    // Emptying drops the handlers, the text and the compile flags together, so no handler or
    // failure mark outlives its script. Leaving here also keeps the length above zero for the code
    // below, where length - 1 would wrap round for an empty string.
    if (ZRStringIsEmpty(script)) {
        object->SetHandlerList(nullptr);
        object->SetScript(kZREmptyString);
        object->SetHandlerFlags(0);
        return;
    }
    // The text is stored with a newline at its end. For "a" the length is 1 and the character at
    // index 0 is no newline, so "a\n" is built through a mutable copy; a text that is already
    // "a\n" is shared instead of copied.
    uint32_t length = ZRStringGetLength(script);
    ZRAutoRef<ZRStringRef> text, mutableText;
    bool ended = ZRStringGetCharAtIndex(script, length - 1) == '\n';
    if (ended) {
        // The extra retain matches the release that the automatic reference makes, so text owns
        // one reference whichever branch filled it.
        text = ZRAutoRef<ZRStringRef>(static_cast<ZRStringRef>(ZRRetain(script)));
    } else if (!ZRStringMutableCopy(script, mutableText.Out()) || !ZRStringAppendChar(mutableText.Get(), '\n') ||
               !ZRStringCopyAndRelease(mutableText.Take(), text.Out())) {
        // The text stays as it was given; the failure is reported once it is stored.
        ZRErrorReset();
        object->SetScript(script);
        LockScript(object);
        context.SetStatus(kZRExecStatusError);
        return;
    }
    object->SetScript(text.Get());
    LockScript(object);
    // An object with id 0 keeps its new text but is not parsed here, and the result is left alone.
    if (object->GetId() == 0)
        return;
    // The flags are cleared before parsing because ZRObjectGetScriptStatus looks at the failure
    // flag first: a mark left from the old script would make a good new one read as an error.
    object->SetHandlerFlags(0);
    // The return value is not passed on and any pending error is dropped. What the script sees is
    // decided by whether ZRparseerrors holds entries after the parse.
    if (!object->ParseScript(false, true))
        ZRErrorReset();
    if (ZRparseerrors.IsEmpty()) {
        ZRExecContextSetResult(&context, kZREmptyString);
        return;
    }
    ZRAutoRef<ZRStringRef> errors;
    if (!ZRparseerrors.CopyText(errors.Out())) {
        ZRObjectPropertyFailMemory(context);
        return;
    }
    // The list is shared beyond this call, so it is emptied once its text is copied. Otherwise the
    // next script set would find it filled and report these errors as its own.
    ZRErrorListClear(&ZRparseerrors);
    ZRExecContextSetResult(&context, errors.Get());
}

void ZRObjectGetBehavior(ZRExecContext& context, ZRRowTarget target, ZRStringRef*& out)
{
    ZRParentScriptUse* use = target.GetObject()->GetParentScript();
    if (use == nullptr) {
        out = nullptr;
        return;
    }
    // The reference is built from the name and id in the entry, without resolving the behavior, so
    // it can be given even when the object itself cannot be found. Id 0 marks a stack: id 1012 in
    // "Lib" reads as button id 1012 of stack "Lib", and id 0 as stack "Lib".
    ZRParentScript* entry = use->GetParentScript();
    ZRStringRef stackName = ZRNameGetString(entry->GetStackName());
    bool made = entry->GetObjectId() != 0
                    ? ZRStringFormat(out, "button id %u of stack \"%@\"", entry->GetObjectId(), stackName)
                    : ZRStringFormat(out, "stack \"%@\"", stackName);
    if (!made)
        ZRObjectPropertyFailMemory(context);
}

void ZRObjectSetBehaviorObject(ZRExecContext& context, ZRObject* object, ZRObject* behavior)
{
    // The checks below run before the first change, so a refused behavior leaves the old one in
    // place. With no current behavior the running test sees null and lets the change through.
    ZRObject* current = CurrentBehavior(object);
    if (behavior == nullptr) {
        if (ChainRunsHandler(current)) {
            context.ThrowError(kErrorBehaviorRunning);
            return;
        }
        object->SetParentScript(nullptr);
        if (!RefreshUsers(object))
            ZRObjectPropertyFailMemory(context);
        return;
    }
    // Setting the behavior the object already has does nothing, and since this comes before the
    // running test it succeeds even while that behavior runs a handler.
    if (behavior == current && current != nullptr)
        return;
    if (ChainRunsHandler(current)) {
        context.ThrowError(kErrorBehaviorRunning);
        return;
    }
    ZRObjectType type = behavior->GetType();
    if (type != kZRObjectTypeButton && type != kZRObjectTypeStack) {
        context.ThrowError(kErrorBehaviorNotObject);
        return;
    }
    // The chain from the new behavior may not come back to the object; a chain that loops
    // elsewhere ends where it comes round.
    ZRObject* step = behavior;
    // If B already has A as its behavior, giving B to A walks from B to A and is refused. An
    // object offered as its own behavior is caught on the first step.
    for (uint32_t guard = 0; step != nullptr && guard < 4096; ++guard) {
        if (step == object) {
            context.ThrowError(kErrorBehaviorCycle);
            return;
        }
        step = CurrentBehavior(step);
        if (step == behavior)
            break;
    }
    // The entry is looked up by id and stack name, the same pair ZRObjectGetBehavior reads back. A
    // stack goes in as id 0, and where GetStack gives nothing the behavior's own name is used.
    ZRObjectHandle stack = behavior->GetStack();
    ZRObject* home = stack.Get() != nullptr ? stack.Get() : behavior;
    ZRParentScriptUse* use = ZRParentScriptLookup(object, type == kZRObjectTypeStack ? 0 : behavior->GetId(),
                                                  home->GetName());
    if (use == nullptr) {
        ZRObjectPropertyFailMemory(context);
        return;
    }
    // The order matters: the entry gets its object first, then the link is attached, then the
    // object's own chain is rebuilt. The users come last because their chains continue through
    // that one.
    use->GetParentScript()->SetObject(behavior);
    object->SetParentScript(use);
    if (!use->RefreshChain() || !RefreshUsers(object))
        ZRObjectPropertyFailMemory(context);
}

void ZRObjectGetScriptStatus(ZRExecContext&, ZRRowTarget target, uint32_t& out)
{
    ZRObject* object = target.GetObject();
    // The failure flag is tested first and wins over the rest. Uncompiled needs both a script and
    // no handler list, so an object without any script reads as compiled.
    if (object->GetHandlerFlags() & kZRObjectScriptFailedToCompile)
        out = kScriptStatusError;
    else if (object->GetHandlerList() == nullptr && object->GetFlag(kZRObjectFlagHasScript))
        out = kScriptStatusUncompiled;
    else
        out = kScriptStatusCompiled;
}

void ZRObjectGetAvailableHandlers(ZRExecContext& context, ZRRowTarget target, ZRProperListRef& lines)
{
    ZRObject* object = target.GetObject();
    // The handlers' names and lines are the script's own: a locked stack keeps them.
    if (!ScriptReachable(context, object))
        return;
    // Parsing first lets a script that has not been compiled yet show its handlers. A failed parse
    // is not reported here; the listing uses whatever handler list the object then has, or gives
    // null.
    if (!object->ParseScript(false, false))
        ZRErrorReset();
    ZRScriptHandlerList* list = object->GetHandlerList();
    if (list == nullptr) {
        lines = nullptr;
        return;
    }
    if (!list->ListHandlers(&context, true, true, &lines))
        ZRObjectPropertyFailMemory(context);
}

void ZRObjectGetEffectiveAvailableHandlers(ZRExecContext& context, ZRRowTarget target, ZRProperListRef& lines)
{
    ZRObject* object = target.GetObject();
    ZRMessagePathCollector path;
    ZRAutoRef<ZRProperListRef> all;
    if (!ZRCollectMessagePath(object, &path) || !ZRProperListCreateMutable(all.Out())) {
        ZRObjectPropertyFailMemory(context);
        return;
    }
    // The lists are joined in message path order. Nothing is parsed on the way, so a script
    // without a handler list adds no lines, and an inaccessible object is passed over without
    // raising 564. The first flag to ListHandlers is true just for the target itself.
    for (const ZRMessagePathCollector::Node& node : path.GetNodes()) {
        ZRScriptHandlerList* list = node.object->GetHandlerList();
        if (list == nullptr || !ZRObjectContentAccessible(node.object))
            continue;
        ZRAutoRef<ZRProperListRef> own;
        if (!list->ListHandlers(&context, node.object == object, true, own.Out()) ||
            !ZRProperListAppendList(all.Get(), own.Get())) {
            ZRObjectPropertyFailMemory(context);
            return;
        }
    }
    lines = all.Take();
}

void ZRObjectGetAvailableVariables(ZRExecContext& context, ZRRowTarget target, ZRStringRef& out)
{
    // Null is set first so that the early returns below, such as a malformed key or an unknown
    // handler, give null.
    out = nullptr;
    if (!ScriptReachable(context, target.GetObject()))
        return;
    ZRScriptHandlerList* list = target.GetObject()->GetHandlerList();
    if (list == nullptr)
        return;
    // Without a key the answer covers the whole script: the script locals, a newline, then the
    // globals.
    if (target.key == nullptr) {
        ZRAutoRef<ZRStringRef> locals, globals, text;
        if (!list->ListScriptLocalNames(locals.Out()) || !list->ListGlobalNames(globals.Out()) ||
            !ZRStringFormat(text.Out(), "%@\n%@", locals.Get(), globals.Get())) {
            ZRObjectPropertyFailMemory(context);
            return;
        }
        out = text.Take();
        return;
    }
    // A key is a letter, a comma and a handler name. "F,total" has length 7, so the letter is at
    // 0, the comma at 1 and the name is the 5 characters from index 2. The length is tested first
    // so that index 1 exists.
    ZRStringRef key = ZRNameGetString(target.key);
    uint32_t length = ZRStringGetLength(key);
    if (length < 2 || ZRStringGetCharAtIndex(key, 1) != ',')
        return;
    ZRScriptHandlerType kind;
    switch (ZRStringGetCharAtIndex(key, 0)) {
    case 'A':
        kind = kZRScriptHandlerTypeAfter;
        break;
    case 'B':
        kind = kZRScriptHandlerTypeBefore;
        break;
    case 'F':
        kind = kZRScriptHandlerTypeFunction;
        break;
    case 'G':
        kind = kZRScriptHandlerTypeGetProp;
        break;
    case 'S':
        kind = kZRScriptHandlerTypeSetProp;
        break;
    default:
        // Any other letter means a command, and since case counts, a small "f" ends up here too.
        kind = kZRScriptHandlerTypeCommand;
        break;
    }
    ZRAutoRef<ZRStringRef> nameText;
    ZRAutoRef<ZRNameRef> name;
    if (!ZRStringCopySubstring(key, ZRRange{2, length - 2}, nameText.Out()) ||
        !ZRNameCreate(nameText.Get(), name.Out())) {
        ZRObjectPropertyFailMemory(context);
        return;
    }
    ZRScriptHandler* handler = nullptr;
    if (list->FindHandler(kind, name.Get(), &handler) != kZRExecStatusNormal || handler == nullptr)
        return;
    if (!handler->ListVariableNames(true, &out))
        ZRObjectPropertyFailMemory(context);
}

void ZRObjectGetScriptDescription(ZRExecContext& context, ZRRowTarget target, ZRValueRef& out)
{
    if (!ScriptReachable(context, target.GetObject()))
        return;
    if (!DescribeScript(context, target.GetObject(), true, &out))
        ZRObjectPropertyFailMemory(context);
}

void ZRObjectGetEffectiveScriptDescription(ZRExecContext& context, ZRRowTarget target, ZRValueRef& out)
{
    ZRObject* object = target.GetObject();
    ZRMessagePathCollector path;
    ZRAutoRef<ZRArrayRef> all;
    if (!ZRCollectMessagePath(object, &path) || !ZRArrayCreateMutable(all.Out())) {
        ZRObjectPropertyFailMemory(context);
        return;
    }
    // The index is raised just before storing, so keys start at 1 and skipped objects leave no
    // gap: if the second of three is passed over, the third is stored at 2.
    int32_t index = 0;
    for (const ZRMessagePathCollector::Node& node : path.GetNodes()) {
        // The dispatcher above the stacks holds no script and has no name a script could use.
        if (node.object->GetType() == kZRObjectTypeNone || !ZRObjectContentAccessible(node.object))
            continue;
        ZRAutoRef<ZRStringRef> longId;
        ZRAutoRef<ZRValueRef> description;
        ZRAutoRef<ZRArrayRef> element;
        // The first failing step ends the chain, and the automatic references release what was
        // already made. Full details are asked for the target alone. The numbers 6 and 11 are the
        // lengths of the key names and must change with them.
        if (!node.object->GetName(kZRPropertyLongId, longId.Out()) ||
            !DescribeScript(context, node.object, node.object == object, description.Out()) ||
            !ZRArrayCreateMutable(element.Out()) ||
            !ZRArrayStoreValueForNativeKey(element.Get(), false, "object", 6, longId.Get()) ||
            !ZRArrayStoreValueForNativeKey(element.Get(), false, "description", 11, description.Get()) ||
            !ZRArrayStoreValueAtIndex(all.Get(), ++index, element.Get())) {
            ZRObjectPropertyFailMemory(context);
            return;
        }
    }
    ZRArrayRef array = nullptr;
    if (!ZRArrayCopyAndRelease(all.Take(), &array)) {
        ZRObjectPropertyFailMemory(context);
        return;
    }
    out = array;
}

void ZRObjectGetBehaviorUses(ZRExecContext& context, ZRRowTarget target, ZRArrayRef& out)
{
    ZRObject* object = target.GetObject();
    if ((object->GetInternalFlags() & kZRObjectInternalServesAsBehavior) == 0) {
        // The shared empty array is retained because the caller receives a reference of its own.
        out = ZRRetain(kZREmptyArray);
        return;
    }
    ZRParentScript* entry = ZRParentScriptFindForObject(object);
    if (entry != nullptr) {
        if (!entry->ListUses(&out))
            ZRObjectPropertyFailMemory(context);
        return;
    }
    out = ZRRetain(kZREmptyArray);
}

void ZRObjectSetBehavior(ZRExecContext& context, ZRRowTarget target, ZRStringRef text)
{
    ZRObject* object = target.GetObject();
    if (text == nullptr || ZRStringIsEmpty(text)) {
        ZRObjectSetBehaviorObject(context, object, nullptr);
        return;
    }
    // The reference is read as an expression, which may send getProp to a handler that deletes the
    // object and waits: as during a message to it, the object then outlasts this setter and its
    // caller, which still marks it changed.
    ZRObjectTarget named;
    const bool began = object->BeginMessage();
    const bool found = ZRInterfaceResolveObjectFromWholeText(context, text, named);
    object->EndMessage(began);
    if (!found || named.GetObject() == nullptr) {
        // When the text names no object, a running behavior is reported ahead of the bad
        // reference. Type and cycle checks are left to ZRObjectSetBehaviorObject, so a reference
        // to a field resolves here and is refused there.
        context.ThrowError(ChainRunsHandler(CurrentBehavior(object)) ? kErrorBehaviorRunning : kErrorBehaviorNotObject);
        return;
    }
    ZRObjectSetBehaviorObject(context, object, named.GetObject());
}

ZRExecStatus ZRObject::EditScript(ZRStringRef position)
{
    auto* stack = static_cast<ZRStack*>(GetStack().Get());
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    ZRAutoRef<ZRStringRef> longId;
    // Without a current card there is nobody to send the message to, which counts as not handled
    // unless an error is pending.
    if (card == nullptr || !GetName(kZRPropertyLongId, longId.Out()))
        return ZRErrorIsPending() ? kZRExecStatusError : kZRExecStatusNotHandled;
    ZRParameter parameters[2];
    parameters[0].SetValue(longId.Get());
    if (position != nullptr) {
        parameters[1].SetValue(position);
        parameters[0].m_next = &parameters[1];
    }
    // The message goes to the current card of the object's stack, not to the object, which is
    // named by its long id in the first parameter.
    ZRExecStatus status = card->SendMessage(ZREngineName<"editScript">(), &parameters[0]);
    // The link is cut before returning because array elements are destroyed last to first, so
    // parameters[0] would otherwise still point at a destroyed parameters[1].
    parameters[0].m_next = nullptr;
    return status;
}
