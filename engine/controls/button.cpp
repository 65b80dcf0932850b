// The button's record in memory: construction and copying, the style as scripts see it, the label,
// and the hilites kept per card. The hilite shown (the hilited and mixed state bits) always
// mirrors the stored record of the card on show while the button is open; "mixed" is shown but
// stored as hilited.
#include "controls/button.h"

#include <algorithm>
#include <new>
#include <utility>

#include "controls/button_menu_text.h"
#include "controls/field.h"
#include "controls/group.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/native_charset.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/object_visitor.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "syntax/property_code.h"

// Holds a button's own state and keeps its outside registrations in step with it. A change of
// label, name or mnemonic position withdraws the key from the stack and registers it afresh, since
// the key is a character of the text shown. Hilites live in a list of records keyed by card id,
// with id 0 for the record that a shared hilite uses. SetHiliteValue writes a record and mirrors
// it in the state bits, and its result tells the callers above it whether the look has changed and
// a redraw is due.
bool ZRbuttonpressedinside = false;
bool ZRmenupicking = false;

namespace {

// What every new button starts with, on top of the object's and control's defaults.
constexpr uint32_t kNewButtonFlags = 0xE005A200;
constexpr uint32_t kAlignCentre = 0x200;

// The bits SetStyle adds for each style value (2 and values past the table add nothing).
constexpr uint32_t kStyleBits[] = {
    0xE0000260, 0x40000261, 0, 0x3, 0x4, 0x20000265, 0x40000006, 0xE0000267, 0x20000265, 0x200, 0xE00002E0, 0x60000240,
};

// The key code a typed character arrives as: its own code up to 0xFF (Latin-1 and the native set
// agree there, C1 controls aside), its native byte when it has one, else the code tagged as a
// character.
uint32_t MnemonicKeyOf(char16_t unit)
{
    uint8_t native;
    // Codes 0x80 to 0x9F fail this test and go on to the native lookup, while 0x61 and 0xE9 return
    // as they are.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    if (ZRUnicodeCharMapToNative(unit, &native))
        return native;
    // The tag lies above the 16 bits of a unit, so it can't clash with a plain code: 0x4E2D, if it
    // has no native byte, becomes 0x1004E2D.
    return 0x1000000u | unit;
}

}  // namespace

// The text members start as retained empty values, not null, so the code that reads them makes no
// null test.
ZRButton::ZRButton()
    : m_text(ZRRetain(kZREmptyString)),
      m_label(ZRRetain(kZREmptyString)),
      m_menuName(ZRRetain(kZREmptyName)),
      m_accelText(ZRRetain(kZREmptyString))
{
    SetFlag(true, kNewButtonFlags);
}

// Members are copied by hand, so a new field has to be added here too. The entry field and the
// mnemonic registration stay behind: two buttons holding one entry field would both delete it.
ZRButton::ZRButton(const ZRButton& source)
    : ZRControl(source),
      m_cardHilites(source.m_cardHilites),
      m_text(ZRRetain(source.m_text.Get())),
      m_label(ZRRetain(source.m_label.Get())),
      m_menuName(ZRRetain(source.m_menuName.Get())),
      m_accelText(ZRRetain(source.m_accelText.Get())),
      m_iconIds(source.m_iconIds),
      m_iconGravity(source.m_iconGravity),
      m_labelWidth(source.m_labelWidth),
      m_menuHistory(source.m_menuHistory),
      m_menuLines(source.m_menuLines),
      m_family(source.m_family),
      m_accelKey(source.m_accelKey),
      m_menuMouseButton(source.m_menuMouseButton),
      m_menuMode(source.m_menuMode),
      m_accelMods(source.m_accelMods),
      m_mnemonic(source.m_mnemonic),
      m_hasIcons(source.m_hasIcons)
{
}

ZRButton::~ZRButton()
{
    if (m_entryField != nullptr) {
        while (m_entryField->GetOpenCount() != 0)
            m_entryField->Close();
        delete std::exchange(m_entryField, nullptr);
    }
    // A menu built from the text is the button's own; a named one only forgets it.
    if (GetState(kZRObjectStateMenuOpen))
        CloseMenu(false, false);
    FreeMenu(true);
    // The open-stack list keeps the button's own key and its menu items' keys by address.
    if (ZRstacks != nullptr)
        ZRstacks->RemoveAccelerator(this, nullptr);
    RemoveMnemonic();
}

bool ZRButton::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnButton(this);
}

ZRControl* ZRButton::Clone() const
{
    // Gives null when the allocation fails. The copy carries the source's id.
    auto* copy = new (std::nothrow) ZRButton(*this);
    if (copy != nullptr)
        copy->SetId(GetId());
    return copy;
}

// A stored standard style is reported by its flags, tested in order: not opaque is transparent
// even with a shadow, opaque with a shadow is shadow even with a border, and the border flag
// decides between the last two.
uint32_t ZRButton::GetStyle() const
{
    const uint32_t stored = GetStoredStyle();
    if (stored == kZRButtonStyleMenu && const_cast<ZRButton*>(this)->UsesHcAddressing())
        return kZRButtonStylePopup;
    if (stored != kZRButtonStyleStandard)
        return stored;
    if (!GetFlag(kZRObjectFlagOpaque))
        return kZRButtonStyleTransparent;
    if (GetFlag(kZRObjectFlagShadow))
        return kZRButtonStyleShadow;
    return GetFlag(kZRObjectFlagShowBorder) ? kZRButtonStyleStandard : kZRButtonStyleOpaque;
}

void ZRButton::SetStyle(uint32_t style)
{
    // Goes first, because removing the entry field reads the typed text back into the label.
    DeleteComboEntry();
    SetFlag(false, kZRButtonFlagStyle | kZRObjectFlagShowBorder | kZRObjectFlagOpaque | kZRObjectFlagShadow |
                       kZRObjectFlagTextAlignMask);
    if (style < std::size(kStyleBits))
        SetFlag(true, kStyleBits[style]);
    if (style == kZRButtonStyleRadio)
        SetFlag(false, kZRButtonFlagSharedHilite);
    if ((style == kZRButtonStyleMenu || style == kZRButtonStylePopup) && m_menuMode == kZRButtonMenuComboBox)
        CreateComboEntry();
    Redraw();
}

bool ZRButton::IsTabStrip() const
{
    return IsMenu() && m_menuMode == 1;
}

ZRStringRef ZRButton::GetEffectiveLabel()
{
    // Both tests are needed: UpdateLabelFromEntry sets the flag even when the entry is empty, and
    // the name then stands in for the label. The string returned is borrowed from the button.
    if (GetFlag(kZRButtonFlagHasLabel) && !ZRStringIsEmpty(m_label.Get()))
        return m_label.Get();
    return ZRNameGetString(GetName());
}

void ZRButton::SetLabel(ZRStringRef label)
{
    // Fetches what the user has typed, so that the comparison below is with the text on show and
    // not with an older label.
    UpdateLabelFromEntry();
    if (ZRStringIsEqualTo(label, m_label.Get(), kZRStringOptionExact))
        return;
    m_label.Reset(ZRRetain(label));
    SetFlag(!ZRStringIsEmpty(label), kZRButtonFlagHasLabel);
    if (m_entryField != nullptr && !m_entryField->SetText(0, label))
        ZRErrorReset();
    // The mnemonic is a position, so a new label can change its key: position 1 is F in "File" but
    // E in "Edit".
    RemoveMnemonic();
    AddMnemonic();
    Redraw();
}

void ZRButton::SetNameProperty(ZRExecContext& context, uint32_t partId, ZRStringRef name)
{
    ZRControl::SetNameProperty(context, partId, name);
    RemoveMnemonic();
    AddMnemonic();
}

void ZRButton::SetMnemonic(uint8_t position)
{
    RemoveMnemonic();
    m_mnemonic = position;
    AddMnemonic();
    Redraw();
}

void ZRButton::AddMnemonic()
{
    // A built menu's items are its stack's keys from the build on, for the menu's life.
    if (m_mnemonic == 0 || m_menuItemKind != 0 || GetOpenCount() == 0 || GetFlag(kZRObjectFlagDisabled) ||
        m_mnemonicRegistered)
        return;
    const ZRStringRef text = GetFlag(kZRButtonFlagHasLabel) ? m_label.Get() : ZRNameGetString(GetName());
    // Position 5 in a label of four characters registers nothing.
    if (m_mnemonic > ZRStringGetLength(text))
        return;
    ZRObjectHandle stack = GetStack();
    auto* owner = dynamic_cast<ZRStack*>(stack.Get());
    if (owner == nullptr)
        return;
    const uint32_t key = MnemonicKeyOf(ZRStringGetCharAtIndex(text, m_mnemonic - 1u));
    owner->AddMnemonic(this, key);
    // Remembered so that RemoveMnemonic withdraws the key from this stack, even if GetStack would
    // by then give another.
    m_mnemonicStack.Assign(owner);
    m_mnemonicRegistered = true;
    if (ZRstacks != nullptr && (!ZRStringIsEmpty(m_text.Get()) || !ZRStringIsEmpty(ZRNameGetString(m_menuName.Get()))))
        ZRstacks->AddMenuMnemonic(this, ZRKeyCodeToLower(key));
}

void ZRButton::RemoveMnemonic()
{
    if (!m_mnemonicRegistered)
        return;
    if (auto* owner = dynamic_cast<ZRStack*>(m_mnemonicStack.Get()))
        owner->RemoveMnemonic(this);
    m_mnemonicStack.Clear();
    m_mnemonicRegistered = false;
    if (ZRstacks != nullptr)
        ZRstacks->RemoveMenuMnemonic(this);
}

uint32_t ZRButton::HiliteCardId(uint32_t cardId) const
{
    return GetFlag(kZRButtonFlagSharedHilite) ? 0 : cardId;
}

bool ZRButton::IsShownCard(uint32_t cardId)
{
    if (cardId == 0 || GetFlag(kZRButtonFlagSharedHilite))
        return true;
    ZRObject* card = GetCard(0);
    return card != nullptr && card->GetId() == cardId;
}

// The pointer leads into the vector, so it holds only until a record is added or removed.
ZRButtonCardHilite* ZRButton::FindCardHilite(uint32_t cardId)
{
    auto found = std::find_if(m_cardHilites.begin(), m_cardHilites.end(),
                              [cardId](const ZRButtonCardHilite& record) { return record.cardId == cardId; });
    return found != m_cardHilites.end() ? &*found : nullptr;
}

bool ZRButton::GetHilite(uint32_t cardId) const
{
    uint32_t id = HiliteCardId(cardId);
    // Card id 0 on a button without shared hilite means the card it is on now.
    if (id == 0 && !GetFlag(kZRButtonFlagSharedHilite))
        if (ZRObject* card = const_cast<ZRButton*>(this)->GetCard(0))
            id = card->GetId();
    for (const ZRButtonCardHilite& record : m_cardHilites)
        if (record.cardId == id)
            return record.hilite;
    return false;
}

// Takes 0 for off, 1 for on and 2 for mixed. The result is true only if the state bits of an open
// button changed; storing a hilite for a card not on show gives false.
bool ZRButton::SetHiliteValue(uint32_t cardId, uint32_t value)
{
    const bool shown = IsShownCard(cardId);
    uint32_t id = HiliteCardId(cardId);
    if (id == 0 && !GetFlag(kZRButtonFlagSharedHilite))
        if (ZRObject* card = GetCard(0))
            id = card->GetId();
    const bool hilite = value != 0;
    ZRButtonCardHilite* record = FindCardHilite(id);
    bool stored = true;
    if (record == nullptr) {
        try {
            m_cardHilites.push_back(ZRButtonCardHilite{id, hilite});
        } catch (const std::bad_alloc&) {
            stored = false;
        }
        // GetHilite reads a missing record as off, so a new record that is off changes nothing
        // worth announcing.
        if (hilite)
            MarkPropertyChanged(kZRPropertyHighlight);
    } else if (record->hilite != hilite) {
        record->hilite = hilite;
        MarkPropertyChanged(kZRPropertyHighlight);
    }
    if (!stored || GetOpenCount() == 0 || !shown)
        return false;
    // Both bits are written, so a step from 2 to 1 counts as a change although the record stays
    // true.
    const uint32_t before = GetState();
    SetState(value == 1, kZRButtonStateHilited);
    SetState(value == 2, kZRButtonStateMixed);
    return GetState() != before;
}

void ZRButton::SetHiliteProperty(uint32_t cardId, uint32_t value)
{
    // A closed button shows nothing, so what it stored is what counts.
    if (!SetHiliteValue(cardId, value) && GetOpenCount() != 0)
        return;
    // Mixed leaves the rest of the group and family as they are.
    if (value == 1) {
        EnforceGroupRadioBehavior(cardId);
        UnhiliteFamily();
    }
    UpdateIcon();
    Redraw();
}

void ZRButton::EnforceGroupRadioBehavior(uint32_t cardId)
{
    ZRObject* parent = GetParent();
    if (parent != nullptr && parent->GetType() == kZRObjectTypeGroup)
        static_cast<ZRGroup*>(parent)->EnforceRadioBehavior(cardId, this);
}

void ZRButton::UnhiliteFamily()
{
    if (m_family == 0)
        return;
    auto* card = dynamic_cast<ZRCard*>(GetCard(0));
    if (card == nullptr)
        return;
    // Handles are gathered before anything changes, so a member that has gone by its turn is
    // skipped below.
    std::vector<ZRObjectHandle> members;
    for (uint32_t n = 1;; ++n) {
        ZRControl* control = card->GetChildByNumber(n, kZRObjectTypeButton, kZRObjectTypeNone);
        if (control == nullptr)
            break;
        auto* other = dynamic_cast<ZRButton*>(control);
        // A family reaches no further than one parent: the same number in another group is another
        // family.
        if (other != nullptr && other != this && other->GetParent() == GetParent() && other->m_family == m_family)
            members.emplace_back(other);
    }
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        auto* other = static_cast<ZRButton*>(it->Get());
        if (other == nullptr)
            continue;
        if (other->SetHiliteValue(card->GetId(), 0)) {
            other->UpdateIcon();
            other->Redraw();
        }
    }
}

void ZRButton::MovePastedCardData(uint32_t cardId)
{
    // A shared hilite needs its record under id 0, and a card that already has a record keeps it,
    // since a second one with the same id would not be found.
    if (GetFlag(kZRButtonFlagSharedHilite) || FindCardHilite(cardId) != nullptr)
        return;
    if (ZRButtonCardHilite* record = FindCardHilite(0))
        record->cardId = cardId;
}

void ZRButton::RenameCardData(uint32_t oldId, uint32_t newId)
{
    // The new id must not have a record yet, because lookups stop at the first match.
    if (ZRButtonCardHilite* record = FindCardHilite(oldId))
        record->cardId = newId;
}
