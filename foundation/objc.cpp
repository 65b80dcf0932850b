// Objective-C types without a runtime: object values are custom values holding one identifier,
// which is always null, and the three identifier types are foreign pointer types that import every
// C pointer as a new object value and export every object value as its (null) identifier.
#include "foundation/objc.h"

#include <cstring>
#include <utility>

#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/hash.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "foundation_private.h"

// Sets up one custom value type and three foreign pointer types bridged to it, and answers the
// object, delegate and action proxy calls with empty results. ZRObjcInitialize has to run first:
// it makes the object type, then one foreign type for each row of kIdRows. From then on the
// creators and the import callback all go through CreateObject, whatever pointer they are given.
// The delegate creators simply report failure. ZRObjcFinalize empties the four globals in the
// reverse order of dependence.
ZRTypeInfoRef kZRObjcObjectTypeInfo = nullptr;
ZRTypeInfoRef kZRObjcIdTypeInfo = nullptr;
ZRTypeInfoRef kZRObjcRetainedIdTypeInfo = nullptr;
ZRTypeInfoRef kZRObjcAutoreleasedIdTypeInfo = nullptr;

namespace {

// Returns a reference into the value's own payload, so it is valid only while the value lives. The
// casts check nothing: the value must be a custom value whose payload holds a pointer.
void*& IdentifierOf(ZRValueRef value)
{
    return *static_cast<void**>(ZRValueGetCustomPayload(static_cast<ZRCustomValueRef>(value)));
}

// No second object is made. With release set, the caller's reference simply moves to *out;
// otherwise *out gets a new reference to the same object.
bool CopyObject(ZRValueRef value, bool release, ZRValueRef* out)
{
    *out = release ? value : ZRValueRetain(value);
    return true;
}

// Objects compare by identifier, not by address, so two separate objects with null identifiers are
// equal. HashObject reads the same word and therefore agrees.
bool ObjectsAreEqual(ZRValueRef value, ZRValueRef other)
{
    return value == other || IdentifierOf(value) == IdentifierOf(other);
}

uint32_t HashObject(ZRValueRef value)
{
    return ZRHashPointer(IdentifierOf(value));
}

bool DescribeObject(ZRValueRef value, ZRStringRef* out)
{
    return ZRStringFormat(out, "<objc object %p>", IdentifierOf(value));
}

constexpr ZRValueCustomCallbacks kObjectCallbacks = {
    .flags = 0,
    .destroy = nullptr,
    .copy = CopyObject,
    .equal = ObjectsAreEqual,
    .hash = HashObject,
    .describe = DescribeObject,
    .isMutable = nullptr,
    .mutableCopy = nullptr,
};

// Nothing here writes the payload, so the null identifier depends on ZRValueCreateCustom handing
// out a zeroed one.
bool CreateObject(ZRValueRef* out)
{
    ZRCustomValueRef value;
    if (!ZRValueCreateCustom(kZRObjcObjectTypeInfo, sizeof(void*), &value))
        return false;
    *out = value;
    return true;
}

// Copying the bytes avoids assuming that contents is aligned for a pointer.
void* ReadPointer(const void* contents)
{
    void* pointer;
    std::memcpy(&pointer, contents, sizeof pointer);
    return pointer;
}

// A slot of these types owns nothing: the pointer in it carries no reference.
void FinalizeNothing(void*) {}

// Serves as both move and copy. The source need not be cleared after a move, because neither slot
// owns what it points to.
bool CopyPointer(const ZRForeignTypeDescriptor*, void* source, void* target)
{
    std::memcpy(target, source, sizeof(void*));
    return true;
}

bool AlwaysEqual(const ZRForeignTypeDescriptor*, void*, void*, bool* out)
{
    *out = true;
    return true;
}

bool HashPointer(const ZRForeignTypeDescriptor*, void* contents, uint32_t* out)
{
    *out = ZRHashPointer(ReadPointer(contents));
    return true;
}

// Neither the pointer nor the flag is looked at, so importing the same pointer twice gives two
// distinct objects.
bool ImportObject(const ZRForeignTypeDescriptor*, void*, bool, ZRValueRef* out)
{
    return CreateObject(out);
}

// Id exports the object's identifier; the retained and autoreleased forms a null pointer. Both
// are null here, and the value is never looked at.
bool ExportIdentifier(const ZRForeignTypeDescriptor*, ZRValueRef value, bool release, void* contents)
{
    void* identifier = nullptr;
    std::memcpy(contents, &identifier, sizeof identifier);
    // With release set the caller has handed over its reference, which would leak if it were not
    // dropped here.
    if (release)
        ZRValueRelease(value);
    return true;
}

// The describe callback has no argument that could carry a format, so each format is built into
// its own instance of this function.
template <const char* Format>
bool DescribePointer(const ZRForeignTypeDescriptor*, void* contents, ZRStringRef* out)
{
    return ZRStringFormat(out, Format, ReadPointer(contents));
}

// A string literal cannot be a template argument, but a named constant array can.
constexpr char kIdFormat[] = "<objc id %p>";
constexpr char kRetainedIdFormat[] = "<objc retained id %p>";
constexpr char kAutoreleasedIdFormat[] = "<objc autoreleased id %p>";

// m_slot points at the global that CreateIdType fills and ZRObjcFinalize later clears, so one
// table drives both.
struct IdRow {
    ZRTypeInfoRef* m_slot;
    const char* m_name;
    bool (*m_describe)(const ZRForeignTypeDescriptor*, void*, ZRStringRef*);
};

constexpr IdRow kIdRows[] = {
    {&kZRObjcIdTypeInfo, "com.quorvane.objc.Id", DescribePointer<kIdFormat>},
    {&kZRObjcRetainedIdTypeInfo, "com.quorvane.objc.RetainedId", DescribePointer<kRetainedIdFormat>},
    {&kZRObjcAutoreleasedIdTypeInfo, "com.quorvane.objc.AutoreleasedId", DescribePointer<kAutoreleasedIdFormat>},
};

constexpr uint8_t kPointerLayout = kZRForeignLayoutPointer;

bool CreateIdType(const IdRow& row)
{
    // The bridge type is read from its global at this moment, so the object type must already
    // exist.
    ZRForeignTypeDescriptor descriptor = {
        .size = sizeof(void*),
        .baseType = kZRNullTypeInfo,
        .bridgeType = kZRObjcObjectTypeInfo,
        .layout = &kPointerLayout,
        .layoutCount = 1,
        .initialize = nullptr,
        .finalize = FinalizeNothing,
        .defined = nullptr,
        .move = CopyPointer,
        .copy = CopyPointer,
        .equal = AlwaysEqual,
        .hash = HashPointer,
        .importValue = ImportObject,
        .exportValue = ExportIdentifier,
        .describe = row.m_describe,
        .promotedType = kZRNullTypeInfo,
        .promote = nullptr,
    };
    ZRNameRef name = ZRNAME(row.m_name);
    return name != nullptr && ZRNamedForeignTypeInfoCreate(name, &descriptor, row.m_slot);
}

}  // namespace

ZRTypeInfoRef ZRObjcObjectTypeInfo()
{
    return kZRObjcObjectTypeInfo;
}

ZRTypeInfoRef ZRObjcIdTypeInfo()
{
    return kZRObjcIdTypeInfo;
}

ZRTypeInfoRef ZRObjcRetainedIdTypeInfo()
{
    return kZRObjcRetainedIdTypeInfo;
}

ZRTypeInfoRef ZRObjcAutoreleasedIdTypeInfo()
{
    return kZRObjcAutoreleasedIdTypeInfo;
}

bool ZRObjcObjectCreateWithId(void*, ZRValueRef* out)
{
    return CreateObject(out);
}

bool ZRObjcObjectCreateWithRetainedId(void*, ZRValueRef* out)
{
    return CreateObject(out);
}

bool ZRObjcObjectCreateWithAutoreleasedId(void*, ZRValueRef* out)
{
    return CreateObject(out);
}

void* ZRObjcObjectGetId(ZRValueRef value)
{
    return IdentifierOf(value);
}

void* ZRObjcObjectGetRetainedId(ZRValueRef)
{
    return nullptr;
}

void* ZRObjcObjectGetAutoreleasedId(ZRValueRef)
{
    return nullptr;
}

// On this failure the out slot is left unwritten, so a caller must not read it.
bool ZRObjcCreateDelegateWithContext(ZRStringRef, ZRArrayRef, ZRValueRef, ZRValueRef*)
{
    return false;
}

bool ZRObjcCreateDelegate(ZRStringRef, ZRArrayRef, ZRValueRef*)
{
    return false;
}

bool ZRObjcCreateInformalDelegateWithContext(ZRProperListRef, ZRArrayRef, ZRValueRef, ZRValueRef*)
{
    return false;
}

bool ZRObjcCreateInformalDelegate(ZRProperListRef, ZRArrayRef, ZRValueRef*)
{
    return false;
}

// Reports failure as a null result instead of a bool. The handler and the value are ignored and
// gain no reference.
ZRValueRef ZRObjcObjectCreateActionProxy(ZRHandlerRef, ZRValueRef)
{
    ZRValueRef proxy;
    return CreateObject(&proxy) ? proxy : nullptr;
}

void* ZRObjcObjectGetActionProxySelector(ZRValueRef)
{
    return nullptr;
}

bool ZRObjcInitialize()
{
    ZRNameRef name = ZRNAME("com.quorvane.objc.ObjcObject");
    if (name == nullptr || !ZRNamedCustomTypeInfoCreate(name, kZRNullTypeInfo, &kObjectCallbacks, &kZRObjcObjectTypeInfo))
        return false;
    // If a row fails, the types made before it stay in their globals, where ZRObjcFinalize finds
    // them.
    for (const IdRow& row : kIdRows)
        if (!CreateIdType(row))
            return false;
    return true;
}

void ZRObjcFinalize()
{
    // The foreign types go first because they name the object type as their bridge.
    for (const IdRow& row : kIdRows)
        ZRValueRelease(std::exchange(*row.m_slot, nullptr));
    ZRValueRelease(std::exchange(kZRObjcObjectTypeInfo, nullptr));
}
