// The newer external interface: a description record from the library, and one table of engine
// operations over variables, objects, the running context and the run loop.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "externals_values.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "library/object_resolvers.h"
#include "controls/control.h"
#include "exec/message_path.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/object.h"
#include "objects/object_target.h"
#include "objects/stack.h"
#include "runtime/notification.h"
#include "runtime/pixel_scale.h"
#include "runtime/ui_context.h"
#include "storage/value_utilities.h"
#include "syntax/keyword_table.h"
#include "syntax/property_code.h"
#include "syntax/script_point.h"
#include "system/externals.h"

// The object handles the library holds.
struct ZRExternalObject {
    // Dispatch, property access and redraw call Get() on each use and answer
    // kZRExternalErrorObjectGone when it gives null, so a record may outlive its object.
    ZRObjectHandle handle;
    // Counts the library's references to this record, not to the object. It starts at 1 for the
    // reference NewHandle gives out, and ObjectRelease deletes the record at 0.
    uint32_t refCount = 1;
};

namespace {

// Thrown by ExternalV1::Handle when the library's function returns false, with the text of the
// result variable as the hint.
constexpr ZRScriptErrorCode kErrorHandlerFailed = 634;
// Thrown by ExternalV1::Handle, with the library's name, for a call made while m_initialized is
// still false.
constexpr ZRScriptErrorCode kErrorNotInitialized = 811;

// The "it" of the handler call in progress, and "the result" made on first use.
ZRExternalVariable* s_it = nullptr;
// One variable shared by all who ask for it. VariableRelease leaves it alone, and
// ZRExternalV1ReleaseResultVariable is what deletes it.
ZRExternalVariable* s_result = nullptr;

// The library holds variables as opaque references. The cast checks nothing, so each operation
// tests for null before it uses the result.
ZRExternalVariable* Var(ZRExternalVariableRef variable)
{
    return reinterpret_cast<ZRExternalVariable*>(variable);
}
// A null pointer stays null, which query 4 relies on when the call in progress has no "it".
ZRExternalVariableRef Ref(ZRExternalVariable* variable)
{
    return reinterpret_cast<ZRExternalVariableRef>(variable);
}

// Makes a fresh record with one reference that the library must give back through ObjectRelease.
// Asking twice for the same object gives two records, so equal objects need not have equal
// references. *out is written on success only.
ZRExternalError NewHandle(ZRObject* object, ZRExternalObjectRef* out)
{
    if (object == nullptr)
        return kZRExternalErrorFailed;
    auto* handle = new (std::nothrow) ZRExternalObject{ZRObjectHandle(object)};
    // Deleting a null pointer does nothing, so a failed allocation and a handle that did not take
    // share this path.
    if (handle == nullptr || !handle->handle.IsValid()) {
        delete handle;
        return kZRExternalErrorFailed;
    }
    *out = handle;
    return kZRExternalErrorNone;
}

// --- Variables.

ZRExternalError VariableCreate(ZRExternalVariableRef* out)
{
    if (out == nullptr)
        return kZRExternalErrorNoVariable;
    ZRExternalVariable* variable = ZRExternalVariableCreateTemporary(nullptr);
    if (variable == nullptr)
        return kZRExternalErrorFailed;
    *out = Ref(variable);
    return kZRExternalErrorNone;
}

// Each retain has to be paired with a VariableRelease. On a variable of the running call it lifts
// the count above 1, and that extra reference is the library's own to drop.
ZRExternalError VariableRetain(ZRExternalVariableRef variable)
{
    if (variable == nullptr)
        return kZRExternalErrorNoVariable;
    ++Var(variable)->m_refCount;
    return kZRExternalErrorNone;
}

// Dropping the last reference deletes the variable, with two exceptions below that answer success
// and change nothing. For an engine-owned argument with count 1, a retain makes it 2, one release
// brings it back to 1, and a further release is ignored.
ZRExternalError VariableRelease(ZRExternalVariableRef variable)
{
    if (variable == nullptr)
        return kZRExternalErrorNoVariable;
    ZRExternalVariable* self = Var(variable);
    // The engine's own reference to a call's variable is not the library's to drop.
    if (self->m_engineOwned && self->m_refCount <= 1)
        return kZRExternalErrorNone;
    // Query 3 hands out this same pointer each time without counting a reference, so a release
    // here must not count it down either.
    if (self == s_result)
        return kZRExternalErrorNone;
    if (--self->m_refCount == 0)
        delete self;
    return kZRExternalErrorNone;
}

// The query decides how much is written through result: one byte for 1, 2, 5, 6 and 7, and a
// uint32_t for 3 and 4. The caller's storage must fit, as only a null pointer is caught.
ZRExternalError VariableQuery(ZRExternalVariableRef variable, uint32_t query, void* result)
{
    if (variable == nullptr)
        return kZRExternalErrorNoVariable;
    if (result == nullptr)
        return kZRExternalErrorNoValue;
    ZRExternalVariable* self = Var(variable);
    ZRValueRef value = self->GetValueRef();
    // A missing value is treated as the null type, so the type code is not asked of a null
    // pointer, and query 3 then answers 1.
    ZRValueTypeCode code = value != nullptr ? ZRValueGetTypeCode(value) : kZRValueTypeCodeNull;
    bool isArray = code == kZRValueTypeCodeArray;
    switch (query) {
    case 1:
        *static_cast<uint8_t*>(result) = self->IsTemporary();
        break;
    case 2:
        *static_cast<uint8_t*>(result) = self->IsTransient();
        break;
    case 3: {
        // Stays 0 for a value of a type not named below. Numbers give 2, arrays 4, and null,
        // booleans, names, strings and data all give 1.
        uint32_t kind = 0;
        switch (code) {
        case kZRValueTypeCodeNumber:
            kind = 2;
            break;
        case kZRValueTypeCodeArray:
            kind = 4;
            break;
        case kZRValueTypeCodeNull:
        case kZRValueTypeCodeBoolean:
        case kZRValueTypeCodeName:
        case kZRValueTypeCodeString:
        case kZRValueTypeCodeData:
            kind = 1;
            break;
        default:
            break;
        }
        *static_cast<uint32_t*>(result) = kind;
        break;
    }
    // The count is reported for temporaries only. Any other variable answers 0, even while
    // references to it are held.
    case 4:
        *static_cast<uint32_t*>(result) = self->IsTemporary() ? self->m_refCount : 0;
        break;
    // An empty value counts as an array here, in keeping with VariableCountKeys, which gives it 0
    // keys, and VariableLookupKey, which can turn it into one.
    case 5:
        *static_cast<uint8_t*>(result) = isArray || ZRValueIsEmpty(value);
        break;
    // isArray is tested first because the cast to ZRArrayRef holds only for a value with the array
    // type code.
    case 6:
        *static_cast<uint8_t*>(result) =
            ZRValueIsEmpty(value) || (isArray && ZRArrayIsSequence(static_cast<ZRArrayRef>(value)));
        break;
    case 7:
        *static_cast<uint8_t*>(result) = ZRValueIsEmpty(value);
        break;
    default:
        return kZRExternalErrorUnknownVariableQuery;
    }
    return kZRExternalErrorNone;
}

ZRExternalError VariableClear(ZRExternalVariableRef variable)
{
    if (variable == nullptr)
        return kZRExternalErrorNoVariable;
    // Clearing stores the empty string, not a null value, so a later read still finds a value.
    if (!Var(variable)->SetValueRef(kZREmptyString)) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    return kZRExternalErrorNone;
}

ZRExternalError VariableExchange(ZRExternalVariableRef left, ZRExternalVariableRef right)
{
    if (left == nullptr || right == nullptr)
        return kZRExternalErrorNoVariable;
    // Both values are retained before either store. Storing into left may drop the value it held,
    // and that value is still needed for right.
    ZRAutoRef<ZRValueRef> a(ZRRetain(Var(left)->GetValueRef())), b(ZRRetain(Var(right)->GetValueRef()));
    if (!Var(left)->SetValueRef(b.Get()) || !Var(right)->SetValueRef(a.Get())) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    return kZRExternalErrorNone;
}

// The native value is converted before the variable is touched, so an unsupported type or a bad
// value returns its error and leaves the old contents in place.
ZRExternalError VariableStore(ZRExternalVariableRef variable, uint32_t type, void* value)
{
    if (variable == nullptr)
        return kZRExternalErrorNoVariable;
    if (value == nullptr)
        return kZRExternalErrorNoValue;
    ZRAutoRef<ZRValueRef> stored;
    ZRExternalError error = ZRExternalValueFromNative(type, value, stored.Out());
    if (error != kZRExternalErrorNone)
        return error;
    if (!Var(variable)->SetValueRef(stored.Get())) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    return kZRExternalErrorNone;
}

// The type word decides what is written through value, so the caller must pass storage that suits
// it. The conversion's own error code is returned unchanged.
ZRExternalError VariableFetch(ZRExternalVariableRef variable, uint32_t type, void* value)
{
    if (variable == nullptr)
        return kZRExternalErrorNoVariable;
    if (value == nullptr)
        return kZRExternalErrorNoValue;
    return ZRExternalValueToNative(Var(variable)->GetValueRef(), type, value, Var(variable));
}

// Joins text to text: the variable's present value is read as a string, so a variable that reads
// as "ab" with "cd" appended ends up holding the string "abcd", whatever type it had before.
ZRExternalError VariableAppend(ZRExternalVariableRef variable, uint32_t type, void* value)
{
    if (variable == nullptr)
        return kZRExternalErrorNoVariable;
    if (value == nullptr)
        return kZRExternalErrorNoValue;
    ZRAutoRef<ZRStringRef> added, current, joined;
    ZRExternalError error = ZRExternalAppendText(type, value, added.Out());
    // The present value is read only once the addition has converted, so the first error is the
    // one returned, and the variable is unchanged in either case.
    if (error == kZRExternalErrorNone)
        error = ZRExternalValueToText(Var(variable)->GetValueRef(), type, current.Out());
    if (error != kZRExternalErrorNone)
        return error;
    if (!ZRStringCreateWithStrings(joined.Out(), current.Get(), added.Get()) ||
        !Var(variable)->SetValueRef(joined.Get())) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    return kZRExternalErrorNone;
}

// The slot in the table has to hold a callable function, so this one answers "not implemented"
// without looking at its arguments.
ZRExternalError VariablePrepend(ZRExternalVariableRef, uint32_t, void*)
{
    return kZRExternalErrorNotImplemented;
}

// Fills its slot in the same way as VariablePrepend.
ZRExternalError VariableEdit(ZRExternalVariableRef, uint32_t, void*, uint32_t, uint32_t)
{
    return kZRExternalErrorNotImplemented;
}

// An empty value is an array with no keys, so *count becomes 0. Other values that are not arrays,
// such as a number, give kZRExternalErrorNotAnArray and leave *count as it was.
ZRExternalError VariableCountKeys(ZRExternalVariableRef variable, uint32_t* count)
{
    if (variable == nullptr)
        return kZRExternalErrorNoVariable;
    ZRValueRef value = Var(variable)->GetValueRef();
    if (value == nullptr || count == nullptr)
        return kZRExternalErrorNoValue;
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeArray) {
        *count = ZRArrayGetCount(static_cast<ZRArrayRef>(value));
        return kZRExternalErrorNone;
    }
    if (ZRValueIsEmpty(value)) {
        *count = 0;
        return kZRExternalErrorNone;
    }
    return kZRExternalErrorNotAnArray;
}

// One step of a walk over an array. *iterator carries the position between calls and moves on only
// after the key and the element have both been delivered, so a step that fails in conversion can
// be repeated, perhaps with another key type. Storing into the variable between steps replaces the
// array that the position belongs to.
ZRExternalError VariableIterateKeys(ZRExternalVariableRef variable, uintptr_t* iterator, uint32_t keyType, void* key,
                                    ZRExternalVariableRef* element)
{
    if (variable == nullptr)
        return kZRExternalErrorNoVariable;
    if (iterator == nullptr)
        return kZRExternalErrorNoIterator;
    ZRValueRef value = Var(variable)->GetValueRef();
    if (value == nullptr)
        return kZRExternalErrorNoValue;
    // An empty value is walked as an array with no keys: the iterator goes back to 0 and the call
    // succeeds. Other values reset the iterator too, but answer an error.
    if (ZRValueGetTypeCode(value) != kZRValueTypeCodeArray) {
        *iterator = 0;
        return ZRValueIsEmpty(value) ? kZRExternalErrorNone : kZRExternalErrorNotAnArray;
    }
    // Without a place for the key nothing is read and the iterator stays where it is. Asking for
    // the element alone is refused.
    if (key == nullptr)
        return element != nullptr ? kZRExternalErrorNoVariable : kZRExternalErrorNone;
    // The walk works on a copy of the position, which is written back only at the end of a
    // successful step.
    uintptr_t position = *iterator;
    ZRNameRef name;
    ZRValueRef elementValue;
    // Past the last key the call still answers kZRExternalErrorNone, with the iterator, the key
    // and the element left as they were.
    if (!ZRArrayIterate(static_cast<ZRArrayRef>(value), &position, &name, &elementValue))
        return kZRExternalErrorNone;
    ZRStringRef keyText = ZRNameGetString(name);
    ZRExternalError error = kZRExternalErrorNone;
    // The low byte chooses the form of the key, while the conversions get the whole word with its
    // higher bits.
    switch (keyType & 0xFF) {
    case 0:
        // For this kind, key is itself a variable reference and not a pointer to storage.
        if (!static_cast<ZRExternalVariable*>(key)->SetValueRef(name))
            error = kZRExternalErrorFailed;
        break;
    case 1: {
        bool answer;
        // The answer goes through a bool because the library's side is a single byte, which is
        // written only if the text converts.
        error = ZRExternalTextToBoolean(keyText, &answer);
        if (error == kZRExternalErrorNone)
            *static_cast<uint8_t*>(key) = answer;
        break;
    }
    case 2:
    case 3:
        // Array keys are names, so a numeric kind reads the key's text as a number: the key "12"
        // is delivered as the integer 12.
        error = ZRExternalTextToInteger(keyText, keyType, key);
        break;
    case 4:
        error = ZRExternalTextToReal(keyText, keyType, static_cast<double*>(key));
        break;
    case 5:
    case 6:
    case 8:
        error = ZRExternalTextToNative(keyText, keyType, key, nullptr);
        break;
    default:
        error = kZRExternalErrorUnsupportedType;
        break;
    }
    if (error != kZRExternalErrorNone)
        return error;
    if (element != nullptr) {
        // Each step makes a new variable, which the library must release. It is given just the
        // element's value, with nothing that names the array or the key.
        ZRExternalVariable* made = ZRExternalVariableCreateTemporary(elementValue);
        if (made == nullptr)
            return kZRExternalErrorFailed;
        *element = Ref(made);
    }
    *iterator = position;
    return kZRExternalErrorNone;
}

// Works on a mutable copy that is then stored back, so the array the variable holds is not changed
// in place, and anything else that shares it keeps its key.
ZRExternalError VariableRemoveKey(ZRExternalVariableRef variable, uint32_t options, void* key)
{
    if (variable == nullptr)
        return kZRExternalErrorNoVariable;
    ZRValueRef value = Var(variable)->GetValueRef();
    if (value == nullptr)
        return kZRExternalErrorNoValue;
    if (ZRValueGetTypeCode(value) != kZRValueTypeCodeArray)
        return kZRExternalErrorNotAnArray;
    // Left unset here on purpose of the callee: ZRExternalKeyFromNative reports through it, and it
    // is read only when that call returns false.
    ZRExternalError error;
    ZRAutoRef<ZRNameRef> name;
    if (!ZRExternalKeyFromNative(options, key, name.Out(), &error))
        return error;
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayMutableCopy(static_cast<ZRArrayRef>(value), array.Out()) ||
        !ZRArrayRemoveValue(array.Get(), ZRExternalKeysCaseSensitive(options), name.Get()) ||
        !Var(variable)->SetValueRef(array.Get())) {
        ZRErrorReset();
        return kZRExternalErrorScriptFailed;
    }
    return kZRExternalErrorNone;
}

// A key that is present gives a new variable with its value. A missing key gives a null *element
// with success, unless ensure is set; then the key is added with the empty string. A null element
// is allowed, so that ensure can be used just to create a key.
ZRExternalError VariableLookupKey(ZRExternalVariableRef variable, uint32_t options, void* key, bool ensure,
                                  ZRExternalVariableRef* element)
{
    if (variable == nullptr)
        return kZRExternalErrorNoVariable;
    ZRExternalVariable* self = Var(variable);
    ZRValueRef value = self->GetValueRef();
    if (value == nullptr)
        return kZRExternalErrorNoValue;
    if (ZRValueGetTypeCode(value) != kZRValueTypeCodeArray) {
        if (!ZRValueIsEmpty(value))
            return kZRExternalErrorNotAnArray;
        // An empty value has no keys, so the answer is known before the key is decoded, and
        // options and key are not looked at on this path.
        if (!ensure) {
            if (element != nullptr)
                *element = nullptr;
            return kZRExternalErrorNone;
        }
        ZRAutoRef<ZRArrayRef> empty;
        if (!ZRArrayCreateMutable(empty.Out()) || !self->SetValueRef(empty.Get())) {
            ZRErrorReset();
            return kZRExternalErrorFailed;
        }
        // The store replaced what the variable holds, so the earlier pointer no longer stands for
        // its contents and the value has to be read again.
        value = self->GetValueRef();
    }
    ZRExternalError error;
    ZRAutoRef<ZRNameRef> name;
    if (!ZRExternalKeyFromNative(options, key, name.Out(), &error))
        return error;
    bool caseSensitive = ZRExternalKeysCaseSensitive(options);
    ZRValueRef found;
    // Borrowed, not retained. It stays null only when the key is missing and ensure is off, which
    // is how the end of the method tells the cases apart.
    ZRValueRef held = nullptr;
    if (ZRArrayFetchValue(static_cast<ZRArrayRef>(value), caseSensitive, name.Get(), &found)) {
        held = found;
    } else if (ensure) {
        // As in VariableRemoveKey, the new key goes into a copy. The lookup above and the store
        // use the same case rule, so a key that differs only in case is found, not added again,
        // when case is ignored.
        ZRAutoRef<ZRArrayRef> array;
        if (!ZRArrayMutableCopy(static_cast<ZRArrayRef>(value), array.Out()) ||
            !ZRArrayStoreValue(array.Get(), caseSensitive, name.Get(), kZREmptyString) ||
            !self->SetValueRef(array.Get())) {
            ZRErrorReset();
            return kZRExternalErrorFailed;
        }
        held = kZREmptyString;
    }
    if (element == nullptr)
        return kZRExternalErrorNone;
    if (held == nullptr) {
        *element = nullptr;
        return kZRExternalErrorNone;
    }
    // The library owns this variable and releases it. Even for a key that ensure has just added it
    // is a separate temporary, made from the value alone.
    ZRExternalVariable* made = ZRExternalVariableCreateTemporary(held);
    if (made == nullptr)
        return kZRExternalErrorFailed;
    *element = Ref(made);
    return kZRExternalErrorNone;
}

// --- Objects.

ZRExternalError ObjectResolve(const char* reference, ZRExternalObjectRef* out)
{
    if (reference == nullptr)
        return kZRExternalErrorNoReference;
    // With nowhere to put a handle the call succeeds at once: the text is neither parsed nor
    // looked up, so success here says nothing about the reference.
    if (out == nullptr)
        return kZRExternalErrorNone;
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateWithBytes(reference, std::strlen(reference), kZRStringEncodingUTF8, false, text.Out())) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    // A reference that does not read as one object, or reads on past it, names nothing even
    // when a part of it would resolve.
    ZRExecContext context(ZRExternalCurrentContext());
    // Together with the copied context and ZRsuppresserrors, the snapshot keeps a failed parse or
    // lookup away from the script that is running. It is taken before the first step that can fail
    // and put back after the last.
    ZRErrorStateSnapshot errors;
    ZRObjectTarget target;
    ZRScriptPoint point;
    ZRChunk chunk(false);
    ZRScriptSymbol symbol;
    // Assumes the text is at fault until it has parsed. "card 1 foo" keeps this code because a
    // token follows the chunk, while a well-formed reference to a card that does not exist ends as
    // kZRExternalErrorNoSuchObject.
    ZRExternalError error = kZRExternalErrorBadReference;
    // A counter that must be lowered again on each path, so there is no return between here and
    // the decrement.
    ++ZRsuppresserrors;
    // The order matters: Parse moves the point past the chunk, and the next token then shows
    // whether anything is left over.
    if (ZRScriptPointInitWithText(point, text.Get()) && chunk.Parse(point, false) == kZRParseNormal &&
        ZRScriptPointNextNonEmptyToken(point, &symbol) == kZRParseEndOfScript) {
        chunk.GetObjectAndPart(context, target, true);
        error = target.GetObject() != nullptr ? kZRExternalErrorNone : kZRExternalErrorNoSuchObject;
    }
    --ZRsuppresserrors;
    // Clears what the attempt itself raised before the earlier state is restored.
    ZRErrorReset();
    errors.Restore();
    if (error != kZRExternalErrorNone)
        return error;
    return NewHandle(target.handle.Get(), out);
}

// A handle whose object has gone is not an error here: the call succeeds and *out is false. A null
// out is accepted.
ZRExternalError ObjectExists(ZRExternalObjectRef object, bool* out)
{
    if (object == nullptr)
        return kZRExternalErrorNoObject;
    if (out != nullptr)
        *out = object->handle.IsValid();
    return kZRExternalErrorNone;
}

// Keeps the record, not the object, so a retained handle can still come to answer
// kZRExternalErrorObjectGone.
ZRExternalError ObjectRetain(ZRExternalObjectRef object)
{
    if (object == nullptr)
        return kZRExternalErrorNoObject;
    ++object->refCount;
    return kZRExternalErrorNone;
}

ZRExternalError ObjectRelease(ZRExternalObjectRef object)
{
    if (object == nullptr)
        return kZRExternalErrorNoObject;
    // The library must not use the reference again after its last release, as the record is gone.
    if (--object->refCount == 0)
        delete object;
    return kZRExternalErrorNone;
}

// Sends a message to the object and reports in two places. The return value says whether the
// message could be sent, and *status says what became of it, so a script error in the handler
// gives kZRExternalErrorNone with a status of 3.
ZRExternalError ObjectDispatch(ZRExternalObjectRef object, uint32_t kind, const char* message,
                               ZRExternalVariableRef* arguments, uint32_t count, uint32_t* status)
{
    if (object == nullptr)
        return kZRExternalErrorNoObject;
    if (message == nullptr)
        return kZRExternalErrorNoMessage;
    if (arguments == nullptr && count != 0)
        return kZRExternalErrorNoArguments;
    ZRObject* target = object->handle.Get();
    if (target == nullptr)
        return kZRExternalErrorObjectGone;
    // The values are borrowed from the library's variables without a retain. A null entry in
    // arguments is passed on as the empty string.
    std::vector<ZRValueRef> values;
    // The caller is the library, across a plain function table, so running out of memory is turned
    // into an error code here.
    try {
        for (uint32_t i = 0; i < count; ++i)
            values.push_back(arguments[i] != nullptr ? Var(arguments[i])->GetValueRef() : kZREmptyString);
    } catch (const std::bad_alloc&) {
        return kZRExternalErrorFailed;
    }
    ZRParameter* parameters = nullptr;
    ZRAutoRef<ZRStringRef> text;
    ZRAutoRef<ZRNameRef> name;
    if (!ZRParameterListCreateWithValues(values, &parameters) ||
        !ZRStringCreateWithBytes(message, std::strlen(message), kZRStringEncodingUTF8, false, text.Out()) ||
        !ZRNameCreate(text.Get(), name.Out())) {
        ZRErrorReset();
        ZRParameterListDelete(parameters);
        return kZRExternalErrorFailed;
    }
    // Any kind other than 0 calls a function handler; 0 sends a command.
    ZRExecStatus outcome = target->DispatchMessage(
        kind != 0 ? kZRScriptHandlerTypeFunction : kZRScriptHandlerTypeCommand, name.Get(), parameters);
    // The list belongs to this method, so it is deleted here as well as on the failure path above.
    ZRParameterListDelete(parameters);
    if (status != nullptr) {
        // Outcomes map to 0 for normal, 1 for not handled, 2 for passed and 3 for an error. Any
        // other outcome leaves *status untouched, so the caller should set it beforehand.
        switch (outcome) {
        // A handler can end normally while an exit to top is pending. ZRexittotop tells the two
        // apart, and the library sees 4.
        case kZRExecStatusNormal:
            *status = ZRexittotop ? 4 : 0;
            break;
        case kZRExecStatusNotHandled:
            *status = 1;
            break;
        case kZRExecStatusPass:
            *status = 2;
            break;
        case kZRExecStatusError:
            *status = 3;
            break;
        default:
            break;
        }
    }
    return kZRExternalErrorNone;
}

// The property the name is: one property word, else a custom property.
ZRPropertyCode PropertyCodeOf(ZRStringRef name)
{
    ZRScriptPoint point;
    ZRScriptSymbol symbol;
    const ZRKeywordRow* row = nullptr;
    // The answer unless all the tests below hold. One property word gives that property's code. A
    // word the table does not know, a keyword of another type, or a property word followed by a
    // further token all stay custom.
    ZRPropertyCode code = kZRPropertyCustomProperty;
    if (ZRScriptPointInitWithText(point, name) && ZRScriptPointNext(point, &symbol) == kZRParseNormal &&
        point.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal && row->type == kZRTokenTypeProperty &&
        ZRScriptPointNext(point, &symbol) != kZRParseNormal)
        code = ZRPropertyCode(row->code);
    // A name that is no keyword is an ordinary case, so whatever the scan left in the thread's
    // error and in the parse error list is cleared.
    ZRErrorReset();
    ZRErrorListClear(&ZRparseerrors);
    return code;
}

// Without a key, *keyName is left empty, and ObjectGet and ObjectSet read that as "no key given".
// An empty key string, by contrast, still makes a name.
bool MakeNames(const char* name, const char* key, ZRStringRef* nameText, ZRNameRef* keyName)
{
    ZRAutoRef<ZRStringRef> keyText;
    bool made = ZRStringCreateWithBytes(name, std::strlen(name), kZRStringEncodingUTF8, false, nameText) &&
                (key == nullptr ||
                 (ZRStringCreateWithBytes(key, std::strlen(key), kZRStringEncodingUTF8, false, keyText.Out()) &&
                  ZRNameCreate(keyText.Get(), keyName)));
    if (!made)
        ZRErrorReset();
    return made;
}

// Reads the reason for a failed get or set from the context it ran in. A context with neither an
// error nor an exit to top yields kZRExternalErrorNone.
ZRExternalError PropertyFailure(const ZRExecContext& context)
{
    if (context.GetStatus() == kZRExecStatusError)
        return kZRExternalErrorScriptFailed;
    if (context.GetStatus() == kZRExecStatusExitToTop)
        return kZRExternalErrorExitedToTop;
    return kZRExternalErrorNone;
}

// What ObjectGet and ObjectSet resolve first: the living object, the property's code, and for a
// custom property its name; the key names an array element or, for a custom property, its set.
struct PropertyAccess {
    // Borrowed from the handle for the length of one call; nothing here keeps the object alive.
    ZRObject* target = nullptr;
    ZRPropertyCode code{};
    ZRAutoRef<ZRStringRef> nameText;
    // keyName is empty when no key was passed. propertyName is filled only when code is
    // kZRPropertyCustomProperty.
    ZRAutoRef<ZRNameRef> keyName, propertyName;
};

// Shared by ObjectGet and ObjectSet so that both test in the same order: null arguments first,
// then whether the object still lives, then the names. The variable is checked for null but not
// read or written here.
ZRExternalError BeginPropertyAccess(ZRExternalObjectRef object, const char* name, const char* key,
                                    ZRExternalVariableRef variable, PropertyAccess& access)
{
    if (object == nullptr)
        return kZRExternalErrorNoObject;
    if (name == nullptr)
        return kZRExternalErrorNoPropertyName;
    if (variable == nullptr)
        return kZRExternalErrorNoResultVariable;
    access.target = object->handle.Get();
    if (access.target == nullptr)
        return kZRExternalErrorObjectGone;
    if (!MakeNames(name, key, access.nameText.Out(), access.keyName.Out()))
        return kZRExternalErrorFailed;
    access.code = PropertyCodeOf(access.nameText.Get());
    // Only a custom property is looked up by name; a built-in one goes by its code, so no name is
    // made for it.
    if (access.code == kZRPropertyCustomProperty && !ZRNameCreate(access.nameText.Get(), access.propertyName.Out())) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    return kZRExternalErrorNone;
}

ZRExternalError ObjectGet(ZRExternalObjectRef object, uint32_t, const char* name, const char* key,
                          ZRExternalVariableRef result)
{
    PropertyAccess access;
    if (ZRExternalError error = BeginPropertyAccess(object, name, key, result, access); error != kZRExternalErrorNone)
        return error;
    ZRObject* target = access.target;
    // A fresh context on the target, so that the status read by PropertyFailure belongs to this
    // access and not to the script that called the library.
    ZRExecContext context(target, nullptr, nullptr);
    ZRExecValue value;
    bool got;
    // For a custom property the key picks the set: name "size2" with key "prefs" reads size2 from
    // the set prefs, and without a key from the object's current set. For a built-in property the
    // key goes along as the index, null when none was given.
    if (access.code == kZRPropertyCustomProperty)
        got = access.keyName
                  ? target->GetCustomProperty(context, access.propertyName.Get(), access.keyName.Get(), value)
                  : target->GetCustomProperty(context, target->GetCurrentPropertySetName(), access.propertyName.Get(),
                                              value);
    else
        got = target->GetProperty(context, 0, access.code, access.keyName.Get(), false, value);
    // The result variable keeps its former contents on this path.
    if (!got) {
        ZRExecValueRelease(value);
        return PropertyFailure(context);
    }
    ZRValueRef converted;
    if (!context.ConvertExecValue(value, kZRExecValueTypeValueRef, &converted) || context.HasError()) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    bool stored = Var(result)->SetValueRef(converted);
    // Released before the outcome is tested, so the reference is dropped whether or not the store
    // succeeded.
    ZRValueRelease(converted);
    if (!stored) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    return kZRExternalErrorNone;
}

// Mirrors ObjectGet with the value going the other way, including the choice between a named set,
// the current set and a built-in property. A null source is reported with the same code as a
// missing result variable.
ZRExternalError ObjectSet(ZRExternalObjectRef object, uint32_t, const char* name, const char* key,
                          ZRExternalVariableRef source)
{
    PropertyAccess access;
    if (ZRExternalError error = BeginPropertyAccess(object, name, key, source, access); error != kZRExternalErrorNone)
        return error;
    ZRObject* target = access.target;
    ZRExecContext context(target, nullptr, nullptr);
    ZRExecValue value;
    // The value handed to the setter carries its own reference, so the library's variable keeps
    // the one it has.
    ZRExecValueSetWithValueRef(value, ZRRetain(Var(source)->GetValueRef()));
    bool set;
    if (access.code == kZRPropertyCustomProperty)
        set = access.keyName
                  ? target->SetCustomProperty(context, access.propertyName.Get(), access.keyName.Get(), value)
                  : target->SetCustomProperty(context, target->GetCurrentPropertySetName(), access.propertyName.Get(),
                                              value);
    else
        set = target->SetProperty(context, 0, access.code, access.keyName.Get(), false, value);
    return set ? kZRExternalErrorNone : PropertyFailure(context);
}

// Asks for a redraw of a control, either of one area or of the whole.
ZRExternalError ObjectUpdate(ZRExternalObjectRef object, uint32_t options, const int32_t* rectangle)
{
    if (object == nullptr)
        return kZRExternalErrorNoObject;
    ZRObject* target = object->handle.Get();
    if (target == nullptr)
        return kZRExternalErrorObjectGone;
    // The type number is a quick first test, and the dynamic_cast then confirms that the object is
    // a control. For other objects there is nothing to redraw, and the call succeeds.
    auto* control = target->GetType() > 47 ? dynamic_cast<ZRControl*>(target) : nullptr;
    if (control == nullptr)
        return kZRExternalErrorNone;
    // The area counts only when bit 0 is set and a rectangle is given. In any other case the whole
    // control is redrawn.
    if ((options & 1) != 0 && rectangle != nullptr) {
        // The library's edges may be anything: the area is kept to what a card rectangle holds.
        ZRRectangle bounds = control->GetRect();
        auto clamp = [](int64_t value, int64_t low, int64_t high) { return std::clamp(value, low, high); };
        // The edges are left, top, right and bottom, measured from the control's corner. Held in
        // 64 bits, the sums and differences cannot overflow. For a control at x 100, y 200, edges
        // 10, 5, 60, 25 give x 110, y 205, width 50 and height 20; a right edge before the left
        // one gives width 0.
        int64_t left = rectangle[0], top = rectangle[1], right = rectangle[2], bottom = rectangle[3];
        ZRRectangle area{int16_t(clamp(bounds.x + left, -32768, 32767)), int16_t(clamp(bounds.y + top, -32768, 32767)),
                         uint16_t(clamp(right - left, 0, 65535)), uint16_t(clamp(bottom - top, 0, 65535))};
        control->LayerRedrawRect(area);
    } else {
        control->LayerRedrawAll();
    }
    return kZRExternalErrorNone;
}

// --- The context.

ZRExternalError HandleOf(ZRObject* object, ZRExternalError missing, void* result)
{
    if (object == nullptr)
        return missing;
    return NewHandle(object, static_cast<ZRExternalObjectRef*>(result));
}

// The delimiter of queries 8 to 11.
ZRStringRef DelimiterOf(const ZRExecContext& context, uint32_t query)
{
    // Query calls this for 8 to 11 only, so the default branch stands for 11. The string is
    // borrowed from the context.
    switch (query) {
    case 8:
        return context.GetItemDelimiter();
    case 9:
        return context.GetLineDelimiter();
    case 10:
        return context.GetColumnDelimiter();
    default:
        return context.GetRowDelimiter();
    }
}

ZRExternalError ResultVariable(ZRExternalVariable** out)
{
    // The variable refers to ZRresult itself as a container, so it follows "the result" from call
    // to call and need not be rebuilt. If making it fails, s_result stays null and the next
    // request tries again.
    if (s_result == nullptr) {
        ZRContainer container;
        container.SetVariable(ZRresult);
        s_result = ZRExternalVariableCreateReference(container);
        if (s_result == nullptr)
            return kZRExternalErrorFailed;
    }
    *out = s_result;
    return kZRExternalErrorNone;
}

// Serves both table entries for context queries. What result must point to depends on the query:
// an object reference for 1, 2, 12 and 13, a variable reference for 3 and 4, one byte for the
// yes-or-no settings, and text in the requested form for the delimiters.
ZRExternalError Query(uint32_t query, uint32_t type, bool legacy, void* result)
{
    if (result == nullptr)
        return kZRExternalErrorNoValue;
    ZRExecContext& context = ZRExternalCurrentContext();
    switch (query) {
    case 1:
        return HandleOf(context.GetObject(), kZRExternalErrorFailed, result);
    case 2:
        return HandleOf(ZRtarget.Get(), kZRExternalErrorNoObject, result);
    case 3: {
        ZRExternalVariable* variable;
        ZRExternalError error = ResultVariable(&variable);
        if (error == kZRExternalErrorNone)
            *static_cast<ZRExternalVariableRef*>(result) = Ref(variable);
        return error;
    }
    // The reference is null, with success, when the call has no "it" or when no handler call is in
    // progress. It is not counted for the library.
    case 4:
        *static_cast<ZRExternalVariableRef*>(result) = Ref(s_it);
        return kZRExternalErrorNone;
    case 5:
        *static_cast<uint8_t*>(result) = context.GetCaseSensitive();
        return kZRExternalErrorNone;
    case 6:
        *static_cast<uint8_t*>(result) = context.GetConvertOctals();
        return kZRExternalErrorNone;
    case 8:
    case 9:
    case 10:
    case 11: {
        ZRStringRef delimiter = DelimiterOf(context, query);
        // Callers of the older entry choose the text form themselves: a low byte of 5 to 10, or
        // 22, is accepted, so 4 and 11 are refused. The newer entry has no type argument and gets
        // form 22.
        if (legacy) {
            uint32_t kind = type & 0xFF;
            if (kind < 5 || (kind > 10 && kind != 22))
                return kZRExternalErrorUnsupportedType;
            return ZRExternalTextToNative(delimiter, type, result, nullptr);
        }
        return ZRExternalTextToNative(delimiter, 22, result, nullptr);
    }
    case 12:
        return HandleOf(ZRdefaultstack.Get(), kZRExternalErrorNoDefaultStack, result);
    case 13: {
        // A missing default stack and a default stack without a current card both end in the same
        // error.
        auto* stack = static_cast<ZRStack*>(ZRdefaultstack.Get());
        return HandleOf(stack != nullptr ? static_cast<ZRObject*>(stack->GetCurrentCard()) : nullptr,
                        kZRExternalErrorNoDefaultStack, result);
    }
    case 14:
        *static_cast<uint8_t*>(result) = context.GetWholeMatches();
        return kZRExternalErrorNone;
    case 19:
        *static_cast<uint8_t*>(result) = 1;
        return kZRExternalErrorNone;
    // Reached by 7 and by 15 to 18, which lie between the known queries, as well as by 0 and
    // anything above 19.
    default:
        return kZRExternalErrorUnknownContextQuery;
    }
}

// The 22 only fills the argument: with legacy false, Query does not read the type.
ZRExternalError ContextQuery(uint32_t query, void* result)
{
    return Query(query, 22, false, result);
}

ZRExternalError ContextQueryLegacy(uint32_t query, uint32_t type, void* result)
{
    return Query(query, type, true, result);
}

// Runs in the context of the script that called the library, so the expression sees that script's
// surroundings. The option word and the two pointers are not used.
ZRExternalError ContextEvaluate(const char* expression, uint32_t, void*, void*, ZRExternalVariableRef result)
{
    ZRAutoRef<ZRStringRef> text;
    if (expression == nullptr ||
        !ZRStringCreateWithBytes(expression, std::strlen(expression), kZRStringEncodingUTF8, false, text.Out())) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    ZRExecContext& context = ZRExternalCurrentContext();
    ZRAutoRef<ZRValueRef> value;
    bool evaluated = context.EvalExpressionText(text.Get(), value.Out());
    if (!evaluated || context.GetStatus() == kZRExecStatusError) {
        // The failure is reported to the library by the return value, so the context goes back to
        // normal; otherwise the calling script would carry on with an error status.
        context.SetStatus(kZRExecStatusNormal);
        return kZRExternalErrorScriptFailed;
    }
    // A null result is accepted, for an expression evaluated only for its effects.
    if (result != nullptr && !Var(result)->SetValueRef(value.Get())) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    return kZRExternalErrorNone;
}

ZRExternalError ContextExecute(const char* script, uint32_t, void*, void*)
{
    ZRAutoRef<ZRStringRef> text;
    if (script == nullptr ||
        !ZRStringCreateWithBytes(script, std::strlen(script), kZRStringEncodingUTF8, false, text.Out())) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    ZRExecContext& context = ZRExternalCurrentContext();
    // The outcome is read from the context's status afterwards. As in ContextEvaluate, an error is
    // cleared once it has been turned into a return code; other statuses are left as they are.
    context.DoScriptText(text.Get(), 0, 0);
    if (context.GetStatus() == kZRExecStatusError) {
        context.SetStatus(kZRExecStatusNormal);
        return kZRExternalErrorScriptFailed;
    }
    return kZRExternalErrorNone;
}

// --- The run loop.

struct MainThreadCall {
    // Holds a function of one of two shapes, and takesFlag decides which cast RunCallWithFlag may
    // use: (void*, int) when true, (void*) when false.
    void* callback;
    void* context;
    bool takesFlag;
};

// Runs a queued call and frees its record. When the call is cancelled, a callback that takes the
// flag is still called, with 1, so it can release its context; one without the flag is not called
// at all.
void RunCallWithFlag(void* data, bool cancelled)
{
    auto* call = static_cast<MainThreadCall*>(data);
    if (call->takesFlag)
        reinterpret_cast<void (*)(void*, int)>(call->callback)(call->context, cancelled ? 1 : 0);
    else if (!cancelled)
        reinterpret_cast<void (*)(void*)>(call->callback)(call->context);
    delete call;
}

ZRExternalError RunOnMainThread(void* callback, void* context, uint32_t options)
{
    if (callback == nullptr)
        return kZRExternalErrorFailed;
    // Either of the 0x30 bits runs the callback at once on the calling thread, in its one-argument
    // shape. They may not be mixed with other bits: 0x10 runs, 0x11 is refused.
    if ((options & 0x30u) != 0) {
        if ((options & ~0x30u) != 0)
            return kZRExternalErrorNotImplemented;
        reinterpret_cast<void (*)(void*)>(callback)(context);
        return kZRExternalErrorNone;
    }
    // A queued call needs bit 0 or bit 2, so options of 0 or 2 are refused.
    if ((options & 0x5u) == 0)
        return kZRExternalErrorNotImplemented;
    // Both flags come from bits that are absent. Options 1 gives kZRNotifyOptionSafe alone, 4
    // gives kZRNotifyOptionWait alone, and 5 gives neither.
    uint32_t notify = 0;
    if ((options & 1u) == 0)
        notify |= kZRNotifyOptionWait;
    if ((options & 4u) == 0)
        notify |= kZRNotifyOptionSafe;
    // From a successful push on, the record belongs to RunCallWithFlag, which deletes it, so it
    // must not be touched here afterwards.
    auto* call = new (std::nothrow) MainThreadCall{callback, context, (options & 2u) != 0};
    if (call == nullptr)
        return kZRExternalErrorFailed;
    // Every queued call goes with the flag, so that a call dropped at shutdown is still freed.
    if (!ZRNotifyPushWithFlag(RunCallWithFlag, call, notify)) {
        // A call that was not queued will not reach RunCallWithFlag, so its record is freed here.
        delete call;
        return kZRExternalErrorFailed;
    }
    return kZRExternalErrorNone;
}

// Answers success even without a screen, when it returns at once, so the return value does not
// tell whether any waiting took place. Bit 0 of options is passed on to the screen's Wait.
ZRExternalError Wait(void*, uint32_t options)
{
    if (ZRscreen != nullptr)
        ZRscreen->Wait(60.0, (options & 1u) != 0, true);
    return kZRExternalErrorNone;
}

ZRExternalError PingWait()
{
    ZRNotifyWake();
    return kZRExternalErrorNone;
}

// Only query 2 is known. It writes a double, the inverse of the pixel scale ratio: a ratio of 2
// gives 0.5.
ZRExternalError InterfaceQuery(uint32_t query, void* result)
{
    if (query != 2)
        return kZRExternalErrorUnknownInterfaceQuery;
    if (result == nullptr)
        return kZRExternalErrorNoValue;
    *static_cast<double*>(result) = 1.0 / double(ZRGetPixelScaleRatio());
    return kZRExternalErrorNone;
}

// Entries are matched to the fields of ZRExternalInterface by position alone, so their order must
// follow that declaration; two neighbours of the same signature, such as VariableRetain and
// VariableRelease, could be swapped without the compiler noticing. The library gets the address of
// this table in Initialize, and it lasts as long as the program.
const ZRExternalInterface kInterface = {
    7,
    RunOnMainThread,
    ContextQuery,
    VariableCreate,
    VariableRetain,
    VariableRelease,
    VariableQuery,
    VariableClear,
    VariableExchange,
    VariableStore,
    VariableFetch,
    VariableAppend,
    VariablePrepend,
    VariableEdit,
    VariableCountKeys,
    VariableIterateKeys,
    VariableRemoveKey,
    VariableLookupKey,
    ObjectResolve,
    ObjectExists,
    ObjectRetain,
    ObjectRelease,
    ObjectDispatch,
    Wait,
    PingWait,
    ObjectGet,
    ObjectSet,
    InterfaceQuery,
    ObjectUpdate,
    ContextEvaluate,
    ContextExecute,
    ContextQueryLegacy,
};

// One loaded library seen through its description record. Prepare must succeed before any method
// that reads m_description, which includes GetName, GetHandlerType, ListHandlers and Handle.
// Initialize then hands over the table and opens the way for Handle.
class ExternalV1 final : public ZRExternal {
public:
    ExternalV1(ZRSLibraryRef library, ZRExternalV1Describe describe) : ZRExternal(library), m_describe(describe) {}

    // Gives an empty string for a missing name, so that Handle can take its length without a test.
    const char* GetName() const override { return m_description->name != nullptr ? m_description->name : ""; }

    // Kind 1 is a command and any other kind a function. The index is not checked against the
    // table, so it must be one that ListHandlers passed out.
    ZRScriptHandlerType GetHandlerType(uint32_t index) const override
    {
        return m_description->handlers[index].kind == 1 ? kZRScriptHandlerTypeCommand : kZRScriptHandlerTypeFunction;
    }

    // The table has no count: a row of kind 0 ends it, and a null table has no handlers. Each
    // row's position is passed on as the index that Handle later takes. A callback that returns
    // false stops the walk, and so does the method.
    bool ListHandlers(HandlerCallback callback, void* context) const override
    {
        const ZRExternalV1HandlerRow* rows = m_description->handlers;
        for (uint32_t i = 0; rows != nullptr && rows[i].kind != 0; ++i)
            if (!callback(context, GetHandlerType(i), rows[i].name, i))
                return false;
        return true;
    }

    bool Prepare() override
    {
        // The record stays the library's property; only the pointer is kept, so it must not be
        // used once the library is unloaded.
        m_description = m_describe();
        return m_description != nullptr;
    }

    bool Initialize() override
    {
        // Without the name it is not known whether the library has an initialiser to run first.
        ZRStringRef symbol = ZRSTR("ZRExternalInitialize");
        if (symbol == nullptr) {
            ZRErrorReset();
            return false;
        }
        auto initialize = reinterpret_cast<ZRExternalV1Initialize>(ZRSLibraryLookupSymbol(GetLibrary(), symbol));
        // A library without an initialiser still loads, but m_initialized stays false, so Handle
        // answers calls to it with kErrorNotInitialized.
        if (initialize == nullptr)
            return true;
        if (!initialize(&kInterface))
            return false;
        m_initialized = true;
        return true;
    }

    // The finaliser is optional, and a library without one is simply left alone.
    void Finalize() override
    {
        auto finalize =
            reinterpret_cast<ZRExternalV1Finalize>(ZRSLibraryLookupSymbol(GetLibrary(), ZRSTR("ZRExternalFinalize")));
        if (finalize != nullptr)
            finalize();
    }

    // Wraps the parameters, the result and "it" as variables, calls the library's function with
    // them, and turns its bool into an exec status. Success puts the result variable into "the
    // result"; failure throws an error with it as the hint.
    ZRExecStatus Handle(ZRObject*, ZRScriptHandlerType kind, uint32_t index, ZRParameter* parameters) override
    {
        // A row without a function is a name the library does not answer to.
        if (GetHandlerType(index) != kind || m_description->handlers[index].handler == nullptr)
            return kZRExecStatusNotHandled;
        if (!m_initialized) {
            ZRAutoRef<ZRStringRef> name;
            // If the name cannot be made the error is thrown without it, after the failure of the
            // string itself has been cleared.
            if (!ZRStringCreateWithNativeChars(GetName(), uint32_t(std::strlen(GetName())), name.Out()))
                ZRErrorReset();
            ZRExternalThrowError(kErrorNotInitialized, name.Get());
            return kZRExecStatusError;
        }
        ZRExecContext& context = ZRExternalCurrentContext();
        std::vector<ZRExternalVariable*> arguments;
        ZRExternalVariable* result = nullptr;
        ZRExternalVariable* it = nullptr;
        // Ends the call for every variable made so far. Each return below comes after it, and a
        // new early return must call it too.
        auto endCall = [&]() {
            for (ZRExternalVariable* argument : arguments)
                ZRExternalVariableEndCall(argument);
            ZRExternalVariableEndCall(result);
            ZRExternalVariableEndCall(it);
        };
        try {
            // A parameter with a container is passed by reference, so what the library stores can
            // reach the script's own variable. Any other parameter is wrapped as a plain value.
            for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next) {
                ZRExternalVariable* argument = parameter->m_container != nullptr
                                                   ? ZRExternalVariableCreateReference(*parameter->m_container)
                                                   : ZRExternalVariableCreateValue(ZRParameterGetValueRef(parameter));
                if (argument == nullptr) {
                    endCall();
                    return kZRExecStatusError;
                }
                // Marks the engine's reference, so that a stray VariableRelease by the library
                // cannot delete the variable while the call still needs it.
                argument->m_engineOwned = true;
                arguments.push_back(argument);
            }
        } catch (const std::bad_alloc&) {
            endCall();
            return kZRExecStatusError;
        }
        // Starts out empty, so a handler that stores nothing leaves "the result" empty.
        result = ZRExternalVariableCreateValue(kZREmptyString);
        if (result == nullptr) {
            endCall();
            return kZRExecStatusError;
        }
        result->m_engineOwned = true;
        // A message the engine sends with no script running has no "it" to offer.
        if (ZRVarRef* itReference = context.GetIt()) {
            ZRContainer container;
            // If "it" cannot be resolved, the pointer stays null and the call goes ahead without
            // it. The error this may leave in the context is cleared below, so that it is not
            // taken for a failure of the handler.
            if (itReference->EvalContainer(context, container))
                it = ZRExternalVariableCreateReference(container);
            if (it != nullptr)
                it->m_engineOwned = true;
            if (context.HasError())
                context.SetStatus(kZRExecStatusNormal);
        }
        // A handler can dispatch a message that leads to another external call. Saving and
        // restoring s_it gives the outer handler its own "it" again when the inner one returns.
        ZRExternalVariable* savedIt = s_it;
        s_it = it;
        std::vector<ZRExternalVariableRef> refs;
        for (ZRExternalVariable* argument : arguments)
            refs.push_back(Ref(argument));
        // With no parameters the library gets a null pointer and a count of 0.
        bool succeeded = m_description->handlers[index].handler(refs.empty() ? nullptr : refs.data(),
                                                                uint32_t(refs.size()), Ref(result));
        s_it = savedIt;
        ZRExecStatus status = kZRExecStatusNormal;
        if (succeeded) {
            if (ZRresult != nullptr && !ZRVariableSetValue(ZRresult, result->GetValueRef()))
                ZRErrorReset();
        } else {
            ZRAutoRef<ZRStringRef> hint;
            // On failure the result variable serves as the error text, and a result that cannot be
            // read as text becomes an empty hint.
            if (ZRExternalValueToText(result->GetValueRef(), 0x0C000000u, hint.Out()) != kZRExternalErrorNone)
                hint.Reset(ZRRetain(kZREmptyString));
            ZRExternalThrowError(kErrorHandlerFailed, hint.Get());
            status = kZRExecStatusError;
        }
        // Comes last because both branches above still read the result variable.
        endCall();
        return status;
    }

private:
    // Points into the library's code. Prepare is what calls it; the constructor just stores it.
    ZRExternalV1Describe m_describe;
    // Null until Prepare has run.
    const ZRExternalV1Description* m_description = nullptr;
    // Set only after the library's own initialiser has returned true.
    bool m_initialized = false;
};

}  // namespace

// A library that lacks the describing symbol does not offer this interface, and null tells the
// caller so. Null also means out of memory. The symbol is looked up here but not called, so a new
// object still needs Prepare.
ZRExternal* ZRExternalV1Create(ZRSLibraryRef library)
{
    auto describe =
        reinterpret_cast<ZRExternalV1Describe>(ZRSLibraryLookupSymbol(library, ZRSTR("ZRExternalDescribe")));
    if (describe == nullptr)
        return nullptr;
    return new (std::nothrow) ExternalV1(library, describe);
}

// Ends the shared variable whatever its count, so references handed out by query 3 must not be
// used afterwards. Clearing the pointer lets ResultVariable make a new one, and a second call here
// does nothing.
void ZRExternalV1ReleaseResultVariable()
{
    delete s_result;
    s_result = nullptr;
}
