// The message path's last stop: public handlers of library extensions called as script handlers.
// The handler table maps each public handler name to the most recently registered extension that
// has it, and is rebuilt only when the registry changed. Script parameters are converted to the
// handler's parameter types on the way in; out and inout values come back in script form into the
// variables that were passed.
#include <vector>

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "extension_private.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "modules/script_instance.h"
#include "syntax/interpreter.h"
#include "widgets/extension.h"
#include "widgets/module_values.h"

namespace {

// Runs a message that nothing else handled as a public handler of a library extension. The entry
// point finds the extension in a global name table, which it first rebuilds when the table is
// missing or marked dirty. The call then keeps a fixed order: hold the module and instance, read
// the signature, evaluate and convert the parameters, run the handler, write out values back, set
// the result. A failed rebuild or lookup only reports not handled, while trouble with parameters
// or the handler itself ends as an error in the execution context.
constexpr ZRScriptErrorCode kErrorTooFewParameters = 885;
constexpr ZRScriptErrorCode kErrorTooManyParameters = 886;
constexpr ZRScriptErrorCode kErrorParameterNotConvertible = 899;

bool AddHandlersOf(ZRExtension* entry)
{
    ZRAutoRef<ZRProperListRef> names;
    if (!ZRScriptListHandlersOfModule(entry->module, names.Out()))
        return !ZRErrorIsPending();  // a module without public handlers adds none
    for (uint32_t i = 0; i < ZRProperListGetLength(names.Get()); ++i) {
        ZRValueRef element = ZRProperListFetchElementAtIndex(names.Get(), i);
        ZRAutoRef<ZRNameRef> name;
        // The list may hold names or plain strings; either way the auto ref ends up owning one
        // reference to a name.
        if (ZRValueGetTypeCode(element) == kZRValueTypeCodeName)
            name.Reset(ZRRetain(reinterpret_cast<ZRNameRef>(element)));
        else if (!ZRNameCreate(reinterpret_cast<ZRStringRef>(element), name.Out()))
            return false;
        // The registry is walked from its newest entry, so a name already present belongs to a
        // later registration and stays. If A and then B register with a handler "foo", B is walked
        // first and takes "foo", and A's is skipped.
        ZRValueRef existing;
        if (ZRArrayFetchValue(ZRextensionhandlers, false, name.Get(), &existing))
            continue;
        ZRAutoRef<ZRForeignValueRef> pointer;
        // The foreign value's contents are the pointer itself, hence the address of a local; the
        // lookup reads them back as a ZRExtension**. The table keeps no reference to the record,
        // so it must be marked dirty whenever a record goes away.
        void* contents = entry;
        if (!ZRForeignValueCreate(kZRPointerTypeInfo, &contents, pointer.Out()) ||
            !ZRArrayStoreValue(ZRextensionhandlers, false, name.Get(), pointer.Get()))
            return false;
    }
    return true;
}

bool RebuildTable()
{
    if (ZRextensionhandlers != nullptr)
        ZRValueRelease(ZRextensionhandlers);
    ZRextensionhandlers = nullptr;
    if (!ZRArrayCreateMutable(&ZRextensionhandlers))
        return false;
    for (ZRExtension* entry = ZRextensions; entry != nullptr; entry = entry->next) {
        // An entry without a shared instance has nothing to run handlers on and stays out of the
        // table. A failure drops the half-built table, and the null left behind makes the next
        // lookup build it again.
        if (entry->instance != nullptr && !AddHandlersOf(entry)) {
            ZRValueRelease(ZRextensionhandlers);
            ZRextensionhandlers = nullptr;
            return false;
        }
    }
    ZRextensionhandlersdirty = false;
    return true;
}

// The arguments of one call, each holding one reference, released however the call ends.
struct Arguments {
    std::vector<ZRValueRef> values;
    ~Arguments()
    {
        for (ZRValueRef value : values)
            ZRValueRelease(value);
    }
};

// The module and instance of a running call, held until it returns: a script that the handler
// reaches meanwhile cannot unload the extension from under it (it answers "module in use").
struct Holding {
    explicit Holding(const ZRExtension* entry)
        : module(ZRScriptRetainModule(entry->module)),
          instance(ZRScriptRetainInstance(entry->instance))
    {
    }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;
    ~Holding()
    {
        ZRScriptReleaseInstance(instance);
        ZRScriptReleaseModule(module);
    }
    ZRScriptModuleRef module;
    ZRScriptInstanceRef instance;
};

ZRExecStatus Failed(ZRExecContext& ctxt)
{
    // A context already in one of these three states keeps the outcome it has; in any other state
    // the pending module error is moved into it. The reset then clears whatever is still pending.
    ZRExecStatus status = ctxt.GetStatus();
    if (status != kZRExecStatusError && status != kZRExecStatusNotHandled && status != kZRExecStatusNoHandler)
        ZRExtensionCatchErrorIntoContext(ctxt);
    ZRErrorReset();
    return kZRExecStatusError;
}

ZRExecStatus Raise(ZRExecContext& ctxt, ZRScriptErrorCode code)
{
    ctxt.ThrowError(code);
    return kZRExecStatusError;
}

bool IsOut(ZRHandlerTypeFieldMode mode)
{
    return mode == kZRHandlerTypeFieldModeOut || mode == kZRHandlerTypeFieldModeInOut;
}

ZRExecStatus Call(ZRExecContext& ctxt, const ZRExtension* entry, ZRNameRef message, ZRParameter* parameters)
{
    const Holding held(entry);
    ZRTypeInfoRef signature;
    if (!ZRScriptQueryHandlerSignatureOfModule(held.module, message, &signature))
        return kZRExecStatusNotHandled;
    uint32_t count = ZRHandlerTypeInfoGetParameterCount(signature);
    Arguments arguments;
    arguments.values.reserve(count);
    ZRParameter* parameter = parameters;
    // Parameters are taken in step with the signature. With two declared, one passed leaves
    // parameter null at i = 1 and raises 885; three passed leave the third over after the loop and
    // raise 886, by which time the first two were evaluated and converted.
    for (uint32_t i = 0; i < count; ++i, parameter = parameter->m_next) {
        if (parameter == nullptr)
            return Raise(ctxt, kErrorTooFewParameters);
        // The expression passed for an out parameter is not evaluated; null holds its place so
        // that indexes match the signature.
        if (ZRHandlerTypeInfoGetParameterMode(signature, i) == kZRHandlerTypeFieldModeOut) {
            arguments.values.push_back(ZRValueRetain(kZRNull));
            continue;
        }
        ZRValueRef value;
        if (!parameter->Eval(ctxt, &value))
            return Failed(ctxt);
        // Stored before converting, so that Arguments owns the reference on every way out; a
        // successful conversion replaces it in place.
        arguments.values.push_back(value);
        bool convertible;
        if (!ZRExecContextTryConvertToModuleType(ctxt, ZRHandlerTypeInfoGetParameterType(signature, i),
                                                 &arguments.values.back(), &convertible) ||
            !convertible) {
            ZRErrorReset();
            return Raise(ctxt, kErrorParameterNotConvertible);
        }
    }
    if (parameter != nullptr)
        return Raise(ctxt, kErrorTooManyParameters);

    ZRAutoRef<ZRValueRef> result;
    if (!ZRScriptCallHandlerOfInstance(held.instance, message, arguments.values.data(), count, result.Out()))
        return Failed(ctxt);
    // The first loop proved that there are exactly count parameters, so this walk needs no null
    // check.
    parameter = parameters;
    for (uint32_t i = 0; i < count; ++i, parameter = parameter->m_next) {
        if (!IsOut(ZRHandlerTypeInfoGetParameterMode(signature, i)))
            continue;
        if (parameter->m_container == nullptr) {
            parameter->SetValue(arguments.values[i]);
            continue;
        }
        // Conversion releases the reference it replaces, so it works on one of its own and leaves
        // the one in Arguments to be released there.
        ZRValueRef value = ZRValueRetain(arguments.values[i]);
        bool put =
            ZRExtensionConvertToScriptValue(ctxt, &value) && parameter->m_container->Set(ctxt, value, kZRPutInto);
        ZRValueRelease(value);
        if (!put)
            return Failed(ctxt);
    }
    ZRValueRef answer = result ? result.Take() : ZRValueRetain(kZRNull);
    if (!ZRExtensionConvertToScriptValue(ctxt, &answer)) {
        ZRValueRelease(answer);
        return Failed(ctxt);
    }
    ZRExecContextSetResult(&ctxt, answer);
    ZRValueRelease(answer);
    return kZRExecStatusNormal;
}

}  // namespace

ZRExecStatus ZREngineCallExtensionHandler(ZRNameRef message, ZRParameter* parameters)
{
    if (ZRextensions == nullptr)
        return kZRExecStatusNotHandled;
    if ((ZRextensionhandlersdirty || ZRextensionhandlers == nullptr) && !RebuildTable()) {
        ZRErrorReset();
        return kZRExecStatusNotHandled;
    }
    ZRValueRef found;
    if (!ZRArrayFetchValue(ZRextensionhandlers, false, message, &found))
        return kZRExecStatusNotHandled;
    auto* entry = *static_cast<ZRExtension**>(ZRForeignValueGetContentsPtr(reinterpret_cast<ZRForeignValueRef>(found)));
    if (ZRactivecontext != nullptr)
        return Call(*ZRactivecontext, entry, message, parameters);
    ZRExecContext context(nullptr, nullptr, nullptr);
    return Call(context, entry, message, parameters);
}
