// Running calls of user handlers: binding the actual parameters (by reference when they name a
// container, else by value), invoking the handler and applying the result mode. Containers for
// by-reference parameters come from a fixed stack, and what a call sets aside of an outer call's
// bindings goes to its own frame or to a stack that keeps its size, so a call in steady state
// allocates nothing.
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/handler_list.h"
#include "exec/handler_run.h"
#include "exec/message_path.h"
#include "exec/script_handler.h"
#include "exec/error_list.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/run_hooks.h"
#include "exec/variable.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/object.h"
#include "runtime/handler_provider.h"
#include "runtime/ui_context.h"
#include "syntax/expression.h"
#include "syntax/handler_call.h"
#include "syntax/interpreter.h"

ZRExecContext* ZRactivecontext = nullptr;

namespace {

// Execution errors.
constexpr ZRScriptErrorCode kErrorOutOfMemory = 1;
constexpr ZRScriptErrorCode kErrorFunctionCall = 219;
constexpr ZRScriptErrorCode kErrorFunctionParameter = 220;
constexpr ZRScriptErrorCode kErrorAbort = 240;
constexpr ZRScriptErrorCode kErrorCommandParameter = 572;
constexpr ZRScriptErrorCode kErrorCommandCall = 573;

// The containers of by-reference parameters of the calls running, innermost last, in blocks
// that never move: the formals of outer calls point into them, so a deep recursion takes a further
// block instead of failing. Made at the first such call: a program that never passes by reference
// never touches their memory.
constexpr uint32_t kContainerBlockSize = 4096;

struct ContainerBlock {
    std::unique_ptr<ZRContainer[]> items;
    uint32_t capacity = 0;
};

struct ContainerStackTop {
    ZRContainer* block = nullptr;  // the block in use
    uint32_t index = 0;            // its place among the blocks
    uint32_t used = 0;
    uint32_t capacity = 0;
};

std::vector<ContainerBlock> gContainerBlocks;
ContainerStackTop gContainers;

// What a parameter held before a call bound it.
struct SavedBinding {
    ZRContainer* container = nullptr;
    ZRExecValue value;
};

// The bindings set aside by the calls running, innermost last. Reached by index, since a deeper
// call may grow the storage; the entries past the top own nothing.
std::vector<SavedBinding> gSavedBindings;
uint32_t gSavedBindingsTop = 0;

// Moves the top to the next block, made (or remade larger) when it cannot hold count; false when
// there is no memory for it. The blocks after the one in use hold no call's containers.
[[gnu::noinline]] bool TakeNextContainerBlock(uint32_t count)
{
    const uint32_t next = gContainers.block != nullptr ? gContainers.index + 1 : 0;
    try {
        if (next == gContainerBlocks.size())
            gContainerBlocks.emplace_back();
    } catch (const std::bad_alloc&) {
        return false;
    }
    ContainerBlock& block = gContainerBlocks[next];
    if (block.capacity < count) {
        const uint32_t capacity = count > kContainerBlockSize ? count : kContainerBlockSize;
        block.items.reset(new (std::nothrow) ZRContainer[capacity]);
        block.capacity = block.items != nullptr ? capacity : 0;
        if (block.items == nullptr)
            return false;
    }
    gContainers = ContainerStackTop{block.items.get(), next, 0, block.capacity};
    return true;
}

// Records a failed call at its position, with the handler's name.
ZRExecStatus FailCall(ZRExecContext& ctxt, ZRNameRef name, uint16_t line, uint16_t column, bool isFunction)
{
    ctxt.SetLineAndColumn(line, column);
    ctxt.ThrowError(isFunction ? kErrorFunctionCall : kErrorCommandCall, name);
    return kZRExecStatusError;
}

// A call of a private handler of the running script, in the running object (or behavior use).
ZRExecStatus RunPrivateHandler(ZRExecContext& ctxt, ZRHandlerCall& call, uint16_t line, uint16_t column,
                               bool isFunction)
{
    ZRObject* object = ctxt.GetObject();
    ZRExecStatus status = ctxt.GetBehaviorUse() != nullptr
                              ? object->ExecuteHandler(call.m_handler, call.m_parameters, ctxt.GetBehaviorUse())
                              : object->ExecuteHandlerOfKind(call.m_handler, call.m_parameters);
    switch (status) {
    case kZRExecStatusError:
    case kZRExecStatusPass:
        if (!ZRerrorobject.IsValid())
            ZRerrorobject.Assign(object);
        return FailCall(ctxt, call.m_name, line, column, isFunction);
    case kZRExecStatusExitHandler:
        return kZRExecStatusNormal;
    default:
        return status;
    }
}

// What the named-handler providers make of a call nobody on the path handled: their status, or
// not handled when they decline.
ZRExecStatus AskProviders(ZRExecContext& ctxt, ZRHandlerCall& call)
{
    int32_t status = kZRExecStatusNotHandled;
    return ZRHandlerProviderCallHandler(&ctxt, call.m_name, call.m_parameters, &status) ? ZRExecStatus(status)
                                                                                      : kZRExecStatusNotHandled;
}

// A call sent as a message: to the front scripts, then along the running object's path, then,
// for a name a provider claims, to the providers.
ZRExecStatus SendCall(ZRExecContext& ctxt, ZRHandlerCall& call, uint16_t line, uint16_t column, bool isFunction)
{
    ZRScriptHandlerType kind = isFunction ? kZRScriptHandlerTypeFunction : kZRScriptHandlerTypeCommand;
    ZRObject* object = ctxt.GetObject();
    ZRExecStatus front = object != nullptr && !ZRfrontscripts.empty()
                             ? ZRSendToFrontScripts(kind, call.m_name, call.m_parameters)
                             : kZRExecStatusNotHandled;
    if (front != kZRExecStatusPass && front != kZRExecStatusNotHandled)
        return front;
    ZRExecStatus g = kZRExecStatusNotHandled;
    // The handler the lookup found runs without the path's search when nothing but it could see the
    // call: the object's script is still the list it came from (so it is alive and is the one the
    // search would find), no behavior, and nothing else of the object's own that takes messages.
    // It runs here, in the node's frame; the owner is asked only when the handler passed the call,
    // did not handle it or failed.
    if (object != nullptr && call.m_ownHandler != nullptr && object->GetHandlerList() == call.m_ownList &&
        object->IsPlainOnPath()) {
        g = ZRRunOwnHandler(object, call.m_ownHandler, call.m_parameters, ZRtarget.IsValid());
        // A handler that ended normally is the call's outcome whoever else might have claimed it.
        if (g == kZRExecStatusNormal) [[likely]]
            return g;
        if (g == kZRExecStatusPass || g == kZRExecStatusNotHandled || g == kZRExecStatusError)
            g = object->PassToOwner(kind, call.m_name, call.m_parameters, true, g);
    } else if (object != nullptr)
        g = object->HandleMessage(kind, call.m_name, call.m_parameters, object);
    bool providerClaims = (call.m_flags & kZRHandlerCallProviderClaims) != 0;
    bool unhandled = g == kZRExecStatusNotHandled || g == kZRExecStatusNoHandler;
    if (isFunction) {
        if (front == kZRExecStatusPass && g == kZRExecStatusNotHandled)
            g = kZRExecStatusPass;
        if (providerClaims)
            return unhandled ? AskProviders(ctxt, call) : g;
        if (g == kZRExecStatusNormal || g == kZRExecStatusExitHandler || g == kZRExecStatusPass)
            return g;
        return FailCall(ctxt, call.m_name, line, column, isFunction);
    }
    if (g == kZRExecStatusExitHandler)
        return kZRExecStatusNormal;
    if (providerClaims && unhandled)
        return AskProviders(ctxt, call);
    if (!providerClaims && (g == kZRExecStatusError || g == kZRExecStatusPass || unhandled))
        return FailCall(ctxt, call.m_name, line, column, isFunction);
    return g;
}

// The handler of that name and kind in the running script's list, or null.
ZRScriptHandler* FindInRunningList(ZRExecContext& ctxt, ZRNameRef name, bool isFunction)
{
    ZRScriptHandlerList* list = ctxt.GetHandlerList();
    ZRScriptHandler* handler = nullptr;
    if (ctxt.GetObject() == nullptr || list == nullptr ||
        list->FindHandler(isFunction ? kZRScriptHandlerTypeFunction : kZRScriptHandlerTypeCommand, name,
                          &handler) != kZRExecStatusNormal)
        return nullptr;
    return handler;
}

}  // namespace

bool ZRExecContextFindPrivateHandler(ZRExecContext& ctxt, ZRNameRef name, bool isFunction, ZRScriptHandler** out)
{
    ZRScriptHandler* handler = FindInRunningList(ctxt, name, isFunction);
    *out = handler != nullptr && handler->IsPrivate() ? handler : nullptr;
    return *out != nullptr;
}

bool ZRParameterListSetAside(ZRParameter* parameters, uint32_t* mark)
{
    size_t count = 0;
    for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next)
        ++count;
    const uint32_t base = gSavedBindingsTop;
    if (gSavedBindings.size() - base < count) {
        try {
            gSavedBindings.resize(base + count);
        } catch (const std::exception&) {
            return false;
        }
    }
    SavedBinding* saved = gSavedBindings.data() + base;
    for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next, ++saved) {
        saved->container = std::exchange(parameter->m_container, nullptr);
        saved->value = std::exchange(parameter->m_value, ZRExecValue());
    }
    gSavedBindingsTop = uint32_t(base + count);
    *mark = base;
    return true;
}

void ZRParameterListGiveBack(ZRParameter* parameters, uint32_t mark)
{
    uint32_t index = mark;
    for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next, ++index) {
        if (parameter->m_container != nullptr)
            parameter->m_container->Clear();
        ZRExecValueRelease(parameter->m_value);
        const SavedBinding& saved = gSavedBindings[index];
        parameter->m_container = saved.container;
        parameter->m_value = saved.value;
    }
    gSavedBindingsTop = mark;
}

bool ZRExecContextBindParameters(ZRExecContext& ctxt, ZRParameter* parameters, ZRContainer* containers,
                                 uint16_t line, uint16_t column, bool isFunction)
{
    if (isFunction)
        ZRexittotop = false;
    uint32_t used = 0;
    for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next) {
        ZRExpression* expression = parameter->m_expression;
        if (expression == nullptr)
            continue;
        if (containers != nullptr) {
            if (parameter->EvalContainer(ctxt, containers[used])) {
                ZRContainer& container = containers[used++];
                parameter->m_container = &container;
                // The handler binds its formals under its own settings: an element's key is
                // matched here, as the caller matches it, when the caller's keys are case sensitive.
                if (ctxt.GetKeysCaseSensitive() && container.GetPath().m_count != 0 &&
                    !container.EvalExecValue(ctxt, parameter->m_value))
                    return false;
                continue;
            }
            // A container that failed to resolve (a key that failed) fails the call; only a call
            // with by-reference candidates tries one, so only it can have failed here.
            if (ctxt.HasError())
                return false;
        }
        ctxt.SetLineAndColumn(line, column);
        if (!ctxt.EvalExpr(expression, isFunction ? kErrorFunctionParameter : kErrorCommandParameter,
                           parameter->m_value))
            return false;
    }
    return true;
}

void ZRExecContextInvokeHandler(ZRExecContext& ctxt, ZRHandlerCall& call, uint16_t line, uint16_t column,
                                bool isFunction)
{
    if ((ZRrunhooks & kZRRunHookAbortKey) != 0 && ZRscreen != nullptr && ZRscreen->AbortKeyPressed()) [[unlikely]] {
        ctxt.SetLineAndColumn(line, column);
        ctxt.ThrowError(kErrorAbort);
        return;
    }
    ZRExecContext* previous = ZRactivecontext;
    ZRactivecontext = &ctxt;
    // A full stack takes no more contexts (the push says so); the call runs all the same.
    const bool pushed = ZRExecContextStackPush(&ctxt);
    if (pushed)
        ctxt.SetLineAndColumn(line, column);

    ZRExecStatus outcome;
    if (call.m_handler != nullptr)
        outcome = RunPrivateHandler(ctxt, call, line, column, isFunction);
    else
        outcome = SendCall(ctxt, call, line, column, isFunction);

    ZRactivecontext = previous;
    if (pushed)
        ZRExecContextStackPopPushed();
    switch (outcome) {
    case kZRExecStatusNormal:
    case kZRExecStatusExitHandler:
    case kZRExecStatusPass:
        ctxt.SetStatus(kZRExecStatusNormal);
        break;
    default:
        ctxt.SetStatus(outcome);
        break;
    }
}

namespace {

// Binds values only, in the node's frame, where the values an outer call of the same node bound
// wait until the call ends.
[[gnu::always_inline]] inline void CallWithInlineValues(ZRExecContext& ctxt, ZRHandlerCall& call, uint16_t line,
                                                        uint16_t column, bool isFunction)
{
    // Left unset: only the first taken are written and read.
    struct {
        uint64_t bits;
        ZRExecValueType type;
    } outer[kZRHandlerCallInlineValues];
    uint32_t taken = 0;
    if (isFunction)
        ZRexittotop = false;
    bool bound = true;
    for (ZRParameter* parameter = call.m_parameters; parameter != nullptr; parameter = parameter->m_next) {
        outer[taken++] = {parameter->m_value.m_bits, parameter->m_value.m_type};
        parameter->m_value = ZRExecValue();
        if (parameter->m_expression == nullptr)
            continue;
        ctxt.SetLineAndColumn(line, column);
        if (!ctxt.EvalExpr(parameter->m_expression, isFunction ? kErrorFunctionParameter : kErrorCommandParameter,
                           parameter->m_value)) {
            bound = false;
            break;
        }
    }
    if (bound)
        ZRExecContextInvokeHandler(ctxt, call, line, column, isFunction);
    ZRParameter* parameter = call.m_parameters;
    for (uint32_t i = 0; i < taken; ++i, parameter = parameter->m_next) {
        ZRExecValueRelease(parameter->m_value);
        parameter->m_value.m_bits = outer[i].bits;
        parameter->m_value.m_type = outer[i].type;
    }
}

// Binds with containers for the by-reference candidates, or more values than the node's frame
// holds; an outer call's bindings wait on the stack of set-aside bindings.
template <bool isFunction>
[[gnu::noinline, gnu::flatten]] void CallWithContainers(ZRExecContext& ctxt, ZRHandlerCall& call, uint16_t line,
                                                        uint16_t column)
{
    uint32_t mark;
    if (!ZRParameterListSetAside(call.m_parameters, &mark)) {
        ctxt.SetLineAndColumn(line, column);
        ctxt.ThrowError(kErrorOutOfMemory);
        return;
    }
    const uint32_t byReference = call.m_byReferenceCount;
    ZRContainer* containers = nullptr;
    // Every call gives back what it took, so a call without by-reference candidates keeps the top.
    ContainerStackTop saved;
    if (byReference > 0) {
        saved = gContainers;
        if (gContainers.capacity - gContainers.used < byReference && !TakeNextContainerBlock(byReference)) {
            ZRParameterListGiveBack(call.m_parameters, mark);
            ctxt.SetLineAndColumn(line, column);
            ctxt.ThrowError(kErrorOutOfMemory);
            return;
        }
        containers = &gContainers.block[gContainers.used];
        gContainers.used += byReference;
    }
    if (ZRExecContextBindParameters(ctxt, call.m_parameters, containers, line, column, isFunction))
        ZRExecContextInvokeHandler(ctxt, call, line, column, isFunction);
    ZRParameterListGiveBack(call.m_parameters, mark);
    if (byReference > 0) {
        // The call empties the containers it took itself: a key that failed leaves keys no
        // parameter holds, which would start the next path made in them.
        for (uint32_t i = 0; i < byReference; ++i)
            containers[i].Clear();
        // The outermost such call leaves the first block in place, empty, so that the next one
        // takes its containers without looking for a block.
        gContainers = saved.block != nullptr
                          ? saved
                          : ContainerStackTop{gContainerBlocks[0].items.get(), 0, 0, gContainerBlocks[0].capacity};
    }
}

}  // namespace

// Inline into both call nodes, flattened there: binding and invoking run in the node's own frame,
// with the kind of call known.
[[gnu::always_inline]] inline void ZRHandlerCall::Call(ZRExecContext& ctxt, uint16_t line, uint16_t column,
                                                       bool isFunction)
{
    // The lookup in the running script's list is made once per node: the node is rebuilt with its
    // script, and a script runs no handler while it is replaced.
    if ((m_flags & kZRHandlerCallLookedUp) == 0) {
        if (ZRScriptHandler* handler = FindInRunningList(ctxt, m_name, isFunction)) {
            if (handler->IsPrivate()) {
                m_handler = handler;
            } else {
                m_ownHandler = handler;
                m_ownList = ctxt.GetHandlerList();
            }
        }
        m_flags |= kZRHandlerCallLookedUp;
    }
    if (m_inlineValues) [[likely]]
        CallWithInlineValues(ctxt, *this, line, column, isFunction);
    else if (isFunction)
        CallWithContainers<true>(ctxt, *this, line, column);
    else
        CallWithContainers<false>(ctxt, *this, line, column);
}

[[gnu::flatten]] void ZRCommandCall::Exec(ZRExecContext& ctxt)
{
    m_call.Call(ctxt, m_line, m_column, false);
    if (ctxt.HasError())
        return;
    if (ZRresultmode == 1) {
        // The handler left its value for "it".
        ZRValueRef value = nullptr;
        if (ZRresult == nullptr || !ZRresult->CopyValueRef(&value)) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        bool stored = ctxt.SetIt(value);
        ZRValueRelease(value);
        if (stored)
            ZRExecContextClearResult(&ctxt);
    } else if (ZRresultmode == 2) {
        ctxt.SetItToEmpty();
        ZRresultmode = 0;
    }
}

[[gnu::flatten]] void ZRFunctionCall::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    m_call.Call(ctxt, m_line, m_column, true);
    if (ctxt.HasError())
        return;
    if (ZRresultmode == 2) {
        ZRresultmode = 0;
        out.m_valueRef = ZRRetain(ZRValueRef(kZREmptyString));
        out.m_type = kZRExecValueTypeValueRef;
        return;
    }
    if (ZRresult == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRresult->CopyExecValue(out);
    if (ZRresultmode == 1)
        ZRExecContextClearResult(&ctxt);
}
