// The bytecode interpreter. One run (ZRScriptExecuteHandler) owns a chain of frames: a call from
// bytecode to a module handler pushes a frame and continues in the same loop, so deep module
// recursion does not grow the C stack. Every store into a typed place converts the value to the
// place's type; an error sets the run's error flag, which stops the loop, and the unwinding adds
// one source position per frame, innermost first.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "bytecode.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/handler.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "script_private.h"

namespace {

// Executes module bytecode. ZRScriptExecuteHandler builds an entry frame from the outside
// arguments, then repeats Step, which decodes one instruction and passes it to the function for
// its opcode, until Return pops the last frame or the error flag is set. The Context carries the
// state between steps: the top frame, the code offsets and the decoded operands. Registers own
// their values, and null marks one not yet assigned; reads borrow, while writes go through the
// store functions and ZRScriptConvertValue, which the rest of the runtime can use too. After an
// error, Unwind takes down the frames that remain.
ZRScriptWidgetBeforeCallback widgetBefore = nullptr;
ZRScriptWidgetAfterCallback widgetAfter = nullptr;

// How deep module code may go. Calls between module handlers take frames from the heap, so endless
// recursion would take all memory; a run begun from inside another (a native calling a handler
// value back, as a sort's compare handler does) takes machine stack, which would overflow.
constexpr uint32_t kMaxFrameDepth = 100000;
// Module code runs on the main thread only.
uint32_t runsUnderway = 0;

bool ThrowRecursionLimit()
{
    return ZRErrorThrowGeneric(ZRSTR("recursion limit reached"));
}

// One allocation holds the header and all registers: parameters first, then typed locals, then
// untyped temporaries. The frame owns its registers, its argumentRegisters copy and one reference
// to the instance. Module, handler and signature are borrowed and stay valid through that
// instance.
struct Frame {
    Frame* caller;
    ZRScriptInstanceRef instance;
    ZRScriptModuleRef module;
    ZRScriptHandlerDefinition* handler;
    ZRTypeInfoRef typeInfo;     // the handler's signature
    uint32_t parameterCount;
    uint32_t returnOffset;      // UINT32_MAX for the entry frame
    uint32_t resultRegister;
    uint32_t* argumentRegisters;  // the caller's, kept when the callee has out or inout parameters
    uint32_t registerCount;
    uint32_t depth;  // 1 for the entry frame of a run
    // Declared with one element but allocated with registerCount of them, so sizeof(Frame) is not
    // the size of a frame.
    ZRValueRef registers[1];
};

// The state of one run, kept on the C stack by ZRScriptExecuteHandler. A nested run has a Context
// of its own, so neither sees the other's frames or error flag.
struct Context {
    bool error = false;
    Frame* frame = nullptr;
    // Start of the instruction being executed, from which jump displacements are counted.
    uint32_t current = 0;
    // Where execution goes on. While an instruction runs this is already the address after it,
    // which PushFrame saves as the return address and Unwind uses to find the source position.
    uint32_t next = 0;
    ZRScriptInstruction instruction;
    ZRValueRef* outsideArguments = nullptr;
    uint32_t outsideCount = 0;
    ZRValueRef* outsideResult = nullptr;
};

// The instance goes last. Its release may destroy the module that the frame's handler and
// signature belong to, and the pointer is copied out because the frame is gone by then. Whoever
// calls this must already have taken the frame out of the context or be about to drop it.
void FreeFrame(Frame* frame)
{
    for (uint32_t i = 0; i < frame->registerCount; ++i)
        ZRValueRelease(frame->registers[i]);
    ZRMemoryDelete(frame->argumentRegisters);
    ZRScriptInstanceRef instance = frame->instance;
    ZRMemoryDelete(frame);
    ZRScriptReleaseInstance(instance);
}

ZRNameRef ModuleName(const Frame* frame)
{
    return frame->module->record.name;
}

ZRNameRef HandlerName(const Frame* frame)
{
    return ZRScriptModuleGetDefinitionNameOf(frame->module, &frame->handler->base);
}

// With 2 parameters and 3 locals, register 1 is a parameter, register 4 becomes index 2 among the
// locals, and register 5 becomes index 3, past the end. Null means untyped: such a register takes
// values unconverted.
ZRTypeInfoRef RegisterType(const Frame* frame, uint32_t index)
{
    if (index < frame->parameterCount)
        return ZRHandlerTypeInfoGetParameterType(frame->typeInfo, index);
    index -= frame->parameterCount;
    if (index < frame->handler->localTypeCount)
        return ZRScriptModuleGetTypeInfo(frame->module, frame->handler->localTypes[index]);
    return nullptr;
}

// Used for error messages. Name tables may be shorter than the register list, and registers
// without a name give the empty name instead of reading past the table.
ZRNameRef RegisterName(const Frame* frame, uint32_t index)
{
    if (index < frame->parameterCount) {
        auto* type = ZRScriptTypeAs<ZRScriptHandlerType>(frame->module->record.types[frame->handler->type]);
        return index < type->parameterNameCount ? type->parameterNames[index] : kZREmptyName;
    }
    index -= frame->parameterCount;
    if (index < frame->handler->localNameCount)
        return frame->handler->localNames[index];
    return kZREmptyName;
}

// Marks the run as failed and returns false, so that callers can write it as their return value.
// It creates no error itself; Unwind supplies a generic one if none is pending.
bool Fail(Context& context)
{
    context.error = true;
    return false;
}

bool VariableUsedBeforeAssigned(Context& context, const Frame* frame, uint32_t index)
{
    ZRErrorCreateAndThrow(kZRScriptVariableUsedBeforeAssignedErrorTypeInfo, "module", ModuleName(frame), "handler",
                          HandlerName(frame), "variable", RegisterName(frame, index), nullptr);
    return Fail(context);
}

// Reads a register that must hold a value (borrowed).
bool ReadRegister(Context& context, const Frame* frame, uint32_t index, ZRValueRef* out)
{
    // The reference remains the register's own, so the value is good until that register is
    // written. Code that writes registers while still needing the value must retain it first.
    ZRValueRef value = frame->registers[index];
    if (value == nullptr) [[unlikely]]
        return VariableUsedBeforeAssigned(context, frame, index);
    *out = value;
    return true;
}

// Stores a reference the caller owns into a register, converted to its type.
bool StoreRegisterAndRelease(Context& context, Frame* frame, uint32_t index, ZRValueRef value)
{
    ZRTypeInfoRef type = RegisterType(frame, index);
    // Identical types skip the conversion, and so do untyped registers, which spares most of the
    // work when a value moves between places of one type.
    if (type != nullptr && ZRValueGetTypeInfo(value) != type) {
        ZRValueRef converted;
        if (!ZRScriptConvertValue(value, type, &converted)) {
            // A conversion that fails without a pending error means the value does not fit, and is
            // reported with the register's name. An error already pending is the better
            // explanation and is kept.
            if (!ZRErrorIsPending())
                ZRErrorCreateAndThrow(kZRScriptVariableValueTypeErrorTypeInfo, "module", ModuleName(frame), "handler",
                                      HandlerName(frame), "variable", RegisterName(frame, index), "type", type,
                                      "value", value, nullptr);
            // The caller's reference is used up on failure as well, so callers must not release
            // the value after either outcome. The register still has its old content.
            ZRValueRelease(value);
            return Fail(context);
        }
        ZRValueRelease(value);
        value = converted;
    }
    ZRValueRelease(frame->registers[index]);
    frame->registers[index] = value;
    return true;
}

// For borrowed values. The retain comes before the old content is released, so copying a register
// onto itself works: the count goes from 1 to 2 and back to 1.
bool StoreRegister(Context& context, Frame* frame, uint32_t index, ZRValueRef value)
{
    return StoreRegisterAndRelease(context, frame, index, ZRValueRetain(value));
}

// Accepts the two boolean constants, compared by identity, and boxed C booleans. Numbers, strings
// and null are not turned into conditions; they raise an error.
bool ReadCondition(Context& context, const Frame* frame, uint32_t index, bool* out)
{
    ZRValueRef value = nullptr;
    if (!ReadRegister(context, frame, index, &value))
        return false;
    if (value == kZRTrue || value == kZRFalse) {
        *out = value == kZRTrue;
        return true;
    }
    // Descriptors are compared instead of type infos, so a type that is another name for one of
    // these booleans passes too. Its content is then read as one byte, with nonzero as true.
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeForeignValue) {
        // The two C booleans, however they are named.
        const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(ZRValueGetTypeInfo(value));
        if (descriptor == ZRForeignTypeInfoGetDescriptor(kZRBoolTypeInfo) ||
            descriptor == ZRForeignTypeInfoGetDescriptor(kZRCBoolTypeInfo)) {
            *out = *static_cast<const uint8_t*>(ZRForeignValueGetContentsPtr(reinterpret_cast<ZRForeignValueRef>(value))) != 0;
            return true;
        }
    }
    ZRErrorCreateAndThrow(kZRScriptNotABooleanValueErrorTypeInfo, "value", value, nullptr);
    return Fail(context);
}

// Fills in what depends on the handler alone. The two push functions set the caller, depth, return
// offset and result register, and make the frame current once its arguments are in place.
bool AllocateFrame(Context& context, ZRScriptInstanceRef instance, ZRScriptModuleRef module,
                   ZRScriptHandlerDefinition* handler, Frame** out)
{
    Frame* frame;
    // At least one register is counted, so the element declared in the struct lies inside the
    // block even for a handler without registers. Five registers take the header up to the array
    // plus five pointers.
    size_t size = offsetof(Frame, registers) + sizeof(ZRValueRef) * std::max<size_t>(handler->registerCount, 1);
    // The block must come zeroed: null registers mean unassigned, and FreeFrame releases the
    // registers and deletes argumentRegisters even for a frame whose setup stopped halfway.
    if (!ZRMemoryNew(size, reinterpret_cast<void**>(&frame))) {
        ZRErrorThrowOutOfMemory();
        return Fail(context);
    }
    // A frame holds its instance (and so its module and bytecode): the handler may drop every other
    // holder, as a widget deleted by its own handler or a handler value's register written over.
    frame->instance = ZRScriptRetainInstance(instance);
    frame->module = module;
    frame->handler = handler;
    frame->typeInfo = ZRScriptModuleGetTypeInfo(module, handler->type);
    frame->parameterCount = ZRHandlerTypeInfoGetParameterCount(frame->typeInfo);
    frame->registerCount = handler->registerCount;
    *out = frame;
    return true;
}

bool WrongNumberOfArguments(Context& context, ZRScriptModuleRef module, const ZRScriptDefinition* definition)
{
    ZRErrorCreateAndThrow(kZRScriptWrongNumberOfArgumentsErrorTypeInfo, "module", module->record.name, "handler",
                          ZRScriptModuleGetDefinitionNameOf(module, definition), nullptr);
    return Fail(context);
}

// Stores an argument into a parameter register, raising the argument type error when it does not fit.
bool StoreArgument(Context& context, Frame* frame, uint32_t index, ZRValueRef value)
{
    // Differs from StoreRegisterAndRelease in that the value is borrowed and stays with the
    // caller, and in that a misfit is reported against the parameter.
    ZRTypeInfoRef type = RegisterType(frame, index);
    ZRValueRef converted = ZRValueRetain(value);
    if (type != nullptr && ZRValueGetTypeInfo(value) != type) {
        // Undoes the retain made for the case without conversion, because a successful conversion
        // puts a separate reference in converted.
        ZRValueRelease(converted);
        if (!ZRScriptConvertValue(value, type, &converted)) {
            if (!ZRErrorIsPending())
                ZRErrorCreateAndThrow(kZRScriptArgumentValueTypeErrorTypeInfo, "module", ModuleName(frame), "handler",
                                      HandlerName(frame), "parameter", RegisterName(frame, index), "type", type,
                                      "value", value, nullptr);
            return Fail(context);
        }
    }
    ZRValueRelease(frame->registers[index]);
    frame->registers[index] = converted;
    return true;
}

// Starts a run. The frame enters the context after all arguments are stored, so on failure it is
// freed here and Unwind finds no frame, hence adds no source position for a handler that did not
// begin.
bool PushEntryFrame(Context& context, ZRScriptInstanceRef instance, ZRScriptHandlerDefinition* handler)
{
    ZRScriptModuleRef module = instance->module;
    Frame* frame;
    if (!AllocateFrame(context, instance, module, handler, &frame))
        return false;
    frame->caller = nullptr;
    frame->depth = 1;
    frame->returnOffset = UINT32_MAX;
    frame->resultRegister = 0;
    if (context.outsideCount != frame->parameterCount) {
        FreeFrame(frame);
        return WrongNumberOfArguments(context, module, &handler->base);
    }
    for (uint32_t i = 0; i < frame->parameterCount; ++i) {
        // What the caller passed for an out parameter is ignored. The register stays unassigned,
        // and Return insists that the handler has set it.
        if (ZRHandlerTypeInfoGetParameterMode(frame->typeInfo, i) == kZRHandlerTypeFieldModeOut)
            continue;
        if (!StoreArgument(context, frame, i, context.outsideArguments[i])) {
            FreeFrame(frame);
            return false;
        }
    }
    context.frame = frame;
    context.next = handler->startAddress;
    return true;
}

// True for out and inout alike, since both send a value back to the caller's register.
bool HasOutParameters(ZRTypeInfoRef type, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (ZRHandlerTypeInfoGetParameterMode(type, i) != kZRHandlerTypeFieldModeIn)
            return true;
    return false;
}

// Pushes a frame for a call from bytecode; arguments are the caller's registers.
bool PushFrame(Context& context, ZRScriptInstanceRef instance, ZRScriptModuleRef module,
               ZRScriptHandlerDefinition* handler, uint32_t resultRegister, const uint32_t* arguments,
               uint32_t argumentCount)
{
    // The caller remains the context's frame until the very end, so errors in the arguments are
    // placed at the call and not inside a handler that has not started.
    Frame* caller = context.frame;
    // Checked before anything is allocated. A caller at depth 99999 may still push a frame, which
    // gets depth 100000; that one may not.
    if (caller->depth >= kMaxFrameDepth) {
        ThrowRecursionLimit();
        return Fail(context);
    }
    // The callee's module is the current one while its frame is set up and its arguments are
    // converted. Both ways out after this point have to put the previous module back.
    ZRScriptModuleRef previous = ZRScriptSwapCurrentModule(module);
    Frame* frame;
    if (!AllocateFrame(context, instance, module, handler, &frame)) {
        ZRScriptSwapCurrentModule(previous);
        return false;
    }
    frame->caller = caller;
    frame->depth = caller->depth + 1;
    // Step has already moved next past the invoke instruction, so returning here resumes with the
    // one that follows it.
    frame->returnOffset = context.next;
    frame->resultRegister = resultRegister;
    bool pushed = true;
    if (argumentCount != frame->parameterCount) {
        pushed = WrongNumberOfArguments(context, module, &handler->base);
    } else {
        for (uint32_t i = 0; i < argumentCount && pushed; ++i) {
            if (ZRHandlerTypeInfoGetParameterMode(frame->typeInfo, i) == kZRHandlerTypeFieldModeOut)
                continue;
            // The argument is borrowed from the caller's register and StoreArgument takes its own
            // reference, so the callee can overwrite its parameter without changing the caller's
            // variable.
            ZRValueRef value = nullptr;
            pushed = ReadRegister(context, caller, arguments[i], &value) && StoreArgument(context, frame, i, value);
        }
        // The operand list lives in the context and is overwritten when the callee's first
        // instruction is decoded. Return needs the register numbers much later, so they are
        // copied, but not for calls whose parameters are all plain inputs.
        if (pushed && HasOutParameters(frame->typeInfo, argumentCount)) {
            if (!ZRMemoryAllocateCopy(arguments, argumentCount * sizeof(uint32_t),
                                      reinterpret_cast<void**>(&frame->argumentRegisters))) {
                ZRErrorThrowOutOfMemory();
                pushed = Fail(context);
            }
        }
    }
    ZRScriptSwapCurrentModule(previous);
    if (!pushed) {
        FreeFrame(frame);
        return false;
    }
    context.frame = frame;
    context.next = handler->startAddress;
    return true;
}

// Whether the register is the argument at index and no other argument of the call.
bool IsOnlyArgument(const uint32_t* arguments, uint32_t count, uint32_t index)
{
    // For registers {4, 7, 4}, index 1 gives true and indexes 0 and 2 give false.
    for (uint32_t i = 0; i < count; ++i)
        if (i != index && arguments[i] == arguments[index])
            return false;
    return true;
}

// Calls a foreign handler with the caller's registers. An inout argument's register hands its
// reference to the call, so that a value only the register holds is changed in place rather than
// copied (a loop pushing onto a local list stays linear); the register is written again when the
// call succeeds, and a failed call ends the run, which never reads it again.
bool CallForeign(Context& context, ZRScriptModuleRef module, ZRScriptForeignHandlerDefinition* definition,
                 uint32_t resultRegister, const uint32_t* arguments, uint32_t count)
{
    Frame* frame = context.frame;
    ZRValueRef values[kZRScriptMaxOperands];
    ZRValueRef outValues[kZRScriptMaxOperands];
    bool handed[kZRScriptMaxOperands];
    std::fill_n(outValues, count, nullptr);
    std::fill_n(handed, count, false);
    ZRTypeInfoRef type = ZRScriptModuleGetTypeInfo(module, definition->type);
    uint32_t parameterCount = ZRHandlerTypeInfoGetParameterCount(type);
    // Every input is read before any register is emptied below. An unassigned register therefore
    // ends the call with all registers intact, and out parameters stay null in values without
    // being read.
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = nullptr;
        if (i < parameterCount && ZRHandlerTypeInfoGetParameterMode(type, i) == kZRHandlerTypeFieldModeOut)
            continue;
        if (!ReadRegister(context, frame, arguments[i], &values[i]))
            return false;
    }
    // A register passed twice keeps its reference: the other entry in values borrows the same one,
    // and it must not disappear when the call uses up the first.
    for (uint32_t i = 0; i < count && i < parameterCount; ++i) {
        if (ZRHandlerTypeInfoGetParameterMode(type, i) == kZRHandlerTypeFieldModeInOut &&
            IsOnlyArgument(arguments, count, i)) {
            handed[i] = true;
            frame->registers[arguments[i]] = nullptr;
        }
    }
    ZRValueRef result = nullptr;
    if (!ZRScriptCallForeignHandler(module, definition, values, handed, count, &result, outValues))
        return Fail(context);
    // The result is stored first, then the out values in parameter order. If a register is named
    // both for the result and for an out argument, the out value is what remains.
    bool stored = StoreRegisterAndRelease(context, frame, resultRegister, result);
    for (uint32_t i = 0; i < count && i < parameterCount; ++i) {
        if (outValues[i] == nullptr)
            continue;
        // After the first failed store the remaining out values are released, not stored, since
        // they are owned here and nothing else would let them go.
        if (stored)
            stored = StoreRegisterAndRelease(context, frame, arguments[i], outValues[i]);
        else
            ZRValueRelease(outValues[i]);
    }
    return stored;
}

// The type of a value for choosing among a group (an empty register counts as null).
ZRTypeInfoRef ValueType(ZRValueRef value)
{
    return ZRValueGetTypeInfo(value == nullptr ? kZRNull : value);
}

// Builds two comma-separated lists for the error, the group's handler names and the argument
// types, for example A,B for a group of A and B. If building them fails, the run fails with
// whatever error that raised.
bool NoMatchingHandler(Context& context, ZRScriptModuleRef module, const ZRScriptGroupDefinition* group,
                       const Frame* frame, const uint32_t* arguments, uint32_t count)
{
    ZRAutoRef<ZRStringRef> handlers, types;
    if (!ZRStringCreateMutable(0, handlers.Out()) || !ZRStringCreateMutable(0, types.Out()))
        return Fail(context);
    for (uint32_t i = 0; i < group->handlerCount; ++i) {
        ZRNameRef name = ZRScriptModuleGetDefinitionName(module, group->handlers[i]);
        if ((i > 0 && !ZRStringAppendNativeChars(handlers.Get(), ",", 1)) ||
            !ZRStringAppend(handlers.Get(), ZRNameGetString(name)))
            return Fail(context);
    }
    for (uint32_t i = 0; i < count; ++i) {
        ZRAutoRef<ZRStringRef> description;
        // The registers are read directly because one meant for an out parameter may still be
        // empty, which is legal in a call and must not raise a second error here.
        if (!ZRValueCopyDescription(ValueType(frame->registers[arguments[i]]), description.Out()) ||
            (i > 0 && !ZRStringAppendNativeChars(types.Get(), ",", 1)) ||
            !ZRStringAppend(types.Get(), description.Get()))
            return Fail(context);
    }
    ZRErrorCreateAndThrow(kZRScriptNoMatchingHandlerErrorTypeInfo, "types", types.Get(), "handlers", handlers.Get(),
                          nullptr);
    return Fail(context);
}

// Chooses the member of a group whose parameters fit the arguments best.
bool SelectFromGroup(Context& context, ZRScriptModuleRef module, const ZRScriptGroupDefinition* group,
                     const uint32_t* arguments, uint32_t count, ZRScriptModuleRef* outModule,
                     ZRScriptDefinition** outDefinition)
{
    const Frame* frame = context.frame;
    ZRScriptModuleRef bestModule = nullptr;
    ZRScriptDefinition* best = nullptr;
    // No real score reaches this value, so the first member that fits replaces it.
    uint64_t bestScore = UINT64_MAX;
    bool tied = false;
    for (uint32_t m = 0; m < group->handlerCount; ++m) {
        ZRScriptModuleRef owner;
        ZRScriptDefinition* member;
        ZRScriptResolveDefinition(module, module->record.definitions[group->handlers[m]], &owner, &member);
        // Only handlers are called; an event or a variable of a handler type is no candidate.
        if (member == nullptr ||
            (member->kind != kZRScriptDefinitionKindHandler && member->kind != kZRScriptDefinitionKindForeignHandler))
            continue;
        // The signature comes from the module that owns the member, which may differ from the
        // module that declares the group.
        ZRTypeInfoRef type = ZRScriptDefinitionGetTypeInfo(owner, member);
        if (type == nullptr || !ZRTypeInfoIsHandler(type) || ZRHandlerTypeInfoGetParameterCount(type) != count)
            continue;
        // Counts the arguments that fit by conformance but are not of the exact type, so 0 is a
        // perfect match and lower is better. For three inputs of which one needs conformance, the
        // score is 1. Out parameters add nothing, having no value to compare.
        uint64_t score = 0;
        bool fits = true;
        for (uint32_t i = 0; i < count && fits; ++i) {
            if (ZRHandlerTypeInfoGetParameterMode(type, i) == kZRHandlerTypeFieldModeOut)
                continue;
            ZRValueRef value = nullptr;
            if (!ReadRegister(context, frame, arguments[i], &value))
                return false;
            ZRTypeInfoRef parameter = ZRHandlerTypeInfoGetParameterType(type, i);
            ZRTypeInfoRef own = ZRValueGetTypeInfo(value);
            if (own == parameter)
                continue;
            if (ZRTypeInfoConforms(own, parameter))
                ++score;
            else {
                // An error during the test ends the whole selection; a plain misfit rules out this
                // member and the next is tried.
                if (ZRErrorIsPending())
                    return Fail(context);
                fits = false;
            }
        }
        if (!fits)
            continue;
        // A better member clears an earlier tie. Scores 1, 1, 0 first set tied and then choose the
        // third; scores 0, 1, 1 keep the first, because the later equal pair is not the best.
        if (score < bestScore) {
            bestScore = score;
            best = member;
            bestModule = owner;
            tied = false;
        } else if (score == bestScore) {
            tied = true;
        }
    }
    // Two equally good members count as no match. Choosing the first would make the outcome depend
    // on the order in the group.
    if (best == nullptr || tied)
        return NoMatchingHandler(context, module, group, frame, arguments, count);
    *outModule = bestModule;
    *outDefinition = best;
    return true;
}

// Code in the frame's own module works on the frame's instance, which for a widget is that very
// widget. Definitions owned by another module use that module's shared instance. The result is
// borrowed.
ZRScriptInstanceRef InstanceOf(Context& context, ZRScriptModuleRef owner)
{
    return owner == context.frame->module ? context.frame->instance : owner->sharedInstance;
}

// Operands are the definition, the result register and then the arguments, so 5 operands mean 3
// arguments. A module handler just gets a frame here and runs in later steps; a foreign handler is
// finished, with its result stored, on return.
bool Invoke(Context& context)
{
    Frame* frame = context.frame;
    const uint32_t* operands = context.instruction.operands;
    uint32_t argumentCount = context.instruction.count - 2;
    ZRScriptModuleRef owner;
    ZRScriptDefinition* definition;
    ZRScriptResolveDefinition(frame->module, frame->module->record.definitions[operands[0]], &owner, &definition);
    // A group is narrowed to one member, and owner changes with it. What follows must use the new
    // owner, both for the instance and for looking up types.
    if (definition->kind == kZRScriptDefinitionKindGroup &&
        !SelectFromGroup(context, owner, ZRScriptAs<ZRScriptGroupDefinition>(definition), operands + 2, argumentCount,
                         &owner, &definition))
        return false;
    if (definition->kind == kZRScriptDefinitionKindHandler)
        return PushFrame(context, InstanceOf(context, owner), owner, ZRScriptAs<ZRScriptHandlerDefinition>(definition),
                         operands[1], operands + 2, argumentCount);
    return CallForeign(context, owner, ZRScriptAs<ZRScriptForeignHandlerDefinition>(definition), operands[1],
                       operands + 2, argumentCount);
}

// Calls whatever handler value is in a register, with operands laid out as for Invoke but a
// register in first place. Values made by this runtime are taken apart and called like direct
// calls, which keeps module recursion in this loop; others go through the general handler
// interface.
bool InvokeIndirect(Context& context)
{
    Frame* frame = context.frame;
    const uint32_t* operands = context.instruction.operands;
    uint32_t argumentCount = context.instruction.count - 2;
    ZRValueRef value = nullptr;
    if (!ReadRegister(context, frame, operands[0], &value))
        return false;
    if (ZRValueGetTypeCode(value) != kZRValueTypeCodeHandler) {
        ZRErrorCreateAndThrow(kZRScriptNotAHandlerValueErrorTypeInfo, "value", value, nullptr);
        return Fail(context);
    }
    auto handler = reinterpret_cast<ZRHandlerRef>(value);
    ZRScriptInstanceRef instance;
    ZRScriptDefinition* definition;
    if (ZRScriptInternalHandlerQuery(handler, &instance, &definition)) {
        // The instance comes from the handler value and not from the frame, so a widget's handler
        // called from another module still acts on its own widget.
        if (definition->kind == kZRScriptDefinitionKindHandler)
            return PushFrame(context, instance, instance->module, ZRScriptAs<ZRScriptHandlerDefinition>(definition),
                             operands[1], operands + 2, argumentCount);
        return CallForeign(context, instance->module, ZRScriptAs<ZRScriptForeignHandlerDefinition>(definition),
                           operands[1], operands + 2, argumentCount);
    }

    ZRValueRef arguments[kZRScriptMaxOperands];
    // Each argument gets a reference owned by the array, because the invoked handler may replace
    // entries for out and inout parameters.
    for (uint32_t i = 0; i < argumentCount; ++i) {
        ZRValueRef argument = nullptr;
        if (!ReadRegister(context, frame, operands[2 + i], &argument)) {
            // Gives back the references taken so far: if the third read fails, the first two are
            // released.
            for (uint32_t j = 0; j < i; ++j)
                ZRValueRelease(arguments[j]);
            return false;
        }
        arguments[i] = ZRValueRetain(argument);
    }
    ZRValueRef result = nullptr;
    bool called = ZRHandlerInvoke(handler, arguments, argumentCount, &result);
    ZRTypeInfoRef type = ZRValueGetTypeInfo(value);
    for (uint32_t i = 0; i < argumentCount && called; ++i)
        if (ZRHandlerTypeInfoGetParameterMode(type, i) != kZRHandlerTypeFieldModeIn)
            called = StoreRegister(context, frame, operands[2 + i], arguments[i]);
    if (called)
        called = StoreRegisterAndRelease(context, frame, operands[1], result == nullptr ? ZRValueRetain(kZRNull) : result);
    else
        ZRValueRelease(result);
    // Releases what the array holds now, which for out and inout parameters may be new values.
    // StoreRegister took references of its own, so this is right after success and failure alike.
    for (uint32_t i = 0; i < argumentCount; ++i)
        ZRValueRelease(arguments[i]);
    return called ? true : Fail(context);
}

// Unboxes a foreign value that has a managed form, for the elements of lists and arrays.
bool Unboxed(ZRValueRef value, ZRValueRef* out)
{
    // A foreign value whose type offers no import goes into the collection boxed as it is. In both
    // cases out receives a reference that the caller must release.
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeForeignValue) {
        const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(ZRValueGetTypeInfo(value));
        if (descriptor != nullptr && descriptor->importValue != nullptr)
            return descriptor->importValue(descriptor,
                                           ZRForeignValueGetContentsPtr(reinterpret_cast<ZRForeignValueRef>(value)),
                                           false, out);
    }
    *out = ZRValueRetain(value);
    return true;
}

// Operand 0 is the destination and the rest are element registers; a lone destination makes an
// empty list. The destination is written last, so a list may include the register's previous
// value.
bool AssignList(Context& context)
{
    Frame* frame = context.frame;
    const uint32_t* operands = context.instruction.operands;
    uint32_t count = context.instruction.count - 1;
    ZRValueRef elements[kZRScriptMaxOperands];
    uint32_t made = 0;
    bool ok = true;
    // The break on failure skips the increment, so made counts just the filled elements, and the
    // cleanup below does not release an unset one.
    for (; made < count && ok; ++made) {
        ZRValueRef value = nullptr;
        ok = ReadRegister(context, frame, operands[1 + made], &value) && Unboxed(value, &elements[made]);
        if (!ok)
            break;
    }
    ZRProperListRef list = nullptr;
    if (ok && !ZRProperListCreate(elements, count, &list))
        ok = false;
    for (uint32_t i = 0; i < made; ++i)
        ZRValueRelease(elements[i]);
    if (!ok)
        return Fail(context);
    return StoreRegisterAndRelease(context, frame, operands[0], list);
}

bool AssignArray(Context& context)
{
    Frame* frame = context.frame;
    const uint32_t* operands = context.instruction.operands;
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return Fail(context);
    // Operand 0 is the destination and the others come in key and value pairs: with 5 operands the
    // pairs are 1, 2 and 3, 4.
    for (uint32_t i = 1; i + 1 < context.instruction.count; i += 2) {
        ZRValueRef key = nullptr, value = nullptr;
        if (!ReadRegister(context, frame, operands[i], &key) || !ReadRegister(context, frame, operands[i + 1], &value))
            return false;
        // Keys are not converted. A number used as a key raises an error instead of becoming its
        // text.
        if (ZRValueGetTypeCode(key) != kZRValueTypeCodeString) {
            ZRErrorCreateAndThrow(kZRScriptNotAStringValueErrorTypeInfo, "value", key, nullptr);
            return Fail(context);
        }
        ZRAutoRef<ZRNameRef> name;
        ZRAutoRef<ZRValueRef> unboxed;
        if (!ZRNameCreate(reinterpret_cast<ZRStringRef>(key), name.Out()) || !Unboxed(value, unboxed.Out()) ||
            !ZRArrayStoreValue(array.Get(), false, name.Get(), unboxed.Get()))
            return Fail(context);
    }
    // The array is built mutable and stored as an immutable copy. Success uses up the builder's
    // reference, so Take keeps the automatic release from giving it back twice; on failure it is
    // still held and is released on the way out.
    ZRArrayRef frozen;
    if (!ZRArrayCopyAndRelease(array.Get(), &frozen))
        return Fail(context);
    (void)array.Take();
    return StoreRegisterAndRelease(context, frame, operands[0], frozen);
}

// Reads a definition into the register in operand 0. Constants and variables give their value, and
// anything callable gives a handler value, so one instruction serves all kinds of name.
bool Fetch(Context& context)
{
    Frame* frame = context.frame;
    const uint32_t* operands = context.instruction.operands;
    ZRScriptModuleRef owner;
    ZRScriptDefinition* definition;
    ZRScriptResolveDefinition(frame->module, frame->module->record.definitions[operands[1]], &owner, &definition);
    ZRScriptInstanceRef instance = InstanceOf(context, owner);
    switch (definition->kind) {
    // The constant's index refers to the value table of the module that owns it, not to that of
    // the running module.
    case kZRScriptDefinitionKindConstant:
        return StoreRegister(context, frame, operands[0],
                             owner->record.values[ZRScriptAs<ZRScriptConstantDefinition>(definition)->value]);
    case kZRScriptDefinitionKindVariable: {
        ZRValueRef value = instance->variables[ZRScriptAs<ZRScriptVariableDefinition>(definition)->slot];
        if (value == nullptr) {
            ZRErrorCreateAndThrow(kZRScriptVariableUsedBeforeAssignedErrorTypeInfo, "module", owner->record.name,
                                  "variable", ZRScriptModuleGetDefinitionNameOf(owner, definition), nullptr);
            return Fail(context);
        }
        return StoreRegister(context, frame, operands[0], value);
    }
    // A foreign handler is bound at this point, and one that cannot be bound reads as null, which
    // lets module code test for it before calling. A bound one falls through and becomes a handler
    // value like any other.
    case kZRScriptDefinitionKindForeignHandler: {
        bool bound;
        if (!ZRScriptBindForeignHandler(owner, ZRScriptAs<ZRScriptForeignHandlerDefinition>(definition), &bound))
            return Fail(context);
        if (!bound)
            return StoreRegister(context, frame, operands[0], kZRNull);
        [[fallthrough]];
    }
    default: {
        ZRHandlerRef handler;
        // The new or cached value arrives with a reference for this function, which the store
        // below uses up.
        if (!ZRScriptEvaluateHandlerOfInstance(instance, definition, &handler))
            return Fail(context);
        return StoreRegisterAndRelease(context, frame, operands[0], handler);
    }
    }
}

bool Store(Context& context)
{
    Frame* frame = context.frame;
    const uint32_t* operands = context.instruction.operands;
    ZRValueRef value = nullptr;
    if (!ReadRegister(context, frame, operands[0], &value))
        return false;
    ZRScriptModuleRef owner;
    ZRScriptDefinition* definition;
    ZRScriptResolveDefinition(frame->module, frame->module->record.definitions[operands[1]], &owner, &definition);
    auto* variable = ZRScriptAs<ZRScriptVariableDefinition>(definition);
    ZRTypeInfoRef type = ZRScriptModuleGetTypeInfo(owner, variable->type);
    ZRValueRef converted;
    // Conversion uses the variable's type as its owner declares it, and it happens before the slot
    // is touched, so a value that does not fit leaves the variable unchanged.
    if (!ZRScriptConvertValue(value, type, &converted)) {
        if (!ZRErrorIsPending())
            ZRErrorCreateAndThrow(kZRScriptVariableValueTypeErrorTypeInfo, "module", owner->record.name, "variable",
                                  ZRScriptModuleGetDefinitionNameOf(owner, definition), "type", type, "value", value,
                                  nullptr);
        return Fail(context);
    }
    ZRValueRef* slot = &InstanceOf(context, owner)->variables[variable->slot];
    ZRValueRelease(*slot);
    *slot = converted;
    return true;
}

// Returns the listed registers to their starting state: the type's default, or unassigned when the
// type has none or the register is untyped. A later read of an unassigned one raises an error
// rather than seeing the value from before.
bool Reset(Context& context)
{
    Frame* frame = context.frame;
    for (uint32_t i = 0; i < context.instruction.count; ++i) {
        uint32_t index = context.instruction.operands[i];
        ZRTypeInfoRef type = RegisterType(frame, index);
        ZRValueRef value = type != nullptr ? ZRTypeInfoGetDefault(type) : nullptr;
        ZRValueRelease(frame->registers[index]);
        frame->registers[index] = value != nullptr ? ZRValueRetain(value) : nullptr;
    }
    return true;
}

bool Return(Context& context)
{
    Frame* frame = context.frame;
    // A return without an operand yields null, which is still checked against the declared return
    // type below.
    ZRValueRef value = kZRNull;
    if (context.instruction.count == 1 && !ReadRegister(context, frame, context.instruction.operands[0], &value))
        return false;
    // Out and inout parameters must hold a value before anything is handed back, so a handler that
    // forgot one fails while its own frame is still current and the error points into it.
    for (uint32_t i = 0; i < frame->parameterCount; ++i)
        if (ZRHandlerTypeInfoGetParameterMode(frame->typeInfo, i) != kZRHandlerTypeFieldModeIn &&
            frame->registers[i] == nullptr)
            return VariableUsedBeforeAssigned(context, frame, i);
    ZRTypeInfoRef returnType = ZRHandlerTypeInfoGetReturnType(frame->typeInfo);
    ZRValueRef converted;
    if (!ZRScriptConvertValue(value, returnType, &converted)) {
        if (!ZRErrorIsPending())
            ZRErrorCreateAndThrow(kZRScriptReturnValueTypeErrorTypeInfo, "module", ModuleName(frame), "handler",
                                  HandlerName(frame), "type", returnType, "value", value, nullptr);
        return Fail(context);
    }

    Frame* caller = frame->caller;
    // The frame is taken off before the stores below, so that an error there is placed in the
    // caller. It stays allocated until the end because value and the out parameters are borrowed
    // from its registers.
    context.frame = caller;
    bool ok = true;
    if (caller == nullptr) {
        // The outside caller gets the checked value itself, and the out and inout parameters.
        ZRValueRelease(converted);
        if (context.outsideResult != nullptr)
            *context.outsideResult = ZRValueRetain(value);
        for (uint32_t i = 0; i < frame->parameterCount; ++i) {
            if (ZRHandlerTypeInfoGetParameterMode(frame->typeInfo, i) == kZRHandlerTypeFieldModeIn)
                continue;
            // The outside array owns its entries, so the old one is released and the new one
            // retained. Entries for plain inputs are left as they came.
            ZRValueRelease(context.outsideArguments[i]);
            context.outsideArguments[i] = ZRValueRetain(frame->registers[i]);
        }
    } else {
        // The result goes in before the out parameters, the same order as in CallForeign, so a
        // register named for both ends up with the out value whichever kind of handler was called.
        ok = StoreRegisterAndRelease(context, caller, frame->resultRegister, converted);
        for (uint32_t i = 0; i < frame->parameterCount && ok; ++i)
            if (ZRHandlerTypeInfoGetParameterMode(frame->typeInfo, i) != kZRHandlerTypeFieldModeIn)
                ok = StoreRegister(context, caller, frame->argumentRegisters[i], frame->registers[i]);
        // Set even when a store failed, because Unwind starts from this offset and needs the
        // caller's address to find the line of the call.
        context.next = frame->returnOffset;
    }
    if (!ok) {
        // The error belongs to the caller's store; the callee has finished.
        FreeFrame(frame);
        return false;
    }
    FreeFrame(frame);
    return true;
}

// Executes exactly one instruction. The return value repeats what the error flag says; the loop in
// ZRScriptExecuteHandler looks at the flag and at whether a frame is left.
bool Step(Context& context)
{
    Frame* frame = context.frame;
    const ZRScriptModuleRecord& record = frame->module->record;
    context.current = context.next;
    // Decoding is bounded by the handler's finish address, so a jump or an instruction that runs
    // past the handler's code is reported as malformed and not executed.
    if (!ZRScriptDecodeInstruction(record.bytecode, context.current, frame->handler->finishAddress,
                                   &context.instruction)) [[unlikely]] {
        ZRErrorThrowGenericWithMessage(ZRSTR("%{name} is not valid - malformed bytecode"), "name", record.name,
                                       nullptr);
        return Fail(context);
    }
    // Set before dispatch, so that jumps, calls and returns can overwrite it; the other
    // instructions simply go on to the one that follows.
    context.next = context.instruction.next;
    const uint32_t* operands = context.instruction.operands;
    switch (context.instruction.opcode) {
    case kZRScriptBytecodeOpJump:
        // Displacements count from the start of the jump itself: at 40, a displacement of -12 goes
        // to 28. The sum is signed and 64 bits wide, so going backwards does not wrap on the way.
        context.next = uint32_t(int64_t(context.current) + ZRScriptJumpDisplacement(operands[0]));
        return true;
    case kZRScriptBytecodeOpJumpIfFalse:
    case kZRScriptBytecodeOpJumpIfTrue: {
        bool condition;
        if (!ReadCondition(context, frame, operands[0], &condition))
            return false;
        // One test covers both opcodes. For the jump on false the right side is false, so it jumps
        // when the condition is false; for the jump on true both sides must be true.
        if (condition == (context.instruction.opcode == kZRScriptBytecodeOpJumpIfTrue))
            context.next = uint32_t(int64_t(context.current) + ZRScriptJumpDisplacement(operands[1]));
        return true;
    }
    case kZRScriptBytecodeOpAssignConstant:
        return StoreRegister(context, frame, operands[0], record.values[operands[1]]);
    case kZRScriptBytecodeOpAssign: {
        ZRValueRef value = nullptr;
        return ReadRegister(context, frame, operands[1], &value) && StoreRegister(context, frame, operands[0], value);
    }
    case kZRScriptBytecodeOpReturn:
        return Return(context);
    case kZRScriptBytecodeOpInvoke:
        return Invoke(context);
    case kZRScriptBytecodeOpInvokeIndirect:
        return InvokeIndirect(context);
    case kZRScriptBytecodeOpFetch:
        return Fetch(context);
    case kZRScriptBytecodeOpStore:
        return Store(context);
    case kZRScriptBytecodeOpAssignList:
        return AssignList(context);
    case kZRScriptBytecodeOpAssignArray:
        return AssignArray(context);
    // Whatever else the decoder accepts is treated as a reset of its register operands.
    default:
        return Reset(context);
    }
}

// Adds one position per frame to the pending error, innermost first, and frees the frames.
void Unwind(Context& context)
{
    ZRErrorRef error;
    // Catching takes the error out of its pending place, so releasing registers and instances
    // below happens with none pending. It is thrown again once the frames are gone.
    if (!ZRErrorCatch(&error)) {
        // The flag can be set without an error object. A generic error then stands in, so the
        // caller of the run still learns of the failure; if even that cannot be made, the frames
        // are freed and no positions are added.
        if (!ZRErrorCreateS(&error, kZRGenericErrorTypeInfo, "reason", ZRSTR("error propagated without error object"),
                            nullptr)) {
            while (context.frame != nullptr)
                FreeFrame(std::exchange(context.frame, context.frame->caller));
            return;
        }
    }
    // This address lies just after the failing instruction, which suits the strict comparison
    // below. With positions at 0, 10 and 20 and a call from 10 to 16, the search with 16 passes 0
    // and 10 and stops at 20, giving the line for 10. The table has to be in ascending address
    // order.
    uint32_t offset = context.next;
    while (context.frame != nullptr) {
        Frame* frame = context.frame;
        const ZRScriptModuleRecord& record = frame->module->record;
        if (record.positionCount > 0) {
            const ZRScriptPosition* position = &record.positions[0];
            for (uint32_t i = 0; i < record.positionCount && record.positions[i].address < offset; ++i)
                position = &record.positions[i];
            ZRErrorUnwind(error, record.sourceFiles[position->file], position->line, 1);
        }
        // For the next frame out, the matching address is the one after its call. The entry
        // frame's UINT32_MAX is not looked up, since no frame follows it.
        offset = frame->returnOffset;
        context.frame = frame->caller;
        FreeFrame(frame);
    }
    // Makes the finished error pending again for whoever started the run, then gives back the
    // reference held here.
    ZRErrorThrow(error);
    ZRValueRelease(error);
}

}  // namespace

bool ZRScriptExecuteHandler(ZRScriptInstanceRef instance, ZRScriptDefinition* handler, ZRValueRef* arguments,
                            uint32_t count, ZRValueRef* outResult)
{
    // Tested before anything is retained or swapped, so refusing the run leaves nothing to undo.
    if (runsUnderway >= kZRScriptMaxNestedRuns)
        return ThrowRecursionLimit();
    // Held for the whole run: the widget's after callback reads it once the frames are gone.
    ZRScriptRetainInstance(instance);
    ZRScriptModuleRef module = instance->module;
    // Decided once for the run, so the after callback is not called for a run whose before
    // callback was not, even if the callbacks change in between.
    bool widget = module->record.moduleKind == kZRScriptModuleKindWidget && widgetBefore != nullptr;
    void* answer = widget ? widgetBefore(instance, instance->host, arguments, count) : nullptr;
    // From here until the swap back, the handler's module is the current one. Nested runs put back
    // what they found, so it is in place again when they return.
    ZRScriptModuleRef previous = ZRScriptSwapCurrentModule(module);

    Context context;
    context.outsideArguments = arguments;
    context.outsideCount = count;
    context.outsideResult = outResult;
    ++runsUnderway;
    // A failed entry frame has set the error flag already and goes straight to the cleanup, which
    // the two outcomes share. The result of Step is not needed, as the loop condition reads the
    // flag.
    if (PushEntryFrame(context, instance, ZRScriptAs<ZRScriptHandlerDefinition>(handler)))
        while (!context.error && context.frame != nullptr)
            Step(context);
    --runsUnderway;

    // Called after failed runs as well, and while the module is still current, so that every
    // before callback of a run is matched when an after callback is set.
    if (widget && widgetAfter != nullptr)
        widgetAfter(instance, instance->host, answer);
    ZRScriptSwapCurrentModule(previous);
    // Let go before unwinding: a frame left may hold the last reference, and frees it while the
    // unwinding holds the error aside.
    ZRScriptReleaseInstance(instance);
    if (context.error) {
        Unwind(context);
        return false;
    }
    return true;
}

// Replaces both callbacks for all widget modules. Without a before callback neither is called; the
// after callback receives the pointer that the before callback returned for the same run.
void ZRScriptSetWidgetCallbacks(ZRScriptWidgetBeforeCallback before, ZRScriptWidgetAfterCallback after)
{
    widgetBefore = before;
    widgetAfter = after;
}

// Gives out a new reference and leaves the value's own with the caller. False without a pending
// error means that the value does not fit, and callers then raise an error naming the place; false
// with one pending means that the conversion itself failed, and callers keep that error. A null
// type accepts anything.
bool ZRScriptConvertValue(ZRValueRef value, ZRTypeInfoRef type, ZRValueRef* out)
{
    ZRTypeInfoRef own = ZRValueGetTypeInfo(value);
    if (type == nullptr || own == type) {
        *out = ZRValueRetain(value);
        return true;
    }
    // Both types are resolved first, so that named and optional types are compared by what they
    // stand for. Values that do not conform are refused before any boxing is tried.
    ZRResolvedTypeInfo target, source;
    if (!ZRTypeInfoResolve(type, &target) || !ZRTypeInfoResolve(own, &source))
        return false;
    if (!ZRResolvedTypeInfoConforms(source, target))
        return false;
    bool targetForeign = ZRTypeInfoIsForeign(target.type);
    bool sourceForeign = ZRTypeInfoIsForeign(source.type);
    // Two names for one foreign type share a descriptor, so the boxed value can be passed on
    // without being unpacked and boxed again.
    if (targetForeign && sourceForeign &&
        ZRForeignTypeInfoGetDescriptor(target.type) == ZRForeignTypeInfoGetDescriptor(source.type)) {
        *out = ZRValueRetain(value);
        return true;
    }
    // Between two managed types conformance is enough, and the value is shared as it is.
    if (!targetForeign && !sourceForeign) {
        *out = ZRValueRetain(value);
        return true;
    }
    if (targetForeign && !sourceForeign) {
        // Null stays null for an optional foreign type. For one that is not optional it goes on to
        // the export, like any other value.
        if (value == kZRNull && target.isOptional) {
            *out = ZRValueRetain(kZRNull);
            return true;
        }
        ZRForeignValueRef boxed;
        if (!ZRForeignValueExport(target.type, value, &boxed))
            return false;
        *out = boxed;
        return true;
    }
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(source.type);
    // A foreign type without an import function has no managed form. No error is raised here, so
    // the caller reports a type mismatch for its own variable, argument or result.
    if (descriptor->importValue == nullptr)
        return false;
    return descriptor->importValue(descriptor, ZRForeignValueGetContentsPtr(reinterpret_cast<ZRForeignValueRef>(value)),
                                   false, out);
}
