// The natives of the Java module. No Java virtual machine runs here: the bridge initialises, wraps
// and unwraps object references, and every conversion fails with its own error type, so modules
// written against the module load, link and fail cleanly where they would reach Java.
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/java.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "modules/standard_library.h"

// These six error types are filled in and released through the kErrors table, under a user count
// kept by ZRJavaModuleInitialize and ZRJavaModuleFinalize. A conversion starts the bridge, unwraps
// or wraps the object reference as needed, and raises the type that matches the step that failed.
// The natives return nothing, so callers learn of a failure from the pending error.
ZRTypeInfoRef kZRJavaCouldNotConvertStringToJStringErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRJavaCouldNotConvertJStringToStringErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRJavaCouldNotConvertDataToJByteArrayErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRJavaCouldNotConvertJByteArrayToDataErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRJavaCouldNotGetObjectClassNameErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRJavaCouldNotCreateJObjectErrorTypeInfo = nullptr;

namespace {

// The slot points at the global that holds the error type, which lets one table drive both
// creation and release.
struct ErrorRow {
    const char* name;
    const char* message;
    ZRTypeInfoRef* slot;
};

// A new error type needs a row here as well as its global; without the row it would stay null.
const ErrorRow kErrors[] = {
    {"com.quorvane.java.ConvertFromStringError", "Could not convert String to Java string",
     &kZRJavaCouldNotConvertStringToJStringErrorTypeInfo},
    {"com.quorvane.java.ConvertToStringError", "Could not convert Java string to String",
     &kZRJavaCouldNotConvertJStringToStringErrorTypeInfo},
    {"com.quorvane.java.ConvertFromDataError", "Could not convert Data to Java byte array",
     &kZRJavaCouldNotConvertDataToJByteArrayErrorTypeInfo},
    {"com.quorvane.java.ConvertToDataError", "Could not convert Java byte array to Data",
     &kZRJavaCouldNotConvertJByteArrayToDataErrorTypeInfo},
    {"com.quorvane.java.FetchJavaClassNameError", "Could not get Java object class name",
     &kZRJavaCouldNotGetObjectClassNameErrorTypeInfo},
    {"com.quorvane.java.CreateJObjectError", "Could not create JObject from Pointer",
     &kZRJavaCouldNotCreateJObjectErrorTypeInfo},
};

// Starts not yet matched by an end.
uint32_t s_users = 0;

// Used for the last end and for undoing a start that failed midway; the slots go back to null so
// that no released type stays reachable.
void ReleaseErrorTypes()
{
    for (const ErrorRow& row : kErrors) {
        ZRValueRelease(*row.slot);
        *row.slot = nullptr;
    }
}

// Each conversion starts the bridge first; a failed conversion raises its own error.
bool StartBridge()
{
    // The generic error is raised only when the bridge does not start. The result is then false,
    // and callers must not add an error of their own.
    return ZRJavaVMInitialize() || ZRErrorThrowGeneric(ZRSTR("could not initialize java"));
}

void Fail(ZRTypeInfoRef type)
{
    ZRAutoRef<ZRErrorRef> error;
    // If the error value cannot be created, nothing is thrown from here.
    if (ZRErrorCreate(type, nullptr, error.Out()))
        ZRErrorThrow(error.Get());
}

}  // namespace

// The module's start and end pair up with each user: the error types live from the first start to
// the last end.
bool ZRJavaModuleInitialize()
{
    // The types already exist, so a further user is only counted.
    if (s_users > 0) {
        ++s_users;
        return true;
    }
    for (const ErrorRow& row : kErrors) {
        // One failing row undoes the rows before it, and the count stays 0, so the next start
        // tries the whole table again.
        if (!ZRNamedErrorTypeInfoCreate(ZRNAME(row.name), ZRNAME("java"), ZRSTR(row.message), row.slot)) {
            ReleaseErrorTypes();
            return false;
        }
    }
    // Created after the error types, so a failure here has to release all of them.
    if (!ZRJavaCreateJavaObjectTypeInfo()) {
        ReleaseErrorTypes();
        return false;
    }
    // Counted only once every step has succeeded, so a failed start needs no matching end.
    s_users = 1;
    return true;
}

void ZRJavaModuleFinalize()
{
    // An end without a start is ignored instead of wrapping the unsigned count. With two users,
    // the first end leaves 1 and keeps the types.
    if (s_users == 0 || --s_users > 0)
        return;
    ReleaseErrorTypes();
}

ZRTypeInfoRef ZRJavaObjectTypeInfo()
{
    return ZRJavaGetObjectTypeInfo();
}

void ZRJavaStringFromJString(ZRValueRef string, ZRStringRef* outString)
{
    // When the bridge fails to start, the && skips both the conversion and Fail, leaving the
    // generic error as the one raised.
    if (StartBridge() && !ZRJavaConvertJStringToStringRef(ZRJavaObjectGetObject(string), outString))
        Fail(kZRJavaCouldNotConvertJStringToStringErrorTypeInfo);
}

// Two steps with an error each: converting the string to a raw reference, then wrapping that
// reference in an object. The wrapping is tried only if the conversion succeeded.
void ZRJavaStringToJString(ZRStringRef string, ZRValueRef* outString)
{
    void* converted = nullptr;
    if (!StartBridge())
        return;
    if (!ZRJavaConvertStringRefToJString(string, &converted))
        Fail(kZRJavaCouldNotConvertStringToJStringErrorTypeInfo);
    else if (!ZRJavaObjectCreate(converted, outString))
        Fail(kZRJavaCouldNotCreateJObjectErrorTypeInfo);
}

void ZRJavaDataFromJByteArray(ZRValueRef byteArray, ZRDataRef* outData)
{
    if (StartBridge() && !ZRJavaConvertJByteArrayToDataRef(ZRJavaObjectGetObject(byteArray), outData))
        Fail(kZRJavaCouldNotConvertJByteArrayToDataErrorTypeInfo);
}

// Follows the same two steps as ZRJavaStringToJString, so a failure to wrap raises the object
// creation error, not the data one.
void ZRJavaDataToJByteArray(ZRDataRef data, ZRValueRef* outByteArray)
{
    void* converted = nullptr;
    if (!StartBridge())
        return;
    if (!ZRJavaConvertDataRefToJByteArray(data, &converted))
        Fail(kZRJavaCouldNotConvertDataToJByteArrayErrorTypeInfo);
    else if (!ZRJavaObjectCreate(converted, outByteArray))
        Fail(kZRJavaCouldNotCreateJObjectErrorTypeInfo);
}

void ZRJavaGetClassName(ZRValueRef object, ZRStringRef* outName)
{
    if (StartBridge() && !ZRJavaGetJObjectClassName(ZRJavaObjectGetObject(object), outName))
        Fail(kZRJavaCouldNotGetObjectClassNameErrorTypeInfo);
}

// Only reads the reference out of the wrapper, so the bridge is not started and no error is raised
// here.
void ZRJavaUnwrapJObject(ZRValueRef object, void** outPointer)
{
    *outPointer = ZRJavaObjectGetObject(object);
}

void ZRJavaWrapJObject(void* pointer, ZRValueRef* outObject)
{
    // An error already pending from the creation is kept, as it tells the cause; the module's own
    // error is raised only when there is none.
    if (!ZRJavaObjectCreate(pointer, outObject) && !ZRErrorIsPending())
        Fail(kZRJavaCouldNotCreateJObjectErrorTypeInfo);
}
