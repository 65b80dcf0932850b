// Proper lists to and from C arrays of a foreign type: each C value imported through the type (or
// boxed as a foreign value when the type has no bridge), and each element copied or exported back.
#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/foreign.h"
#include "foundation/memory.h"
#include "foundation/proper_list.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "type_info_private.h"

namespace {

// Writes one element into its slot; false when it is neither of the type nor of its bridge type.
bool WriteElement(ZRTypeInfoRef type, const ZRForeignTypeDescriptor* descriptor, ZRValueRef element, void* slot)
{
    ZRTypeInfoRef elementType = ZRValueGetTypeInfo(element);
    if (ZRTypeInfoThroughNamed(elementType) == ZRTypeInfoThroughNamed(type)) {
        std::memcpy(slot, ZRForeignValueGetContentsPtr(static_cast<ZRForeignValueRef>(element)), size_t(descriptor->size));
        return true;
    }
    if (elementType != descriptor->bridgeType)
        return false;
    if (descriptor->exportValue != nullptr)
        return descriptor->exportValue(descriptor, element, false, slot);
    return elementType == kZRNullTypeInfo;  // null stays the zero of a type without a bridge
}

}  // namespace

bool ZRProperListCreateWithForeignValues(ZRTypeInfoRef type, const void* values, uint32_t count, ZRProperListRef* out)
{
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(type);
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        void* contents = const_cast<char*>(static_cast<const char*>(values)) + size_t(i) * descriptor->size;
        ZRAutoRef<ZRValueRef> element;
        if (descriptor->importValue != nullptr) {
            if (!descriptor->importValue(descriptor, contents, false, element.Out()))
                return false;
        } else {
            ZRForeignValueRef boxed;
            if (!ZRForeignValueCreate(type, contents, &boxed))
                return false;
            element.Reset(boxed);
        }
        if (!ZRProperListPushElementOntoBack(list.Get(), element.Get()))
            return false;
    }
    if (!ZRProperListCopyAndRelease(list.Get(), out))
        return false;
    (void)list.Take();
    return true;
}

bool ZRProperListConvertToForeignValues(ZRProperListRef list, ZRTypeInfoRef type, void** outValues,
                                        uint32_t* outCount)
{
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(type);
    uint32_t count = ZRProperListGetLength(list);
    size_t size = size_t(descriptor->size);
    char* block;
    if (!ZRMemoryNew(size * count, reinterpret_cast<void**>(&block)))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!WriteElement(type, descriptor, ZRProperListFetchElementAtIndex(list, i), block + size * i)) {
            ZRMemoryDelete(block);
            return false;
        }
    }
    *outValues = block;
    *outCount = count;
    return true;
}
