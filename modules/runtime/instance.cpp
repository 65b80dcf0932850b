// Module instances, handler values and the engine's calls into modules. A plain module has one shared
// instance, which the module does not count as a reference; widget modules get one per widget. A
// handler value holds a reference to its instance, and the instance's cache of handler values holds
// none (the value takes itself out of the cache when it dies), so neither can outlive the other
// and no cycle keeps both alive.
#include <algorithm>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/handler.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "script_private.h"

namespace {

// Creates, resets and destroys module instances, and lets the engine reach into them by name to
// read a property, set one or call a handler. Names are looked up among the module's exports, then
// property accessors are resolved to the module that owns them, and the work ends in a variable
// slot or in ZRScriptExecuteHandler. Handlers also become values here:
// ZRScriptEvaluateHandlerOfInstance pairs a definition with its instance in this context, and the
// callbacks below use that pair to run, describe and let go of the value. The per-instance cache
// is an array sorted by definition address, which insertion and removal must both keep in order.
struct HandlerContext {
    ZRScriptInstanceRef instance;
    ZRScriptDefinition* definition;
};

// Closes the gap by moving later entries down one place, so the order that both binary searches
// depend on survives. With entries A, B, C, removing B leaves A, C and a count of 2; the capacity
// stays, so the next insertion needs no allocation. A definition that is not cached changes
// nothing.
void RemoveCached(ZRScriptInstanceRef instance, ZRScriptDefinition* definition)
{
    ZRScriptHandlerValueEntry* begin = instance->handlerValues;
    ZRScriptHandlerValueEntry* end = begin + instance->handlerValueCount;
    ZRScriptHandlerValueEntry* at = std::lower_bound(
        begin, end, definition, [](const ZRScriptHandlerValueEntry& e, ZRScriptDefinition* d) { return e.definition < d; });
    if (at != end && at->definition == definition) {
        std::move(at + 1, end, at);
        --instance->handlerValueCount;
    }
}

// Runs when a handler value dies. The cache entry has to go first: the release after it may be the
// instance's last, and that frees the very array RemoveCached searches.
void ReleaseHandlerContext(void* context)
{
    auto* c = static_cast<HandlerContext*>(context);
    RemoveCached(c->instance, c->definition);
    ZRScriptReleaseInstance(c->instance);
}

// The way in for callers that hold just the handler value, outside any bytecode frame; each call
// starts a new run. A foreign handler's definition raises an error here, while InvokeIndirect in
// the interpreter takes such a value apart and calls it directly.
bool InvokeHandlerValue(void* context, ZRValueRef* arguments, uint32_t count, ZRValueRef* outResult)
{
    auto* c = static_cast<HandlerContext*>(context);
    if (c->definition->kind != kZRScriptDefinitionKindHandler)
        return ZRErrorThrowGeneric(ZRSTR("out-of-frame indirect foreign handler calls not yet supported"));
    return ZRScriptExecuteHandler(c->instance, c->definition, arguments, count, outResult);
}

// Gives text of the form module.handler(), taking the handler's name from the module that the
// instance belongs to.
bool DescribeHandlerValue(void* context, ZRStringRef* out)
{
    auto* c = static_cast<HandlerContext*>(context);
    ZRScriptModuleRef module = c->instance->module;
    return ZRStringFormat(out, "%@.%@()", module->record.name, ZRScriptModuleGetDefinitionNameOf(module, c->definition));
}

// The address of this table is also the mark by which ZRScriptHandlerIsInternal knows the values
// made here, so there must be one table, and each handler value of a module must be created with
// it.
const ZRHandlerCallbacks kHandlerCallbacks = {
    sizeof(HandlerContext),
    ReleaseHandlerContext,
    InvokeHandlerValue,
    DescribeHandlerValue,
};

bool PropertyNotFound(ZRScriptInstanceRef instance, ZRNameRef name)
{
    return ZRErrorCreateAndThrow(kZRScriptPropertyNotFoundErrorTypeInfo, "module", instance->module->record.name,
                                 "property", name, nullptr);
}

// Accessor fields store a definition index plus one, which leaves 0 free to mean that there is no
// such accessor: 3 selects definitions[2], 0 gives null.
ZRScriptDefinition* Accessor(ZRScriptModuleRef module, uint32_t plusOne)
{
    return plusOne == 0 ? nullptr : module->record.definitions[plusOne - 1];
}

// Each module variable of the instance set to its type's default (none when the type has none),
// releasing what it held.
void SetVariablesToDefaults(ZRScriptInstanceRef instance)
{
    ZRScriptModuleRef module = instance->module;
    const ZRScriptModuleRecord& record = module->record;
    // Definitions and slots are numbered separately. With a handler at definition 0 and variables
    // at 1 and 2, the slots written are whatever those two variables record, not 1 and 2.
    for (uint32_t i = 0; i < record.definitionCount; ++i) {
        if (record.definitions[i]->kind != kZRScriptDefinitionKindVariable)
            continue;
        auto* variable = ZRScriptAs<ZRScriptVariableDefinition>(record.definitions[i]);
        // The default is borrowed from the type, so the slot takes a reference of its own. A null
        // slot is how a variable with no default shows that it is still unassigned, and readers
        // raise an error on it.
        ZRValueRef value = ZRTypeInfoGetDefault(ZRScriptModuleGetTypeInfo(module, variable->type));
        // The old value may hold the last reference to something whose release reads the slot.
        ZRValueRef old =
            std::exchange(instance->variables[variable->slot], value != nullptr ? ZRValueRetain(value) : nullptr);
        ZRValueRelease(old);
    }
}

}  // namespace

// On success the caller owns one reference, whether the instance is new or the shared one handed
// out again. On failure nothing is left allocated and out is not written.
bool ZRScriptCreateInstanceOfModule(ZRScriptModuleRef module, ZRScriptInstanceRef* out)
{
    if (!ZRScriptIsModuleUsable(module))
        return false;
    bool widget = module->record.moduleKind == kZRScriptModuleKindWidget;
    // A second request for a plain module's instance gets the same variables as the first, with
    // their current values; they are not set back to defaults.
    if (!widget && module->sharedInstance != nullptr) {
        *out = ZRScriptRetainInstance(module->sharedInstance);
        return true;
    }
    ZRScriptInstanceRef instance;
    if (!ZRMemoryNew(&instance))
        return false;
    // A module without variables leaves the pointer null. The loops over variables are bounded by
    // variableCount, so they do not touch it.
    if (module->variableCount != 0 &&
        !ZRMemoryNew(module->variableCount * sizeof(ZRValueRef), reinterpret_cast<void**>(&instance->variables))) {
        ZRMemoryDelete(instance);
        return false;
    }
    instance->header = {1, kZRScriptObjectKindInstance};
    instance->module = ZRScriptRetainModule(module);
    // This reads the old content of every variable slot before writing it, so the slots must start
    // out as null, which the allocation has to provide.
    SetVariablesToDefaults(instance);
    // Stored without a retain, so the module's pointer does not keep the instance alive;
    // ZRScriptDestroyInstance clears it when the last real holder lets go.
    if (!widget)
        module->sharedInstance = instance;
    *out = instance;
    return true;
}

ZRScriptInstanceRef ZRScriptRetainInstance(ZRScriptInstanceRef instance)
{
    ++instance->header.refCount;
    return instance;
}

void ZRScriptReleaseInstance(ZRScriptInstanceRef instance)
{
    if (instance == nullptr)
        return;
    if (--instance->header.refCount == 0)
        ZRScriptDestroyInstance(instance);
}

uint32_t ZRScriptGetRetainCountOfInstance(ZRScriptInstanceRef instance)
{
    return instance == nullptr ? 0 : instance->header.refCount;
}

// Reached from ZRScriptReleaseInstance when the count falls to zero. The module is read
// throughout, for the variable count and the shared pointer, so the instance's reference to it is
// given back last; that release may end the module too.
void ZRScriptDestroyInstance(ZRScriptInstanceRef instance)
{
    ZRScriptModuleRef module = instance->module;
    for (uint32_t i = 0; i < module->variableCount; ++i)
        ZRValueRelease(instance->variables[i]);
    // Every cached handler value holds a reference to the instance, so none is left at this point.
    ZRMemoryDelete(instance->variables);
    ZRMemoryDelete(instance->handlerValues);
    // A widget's instance does not match here, since it was not stored as shared. For a plain
    // module, clearing the pointer makes the next creation build a fresh instance instead of
    // returning freed memory.
    if (module->sharedInstance == instance)
        module->sharedInstance = nullptr;
    ZRMemoryDelete(instance);
    ZRScriptReleaseModule(module);
}

void ZRScriptResetInstanceVariables(ZRScriptInstanceRef instance)
{
    // Held for the reset: the variables may hold the last references to the instance.
    ZRScriptRetainInstance(instance);
    SetVariablesToDefaults(instance);
    ZRScriptReleaseInstance(instance);
}

// Tells whether the instance would be unreachable but for the caller and its own variables. A
// handler value stored in a variable holds the instance, which in turn holds the value, so such a
// pair would keep itself alive. With a count of 3, one caller reference and two handler values
// found nowhere but in the variables, 3 equals 1 + 2 and the answer is true. A value inside a list
// is not looked for, so its reference makes the answer false.
bool ZRScriptIsInstanceHeldOnlyByItself(ZRScriptInstanceRef instance, uint32_t callerReferences)
{
    ZRScriptModuleRef module = instance->module;
    uint64_t own = 0;
    for (uint32_t i = 0; i < module->variableCount; ++i) {
        ZRValueRef value = instance->variables[i];
        ZRScriptInstanceRef of;
        ZRScriptDefinition* definition;
        if (value == nullptr || ZRValueGetTypeCode(value) != kZRValueTypeCodeHandler ||
            !ZRScriptInternalHandlerQuery(reinterpret_cast<ZRHandlerRef>(value), &of, &definition) || of != instance)
            continue;
        // Each handler value of the instance counts once, where it first appears.
        bool earlier = false;
        uint32_t slots = 0;
        // Finds both whether the value was met in a lower slot and how many slots hold it. A value
        // in slots 0 and 2 has two slot references but one reference to the instance, so it is
        // counted at 0 and passed over at 2.
        for (uint32_t j = 0; j < module->variableCount; ++j) {
            earlier = earlier || (j < i && instance->variables[j] == value);
            slots += instance->variables[j] == value ? 1 : 0;
        }
        // A retain count above the number of slots means someone else holds the value too and
        // could still call into the instance, so its reference is not written off as internal.
        if (!earlier && ZRValueGetRetainCount(value) == slots)
            ++own;  // the value's one reference to its instance
    }
    return instance->header.refCount == callerReferences + own;
}

void ZRScriptSetInstanceHostPtr(ZRScriptInstanceRef instance, void* host)
{
    instance->host = host;
}

void* ZRScriptGetInstanceHostPtr(ZRScriptInstanceRef instance)
{
    return instance->host;
}

ZRScriptModuleRef ZRScriptGetModuleOfInstance(ZRScriptInstanceRef instance)
{
    return instance->module;
}

// Returns the cached value when there is one, so fetching the same handler twice while the first
// value lives gives the identical value. The caller owns the reference in out; the cache entry is
// a bare pointer that ReleaseHandlerContext removes.
bool ZRScriptEvaluateHandlerOfInstance(ZRScriptInstanceRef instance, ZRScriptDefinition* definition,
                                       ZRHandlerRef* out)
{
    ZRScriptHandlerValueEntry* begin = instance->handlerValues;
    ZRScriptHandlerValueEntry* end = begin + instance->handlerValueCount;
    ZRScriptHandlerValueEntry* at = std::lower_bound(
        begin, end, definition, [](const ZRScriptHandlerValueEntry& e, ZRScriptDefinition* d) { return e.definition < d; });
    if (at != end && at->definition == definition) {
        *out = ZRRetain(at->handler);
        return true;
    }
    // Kept as an index because growing the array may move it and leave the old pointers dangling.
    size_t position = size_t(at - begin);
    if (instance->handlerValueCount == instance->handlerValueCapacity) {
        // Capacities run 4, 8, 16 and so on. Room is made before the handler is created, so once
        // it exists the insertion cannot fail and no finished value has to be undone.
        uint32_t capacity = std::max<uint32_t>(4, instance->handlerValueCapacity * 2);
        void* grown;
        if (!ZRMemoryReallocate(instance->handlerValues, capacity * sizeof(ZRScriptHandlerValueEntry), &grown))
            return false;
        instance->handlerValues = static_cast<ZRScriptHandlerValueEntry*>(grown);
        instance->handlerValueCapacity = capacity;
    }
    HandlerContext context = {instance, definition};
    ZRHandlerRef handler;
    if (!ZRHandlerCreate(ZRScriptDefinitionGetTypeInfo(instance->module, definition), &kHandlerCallbacks, &context,
                         &handler))
        return false;
    // This is the reference that ReleaseHandlerContext gives back. It is taken after creation has
    // succeeded, so the failure path above has nothing to return.
    ZRScriptRetainInstance(instance);
    begin = instance->handlerValues;
    // Entries from the insertion point move up one, last first, because source and destination
    // overlap. Inserting at 1 among three entries moves 2 to 3, then 1 to 2.
    std::move_backward(begin + position, begin + instance->handlerValueCount, begin + instance->handlerValueCount + 1);
    begin[position] = {definition, handler};
    ++instance->handlerValueCount;
    *out = handler;
    return true;
}

bool ZRScriptHandlerIsInternal(ZRHandlerRef handler)
{
    return ZRHandlerGetCallbacks(handler) == &kHandlerCallbacks;
}

// Both results are borrowed from the handler's context and last as long as the handler value does.
// They are left unwritten when the answer is false.
bool ZRScriptInternalHandlerQuery(ZRHandlerRef handler, ZRScriptInstanceRef* outInstance,
                                  ZRScriptDefinition** outDefinition)
{
    if (!ZRScriptHandlerIsInternal(handler))
        return false;
    auto* context = static_cast<HandlerContext*>(ZRHandlerGetContext(handler));
    *outInstance = context->instance;
    *outDefinition = context->definition;
    return true;
}

// Hands the caller its own reference to the value. The getter may be a variable, read straight
// from its slot, or a handler, which is run with no arguments and may fail with an error of its
// own.
bool ZRScriptGetPropertyOfInstance(ZRScriptInstanceRef instance, ZRNameRef name, ZRValueRef* out)
{
    ZRScriptModuleRef module = instance->module;
    uint32_t index;
    ZRScriptDefinition* found = ZRScriptModuleLookupExport(module, name, kZRScriptDefinitionKindProperty, &index);
    if (found == nullptr)
        return PropertyNotFound(instance, name);
    auto* property = ZRScriptAs<ZRScriptPropertyDefinition>(found);
    ZRScriptDefinition* getter = Accessor(module, property->getter);
    if (getter == nullptr) {
        // A write-only property reads as nothing.
        *out = ZRValueRetain(kZRNull);
        return true;
    }
    ZRScriptModuleRef owner;
    ZRScriptDefinition* resolved;
    ZRScriptResolveDefinition(module, getter, &owner, &resolved);
    // An accessor resolved to another module works on that module's shared instance, since the
    // instance given here has no slots for the other module's variables.
    ZRScriptInstanceRef target = owner == module ? instance : owner->sharedInstance;
    if (resolved->kind == kZRScriptDefinitionKindVariable) {
        ZRValueRef value = target->variables[ZRScriptAs<ZRScriptVariableDefinition>(resolved)->slot];
        if (value == nullptr)
            return ZRErrorCreateAndThrow(kZRScriptPropertyUsedBeforeAssignedErrorTypeInfo, "module",
                                         module->record.name, "property",
                                         ZRScriptModuleGetDefinitionName(module, index), nullptr);
        *out = ZRValueRetain(value);
        return true;
    }
    if (resolved->kind != kZRScriptDefinitionKindHandler)
        return ZRErrorThrowGeneric(ZRSTR("property getter is not a handler or variable"));
    return ZRScriptExecuteHandler(target, resolved, nullptr, 0, out);
}

bool ZRScriptSetPropertyOfInstance(ZRScriptInstanceRef instance, ZRNameRef name, ZRValueRef value)
{
    ZRScriptModuleRef module = instance->module;
    ZRScriptDefinition* found = ZRScriptModuleLookupExport(module, name, kZRScriptDefinitionKindProperty, nullptr);
    if (found == nullptr)
        return PropertyNotFound(instance, name);
    ZRScriptDefinition* setter = Accessor(module, ZRScriptAs<ZRScriptPropertyDefinition>(found)->setter);
    if (setter == nullptr)
        return ZRErrorCreateAndThrow(kZRScriptCannotSetReadOnlyPropertyErrorTypeInfo, "module", module->record.name,
                                     "property", name, nullptr);
    ZRScriptModuleRef owner;
    ZRScriptDefinition* resolved;
    ZRScriptResolveDefinition(module, setter, &owner, &resolved);
    ZRScriptInstanceRef target = owner == module ? instance : owner->sharedInstance;
    ZRTypeInfoRef type;
    if (resolved->kind == kZRScriptDefinitionKindVariable)
        type = ZRScriptDefinitionGetTypeInfo(owner, resolved);
    else if (resolved->kind == kZRScriptDefinitionKindHandler)
        type = ZRHandlerTypeInfoGetParameterType(ZRScriptDefinitionGetTypeInfo(owner, resolved), 0);
    else
        return ZRErrorThrowGeneric(ZRSTR("property setter is not a handler or variable"));
    // The check comes before either kind of setter, so a wrong value leaves the variable alone and
    // does not start the handler. A null type accepts every value.
    if (type != nullptr && !ZRTypeInfoConforms(ZRValueGetTypeInfo(value), type)) {
        // The conformance test can also answer false because it failed. That error is passed on
        // rather than covered with a type error.
        if (ZRErrorIsPending())
            return false;
        return ZRErrorCreateAndThrow(kZRScriptPropertyValueTypeErrorTypeInfo, "module", module->record.name,
                                     "property", name, "type", type, "value", value, nullptr);
    }
    if (resolved->kind == kZRScriptDefinitionKindVariable) {
        ZRValueRef* slot = &target->variables[ZRScriptAs<ZRScriptVariableDefinition>(resolved)->slot];
        ZRValueRelease(*slot);
        *slot = ZRValueRetain(value);
        return true;
    }
    // A run may release an argument and put another in its place when the parameter is out or
    // inout, so the array holds a reference of its own and whatever it holds afterwards is
    // released.
    ZRValueRef argument = ZRValueRetain(value);
    bool ran = ZRScriptExecuteHandler(target, resolved, &argument, 1, nullptr);
    ZRValueRelease(argument);
    return ran;
}

// A missing handler is an error here; ZRScriptCallHandlerOfInstanceIfFound treats it as an empty
// success.
bool ZRScriptCallHandlerOfInstance(ZRScriptInstanceRef instance, ZRNameRef name, ZRValueRef* arguments,
                                   uint32_t count, ZRValueRef* outResult)
{
    ZRScriptDefinition* handler =
        ZRScriptModuleLookupExport(instance->module, name, kZRScriptDefinitionKindHandler, nullptr);
    if (handler == nullptr)
        return ZRErrorCreateAndThrow(kZRScriptHandlerNotFoundErrorTypeInfo, "module", instance->module->record.name,
                                     "handler", name, nullptr);
    return ZRScriptExecuteHandler(instance, handler, arguments, count, outResult);
}

bool ZRScriptCallHandlerOfInstanceIfFound(ZRScriptInstanceRef instance, ZRNameRef name, ZRValueRef* arguments,
                                          uint32_t count, ZRValueRef* outResult)
{
    // The host names its handlers by literal: a name that could not be made is no missing handler.
    if (name == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    ZRScriptDefinition* handler =
        ZRScriptModuleLookupExport(instance->module, name, kZRScriptDefinitionKindHandler, nullptr);
    // An absent handler counts as a call that returned nothing: the result, if asked for, is a
    // retained null value, so the caller releases it as it would any other.
    if (handler == nullptr) {
        if (outResult != nullptr)
            *outResult = ZRValueRetain(kZRNull);
        return true;
    }
    return ZRScriptExecuteHandler(instance, handler, arguments, count, outResult);
}
