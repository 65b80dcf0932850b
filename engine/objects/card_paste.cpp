// Cards that arrive from the clipboard. A pickled card carries no controls (cards that show any
// are not read back), so it only needs a place and an id in the default stack.
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/stack.h"

void ZRCard::Paste()
{
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    if (stack == nullptr || stack->IsCantModify())
        return;
    SetId(stack->NewId());
    stack->AddCard(this);
}
