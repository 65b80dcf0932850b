// The row accessors of the object table that live with their own subject: custom properties and
// their sets, the script and behavior properties, and the whole-object property array. Each has
// the form its row's type asks for and reports failure only through the context.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/keyed_object_target.h"

class ZRExecContext;
class ZRObject;
using ZRRowTarget = const ZRKeyedObjectTarget&;

// Memory ran out in an accessor: the pending error is dropped and the context's status becomes
// error. Answers false.
bool ZRObjectPropertyFailMemory(ZRExecContext& context);

// "custompropertyset", "custompropertysets", "customkeys" (keyed by a set name, or the current
// set) and "customproperties".
void ZRObjectGetCustomPropertySet(ZRExecContext& context, ZRRowTarget target, ZRStringRef& out);
void ZRObjectSetCustomPropertySet(ZRExecContext& context, ZRRowTarget target, ZRStringRef name);
void ZRObjectGetCustomPropertySets(ZRExecContext& context, ZRRowTarget target, uint32_t& count, ZRStringRef*& names);
void ZRObjectSetCustomPropertySets(ZRExecContext& context, ZRRowTarget target, uint32_t count,
                                   const ZRStringRef* names);
void ZRObjectGetCustomKeys(ZRExecContext& context, ZRRowTarget target, ZRStringRef& out);
void ZRObjectSetCustomKeys(ZRExecContext& context, ZRRowTarget target, ZRStringRef keys);
void ZRObjectGetCustomProperties(ZRExecContext& context, ZRRowTarget target, ZRValueRef& out);
void ZRObjectSetCustomProperties(ZRExecContext& context, ZRRowTarget target, ZRValueRef value);

// "script", "behavior", "scriptstatus" and the introspection rows.
void ZRObjectGetScript(ZRExecContext& context, ZRRowTarget target, ZRStringRef& out);
void ZRObjectSetScript(ZRExecContext& context, ZRRowTarget target, ZRStringRef script);
void ZRObjectGetBehavior(ZRExecContext& context, ZRRowTarget target, ZRStringRef*& out);
void ZRObjectSetBehavior(ZRExecContext& context, ZRRowTarget target, ZRStringRef behavior);
void ZRObjectGetScriptStatus(ZRExecContext& context, ZRRowTarget target, uint32_t& out);
void ZRObjectGetAvailableHandlers(ZRExecContext& context, ZRRowTarget target, ZRProperListRef& lines);
void ZRObjectGetEffectiveAvailableHandlers(ZRExecContext& context, ZRRowTarget target, ZRProperListRef& lines);
void ZRObjectGetAvailableVariables(ZRExecContext& context, ZRRowTarget target, ZRStringRef& out);
void ZRObjectGetScriptDescription(ZRExecContext& context, ZRRowTarget target, ZRValueRef& out);
void ZRObjectGetEffectiveScriptDescription(ZRExecContext& context, ZRRowTarget target, ZRValueRef& out);
// Makes the object the behavior's user, or removes its behavior (null): 678 for a cycle, 673 for
// an object that is neither a button nor a stack, 898 while the current behavior runs a handler.
void ZRObjectSetBehaviorObject(ZRExecContext& context, ZRObject* object, ZRObject* behavior);
void ZRObjectGetBehaviorUses(ZRExecContext& context, ZRRowTarget target, ZRArrayRef& out);

// "properties", plain and effective, and its setter.
void ZRObjectGetPropertiesArray(ZRExecContext& context, ZRRowTarget target, ZRArrayRef& out);
void ZRObjectGetEffectivePropertiesArray(ZRExecContext& context, ZRRowTarget target, ZRArrayRef& out);
void ZRObjectSetPropertiesArray(ZRExecContext& context, ZRRowTarget target, ZRArrayRef array);
