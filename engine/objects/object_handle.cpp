// The shared record behind weak handles: a count of holders and the object, cleared when the
// object goes. The object's own reference is one of the holders, so the record outlives the
// object exactly as long as some handle still refers to it.
#include "objects/object_handle.h"

#include <utility>

#include "objects/object.h"

ZRObjectHandle::ZRObjectHandle(ZRObject* object)
{
    Assign(object);
}

void ZRObjectHandle::Assign(ZRObject* object)
{
    if (object != nullptr)
        *this = object->GetHandle();
    else
        Clear();
}

uint32_t ZRObjectHandle::GetRetainCount() const
{
    return m_record != nullptr ? m_record->refCount : 0;
}

ZRObjectHandle ZRObjectHandle::CreateOwn(ZRObject* object)
{
    ZRObjectHandle handle;
    handle.m_record = new Record{1, object};
    return handle;
}

void ZRObjectHandle::Invalidate(uint32_t uncountedHolders)
{
    if (m_record != nullptr) {
        m_record->object = nullptr;
        m_record->refCount += uncountedHolders;
        ++s_invalidationCount;
    }
    Clear();
}
