// The found field of the find command, shared by every field.
#include "controls/field.h"

ZRObjectHandle ZRfoundfield;

void ZRField::ClearFound()
{
    if (ZRfoundfield.Refers(this))
        ZRfoundfield.Clear();
}

void ZRFieldClearFound()
{
    if (auto* field = static_cast<ZRField*>(ZRfoundfield.Get()))
        field->ClearFound();
    ZRfoundfield.Clear();
}
