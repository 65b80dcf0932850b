// The template controls: one object of each control kind that the engine owns for the whole run.
// Creating a control copies the template of its kind, so properties a script sets on a template
// reach every control created afterwards. Templates have no id and no owner.
#pragma once

#include "objects/object_type.h"

class ZRControl;

extern ZRControl* ZRtemplatebutton;
extern ZRControl* ZRtemplatefield;
extern ZRControl* ZRtemplategroup;
extern ZRControl* ZRtemplatescrollbar;
extern ZRControl* ZRtemplategraphic;
extern ZRControl* ZRtemplateplayer;
extern ZRControl* ZRtemplateimage;
extern ZRControl* ZRtemplateeps;

// A new template of the kind (an unplaced control at -1,-1: a button, field, group or graphic 128
// wide and 32 high, a scrollbar 20 square, a player 128 square, an EPS control as large as its
// default box shows; a group belongs to its card alone); null for any other kind, or when memory
// runs out.
ZRControl* ZRControlTemplateCreate(ZRObjectType kind);
// Makes the templates at engine open; false when memory runs out (out-of-memory pending).
bool ZRControlTemplatesCreate();
// Destroys them at engine close.
void ZRControlTemplatesRelease();
// The place of the kind's template (button, field, group, scrollbar, graphic, player, EPS), or null
// for kinds without one.
ZRControl** ZRControlTemplateSlot(ZRObjectType kind);
