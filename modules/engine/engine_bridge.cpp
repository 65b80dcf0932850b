// The engine module's natives. A script object holds a weak handle, so a value that outlives its
// object describes itself as deleted and fails every use with "object does not exist". Messages
// sent run at once in a fresh context of the default stack; posted ones are queued for a later pass
// of the wait loop; logged lines collect until the queued delivery sends them in one "logChanged".
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/hash.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "library/object_resolvers.h"
#include "modules/engine_bridge.h"
#include "modules/script_module.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/object.h"
#include "objects/object_target.h"
#include "objects/object_visitor.h"
#include "objects/stack.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/message_parameters.h"
#include "runtime/notification.h"
#include "runtime/ui_context.h"
#include "syntax/interpreter.h"
#include "syntax/keyword_table.h"
#include "syntax/property_code.h"
#include "system/system.h"
#include "widget/widget_object.h"
#include "widgets/widget.h"
#include "widgets/extension.h"
#include "widgets/module_values.h"

// Gives module code its access to script objects, messages, the log, paths and the run loop. The
// entry points test the lock counters where they need them, turn a script object value into a live
// object with ObjectOf or take ZREngineCurrentTarget, and hand the work to helpers such as Send,
// Execute and Post. Arguments become script values on the way in, and results become module values
// on the way out. A refused or failed call typically leaves a pending error beside a null or
// untouched result. The lock counters, the handled flag and the log buffer are shared statics, and
// ZREngineModuleInitialize must make the type infos before a script object value can be created.
ZRTypeInfoRef kZREngineScriptObjectTypeInfo = nullptr;
ZRTypeInfoRef kZREngineScriptObjectDoesNotExistErrorTypeInfo = nullptr;
ZRTypeInfoRef kZREngineScriptObjectNoContextErrorTypeInfo = nullptr;

namespace {

// A count, not a flag, so locks nest: after two locks it takes two unlocks before CheckAccess
// passes again.
uint32_t s_scriptAccessLock = 0;
// Counted in the same way but apart from the access lock, so script runs can be barred while
// built-in properties stay readable.
uint32_t s_scriptRunLock = 0;
// Written by Send alone, and only when the dispatch did not end in a script error; posting a
// message or executing a script leaves it as it was.
bool s_messageHandled = false;
ZRStringRef s_log = nullptr;  // mutable; the lines logged since the last delivery
bool s_logPending = false;

// --- Script object values ---

struct ScriptObject {
    // Weak, so Get returns null once the object is deleted; fetch the pointer afresh for each use
    // and do not keep it in the value.
    ZRObjectHandle object;
    uint32_t partId;
};

// Checks no type: the caller must pass a value that ZREngineScriptObjectCreate made, since the
// payload is simply read as a ScriptObject.
ScriptObject* Payload(ZRValueRef value)
{
    return static_cast<ScriptObject*>(ZRValueGetCustomPayload(reinterpret_cast<ZRCustomValueRef>(value)));
}

// The payload was built with placement new, so its destructor has to be called by hand to let the
// weak handle go; the memory itself belongs to the value.
void Destroy(ZRValueRef value)
{
    Payload(value)->~ScriptObject();
}

// Nothing here alters a payload after creation, so a copy can be the same record: with release the
// caller's reference is passed on, without it a new one is added.
bool Copy(ZRValueRef value, bool release, ZRValueRef* out)
{
    *out = release ? value : ZRValueRetain(value);
    return true;
}

// Compares the live pointers, so two values whose objects are both gone are equal when their part
// ids match.
bool Equal(ZRValueRef value, ZRValueRef other)
{
    return Payload(value)->object.Get() == Payload(other)->object.Get() &&
           Payload(value)->partId == Payload(other)->partId;
}

// Mixes exactly the two things Equal compares, so equal values hash alike; a field added to one
// function must be added to the other.
uint32_t Hash(ZRValueRef value)
{
    return ZRHashInteger(int32_t(Payload(value)->partId)) ^ ZRHashPointer(Payload(value)->object.Get());
}

// The long name that names the stack rather than its file.
constexpr uint32_t kNameFormLongWithStackName = 743;

bool Describe(ZRValueRef value, ZRStringRef* out)
{
    ZRObject* object = Payload(value)->object.Get();
    if (object == nullptr)
        return ZRStringCreateWithCString("<deleted script object>", out);
    ZRAutoRef<ZRStringRef> name;
    if (!object->GetName(kNameFormLongWithStackName, name.Out()))
        return false;
    return ZRStringFormat(out, "<script object %@>", name.Get());
}

const ZRValueCustomCallbacks kScriptObjectCallbacks = {0, Destroy, Copy, Equal, Hash, Describe, nullptr, nullptr};

// Ends in the result of the throw, so a caller may ignore it and return its own null, as Send and
// Execute do.
bool ThrowReason(const char* reason)
{
    ZRAutoRef<ZRStringRef> text;
    return ZRStringCreateWithCString(reason, text.Out()) && ZRErrorThrowGeneric(text.Get());
}

// Both checks count on the throw returning false, which lets callers write a plain negated test
// and return with the error already pending.
bool CheckAccess()
{
    return s_scriptAccessLock == 0 || ZRErrorCreateAndThrow(kZREngineScriptObjectNoContextErrorTypeInfo, nullptr);
}

// Whether a script may run (or an object change) now, else the lock's error is raised.
bool CheckRuns()
{
    return s_scriptRunLock == 0 || ZRErrorCreateAndThrow(kZREngineScriptObjectNoContextErrorTypeInfo, nullptr);
}

// The object a script object names, or null with "object does not exist" raised.
ZRObject* ObjectOf(ZRValueRef value, uint32_t* partId = nullptr)
{
    // The pointer is borrowed and holds only for the current call. The part id is written on
    // success alone, which is why callers that pass one start it at 0.
    ZRObject* object = Payload(value)->object.Get();
    if (object == nullptr) {
        ZRErrorCreateAndThrow(kZREngineScriptObjectDoesNotExistErrorTypeInfo, nullptr);
        return nullptr;
    }
    if (partId != nullptr)
        *partId = Payload(value)->partId;
    return object;
}

ZRObject* DefaultStack()
{
    return ZRdefaultstack.Get();
}

// --- Property names ---

// The property code of one word of the factor table, 0 when the word is no property word.
uint32_t PropertyWordCode(const std::string& word)
{
    // The length test comes before the folding, so an overlong text is turned away without
    // building a folded copy or searching the table.
    if (word.empty() || word.size() > kZRKeywordMaxLength)
        return 0;
    std::string folded;
    for (char c : word)
        folded += char(ZRKeywordFold(uint8_t(c)));
    const ZRKeywordRow* row = ZRKeywordTableFindFolded(kZRKeywordTableFactors, folded);
    // The factor table also holds words that are not properties, so finding a row is not enough:
    // its type must be property, or the word counts as a custom name.
    return row != nullptr && row->type == kZRTokenTypeProperty ? row->code : 0;
}

// Whether the word is the lower-case keyword, letters compared as the keyword tables fold them.
bool IsWord(const std::string& word, const char* keyword)
{
    size_t i = 0;
    for (; i < word.size() && keyword[i] != '\0'; ++i)
        if (ZRKeywordFold(uint8_t(word[i])) != uint8_t(keyword[i]))
            return false;
    // Both texts must end together. For the word "abbr" against "abbrev" the loop stops after four
    // letters with the word used up but 'e' next in the keyword, so the answer is false.
    return i == word.size() && keyword[i] == '\0';
}

// The property a text names: one property word, or short, abbreviated or long before name, id or
// owner (the sum of the two codes); 0 when the text names a custom property.
uint32_t PropertyCode(ZRStringRef text)
{
    // Starts with one empty word that the letters are added to. A space opens a new word only if
    // the last one has letters, so leading and repeated spaces make no empty words.
    std::vector<std::string> words(1);
    for (uint32_t i = 0; i < ZRStringGetLength(text); ++i) {
        char16_t unit = ZRStringGetCharAtIndex(text, i);
        // One character outside ASCII settles it as a custom property, and it also keeps the
        // narrowing to char below free of loss.
        if (unit >= 0x80)
            return 0;
        if (unit == u' ') {
            if (!words.back().empty())
                words.emplace_back();
        } else {
            words.back() += char(unit);
        }
    }
    // Removes the empty word a trailing space leaves. An empty or all-blank text ends with no
    // words at all and so falls through to 0.
    if (words.back().empty())
        words.pop_back();
    if (words.size() == 1)
        return PropertyWordCode(words[0]);
    if (words.size() != 2)
        return 0;
    // The codes are offsets, so the short, abbreviated and long forms must sit at 1, 2 and 3 past
    // the plain property's code. "Abbreviated  Name" splits into two words and gives
    // kZRPropertyName + 2; "long id" gives kZRPropertyId + 3.
    static constexpr struct {
        const char* word;
        uint32_t code;
    } kAdjectives[] = {{"short", 1}, {"abbr", 2}, {"abbrev", 2}, {"abbreviated", 2}, {"long", 3}, {"detailed", 3}};
    // "owner" has no property word of its own.
    uint32_t noun = IsWord(words[1], "owner") ? uint32_t(kZRPropertyOwner) : PropertyWordCode(words[1]);
    if (noun != kZRPropertyName && noun != kZRPropertyId && noun != kZRPropertyOwner)
        return 0;
    for (const auto& adjective : kAdjectives)
        if (IsWord(words[0], adjective.word))
            return adjective.code + noun;
    return 0;
}

// Needed beside the bool a property call returns, because the context's status can report an error
// or an unhandled message on its own.
bool IsFailure(ZRExecStatus status)
{
    return status == kZRExecStatusError || status == kZRExecStatusNotHandled || status == kZRExecStatusNoHandler;
}

// --- Messages ---

// A parameter chain of the arguments' script forms; a conversion failure leaves its error pending.
bool MakeParameters(ZRExecContext& ctxt, ZRProperListRef arguments, ZRParameter** out)
{
    *out = nullptr;
    // A null list counts as no arguments, which is how the entry points without arguments call in.
    uint32_t count = arguments != nullptr ? ZRProperListGetLength(arguments) : 0;
    std::vector<ZRValueRef> values;
    bool made = true;
    for (uint32_t i = 0; made && i < count; ++i) {
        // The conversion replaces the value in place, so it works on a reference of its own and
        // leaves the caller's list alone. The value is stored even when conversion fails: if the
        // second of three arguments fails, the loop stops with two values held and both are
        // released below.
        ZRValueRef value = ZRValueRetain(ZRProperListFetchElementAtIndex(arguments, i));
        made = ZRExtensionConvertToScriptValue(ctxt, &value);
        values.push_back(value);
    }
    made = made && ZRParameterListCreateWithValues(values, out);
    for (ZRValueRef value : values)
        ZRValueRelease(value);
    return made;
}

// What the result variable holds as a module value: nothing when it is clear.
ZRValueRef ResultValue(ZRExecContext& ctxt)
{
    // A missing or clear result variable is the null value and no failure; a null pointer from
    // here means that copying or converting the result failed.
    if (ZRresult == nullptr || ZRresult->IsClear())
        return ZRValueRetain(kZRNull);
    ZRValueRef value;
    if (!ZRresult->CopyValueRef(&value))
        return nullptr;
    if (!ZRExecContextConvertToModuleType(ctxt, kZRAnyTypeInfo, &value)) {
        ZRValueRelease(value);
        return nullptr;
    }
    return value;
}

ZRValueRef Send(bool isFunction, ZRStringRef message, ZRObject* target, ZRProperListRef arguments)
{
    // The name and the parameters are made before the result variable is touched, so a call that
    // fails this early leaves the previous result and the handled flag standing.
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreate(message, name.Out()))
        return nullptr;
    ZRExecContext ctxt(DefaultStack(), nullptr, nullptr);
    ZRParameter* parameters;
    if (!MakeParameters(ctxt, arguments, &parameters))
        return nullptr;
    // Cleared first so that a handler which returns nothing, or a message nobody handles, cannot
    // hand back the result of an earlier call.
    if (ZRresult != nullptr)
        ZRresult->Clear();
    ZRExecStatus status = target->DispatchMessage(
        isFunction ? kZRScriptHandlerTypeFunction : kZRScriptHandlerTypeCommand, name.Get(), parameters);
    // The chain stays ours after the dispatch and is deleted before the status is looked at, so
    // the error return does not leak it.
    ZRParameterListDelete(parameters);
    if (status == kZRExecStatusError) {
        ThrowReason("script error");
        return nullptr;
    }
    // Only a normal end counts as handled. A message that found no handler is no error: the flag
    // turns false and the call still returns what the result variable holds.
    s_messageHandled = status == kZRExecStatusNormal;
    return ResultValue(ctxt);
}

// Runs the text as the body of a handler of the object; the result variable is what it leaves
// there, not cleared first.
ZRValueRef Execute(ZRStringRef script, ZRObject* target, ZRProperListRef arguments)
{
    ZRExecContext ctxt(target, nullptr, nullptr);
    ZRParameter* parameters;
    if (!MakeParameters(ctxt, arguments, &parameters))
        return nullptr;
    // The parameters are passed with the script and deleted afterwards, as in Send, but the
    // handled flag is not touched because no message was dispatched.
    ZRExecStatus status = target->Do(script, parameters, true);
    ZRParameterListDelete(parameters);
    if (status == kZRExecStatusError) {
        ThrowReason("script error");
        return nullptr;
    }
    return ResultValue(ctxt);
}

// Collects a script object for each child visited, on no part.
class ChildCollector : public ZRObjectVisitor {
public:
    // The list is borrowed: the caller owns it and must keep it alive until the visit is over.
    explicit ChildCollector(ZRProperListRef list) : m_list(list) {}
    bool OnObject(ZRObject* object) override
    {
        // The auto reference drops this value's own reference on return, leaving the list with
        // whatever it holds; false reports a failed create or push.
        ZRAutoRef<ZRValueRef> child;
        return ZREngineScriptObjectCreate(object, 0, child.Out()) &&
               ZRProperListPushElementOntoBack(m_list, child.Get());
    }

private:
    ZRProperListRef m_list;
};

// Converts the arguments now, while the caller's values are at hand, but runs no handler. It
// returns nothing, so a failed conversion shows only as the pending error.
void Post(ZRStringRef message, ZRObject* target, ZRProperListRef arguments)
{
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreate(message, name.Out()))
        return;
    ZRExecContext ctxt(DefaultStack(), nullptr, nullptr);
    uint32_t count = arguments != nullptr ? ZRProperListGetLength(arguments) : 0;
    std::vector<ZRValueRef> values;
    bool made = true;
    for (uint32_t i = 0; made && i < count; ++i) {
        ZRValueRef value = ZRValueRetain(ZRProperListFetchElementAtIndex(arguments, i));
        made = ZRExtensionConvertToScriptValue(ctxt, &value);
        values.push_back(value);
    }
    // Stays null when there are no arguments, and Create is then skipped. The message is stamped
    // with the present time, so it is due at once, and only a message that was really queued
    // pushes the empty notification that ends a running wait.
    ZRMessageParameters* parameters = nullptr;
    uint32_t id;
    // The screen takes the parameters over, whether the message is queued or not.
    if (made && ZRscreen != nullptr && (values.empty() || ZRMessageParameters::Create(values, &parameters)) &&
        ZRscreen->AddMessageThreadSafe(target, name.Get(), ZRRunloopGetTime(), parameters, &id))
        ZRNotifyPush([](void*) {}, nullptr, kZRNotifyOptionSafe);
    for (ZRValueRef value : values)
        ZRValueRelease(value);
}

// --- The log ---

struct LogDelivery : ZREventModuleMessage {};

void DeliverLog(ZREventModuleMessage*)
{
    // Cleared before anything else, so a line logged by the logChanged handler queues a delivery
    // of its own instead of waiting on this one.
    s_logPending = false;
    ZRAutoRef<ZRStringRef> text;
    ZRStringRef fresh;
    // Copy and fresh buffer are both made before the old buffer is given up, so if either fails
    // the lines stay for a later delivery. A delivery that runs after finalisation finds s_log
    // null and ends here.
    if (s_log == nullptr || !ZRStringCopy(s_log, text.Out()) || !ZRStringCreateMutable(0, &fresh)) {
        ZRErrorReset();
        return;
    }
    // The buffer is swapped before the message is sent, so lines the handler logs go into the new
    // one and are not sent twice.
    ZRValueRelease(s_log);
    s_log = fresh;
    auto* stack = dynamic_cast<ZRStack*>(DefaultStack());
    ZRObject* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    ZRParameter* parameters = nullptr;
    ZRValueRef value = text.Get();
    // With no current card there is nobody to tell; the text has already left the buffer and is
    // dropped with this call.
    if (card == nullptr || !ZRParameterListCreateWithValues({&value, 1}, &parameters)) {
        ZRErrorReset();
        return;
    }
    if (ZRNameRef message = ZRNAME("logChanged"))
        card->SendMessage(message, parameters);
    else
        ZRErrorReset();
    ZRParameterListDelete(parameters);
}

void ReleaseLogDelivery(ZREventModuleMessage* message)
{
    // Casts back to the type Log allocated with new, so the delete matches the allocation.
    delete static_cast<LogDelivery*>(message);
}

void Log(ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> description;
    // A null pointer is logged as the null value. A value that cannot describe itself adds no
    // line, and its error is reset so that logging does not fail the calling code.
    if (!ZRValueCopyDescription(value != nullptr ? value : kZRNull, description.Out())) {
        ZRErrorReset();
        return;
    }
    if (s_log == nullptr)
        return;
    // The line break goes before a line and only when the buffer has text, so "a" and then "b"
    // give "a", a break and "b" with no break at the end.
    if ((ZRStringGetLength(s_log) > 0 && !ZRStringAppendNativeChars(s_log, "\n", 1)) ||
        !ZRStringAppend(s_log, description.Get()))
        return;
    // One queued delivery carries all lines collected until it runs: ten lines logged in one go
    // make one logChanged.
    if (s_logPending)
        return;
    auto* delivery = new (std::nothrow) LogDelivery();
    if (delivery == nullptr) {
        ZRErrorThrowOutOfMemory();
        return;
    }
    delivery->dispatch = DeliverLog;
    delivery->release = ReleaseLogDelivery;
    // Marked pending only when the post succeeded; otherwise the next logged line tries to queue a
    // delivery again.
    if (ZREventQueuePostModuleMessage(delivery))
        s_logPending = true;
}

// --- Delimiters ---

void Delimiter(ZRStringRef (ZRExecContext::*get)() const, const char* fallback, ZRStringRef* out)
{
    // Takes the getter as a member pointer so that the four delimiters share one path. The active
    // context's string gets an extra reference for the caller, and the fallback serves only when
    // no script context is active.
    if (ZRactivecontext != nullptr)
        *out = ZRRetain((ZRactivecontext->*get)());
    else
        ZRStringCreateWithCString(fallback, out);
}

ZRStringRef ResolvePath(ZRStringRef path, ZRObject* object)
{
    // A leading slash or a colon in second place, as in "C:/docs", marks the path as absolute, and
    // it is returned as it is. The length tests come first so that an empty or one-letter path is
    // not read past its end.
    if (ZRStringGetLength(path) > 0 && (ZRStringGetCharAtIndex(path, 0) == u'/' ||
                                        (ZRStringGetLength(path) > 1 && ZRStringGetCharAtIndex(path, 1) == u':')))
        return ZRRetain(path);
    auto* stack = object != nullptr ? dynamic_cast<ZRStack*>(object->GetStack().Get()) : nullptr;
    // Tries the object's stack, then the system, then falls back to the path unchanged. The error
    // is reset after each failed try, so a caller given a path does not also find an error
    // pending.
    ZRStringRef resolved = nullptr;
    if (stack != nullptr && stack->ResolveFilePath(path, &resolved))
        return resolved;
    ZRErrorReset();
    if (ZRSystemResolvePath(path, &resolved))
        return resolved;
    ZRErrorReset();
    return ZRRetain(path);
}

// --- Script descriptions ---

// Stores a value (released here) under a native key of a mutable array.
bool StoreKey(ZRArrayRef array, const char* key, ZRValueRef value)
{
    // Takes the reference over at once, so it is released whether or not the store works. A null
    // value counts as failure, which lets callers pass the result of a maker such as Boolean or
    // Number without testing it.
    ZRAutoRef<ZRValueRef> held(value);
    return value != nullptr && ZRArrayStoreValueForNativeKey(array, false, key, uint32_t(strlen(key)), held.Get());
}

ZRValueRef Boolean(bool value)
{
    ZRBooleanRef boolean = nullptr;
    return ZRBooleanCreateWithBool(value, &boolean) ? boolean : nullptr;
}

ZRValueRef Number(uint32_t value)
{
    ZRNumberRef number = nullptr;
    return ZRNumberCreateWithUnsignedInteger(value, &number) ? number : nullptr;
}

// A list of the names of the variables a visitor walks.
template <typename Visit>
ZRValueRef VariableNames(Visit visit)
{
    ZRAutoRef<ZRProperListRef> names;
    if (!ZRProperListCreateMutable(names.Out()))
        return nullptr;
    // Captures nothing, so the unary plus below can turn it into the plain function pointer the
    // walk takes; the list travels through the user argument instead.
    auto push = [](void* user, ZRVariable* variable) {
        return ZRProperListPushElementOntoBack(static_cast<ZRProperListRef>(user), variable->GetName());
    };
    ZRProperListRef list = nullptr;
    // Take gives the mutable list up to the call that freezes it, so the auto reference does not
    // release it a second time.
    if (!visit(+push, names.Get()) || !ZRProperListCopyAndRelease(names.Take(), &list))
        return nullptr;
    return list;
}

template <typename Copy>
ZRValueRef HandlerNames(Copy copy)
{
    ZRProperListRef list = nullptr;
    return copy(&list) ? list : nullptr;
}

// Walks from the last constant to the first, so an earlier one overwrites a later one of the same
// name: with x as 1 and then x as 2, the 2 is stored first and replaced by the 1.
ZRValueRef ScriptConstants(const ZRScriptHandlerList& list)
{
    ZRAutoRef<ZRArrayRef> constants;
    if (!ZRArrayCreateMutable(constants.Out()))
        return nullptr;
    // The first constant of a name is the one the script sees.
    for (uint32_t i = list.GetConstantCount(); i-- > 0;)
        if (!ZRArrayStoreValue(constants.Get(), false, list.GetConstant(i).name, list.GetConstant(i).value))
            return nullptr;
    ZRArrayRef array = nullptr;
    return ZRArrayCopyAndRelease(constants.Take(), &array) ? array : nullptr;
}

ZRValueRef DescribeHandler(const ZRScriptHandler& handler, bool details)
{
    // Indexed by handler type less one, as the types count from 1: type 3 is "getprop". The order
    // must follow the type codes, and a new type needs a name here.
    static constexpr const char* kTypeNames[] = {"command", "function", "getprop", "setprop", "before", "after"};
    ZRAutoRef<ZRArrayRef> entry;
    if (!ZRArrayCreateMutable(entry.Out()))
        return nullptr;
    ZRStringRef type = nullptr;
    // Each value is made only when the chain reaches it, so a failed step leaves no later value to
    // release, and the entry itself goes with its auto reference.
    if (!ZRStringCreateWithCString(kTypeNames[handler.GetType() - 1], &type) || !StoreKey(entry.Get(), "type", type) ||
        !StoreKey(entry.Get(), "is_private", Boolean(handler.IsPrivate())) ||
        !StoreKey(entry.Get(), "parameters",
                  HandlerNames([&](ZRProperListRef* out) { return handler.CopyParameterNames(out); })) ||
        !StoreKey(entry.Get(), "start_line", Number(handler.GetFirstLine())) ||
        !StoreKey(entry.Get(), "end_line", Number(handler.GetLastLine())))
        return nullptr;
    if (details && (!StoreKey(entry.Get(), "globals",
                              HandlerNames([&](ZRProperListRef* out) { return handler.CopyGlobalNames(out); })) ||
                    !StoreKey(entry.Get(), "locals",
                              HandlerNames([&](ZRProperListRef* out) { return handler.CopyLocalNames(out); })) ||
                    !StoreKey(entry.Get(), "constants",
                              HandlerNames([&](ZRProperListRef* out) { return handler.CopyConstantNames(out); }))))
        return nullptr;
    ZRArrayRef array = nullptr;
    return ZRArrayCopyAndRelease(entry.Take(), &array) ? array : nullptr;
}

// The handlers of the script by name, kinds in order (a later kind's handler of the same name
// takes the entry); private ones only with details.
ZRValueRef DescribeHandlers(const ZRScriptHandlerList* list, bool details)
{
    ZRAutoRef<ZRArrayRef> handlers;
    if (!ZRArrayCreateMutable(handlers.Out()))
        return nullptr;
    // A null list skips the loop and gives an empty array, so a script without handlers is
    // described like any other.
    for (uint32_t type = 1; list != nullptr && type <= kZRScriptHandlerTypeCount; ++type) {
        for (uint32_t i = 0; i < list->GetHandlerCount(ZRScriptHandlerType(type)); ++i) {
            const ZRScriptHandler* handler = list->GetHandler(ZRScriptHandlerType(type), i);
            if (handler->IsPrivate() && !details)
                continue;
            ZRAutoRef<ZRValueRef> entry(DescribeHandler(*handler, details));
            if (entry.Get() == nullptr || !ZRArrayStoreValue(handlers.Get(), false, handler->GetName(), entry.Get()))
                return nullptr;
        }
    }
    ZRArrayRef array = nullptr;
    return ZRArrayCopyAndRelease(handlers.Take(), &array) ? array : nullptr;
}

}  // namespace

extern "C" {

bool ZREngineModuleInitialize()
{
    // The steps are chained, so the first failure stops the rest. Finalisation then releases what
    // exists, which works because the globals start as null and it tests each one.
    ZRAutoRef<ZRStringRef> missing, locked;
    if (!ZRStringCreateWithCString("object does not exist", missing.Out()) ||
        !ZRStringCreateWithCString("script access not allowed", locked.Out()) ||
        !ZRNamedErrorTypeInfoCreate(ZRNAME("com.quorvane.engine.ScriptObjectDoesNotExistError"), ZRNAME("engine"),
                                    missing.Get(), &kZREngineScriptObjectDoesNotExistErrorTypeInfo) ||
        !ZRNamedErrorTypeInfoCreate(ZRNAME("com.quorvane.engine.ScriptObjectNoContextError"), ZRNAME("engine"),
                                    locked.Get(), &kZREngineScriptObjectNoContextErrorTypeInfo) ||
        !ZRNamedCustomTypeInfoCreate(ZRNAME("com.quorvane.engine.ScriptObject"), kZRNullTypeInfo,
                                     &kScriptObjectCallbacks, &kZREngineScriptObjectTypeInfo) ||
        !ZRStringCreateMutable(0, &s_log)) {
        ZREngineModuleFinalize();
        return false;
    }
    s_scriptAccessLock = 0;
    return true;
}

void ZREngineModuleFinalize()
{
    for (ZRTypeInfoRef* type : {&kZREngineScriptObjectTypeInfo, &kZREngineScriptObjectDoesNotExistErrorTypeInfo,
                                &kZREngineScriptObjectNoContextErrorTypeInfo}) {
        // Each global is set to null after its release, so the function may run after a partial
        // start or a second time.
        if (*type != nullptr)
            ZRValueRelease(*type);
        *type = nullptr;
    }
    if (s_log != nullptr)
        ZRValueRelease(s_log);
    s_log = nullptr;
}

ZRTypeInfoRef ZREngineScriptObjectTypeInfo()
{
    return kZREngineScriptObjectTypeInfo;
}

bool ZREngineScriptObjectCreate(ZRObject* object, uint32_t partId, ZRValueRef* out)
{
    ZRCustomValueRef value;
    if (!ZRValueCreateCustom(kZREngineScriptObjectTypeInfo, sizeof(ScriptObject), &value))
        return false;
    // The part id is forced to 0 when there is no object, so values that name nothing are equal: a
    // null object with part 5 is stored with part 0. Such a value describes itself as deleted and
    // does not exist.
    new (Payload(value)) ScriptObject{ZRObjectHandle(object), object != nullptr ? partId : 0};
    *out = value;
    return true;
}

ZRObject* ZREngineCurrentTarget()
{
    // A widget's code acts on its own control, whose script hears the message before its card.
    if (ZRcurrentwidget != nullptr) {
        // While a widget runs, its host is the only candidate: without one the call fails rather
        // than falling back to the card of the default stack.
        ZRWidgetBase* widget = ZRWidgetFromValue(ZRcurrentwidget);
        ZRObject* host = widget != nullptr ? widget->GetHost() : nullptr;
        if (host == nullptr)
            ThrowReason("no default stack");
        return host;
    }
    auto* stack = dynamic_cast<ZRStack*>(DefaultStack());
    ZRObject* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr)
        ThrowReason("no default stack");
    return card;
}

void ZREngineLockScriptAccess()
{
    ++s_scriptAccessLock;
}

void ZREngineUnlockScriptAccess()
{
    // Stops at zero, since an unlock too many would wrap the unsigned count round and leave access
    // barred.
    if (s_scriptAccessLock > 0)
        --s_scriptAccessLock;
}

void ZREngineLockScriptRuns()
{
    ++s_scriptRunLock;
}

void ZREngineUnlockScriptRuns()
{
    if (s_scriptRunLock > 0)
        --s_scriptRunLock;
}

ZRValueRef ZREngineExecResolveScriptObject(ZRStringRef text)
{
    if (!CheckAccess())
        return nullptr;
    ZRExecContext ctxt(DefaultStack(), nullptr, nullptr);
    ZRObjectTarget target;
    if (!ZRInterfaceResolveObjectFromWholeText(ctxt, text, target))
        target.Clear();
    // Text that names no object is not an error. The target is cleared and the caller gets a value
    // that names nothing, which the exists test answers with false; only an error left pending by
    // the resolving returns null.
    if (ZRErrorIsPending())
        return nullptr;
    ZRValueRef value;
    return ZREngineScriptObjectCreate(target.GetObject(), target.GetPart(), &value) ? value : nullptr;
}

void ZREngineEvalScriptObjectExists(ZRValueRef object, bool* out)
{
    *out = Payload(object)->object.IsValid();
}

void ZREngineEvalScriptObjectDoesNotExist(ZRValueRef object, bool* out)
{
    *out = !Payload(object)->object.IsValid();
}

void ZREngineExecGetPropertyOfScriptObject(ZRStringRef property, ZRValueRef object, ZRValueRef* out)
{
    if (!CheckAccess())
        return;
    uint32_t partId = 0;
    ZRObject* target = ObjectOf(object, &partId);
    if (target == nullptr)
        return;
    ZRExecContext ctxt(DefaultStack(), nullptr, nullptr);
    ZRAutoRef<ZRNameRef> name;
    ZRExecValue value;
    // A code of 0 sends the name down the custom property path, which also needs the run lock to
    // be open; a built-in property needs only script access.
    uint32_t code = PropertyCode(property);
    if (code == 0 && (!CheckRuns() || !ZRNameCreate(property, name.Out())))
        return;
    bool got = code != 0 ? target->GetProperty(ctxt, partId, ZRPropertyCode(code), nullptr, false, value)
                         : target->GetCustomProperty(ctxt, target->GetCurrentPropertySetName(), name.Get(), value);
    if (!got || IsFailure(ctxt.GetStatus())) {
        ZRExecValueRelease(value);
        ThrowReason("script error");
        return;
    }
    ZRValueRef boxed;
    // The caller's slot is written only when boxing works, so on any failure it keeps its old
    // content and the pending error is the sign to go by.
    if (ctxt.ExecValueToValueRef(value, &boxed))
        *out = boxed;
}

void ZREngineExecSetPropertyOfScriptObject(ZRValueRef value, ZRStringRef property, ZRValueRef object)
{
    if (!CheckAccess() || !CheckRuns())
        return;
    uint32_t partId = 0;
    ZRObject* target = ObjectOf(object, &partId);
    if (target == nullptr)
        return;
    ZRExecContext ctxt(DefaultStack(), nullptr, nullptr);
    // The conversion replaces the reference in place, so it needs one of its own; a null pointer
    // is stored as the null value.
    ZRValueRef converted = ZRValueRetain(value != nullptr ? value : kZRNull);
    if (!ZRExtensionConvertToScriptValue(ctxt, &converted)) {
        ZRValueRelease(converted);
        return;
    }
    ZRAutoRef<ZRNameRef> name;
    ZRExecValue stored;
    ZRExecValueSetWithValueRef(stored, converted);
    uint32_t code = PropertyCode(property);
    if (code == 0 && !ZRNameCreate(property, name.Out()))
        return ZRExecValueRelease(stored);
    // The property write consumes the value; the custom one leaves it to be released here.
    bool set = code != 0 ? target->SetProperty(ctxt, partId, ZRPropertyCode(code), nullptr, false, stored)
                         : target->SetCustomProperty(ctxt, target->GetCurrentPropertySetName(), name.Get(), stored);
    // The call's result and the context's status are both tested, as either can show the failure;
    // both end as the same generic "script error".
    if (!set || IsFailure(ctxt.GetStatus()))
        ThrowReason("script error");
    ZRExecValueRelease(stored);
}

ZRValueRef ZREngineExecDescribeScriptOfScriptObject(ZRValueRef object, bool details)
{
    if (!CheckAccess())
        return nullptr;
    ZRObject* target = ObjectOf(object);
    if (target == nullptr)
        return nullptr;
    // A script that does not compile is described as not valid, not reported.
    bool valid = target->ParseScript(false, false);
    if (!valid)
        ZRErrorReset();
    // May be null even for a valid script, so the code below treats a null list as a script with
    // no constants, variables or handlers.
    const ZRScriptHandlerList* list = valid ? target->GetHandlerList() : nullptr;
    ZRAutoRef<ZRArrayRef> description;
    if (!ZRArrayCreateMutable(description.Out()) || !StoreKey(description.Get(), "valid", Boolean(valid)))
        return nullptr;
    // The "valid" key is present in every description. A script that does not compile has only
    // that key, and constants, locals and globals need details as well.
    if (valid && details) {
        auto locals = [&](auto push, ZRProperListRef names) {
            return list == nullptr || list->ForEachScriptLocal(push, names);
        };
        auto globals = [&](auto push, ZRProperListRef names) {
            return list == nullptr || list->ForEachGlobal(push, names);
        };
        ZRValueRef constants = list != nullptr ? ScriptConstants(*list) : ZRValueRetain(kZREmptyArray);
        if (!StoreKey(description.Get(), "constants", constants) ||
            !StoreKey(description.Get(), "locals", VariableNames(locals)) ||
            !StoreKey(description.Get(), "globals", VariableNames(globals)))
            return nullptr;
    }
    if (valid && !StoreKey(description.Get(), "handlers", DescribeHandlers(list, details)))
        return nullptr;
    ZRArrayRef array = nullptr;
    return ZRArrayCopyAndRelease(description.Take(), &array) ? array : nullptr;
}

void ZREngineEvalOwnerOfScriptObject(ZRValueRef object, ZRValueRef* out)
{
    uint32_t partId = 0;
    ZRObject* target = ObjectOf(object, &partId);
    if (target == nullptr)
        return;
    // A main stack has no owner a module can address.
    auto* stack = dynamic_cast<ZRStack*>(target);
    // For a main stack the parent is replaced by null, so the caller gets a value that names
    // nothing, with part 0, and no error.
    bool main = stack != nullptr && ZRdispatcher != nullptr && ZRdispatcher->IsMainStack(stack);
    ZREngineScriptObjectCreate(main ? nullptr : target->GetParent(), partId, out);
}

// Each direct child once: a stack's cards (only the part's card when a part is given), the
// controls it owns itself and its substacks; a card's or group's controls.
constexpr uint32_t kVisitDirectChildren = 4;

void ZREngineEvalChildrenOfScriptObject(ZRValueRef object, ZRValueRef* out)
{
    uint32_t partId = 0;
    ZRObject* target = ObjectOf(object, &partId);
    ZRAutoRef<ZRProperListRef> children;
    if (target == nullptr || !ZRProperListCreateMutable(children.Out()))
        return;
    ChildCollector collector(children.Get());
    ZRProperListRef frozen;
    // Hands out an immutable copy of the list, and only after a complete visit; a failed one
    // leaves the caller's slot as it was.
    if (target->VisitChildren(kVisitDirectChildren, partId, collector) && ZRProperListCopy(children.Get(), &frozen))
        *out = frozen;
}

ZRValueRef ZREngineExecExecuteScriptInScriptObjectWithArguments(ZRStringRef script, ZRValueRef target,
                                                                ZRProperListRef arguments)
{
    // The locks are tested before the object is looked up, so under a lock even a deleted object
    // reports the lock's error.
    if (!CheckAccess() || !CheckRuns())
        return nullptr;
    ZRObject* object = ObjectOf(target);
    return object != nullptr ? Execute(script, object, arguments) : nullptr;
}

ZRValueRef ZREngineExecExecuteScriptInScriptObject(ZRStringRef script, ZRValueRef target)
{
    return ZREngineExecExecuteScriptInScriptObjectWithArguments(script, target, nullptr);
}

ZRValueRef ZREngineExecExecuteScriptWithArguments(ZRStringRef script, ZRProperListRef arguments)
{
    if (!CheckAccess() || !CheckRuns())
        return nullptr;
    ZRObject* object = ZREngineCurrentTarget();
    return object != nullptr ? Execute(script, object, arguments) : nullptr;
}

ZRValueRef ZREngineExecExecuteScript(ZRStringRef script)
{
    return ZREngineExecExecuteScriptWithArguments(script, nullptr);
}

ZRValueRef ZREngineExecSendToScriptObjectWithArguments(bool isFunction, ZRStringRef message, ZRValueRef target,
                                                       ZRProperListRef arguments)
{
    if (!CheckAccess() || !CheckRuns())
        return nullptr;
    ZRObject* object = ObjectOf(target);
    return object != nullptr ? Send(isFunction, message, object, arguments) : nullptr;
}

ZRValueRef ZREngineExecSendToScriptObject(bool isFunction, ZRStringRef message, ZRValueRef target)
{
    return ZREngineExecSendToScriptObjectWithArguments(isFunction, message, target, nullptr);
}

void ZREngineExecPostToScriptObjectWithArguments(ZRStringRef message, ZRValueRef target, ZRProperListRef arguments)
{
    // Does not ask for the run lock, because nothing runs here: the message is only queued and its
    // handler runs later.
    if (!CheckAccess())
        return;
    if (ZRObject* object = ObjectOf(target))
        Post(message, object, arguments);
}

void ZREngineExecPostToScriptObject(ZRStringRef message, ZRValueRef target)
{
    ZREngineExecPostToScriptObjectWithArguments(message, target, nullptr);
}

ZRValueRef ZREngineExecSendWithArguments(bool isFunction, ZRStringRef message, ZRProperListRef arguments)
{
    // Tests the run lock alone. The target is the current widget's host or the current card, not
    // an object the caller names.
    if (!CheckRuns())
        return nullptr;
    ZRObject* target = ZREngineCurrentTarget();
    return target != nullptr ? Send(isFunction, message, target, arguments) : nullptr;
}

ZRValueRef ZREngineExecSend(bool isFunction, ZRStringRef message)
{
    return ZREngineExecSendWithArguments(isFunction, message, nullptr);
}

void ZREngineExecPostWithArguments(ZRStringRef message, ZRProperListRef arguments)
{
    // A child widget's post goes straight to its owner widget, which has no object to queue for.
    ZRWidgetBase* widget = ZRWidgetFromValue(ZRcurrentwidget);
    // A root widget, or code outside any widget, goes on to the current target below, where the
    // message is queued as usual.
    if (widget != nullptr && !widget->IsRoot()) {
        ZRWidgetPostToOwner(message, arguments);
        return;
    }
    if (ZRObject* target = ZREngineCurrentTarget())
        Post(message, target, arguments);
}

void ZREngineExecPost(ZRStringRef message)
{
    ZREngineExecPostWithArguments(message, nullptr);
}

void ZREngineEvalCaller(ZRValueRef* out)
{
    // With no active script there is no caller, and the result is then a value that names nothing
    // rather than an error.
    ZRObject* object = ZRactivecontext != nullptr ? ZRactivecontext->GetObject() : nullptr;
    ZREngineScriptObjectCreate(object, 0, out);
}

void ZREngineEvalMessageWasHandled(bool* out)
{
    *out = s_messageHandled;
}

void ZREngineEvalMessageWasNotHandled(bool* out)
{
    *out = !s_messageHandled;
}

void ZREngineExecLog(ZRValueRef message)
{
    Log(message);
}

void ZREngineExecLogWithValues(ZRStringRef format, ZRProperListRef values)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return;
    uint32_t next = 0, length = ZRStringGetLength(format);
    for (uint32_t i = 0; i < length; ++i) {
        char16_t unit = ZRStringGetCharAtIndex(format, i);
        // Only the pair %@ is a placeholder; any other percent sign is copied, including one at
        // the very end. In "%%@" the first sign is kept and the second starts the placeholder.
        if (unit != u'%' || i + 1 == length || ZRStringGetCharAtIndex(format, i + 1) != u'@') {
            if (!ZRStringAppendChars(text.Get(), &unit, 1))
                return;
            continue;
        }
        // Steps over the @ as well. With the one value 1, "a %@ b %@" becomes "a 1 b <overflow>",
        // while values beyond the last placeholder are ignored.
        ++i;
        ZRAutoRef<ZRStringRef> description;
        bool appended;
        if (next >= ZRProperListGetLength(values)) {
            appended = ZRStringAppendNativeChars(text.Get(), "<overflow>", 10);
        } else if (ZRValueCopyDescription(ZRProperListFetchElementAtIndex(values, next++), description.Out())) {
            appended = ZRStringAppend(text.Get(), description.Get());
        } else {
            // The index has already moved on, so a value that cannot describe itself uses up its
            // own placeholder and the later ones still match.
            ZRErrorReset();
            appended = ZRStringAppendNativeChars(text.Get(), "<unknown>", 9);
        }
        if (!appended)
            return;
    }
    Log(text.Get());
}

void ZREngineEvalTheColumnDelimiter(ZRStringRef* out)
{
    Delimiter(&ZRExecContext::GetColumnDelimiter, "\t", out);
}

void ZREngineEvalTheRowDelimiter(ZRStringRef* out)
{
    Delimiter(&ZRExecContext::GetRowDelimiter, "\n", out);
}

void ZREngineEvalTheLineDelimiter(ZRStringRef* out)
{
    Delimiter(&ZRExecContext::GetLineDelimiter, "\n", out);
}

void ZREngineEvalTheItemDelimiter(ZRStringRef* out)
{
    Delimiter(&ZRExecContext::GetItemDelimiter, ",", out);
}

void ZREngineEvalMyResourcesFolder(ZRValueRef* out)
{
    ZRScriptModuleRef module = ZRScriptGetCurrentModule();
    ZRStringRef folder;
    // Outside a module, or when the path cannot be had, the caller gets the null value, so the
    // slot is always filled.
    if (module != nullptr && ZRExtensionGetResourcePath(module, &folder))
        *out = folder;
    else
        *out = ZRValueRetain(kZRNull);
}

void ZREngineEvalKeyIsDown(uint8_t key, bool event, bool* out)
{
    // Shift, control (keys 1 and 2 alike), alt and caps lock; the event's state is the one last
    // recorded, else the keyboard's now.
    static constexpr uint16_t kMasks[] = {1, 2, 2, 4, 128};
    // The recorded state also serves when there is no screen to ask. Key 3 tests mask 4 for alt
    // and key 4 tests 128 for caps lock; key 5 and up fail the range test, which comes before the
    // table is read, and give false.
    uint16_t state = event || ZRscreen == nullptr ? ZRmodifierstate : ZRscreen->QueryModifiers();
    *out = key < sizeof kMasks / sizeof kMasks[0] && (state & kMasks[key]) != 0;
}

ZRStringRef ZREngineExecResolveFilePath(ZRStringRef path)
{
    if (!CheckAccess())
        return nullptr;
    // The path is taken relative to the stack of the widget's host or of the current card.
    ZRObject* target = ZREngineCurrentTarget();
    return target != nullptr ? ResolvePath(path, target) : nullptr;
}

ZRStringRef ZREngineExecResolveFilePathRelativeToObject(ZRStringRef path, ZRValueRef object)
{
    if (!CheckAccess())
        return nullptr;
    ZRObject* target = ObjectOf(object);
    return target != nullptr ? ResolvePath(path, target) : nullptr;
}

bool ZREngineAddRunloopAction(void* callback, void* context, void** outAction)
{
    ZRRunloopAction* action = nullptr;
    // The callback comes as a bare pointer and must really have the signature of
    // ZRRunloopCallback. The action handed back is what ZREngineRemoveRunloopAction needs, and it
    // is written only on success.
    if (ZRscreen == nullptr ||
        !ZRscreen->AddRunloopAction(reinterpret_cast<ZRRunloopCallback>(callback), context, &action))
        return false;
    *outAction = action;
    return true;
}

void ZREngineRemoveRunloopAction(void* action)
{
    if (ZRscreen != nullptr)
        ZRscreen->RemoveRunloopAction(static_cast<ZRRunloopAction*>(action));
}

// The engine's own wait, dispatching, for at most a minute or until anything happens.
bool ZREngineRunloopWait()
{
    // Without a screen there is no wait at all, and the call still returns true at once.
    if (ZRscreen != nullptr)
        ZRscreen->Wait(60.0, true, true);
    return true;
}

// A notification that does nothing: the wait running now ends once it has run.
void ZREngineRunloopBreakWait()
{
    ZRNotifyPush([](void*) {}, nullptr, kZRNotifyOptionSafe);
}

}  // extern "C"
