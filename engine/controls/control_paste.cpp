// Controls that arrive from the clipboard: they join the current card of the default stack as new
// controls, with ids of that stack. One whose centre would lie off the card is centred on it, and
// under the pointer tool the controls pasted together become the selection.
#include "controls/control.h"
#include "foundation/error.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/rectangle.h"
#include "objects/selected_list.h"
#include "objects/stack.h"

namespace {

constexpr uint32_t kToolPointer = 16;

}  // namespace

void ZRControl::Paste()
{
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr || stack->IsCantModify())
        return;
    ClearIds();
    SetParent(card);
    const ZRRectangle rect = GetRect();
    ZRRectangle area = card->GetRect();
    // Without a window a card has no size of its own: it is as large as its stack.
    if (area.width == 0 || area.height == 0)
        area = ZRRectangle{0, 0, stack->GetRect().width, stack->GetRect().height};
    if (!ZRRectangleContainsPoint(area, rect.x + rect.width / 2, rect.y + rect.height / 2))
        SetGeometry(ZRRectangleCenterIn(area, rect.width, rect.height));
    const ZRObjectHandle self(this);
    AttachToOwner(kZRControlPlaceAsIs, false);
    if (!self.IsValid() || GetEffectiveTool() != kToolPointer || GetOpenCount() == 0)
        return;
    // The paste keeps the selection busy, so the controls pasted before this one stay selected.
    ZRselected.Clear(false);
    if (!ZRselected.Add(this, true))
        ZRErrorReset();
}
