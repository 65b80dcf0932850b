// Linking a module: dependencies first (a module met again while being linked is a cycle), imports
// resolved against the dependencies' exports, types made into type infos, variable slots counted,
// and every handler's bytecode checked instruction by instruction, which also gives each handler
// its register count. A failed link leaves the module not usable, and the next attempt starts over.
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "bytecode.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/type_info.h"
#include "script_private.h"

namespace {

// Indexed by the numeric definition kind, so the order here must follow the kind constants.
// Positions 5 and 6 read the same, so an error message does not tell those two kinds apart.
constexpr const char* kKindWords[] = {"unknown",  "external", "type",  "constant", "variable", "handler",
                                      "handler",  "property", "event", "syntax",   "group"};

// Gives the word for a kind in the "expected to be" message of ResolveDependency.
ZRStringRef KindWord(uint32_t kind)
{
    // The table has eleven entries, so kind 10 gives "group", while kind 11 or a damaged value
    // gives "unknown" instead of reading past the end.
    return ZRSTR(kind < std::size(kKindWords) ? kKindWords[kind] : "unknown");
}

// More registers than any compiled handler uses (a frame of them is half a megabyte).
constexpr uint64_t kMaxRegisters = 65536;

// A container's own types nest at most kZRPickleMaxDepth deep, but a module's types can build on
// those of the modules it uses, and type infos are resolved and released by recursion through what
// they name; linking a module recurses through the dependencies it links first, and releasing one
// through those it was the last user of. Chains of either stop here, well inside the machine stack.
constexpr uint32_t kMaxTypeDepth = 2 * kZRPickleMaxDepth;
// Used for two measures: how long a chain of dependencies hangs below a module, and how many links
// may be nested at one moment.
constexpr uint32_t kMaxDependencyDepth = 256;
// How many links are under way, each inside the one before.
uint32_t linksUnderway = 0;

// Throws and passes on the throw's result, so that a check can end with "return Malformed(module)"
// and leave an error pending for whoever started the link.
bool Malformed(ZRScriptModuleRef module)
{
    return ZRErrorThrowGenericWithMessage(ZRSTR("%{name} is not valid - malformed bytecode"), "name",
                                          module->record.name, nullptr);
}

// The kind a definition operand is checked by: an import counts as what it was declared to be.
uint32_t OperandKind(const ZRScriptModuleRecord& record, uint32_t index)
{
    // The index must already be known to be below definitionCount; definitionOf in ValidateHandler
    // checks that before it calls here. For an import the declared kind is enough, because
    // ResolveDependency has by then compared it with what the other module really exports.
    ZRScriptDefinition* definition = record.definitions[index];
    if (definition->kind == kZRScriptDefinitionKindExternal)
        return record.importedDefinitions[ZRScriptAs<ZRScriptExternalDefinition>(definition)->index].kind;
    return definition->kind;
}

// Shared by the two depth checks: the measured one in ResolveDependency and the count of nested
// links in ZRScriptEnsureModuleIsUsable.
bool DependenciesTooDeep(ZRScriptModuleRef module)
{
    return ZRErrorThrowGenericWithMessage(ZRSTR("%{name} not usable - dependencies nest too deeply"), "name",
                                          module->record.name, nullptr);
}

// Handles the dependency at one index: finds the loaded module, links it if need be, points this
// module's imports from it at their real definitions, and makes a fresh instance of it. Any
// failure stops the whole link.
bool ResolveDependency(ZRScriptModuleRef module, uint32_t index)
{
    ZRScriptModuleRecord& record = module->record;
    ZRScriptDependency& dependency = record.dependencies[index];
    ZRScriptModuleRef target;
    // This looks only among modules already loaded and reads nothing in, so a dependency has to be
    // loaded before its user is linked.
    if (!ZRScriptLookupModule(dependency.name, &target))
        return ZRErrorThrowGenericWithMessage(ZRSTR("%{name} not usable - dependent module not found %{dependency}"),
                                              "name", record.name, "dependency", dependency.name, nullptr);
    if (target->record.moduleKind == kZRScriptModuleKindWidget)
        return ZRErrorThrowGenericWithMessage(ZRSTR("%{name} not usable - depends on widget module %{dependency}"),
                                              "name", record.name, "dependency", dependency.name, nullptr);
    // Recursion into the dependency's own link. It must come before the imports are looked at,
    // since the target's imports have to be resolved before one of them can be passed on, and a
    // cycle is detected inside this call.
    if (!ZRScriptEnsureModuleIsUsable(target))
        return false;
    // A module without dependencies has depth 1, so one that uses modules of depth 1 and 4 gets 5.
    // Nested links alone would not show this: a target linked long ago returns at once, however
    // long the chain below it.
    module->dependencyDepth = std::max(module->dependencyDepth, target->dependencyDepth + 1);
    if (module->dependencyDepth > kMaxDependencyDepth)
        return DependenciesTooDeep(module);

    for (uint32_t i = 0; i < record.importedDefinitionCount; ++i) {
        ZRScriptImportedDefinition& import = record.importedDefinitions[i];
        // The imports of the different dependencies share one list; those of the other modules are
        // left for the call that handles their index.
        if (import.module != index)
            continue;
        uint32_t definitionIndex;
        // Kind 0 accepts an export of whatever kind, so that a wrong kind can be reported below
        // with both kinds named, rather than as a definition that was not found.
        ZRScriptDefinition* found = ZRScriptModuleLookupExport(target, import.name, 0, &definitionIndex);
        if (found == nullptr)
            return ZRErrorThrowGenericWithMessage(
                ZRSTR("%{name} not usable - %{dependency}.%{definition} not found"), "name", record.name,
                "dependency", dependency.name, "definition", import.name, nullptr);
        ZRScriptModuleRef owner;
        ZRScriptDefinition* resolved;
        // The export may itself be an import of the target. One step is enough to reach the real
        // owner: if B passes on a definition of C, B's link has already stored C and C's
        // definition, and those are what this module stores too.
        ZRScriptResolveDefinition(target, found, &owner, &resolved);
        // The kinds must match, with one exception: an import declared as a handler may turn out
        // to be a foreign handler. The bytecode checks for invoke and fetch accept either of the
        // two, so the difference does no harm there.
        bool accepted = resolved->kind == import.kind || (import.kind == kZRScriptDefinitionKindHandler &&
                                                          resolved->kind == kZRScriptDefinitionKindForeignHandler);
        if (!accepted)
            return ZRErrorThrowGenericWithMessage(
                ZRSTR("%{name} not usable - %{dependency}.%{definition} expected to be %{expected}, but is %{actual}"),
                "name", record.name, "dependency", dependency.name, "definition", import.name, "expected",
                KindWord(import.kind), "actual", KindWord(resolved->kind), nullptr);
        import.resolvedModule = owner;
        import.resolved = resolved;
    }

    // An earlier link that failed later on may have left an instance here. The field is cleared
    // before the new one is made, so that a failure below does not leave a released pointer for
    // ZRScriptDestroyModule to release again.
    ZRScriptReleaseInstance(dependency.instance);
    dependency.instance = nullptr;
    if (!ZRScriptCreateInstanceOfModule(target, &dependency.instance))
        return ZRErrorIsPending() ? false : ZRErrorThrowOutOfMemory();
    // By now the target is usable, its imports are resolved for this module and the instance
    // belongs to this dependency entry.
    return true;
}

// Keeps a reference to a named type bound by this module, so that a later link attempt or
// ZRScriptDestroyModule can unbind it.
bool RememberBoundName(ZRScriptModuleRef module, ZRTypeInfoRef named)
{
    void* grown;
    // The result goes to a separate variable first, so if the allocation fails the module still
    // holds its old array and a count that fits it.
    if (!ZRMemoryReallocate(module->boundNamedTypes, (module->boundNamedTypeCount + 1) * sizeof(ZRTypeInfoRef),
                            &grown))
        return false;
    module->boundNamedTypes = static_cast<ZRTypeInfoRef*>(grown);
    module->boundNamedTypes[module->boundNamedTypeCount++] = ZRRetain(named);
    return true;
}

// Makes the info for a type entry that refers to a definition. An imported type shares its owner's
// info, a type that is not exported becomes an alias without a name, and an exported one gets the
// name "module.export", as an alias or as a named type bound to its target. On success the caller
// owns the reference in out.
bool MakeDefinedType(ZRScriptModuleRef module, uint32_t typeIndex, uint32_t definitionIndex, ZRTypeInfoRef* out)
{
    ZRScriptModuleRecord& record = module->record;
    ZRScriptDefinition* definition = record.definitions[definitionIndex];
    if (definition->kind == kZRScriptDefinitionKindExternal) {
        ZRScriptModuleRef owner;
        ZRScriptDefinition* resolved;
        ZRScriptResolveDefinition(module, definition, &owner, &resolved);
        // An import that was declared and resolved as, say, a handler is a valid import but cannot
        // stand where a type is needed.
        if (resolved == nullptr || resolved->kind != kZRScriptDefinitionKindType)
            return ZRErrorThrowGeneric(ZRSTR("imported definition is not a type"));
        *out = ZRRetain(ZRScriptDefinitionGetTypeInfo(owner, resolved));
        return true;
    }
    if (definition->kind != kZRScriptDefinitionKindType)
        return ZRErrorThrowGeneric(ZRSTR("defined type names a definition that is not a type"));
    uint32_t target = ZRScriptAs<ZRScriptTypeDefinition>(definition)->type;
    // Types are made in index order, so type 5 may build on types 0 to 4 only. A target of 5 or
    // more would have no info yet, or one left by an earlier attempt, and could make a type
    // contain itself.
    if (target >= typeIndex)
        return Malformed(module);
    ZRTypeInfoRef targetInfo = ZRScriptModuleGetTypeInfo(module, target);

    const ZRScriptExportedDefinition* exported = nullptr;
    // Searches the export list for this definition; if it is exported under several names, the
    // first one in the list names the type.
    for (uint32_t i = 0; i < record.exportedDefinitionCount && exported == nullptr; ++i)
        if (record.exportedDefinitions[i].index == definitionIndex)
            exported = &record.exportedDefinitions[i];
    if (exported == nullptr)
        return ZRAliasTypeInfoCreate(kZREmptyName, targetInfo, out);

    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringFormat(text.Out(), "%@.%@", record.name, exported->name))
        return false;
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreate(text.Get(), name.Out()))
        return false;
    // A target that is itself an alias, a named type or an optional is given a further name
    // through an alias; the other kinds of target go on to become named types with a binding.
    if (ZRTypeInfoIsAlias(targetInfo) || ZRTypeInfoIsNamed(targetInfo) || ZRTypeInfoIsOptional(targetInfo))
        return ZRAliasTypeInfoCreate(name.Get(), targetInfo, out);
    ZRAutoRef<ZRTypeInfoRef> named;
    if (!ZRNamedTypeInfoCreate(name.Get(), named.Out()))
        return false;
    // Tells whether this module has bound the name before, in this link or in a failed one.
    // Pointer comparison works here because creating a named type with a known name yields the
    // existing object.
    bool ours = false;
    for (uint32_t i = 0; i < module->boundNamedTypeCount; ++i)
        ours = ours || module->boundNamedTypes[i] == named.Get();
    // Bound by this link: the same definition met again, or a second export whose name matches the
    // first's caselessly. Binding it again would make the first one's uses mean the second type,
    // which may be built of them: a type that contains itself.
    if (ours && ZRNamedTypeInfoIsBound(named.Get())) {
        // Two type entries for one definition have the same target and so share one named type.
        // Different targets under one name cannot both be served, and the link fails.
        if (ZRNamedTypeInfoGetBoundTypeInfo(named.Get()) != targetInfo)
            return ZRErrorThrowGenericWithMessage(ZRSTR("%{name} not usable - type %{type} defined twice"), "name",
                                                  record.name, "type", exported->name, nullptr);
        *out = named.Take();
        return true;
    }
    // A name left from a failed attempt is already in the list, so it is bound again but not added
    // again. A second entry would mean a second release when the module goes.
    if (!ZRNamedTypeInfoBind(named.Get(), targetInfo) || (!ours && !RememberBoundName(module, named.Get())))
        return false;
    *out = named.Take();
    return true;
}

// Turns a binding string into a type info in one of three ways, tried in this order: a shim
// compiled into the program, a getter function named by the whole string, or a constructor
// function named by the part before a colon and given the part after it.
bool MakeForeignType(ZRScriptModuleRef module, ZRStringRef binding, ZRTypeInfoRef* out)
{
    const ZRScriptModuleRecord& record = module->record;
    uint32_t shim;
    if (ZRScriptBindingIsShimIndex(module, binding, &shim)) {
        ZRTypeInfoRef made = nullptr;
        // The shim writes the type info into the first argument and keeps its own reference, hence
        // the retain below. If it writes nothing, the binding is tried as the name of a symbol.
        module->shims[shim](&made, nullptr);
        if (made != nullptr) {
            *out = ZRRetain(made);
            return true;
        }
    }
    uint32_t length = ZRStringGetLength(binding);
    // For "Make:abc" colon becomes 4, which gives the constructor "Make" and, from position 5 with
    // length 8 - 4 - 1 = 3, the argument "abc". Only the first colon splits, so later ones stay in
    // the argument.
    uint32_t colon = 0;
    while (colon < length && ZRStringGetCharAtIndex(binding, colon) != u':')
        ++colon;
    if (colon == length) {
        void* getter = ZRScriptLookupProgramSymbol(binding);
        if (getter == nullptr)
            return ZRErrorThrowGenericWithMessage(ZRSTR("%{name} not usable - unable to resolve foreign type '%{type}'"),
                                                  "name", record.name, "type", binding, nullptr);
        // The symbol is called as a function without arguments that returns a type info. The
        // result is treated as borrowed and is retained before it is passed on.
        ZRTypeInfoRef made = reinterpret_cast<ZRTypeInfoRef (*)()>(getter)();
        if (made == nullptr)
            return ZRErrorIsPending() ? false : ZRErrorThrowOutOfMemory();
        *out = ZRRetain(made);
        return true;
    }
    ZRAutoRef<ZRStringRef> constructor, argument;
    if (!ZRStringCopySubstring(binding, {0, colon}, constructor.Out()) ||
        !ZRStringCopySubstring(binding, {colon + 1, length - colon - 1}, argument.Out()))
        return false;
    void* function = ZRScriptLookupProgramSymbol(constructor.Get());
    if (function == nullptr)
        return ZRErrorThrowGenericWithMessage(
            ZRSTR("%{name} not usable - unable to resolve foreign type constructor '%{type}'"), "name", record.name,
            "type", constructor.Get(), nullptr);
    char* text;
    if (!ZRStringConvertToUTF8String(argument.Get(), &text))
        return false;
    // Unlike the getter, the constructor writes straight to out and nothing is retained here, so
    // it has to hand over a reference of its own: Link later releases what is stored.
    bool made = reinterpret_cast<bool (*)(const char*, ZRTypeInfoRef*)>(function)(text, out);
    ZRMemoryDeallocate(text);
    // A constructor may report failure without throwing. An error is then supplied, so that a
    // false result from here comes with a pending error; one it has thrown itself is kept, as it
    // says more.
    if (!made && !ZRErrorIsPending())
        return ZRErrorThrowGenericWithMessage(
            ZRSTR("%{name} not usable - unable to resolve foreign type constructor '%{type}'"), "name", record.name,
            "type", constructor.Get(), nullptr);
    return made;
}

// Translates the mode number stored in the module. Numbers other than 1, 2 and 3 count as "in".
ZRHandlerTypeFieldMode FieldMode(uint32_t mode)
{
    switch (mode) {
    case 1:
        return kZRHandlerTypeFieldModeOut;
    case 2:
        return kZRHandlerTypeFieldModeInOut;
    case 3:
        return kZRHandlerTypeFieldModeVariadic;
    default:
        return kZRHandlerTypeFieldModeIn;
    }
}

// Makes the info for one type entry and gives the caller the reference. It reads the infos of the
// types named by this one, so it may be called only after those have been made in the same link.
bool MakeType(ZRScriptModuleRef module, uint32_t index, ZRTypeInfoRef* out)
{
    ZRScriptType* type = module->record.types[index];
    switch (type->kind) {
    case kZRScriptTypeKindDefined:
        return MakeDefinedType(module, index, ZRScriptTypeAs<ZRScriptDefinedType>(type)->index, out);
    case kZRScriptTypeKindForeign:
        return MakeForeignType(module, ZRScriptTypeAs<ZRScriptForeignType>(type)->binding, out);
    case kZRScriptTypeKindOptional:
        return ZROptionalTypeInfoCreate(
            ZRScriptModuleGetTypeInfo(module, ZRScriptTypeAs<ZRScriptOptionalType>(type)->type), out);
    case kZRScriptTypeKindHandler:
    case kZRScriptTypeKindForeignHandler: {
        auto* handler = ZRScriptTypeAs<ZRScriptHandlerType>(type);
        ZRHandlerTypeFieldInfo* fields = nullptr;
        // With no parameters no array is allocated, and the create functions get a null pointer
        // with a count of 0.
        if (handler->parameterCount != 0 &&
            !ZRMemoryNew(handler->parameterCount * sizeof(ZRHandlerTypeFieldInfo), reinterpret_cast<void**>(&fields)))
            return false;
        for (uint32_t i = 0; i < handler->parameterCount; ++i)
            fields[i] = {ZRScriptModuleGetTypeInfo(module, handler->parameters[i].type),
                         FieldMode(handler->parameters[i].mode)};
        ZRTypeInfoRef returnType = ZRScriptModuleGetTypeInfo(module, handler->returnType);
        bool made = type->kind == kZRScriptTypeKindHandler
                        ? ZRHandlerTypeInfoCreate(fields, int32_t(handler->parameterCount), returnType, out)
                        : ZRForeignHandlerTypeInfoCreate(fields, int32_t(handler->parameterCount), returnType, out);
        // The array is only scratch space for the call, so it goes whether or not the type was
        // made.
        ZRMemoryDelete(fields);
        return made;
    }
    case kZRScriptTypeKindRecord: {
        auto* recordType = ZRScriptTypeAs<ZRScriptRecordType>(type);
        ZRRecordTypeFieldInfo* fields = nullptr;
        if (recordType->fieldCount != 0 &&
            !ZRMemoryNew(recordType->fieldCount * sizeof(ZRRecordTypeFieldInfo), reinterpret_cast<void**>(&fields)))
            return false;
        for (uint32_t i = 0; i < recordType->fieldCount; ++i)
            fields[i] = {recordType->fields[i].name, ZRScriptModuleGetTypeInfo(module, recordType->fields[i].type)};
        bool made = ZRRecordTypeInfoCreate(fields, int32_t(recordType->fieldCount), out);
        ZRMemoryDelete(fields);
        return made;
    }
    // A kind that has no case above cannot be given a type info, so the module is refused as
    // damaged.
    default:
        return Malformed(module);
    }
}

// How deep the type's info nests, through the types it names here and in other modules. The types it
// names come before it, so theirs are known.
uint32_t TypeDepth(ZRScriptModuleRef module, uint32_t index)
{
    const ZRScriptModuleRecord& record = module->record;
    ZRScriptType* type = record.types[index];
    uint32_t deepest = 0;
    // Called with the index of a type named by this one; it keeps the largest depth seen.
    auto names = [&](uint32_t named) { deepest = std::max(deepest, record.types[named]->depth); };
    switch (type->kind) {
    case kZRScriptTypeKindDefined: {
        ZRScriptModuleRef owner;
        ZRScriptDefinition* resolved;
        ZRScriptResolveDefinition(module, record.definitions[ZRScriptTypeAs<ZRScriptDefinedType>(type)->index], &owner,
                                  &resolved);
        // The depth is taken from the owning module's entry, so nesting goes on counting across
        // modules instead of starting again at each import.
        if (resolved != nullptr && resolved->kind == kZRScriptDefinitionKindType)
            deepest = owner->record.types[ZRScriptAs<ZRScriptTypeDefinition>(resolved)->type]->depth;
        break;
    }
    default:
        ZRScriptForEachNamedType(type, names);
        break;
    }
    return deepest + 1;
}

// Keeps the jump's target for the check that it begins an instruction, once the walk knows them all.
bool TargetInRange(const ZRScriptHandlerDefinition* handler, uint32_t offset, uint32_t operand,
                   std::vector<uint32_t>* targets)
{
    // The displacement counts from the start of the jump instruction, not from the one after it.
    // In a handler from 100 to 120, a jump at 108 by -8 reaches 100, while one by +12 reaches 120,
    // which is outside since the end is exclusive. The 64-bit sum keeps a large displacement from
    // wrapping back into range.
    int64_t target = int64_t(offset) + ZRScriptJumpDisplacement(operand);
    if (target < handler->startAddress || target >= handler->finishAddress)
        return false;
    // Stored relative to the handler's start, to match the indexes of the starts table.
    targets->push_back(uint32_t(target - handler->startAddress));
    return true;
}

// Checks one handler's bytecode and gives it its register count.
bool ValidateHandler(ZRScriptModuleRef module, ZRScriptHandlerDefinition* handler)
{
    // A single walk over the instructions checks operands, marks where instructions begin and
    // collects jump targets; the targets are compared with the marks afterwards, because a forward
    // jump points at code not yet walked.
    const ZRScriptModuleRecord& record = module->record;
    auto* type = ZRScriptTypeAs<ZRScriptHandlerType>(record.types[handler->type]);
    // Parameters and locals have registers even if no instruction touches them, so this is the
    // lowest count possible. With 2 parameters, 3 locals and an instruction that names register 9,
    // the result is 10.
    uint64_t registers = uint64_t(type->parameterCount) + handler->localTypeCount;
    // An empty handler has no return to end it, and a reversed range would make the subtraction
    // below wrap to a huge size.
    if (handler->startAddress >= handler->finishAddress)
        return Malformed(module);

    // A jump into the middle of an instruction would run operands as code that was never checked.
    std::vector<bool> starts(handler->finishAddress - handler->startAddress);
    std::vector<uint32_t> targets;
    ZRScriptInstruction instruction;
    uint32_t offset = handler->startAddress;
    uint8_t lastOpcode = 0xFF;
    while (offset < handler->finishAddress) {
        starts[offset - handler->startAddress] = true;
        // Decoding is limited to the handler's own end, so a last instruction cut short is not
        // completed with the code of the next handler.
        if (!ZRScriptDecodeInstruction(record.bytecode, offset, handler->finishAddress, &instruction) ||
            instruction.opcode > kZRScriptBytecodeOpReset)
            return Malformed(module);
        const uint32_t* operands = instruction.operands;
        uint32_t count = instruction.count;
        // Not a pure test: it also raises the register count to cover the operand. Whatever number
        // is named gets a register, and the limit on the total is applied after the walk.
        auto isRegister = [&registers](uint32_t operand) {
            if (operand == UINT32_MAX)
                return false;
            registers = std::max<uint64_t>(registers, uint64_t(operand) + 1);
            return true;
        };
        // Checks the operands from the given position to the last as registers. It accepts an
        // empty range, so the cases that need a minimum number of operands test count themselves.
        auto registersFrom = [&](uint32_t first) {
            for (uint32_t i = first; i < count; ++i)
                if (!isRegister(operands[i]))
                    return false;
            return true;
        };
        // Checks that the operand is a valid definition index before its kind is looked up, and
        // that the kind is one the instruction can work on.
        auto definitionOf = [&](uint32_t operand, std::initializer_list<uint32_t> kinds) {
            if (operand >= record.definitionCount)
                return false;
            uint32_t kind = OperandKind(record, operand);
            for (uint32_t allowed : kinds)
                if (kind == allowed)
                    return true;
            return false;
        };
        bool valid;
        switch (instruction.opcode) {
        case kZRScriptBytecodeOpJump:
            // The count is tested first in these cases, so that operands the instruction does not
            // have are not read.
            valid = count == 1 && TargetInRange(handler, offset, operands[0], &targets);
            break;
        case kZRScriptBytecodeOpJumpIfFalse:
        case kZRScriptBytecodeOpJumpIfTrue:
            valid = count == 2 && isRegister(operands[0]) && TargetInRange(handler, offset, operands[1], &targets);
            break;
        case kZRScriptBytecodeOpAssignConstant:
            valid = count == 2 && isRegister(operands[0]) && operands[1] < record.valueCount;
            break;
        case kZRScriptBytecodeOpAssign:
            valid = count == 2 && registersFrom(0);
            break;
        case kZRScriptBytecodeOpReturn:
            valid = count <= 1 && registersFrom(0);
            break;
        case kZRScriptBytecodeOpInvoke:
            // The callee is a definition, and at least one register must follow it; whatever comes
            // after is a register as well.
            valid = count >= 2 &&
                    definitionOf(operands[0], {kZRScriptDefinitionKindHandler, kZRScriptDefinitionKindForeignHandler,
                                               kZRScriptDefinitionKindGroup}) &&
                    registersFrom(1);
            break;
        case kZRScriptBytecodeOpInvokeIndirect:
            valid = count >= 2 && registersFrom(0);
            break;
        case kZRScriptBytecodeOpFetch:
            // Reading is allowed from constants, variables and both sorts of handlers, whereas the
            // store below accepts nothing but a variable, so bytecode cannot overwrite a constant
            // or a handler.
            valid = count == 2 && isRegister(operands[0]) &&
                    definitionOf(operands[1], {kZRScriptDefinitionKindConstant, kZRScriptDefinitionKindVariable,
                                               kZRScriptDefinitionKindHandler,
                                               kZRScriptDefinitionKindForeignHandler});
            break;
        case kZRScriptBytecodeOpStore:
            valid = count == 2 && isRegister(operands[0]) &&
                    definitionOf(operands[1], {kZRScriptDefinitionKindVariable});
            break;
        case kZRScriptBytecodeOpAssignList:
            valid = count >= 1 && registersFrom(0);
            break;
        case kZRScriptBytecodeOpAssignArray:
            // One register followed by pairs, so 1, 3 or 5 operands pass and 2 or 4 do not.
            valid = count % 2 == 1 && registersFrom(0);
            break;
        // The remaining opcodes have no rule on the number of operands here, but whatever they
        // name must be registers.
        default:
            valid = registersFrom(0);
            break;
        }
        if (!valid)
            return Malformed(module);
        lastOpcode = instruction.opcode;
        offset = instruction.next;
    }
    // Without a return at the very end, execution could run on past the handler into whatever
    // bytecode follows it. The loop has run at least once, so the starting value 0xFF does not get
    // this far.
    if (lastOpcode != kZRScriptBytecodeOpReturn)
        return Malformed(module);
    // The targets were checked for range when they were collected, so they are valid indexes into
    // starts.
    for (uint32_t target : targets)
        if (!starts[target])
            return Malformed(module);
    // Every call allocates one slot per register, so one far-off register number in damaged code
    // would buy gigabytes at every call.
    if (registers > kMaxRegisters)
        return Malformed(module);
    handler->registerCount = uint32_t(registers);
    return true;
}

// The steps depend on each other: types need the imports resolved by the dependencies, and each
// type needs the ones before it. Work done before a failure is left in place, and the steps are
// written so that a second run replaces it.
bool Link(ZRScriptModuleRef module)
{
    ZRScriptModuleRecord& record = module->record;
    // Set anew at each attempt, as ResolveDependency only ever raises it.
    module->dependencyDepth = 1;
    for (uint32_t i = 0; i < record.dependencyCount; ++i)
        if (!ResolveDependency(module, i))
            return false;
    // The started flag survives a failed link, so an initializer that succeeded is not run again
    // at the next attempt, while one that failed is. The flag also decides whether the finalizer
    // runs when the module is destroyed.
    if (module->initializer != nullptr && (module->flags & kZRScriptModuleFlagStarted) == 0) {
        if (!module->initializer())
            return ZRErrorIsPending() ? false : ZRErrorThrowGeneric(ZRSTR("module initializer failed"));
        module->flags |= kZRScriptModuleFlagStarted;
    }
    // A link that failed after binding names left them bound; this one binds them afresh.
    for (uint32_t i = 0; i < module->boundNamedTypeCount; ++i)
        if (ZRNamedTypeInfoIsBound(module->boundNamedTypes[i]) && !ZRNamedTypeInfoUnbind(module->boundNamedTypes[i]))
            return false;
    // Ascending order is required: MakeType and TypeDepth read the results of lower indexes.
    for (uint32_t i = 0; i < record.typeCount; ++i) {
        ZRTypeInfoRef made;
        if (!MakeType(module, i, &made))
            return false;
        // Releases what an earlier attempt left in the entry, now that its replacement exists; the
        // entry takes over the reference from MakeType.
        ZRValueRelease(record.types[i]->typeInfo);
        record.types[i]->typeInfo = made;
        record.types[i]->depth = TypeDepth(module, i);
        if (record.types[i]->depth > kMaxTypeDepth)
            return ZRErrorThrowGenericWithMessage(ZRSTR("%{name} not usable - types nest too deeply"), "name",
                                                  record.name, nullptr);
    }
    // Slots are numbered among the variables alone: if definitions 1, 4 and 7 are variables, they
    // get slots 0, 1 and 2, and variableCount becomes 3.
    uint32_t slots = 0;
    for (uint32_t i = 0; i < record.definitionCount; ++i) {
        ZRScriptDefinition* definition = record.definitions[i];
        if (definition->kind == kZRScriptDefinitionKindVariable)
            ZRScriptAs<ZRScriptVariableDefinition>(definition)->slot = slots++;
        else if (definition->kind == kZRScriptDefinitionKindHandler &&
                 !ValidateHandler(module, ZRScriptAs<ZRScriptHandlerDefinition>(definition)))
            return false;
    }
    module->variableCount = slots;
    return true;
}

}  // namespace

// Links the module on first use and costs only a flag test after that. ResolveDependency calls it
// for each dependency, which makes linking recursive.
bool ZRScriptEnsureModuleIsUsable(ZRScriptModuleRef module)
{
    if ((module->flags & kZRScriptModuleFlagUsable) != 0)
        return true;
    // If A uses B and B uses A, linking A links B, which asks for A while A still has this flag.
    // The error goes back through both, and neither becomes usable.
    if ((module->flags & kZRScriptModuleFlagLinking) != 0)
        return ZRErrorThrowGeneric(ZRSTR("cyclic module dependency"));
    // Tested before the flag and the counter change, so there is nothing to undo on this way out.
    if (linksUnderway == kMaxDependencyDepth)
        return DependenciesTooDeep(module);
    module->flags |= kZRScriptModuleFlagLinking;
    ++linksUnderway;
    bool linked = Link(module);
    --linksUnderway;
    // Cleared after a failure too; otherwise the next attempt would mistake the module for part of
    // a cycle.
    module->flags &= ~kZRScriptModuleFlagLinking;
    if (linked)
        module->flags |= kZRScriptModuleFlagUsable;
    return linked;
}
