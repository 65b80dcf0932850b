// The plain button: its hilites (shared by every card, or one a card), its text and what its
// record carries, all copied with the button, and the property rows that read and set them.
#include "controls/button.h"

#include <algorithm>
#include <new>

#include "exec/exec_context.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/object_visitor.h"
#include "objects/property_table.h"

ZRButton::ZRButton()
    : m_text(ZRRetain(kZREmptyString)), m_label(ZRRetain(kZREmptyString)), m_menuName(ZRRetain(kZREmptyName)),
      m_accelText(ZRRetain(kZREmptyString))
{
    SetFlag(true, kZRButtonFlagSharedHilite);
}

ZRButton::ZRButton(const ZRButton& source)
    : ZRControl(source), m_cardHilites(source.m_cardHilites), m_text(ZRRetain(source.m_text.Get())),
      m_label(ZRRetain(source.m_label.Get())), m_menuName(ZRRetain(source.m_menuName.Get())),
      m_accelText(ZRRetain(source.m_accelText.Get())), m_iconIds(source.m_iconIds),
      m_iconGravity(source.m_iconGravity), m_labelWidth(source.m_labelWidth), m_menuHistory(source.m_menuHistory),
      m_menuLines(source.m_menuLines), m_family(source.m_family), m_accelKey(source.m_accelKey),
      m_menuMouseButton(source.m_menuMouseButton), m_menuMode(source.m_menuMode), m_accelMods(source.m_accelMods),
      m_mnemonic(source.m_mnemonic), m_hasIcons(source.m_hasIcons)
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

uint32_t ZRButton::HiliteCardId(uint32_t cardId) const
{
    return GetFlag(kZRButtonFlagSharedHilite) ? 0 : cardId;
}

ZRButtonCardHilite* ZRButton::FindCardHilite(uint32_t cardId)
{
    auto found = std::find_if(m_cardHilites.begin(), m_cardHilites.end(),
                              [cardId](const ZRButtonCardHilite& record) { return record.cardId == cardId; });
    return found != m_cardHilites.end() ? &*found : nullptr;
}

bool ZRButton::GetHilite(uint32_t cardId) const
{
    uint32_t id = HiliteCardId(cardId);
    if (id == 0 && !GetFlag(kZRButtonFlagSharedHilite))
        if (ZRObject* card = const_cast<ZRButton*>(this)->GetCard(0))
            id = card->GetId();
    for (const ZRButtonCardHilite& record : m_cardHilites)
        if (record.cardId == id)
            return record.hilite;
    return false;
}

void ZRButton::SetHilite(uint32_t cardId, bool hilite)
{
    uint32_t id = HiliteCardId(cardId);
    if (id == 0 && !GetFlag(kZRButtonFlagSharedHilite))
        if (ZRObject* card = GetCard(0))
            id = card->GetId();
    if (ZRButtonCardHilite* record = FindCardHilite(id)) {
        record->hilite = hilite;
        return;
    }
    try {
        m_cardHilites.push_back(ZRButtonCardHilite{id, hilite});
    } catch (const std::bad_alloc&) {
    }
}

void ZRButton::MovePastedCardData(uint32_t cardId)
{
    if (GetFlag(kZRButtonFlagSharedHilite) || FindCardHilite(cardId) != nullptr)
        return;
    if (ZRButtonCardHilite* record = FindCardHilite(0))
        record->cardId = cardId;
}

void ZRButton::RenameCardData(uint32_t oldId, uint32_t newId)
{
    if (ZRButtonCardHilite* record = FindCardHilite(oldId))
        record->cardId = newId;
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
    ButtonOf(target)->SetHilite(target.part, value);
}

void GetTextRow(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    value = ZRRetain(ButtonOf(target)->GetText());
}

void SetTextRow(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    ButtonOf(target)->SetText(value);
}

void GetSharedHiliteRow(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = ButtonOf(target)->GetFlag(kZRButtonFlagSharedHilite);
}

void SetSharedHiliteRow(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    ButtonOf(target)->SetFlag(value, kZRButtonFlagSharedHilite);
}

constinit const ZRPropertyInfo kRows[] = {
    {kZRPropertyHighlight, false, kZRPropertyTypeBool, {}, GetHiliteRow, SetHiliteRow},
    {kZRPropertySharedHilite, false, kZRPropertyTypeBool, {}, GetSharedHiliteRow, SetSharedHiliteRow},
    {kZRPropertyText, false, kZRPropertyTypeString, {}, GetTextRow, SetTextRow},
};

}  // namespace

constinit const ZRPropertyTable kZRButtonPropertyTable = {&kZRObjectPropertyTable, uint32_t(std::size(kRows)), kRows};

const ZRPropertyTable* ZRButton::GetPropertyTable() const
{
    return &kZRButtonPropertyTable;
}
