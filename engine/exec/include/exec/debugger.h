// The hooks through which a debugger written in script follows execution. The engine has no
// debugger of its own: before statements, on failures, at "breakpoint", when a watched variable or
// "msg" changes, it sends a message to the running object, and the debugger steers it back through
// the trace settings below. Breakpoints and watches are kept here as the debugger set them, each
// owning its object handle and texts; an object's deletion empties its breakpoints in place (they
// are skipped when listed) and removes its watches. Engine thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "exec/run_hooks.h"
#include "objects/object_handle.h"

class ZRExecContext;
class ZRObject;
enum ZRExecStatus : uint32_t;

// "traceuntil" when tracing stops at every statement.
constexpr uint32_t kZRTraceUntilEveryStatement = 0xFFFF;

// Statements are traced ("trace" messages). Read and set as a flag; setting it keeps
// ZRDebugIsActive's one flag current.
class ZRTraceFlag {
public:
    operator bool() const { return m_on; }
    inline ZRTraceFlag& operator=(bool on);

private:
    bool m_on = false;
};

// The trace stack's handle: setting or clearing it keeps its bit of ZRrunhooks current.
class ZRTraceStackHandle : public ZRObjectHandle {
public:
    ZRTraceStackHandle() = default;
    ZRTraceStackHandle(const ZRTraceStackHandle&) = delete;
    ZRTraceStackHandle& operator=(const ZRTraceStackHandle&) = delete;

    void Assign(ZRObject* object)
    {
        ZRObjectHandle::Assign(object);
        ZRRunHookSet(kZRRunHookTraceStack, IsValid());
    }
    void Clear()
    {
        ZRObjectHandle::Clear();
        ZRRunHookSet(kZRRunHookTraceStack, false);
    }
};

// --- The trace settings ("tracereturn", "traceabort", "traceuntil", "tracestack").
extern ZRTraceFlag ZRtrace;
extern uint32_t ZRtraceuntil;            // context-stack depth at which tracing resumes
extern bool ZRtracereturn;               // the debugger has released the engine
extern bool ZRtraceabort;                // the debugger asks to abandon the running script
extern ZRTraceStackHandle ZRtracestack;  // the stack whose handlers are traced
extern ZRObjectHandle ZRtracedonetarget; // receives "traceDone" at the next main-loop step
// The object whose window is the debug window while a debugger message runs (the trace stack,
// else the running object); none otherwise.
extern ZRObjectHandle ZRdebugwindowobject;

struct ZRBreakpoint {
    ZRObjectHandle object;
    uint16_t line;         // 0 for an entry emptied in place: it never matches
    ZRStringRef condition; // owned; null when none was given
};

struct ZRWatchedVariable {
    ZRObjectHandle object; // refers to nothing for a watch of a global
    ZRNameRef handler;     // owned; null when none was given
    ZRNameRef variable;    // owned
    ZRStringRef condition; // owned; the empty string when none was given
};

extern std::vector<ZRBreakpoint> ZRbreakpoints;
extern std::vector<ZRWatchedVariable> ZRwatchedvariables;

// Gives the trace settings their start values (tracing off, "tracereturn" true, "traceuntil" at
// every statement) and empties both lists.
void ZRDebugReset();

// True while a debugger message is delivered (the debugger's own handlers are running).
bool ZRDebugIsSending();

// Tracing is on or a breakpoint is set: kept as one flag, since every statement asks.
extern bool ZRdebugactive;

inline void ZRDebugUpdateActive()
{
    ZRdebugactive = ZRtrace || !ZRbreakpoints.empty();
}

inline ZRTraceFlag& ZRTraceFlag::operator=(bool on)
{
    m_on = on;
    ZRDebugUpdateActive();
    return *this;
}

// True when the per-statement hook must be called: tracing is on or a breakpoint is set.
inline bool ZRDebugIsActive()
{
    return ZRdebugactive;
}

// Sends a trace message ("trace", "traceBreak", "traceError") for the context at line and column:
// the handler's name, the line, the column, and a fourth parameter: with an error code, the
// execution errors after that error and error 353 naming the object have been added (the list is
// cleared after the message); else the text when it is not empty. The send's status.
ZRExecStatus ZRDebugSendTraceMessage(ZRExecContext* context, ZRNameRef message, uint16_t line, uint16_t column,
                                     uint16_t code, ZRStringRef text);
// Sends "traceDone" to the context's object.
ZRExecStatus ZRDebugTraceDone(ZRExecContext* context);
// Sends "updateVariable" with the context's line, the variable's name and its new value.
ZRExecStatus ZRDebugNotifyVariableChanged(ZRExecContext* context, ZRValueRef value, ZRNameRef name);

// Replaces every breakpoint by those of the text: one per line "object,line[,condition]", where
// the first comma outside double quotes ends the object reference. Lines without such a comma,
// whose object does not resolve or whose line number is not above 0 are dropped. False, with
// out-of-memory pending, when memory runs out (the breakpoints read so far are kept).
bool ZRDebugSetBreakpoints(ZRExecContext* context, ZRStringRef text);
// Appends a breakpoint on the object's line (the condition retained; null for none). False, with
// out-of-memory pending, when memory runs out.
bool ZRDebugAddBreakpoint(ZRObject* object, uint16_t line, ZRStringRef condition);
// The breakpoints as text: "long id,line[,condition]" per breakpoint whose object exists, joined
// by line feeds. *out holds a new reference. False with an error pending.
bool ZRDebugGetBreakpoints(ZRStringRef* out);
// With null, removes every breakpoint. With an object, empties in place the entries of that object
// and those whose object is gone (called when an object is deleted).
void ZRDebugClearBreakpoints(ZRObject* object);

// Replaces every watch by those of the text: one per line "object,handler,variable,condition"
// (split at the first three commas). A watch is kept when its object resolves, or when the object
// and handler are both empty (a global). Empty lines hold no watch. False, with out-of-memory
// pending, when memory runs out (the watches read so far are kept).
bool ZRDebugSetWatchedVariables(ZRExecContext* context, ZRStringRef text);
// The watches as text, one line "long id,handler,variable,condition" per watch (the id empty when
// the watch has no object or it is gone). *out holds a new reference. False with an error pending.
bool ZRDebugGetWatchedVariables(ZRStringRef* out);
// Removes the watches of the object and those whose object is gone (called when an object is
// deleted).
void ZRDebugClearWatches(ZRObject* object);
// Removes every watch.
void ZRDebugClearWatchedVariables();
