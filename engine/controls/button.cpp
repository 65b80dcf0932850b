// The plain button: one hilite for every card and a text, both copied with the button, and the
// property rows that read and set them.
#include "controls/button.h"

#include <new>

#include "exec/exec_context.h"
#include "foundation/string.h"
#include "objects/object_visitor.h"
#include "objects/property_table.h"

ZRButton::ZRButton() : m_text(ZRRetain(kZREmptyString)) {}

ZRButton::ZRButton(const ZRButton& source)
    : ZRControl(source), m_hilite(source.m_hilite), m_text(ZRRetain(source.m_text.Get()))
{
}

bool ZRButton::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnButton(this);
}

ZRControl* ZRButton::Clone() const
{
    auto* copy = new (std::nothrow) ZRButton(*this);
    if (copy != nullptr)
        copy->SetId(GetId());
    return copy;
}

bool ZRButton::GetHilite(uint32_t) const
{
    return m_hilite;
}

void ZRButton::SetText(ZRStringRef text)
{
    m_text.Reset(ZRRetain(text));
}

namespace {

ZRButton* ButtonOf(const ZRKeyedObjectTarget& target)
{
    return static_cast<ZRButton*>(target.GetObject());
}

void GetHiliteRow(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = ButtonOf(target)->GetHilite(target.part);
}

void SetHiliteRow(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    ButtonOf(target)->SetHilite(value);
}

void GetTextRow(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    value = ZRRetain(ButtonOf(target)->GetText());
}

void SetTextRow(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    ButtonOf(target)->SetText(value);
}

constinit const ZRPropertyInfo kRows[] = {
    {kZRPropertyHighlight, false, kZRPropertyTypeBool, {}, GetHiliteRow, SetHiliteRow},
    {kZRPropertyText, false, kZRPropertyTypeString, {}, GetTextRow, SetTextRow},
};

}  // namespace

constinit const ZRPropertyTable kZRButtonPropertyTable = {&kZRObjectPropertyTable, uint32_t(std::size(kRows)), kRows};

const ZRPropertyTable* ZRButton::GetPropertyTable() const
{
    return &kZRButtonPropertyTable;
}
