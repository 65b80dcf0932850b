// Stacks that arrive as copies: pasted from the clipboard (renamed when the name is taken) and
// cloned by the clone command. Both join the main stacks under the project's main stack.
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "mode/stack_factory.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"

namespace {

// The name as a string, "Unnamed" for an unnamed stack.
bool NameText(ZRStack* stack, ZRStringRef* out)
{
    if (ZRNameIsEmpty(stack->GetName()))
        return ZRStringCreateWithCString("Unnamed", out);
    return ZRStringCopy(ZRNameGetString(stack->GetName()), out);
}

bool SetNameFromString(ZRStack* stack, ZRStringRef text)
{
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreate(text, name.Out()))
        return false;
    stack->SetName(name.Get());
    return true;
}

bool IsTaken(ZRStringRef name)
{
    return ZRdispatcher != nullptr && ZRdispatcher->FindStack(name) != nullptr;
}

// Joins the main stacks under the project's main stack, centred on the default stack.
void JoinMainStacks(ZRStack* stack)
{
    if (ZRdispatcher == nullptr)
        return;
    ZRStack* main = ZRdispatcher->GetStacks();
    stack->SetParent(main != nullptr ? static_cast<ZRObject*>(main) : ZRdispatcher);
    ZRdispatcher->AddMainStack(stack);
    if (ZRObject* defaultStack = ZRdefaultstack.Get())
        stack->PositionRelativeTo(defaultStack->GetRect(), kZRObjectPlaceCenterHorizontally,
                                  kZRObjectPlaceCenterVertically);
}

}  // namespace

bool ZRStack::RenameForPaste()
{
    if (!IsTaken(ZRNameGetString(GetName())))
        return true;
    ZRAutoRef<ZRStringRef> old, candidate;
    if (!NameText(this, old.Out()) || !ZRStringFormat(candidate.Out(), "Copy of %@", old.Get()))
        return false;
    for (uint32_t n = 2; IsTaken(candidate.Get()); ++n)
        if (!ZRStringFormat(candidate.Out(), "Copy (%u) of %@", n, old.Get()))
            return false;
    return SetNameFromString(this, candidate.Get());
}

void ZRStack::Paste()
{
    if (!RenameForPaste())
        ZRErrorReset();  // it keeps its name
    JoinMainStacks(this);
    Open();
}

ZRStack* ZRStack::Clone()
{
    StopEditingGroup();
    ZRStack* copy;
    if (!ZRModeCopyStack(this, &copy))
        return nullptr;
    JoinMainStacks(copy);
    ZRRectangle rect = copy->GetRect();
    rect.x = int16_t(rect.x + 32);
    rect.y = int16_t(rect.y + 32);
    copy->SetRect(rect);
    copy->SendNotice(ZREngineName<"newStack">());
    return copy;
}
