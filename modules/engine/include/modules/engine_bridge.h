// The engine module's native side: script object values that name engine objects through their
// weak handles, messages sent and posted to them, the log delivered to the current card as
// "logChanged", and the engine state module code reads. Every function runs on the engine thread.
// Failures leave a module error pending: "object does not exist", "script access not allowed", or
// a generic error whose reason is "no default stack" or "script error".
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRObject;

extern "C" {

// The custom type of script objects, "com.quorvane.engine.ScriptObject" (borrowed).
extern ZRTypeInfoRef kZREngineScriptObjectTypeInfo;
extern ZRTypeInfoRef kZREngineScriptObjectDoesNotExistErrorTypeInfo;
extern ZRTypeInfoRef kZREngineScriptObjectNoContextErrorTypeInfo;

bool ZREngineModuleInitialize();
void ZREngineModuleFinalize();
ZRTypeInfoRef ZREngineScriptObjectTypeInfo();

// A script object naming the object (nothing for null) seen on the card with that id (0: none).
// *out holds a reference.
bool ZREngineScriptObjectCreate(ZRObject* object, uint32_t partId, ZRValueRef* out);
// A new array describing the script of the object the script object names: "valid" (whether it
// compiles) and, when it does, "handlers" by name, each with its "type", "is_private",
// "parameters", "start_line" and "end_line". With details, private handlers are listed too, the
// script's "constants", "locals" and "globals" are added and every handler lists its own
// "globals", "locals" and "constants". Null with an error pending: "script access not allowed",
// "object does not exist" or out of memory.
ZRValueRef ZREngineExecDescribeScriptOfScriptObject(ZRValueRef object, bool details);
// The object module code acts on: the current widget's control, else the current card of the
// default stack. Null, with "no default stack" raised, when there is none.
ZRObject* ZREngineCurrentTarget();
// Script access is refused while the lock is above zero; the calls pair up and nest.
void ZREngineLockScriptAccess();
void ZREngineUnlockScriptAccess();
// While this lock is above zero no script runs from module code and no object changes: sending
// (to the current target too, which script access alone allows), executing, setting properties
// and reading custom ones (a getProp handler may run) fail as script access does. A widget's module
// is asked to start, load, save or go in the middle of engine work (a stack read, saved or cloned,
// objects copied or let go) that walks objects a script could delete, and a control taken off its
// card or out of its group hears of its closing where no deletion sees it. The calls pair up and
// nest.
void ZREngineLockScriptRuns();
void ZREngineUnlockScriptRuns();

}  // extern "C"
