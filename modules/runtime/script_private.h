// The layouts of modules, their definitions and instances, shared by the container reader, the
// linker, the interpreter and the instances. A module's record is exactly what the container's
// pickle holds (the module schema reads and writes it); the run-time fields beside it are filled by
// the linker and never pickled, and are released before the pickle's own release.
#pragma once
#include <cstdint>

#include "foundation/pickle.h"
#include "modules/script_instance.h"
#include "modules/script_module.h"

enum ZRScriptObjectKind : uint32_t { kZRScriptObjectKindModule = 2, kZRScriptObjectKindInstance = 3 };

enum ZRScriptModuleKind : uint32_t {
    kZRScriptModuleKindModule = 0,
    kZRScriptModuleKindApplication = 1,
    kZRScriptModuleKindLibrary = 2,
    kZRScriptModuleKindWidget = 3,
};

enum ZRScriptTypeKind : uint32_t {
    kZRScriptTypeKindDefined = 0,
    kZRScriptTypeKindForeign = 1,
    kZRScriptTypeKindOptional = 2,
    kZRScriptTypeKindHandler = 3,
    kZRScriptTypeKindRecord = 4,
    kZRScriptTypeKindForeignHandler = 5,
};

enum ZRScriptDefinitionKind : uint32_t {
    kZRScriptDefinitionKindUnknown = 0,
    kZRScriptDefinitionKindExternal = 1,
    kZRScriptDefinitionKindType = 2,
    kZRScriptDefinitionKindConstant = 3,
    kZRScriptDefinitionKindVariable = 4,
    kZRScriptDefinitionKindHandler = 5,
    kZRScriptDefinitionKindForeignHandler = 6,
    kZRScriptDefinitionKindProperty = 7,
    kZRScriptDefinitionKindEvent = 8,
    kZRScriptDefinitionKindSyntax = 9,
    kZRScriptDefinitionKindGroup = 10,
};

enum ZRScriptBytecodeOp : uint8_t {
    kZRScriptBytecodeOpJump = 0,
    kZRScriptBytecodeOpJumpIfFalse = 1,
    kZRScriptBytecodeOpJumpIfTrue = 2,
    kZRScriptBytecodeOpAssignConstant = 3,
    kZRScriptBytecodeOpAssign = 4,
    kZRScriptBytecodeOpReturn = 5,
    kZRScriptBytecodeOpInvoke = 6,
    kZRScriptBytecodeOpInvokeIndirect = 7,
    kZRScriptBytecodeOpFetch = 8,
    kZRScriptBytecodeOpStore = 9,
    kZRScriptBytecodeOpAssignList = 10,
    kZRScriptBytecodeOpAssignArray = 11,
    kZRScriptBytecodeOpReset = 12,
};

// The interpreter and the linker decode operands into this many slots; a longer instruction is
// malformed.
constexpr uint32_t kZRScriptMaxOperands = 256;

struct ZRScriptObject {
    uint32_t refCount;
    uint32_t kind;
};

struct ZRScriptDependency {
    ZRNameRef name;
    uint32_t version;
    ZRScriptInstanceRef instance;  // run time: the dependency's instance, one reference
};

struct ZRScriptExportedDefinition {
    ZRNameRef name;
    uint32_t index;
};

struct ZRScriptImportedDefinition {
    uint32_t module;
    uint32_t kind;
    ZRNameRef name;
    ZRScriptModuleRef resolvedModule;  // run time: where the import was linked to (borrowed)
    ZRScriptDefinition* resolved;
};

struct ZRScriptPosition {
    uint32_t address;
    uint32_t file;
    uint32_t line;
};

struct ZRScriptType {
    uint32_t kind;
    uint32_t depth;          // run time: how deep its type info nests, other modules' types included
    ZRTypeInfoRef typeInfo;  // run time: one reference
};

struct ZRScriptDefinedType {
    ZRScriptType base;
    uint32_t index;
};

struct ZRScriptForeignType {
    ZRScriptType base;
    ZRStringRef binding;
};

struct ZRScriptOptionalType {
    ZRScriptType base;
    uint32_t type;
};

struct ZRScriptHandlerTypeParameter {
    uint32_t mode;
    uint32_t type;
};

// Kinds 3 and 5.
struct ZRScriptHandlerType {
    ZRScriptType base;
    ZRScriptHandlerTypeParameter* parameters;
    uint32_t parameterCount;
    uint32_t returnType;
    ZRNameRef* parameterNames;
    uint32_t parameterNameCount;
};

struct ZRScriptRecordTypeField {
    ZRNameRef name;
    uint32_t type;
};

struct ZRScriptRecordType {
    ZRScriptType base;
    ZRScriptRecordTypeField* fields;
    uint32_t fieldCount;
};

struct ZRScriptDefinition {
    uint32_t kind;
};

struct ZRScriptExternalDefinition {
    ZRScriptDefinition base;
    uint32_t index;
};

struct ZRScriptTypeDefinition {
    ZRScriptDefinition base;
    uint32_t type;
};

struct ZRScriptConstantDefinition {
    ZRScriptDefinition base;
    uint32_t value;
};

struct ZRScriptVariableDefinition {
    ZRScriptDefinition base;
    uint32_t type;
    uint32_t slot;  // run time
};

struct ZRScriptHandlerDefinition {
    ZRScriptDefinition base;
    uint32_t type;
    uint32_t* localTypes;
    uint32_t localTypeCount;
    ZRNameRef* localNames;
    uint32_t localNameCount;
    uint32_t startAddress;
    uint32_t finishAddress;
    uint32_t attributes;
    uint32_t registerCount;  // run time
};

// What binding a foreign handler found: a shim, or a C function called through libffi.
struct ZRScriptForeignBindingState {
    uint32_t kind;  // ZRScriptForeignBindingKind
    uint32_t thread;
    ZRScriptBuiltinShim shim;
    void* function;
};

struct ZRScriptForeignHandlerDefinition {
    ZRScriptDefinition base;
    uint32_t type;
    ZRStringRef binding;
    ZRScriptForeignBindingState* state;  // run time: null while unbound
};

struct ZRScriptPropertyDefinition {
    ZRScriptDefinition base;
    uint32_t getter;
    uint32_t setter;
};

struct ZRScriptEventDefinition {
    ZRScriptDefinition base;
    uint32_t type;
};

struct ZRScriptSyntaxMethod {
    uint32_t handler;
    uint32_t* arguments;
    uint32_t argumentCount;
};

struct ZRScriptSyntaxDefinition {
    ZRScriptDefinition base;
    uint32_t variableCount;
    ZRScriptSyntaxMethod* methods;
    uint32_t methodCount;
};

struct ZRScriptGroupDefinition {
    ZRScriptDefinition base;
    uint32_t* handlers;
    uint32_t handlerCount;
};

// The pickled part of a module, in file order.
struct ZRScriptModuleRecord {
    uint32_t moduleKind;
    ZRNameRef name;
    ZRScriptDependency* dependencies;
    uint32_t dependencyCount;
    ZRValueRef* values;
    uint32_t valueCount;
    ZRScriptType** types;
    uint32_t typeCount;
    ZRScriptExportedDefinition* exportedDefinitions;
    uint32_t exportedDefinitionCount;
    ZRScriptImportedDefinition* importedDefinitions;
    uint32_t importedDefinitionCount;
    ZRScriptDefinition** definitions;
    uint32_t definitionCount;
    uint8_t* bytecode;
    uint32_t bytecodeSize;
    ZRNameRef* definitionNames;
    uint32_t definitionNameCount;
    ZRNameRef* sourceFiles;
    uint32_t sourceFileCount;
    ZRScriptPosition* positions;
    uint32_t positionCount;
};

// An exported definition by the caseless key of its name, sorted for binary search; the first
// export of a key wins, as a linear walk over the exports would find it.
struct ZRScriptExportKey {
    uintptr_t key;
    uint32_t exportIndex;
};

// Started: the module's native start ran, so its end is owed once.
enum ZRScriptModuleFlags : uint32_t {
    kZRScriptModuleFlagUsable = 1u << 0,
    kZRScriptModuleFlagLinking = 1u << 1,
    kZRScriptModuleFlagStarted = 1u << 2,
};

struct ZRScriptLibraryCacheEntry;

struct ZRScriptModule {
    ZRScriptObject header;
    ZRScriptModuleRecord record;
    uint32_t flags;
    uint32_t variableCount;
    ZRScriptInstanceRef sharedInstance;  // not counted as a reference
    ZRScriptModuleRef nextLoaded;
    bool (*initializer)();
    void (*finalizer)();
    const ZRScriptBuiltinShim* shims;
    ZRScriptLibraryCacheEntry* libraryCache;
    uint32_t libraryCacheCount;
    ZRScriptExportKey* exportKeys;  // made by the linker
    uint32_t exportKeyCount;
    ZRTypeInfoRef* boundNamedTypes;  // named type infos this module bound, unbound when it goes
    uint32_t boundNamedTypeCount;
    uint32_t dependencyDepth;  // made by the linker: 1, or one more than its deepest dependency's
};

struct ZRScriptHandlerValueEntry {
    ZRScriptDefinition* definition;
    ZRHandlerRef handler;  // not counted: the handler takes itself out when it dies
};

struct ZRScriptInstance {
    ZRScriptObject header;
    ZRScriptModuleRef module;
    ZRValueRef* variables;
    ZRScriptHandlerValueEntry* handlerValues;
    uint32_t handlerValueCount;
    uint32_t handlerValueCapacity;
    void* host;
};

// The variant records begin with their common part, so a pointer to one is a pointer to that part.
template <typename T>
inline T* ZRScriptAs(ZRScriptDefinition* definition)
{
    return reinterpret_cast<T*>(definition);
}
template <typename T>
inline T* ZRScriptTypeAs(ZRScriptType* type)
{
    return reinterpret_cast<T*>(type);
}

// Calls named with the index, in the same module, of each type that type names directly: an
// optional's, a handler's parameters and return, a record's fields. A defined type names a
// definition instead, which the caller follows as it needs.
template <typename Named>
void ZRScriptForEachNamedType(ZRScriptType* type, Named&& named)
{
    switch (type->kind) {
    case kZRScriptTypeKindOptional:
        named(ZRScriptTypeAs<ZRScriptOptionalType>(type)->type);
        break;
    case kZRScriptTypeKindHandler:
    case kZRScriptTypeKindForeignHandler: {
        auto* handler = ZRScriptTypeAs<ZRScriptHandlerType>(type);
        for (uint32_t i = 0; i < handler->parameterCount; ++i)
            named(handler->parameters[i].type);
        named(handler->returnType);
        break;
    }
    case kZRScriptTypeKindRecord: {
        auto* record = ZRScriptTypeAs<ZRScriptRecordType>(type);
        for (uint32_t i = 0; i < record->fieldCount; ++i)
            named(record->fields[i].type);
        break;
    }
    default:
        break;
    }
}

// The pickle schema of a module record.
extern const ZRPickleInfo kZRScriptModuleSchema;

// The loaded list, the program library and the load-library callback.
extern ZRScriptModuleRef ZRscriptmodules;

// The runtime's internal services.

// The name of definition index (the empty name when the module carries no names).
ZRNameRef ZRScriptModuleGetDefinitionName(ZRScriptModuleRef module, uint32_t index);
ZRNameRef ZRScriptModuleGetDefinitionNameOf(ZRScriptModuleRef module, const ZRScriptDefinition* definition);
// The type info of type index (borrowed), made by the linker.
inline ZRTypeInfoRef ZRScriptModuleGetTypeInfo(ZRScriptModuleRef module, uint32_t index)
{
    return module->record.types[index]->typeInfo;
}
// The type info of a definition that has a type (borrowed): a handler, foreign handler, variable,
// event or type definition.
ZRTypeInfoRef ZRScriptDefinitionGetTypeInfo(ZRScriptModuleRef module, const ZRScriptDefinition* definition);
// Follows an import to the definition and module it was linked to.
void ZRScriptResolveDefinition(ZRScriptModuleRef module, ZRScriptDefinition* definition,
                               ZRScriptModuleRef* outModule, ZRScriptDefinition** outDefinition);
// The first export of that name (caseless) whose definition has kind (any kind for 0); null when none.
ZRScriptDefinition* ZRScriptModuleLookupExport(ZRScriptModuleRef module, ZRNameRef name, uint32_t kind,
                                               uint32_t* outIndex);

// The value converted for a place of type (null: any value); false with no error pending when
// it does not conform, or with the error pending when conversion itself failed.
bool ZRScriptConvertValue(ZRValueRef value, ZRTypeInfoRef type, ZRValueRef* out);

// Foreign handlers: binding (try mode when outBound is given) and calls from the interpreter.
bool ZRScriptBindForeignHandler(ZRScriptModuleRef module, ZRScriptForeignHandlerDefinition* definition,
                                bool* outBound);
void ZRScriptReleaseForeignBinding(ZRScriptForeignHandlerDefinition* definition);
// Calls the foreign handler with values (one per argument; null for an out parameter) and gives
// the result and the new values of out and inout parameters (references, in outValues' slots). An
// argument marked in handed (none when it is null) is a reference the caller gives up: the call
// takes it over and clears its entry, whether it succeeds or fails, so that a native may change in
// place a value that nothing else holds.
bool ZRScriptCallForeignHandler(ZRScriptModuleRef module, ZRScriptForeignHandlerDefinition* definition,
                                ZRValueRef* arguments, const bool* handed, uint32_t count, ZRValueRef* outResult,
                                ZRValueRef* outValues);
// Looks a function or type getter up in the program itself.
void* ZRScriptLookupProgramSymbol(ZRStringRef symbol);
// Reads a decimal binding string as a shim index of the module's table, when it has one.
bool ZRScriptBindingIsShimIndex(ZRScriptModuleRef module, ZRStringRef binding, uint32_t* outIndex);

// Instances: the shared instance or a new one, and destruction.
void ZRScriptDestroyInstance(ZRScriptInstanceRef instance);
void ZRScriptDestroyModule(ZRScriptModuleRef module);

// Releases the libraries a module's foreign handlers loaded.
void ZRScriptClearLibraryCache(ZRScriptModuleRef module);
// Checks every index a container holds against what the container holds, and builds the module's
// export index; false (no error pending) for a container that refers past its own tables.
bool ZRScriptPrepareReadModule(ZRScriptModuleRef module);
// Releases the program's library value at the runtime's end.
void ZRScriptReleaseProgramLibrary();
