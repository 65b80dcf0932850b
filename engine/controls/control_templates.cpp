// The template button, field, group, scrollbar, graphic, player, image and EPS, made fresh at engine
// open and by "reset".
#include "controls/control_templates.h"

#include <new>

#include "controls/button.h"
#include "controls/eps.h"
#include "controls/field.h"
#include "controls/graphic.h"
#include "controls/group.h"
#include "controls/image.h"
#include "controls/player.h"
#include "controls/scrollbar.h"
#include "foundation/error.h"

// Holds one prototype control for each of eight kinds in global pointers, which this code creates
// and deletes. ZRControlTemplateSlot maps a kind to its pointer, and the create and release loops
// reach the globals through it. ZRControlTemplatesCreate fills only empty slots, so getting fresh
// templates takes a call to ZRControlTemplatesRelease first.
ZRControl* ZRtemplatebutton = nullptr;
ZRControl* ZRtemplatefield = nullptr;
ZRControl* ZRtemplategroup = nullptr;
ZRControl* ZRtemplatescrollbar = nullptr;
ZRControl* ZRtemplategraphic = nullptr;
ZRControl* ZRtemplateplayer = nullptr;
ZRControl* ZRtemplateimage = nullptr;
ZRControl* ZRtemplateeps = nullptr;

namespace {

// Each kind listed here needs a case in ZRControlTemplateSlot, whose result the loops dereference
// unchecked, and a branch in ZRControlTemplateCreate, or creation would end as out of memory.
constexpr ZRObjectType kTemplateKinds[] = {kZRObjectTypeButton,    kZRObjectTypeField,   kZRObjectTypeGroup,
                                           kZRObjectTypeScrollbar, kZRObjectTypeGraphic, kZRObjectTypePlayer,
                                           kZRObjectTypeImage,     kZRObjectTypeEPS};

}  // namespace

// The result is not put in a slot, so it belongs to the caller. Null comes back for a kind without
// a template as well as when memory runs out.
ZRControl* ZRControlTemplateCreate(ZRObjectType kind)
{
    ZRControl* made = nullptr;
    if (kind == kZRObjectTypeButton)
        made = new (std::nothrow) ZRButton();
    else if (kind == kZRObjectTypeField)
        made = new (std::nothrow) ZRField();
    else if (kind == kZRObjectTypeGroup)
        made = new (std::nothrow) ZRGroup();
    else if (kind == kZRObjectTypeScrollbar)
        made = new (std::nothrow) ZRScrollbar();
    else if (kind == kZRObjectTypeGraphic)
        made = new (std::nothrow) ZRGraphic();
    else if (kind == kZRObjectTypePlayer)
        made = new (std::nothrow) ZRPlayer();
    else if (kind == kZRObjectTypeImage)
        made = new (std::nothrow) ZRImage();
    else if (kind == kZRObjectTypeEPS)
        made = new (std::nothrow) ZREPS();
    if (made == nullptr)
        return nullptr;
    // Scrollbars and players keep their own square sizes, an EPS control the size of its box.
    if (kind != kZRObjectTypeScrollbar && kind != kZRObjectTypePlayer && kind != kZRObjectTypeEPS)
        made->SetRect(ZRRectangle{-1, -1, 128, 32});
    // This sets the flag on the template group only; a ZRGroup made for a stack file record does
    // not pass through here.
    if (kind == kZRObjectTypeGroup)
        made->SetFlag(true, kZRGroupFlagCardGroup);
    return made;
}

ZRControl** ZRControlTemplateSlot(ZRObjectType kind)
{
    switch (kind) {
    case kZRObjectTypeButton:
        return &ZRtemplatebutton;
    case kZRObjectTypeField:
        return &ZRtemplatefield;
    case kZRObjectTypeGroup:
        return &ZRtemplategroup;
    case kZRObjectTypeScrollbar:
        return &ZRtemplatescrollbar;
    case kZRObjectTypeGraphic:
        return &ZRtemplategraphic;
    case kZRObjectTypePlayer:
        return &ZRtemplateplayer;
    case kZRObjectTypeImage:
        return &ZRtemplateimage;
    case kZRObjectTypeEPS:
        return &ZRtemplateeps;
    default:
        return nullptr;
    }
}

// When one kind fails, the templates made before it stay in their slots, and a later call carries
// on from the first empty one.
bool ZRControlTemplatesCreate()
{
    for (ZRObjectType kind : kTemplateKinds) {
        ZRControl** slot = ZRControlTemplateSlot(kind);
        if (*slot == nullptr && (*slot = ZRControlTemplateCreate(kind)) == nullptr)
            return ZRErrorThrowOutOfMemory();
    }
    return true;
}

// Clearing each pointer lets the next create call fill the slot again and makes a second release
// harmless, as deleting null does nothing. Pointers to a template kept elsewhere dangle after
// this.
void ZRControlTemplatesRelease()
{
    for (ZRObjectType kind : kTemplateKinds) {
        ZRControl** slot = ZRControlTemplateSlot(kind);
        delete *slot;
        *slot = nullptr;
    }
}
