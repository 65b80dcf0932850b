// Cards that arrive from the clipboard. A pickled card is followed by the controls it shows, in
// the order of its references; it carries them until it is pasted. Pasting gives every control
// and member a new id of the default stack, so that a card pasted into its own stack shares
// nothing with the card it was copied from.
#include <utility>

#include "controls/control.h"
#include "mode/object_pickle.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/object_pointer.h"
#include "objects/stack.h"

void ZRCard::CarryControl(ZRControl* control)
{
    control->AppendTo(m_carried);
}

void ZRCard::Paste()
{
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    if (stack == nullptr || stack->IsCantModify())
        return;
    SetParent(stack);
    SetId(stack->NewId());
    // The controls came in the order of the references that show them.
    ZRObjectPointer* references = std::exchange(m_objects, nullptr);
    while (references != nullptr && m_carried != nullptr) {
        ZRObjectPointer* reference = references->RemoveFrom(references);
        ZRControl* control = m_carried->RemoveFrom(m_carried);
        control->ClearIds();
        GiveNewIds(control, *stack);
        control->SetParent(this);
        stack->AddControl(control);
        reference->AppendTo(m_objects);
        reference->SetObject(control);
        ++m_shownChanges;
        // Before the card is shown, so that its open and "newCard" handlers see its text.
        ZRObjectPickleMoveCardData(control, GetId());
    }
    while (references != nullptr)
        delete references->RemoveFrom(references);
    while (m_carried != nullptr)
        delete m_carried->RemoveFrom(m_carried);
    stack->AddCard(this);
}
