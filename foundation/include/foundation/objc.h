// Objective-C types on a platform without an Objective-C runtime: the object type and the three
// identifier types exist as type infos, and object values can be made, but an object's identifier
// is always null and delegates cannot be made.
#pragma once
#include "foundation/types.h"

extern "C" {

// The named custom type "com.quorvane.objc.ObjcObject" of object values, and the named foreign
// types "com.quorvane.objc.Id", "...RetainedId" and "...AutoreleasedId" (C pointers bridging to
// object values). Made at start-up; the getters return them borrowed.
extern ZRTypeInfoRef kZRObjcObjectTypeInfo;
extern ZRTypeInfoRef kZRObjcIdTypeInfo;
extern ZRTypeInfoRef kZRObjcRetainedIdTypeInfo;
extern ZRTypeInfoRef kZRObjcAutoreleasedIdTypeInfo;
ZRTypeInfoRef ZRObjcObjectTypeInfo();
ZRTypeInfoRef ZRObjcIdTypeInfo();
ZRTypeInfoRef ZRObjcRetainedIdTypeInfo();
ZRTypeInfoRef ZRObjcAutoreleasedIdTypeInfo();

// A new object value whose identifier is null: the given identifier is not kept. False means
// out-of-memory is pending.
bool ZRObjcObjectCreateWithId(void* identifier, ZRValueRef* out);
bool ZRObjcObjectCreateWithRetainedId(void* identifier, ZRValueRef* out);
bool ZRObjcObjectCreateWithAutoreleasedId(void* identifier, ZRValueRef* out);
// The value's identifier, always null here.
void* ZRObjcObjectGetId(ZRValueRef value);
void* ZRObjcObjectGetRetainedId(ZRValueRef value);
void* ZRObjcObjectGetAutoreleasedId(ZRValueRef value);

// Delegates cannot be made: false with no error pending, and nothing written.
bool ZRObjcCreateDelegateWithContext(ZRStringRef protocol, ZRArrayRef handlers, ZRValueRef context, ZRValueRef* out);
bool ZRObjcCreateDelegate(ZRStringRef protocol, ZRArrayRef handlers, ZRValueRef* out);
bool ZRObjcCreateInformalDelegateWithContext(ZRProperListRef protocols, ZRArrayRef handlers, ZRValueRef context,
                                             ZRValueRef* out);
bool ZRObjcCreateInformalDelegate(ZRProperListRef protocols, ZRArrayRef handlers, ZRValueRef* out);

// A new object value with a null identifier standing for an action proxy (the caller owns it), or
// null with out-of-memory pending; the arguments are not used. Its selector is always null.
ZRValueRef ZRObjcObjectCreateActionProxy(ZRHandlerRef handler, ZRValueRef context);
void* ZRObjcObjectGetActionProxySelector(ZRValueRef proxy);

}  // extern "C"
