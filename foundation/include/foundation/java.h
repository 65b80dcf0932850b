// The Java bridge. This platform runs no Java virtual machine: the bridge can be marked initialised,
// Java object values can be made and compared, and binding signatures can be checked against
// handler types, but every call into Java fails. Before initialisation the calls raise
// "quorvane.java.JRENotSupported"; after it they fail with no error pending.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// The named custom type "com.quorvane.java.JavaObject" of Java object values; null until
// ZRJavaCreateJavaObjectTypeInfo has made it.
extern ZRTypeInfoRef kZRJavaObjectTypeInfo;

// Marks the bridge initialised; always true.
bool ZRJavaVMInitialize();
// Does nothing: the bridge stays marked.
void ZRJavaVMFinalize();

// Makes kZRJavaObjectTypeInfo (once; later calls find it made). False means out-of-memory is
// pending.
bool ZRJavaCreateJavaObjectTypeInfo();
ZRTypeInfoRef ZRJavaGetObjectTypeInfo();
// A Java object value holding the reference unchanged; the type must have been made.
bool ZRJavaObjectCreate(void* object, ZRValueRef* out);
// The reference a Java object value holds.
void* ZRJavaObjectGetObject(ZRValueRef value);

// Whether handlerType fits the JNI signature: parameterSignature is "(...)" of the parameter types,
// returnSignature the result type, callKind says which parameter is the object acted on and how
// the result is checked. False with "quorvane.java.BindingStringSignatureError" pending otherwise.
bool ZRJavaCheckSignature(ZRTypeInfoRef handlerType, ZRStringRef parameterSignature, ZRStringRef returnSignature,
                          int32_t callKind);

// Calls into Java: never done here.
void* ZRJavaGetMethodId(ZRStringRef className, ZRStringRef member, ZRStringRef signature, int32_t callKind);
bool ZRJavaCallJNIMethod(void* methodId, int32_t callKind, void* result, void** arguments, uint32_t count);
bool ZRJavaGetJObjectClassName(void* object, ZRStringRef* out);
bool ZRJavaConvertJStringToStringRef(void* javaString, ZRStringRef* out);
bool ZRJavaConvertStringRefToJString(ZRStringRef string, void** out);
bool ZRJavaConvertJByteArrayToDataRef(void* javaArray, ZRDataRef* out);
bool ZRJavaConvertDataRefToJByteArray(ZRDataRef data, void** out);

}  // extern "C"
