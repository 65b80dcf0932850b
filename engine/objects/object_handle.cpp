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

ZRObjectHandle& ZRObjectHandle::operator=(const ZRObjectHandle& other)
{
    if (m_record != other.m_record) {
        Record* old = std::exchange(m_record, Retain(other.m_record));
        ZRObjectHandle released;
        released.m_record = old;
    }
    return *this;
}

ZRObjectHandle& ZRObjectHandle::operator=(ZRObjectHandle&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_record = std::exchange(other.m_record, nullptr);
    }
    return *this;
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

void ZRObjectHandle::Invalidate()
{
    if (m_record != nullptr) {
        m_record->object = nullptr;
        ++s_invalidationCount;
    }
    Clear();
}
