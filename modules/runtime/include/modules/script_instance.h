// Instances of modules and the engine's way into module code: instances hold a module's variables
// and the handler values made from its handlers; the engine gets and sets properties, calls
// handlers and reads a module's public interface through the functions here. Every run of module
// code goes through the interpreter, ZRScriptExecuteHandler.
#pragma once
#include <cstdint>

#include "modules/script_module.h"

struct ZRScriptDefinition;

// How deep runs of module code may nest; a run begun deeper fails with "recursion limit reached".
constexpr uint32_t kZRScriptMaxNestedRuns = 64;

extern "C" {

// A usable module's instance: a plain module answers its one shared instance (one more reference),
// a widget module a new one each time. False with no error pending when the module is not usable.
bool ZRScriptCreateInstanceOfModule(ZRScriptModuleRef module, ZRScriptInstanceRef* out);
ZRScriptInstanceRef ZRScriptRetainInstance(ZRScriptInstanceRef instance);
// Null is ignored.
void ZRScriptReleaseInstance(ZRScriptInstanceRef instance);
uint32_t ZRScriptGetRetainCountOfInstance(ZRScriptInstanceRef instance);
// Puts the instance's module variables back to what a new instance holds. A variable may hold a
// handler value of the instance itself, which holds the instance: the owner of an instance that
// is done with it (a widget going) breaks that cycle here before letting go.
void ZRScriptResetInstanceVariables(ZRScriptInstanceRef instance);
// Whether nothing holds the instance beyond the caller's references and handler values of its
// own that only its variables hold (looked for in the variables themselves, not inside containers
// they hold): then its owner may reset its variables without anyone else seeing it.
bool ZRScriptIsInstanceHeldOnlyByItself(ZRScriptInstanceRef instance, uint32_t callerReferences);
void ZRScriptSetInstanceHostPtr(ZRScriptInstanceRef instance, void* host);
void* ZRScriptGetInstanceHostPtr(ZRScriptInstanceRef instance);
// Borrowed.
ZRScriptModuleRef ZRScriptGetModuleOfInstance(ZRScriptInstanceRef instance);

// Runs a handler definition of the instance's module. The arguments hold one reference each; out and
// inout arguments are replaced in the array on success. *outResult (when given) receives a reference.
bool ZRScriptExecuteHandler(ZRScriptInstanceRef instance, ZRScriptDefinition* handler, ZRValueRef* arguments,
                            uint32_t count, ZRValueRef* outResult);

// Properties by exported name (caseless).
bool ZRScriptGetPropertyOfInstance(ZRScriptInstanceRef instance, ZRNameRef name, ZRValueRef* out);
bool ZRScriptSetPropertyOfInstance(ZRScriptInstanceRef instance, ZRNameRef name, ZRValueRef value);

// Calls the exported handler of that name (caseless); "quorvane.lang.HandlerNotFoundError" when there
// is none. The IfFound form answers the null value for a missing handler instead, and fails with
// out-of-memory for a null name (ZRNAME's when memory ran out).
bool ZRScriptCallHandlerOfInstance(ZRScriptInstanceRef instance, ZRNameRef name, ZRValueRef* arguments,
                                   uint32_t count, ZRValueRef* outResult);
bool ZRScriptCallHandlerOfInstanceIfFound(ZRScriptInstanceRef instance, ZRNameRef name, ZRValueRef* arguments,
                                          uint32_t count, ZRValueRef* outResult);

// The handler value of a handler or foreign handler definition of the instance's module. The
// instance caches it while it lives; the value holds a reference to the instance, and *out receives
// a reference the caller releases.
bool ZRScriptEvaluateHandlerOfInstance(ZRScriptInstanceRef instance, ZRScriptDefinition* definition,
                                       ZRHandlerRef* out);
// Whether the handler value was made by this runtime, and what it stands for (borrowed).
bool ZRScriptHandlerIsInternal(ZRHandlerRef handler);
bool ZRScriptInternalHandlerQuery(ZRHandlerRef handler, ZRScriptInstanceRef* outInstance,
                                  ZRScriptDefinition** outDefinition);

// The engine's calls around every run of a widget module's code. Runs nest (module code calling
// the engine, which calls module code again) at most kZRScriptMaxNestedRuns deep, and each after
// call ends the innermost run whose before call has not been matched yet.
using ZRScriptWidgetBeforeCallback = void* (*)(ZRScriptInstanceRef instance, void* host, ZRValueRef* arguments,
                                               uint32_t count);
using ZRScriptWidgetAfterCallback = void (*)(ZRScriptInstanceRef instance, void* host, void* answer);
void ZRScriptSetWidgetCallbacks(ZRScriptWidgetBeforeCallback before, ZRScriptWidgetAfterCallback after);

}  // extern "C"

extern "C" {

// Queries on a usable module's exports (names caseless). Each list is an immutable proper list of names
// in export order (a reference the caller releases); each query answers false, with no error, when
// nothing matches or the module is not usable. Types and values are borrowed.
bool ZRScriptListHandlersOfModule(ZRScriptModuleRef module, ZRProperListRef* out);
bool ZRScriptQueryHandlerSignatureOfModule(ZRScriptModuleRef module, ZRNameRef name, ZRTypeInfoRef* out);
bool ZRScriptListHandlerParameterNamesOfModule(ZRScriptModuleRef module, ZRNameRef name, ZRProperListRef* out);
bool ZRScriptListPropertyNamesOfModule(ZRScriptModuleRef module, ZRProperListRef* out);
// Getter type: the variable's or the getter's return type; setter type: the variable's or the setter's
// first parameter's. Null for a missing accessor.
bool ZRScriptQueryPropertyOfModule(ZRScriptModuleRef module, ZRNameRef name, ZRTypeInfoRef* outGetter,
                                   ZRTypeInfoRef* outSetter);
bool ZRScriptListEventNamesOfModule(ZRScriptModuleRef module, ZRProperListRef* out);
bool ZRScriptQueryEventOfModule(ZRScriptModuleRef module, ZRNameRef name, ZRTypeInfoRef* out);
bool ZRScriptListConstantNamesOfModule(ZRScriptModuleRef module, ZRProperListRef* out);
bool ZRScriptQueryConstantOfModule(ZRScriptModuleRef module, ZRNameRef name, ZRValueRef* out);
bool ZRScriptListDependencyNamesOfModule(ZRScriptModuleRef module, ZRProperListRef* out);
// Writes the module's public interface as UTF-8 text, one item a line, two spaces of indent per level.
bool ZRScriptWriteInterfaceOfModule(ZRScriptModuleRef module, ZRStreamRef stream);

}  // extern "C"
