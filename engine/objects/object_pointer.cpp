// Card references to controls: resolving the id through the card's stack, and the five-byte
// record of stack files.
#include "objects/object_pointer.h"

#include "controls/control.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

void ZRObjectPointer::SetCard(ZRCard* card)
{
    m_card.Assign(card);
}

void ZRObjectPointer::SetId(uint32_t id)
{
    m_object.Clear();
    m_id = id;
}

void ZRObjectPointer::SetObject(ZRControl* control)
{
    m_object.Assign(control);
    m_id = control != nullptr ? control->GetId() : 0;
}

void ZRObjectPointer::Resolve()
{
    if (m_object.IsValid())
        return;
    m_object.Clear();
    ZRObject* card = m_card.Get();
    ZRObject* stack = card != nullptr ? card->GetParent() : nullptr;
    if (stack == nullptr || stack->GetType() != kZRObjectTypeStack)
        return;
    m_object.Assign(static_cast<ZRStack*>(stack)->GetObjectById(kZRObjectTypeAnyControl, m_id, false));
}

ZRObjectHandle ZRObjectPointer::GetObjectHandle()
{
    Resolve();
    return m_object;
}

ZRControl* ZRObjectPointer::GetObject()
{
    Resolve();
    return static_cast<ZRControl*>(m_object.Get());
}

bool ZRObjectPointer::Visit(uint32_t style, uint32_t part, ZRObjectVisitor& visitor)
{
    ZRControl* control = GetObject();
    return control == nullptr || control->Traverse(style, part, visitor);
}

ZRIOStatus ZRObjectPointer::Save(ZRIOHandle* handle, uint32_t) const
{
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordObjectPointer, handle);
    return status == kZRIOStatusNormal ? ZRIOWriteUInt32(m_id, handle) : status;
}

ZRIOStatus ZRObjectPointer::Load(ZRIOHandle* handle)
{
    return ZRIOReadUInt32(&m_id, handle);
}
