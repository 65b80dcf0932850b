// Controls that arrive from the clipboard: they join the current card of the default stack as new
// controls, with ids of that stack.
#include "controls/control.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/stack.h"

void ZRControl::Paste()
{
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr || stack->IsCantModify())
        return;
    ClearIds();
    SetParent(card);
    AttachToOwner(kZRControlPlaceAsIs, false);
}
