// Version-1 external variables and the value conversions at the library boundary (private to the
// externals files).
#pragma once
#include <cstdint>

#include "exec/exec_context.h"
#include "foundation/types.h"
#include "system/external_abi.h"

class ZRContainer;

enum : ZRExternalError {
    kZRExternalErrorNone = 0,
    kZRExternalErrorFailed = 1,
    kZRExternalErrorNotImplemented = 2,
    kZRExternalErrorNoVariable = 3,
    kZRExternalErrorNoValue = 4,
    kZRExternalErrorNoIterator = 5,
    kZRExternalErrorUnsupportedType = 8,
    kZRExternalErrorNotABoolean = 9,
    kZRExternalErrorNotANumber = 10,
    kZRExternalErrorNotAnInteger = 11,
    kZRExternalErrorArray = 12,
    kZRExternalErrorNulInText = 13,
    kZRExternalErrorNotAnArray = 14,
    kZRExternalErrorOutOfRange = 16,
    kZRExternalErrorNoSuchObject = 18,
    kZRExternalErrorUnknownVariableQuery = 19,
    kZRExternalErrorUnknownContextQuery = 20,
    kZRExternalErrorNoObject = 23,
    kZRExternalErrorNoReference = 24,
    kZRExternalErrorNoMessage = 25,
    kZRExternalErrorNoArguments = 26,
    kZRExternalErrorBadReference = 27,
    kZRExternalErrorObjectGone = 29,
    kZRExternalErrorNoDefaultStack = 30,
    kZRExternalErrorScriptFailed = 32,
    kZRExternalErrorExitedToTop = 33,
    kZRExternalErrorNoPropertyName = 34,
    kZRExternalErrorNoResultVariable = 35,
    kZRExternalErrorUnknownInterfaceQuery = 36,
};

// A variable as the library sees it: its own value, or a place in an engine variable.
struct ZRExternalVariable {
    virtual ~ZRExternalVariable();
    virtual bool IsTemporary() const = 0;
    virtual bool IsTransient() const = 0;
    // Borrowed.
    virtual ZRValueRef GetValueRef() = 0;
    // Retains the new value; false with nothing pending when it cannot be stored.
    virtual bool SetValueRef(ZRValueRef value) = 0;
    // At the end of the handler call that made it: forgets what it stood for.
    virtual void Detach();

    // The last fetch's native text, freed by the next one and with the variable.
    void SetNativeBuffer(char* buffer);

    uint32_t m_refCount = 1;
    // Made by the engine for one handler call: the library's releases cannot destroy it then.
    bool m_engineOwned = false;

private:
    char* m_nativeBuffer = nullptr;
};

// The context of the running script handler, or a default one when none runs.
ZRExecContext& ZRExternalCurrentContext();

// New variables (null when memory runs out): temporary ones for the library, value and reference
// ones for a handler call.
ZRExternalVariable* ZRExternalVariableCreateTemporary(ZRValueRef value);
ZRExternalVariable* ZRExternalVariableCreateValue(ZRValueRef value);
ZRExternalVariable* ZRExternalVariableCreateReference(ZRContainer& container);
// Ends an engine-made variable: destroyed unless the library still holds it, in which case it
// lives on, detached and empty, until the library releases it.
void ZRExternalVariableEndCall(ZRExternalVariable* variable);

// Conversions; each answers a result code.
ZRExternalError ZRExternalFormatReal(double value, uint32_t type, ZRStringRef* out);
ZRExternalError ZRExternalValueToText(ZRValueRef value, uint32_t type, ZRStringRef* out);
ZRExternalError ZRExternalTextToBoolean(ZRStringRef text, bool* out);
ZRExternalError ZRExternalNumberToInteger(double real, uint32_t type, void* out);
ZRExternalError ZRExternalTextToInteger(ZRStringRef text, uint32_t type, void* out);
ZRExternalError ZRExternalTextToReal(ZRStringRef text, uint32_t type, double* out);
// Text of the value types 5 to 10 and 22.
ZRExternalError ZRExternalTextFromNative(uint32_t type, const void* value, ZRStringRef* out);
// Text into the value types 5 to 10 and 22; the native forms are kept in owner (may be null, then
// the library owns the buffer).
ZRExternalError ZRExternalTextToNative(ZRStringRef text, uint32_t type, void* value, ZRExternalVariable* owner);
// VariableStore's value and VariableFetch's native data.
ZRExternalError ZRExternalValueFromNative(uint32_t type, const void* value, ZRValueRef* out);
ZRExternalError ZRExternalValueToNative(ZRValueRef current, uint32_t type, void* value, ZRExternalVariable* owner);
// VariableAppend's text.
ZRExternalError ZRExternalAppendText(uint32_t type, const void* value, ZRStringRef* out);
// A key given as a pointer to a native (key type 6) or UTF-8 (8) string.
bool ZRExternalKeyFromNative(uint32_t options, const void* key, ZRNameRef* out, ZRExternalError* error);
// The case rule of the options' bits 30-31.
bool ZRExternalKeysCaseSensitive(uint32_t options);
