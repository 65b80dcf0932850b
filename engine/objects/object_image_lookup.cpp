// Which image an object's icon or pattern names. A behavior carries its images with it, so the
// stacks of the behaviors along the owner chain are asked before the object's own stack.
#include "controls/control.h"
#include "exec/parent_script.h"
#include "objects/object.h"
#include "objects/stack.h"

namespace {

template <typename Find>
ZRObject* ResolveImage(ZRObject* object, Find find)
{
    for (ZRObject* owner = object; owner != nullptr; owner = owner->GetParent()) {
        if (!owner->ResolveBehavior())
            return nullptr;
        for (ZRParentScriptUse* use = owner->GetParentScript(); use != nullptr; use = use->GetChainedUse()) {
            ZRObject* behavior = use->GetParentScript()->GetObject();
            auto* stack = behavior != nullptr ? dynamic_cast<ZRStack*>(behavior->GetStack().Get()) : nullptr;
            if (stack == nullptr)
                break;
            if (ZRObject* image = find(stack, true))
                return image;
        }
        if (owner->GetType() == kZRObjectTypeStack)
            break;
    }
    // An object outside any stack (a detached one) has no images to find.
    auto* stack = dynamic_cast<ZRStack*>(object->GetStack().Get());
    return stack != nullptr ? find(stack, false) : nullptr;
}

}  // namespace

ZRObject* ZRObject::ResolveImageById(uint32_t id)
{
    return ResolveImage(this, [id](ZRStack* stack, bool behavior) -> ZRObject* {
        return behavior ? stack->GetObjectById(kZRObjectTypeImage, id, true)
                        : stack->GetObjectOfKindById(kZRObjectTypeImage, id);
    });
}

ZRObject* ZRObject::ResolveImageByName(ZRStringRef name)
{
    return ResolveImage(this, [name](ZRStack* stack, bool) { return stack->FindObject(kZRObjectTypeImage, name); });
}
