// Card references to controls: resolving the id through the card's stack, and the five-byte
// record of stack files.
#include "objects/object_pointer.h"

#include "controls/control.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

// Holds a control's id together with a handle to the control it last resolved to. The id is what
// gets saved, and the handle is a cache that Refresh refills by looking the id up in the stack
// that is the card's parent. Each change of card or id ends in TellCard, so the card is told the
// id currently in force.
void ZRObjectPointer::SetCard(ZRCard* card)
{
    m_card.Assign(card);
    TellCard();
}

void ZRObjectPointer::SetId(uint32_t id)
{
    m_object.Clear();
    m_id = id;
    TellCard();
}

void ZRObjectPointer::SetObject(ZRControl* control)
{
    m_object.Assign(control);
    // A null control leaves id 0, so the reference names nothing.
    m_id = control != nullptr ? control->GetId() : 0;
    TellCard();
}

void ZRObjectPointer::TellCard()
{
    if (ZRObject* card = m_card.Get())
        static_cast<ZRCard*>(card)->NoteReferenceId(m_id);
}

void ZRObjectPointer::Resolve()
{
    // The stack is searched only when the handle has gone invalid.
    if (!m_object.IsValid())
        Refresh();
}

ZRControl* ZRObjectPointer::Refresh()
{
    ZRObject* card = m_card.Get();
    ZRObject* stack = card != nullptr ? card->GetParent() : nullptr;
    if (stack == nullptr || stack->GetType() != kZRObjectTypeStack) {
        m_object.Clear();
        return nullptr;
    }
    // Assigning the control the handle already holds leaves its record untouched.
    ZRControl* control = static_cast<ZRStack*>(stack)->GetObjectById(kZRObjectTypeAnyControl, m_id, false);
    m_object.Assign(control);
    return control;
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
    // A reference that finds no control returns true, so it does not count as a failed visit.
    return control == nullptr || control->Traverse(style, part, visitor);
}

ZRIOStatus ZRObjectPointer::Save(ZRIOHandle* handle, uint32_t) const
{
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordObjectPointer, handle);
    return status == kZRIOStatusNormal ? ZRIOWriteUInt32(m_id, handle) : status;
}

ZRIOStatus ZRObjectPointer::Load(ZRIOHandle* handle)
{
    // Reads only the four id bytes; the record type byte that Save writes first must already have
    // been consumed.
    ZRIOStatus status = ZRIOReadUInt32(&m_id, handle);
    TellCard();
    return status;
}
