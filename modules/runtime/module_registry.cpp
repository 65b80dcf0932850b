// Module objects and the runtime's global state: the list of loaded modules (a module leaves it when
// its last reference goes, so the same container can be read again), the registry of builtin
// modules, start-up and shut-down, the sixteen runtime error types and the current module.
#include <algorithm>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system_library.h"
#include "foundation/type_info.h"
#include "script_private.h"

// Head of the list chained through nextLoaded. Being in the list does not count as a reference, so
// a module found through it has to be retained by whoever wants to keep it.
ZRScriptModuleRef ZRscriptmodules = nullptr;

// These sixteen variables each own a reference to their type while the runtime is up.
// MakeErrorTypes fills them through the table below, and they are null before that and again after
// ZRScriptFinalize.
ZRTypeInfoRef kZRScriptVariableUsedBeforeAssignedErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptReturnValueTypeErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptVariableValueTypeErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptArgumentValueTypeErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptNotABooleanValueErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptNotAStringValueErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptWrongNumberOfArgumentsErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptForeignHandlerBindingErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptPolymorphicHandlerBindingErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptNoMatchingHandlerErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptCannotSetReadOnlyPropertyErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptPropertyUsedBeforeAssignedErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptPropertyValueTypeErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptNotAHandlerValueErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptHandlerNotFoundErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRScriptPropertyNotFoundErrorTypeInfo = nullptr;

namespace {

// Chained through the descriptors themselves, so a descriptor must stay in memory as long as the
// runtime uses the list. Shutting down clears the modules but keeps the list, which lets a later
// start read them again.
ZRScriptBuiltinModuleDescriptor* builtinModules = nullptr;
// Held without a reference: whoever sets it must keep the module alive until it is swapped out.
ZRScriptModuleRef currentModule = nullptr;

// Holds the address of the variable rather than its value, so that one loop can fill the variables
// and another can clear them.
struct ErrorTypeRow {
    ZRTypeInfoRef* type;
    const char* name;
    const char* message;
};

// A row is needed for each error type variable, or that variable stays null. The words in %{...}
// are the keys under which the code that throws the error supplies its values.
constexpr ErrorTypeRow kErrorTypes[] = {
    {&kZRScriptVariableUsedBeforeAssignedErrorTypeInfo, "quorvane.lang.VariableUsedBeforeAssignedError",
     "Variables must be assigned before being used - variable %{variable} in %{module}.%{handler}"},
    {&kZRScriptReturnValueTypeErrorTypeInfo, "quorvane.lang.ReturnValueTypeError",
     "Value is not of correct type for return - expected type %{type} when returning from %{module}.%{handler}"},
    {&kZRScriptVariableValueTypeErrorTypeInfo, "quorvane.lang.VariableValueTypeError",
     "Value is not of correct type for assignment to variable - expected type %{type} for assigning to variable "
     "%{variable} in %{module}.%{handler}"},
    {&kZRScriptArgumentValueTypeErrorTypeInfo, "quorvane.lang.ArgumentValueTypeError",
     "Value is not of correct type for passing as argument - expected type %{type} for passing to parameter "
     "%{parameter} of %{module}.%{handler}"},
    {&kZRScriptNotABooleanValueErrorTypeInfo, "quorvane.lang.NotABooleanValueError", "Value is not a boolean"},
    {&kZRScriptNotAStringValueErrorTypeInfo, "quorvane.lang.NotAStringValueError", "Value is not a string"},
    {&kZRScriptWrongNumberOfArgumentsErrorTypeInfo, "quorvane.lang.WrongNumberOfArgumentsError",
     "Wrong number of arguments passed to handler %{module}.%{handler}"},
    {&kZRScriptForeignHandlerBindingErrorTypeInfo, "quorvane.lang.ForeignHandlerBindingError",
     "Unable to bind foreign handler %{module}.%{handler}"},
    {&kZRScriptPolymorphicHandlerBindingErrorTypeInfo, "quorvane.lang.PolymorphicHandlerBindingError",
     "Unable to bind appropriate handler"},
    {&kZRScriptNoMatchingHandlerErrorTypeInfo, "quorvane.lang.NoMatchingHandlerError",
     "No matching handler for arguments with types (%{types}) - possible handlers (%{handlers})"},
    {&kZRScriptCannotSetReadOnlyPropertyErrorTypeInfo, "quorvane.lang.CannotSetReadOnlyPropertyError",
     "Cannot set read-only property %{module}.%{property}"},
    {&kZRScriptPropertyUsedBeforeAssignedErrorTypeInfo, "quorvane.lang.PropertyUsedBeforeAssignedError",
     "Properties must be set before begin used - property %{module}.%{property}"},
    {&kZRScriptPropertyValueTypeErrorTypeInfo, "quorvane.lang.PropertyValueTypeError",
     "Value is not of correct type for setting property - expected type %{type} for setting property "
     "%{module}.%{property}"},
    {&kZRScriptNotAHandlerValueErrorTypeInfo, "quorvane.lang.NotAHandlerValueError", "Value is not a handler"},
    {&kZRScriptHandlerNotFoundErrorTypeInfo, "quorvane.lang.HandlerNotFoundError",
     "No handler %{handler} in module %{module}"},
    {&kZRScriptPropertyNotFoundErrorTypeInfo, "quorvane.lang.PropertyNotFoundError",
     "No property %{property} in module %{module}"},
};

// Can be run again after a shut-down or a partial failure, since whatever a variable still holds
// is released before it is replaced.
bool MakeErrorTypes()
{
    for (const ErrorTypeRow& row : kErrorTypes) {
        ZRNameRef name = ZRNAME(row.name), domain = ZRNAME("runtime");
        ZRStringRef message = ZRSTR(row.message);
        if (name == nullptr || domain == nullptr || message == nullptr)
            return false;
        // A named type outlives a runtime that ends and starts again; its binding is made once.
        ZRAutoRef<ZRTypeInfoRef> named;
        if (!ZRNamedTypeInfoCreate(name, named.Out()))
            return false;
        // On a second start the name is already bound from the first, so the existing type is used
        // and the domain and message of the row are not applied again.
        if (ZRNamedTypeInfoIsBound(named.Get())) {
            ZRValueRelease(*row.type);
            *row.type = named.Take();
            continue;
        }
        ZRTypeInfoRef made;
        // Creates the error type and gives it the row's domain and message; the variable takes
        // over the reference.
        if (!ZRNamedErrorTypeInfoCreate(name, domain, message, &made))
            return false;
        ZRValueRelease(*row.type);
        *row.type = made;
    }
    return true;
}

// Drops only the references held by the variables. The names are not unbound, which is why
// MakeErrorTypes has to expect bound ones.
void ReleaseErrorTypes()
{
    for (const ErrorTypeRow& row : kErrorTypes) {
        ZRValueRelease(*row.type);
        *row.type = nullptr;
    }
}

void UnlinkLoaded(ZRScriptModuleRef module)
{
    // Walks the links rather than the modules, so removing the first module changes the list head
    // by the same assignment that changes a nextLoaded field elsewhere. A module that is not in
    // the list leaves it unchanged.
    for (ZRScriptModuleRef* link = &ZRscriptmodules; *link != nullptr; link = &(*link)->nextLoaded) {
        if (*link == module) {
            *link = module->nextLoaded;
            return;
        }
    }
}

}  // namespace

// Only records the descriptor; its bytes are read by ZRScriptInitialize, so registration has to
// come before that.
void ZRScriptRegisterBuiltinModule(ZRScriptBuiltinModuleDescriptor* descriptor)
{
    if (descriptor->next != nullptr || descriptor == builtinModules)
        return;
    // New descriptors go to the front, so the loops below meet the builtin modules in reverse
    // order of registration.
    descriptor->next = builtinModules;
    builtinModules = descriptor;
}

// Works in two passes, reading the modules and then linking them. A builtin module finds its
// dependencies by name among the loaded ones, so with all of them read first the order of
// registration does not matter.
bool ZRScriptInitialize()
{
    for (ZRScriptBuiltinModuleDescriptor* d = builtinModules; d != nullptr; d = d->next) {
        ZRAutoRef<ZRStreamRef> stream;
        if (!ZRMemoryInputStreamCreate(d->bytes, d->size, stream.Out()))
            return false;
        ZRScriptModuleRef module;
        if (!ZRScriptCreateModuleFromStream(stream.Get(), &module))
            return false;
        // These have to be in place before the module is linked: the link runs the initializer and
        // looks up foreign types through the shims.
        module->initializer = d->initializer;
        module->finalizer = d->finalizer;
        module->shims = d->shims;
        d->module = module;
    }
    // Made before any builtin module is linked, so the error types already exist when module
    // initializers run.
    if (!MakeErrorTypes())
        return false;
    for (ZRScriptBuiltinModuleDescriptor* d = builtinModules; d != nullptr; d = d->next)
        if (!ZRScriptEnsureModuleIsUsable(d->module))
            ZRErrorReset();  // an unusable builtin module fails its users, not the start
    return true;
}

// Gives up the runtime's own reference to each builtin module. One that is still retained
// elsewhere lives on and is destroyed when that reference goes; the others run their finalizers
// here.
void ZRScriptFinalize()
{
    for (ZRScriptBuiltinModuleDescriptor* d = builtinModules; d != nullptr; d = d->next) {
        ZRScriptReleaseModule(d->module);
        d->module = nullptr;
    }
    ReleaseErrorTypes();
    // Comes last, after the finalizers and foreign handler bindings of the modules destroyed above
    // are done with.
    ZRScriptReleaseProgramLibrary();
}

// Stops at the first callback that returns false and passes that on; with no builtin modules it
// returns true. The descriptors hold null modules after a shut-down, so it is meant for a running
// runtime.
bool ZRScriptForEachBuiltinModule(bool (*callback)(void* context, ZRScriptModuleRef module), void* context)
{
    for (ZRScriptBuiltinModuleDescriptor* d = builtinModules; d != nullptr; d = d->next)
        if (!callback(context, d->module))
            return false;
    return true;
}

// Upper and lower case are treated as equal, and the first match in the list wins. The module is
// handed out without a reference, and out is left untouched if nothing matches, so test the result
// before using it.
bool ZRScriptLookupModule(ZRNameRef name, ZRScriptModuleRef* out)
{
    for (ZRScriptModuleRef module = ZRscriptmodules; module != nullptr; module = module->nextLoaded) {
        if (ZRNameIsEqualToCaseless(module->record.name, name)) {
            *out = module;
            return true;
        }
    }
    return false;
}

// Unlike the release, this needs a module that is not null. It returns its argument, so a
// reference can be taken and stored in one expression.
ZRScriptModuleRef ZRScriptRetainModule(ZRScriptModuleRef module)
{
    ++module->header.refCount;
    return module;
}

// Null is accepted, which lets ZRScriptFinalize release descriptors whose module was not read. The
// module must not be used after this unless the caller knows of another reference.
void ZRScriptReleaseModule(ZRScriptModuleRef module)
{
    if (module == nullptr)
        return;
    if (--module->header.refCount == 0)
        ZRScriptDestroyModule(module);
}

// A null module counts as having no references.
uint32_t ZRScriptGetRetainCountOfModule(ZRScriptModuleRef module)
{
    return module == nullptr ? 0 : module->header.refCount;
}

ZRNameRef ZRScriptGetNameOfModule(ZRScriptModuleRef module)
{
    return module->record.name;
}

bool ZRScriptIsModuleALibrary(ZRScriptModuleRef module)
{
    return module->record.moduleKind == kZRScriptModuleKindLibrary;
}

bool ZRScriptIsModuleAWidget(ZRScriptModuleRef module)
{
    return module->record.moduleKind == kZRScriptModuleKindWidget;
}

// Only reports the state. It does not try to link, so a module that is sound but not yet linked
// gives false; ZRScriptEnsureModuleIsUsable is the call that links.
bool ZRScriptIsModuleUsable(ZRScriptModuleRef module)
{
    return (module->flags & kZRScriptModuleFlagUsable) != 0;
}

// Takes the module apart, starting with what may still need it whole and ending with its memory.
// Normally reached through ZRScriptReleaseModule when the count falls to zero.
void ZRScriptDestroyModule(ZRScriptModuleRef module)
{
    // Runs first, while types, dependencies and bindings still exist, and only if the initializer
    // has succeeded; a module that was read but not linked is not finalized.
    if (module->finalizer != nullptr && (module->flags & kZRScriptModuleFlagStarted) != 0)
        module->finalizer();
    ZRScriptModuleRecord& record = module->record;
    for (uint32_t i = 0; i < record.dependencyCount; ++i) {
        // This may drop the last use of the dependency and so destroy it in turn. The entry can be
        // null, as it is when the module was not linked or its link failed early.
        ZRScriptReleaseInstance(record.dependencies[i].instance);
        record.dependencies[i].instance = nullptr;
    }
    for (uint32_t i = 0; i < record.typeCount; ++i) {
        ZRValueRelease(record.types[i]->typeInfo);
        record.types[i]->typeInfo = nullptr;
    }
    for (uint32_t i = 0; i < record.definitionCount; ++i)
        if (record.definitions[i]->kind == kZRScriptDefinitionKindForeignHandler)
            ZRScriptReleaseForeignBinding(ZRScriptAs<ZRScriptForeignHandlerDefinition>(record.definitions[i]));
    // The names this module bound go with it, so that the module can be read and linked again.
    for (uint32_t i = 0; i < module->boundNamedTypeCount; ++i) {
        // A failed link may have unbound some names or stopped before binding them again, so the
        // state of each one is checked first.
        if (ZRNamedTypeInfoIsBound(module->boundNamedTypes[i]))
            ZRNamedTypeInfoUnbind(module->boundNamedTypes[i]);
        ZRValueRelease(module->boundNamedTypes[i]);
    }
    ZRMemoryDelete(module->boundNamedTypes);
    // From here on ZRScriptLookupModule no longer finds the module. It has to happen before the
    // memory goes, or the list would keep a pointer to it.
    UnlinkLoaded(module);
    ZRScriptClearLibraryCache(module);
    ZRMemoryDelete(module->exportKeys);
    // Frees the contents of the record, so it must follow the loops above that read the
    // dependencies, types and definitions from it.
    ZRPickleRelease(&kZRScriptModuleSchema, &record);
    ZRMemoryDelete(module);
}

ZRScriptModuleRef ZRScriptGetCurrentModule()
{
    return currentModule;
}

// Returns the module that was current, so a caller can put it back when it is done. Neither
// module's reference count changes.
ZRScriptModuleRef ZRScriptSwapCurrentModule(ZRScriptModuleRef module)
{
    return std::exchange(currentModule, module);
}

// The table of names may be shorter than the table of definitions; an index beyond it gives the
// empty name rather than an error.
ZRNameRef ZRScriptModuleGetDefinitionName(ZRScriptModuleRef module, uint32_t index)
{
    const ZRScriptModuleRecord& record = module->record;
    return index < record.definitionNameCount ? record.definitionNames[index] : kZREmptyName;
}

// Searches by address, so the definition must be this module's own object. For an imported one,
// ask the owner that ZRScriptResolveDefinition returns; asking the importing module gives the
// empty name.
ZRNameRef ZRScriptModuleGetDefinitionNameOf(ZRScriptModuleRef module, const ZRScriptDefinition* definition)
{
    const ZRScriptModuleRecord& record = module->record;
    for (uint32_t i = 0; i < record.definitionCount; ++i)
        if (record.definitions[i] == definition)
            return ZRScriptModuleGetDefinitionName(module, i);
    return kZREmptyName;
}

// Follows an import to the module that really defines it, and returns other definitions unchanged
// with the module they were given with. The link has stored the final owner, so no loop is needed.
// For an import, the results are meaningful only once ResolveDependency has handled its
// dependency.
void ZRScriptResolveDefinition(ZRScriptModuleRef module, ZRScriptDefinition* definition,
                               ZRScriptModuleRef* outModule, ZRScriptDefinition** outDefinition)
{
    if (definition->kind == kZRScriptDefinitionKindExternal) {
        const ZRScriptImportedDefinition& import =
            module->record.importedDefinitions[ZRScriptAs<ZRScriptExternalDefinition>(definition)->index];
        *outModule = import.resolvedModule;
        *outDefinition = import.resolved;
        return;
    }
    *outModule = module;
    *outDefinition = definition;
}

// The result is borrowed from the module's type table. An import has no case here and gives null,
// as do the kinds without a type, so resolve the definition first and pass the owner along with
// it.
ZRTypeInfoRef ZRScriptDefinitionGetTypeInfo(ZRScriptModuleRef module, const ZRScriptDefinition* definition)
{
    // The cast only serves the conversion helpers; nothing is changed through it.
    auto* d = const_cast<ZRScriptDefinition*>(definition);
    switch (definition->kind) {
    case kZRScriptDefinitionKindType:
        return ZRScriptModuleGetTypeInfo(module, ZRScriptAs<ZRScriptTypeDefinition>(d)->type);
    case kZRScriptDefinitionKindVariable:
        return ZRScriptModuleGetTypeInfo(module, ZRScriptAs<ZRScriptVariableDefinition>(d)->type);
    case kZRScriptDefinitionKindHandler:
        return ZRScriptModuleGetTypeInfo(module, ZRScriptAs<ZRScriptHandlerDefinition>(d)->type);
    case kZRScriptDefinitionKindForeignHandler:
        return ZRScriptModuleGetTypeInfo(module, ZRScriptAs<ZRScriptForeignHandlerDefinition>(d)->type);
    case kZRScriptDefinitionKindEvent:
        return ZRScriptModuleGetTypeInfo(module, ZRScriptAs<ZRScriptEventDefinition>(d)->type);
    default:
        return nullptr;
    }
}

// Finds an export by name in the sorted key index. Kind 0 matches whatever is found first, and
// outIndex may be null if the caller does not need the position. The definition can be an import
// that the module passes on, so callers that need the real one must resolve it.
ZRScriptDefinition* ZRScriptModuleLookupExport(ZRScriptModuleRef module, ZRNameRef name, uint32_t kind,
                                               uint32_t* outIndex)
{
    const ZRScriptModuleRecord& record = module->record;
    uintptr_t key = ZRNameGetCaselessSearchKey(name);
    // The index holds every export in order within a key, so the first of the kind wins.
    const ZRScriptExportKey* begin = module->exportKeys;
    const ZRScriptExportKey* end = begin + module->exportKeyCount;
    // Finds the first entry whose key is not below the wanted one. With keys 3, 7, 7, 9 and a
    // search for 7 it stops at the second entry; the loop then tries both sevens and ends at 9.
    // This works only while the index stays sorted by key.
    const ZRScriptExportKey* at = std::lower_bound(
        begin, end, key, [](const ZRScriptExportKey& entry, uintptr_t wanted) { return entry.key < wanted; });
    for (; at != end && at->key == key; ++at) {
        // The index entry leads to an export entry, and that to the definition; it is this last
        // number, not the export's position, that goes to outIndex.
        uint32_t index = record.exportedDefinitions[at->exportIndex].index;
        ZRScriptDefinition* definition = record.definitions[index];
        if (kind == 0 || definition->kind == kind) {
            if (outIndex != nullptr)
                *outIndex = index;
            return definition;
        }
    }
    return nullptr;
}
