// Running a handler: binding a call's actual parameters to the formals, fresh locals for every
// call, the body's statements in order with the debugger's per-statement hooks, and the rules that
// turn the statuses statements leave into the handler's own.
//
// The state of a call lives in a frame. Frames form one engine-wide stack indexed by call depth;
// a frame keeps the variables and containers it made for earlier calls and hands them out again
// (cleared and renamed), so that once the stack has been as deep as a script goes, a call makes
// no allocation. A frame holds no names or values between calls, and its local slots are
// empty.
#include <algorithm>
#include <cassert>
#include <new>
#include <vector>

#include "exec/debugger.h"
#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/variable.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"
#include "syntax/statement.h"

namespace {

// Makes the next of a pool of owned objects when all are in use; null with out-of-memory pending.
template <typename T>
[[gnu::noinline]] T* MakeOwned(std::vector<T*>& owned, uint32_t& used)
{
    T* made = new (std::nothrow) T();
    if (made == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    try {
        owned.push_back(made);
    } catch (const std::bad_alloc&) {
        delete made;
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    return owned[used++];
}

// The next of a pool of owned objects kept for reuse, made when all are in use; null with
// out-of-memory pending.
template <typename T>
T* NextOwned(std::vector<T*>& owned, uint32_t& used)
{
    if (used < owned.size()) [[likely]]
        return owned[used++];
    return MakeOwned(owned, used);
}

// A by-value formal of a call: its variable and the container the handler reaches it through,
// made together and kept together. The container holds no keys and always this variable, so a
// call takes one record and only the variable is named and cleared.
struct FormalRecord {
    ZRVariable variable;
    ZRContainer container;

    FormalRecord() { container.SetVariable(&variable); }
};

}  // namespace

struct ZRScriptHandlerFrame : ZRScriptHandlerSlots {
    // Owned, reused from call to call; the first used ones are the call's.
    std::vector<ZRVariable*> variables;
    std::vector<FormalRecord*> formals;
    uint32_t variablesUsed = 0;
    uint32_t formalsUsed = 0;
    // The number of parameter slots that are, in order, the containers of the first formal
    // records, as a binding of by-value formals alone left them (kNoRecordSlots after any other):
    // a call of as many by-value formals finds its slots made.
    static constexpr uint32_t kNoRecordSlots = UINT32_MAX;
    uint32_t recordSlots = kNoRecordSlots;

    ~ZRScriptHandlerFrame()
    {
        // A frame still in use at exit lets its formals' borrowed names go uncounted.
        for (uint32_t i = 0; i < formalsUsed; ++i)
            formals[i]->variable.ForgetBorrowedName();
        for (ZRVariable* variable : variables)
            delete variable;
        for (FormalRecord* formal : formals)
            delete formal;
    }

    // A clear variable of the name for this call; null with out-of-memory pending.
    ZRVariable* NewVariable(ZRNameRef name)
    {
        ZRVariable* variable = NextOwned(variables, variablesUsed);
        if (variable != nullptr)
            variable->Reset(name);
        return variable;
    }

    // The record of a by-value formal of the name for this call; null with out-of-memory pending.
    // The name is borrowed: the handler, running, keeps its formals' names (and the empty name of
    // an extra parameter lasts).
    FormalRecord* NewFormal(ZRNameRef name)
    {
        FormalRecord* formal = NextOwned(formals, formalsUsed);
        // Records are handed out clear: Clear resets them when the call ends.
        if (formal != nullptr)
            formal->variable.BorrowName(name);
        return formal;
    }

    // Drops what the call held: its variables' names and values, its arrays.
    void Clear()
    {
        // Only a call that made a local has a slot that points at one.
        if (variablesUsed != 0) {
            for (uint32_t i = 0; i < variablesUsed; ++i)
                variables[i]->Reset(nullptr);
            std::fill(locals.begin(), locals.end(), nullptr);
        }
        // A formal is never on a list, global, mirrored or shown, and never reads as its name:
        // its flags stay clear, and only its name and value go.
        for (uint32_t i = 0; i < formalsUsed; ++i) {
            formals[i]->variable.ForgetBorrowedName();
            formals[i]->variable.Clear();
        }
        variablesUsed = formalsUsed = 0;
        // The slot arrays keep their size: the next call of the same shape sizes them without
        // work; every parameter slot is written before it is read, and the local slots are
        // empty.
    }
};

namespace {

// Execution errors of handlers.
constexpr ZRScriptErrorCode kErrorOutOfMemory = 1;
constexpr ZRScriptErrorCode kErrorStatementFailed = 241;
constexpr ZRScriptErrorCode kErrorBinding = 242;

// The frames of the calls running, by depth; deeper ones stay for reuse.
struct FrameStack {
    std::vector<ZRScriptHandlerFrame*> frames;
    uint32_t depth = 0;
    uint32_t made = 0;  // frames.size(), beside depth for the push's test

    ~FrameStack()
    {
        for (ZRScriptHandlerFrame* frame : frames)
            delete frame;
    }

    // The next frame, empty; null with out-of-memory pending.
    ZRScriptHandlerFrame* Push()
    {
        if (depth < made) [[likely]]
            return frames[depth++];
        ZRScriptHandlerFrame* frame = MakeOwned(frames, depth);
        made = uint32_t(frames.size());
        return frame;
    }

    void Pop()
    {
        frames[--depth]->Clear();
    }
    // The same for the caller that holds the top frame.
    void Pop(ZRScriptHandlerFrame& top)
    {
        assert(depth > 0 && frames[depth - 1] == &top);
        --depth;
        top.Clear();
    }
};

FrameStack gFrames;

// Makes the variable of a declared local for the running call: its initial value, empty for a
// "local" without one, or its own name for a variable made on first use.
bool MakeLocal(ZRScriptHandlerFrame& frame, const ZRScriptHandlerLocalInfo& local, ZRVariable** out)
{
    ZRVariable* variable = frame.NewVariable(local.name);
    if (variable == nullptr)
        return false;
    if (local.initialValue == nullptr) {
        variable->SetValueOwnName(true);
    } else if (local.initialValue == kZREmptyString) {
        // "it" of every call starts so; the shared empty text needs no copy.
        ZRExecValue empty;
        empty.m_valueRef = ZRRetain(ZRValueRef(kZREmptyString));
        empty.m_type = kZRExecValueTypeStringRef;
        variable->TakeExecValue(empty);
    } else if (local.initialValue != kZRNull && !ZRVariableSetValue(variable, local.initialValue)) {
        return false;
    }
    *out = variable;
    return true;
}

// Sizes a pointer array to count entries; false with out-of-memory pending. A call of the same
// shape as the last one at its depth finds it sized already.
template <typename T>
bool Resize(std::vector<T*>& entries, size_t count)
{
    if (entries.size() == count) [[likely]]
        return true;
    try {
        entries.resize(count, nullptr);
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

}  // namespace

bool ZRScriptHandler::DeclareLocal(ZRNameRef name, ZRValueRef initialValue, uint32_t* index)
{
    if (!NoteLateDeclaration())
        return false;
    try {
        m_locals.push_back(ZRScriptHandlerLocalInfo{nullptr, nullptr});
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    m_locals.back() = ZRScriptHandlerLocalInfo{ZRRetain(name), initialValue != nullptr ? ZRRetain(initialValue) : nullptr};
    *index = uint32_t(m_locals.size() - 1);
    IndexDeclared(name, *index, false);
    // A declaration run while the handler runs (through "do") has its variable at once.
    if (m_frame != nullptr) {
        ZRVariable* variable;
        if (!Resize(m_frame->locals, m_locals.size()) ||
            !MakeLocal(*static_cast<ZRScriptHandlerFrame*>(m_frame), m_locals.back(), &variable)) {
            DropLocalsAfter(*index);
            return false;
        }
        m_frame->locals[*index] = variable;
    }
    return true;
}

bool ZRScriptHandler::DeclareIt(ZRValueRef initialValue)
{
    if (m_itIndex == kNoIt || m_itIsParameter)
        return true;
    if (m_frame != nullptr) {
        ZRVariable* variable = GetRunningLocal(m_itIndex, false);
        return variable != nullptr &&
               ZRVariableSetValue(variable, initialValue != kZRNull ? initialValue : ZRValueRef(kZREmptyString));
    }
    ZRScriptHandlerLocalInfo& it = m_locals[m_itIndex];
    ZRValueRelease(std::exchange(it.initialValue, ZRRetain(initialValue)));
    return true;
}

ZRVariable* ZRScriptHandler::MakeRunningLocal(uint32_t index) const
{
    auto& frame = *static_cast<ZRScriptHandlerFrame*>(m_frame);
    ZRVariable* variable = nullptr;
    if (!MakeLocal(frame, m_locals[index], &variable))
        return nullptr;
    frame.locals[index] = variable;
    return variable;
}

ZRVariable* ZRScriptHandler::MakeLateRunningLocal(uint32_t index) const
{
    // A declaration run through "do" in another call of this handler ("do ... in caller" from a
    // deeper call, or a deeper call meeting what its caller declared) left this call without
    // its slot: the call gets the variable as a declaration run in it would have made it.
    if (index >= m_locals.size() || !Resize(m_frame->locals, m_locals.size()))
        return nullptr;
    return MakeRunningLocal(index);
}

ZRValueRef ZRScriptHandler::GetParameter(uint32_t index) const
{
    if (index == 0)
        return m_name;
    if (m_frame == nullptr || index > m_frame->parameters.size())
        return kZREmptyString;
    return m_frame->parameters[index - 1]->GetValueRef();
}

namespace {

// Gives the formal of the record the value of actual, and moves actual on. False when the value
// cannot be had.
[[gnu::always_inline]] inline bool BindValue(ZRExecContext& ctxt, FormalRecord& record, ZRParameter*& actual)
{
    // A value the call bound, of a kind of its own, is copied straight in.
    if (actual->m_container == nullptr && actual->m_value.m_type > kZRExecValueTypeValueRef) [[likely]] {
        record.variable.CopyIntoClear(actual->m_value);
        actual = actual->m_next;
        return true;
    }
    ZRExecValue value;
    if (!actual->EvalExecValue(ctxt, value))
        return false;
    // A value of no particular kind may hold an array, which the formal's element reads find only
    // by its kind.
    if (value.m_type == kZRExecValueTypeValueRef && value.m_valueRef != nullptr) [[unlikely]]
        ZRExecValueSetWithValueRef(value, value.m_valueRef);
    record.variable.MoveIntoClear(value);
    actual = actual->m_next;
    return true;
}

// Binds the next actual parameter (none when actual is null) by value to a formal of the name in
// slot, and moves actual on. False when the value cannot be had or memory runs out.
[[gnu::always_inline]] inline bool BindByValue(ZRExecContext& ctxt, ZRScriptHandlerFrame& frame, ZRNameRef name,
                                               ZRParameter*& actual, ZRContainer** slot)
{
    FormalRecord* record = frame.NewFormal(name);
    if (record == nullptr)
        return false;
    *slot = &record->container;
    return actual == nullptr || BindValue(ctxt, *record, actual);
}

}  // namespace

bool ZRScriptHandler::Bind(ZRExecContext& ctxt, ZRScriptHandlerFrame& frame, ZRParameter* actual, uint32_t slots)
{
    if (frame.recordSlots == slots && m_byReferenceFormals == 0) [[likely]] {
        // Each slot is its record's already: only the names and values are the call's. The
        // records are clear until bound, so all are the call's from the start.
        FormalRecord* const* record = frame.formals.data();
        FormalRecord* const* const recordsEnd = record + slots;
        frame.formalsUsed = slots;
        for (const ZRScriptHandlerParameterInfo& formal : m_parameters) {
            (*record)->variable.BorrowName(formal.name);
            if (actual != nullptr && !BindValue(ctxt, **record, actual))
                return false;
            ++record;
        }
        // Slots past the formals (the extra parameters passed) have nameless formals.
        for (; record != recordsEnd; ++record) {
            (*record)->variable.BorrowName(kZREmptyName);
            if (actual != nullptr && !BindValue(ctxt, **record, actual))
                return false;
        }
        return true;
    }
    frame.recordSlots = ZRScriptHandlerFrame::kNoRecordSlots;
    if (!Resize(frame.parameters, slots))
        return false;
    ZRContainer** slot = frame.parameters.data();
    ZRContainer** const slotsEnd = slot + slots;
    // Read once: nothing a binding runs declares formals.
    const ZRScriptHandlerParameterInfo* formal = m_parameters.data();
    const ZRScriptHandlerParameterInfo* const formalsEnd = formal + m_parameters.size();
    for (; formal != formalsEnd; ++formal, ++slot) {
        if ((formal->flags & kZRScriptParameterByReference) != 0) {
            // The formal aliases the caller's variable (and element).
            if (actual == nullptr || actual->m_container == nullptr)
                return false;
            *slot = actual->m_container;
            actual = actual->m_next;
            continue;
        }
        if (!BindByValue(ctxt, frame, formal->name, actual, slot))
            return false;
    }
    // Slots past the formals (the extra parameters passed) have nameless formals.
    for (; slot != slotsEnd; ++slot)
        if (!BindByValue(ctxt, frame, kZREmptyName, actual, slot))
            return false;
    if (m_byReferenceFormals == 0)
        frame.recordSlots = slots;
    return true;
}

// Flattened: binding, the body and its statement loop run in this one frame.
[[gnu::flatten]] ZRExecStatus ZRScriptHandler::Execute(ZRExecContext& ctxt, ZRParameter* first)
{
    uint32_t passed = 0;
    for (ZRParameter* parameter = first; parameter != nullptr; parameter = parameter->m_next)
        ++passed;
    // A property handler without a key parameter is not given the property's name.
    ZRParameter* actual = first;
    if (m_isPropertyHandler && !m_hasKeyParameter && actual != nullptr)
        actual = actual->m_next;
    const uint32_t slots = std::max<uint32_t>(passed, uint32_t(m_parameters.size()));

    ZRScriptHandlerFrame* frame = gFrames.Push();
    if (frame == nullptr || !Bind(ctxt, *frame, actual, slots)) {
        const bool outOfMemory = ZRErrorIsPending();
        ZRErrorReset();
        if (frame != nullptr)
            gFrames.Pop();
        if (outOfMemory) {
            ctxt.ThrowError(kErrorOutOfMemory);
            return kZRExecStatusError;
        }
        ctxt.SetLineAndColumn(uint16_t(m_firstLine - 1), 1);
        ctxt.ThrowError(kErrorBinding, m_name);
        return kZRExecStatusError;
    }

    // The outer call of this handler, if any, is set aside and comes back on return.
    ZRScriptHandlerSlots* const savedFrame = m_frame;
    // Locals are made at their first use (most calls never touch their "it"): the slots start
    // empty, as the last call in the frame left them and as sizing makes new ones.
    if (!Resize(frame->locals, m_locals.size())) {
        ZRErrorReset();
        gFrames.Pop();
        ctxt.ThrowError(kErrorOutOfMemory);
        return kZRExecStatusError;
    }
    m_frame = frame;
    frame->passed = passed;
    ctxt.SetFrame(frame);

    ++m_activeCalls;
    ZRExecContextClearResult(&ctxt);
    ZRExecStatus status = RunBody(ctxt);
    --m_activeCalls;

    gFrames.Pop(*frame);
    // Declarations the call ran (through "do") end with it.
    if (!m_lateDeclarations.empty() && m_lateDeclarations.back().depth > m_activeCalls) [[unlikely]]
        DropLateDeclarations();
    m_frame = savedFrame;
    return status;
}

ZRExecStatus ZRScriptHandler::RunBody(ZRExecContext& ctxt)
{
    if (ZRDebugIsActive() && m_statements != nullptr) {
        ctxt.DebugAtLine(m_firstLine, 0);
        if (ZRexittotop)
            return kZRExecStatusNormal;
    }
    ZRExecStatus status = kZRExecStatusNormal;
    for (ZRStatement* statement = m_statements; statement != nullptr; statement = statement->m_next) {
        if (ZRDebugIsActive()) {
            ctxt.DebugAtLine(statement->m_line, statement->m_column);
            if (ZRexittotop)
                return kZRExecStatusNormal;
        }
        if (!RunStatement(ctxt, statement, &status))
            break;
    }
    if (!ZRexittotop && ZRDebugIsActive())
        ctxt.DebugAtLine(m_lastLine, 0);
    if (status == kZRExecStatusPass)
        ZRmessagepassed = true;
    return status;
}

bool ZRScriptHandler::RunStatement(ZRExecContext& ctxt, ZRStatement* statement, ZRExecStatus* end)
{
    *end = kZRExecStatusNormal;
    bool retried = false;
    for (;;) {
        ctxt.SetLineAndColumn(statement->m_line, statement->m_column);
        statement->Exec(ctxt);
        ZRExecStatus status = ctxt.GetStatus();
        ctxt.SetStatus(kZRExecStatusNormal);
        // Objects deleted by the statement go now, as after a statement of any nested list.
        if (ZRdeferredwork != 0) [[unlikely]]
            ZRProcessDeferredWork(kZRDeferredWorkAll);
        if (status == kZRExecStatusNormal) [[likely]]
            return !ZRexittotop;
        // Every call of a function ends so: asked before the rest.
        if (status == kZRExecStatusReturn)
            return false;
        switch (status) {
        case kZRExecStatusError:
        case kZRExecStatusNextRepeat:
        case kZRExecStatusExitRepeat:
            // The debugger may repair the statement and have it run again. A debugger that does not
            // take the message repairs nothing, so the statement is not run twice for it.
            if (ctxt.DebugRetryStatement(statement->m_line, statement->m_column, kErrorStatementFailed, retried)) {
                retried = true;
                continue;
            }
            ctxt.SetLineAndColumn(statement->m_line, statement->m_column);
            ctxt.ThrowError(kErrorStatementFailed, m_name);
            ctxt.SetStatus(kZRExecStatusNormal);
            if (!ZRexittotop)
                *end = kZRExecStatusError;
            return false;
        case kZRExecStatusExitHandler:
        case kZRExecStatusExitSwitch:
        case kZRExecStatusReturn:
            return false;
        default:
            // Pass, pass to top, not handled: the body ends with that status. A stop that must
            // not leave the handler running (exit to top met in passing) ends it too.
            *end = status;
            return false;
        }
    }
}
