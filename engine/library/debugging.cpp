// "assert" and "debugdo". Every push on the context stack is popped before the body returns:
// the stack holds pointers to contexts that live only while their handlers run.
#include "library/debugging.h"

#include <algorithm>
#include <array>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/debugger.h"
#include "exec/parameter.h"
#include "exec/parent_script.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/object_resolvers.h"
#include "objects/default_stack.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "objects/object.h"
#include "runtime/engine_names.h"
#include "syntax/property_code.h"

namespace {

// Raised by "debugdo" and by setting the debug context, in both cases when
// ZRObjectContentAccessible refuses the object concerned.
constexpr ZRScriptErrorCode kErrorStackLocked = 564;

// Success and failure look only at whether the expression could be evaluated; the other kinds look
// at its value. For the failure kind, evaluated false passes whatever value holds.
bool Passes(uint32_t kind, bool evaluated, bool value)
{
    switch (kind) {
    case kZRAssertSuccess:
        return evaluated;
    case kZRAssertFailure:
        return !evaluated;
    case kZRAssertFalse:
        return !value;
    default:
        return value;
    }
}

// "assertError" with the handler's name, the statement's line and column and the object's long id.
void SendAssertError(ZRExecContext& ctxt)
{
    ZRObject* object = ctxt.GetObject();
    if (object == nullptr)
        return;
    ZRAutoRef<ZRNumberRef> line, column;
    ZRAutoRef<ZRStringRef> longId;
    // The message needs all three texts. If one can't be made, it is not sent and the pending
    // error is dropped, so the caller finishes the failed assertion just as if it had been sent.
    if (!ZRNumberCreateWithUnsignedInteger(ctxt.GetLine(), line.Out()) ||
        !ZRNumberCreateWithUnsignedInteger(ctxt.GetColumn(), column.Out()) ||
        !object->GetName(kZRPropertyLongId, longId.Out())) {
        ZRErrorReset();
        return;
    }
    std::array<ZRParameter, 4> parameters;
    parameters[0].SetValue(ctxt.GetHandler() != nullptr ? ZRValueRef(ctxt.GetHandler()->GetName())
                                                         : ZRValueRef(kZREmptyName));
    parameters[1].SetValue(line.Get());
    parameters[2].SetValue(column.Get());
    parameters[3].SetValue(longId.Get());
    // Links the array into the list that the message takes: 0 to 1, 1 to 2, 2 to 3. The bound
    // leaves the last parameter's link alone.
    for (size_t index = 0; index + 1 < parameters.size(); index++)
        parameters[index].m_next = &parameters[index + 1];
    // A failed handler's errors are its own: the assertion goes on as passed over.
    ZRErrorListSnapshot before;
    // The error object is kept beside the list snapshot, so that a failing handler has both put
    // back together. A handler that ends in any other way keeps its changes.
    ZRObjectHandle errorObject = ZRerrorobject;
    if (object->SendMessage(ZREngineName<"assertError">(), &parameters[0]) == kZRExecStatusError) {
        before.Restore();
        ZRerrorobject = errorObject;
    }
    // The nodes are elements of a local array, so the links are undone before the elements are
    // destroyed one by one.
    for (ZRParameter& parameter : parameters)
        parameter.m_next = nullptr;
}

}  // namespace

void ZRDebuggingExecAssert(ZRExecContext& ctxt, uint32_t kind, bool evaluated, bool value)
{
    // For kinds up to kZRAssertFalse, an expression that can't be evaluated is a script error and
    // not a failed assertion: the error list is left as it is and no message goes out. The test
    // depends on the order of the kind constants. Higher kinds go on to Passes with evaluated
    // still false.
    if (!evaluated && kind <= kZRAssertFalse) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (Passes(kind, evaluated, value)) {
        // The failure this kind expects is consumed: a later error must not read as it.
        if (!evaluated)
            ZRErrorListClear(&ZRexecerrors);
        return;
    }
    // Cleared before the message is sent, so that the "assertError" handler doesn't start with the
    // errors of the failed expression.
    ZRErrorListClear(&ZRexecerrors);
    SendAssertError(ctxt);
    // A failed assertion doesn't stop the script: whatever the message led to, the statement ends
    // normally.
    ctxt.SetStatus(kZRExecStatusNormal);
}

void ZRDebuggingExecBreakpoint(ZRExecContext& ctxt, uint16_t line, uint16_t column)
{
    // A breakpoint in an object whose content is not accessible is passed over silently, where
    // "debugdo" throws an error.
    if (ZRObjectContentAccessible(ctxt.GetObject()))
        ctxt.DebugBreak(line, column);
}

void ZRDebuggingExecDebugDo(ZRExecContext& ctxt, ZRStringRef script, uint16_t line, uint16_t column)
{
    // Remembers whether this call owns an entry, so that the pop at the end can't remove another
    // context's.
    bool pushed = false;
    if (ZRExecContextStackGetDepth() < kZRExecContextStackCapacity) {
        ctxt.SetLineAndColumn(line, column);
        pushed = ZRExecContextStackPush(&ctxt);
    }
    // The selected context comes first, then the top of the stack, then the running context if the
    // stack is empty. With two entries before the push, the depth is now 3 and index 2 is ctxt
    // itself. With a full stack nothing was pushed, and the top is an older context.
    ZRExecContext* target = ZRExecContextStackGetSelected();
    const uint32_t depth = ZRExecContextStackGetDepth();
    if (target == nullptr)
        target = depth > 0 ? ZRExecContextStackGetAt(depth - 1) : &ctxt;
    if (ZRObjectContentAccessible(target->GetObject())) {
        // The text's failure is the debugger's to see, not the target's: neither its status nor
        // its errors stay behind for a later error of the target to read as its own.
        ZRErrorStateSnapshot before;
        target->DoScriptText(script, line, column);
        if (target->GetStatus() == kZRExecStatusError)
            before.Restore();
        // Any status the text left is replaced, not just an error, so the target carries on where
        // it stood.
        target->SetStatus(kZRExecStatusNormal);
    } else {
        // Access is judged by the target's object, but the error belongs to the context that ran
        // the command.
        ctxt.ThrowError(kErrorStackLocked);
    }
    if (pushed)
        ZRExecContextStackPop();
}

// --- Global properties.

namespace {

// Common end of the getters: a failure becomes a null answer instead of a script error, and a
// half-built text is released. The value must therefore be null or owned on entry, which is why
// the getters set it to null first.
void AnswerEmptyOnFailure(ZRStringRef& value, bool made)
{
    if (made)
        return;
    ZRErrorReset();
    if (value != nullptr)
        ZRValueRelease(value);
    value = nullptr;
}

// A context's line: long id, handler, line and, when asked and the call runs through a behavior,
// the behavior's long id. A locked protected stack shows only its long id: where its handlers
// stand is as much its own as their text.
bool AppendDescription(ZRStringRef text, ZRExecContext& context, bool withBehavior)
{
    ZRObject* object = context.GetObject();
    ZRAutoRef<ZRStringRef> longId;
    if (object == nullptr || !object->GetName(kZRPropertyLongId, longId.Out()))
        return false;
    if (!ZRObjectContentAccessible(object))
        return ZRStringAppendFormat(text, "%@,<protected>,0", longId.Get());
    // A context without a handler keeps its field, empty: "id,,12". The line number stays in third
    // place.
    ZRNameRef handler = context.GetHandler() != nullptr ? context.GetHandler()->GetName() : kZREmptyName;
    if (!ZRStringAppendFormat(text, "%@,%@,%u", longId.Get(), handler, unsigned(context.GetLine())))
        return false;
    ZRParentScriptUse* use = withBehavior ? context.GetBehaviorUse() : nullptr;
    ZRObject* behavior = use != nullptr && use->GetParentScript() != nullptr ? use->GetParentScript()->GetObject()
                                                                              : nullptr;
    if (behavior == nullptr)
        return true;
    // A failure here comes after the first fields were appended. The callers discard the whole
    // text when this returns false, so no partial line gets out.
    ZRAutoRef<ZRStringRef> behaviorId;
    return behavior->GetName(kZRPropertyLongId, behaviorId.Out()) &&
           ZRStringAppendFormat(text, ",%@", behaviorId.Get());
}

// Whether the text starts with an integer: blanks, a sign, then a digit.
bool StartsWithInteger(ZRStringRef text)
{
    const uint32_t length = ZRStringGetLength(text);
    uint32_t index = 0;
    while (index < length &&
           (ZRStringGetCharAtIndex(text, index) == ' ' || ZRStringGetCharAtIndex(text, index) == '\t'))
        index++;
    if (index < length && (ZRStringGetCharAtIndex(text, index) == '-' || ZRStringGetCharAtIndex(text, index) == '+'))
        index++;
    return index < length && ZRStringGetCharAtIndex(text, index) >= '0' && ZRStringGetCharAtIndex(text, index) <= '9';
}

}  // namespace

void ZRDebuggingGetBreakpoints(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = nullptr;
    AnswerEmptyOnFailure(value, ZRDebugGetBreakpoints(&value));
}

void ZRDebuggingSetBreakpoints(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    // The pending error is dropped and the failure is carried by the status alone.
    if (!ZRDebugSetBreakpoints(&ctxt, value)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRDebuggingGetWatchedVariables(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = nullptr;
    AnswerEmptyOnFailure(value, ZRDebugGetWatchedVariables(&value));
}

void ZRDebuggingSetWatchedVariables(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    if (!ZRDebugSetWatchedVariables(&ctxt, value)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRDebuggingGetExecutionContexts(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = nullptr;
    // The running context is pushed so that it appears as the last line. When the stack is full it
    // is left out, and the && keeps the push from being tried.
    const bool pushed = ZRExecContextStackGetDepth() < kZRExecContextStackCapacity &&
                        ZRExecContextStackPush(&ctxt);
    bool made = ZRStringCreateMutable(0, &value);
    const uint32_t depth = ZRExecContextStackGetDepth();
    for (uint32_t index = 0; made && index < depth; index++) {
        made = (index == 0 || ZRStringAppendNativeChar(value, '\n')) &&
               AppendDescription(value, *ZRExecContextStackGetAt(index), true);
    }
    if (pushed)
        ZRExecContextStackPop();
    AnswerEmptyOnFailure(value, made);
}

void ZRDebuggingGetDebugContext(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = nullptr;
    ZRExecContext* selected = ZRExecContextStackGetSelected();
    // With nothing selected the answer stays null; the running context is not used in its place.
    if (selected == nullptr)
        return;
    AnswerEmptyOnFailure(value, ZRStringCreateMutable(0, &value) && AppendDescription(value, *selected, false));
}

// Turns a 1-based number into a 0-based index, or -1 if there is none within count. Text after the
// digits is ignored. With count 5, "3" gives 2 and "+2x" gives 1, while "0", "-1", "6" and "x"
// give -1.
int32_t ZRDebuggingContextIndexFromText(ZRStringRef text, uint32_t count)
{
    const uint32_t length = ZRStringGetLength(text);
    uint32_t index = 0;
    while (index < length && (ZRStringGetCharAtIndex(text, index) == ' ' || ZRStringGetCharAtIndex(text, index) == '\t'))
        index++;
    bool negative = false;
    if (index < length && (ZRStringGetCharAtIndex(text, index) == '-' || ZRStringGetCharAtIndex(text, index) == '+'))
        negative = ZRStringGetCharAtIndex(text, index++) == '-';
    const uint32_t first = index;
    uint64_t number = 0;
    while (index < length && ZRStringGetCharAtIndex(text, index) >= '0' && ZRStringGetCharAtIndex(text, index) <= '9') {
        // Capped at every digit, so a long row of digits can't wrap round to a small number that
        // would pass as an index.
        number = std::min<uint64_t>(number * 10 + (ZRStringGetCharAtIndex(text, index) - '0'), UINT32_MAX);
        index++;
    }
    if (index == first || negative || number == 0 || number > count)
        return -1;
    return int32_t(number - 1);
}

void ZRDebuggingSetDebugContext(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    const uint32_t depth = ZRExecContextStackGetDepth();
    uint32_t comma = ZRStringGetLength(value);
    // Searches from the end, so the object reference may itself contain commas. For "a,b,7" the
    // loop stops at 4, one past the last comma, and the decrement below makes it 3: the reference
    // is "a,b" and the line text "7".
    while (comma > 0 && ZRStringGetCharAtIndex(value, comma - 1) != ',')
        comma--;
    if (comma-- == 0) {
        // Without a comma the text is a context number. Text that gives no index passes -1 to the
        // selection.
        ZRExecContextStackSelect(ZRDebuggingContextIndexFromText(value, depth));
        return;
    }
    // "object,line": the object as a script names it, the line a number.
    ZRAutoRef<ZRStringRef> reference, lineText;
    if (!ZRStringCopySubstring(value, ZRRange{0, comma}, reference.Out()) ||
        !ZRStringCopySubstring(value, ZRRange{comma + 1, ZRStringGetLength(value) - comma - 1}, lineText.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRObjectTarget resolved;
    if (!ZRInterfaceResolveObjectFromText(ctxt, reference.Get(), resolved) || resolved.handle.Get() == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRObject* object = resolved.handle.Get();
    // Tested before the line text is read, so an inaccessible object gives this error even if the
    // line is malformed.
    if (!ZRObjectContentAccessible(object)) {
        ctxt.ThrowError(kErrorStackLocked);
        return;
    }
    if (!StartsWithInteger(lineText.Get())) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // A number that is no line of any script matches no context: the selection stays.
    const int32_t line = ZRDebuggingContextIndexFromText(lineText.Get(), UINT16_MAX) + 1;
    if (line <= 0)
        return;
    for (uint32_t index = 0; index < depth; index++) {
        ZRExecContext* context = ZRExecContextStackGetAt(index);
        // If several contexts stand at the same object and line, as in recursion, the one lowest
        // on the stack is selected.
        if (context->GetObject() == object && context->GetLine() == uint32_t(line)) {
            ZRExecContextStackSelect(int32_t(index));
            return;
        }
    }
}

void ZRDebuggingGetTraceStack(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = nullptr;
    ZRObject* stack = ZRtracestack.Get();
    // No trace stack is a null answer with the status untouched; a name that can't be read is an
    // error.
    if (stack != nullptr && !stack->GetName(kZRPropertyName, &value)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRDebuggingSetTraceStack(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    constexpr ZRScriptErrorCode kErrorNoStack = 454;
    if (ZRStringIsEmpty(value)) {
        ZRtracestack.Clear();
        return;
    }
    ZRObject* found = nullptr;
    // The default stack may be a stand-in of another class; only a real stack can look further.
    ZRObject* from = ZRdefaultstack.Get();
    if (auto* stack = from != nullptr && from->GetType() == kZRObjectTypeStack ? dynamic_cast<ZRStack*>(from) : nullptr)
        found = stack->FindStackByString(value);
    // The previous trace stack stays in place when the search finds nothing.
    if (found == nullptr) {
        ctxt.ThrowError(kErrorNoStack, value);
        return;
    }
    ZRtracestack.Assign(found);
}

void ZRDebuggingGetLogMessage(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    // Retained because the caller receives its own reference, while the global keeps the name.
    value = static_cast<ZRStringRef>(ZRValueRetain(ZRNameGetString(ZRlogmessage)));
}

void ZRDebuggingSetLogMessage(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    ZRNameRef name = nullptr;
    // The new name is made before the old one is released, so a failure leaves the current message
    // in place and the global doesn't point at a released name.
    if (!ZRNameCreate(value, &name)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRValueRelease(ZRlogmessage);
    ZRlogmessage = name;
}
