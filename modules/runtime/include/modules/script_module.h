// Modules of the module language: reading compiled containers, the list of loaded modules, the
// registry of builtin modules embedded in the program, the runtime's start and end, and linking a
// module so that it can run. Modules are reference-counted script objects; the runtime and all
// its globals live on the main thread.
#pragma once
#include <cstdint>

#include "foundation/stream.h"
#include "foundation/types.h"

using ZRScriptModuleRef = struct ZRScriptModule*;
using ZRScriptInstanceRef = struct ZRScriptInstance*;

// What a builtin shim adapts: a native function called with its result storage and the addresses of
// its arguments' storages.
using ZRScriptBuiltinShim = void (*)(void* result, void** arguments);

// One builtin module: its embedded container and its native hooks. The program's static
// initialisers register one per module before main runs.
struct ZRScriptBuiltinModuleDescriptor {
    ZRScriptBuiltinModuleDescriptor* next;
    ZRScriptModuleRef module;
    const uint8_t* bytes;
    uint32_t size;
    bool (*initializer)();
    void (*finalizer)();
    const ZRScriptBuiltinShim* shims;
};

extern "C" {

// The generated table of builtin shims, ended by null entries; every builtin module carries it.
extern const ZRScriptBuiltinShim* ZRscriptbuiltinshims;

// Pushes a descriptor onto the registry; one already registered (next set) is left alone.
void ZRScriptRegisterBuiltinModule(ZRScriptBuiltinModuleDescriptor* descriptor);

// Reads every registered builtin module, makes the runtime's error types and links the builtin
// modules (one that does not link stays unusable). False with an error pending when a container
// cannot be read or memory runs out.
bool ZRScriptInitialize();
// Releases the builtin modules and the program library.
void ZRScriptFinalize();

// Calls callback for each registered builtin module in registry order; false at the first false.
bool ZRScriptForEachBuiltinModule(bool (*callback)(void* context, ZRScriptModuleRef module), void* context);

// Reads one container from the stream; the module joins the loaded list and the caller owns it.
// Errors: "not a module", "module format not supported", "error reading module" (or the
// reader's own), "module already loaded".
bool ZRScriptCreateModuleFromStream(ZRStreamRef stream, ZRScriptModuleRef* out);
// The same over the bytes of a data value.
bool ZRScriptCreateModuleFromData(ZRDataRef data, ZRScriptModuleRef* out);
// Reads containers one after another while bytes remain, appending each module to *outModules
// (grown with ZRMemoryReallocate; the caller releases each module and frees the block) and
// counting them in *outCount. On failure the modules read before stay in the block.
bool ZRScriptCreateModulesFromStream(ZRStreamRef stream, ZRScriptModuleRef** outModules, uint32_t* outCount);
bool ZRScriptCreateModulesFromData(ZRDataRef data, ZRScriptModuleRef** outModules, uint32_t* outCount);

// The first loaded module whose name equals name caselessly (borrowed); false when none.
bool ZRScriptLookupModule(ZRNameRef name, ZRScriptModuleRef* out);

ZRScriptModuleRef ZRScriptRetainModule(ZRScriptModuleRef module);
// Null is ignored; the last release destroys the module.
void ZRScriptReleaseModule(ZRScriptModuleRef module);
uint32_t ZRScriptGetRetainCountOfModule(ZRScriptModuleRef module);
ZRNameRef ZRScriptGetNameOfModule(ZRScriptModuleRef module);
bool ZRScriptIsModuleALibrary(ZRScriptModuleRef module);
bool ZRScriptIsModuleAWidget(ZRScriptModuleRef module);

// Links the module (its dependencies first): imports resolved, dependencies' instances made, types
// made, variables given slots and every handler's bytecode checked. True at once when usable; on
// failure an error is pending and a later call starts again.
bool ZRScriptEnsureModuleIsUsable(ZRScriptModuleRef module);
bool ZRScriptIsModuleUsable(ZRScriptModuleRef module);

// The module whose code runs (borrowed), null outside module code; the swap makes module current
// and answers the one before.
ZRScriptModuleRef ZRScriptGetCurrentModule();
ZRScriptModuleRef ZRScriptSwapCurrentModule(ZRScriptModuleRef module);

// The runtime's error types, made by ZRScriptInitialize (named "quorvane.lang." and the error's name).
extern ZRTypeInfoRef kZRScriptVariableUsedBeforeAssignedErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptReturnValueTypeErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptVariableValueTypeErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptArgumentValueTypeErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptNotABooleanValueErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptNotAStringValueErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptWrongNumberOfArgumentsErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptForeignHandlerBindingErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptPolymorphicHandlerBindingErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptNoMatchingHandlerErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptCannotSetReadOnlyPropertyErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptPropertyUsedBeforeAssignedErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptPropertyValueTypeErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptNotAHandlerValueErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptHandlerNotFoundErrorTypeInfo;
extern ZRTypeInfoRef kZRScriptPropertyNotFoundErrorTypeInfo;

}  // extern "C"
