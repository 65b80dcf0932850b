// Module containers: four header bytes ("QV", major 2, minor 0) and one pickled module record. The
// schema below is the only description of the record's wire form; the assembler writes with it and
// the reader reads with it, so the two cannot disagree. A container that fails to read leaves
// nothing behind: the half-read record is released and the loaded list is unchanged.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "script_private.h"

namespace {

constexpr ZRPickleField End()
{
    return {kZRPickleFieldKindEnd, nullptr, 0, 0, {}};
}

// Types.
constexpr ZRPickleField kDefinedTypeFields[] = {
    {kZRPickleFieldKindUIndex, "index", offsetof(ZRScriptDefinedType, index), 0, {}},
    End(),
};
constexpr ZRPickleInfo kDefinedTypeInfo = {sizeof(ZRScriptDefinedType), kDefinedTypeFields};

constexpr ZRPickleField kForeignTypeFields[] = {
    {kZRPickleFieldKindString, "binding", offsetof(ZRScriptForeignType, binding), 0, {}},
    End(),
};
constexpr ZRPickleInfo kForeignTypeInfo = {sizeof(ZRScriptForeignType), kForeignTypeFields};

constexpr ZRPickleField kOptionalTypeFields[] = {
    {kZRPickleFieldKindUIndex, "type", offsetof(ZRScriptOptionalType, type), 0, {}},
    End(),
};
constexpr ZRPickleInfo kOptionalTypeInfo = {sizeof(ZRScriptOptionalType), kOptionalTypeFields};

constexpr ZRPickleField kParameterFields[] = {
    {kZRPickleFieldKindEnum, "mode", offsetof(ZRScriptHandlerTypeParameter, mode), 0, {.enumCount = 4}},
    {kZRPickleFieldKindUIndex, "type", offsetof(ZRScriptHandlerTypeParameter, type), 0, {}},
    End(),
};
constexpr ZRPickleInfo kParameterInfo = {sizeof(ZRScriptHandlerTypeParameter), kParameterFields};

constexpr ZRPickleField kHandlerTypeFields[] = {
    {kZRPickleFieldKindRecordArray, "parameters", offsetof(ZRScriptHandlerType, parameters),
     offsetof(ZRScriptHandlerType, parameterCount), {.record = &kParameterInfo}},
    {kZRPickleFieldKindUIndex, "return_type", offsetof(ZRScriptHandlerType, returnType), 0, {}},
    {kZRPickleFieldKindNameArray, "parameter_names", offsetof(ZRScriptHandlerType, parameterNames),
     offsetof(ZRScriptHandlerType, parameterNameCount), {}},
    End(),
};
constexpr ZRPickleInfo kHandlerTypeInfo = {sizeof(ZRScriptHandlerType), kHandlerTypeFields};

constexpr ZRPickleField kRecordFieldFields[] = {
    {kZRPickleFieldKindName, "name", offsetof(ZRScriptRecordTypeField, name), 0, {}},
    {kZRPickleFieldKindUIndex, "type", offsetof(ZRScriptRecordTypeField, type), 0, {}},
    End(),
};
constexpr ZRPickleInfo kRecordFieldInfo = {sizeof(ZRScriptRecordTypeField), kRecordFieldFields};

constexpr ZRPickleField kRecordTypeFields[] = {
    {kZRPickleFieldKindRecordArray, "fields", offsetof(ZRScriptRecordType, fields),
     offsetof(ZRScriptRecordType, fieldCount), {.record = &kRecordFieldInfo}},
    End(),
};
constexpr ZRPickleInfo kRecordTypeInfo = {sizeof(ZRScriptRecordType), kRecordTypeFields};

constexpr ZRPickleVariant kTypeVariants[] = {
    {kZRScriptTypeKindDefined, &kDefinedTypeInfo},
    {kZRScriptTypeKindForeign, &kForeignTypeInfo},
    {kZRScriptTypeKindOptional, &kOptionalTypeInfo},
    {kZRScriptTypeKindHandler, &kHandlerTypeInfo},
    {kZRScriptTypeKindRecord, &kRecordTypeInfo},
    {kZRScriptTypeKindForeignHandler, &kHandlerTypeInfo},
    {kZRPickleVariantEnd, nullptr},
};
constexpr ZRPickleVariantInfo kTypeVariantInfo = {offsetof(ZRScriptType, kind), kTypeVariants};

// Definitions.
constexpr ZRPickleField kExternalFields[] = {
    {kZRPickleFieldKindUIndex, "index", offsetof(ZRScriptExternalDefinition, index), 0, {}},
    End(),
};
constexpr ZRPickleInfo kExternalInfo = {sizeof(ZRScriptExternalDefinition), kExternalFields};

constexpr ZRPickleField kTypeDefinitionFields[] = {
    {kZRPickleFieldKindUIndex, "type", offsetof(ZRScriptTypeDefinition, type), 0, {}},
    End(),
};
constexpr ZRPickleInfo kTypeDefinitionInfo = {sizeof(ZRScriptTypeDefinition), kTypeDefinitionFields};

constexpr ZRPickleField kConstantFields[] = {
    {kZRPickleFieldKindUIndex, "value", offsetof(ZRScriptConstantDefinition, value), 0, {}},
    End(),
};
constexpr ZRPickleInfo kConstantInfo = {sizeof(ZRScriptConstantDefinition), kConstantFields};

constexpr ZRPickleField kVariableFields[] = {
    {kZRPickleFieldKindUIndex, "type", offsetof(ZRScriptVariableDefinition, type), 0, {}},
    End(),
};
constexpr ZRPickleInfo kVariableInfo = {sizeof(ZRScriptVariableDefinition), kVariableFields};

constexpr ZRPickleField kHandlerFields[] = {
    {kZRPickleFieldKindUIndex, "type", offsetof(ZRScriptHandlerDefinition, type), 0, {}},
    {kZRPickleFieldKindUIndexArray, "local_types", offsetof(ZRScriptHandlerDefinition, localTypes),
     offsetof(ZRScriptHandlerDefinition, localTypeCount), {}},
    {kZRPickleFieldKindNameArray, "local_names", offsetof(ZRScriptHandlerDefinition, localNames),
     offsetof(ZRScriptHandlerDefinition, localNameCount), {}},
    {kZRPickleFieldKindUIndex, "start_address", offsetof(ZRScriptHandlerDefinition, startAddress), 0, {}},
    {kZRPickleFieldKindUIndex, "finish_address", offsetof(ZRScriptHandlerDefinition, finishAddress), 0, {}},
    {kZRPickleFieldKindEnum, "attributes", offsetof(ZRScriptHandlerDefinition, attributes), 0, {}},
    End(),
};
constexpr ZRPickleInfo kHandlerInfo = {sizeof(ZRScriptHandlerDefinition), kHandlerFields};

constexpr ZRPickleField kForeignHandlerFields[] = {
    {kZRPickleFieldKindUIndex, "type", offsetof(ZRScriptForeignHandlerDefinition, type), 0, {}},
    {kZRPickleFieldKindString, "binding", offsetof(ZRScriptForeignHandlerDefinition, binding), 0, {}},
    End(),
};
constexpr ZRPickleInfo kForeignHandlerInfo = {sizeof(ZRScriptForeignHandlerDefinition), kForeignHandlerFields};

constexpr ZRPickleField kPropertyFields[] = {
    {kZRPickleFieldKindUIndex, "getter", offsetof(ZRScriptPropertyDefinition, getter), 0, {}},
    {kZRPickleFieldKindUIndex, "setter", offsetof(ZRScriptPropertyDefinition, setter), 0, {}},
    End(),
};
constexpr ZRPickleInfo kPropertyInfo = {sizeof(ZRScriptPropertyDefinition), kPropertyFields};

constexpr ZRPickleField kEventFields[] = {
    {kZRPickleFieldKindUIndex, "type", offsetof(ZRScriptEventDefinition, type), 0, {}},
    End(),
};
constexpr ZRPickleInfo kEventInfo = {sizeof(ZRScriptEventDefinition), kEventFields};

constexpr ZRPickleField kSyntaxMethodFields[] = {
    {kZRPickleFieldKindUIndex, "handler", offsetof(ZRScriptSyntaxMethod, handler), 0, {}},
    {kZRPickleFieldKindUIndexArray, "arguments", offsetof(ZRScriptSyntaxMethod, arguments),
     offsetof(ZRScriptSyntaxMethod, argumentCount), {}},
    End(),
};
constexpr ZRPickleInfo kSyntaxMethodInfo = {sizeof(ZRScriptSyntaxMethod), kSyntaxMethodFields};

constexpr ZRPickleField kSyntaxFields[] = {
    {kZRPickleFieldKindUIndex, "variable_count", offsetof(ZRScriptSyntaxDefinition, variableCount), 0, {}},
    {kZRPickleFieldKindRecordArray, "methods", offsetof(ZRScriptSyntaxDefinition, methods),
     offsetof(ZRScriptSyntaxDefinition, methodCount), {.record = &kSyntaxMethodInfo}},
    End(),
};
constexpr ZRPickleInfo kSyntaxInfo = {sizeof(ZRScriptSyntaxDefinition), kSyntaxFields};

constexpr ZRPickleField kGroupFields[] = {
    {kZRPickleFieldKindUIndexArray, "handlers", offsetof(ZRScriptGroupDefinition, handlers),
     offsetof(ZRScriptGroupDefinition, handlerCount), {}},
    End(),
};
constexpr ZRPickleInfo kGroupInfo = {sizeof(ZRScriptGroupDefinition), kGroupFields};

// Kind 0 has no row, so a definition of unknown kind cannot be read.
constexpr ZRPickleVariant kDefinitionVariants[] = {
    {kZRScriptDefinitionKindExternal, &kExternalInfo},
    {kZRScriptDefinitionKindType, &kTypeDefinitionInfo},
    {kZRScriptDefinitionKindConstant, &kConstantInfo},
    {kZRScriptDefinitionKindVariable, &kVariableInfo},
    {kZRScriptDefinitionKindHandler, &kHandlerInfo},
    {kZRScriptDefinitionKindForeignHandler, &kForeignHandlerInfo},
    {kZRScriptDefinitionKindProperty, &kPropertyInfo},
    {kZRScriptDefinitionKindEvent, &kEventInfo},
    {kZRScriptDefinitionKindSyntax, &kSyntaxInfo},
    {kZRScriptDefinitionKindGroup, &kGroupInfo},
    {kZRPickleVariantEnd, nullptr},
};
constexpr ZRPickleVariantInfo kDefinitionVariantInfo = {offsetof(ZRScriptDefinition, kind), kDefinitionVariants};

// The module record.
constexpr ZRPickleField kDependencyFields[] = {
    {kZRPickleFieldKindName, "name", offsetof(ZRScriptDependency, name), 0, {}},
    {kZRPickleFieldKindUIndex, "version", offsetof(ZRScriptDependency, version), 0, {}},
    End(),
};
constexpr ZRPickleInfo kDependencyInfo = {sizeof(ZRScriptDependency), kDependencyFields};

constexpr ZRPickleField kExportFields[] = {
    {kZRPickleFieldKindName, "name", offsetof(ZRScriptExportedDefinition, name), 0, {}},
    {kZRPickleFieldKindUIndex, "index", offsetof(ZRScriptExportedDefinition, index), 0, {}},
    End(),
};
constexpr ZRPickleInfo kExportInfo = {sizeof(ZRScriptExportedDefinition), kExportFields};

constexpr ZRPickleField kImportFields[] = {
    {kZRPickleFieldKindUIndex, "module", offsetof(ZRScriptImportedDefinition, module), 0, {}},
    {kZRPickleFieldKindEnum, "kind", offsetof(ZRScriptImportedDefinition, kind), 0, {.enumCount = 11}},
    {kZRPickleFieldKindName, "name", offsetof(ZRScriptImportedDefinition, name), 0, {}},
    End(),
};
constexpr ZRPickleInfo kImportInfo = {sizeof(ZRScriptImportedDefinition), kImportFields};

constexpr ZRPickleField kPositionFields[] = {
    {kZRPickleFieldKindUIndex, "address", offsetof(ZRScriptPosition, address), 0, {}},
    {kZRPickleFieldKindUIndex, "file", offsetof(ZRScriptPosition, file), 0, {}},
    {kZRPickleFieldKindUIndex, "line", offsetof(ZRScriptPosition, line), 0, {}},
    End(),
};
constexpr ZRPickleInfo kPositionInfo = {sizeof(ZRScriptPosition), kPositionFields};

using R = ZRScriptModuleRecord;
constexpr ZRPickleField kModuleFields[] = {
    {kZRPickleFieldKindEnum, "module_kind", offsetof(R, moduleKind), 0, {.enumCount = 4}},
    {kZRPickleFieldKindName, "name", offsetof(R, name), 0, {}},
    {kZRPickleFieldKindRecordArray, "dependencies", offsetof(R, dependencies), offsetof(R, dependencyCount),
     {.record = &kDependencyInfo}},
    {kZRPickleFieldKindValueArray, "values", offsetof(R, values), offsetof(R, valueCount), {}},
    {kZRPickleFieldKindVariantArray, "types", offsetof(R, types), offsetof(R, typeCount),
     {.variants = &kTypeVariantInfo}},
    {kZRPickleFieldKindRecordArray, "exported_definitions", offsetof(R, exportedDefinitions),
     offsetof(R, exportedDefinitionCount), {.record = &kExportInfo}},
    {kZRPickleFieldKindRecordArray, "imported_definitions", offsetof(R, importedDefinitions),
     offsetof(R, importedDefinitionCount), {.record = &kImportInfo}},
    {kZRPickleFieldKindVariantArray, "definitions", offsetof(R, definitions), offsetof(R, definitionCount),
     {.variants = &kDefinitionVariantInfo}},
    {kZRPickleFieldKindBytes, "bytecode", offsetof(R, bytecode), offsetof(R, bytecodeSize), {}},
    {kZRPickleFieldKindNameArray, "definition_names", offsetof(R, definitionNames), offsetof(R, definitionNameCount),
     {}},
    {kZRPickleFieldKindNameArray, "source_files", offsetof(R, sourceFiles), offsetof(R, sourceFileCount), {}},
    {kZRPickleFieldKindRecordArray, "positions", offsetof(R, positions), offsetof(R, positionCount),
     {.record = &kPositionInfo}},
    End(),
};

bool ThrowReason(const char* reason)
{
    return ZRErrorThrowGeneric(ZRSTR(reason));
}

bool IsHandlerType(const ZRScriptModuleRecord& record, uint32_t index, uint32_t kind)
{
    return index < record.typeCount && record.types[index]->kind == kind;
}

bool TypeIsWellFormed(const ZRScriptModuleRecord& record, uint32_t index)
{
    ZRScriptType* type = record.types[index];
    switch (type->kind) {
    case kZRScriptTypeKindDefined:
        return ZRScriptTypeAs<ZRScriptDefinedType>(type)->index < record.definitionCount;
    case kZRScriptTypeKindOptional:
        return ZRScriptTypeAs<ZRScriptOptionalType>(type)->type < index;
    case kZRScriptTypeKindHandler:
    case kZRScriptTypeKindForeignHandler: {
        auto* handler = ZRScriptTypeAs<ZRScriptHandlerType>(type);
        for (uint32_t i = 0; i < handler->parameterCount; ++i)
            if (handler->parameters[i].type >= index)
                return false;
        return handler->returnType < index;
    }
    case kZRScriptTypeKindRecord: {
        auto* recordType = ZRScriptTypeAs<ZRScriptRecordType>(type);
        for (uint32_t i = 0; i < recordType->fieldCount; ++i)
            if (recordType->fields[i].type >= index)
                return false;
        return true;
    }
    default:
        return true;
    }
}

// How deep a type nests through the types it names. Type infos hash, compare and go away by
// recursion through what they name, so a container nesting them without end would take the whole
// stack when its module is linked or released.
bool TypeNestsTooDeep(const ZRScriptModuleRecord& record, uint32_t index, std::vector<uint32_t>* depths)
{
    ZRScriptType* type = record.types[index];
    uint32_t deepest = 0;
    auto names = [&](uint32_t named) {
        if (named < index)
            deepest = std::max(deepest, (*depths)[named]);
    };
    switch (type->kind) {
    case kZRScriptTypeKindDefined: {
        ZRScriptDefinition* definition = record.definitions[ZRScriptTypeAs<ZRScriptDefinedType>(type)->index];
        if (definition->kind == kZRScriptDefinitionKindType)
            names(ZRScriptAs<ZRScriptTypeDefinition>(definition)->type);
        break;
    }
    default:
        ZRScriptForEachNamedType(type, names);
        break;
    }
    (*depths)[index] = deepest + 1;
    return deepest + 1 > kZRPickleMaxDepth;
}

bool DefinitionIsWellFormed(const ZRScriptModuleRecord& record, ZRScriptDefinition* definition)
{
    switch (definition->kind) {
    case kZRScriptDefinitionKindExternal:
        return ZRScriptAs<ZRScriptExternalDefinition>(definition)->index < record.importedDefinitionCount;
    case kZRScriptDefinitionKindType:
        return ZRScriptAs<ZRScriptTypeDefinition>(definition)->type < record.typeCount;
    case kZRScriptDefinitionKindConstant:
        return ZRScriptAs<ZRScriptConstantDefinition>(definition)->value < record.valueCount;
    case kZRScriptDefinitionKindVariable:
        return ZRScriptAs<ZRScriptVariableDefinition>(definition)->type < record.typeCount;
    case kZRScriptDefinitionKindHandler: {
        auto* handler = ZRScriptAs<ZRScriptHandlerDefinition>(definition);
        for (uint32_t i = 0; i < handler->localTypeCount; ++i)
            if (handler->localTypes[i] >= record.typeCount)
                return false;
        return IsHandlerType(record, handler->type, kZRScriptTypeKindHandler) &&
               handler->startAddress <= handler->finishAddress && handler->finishAddress <= record.bytecodeSize;
    }
    case kZRScriptDefinitionKindForeignHandler:
        return IsHandlerType(record, ZRScriptAs<ZRScriptForeignHandlerDefinition>(definition)->type,
                             kZRScriptTypeKindForeignHandler);
    case kZRScriptDefinitionKindProperty: {
        auto* property = ZRScriptAs<ZRScriptPropertyDefinition>(definition);
        return property->getter <= record.definitionCount && property->setter <= record.definitionCount;
    }
    case kZRScriptDefinitionKindEvent:
        return ZRScriptAs<ZRScriptEventDefinition>(definition)->type < record.typeCount;
    case kZRScriptDefinitionKindGroup: {
        auto* group = ZRScriptAs<ZRScriptGroupDefinition>(definition);
        for (uint32_t i = 0; i < group->handlerCount; ++i)
            if (group->handlers[i] >= record.definitionCount)
                return false;
        return true;
    }
    default:
        return true;
    }
}

}  // namespace

bool ZRScriptPrepareReadModule(ZRScriptModuleRef module)
{
    const ZRScriptModuleRecord& record = module->record;
    if (record.name == nullptr)
        return false;
    for (uint32_t i = 0; i < record.typeCount; ++i)
        if (!TypeIsWellFormed(record, i))
            return false;
    for (uint32_t i = 0; i < record.exportedDefinitionCount; ++i)
        if (record.exportedDefinitions[i].index >= record.definitionCount)
            return false;
    for (uint32_t i = 0; i < record.importedDefinitionCount; ++i)
        if (record.importedDefinitions[i].module >= record.dependencyCount)
            return false;
    for (uint32_t i = 0; i < record.definitionCount; ++i)
        if (!DefinitionIsWellFormed(record, record.definitions[i]))
            return false;
    for (uint32_t i = 0; i < record.positionCount; ++i)
        if (record.positions[i].file >= record.sourceFileCount)
            return false;
    std::vector<uint32_t> depths(record.typeCount);
    for (uint32_t i = 0; i < record.typeCount; ++i)
        if (TypeNestsTooDeep(record, i, &depths))
            return false;

    if (record.exportedDefinitionCount == 0)
        return true;
    if (!ZRMemoryNew(record.exportedDefinitionCount * sizeof(ZRScriptExportKey),
                     reinterpret_cast<void**>(&module->exportKeys)))
        return false;
    for (uint32_t i = 0; i < record.exportedDefinitionCount; ++i)
        module->exportKeys[i] = {ZRNameGetCaselessSearchKey(record.exportedDefinitions[i].name), i};
    std::stable_sort(module->exportKeys, module->exportKeys + record.exportedDefinitionCount,
                     [](const ZRScriptExportKey& a, const ZRScriptExportKey& b) { return a.key < b.key; });
    module->exportKeyCount = record.exportedDefinitionCount;
    return true;
}

const ZRPickleInfo kZRScriptModuleSchema = {sizeof(ZRScriptModuleRecord), kModuleFields};

bool ZRScriptCreateModuleFromStream(ZRStreamRef stream, ZRScriptModuleRef* out)
{
    uint8_t header[4];
    if (!ZRStreamRead(stream, header, sizeof header))
        return ZRErrorIsPending() ? false : ThrowReason("not a module");
    if (header[0] != 'Q' || header[1] != 'V')
        return ThrowReason("not a module");
    if (header[2] != 2 || header[3] != 0)
        return ThrowReason("module format not supported");

    ZRScriptModuleRef module;
    if (!ZRMemoryNew(&module))
        return false;
    module->header = {1, kZRScriptObjectKindModule};
    if (!ZRPickleRead(stream, &kZRScriptModuleSchema, &module->record)) {
        ZRMemoryDelete(module);
        return ZRErrorIsPending() ? false : ThrowReason("error reading module");
    }
    if (!ZRScriptPrepareReadModule(module)) {
        bool pending = ZRErrorIsPending();
        ZRMemoryDelete(module->exportKeys);
        ZRPickleRelease(&kZRScriptModuleSchema, &module->record);
        ZRMemoryDelete(module);
        return pending ? false : ThrowReason("error reading module");
    }
    ZRScriptModuleRef existing;
    if (ZRScriptLookupModule(module->record.name, &existing)) {
        ZRMemoryDelete(module->exportKeys);
        ZRPickleRelease(&kZRScriptModuleSchema, &module->record);
        ZRMemoryDelete(module);
        return ThrowReason("module already loaded");
    }
    module->nextLoaded = ZRscriptmodules;
    ZRscriptmodules = module;
    *out = module;
    return true;
}

bool ZRScriptCreateModuleFromData(ZRDataRef data, ZRScriptModuleRef* out)
{
    ZRAutoRef<ZRStreamRef> stream;
    if (!ZRMemoryInputStreamCreate(ZRDataGetBytePtr(data), ZRDataGetLength(data), stream.Out()))
        return false;
    return ZRScriptCreateModuleFromStream(stream.Get(), out);
}

bool ZRScriptCreateModulesFromStream(ZRStreamRef stream, ZRScriptModuleRef** outModules, uint32_t* outCount)
{
    // An empty stream still tries one read, so that it fails as "not a module".
    do {
        ZRScriptModuleRef module;
        if (!ZRScriptCreateModuleFromStream(stream, &module))
            return false;
        void* grown;
        if (!ZRMemoryReallocate(*outModules, (*outCount + 1) * sizeof(ZRScriptModuleRef), &grown)) {
            ZRScriptReleaseModule(module);
            return false;
        }
        *outModules = static_cast<ZRScriptModuleRef*>(grown);
        (*outModules)[(*outCount)++] = module;
        uint64_t available = 0;
        if (!ZRStreamGetAvailableForRead(stream, &available) && ZRErrorIsPending())
            return false;
        if (available == 0)
            return true;
    } while (true);
}

bool ZRScriptCreateModulesFromData(ZRDataRef data, ZRScriptModuleRef** outModules, uint32_t* outCount)
{
    ZRAutoRef<ZRStreamRef> stream;
    if (!ZRMemoryInputStreamCreate(ZRDataGetBytePtr(data), ZRDataGetLength(data), stream.Out()))
        return false;
    return ZRScriptCreateModulesFromStream(stream.Get(), outModules, outCount);
}
