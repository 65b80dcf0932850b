// The plain field, and the found field of the find command, shared by every field.
#include "controls/field.h"

#include <new>

#include "objects/object_visitor.h"

ZRObjectHandle ZRfoundfield;

namespace {

constexpr int16_t kFieldMargin = 8;

}  // namespace

ZRField::ZRField()
{
    SetMargins(ZRControlMargins{kFieldMargin, kFieldMargin, kFieldMargin, kFieldMargin});
}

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

bool ZRField::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnField(this);
}

ZRControl* ZRField::Clone() const
{
    auto* copy = new (std::nothrow) ZRField(*this);
    if (copy != nullptr)
        copy->SetId(GetId());
    return copy;
}

bool ZRField::Find(ZRExecContext&, uint32_t, ZRFindMode, ZRStringRef, bool, bool)
{
    return false;
}
