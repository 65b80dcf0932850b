// The Java bridge of a platform without Java: the bridge's initialised mark, Java object values as
// custom values holding one reference, the check of JNI signatures against handler types, and the
// calls into Java, which all fail. The Java error types are made at start-up and kept here.
#include "foundation/java.h"

#include <cstring>
#include <utility>

#include "foundation/c_types.h"
#include "foundation/error.h"
#include "foundation/hash.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "foundation_private.h"

// Java objects travel as custom values whose payload is one raw pointer, and their type info is
// made on the first request. Start-up fills a table of error slots through ZRJavaInitialize, which
// has to run before the failing calls or the signature check can raise their typed errors;
// ZRJavaFinalize empties the same slots. A signature check reduces both the JNI text and the
// handler's types to small integer codes and compares them pairwise. The calls into Java do no
// work and end in one shared failure helper.
ZRTypeInfoRef kZRJavaObjectTypeInfo = nullptr;

namespace {

// Changes how failure looks, not whether a call fails: while false, a call raises the
// not-supported error and describing a Java object fails; once true, calls return a bare false
// with no new error.
bool s_initialized = false;

ZRTypeInfoRef s_nativeMethodIdError = nullptr;
ZRTypeInfoRef s_nativeMethodCallError = nullptr;
ZRTypeInfoRef s_bindingSignatureError = nullptr;
ZRTypeInfoRef s_couldNotInitialiseError = nullptr;
ZRTypeInfoRef s_notSupportedError = nullptr;
ZRTypeInfoRef s_callbackSignatureError = nullptr;

// Ties an error type to the static that holds it, so start-up and shutdown walk one table and a
// new error needs just its static and a row.
struct ErrorRow {
    ZRTypeInfoRef* m_slot;
    const char* m_name;
    const char* m_message;
};

constexpr ErrorRow kErrors[] = {
    {&s_nativeMethodIdError, "quorvane.java.NativeMethodIdError", "JNI exception thrown when getting native method id"},
    {&s_nativeMethodCallError, "quorvane.java.NativeMethodCallError", "JNI exception thrown when calling native method"},
    {&s_bindingSignatureError, "quorvane.java.BindingStringSignatureError",
     "Java binding string does not match foreign handler signature or signature not supported"},
    {&s_couldNotInitialiseError, "quorvane.java.CouldNotInitialiseJREError",
     "Could not initialise Java Runtime Environment"},
    {&s_notSupportedError, "quorvane.java.JRENotSupported",
     "Java Runtime Environment no supported with current configuration"},
    {&s_callbackSignatureError, "quorvane.java.InterfaceCallbackSignatureError",
     "Handler for interface callback does not match callback signature"},
};

// Gives the payload slot itself, so creation writes through it and the callbacks read through it.
// The cast is unchecked: value must be a custom value with at least a pointer of payload.
void*& ReferenceOf(ZRValueRef value)
{
    return *static_cast<void**>(ZRValueGetCustomPayload(static_cast<ZRCustomValueRef>(value)));
}

// No new object is made. With release the caller's reference passes to out and the count stays the
// same; without it the count rises by one for the new owner.
bool CopyJavaObject(ZRValueRef value, bool release, ZRValueRef* out)
{
    *out = release ? value : ZRValueRetain(value);
    return true;
}

// Equality goes by the wrapped pointer, so two separate values around one pointer are equal.
// HashJavaObject must keep to the same rule, since equal values need equal hashes.
bool JavaObjectsAreEqual(ZRValueRef value, ZRValueRef other)
{
    return value == other || ReferenceOf(value) == ReferenceOf(other);
}

uint32_t HashJavaObject(ZRValueRef value)
{
    void* reference = ReferenceOf(value);
    // Hashes the bytes of the pointer variable, not the object it points at.
    return ZRHashBytes(&reference, sizeof reference);
}

bool DescribeJavaObject(ZRValueRef, ZRStringRef* out)
{
    return s_initialized && ZRStringFormat(out, "<java: %s>", "not supported");
}

constexpr ZRValueCustomCallbacks kJavaObjectCallbacks = {
    .flags = 0,
    .destroy = nullptr,
    .copy = CopyJavaObject,
    .equal = JavaObjectsAreEqual,
    .hash = HashJavaObject,
    .describe = DescribeJavaObject,
    .isMutable = nullptr,
    .mutableCopy = nullptr,
};

// The failure of a call into Java: an error only before initialisation.
bool FailCall()
{
    return s_initialized ? false : ZRErrorCreateAndThrow(s_notSupportedError, nullptr);
}

// The JNI code of a signature character, 0 for none: V void 1, Z boolean 2, B byte 3, C char 4,
// S short 5, I int 6, J long 7, F float 8, D double 9, [ array 10, L object 11.
int SignatureCode(char16_t c)
{
    constexpr char kCharacters[] = "VZBCSIJFD[L";
    // Both guards matter. Without the range test a wide character would narrow to a false match
    // (U+0156 becomes 'V'), and strchr finds the terminator for a zero, which would give code 12.
    const char* found = c < 0x80 && c != 0 ? std::strchr(kCharacters, char(c)) : nullptr;
    return found != nullptr ? int(found - kCharacters) + 1 : 0;
}

// The JNI code of a type of a handler signature, 0 for a type without one.
int TypeCode(ZRTypeInfoRef type)
{
    // Built on each call because the type infos are globals read at run time. Entries match by
    // identity; codes 4 and 10 are absent, so a char in a signature matches no type here.
    const struct {
        ZRTypeInfoRef type;
        int code;
    } codes[] = {{kZRSInt8TypeInfo, 3}, {kZRSInt16TypeInfo, 5}, {kZRSInt32TypeInfo, 6}, {kZRSInt64TypeInfo, 7},
                 {kZRBoolTypeInfo, 2},  {kZRFloatTypeInfo, 8},  {kZRDoubleTypeInfo, 9}, {kZRNullTypeInfo, 1}};
    for (const auto& entry : codes)
        if (type == entry.type)
            return entry.code;
    if (kZRJavaObjectTypeInfo == nullptr)
        return 0;
    ZRResolvedTypeInfo source, target;
    if (!ZRTypeInfoResolve(type, &source) || !ZRTypeInfoResolve(kZRJavaObjectTypeInfo, &target))
        return 0;  // the check fails, and its own error replaces this one
    // Anything that conforms to the Java object type counts as an object, not just that type
    // itself.
    return ZRResolvedTypeInfoConforms(source, target) ? 11 : 0;
}

// An array in the signature (10) is accepted for an object type (11), as TypeCode has no array
// code. The zero test keeps two unknowns from matching each other.
bool CodesMatch(int signature, int type)
{
    return signature != 0 && (signature == type || (signature == 10 && type == 11));
}

// Reads the next type of a parameter signature from text[*at] before end: any number of '[' and
// one code character, an object type running to its ';'. Returns its code, 0 when there is none.
int ReadType(ZRStringRef text, uint32_t* at, uint32_t end)
{
    if (*at >= end)
        return 0;
    // The code comes from the first character, before the brackets are skipped, so "[[I" yields 10
    // and its element type is only checked for being a known character.
    int code = SignatureCode(ZRStringGetCharAtIndex(text, *at));
    while (*at < end && ZRStringGetCharAtIndex(text, *at) == u'[')
        ++*at;
    if (*at >= end)
        return 0;
    char16_t last = ZRStringGetCharAtIndex(text, (*at)++);
    if (last == u'L') {
        while (*at < end && ZRStringGetCharAtIndex(text, *at) != u';')
            ++*at;
        // An object type whose ';' is missing before end is malformed.
        if (*at == end)
            return 0;
        ++*at;
    } else if (SignatureCode(last) == 0) {
        return 0;
    }
    return code;
}

// Example with call kind 1: "(I[BLx;)" has length 8, so reading runs from 1 to 7 and yields 6, 10
// and 11, which fits a handler taking a 32-bit integer and two Java objects. Result "V" then needs
// the null type as return type.
bool SignatureMatches(ZRTypeInfoRef handler, ZRStringRef parameters, ZRStringRef result, int32_t callKind)
{
    if (ZRHandlerTypeInfoIsVariadic(handler))
        return false;
    if (callKind == 4)
        return true;
    uint32_t count = ZRHandlerTypeInfoGetParameterCount(handler);
    // For these call kinds the handler's first parameter has no counterpart in the signature text
    // and is left out of the comparison.
    uint32_t first = callKind == 0 || callKind == 2 || callKind == 5 || callKind == 6 ? 1 : 0;
    uint32_t length = ZRStringGetLength(parameters);
    // Skips the opening and closing parentheses. A text too short to hold both gives end 0, so the
    // first ReadType fails.
    uint32_t at = 1, end = length >= 2 ? length - 1 : 0;
    for (uint32_t i = first; i < count; ++i)
        if (!CodesMatch(ReadType(parameters, &at, end), TypeCode(ZRHandlerTypeInfoGetParameterType(handler, i))))
            return false;
    int returnCode = TypeCode(ZRHandlerTypeInfoGetReturnType(handler));
    // Kind 3 must return an object and kinds 6 and 8 nothing, whatever the result text says; the
    // other listed kinds go on to compare it.
    switch (callKind) {
    case 3:
        return returnCode == 11;
    case 6:
    case 8:
        return returnCode == 1;
    case 0:
    case 1:
    case 2:
    case 5:
    case 7:
        break;
    default:
        if (callKind < 9)
            return true;
        break;
    }
    // One character is enough: "[I" reads as an array and "Lx;" as an object.
    return ZRStringGetLength(result) > 0 && CodesMatch(SignatureCode(ZRStringGetCharAtIndex(result, 0)), returnCode);
}

}  // namespace

bool ZRJavaVMInitialize()
{
    s_initialized = true;
    return true;
}

void ZRJavaVMFinalize() {}

// Repeated calls succeed without making a second type, so ZRJavaObjectCreate can call it each
// time.
bool ZRJavaCreateJavaObjectTypeInfo()
{
    if (kZRJavaObjectTypeInfo != nullptr)
        return true;
    ZRNameRef name = ZRNAME("com.quorvane.java.JavaObject");
    return name != nullptr &&
           ZRNamedCustomTypeInfoCreate(name, kZRNullTypeInfo, &kJavaObjectCallbacks, &kZRJavaObjectTypeInfo);
}

// Borrowed, and null until the type has first been created.
ZRTypeInfoRef ZRJavaGetObjectTypeInfo()
{
    return kZRJavaObjectTypeInfo;
}

// Stores the pointer as given, null included. The caller owns the new value's single reference;
// out is untouched on failure.
bool ZRJavaObjectCreate(void* object, ZRValueRef* out)
{
    ZRCustomValueRef value;
    if (!ZRJavaCreateJavaObjectTypeInfo() || !ZRValueCreateCustom(kZRJavaObjectTypeInfo, sizeof object, &value))
        return false;
    ReferenceOf(value) = object;
    *out = value;
    return true;
}

void* ZRJavaObjectGetObject(ZRValueRef value)
{
    return ReferenceOf(value);
}

bool ZRJavaCheckSignature(ZRTypeInfoRef handlerType, ZRStringRef parameterSignature, ZRStringRef returnSignature,
                          int32_t callKind)
{
    if (SignatureMatches(handlerType, parameterSignature, returnSignature, callKind))
        return true;
    return ZRErrorCreateAndThrow(s_bindingSignatureError, nullptr);
}

void* ZRJavaGetMethodId(ZRStringRef, ZRStringRef, ZRStringRef, int32_t)
{
    FailCall();
    return nullptr;
}

bool ZRJavaCallJNIMethod(void*, int32_t, void*, void**, uint32_t)
{
    return FailCall();
}

bool ZRJavaGetJObjectClassName(void*, ZRStringRef*)
{
    return FailCall();
}

bool ZRJavaConvertJStringToStringRef(void*, ZRStringRef*)
{
    return FailCall();
}

bool ZRJavaConvertStringRefToJString(ZRStringRef, void**)
{
    return FailCall();
}

bool ZRJavaConvertJByteArrayToDataRef(void*, ZRDataRef*)
{
    return FailCall();
}

bool ZRJavaConvertDataRefToJByteArray(ZRDataRef, void**)
{
    return FailCall();
}

// A failure part way leaves the earlier slots filled; ZRJavaFinalize copes with that, since
// releasing null does nothing.
bool ZRJavaInitialize()
{
    ZRNameRef domain = ZRNAME("java");
    if (domain == nullptr)
        return false;
    for (const ErrorRow& row : kErrors) {
        ZRNameRef name = ZRNAME(row.m_name);
        ZRStringRef message = ZRSTR(row.m_message);
        if (name == nullptr || message == nullptr || !ZRNamedErrorTypeInfoCreate(name, domain, message, row.m_slot))
            return false;
    }
    return true;
}

void ZRJavaFinalize()
{
    // Each slot is nulled before its release, so no static is left pointing at a type info this
    // code no longer owns, and a second call releases nothing.
    for (const ErrorRow& row : kErrors)
        ZRValueRelease(std::exchange(*row.m_slot, nullptr));
    ZRValueRelease(std::exchange(kZRJavaObjectTypeInfo, nullptr));
}
