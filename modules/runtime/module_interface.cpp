// What a module shows of itself: lists and queries over its exports, and the text of its public
// interface, written from the container's own type descriptions so that it names types as the
// module's source did.
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/type_info.h"
#include "script_private.h"

namespace {

bool ListExports(ZRScriptModuleRef module, uint32_t kind, ZRProperListRef* out)
{
    if (!ZRScriptIsModuleUsable(module))
        return false;
    const ZRScriptModuleRecord& record = module->record;
    std::vector<ZRValueRef> names;
    for (uint32_t i = 0; i < record.exportedDefinitionCount; ++i)
        if (record.definitions[record.exportedDefinitions[i].index]->kind == kind)
            names.push_back(record.exportedDefinitions[i].name);
    return ZRProperListCreate(names.data(), uint32_t(names.size()), out);
}

ZRScriptDefinition* Export(ZRScriptModuleRef module, ZRNameRef name, uint32_t kind)
{
    return ZRScriptIsModuleUsable(module) ? ZRScriptModuleLookupExport(module, name, kind, nullptr) : nullptr;
}

std::string Text(ZRNameRef name)
{
    char* bytes;
    if (!ZRStringConvertToUTF8String(ZRNameGetString(name), &bytes))
        return std::string();
    std::string text(bytes);
    ZRMemoryDeallocate(bytes);
    return text;
}

bool IsCaseless(const std::string& text, const char* word)
{
    return text.size() == std::strlen(word) && strncasecmp(text.c_str(), word, text.size()) == 0;
}

class InterfaceWriter {
public:
    explicit InterfaceWriter(ZRScriptModuleRef module) : m_module(module), m_record(module->record) {}

    std::string Write();

private:
    void Line(const std::string& text) { m_text += std::string(2 * m_level, ' ') + text + "\n"; }
    std::string DefinitionName(uint32_t index) const
    {
        ZRScriptDefinition* definition = m_record.definitions[index];
        if (definition->kind == kZRScriptDefinitionKindExternal)
            return Text(m_record.importedDefinitions[ZRScriptAs<ZRScriptExternalDefinition>(definition)->index].name);
        return Text(ZRScriptModuleGetDefinitionName(m_module, index));
    }
    std::string RawTypeText(uint32_t index) const;
    std::string TypeText(uint32_t index) const
    {
        std::string text = RawTypeText(index);
        return IsCaseless(text, "undefined") ? "nothing" : text;
    }
    std::string Signature(uint32_t index) const;

    ZRScriptModuleRef m_module;
    const ZRScriptModuleRecord& m_record;
    std::string m_text;
    uint32_t m_level = 0;
};

std::string InterfaceWriter::RawTypeText(uint32_t index) const
{
    ZRScriptType* type = m_record.types[index];
    switch (type->kind) {
    case kZRScriptTypeKindDefined:
        return DefinitionName(ZRScriptTypeAs<ZRScriptDefinedType>(type)->index);
    case kZRScriptTypeKindOptional:
        return "optional " + TypeText(ZRScriptTypeAs<ZRScriptOptionalType>(type)->type);
    case kZRScriptTypeKindHandler:
    case kZRScriptTypeKindForeignHandler:
        return Signature(index);
    case kZRScriptTypeKindRecord:
        return "record";
    default:
        return "foreign";
    }
}

std::string InterfaceWriter::Signature(uint32_t index) const
{
    auto* type = ZRScriptTypeAs<ZRScriptHandlerType>(m_record.types[index]);
    static constexpr const char* kModes[] = {"in", "out", "inout", "in"};
    std::string text = "(";
    for (uint32_t i = 0; i < type->parameterCount; ++i) {
        std::string name = i < type->parameterNameCount ? Text(type->parameterNames[i]) : std::string();
        text += std::string(i ? ", " : "") + kModes[type->parameters[i].mode & 3] + " " + name + " as " +
                TypeText(type->parameters[i].type);
    }
    std::string returned = RawTypeText(type->returnType);
    return text + (IsCaseless(returned, "undefined") ? ") returns nothing" : ") returns " + TypeText(type->returnType));
}

std::string InterfaceWriter::Write()
{
    Line("import module " + Text(m_record.name));
    ++m_level;
    for (uint32_t i = 0; i < m_record.dependencyCount; ++i)
        if (Text(m_record.dependencies[i].name) != "__builtin__")
            Line("use " + Text(m_record.dependencies[i].name));
    for (uint32_t e = 0; e < m_record.exportedDefinitionCount; ++e) {
        const ZRScriptExportedDefinition& exported = m_record.exportedDefinitions[e];
        std::string name = Text(exported.name);
        ZRScriptDefinition* definition = m_record.definitions[exported.index];
        switch (definition->kind) {
        case kZRScriptDefinitionKindType: {
            uint32_t typeIndex = ZRScriptAs<ZRScriptTypeDefinition>(definition)->type;
            ZRScriptType* type = m_record.types[typeIndex];
            if (type->kind == kZRScriptTypeKindForeign) {
                Line("foreign type " + name);
            } else if (type->kind == kZRScriptTypeKindHandler) {
                Line("handler type " + name + Signature(typeIndex));
            } else if (type->kind == kZRScriptTypeKindForeignHandler) {
                Line("foreign handler type " + name + Signature(typeIndex));
            } else if (type->kind == kZRScriptTypeKindRecord) {
                Line("record type " + name);
                ++m_level;
                auto* recordType = ZRScriptTypeAs<ZRScriptRecordType>(type);
                for (uint32_t f = 0; f < recordType->fieldCount; ++f)
                    Line(Text(recordType->fields[f].name) + " as " + TypeText(recordType->fields[f].type));
                --m_level;
                Line("end type");
            } else {
                Line("type " + name + " is " + TypeText(typeIndex));
            }
            break;
        }
        case kZRScriptDefinitionKindConstant:
            Line("constant " + name);
            break;
        case kZRScriptDefinitionKindVariable:
            Line("variable " + name + " as " + TypeText(ZRScriptAs<ZRScriptVariableDefinition>(definition)->type));
            break;
        case kZRScriptDefinitionKindHandler: {
            auto* handler = ZRScriptAs<ZRScriptHandlerDefinition>(definition);
            Line(std::string((handler->attributes & 1) != 0 ? "unsafe handler " : "handler ") + name +
                 Signature(handler->type));
            break;
        }
        case kZRScriptDefinitionKindForeignHandler:
            Line("foreign handler " + name + Signature(ZRScriptAs<ZRScriptForeignHandlerDefinition>(definition)->type));
            break;
        default:
            break;
        }
    }
    --m_level;
    Line("end module");
    return m_text;
}

}  // namespace

bool ZRScriptListHandlersOfModule(ZRScriptModuleRef module, ZRProperListRef* out)
{
    return ListExports(module, kZRScriptDefinitionKindHandler, out);
}

bool ZRScriptQueryHandlerSignatureOfModule(ZRScriptModuleRef module, ZRNameRef name, ZRTypeInfoRef* out)
{
    ZRScriptDefinition* handler = Export(module, name, kZRScriptDefinitionKindHandler);
    if (handler == nullptr)
        return false;
    *out = ZRScriptDefinitionGetTypeInfo(module, handler);
    return true;
}

bool ZRScriptListHandlerParameterNamesOfModule(ZRScriptModuleRef module, ZRNameRef name, ZRProperListRef* out)
{
    ZRScriptDefinition* handler = Export(module, name, kZRScriptDefinitionKindHandler);
    if (handler == nullptr)
        return false;
    auto* type = ZRScriptTypeAs<ZRScriptHandlerType>(
        module->record.types[ZRScriptAs<ZRScriptHandlerDefinition>(handler)->type]);
    std::vector<ZRValueRef> names;
    for (uint32_t i = 0; i < type->parameterCount; ++i)
        names.push_back(i < type->parameterNameCount ? type->parameterNames[i] : kZREmptyName);
    return ZRProperListCreate(names.data(), uint32_t(names.size()), out);
}

bool ZRScriptListPropertyNamesOfModule(ZRScriptModuleRef module, ZRProperListRef* out)
{
    return ListExports(module, kZRScriptDefinitionKindProperty, out);
}

bool ZRScriptQueryPropertyOfModule(ZRScriptModuleRef module, ZRNameRef name, ZRTypeInfoRef* outGetter,
                                   ZRTypeInfoRef* outSetter)
{
    ZRScriptDefinition* found = Export(module, name, kZRScriptDefinitionKindProperty);
    if (found == nullptr)
        return false;
    auto* property = ZRScriptAs<ZRScriptPropertyDefinition>(found);
    auto accessorType = [module](uint32_t plusOne, bool getter) -> ZRTypeInfoRef {
        if (plusOne == 0)
            return nullptr;
        ZRScriptModuleRef owner;
        ZRScriptDefinition* resolved;
        ZRScriptResolveDefinition(module, module->record.definitions[plusOne - 1], &owner, &resolved);
        // Only a variable or a handler can serve a property; a type or an event names a type, not a value.
        if (resolved == nullptr)
            return nullptr;
        ZRTypeInfoRef type = ZRScriptDefinitionGetTypeInfo(owner, resolved);
        if (resolved->kind == kZRScriptDefinitionKindVariable)
            return type;
        if (resolved->kind != kZRScriptDefinitionKindHandler && resolved->kind != kZRScriptDefinitionKindForeignHandler)
            return nullptr;
        return getter ? ZRHandlerTypeInfoGetReturnType(type) : ZRHandlerTypeInfoGetParameterType(type, 0);
    };
    *outGetter = accessorType(property->getter, true);
    *outSetter = accessorType(property->setter, false);
    return true;
}

bool ZRScriptListEventNamesOfModule(ZRScriptModuleRef module, ZRProperListRef* out)
{
    return ListExports(module, kZRScriptDefinitionKindEvent, out);
}

bool ZRScriptQueryEventOfModule(ZRScriptModuleRef module, ZRNameRef name, ZRTypeInfoRef* out)
{
    ZRScriptDefinition* event = Export(module, name, kZRScriptDefinitionKindEvent);
    if (event == nullptr)
        return false;
    *out = ZRScriptDefinitionGetTypeInfo(module, event);
    return true;
}

bool ZRScriptListConstantNamesOfModule(ZRScriptModuleRef module, ZRProperListRef* out)
{
    return ListExports(module, kZRScriptDefinitionKindConstant, out);
}

bool ZRScriptQueryConstantOfModule(ZRScriptModuleRef module, ZRNameRef name, ZRValueRef* out)
{
    ZRScriptDefinition* constant = Export(module, name, kZRScriptDefinitionKindConstant);
    if (constant == nullptr)
        return false;
    *out = module->record.values[ZRScriptAs<ZRScriptConstantDefinition>(constant)->value];
    return true;
}

bool ZRScriptListDependencyNamesOfModule(ZRScriptModuleRef module, ZRProperListRef* out)
{
    if (!ZRScriptIsModuleUsable(module))
        return false;
    std::vector<ZRValueRef> names;
    for (uint32_t i = 0; i < module->record.dependencyCount; ++i)
        names.push_back(module->record.dependencies[i].name);
    return ZRProperListCreate(names.data(), uint32_t(names.size()), out);
}

bool ZRScriptWriteInterfaceOfModule(ZRScriptModuleRef module, ZRStreamRef stream)
{
    std::string text = InterfaceWriter(module).Write();
    return ZRStreamWrite(stream, text.data(), text.size());
}
