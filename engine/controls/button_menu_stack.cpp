// A button's menu shown as a stack: built from the text (one item button a line, a cascade item
// opening a menu stack of its own items), or the stack menuName names; opened in the menu's
// window mode, tracked while the button owns the pointer and the keys, and closed with or
// without a pick. Items of a built menu hear no messages: what the user chooses reaches the
// owner as "menuPick".
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "controls/field.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "objects/card.h"
#include "objects/dispatcher.h"
#include "objects/menu_pointer.h"
#include "objects/object_pointer.h"
#include "objects/property_table.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "platform/key_codes.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

constexpr uint16_t kLookWindows95 = 5;
constexpr uint16_t kLookMotif = 2;
constexpr int32_t kMaxLevels = 30;
// Flags of a menu item: rectangle style, opaque, threeD, visible, traversalOn, autoArm,
// sharedHilite, showName, showHilite and armBorder.
constexpr uint32_t kItemFlags = 0x20156947;
// Flags of a separator: rectangle style, showBorder, threeD, visible and disabled.
constexpr uint32_t kSeparatorFlags = 0x1927;
constexpr uint8_t kItemKindItem = 1;
constexpr uint8_t kItemKindSeparator = 2;
// Room beside an item's label and accelerator text, the menu's border, and the cascade arrow.
constexpr int32_t kItemPadding = 12;
constexpr int32_t kMenuInset = 2;
constexpr int32_t kCascadeArrowRoom = 16;
constexpr int32_t kMarkRoom = 13;
// A release this soon after an option or combobox menu opened belongs to the opening press.
constexpr double kOptionReleaseSeconds = 0.25;
constexpr uint16_t kModifierAlt = 4;
// A press this near the right edge of a scrolling list menu works its scrollbar.
constexpr int32_t kListScrollbarWidth = 20;
// No opening press: the release rule of option menus does not apply.
constexpr double kNoOpeningPress = -1.0e9;

// The time of the press or release being handled.
double InputTime()
{
    if (ZRscreen != nullptr && ZRscreen->GetSimulatedInputTime() >= 0)
        return ZRscreen->GetSimulatedInputTime();
    return ZRRunloopGetTime();
}

// The button whose menu is in use, and how many button menus are open, nested.
ZRObjectHandle s_menuButton;
uint16_t s_menuDepth = 0;

ZRStack* StackOf(ZRObject* object)
{
    return object != nullptr ? dynamic_cast<ZRStack*>(object->GetStack().Get()) : nullptr;
}

bool IsBuiltMenu(const ZRButton* button)
{
    return ZRStringIsEmpty(ZRNameGetString(button->GetMenuName()));
}

bool StackContains(ZRStack* stack, ZRPoint screen)
{
    return stack != nullptr && stack->IsOpenInWindow() &&
           ZRRectangleContainsPoint(stack->GetRect(), screen.x, screen.y);
}

// The item buttons of a menu stack's card, bottom first.
std::vector<ZRButton*> MenuItems(ZRStack* menu)
{
    std::vector<ZRButton*> items;
    ZRCard* card = menu != nullptr ? menu->GetCurrentCard() : nullptr;
    if (card == nullptr)
        return items;
    ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
        if (auto* button = dynamic_cast<ZRButton*>(reference->GetObject()))
            items.push_back(button);
        return true;
    });
    return items;
}

// The cascade item of the menu whose submenu is open, or null.
ZRButton* OpenCascade(ZRStack* menu)
{
    for (ZRButton* item : MenuItems(menu))
        if (item->GetMenuMode() == kZRButtonMenuCascade && item->IsMenuOpen())
            return item;
    return nullptr;
}

// The open menus from the button's own down to the innermost open cascade.
std::vector<ZRStack*> MenuChain(ZRStack* top)
{
    std::vector<ZRStack*> chain;
    for (ZRStack* menu = top; menu != nullptr && menu->IsOpenInWindow() && chain.size() < size_t(kMaxLevels);) {
        chain.push_back(menu);
        ZRButton* cascade = OpenCascade(menu);
        menu = cascade != nullptr ? cascade->GetMenuStack() : nullptr;
    }
    return chain;
}

// The innermost menu of the chain under the screen point, or null.
ZRStack* MenuAt(const std::vector<ZRStack*>& chain, ZRPoint screen)
{
    for (size_t i = chain.size(); i-- > 0;)
        if (StackContains(chain[i], screen))
            return chain[i];
    return nullptr;
}

// The other pulldown buttons of the button's card that can take its menu over, in layer order:
// the same owner and mouse button, shown and enabled, with a menu text or name (the button itself
// among them).
std::vector<ZRButton*> SiblingPulldowns(ZRButton* button)
{
    std::vector<ZRButton*> found;
    auto* card = dynamic_cast<ZRCard*>(button->GetCard(0));
    if (card == nullptr)
        return found;
    ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
        auto* other = dynamic_cast<ZRButton*>(reference->GetObject());
        if (other != nullptr && other->IsMenu() && other->GetMenuMode() == kZRButtonMenuPulldown &&
            other->GetParent() == button->GetParent() && other->GetMenuMouseButton() == button->GetMenuMouseButton() &&
            other->GetFlag(kZRObjectFlagVisible) && !other->GetFlag(kZRObjectFlagDisabled) &&
            (!ZRStringIsEmpty(other->GetText()) || !ZRStringIsEmpty(ZRNameGetString(other->GetMenuName()))))
            found.push_back(other);
        return true;
    });
    return found;
}

// Whether the item can be chosen from the keyboard.
bool IsChoosable(ZRButton* item)
{
    return item->GetMenuItemKind() == 1 && !item->GetFlag(kZRObjectFlagDisabled) && item->GetFlag(kZRObjectFlagVisible);
}

ZRButton* FocusedItem(ZRStack* menu)
{
    ZRCard* card = menu != nullptr ? menu->GetCurrentCard() : nullptr;
    return card != nullptr ? dynamic_cast<ZRButton*>(card->GetFocusedControl()) : nullptr;
}

// Gives the keyboard choice of the menu to the first choosable item after the one at index
// (before it when not forward), cyclically; from the start (the end) when index is past the last.
void FocusAfter(ZRStack* menu, const std::vector<ZRButton*>& items, size_t index, bool forward)
{
    const size_t count = items.size();
    if (index >= count)
        index = forward ? count - 1 : 0;
    for (size_t step = 0; step < count; ++step) {
        index = forward ? (index + 1) % count : (index + count - 1) % count;
        if (IsChoosable(items[index])) {
            menu->GetCurrentCard()->SetFocus(items[index]);
            return;
        }
    }
}

// Moves the keyboard choice of the menu to the next (or previous) item, cyclically.
void StepFocus(ZRStack* menu, bool forward)
{
    const std::vector<ZRButton*> items = MenuItems(menu);
    if (items.empty())
        return;
    const auto at = std::find(items.begin(), items.end(), FocusedItem(menu));
    FocusAfter(menu, items, size_t(at - items.begin()), forward);
}

// Gives the keyboard choice to the item of that number (from 1), or to the first choosable one
// after it.
void FocusItem(ZRStack* menu, uint32_t number)
{
    const std::vector<ZRButton*> items = MenuItems(menu);
    if (!items.empty())
        FocusAfter(menu, items, number >= 2 && number <= items.size() ? number - 2 : items.size(), true);
}

}  // namespace

// Builds the menu stacks from the items of a text: one level a menu, a level closing into its
// stack when the text goes back above it.
class ZRButtonMenuStackBuilder : public ZRButtonMenuBuilder {
public:
    ZRButtonMenuStackBuilder(ZRButton* owner, uint32_t itemFlags, bool checkMenu)
        : m_owner(owner),
          m_itemFlags(itemFlags),
          m_checkMenu(checkMenu),
          m_textHeight(std::max<uint16_t>(owner->GetEffectiveTextHeight(), 8))
    {
    }
    ~ZRButtonMenuStackBuilder() override
    {
        // Items of levels that never became a stack (a failed build) are the builder's own.
        for (Level& level : m_levels)
            for (ZRButton* item : level.items)
                delete item;
    }

    bool AddItem(const ZRMenuItem& item) override
    {
        if (m_failed)
            return false;
        try {
            const int32_t depth = std::min<int32_t>(int32_t(item.depth), kMaxLevels - 1);
            if (m_levels.empty())
                m_levels.push_back(Level{m_owner, {}});
            if (depth > Current() && Current() < kMaxLevels - 1 && !m_levels.back().items.empty())
                m_levels.push_back(Level{m_levels.back().items.back(), {}});
            while (depth < Current())
                if (!CloseLevel())
                    return false;
            return MakeItem(item);
        } catch (const std::bad_alloc&) {
            m_failed = true;
            return ZRErrorThrowOutOfMemory();
        }
    }

    void End(bool anyTag) override
    {
        while (!m_failed && !m_levels.empty())
            if (!CloseLevel())
                m_failed = true;
        m_owner->m_pickByName = anyTag;
    }

    bool Failed() const { return m_failed; }

private:
    struct Level {
        ZRButton* parent;
        std::vector<ZRButton*> items;
        uint16_t radioGroup = 1;
        int32_t widestLabel = 0;
        int32_t widestAccel = 0;
    };

    int32_t Current() const { return int32_t(m_levels.size()) - 1; }

    int32_t TextWidth(ZRStringRef text) const
    {
        ZRRectangle32 bounds{0, 0, 0, 0};
        if (!m_owner->MeasureText(text, false, &bounds)) {
            ZRErrorReset();
            return 0;
        }
        return bounds.width;
    }

    bool MakeItem(const ZRMenuItem& item)
    {
        Level& level = m_levels.back();
        auto* button = new (std::nothrow) ZRButton();
        if (button == nullptr) {
            m_failed = true;
            return ZRErrorThrowOutOfMemory();
        }
        level.items.push_back(button);
        ZRStringRef tag = ZRStringIsEmpty(item.tag.Get()) ? item.label.Get() : item.tag.Get();
        ZRAutoRef<ZRStringRef> label;
        if (!ZRStringMutableCopy(item.label.Get(), label.Out()) ||
            !ZRStringFindAndReplaceChar(label.Get(), u'\t', u' ', kZRStringOptionExact)) {
            m_failed = true;
            return false;
        }
        ZRAutoRef<ZRNameRef> name;
        if (!ZRNameCreate(tag, name.Out())) {
            m_failed = true;
            return false;
        }
        button->SetName(name.Get());
        button->m_menuMouseButton = m_owner->m_menuMouseButton;
        if (ZRStringGetLength(tag) > 0 && ZRStringGetCharAtIndex(tag, 0) == u'-') {
            button->SetFlag(false, 0xFFFFFFFF);
            button->SetFlag(true, kSeparatorFlags);
            button->m_menuItemKind = kItemKindSeparator;
            button->ZRObject::SetRect(ZRRectangle{0, 0, 0, 2});
            ++level.radioGroup;
            return true;
        }
        button->m_menuItemKind = kItemKindItem;
        button->SetFlag(false, 0xFFFFFFFF);
        button->SetFlag(true, m_itemFlags);
        button->SetFlag((item.flags & kZRMenuItemDisabled) != 0, kZRObjectFlagDisabled);
        button->ZRObject::SetRect(ZRRectangle{0, 0, 0, uint16_t(m_textHeight + 4)});
        if (m_checkMenu) {
            button->SetFlag(false, kZRButtonFlagStyle);
            button->SetFlag(true, kZRButtonStyleCheckbox);
        }
        if ((item.flags & kZRMenuItemChecked) != 0)
            button->SetHilite(0, true);
        if ((item.flags & kZRMenuItemRadio) != 0) {
            button->SetFamily(level.radioGroup);
            button->SetFlag(false, kZRButtonFlagStyle);
            button->SetFlag(true, kZRButtonStyleRadio);
        }
        if (m_owner->m_menuMode != kZRButtonMenuOption)
            button->m_mnemonic = uint8_t(std::min<uint32_t>(item.mnemonic, 255));
        if (m_owner->m_menuMode == kZRButtonMenuPulldown && item.accelKey != 0 &&
            ((item.accelMods & (kZRMenuModifierControl | kZRMenuModifierAlt)) != 0 ||
             !ZRStringIsEmpty(item.accelKeyName.Get()))) {
            const uint32_t key = ZRKeyCodeToLower(item.accelKey);
            button->m_accelKey = uint16_t(key);
            button->m_accelMods = item.accelMods;
            if (!FormatAcceleratorText(item, key, button))
                return false;
            level.widestAccel = std::max(level.widestAccel, TextWidth(button->m_accelText.Get()));
        }
        level.widestLabel = std::max(level.widestLabel, TextWidth(label.Get()));
        button->SetLabel(label.Get());
        return true;
    }

    bool FormatAcceleratorText(const ZRMenuItem& item, uint32_t key, ZRButton* button)
    {
        ZRAutoRef<ZRStringRef> keyText;
        if (!ZRStringIsEmpty(item.accelKeyName.Get())) {
            keyText.Reset(ZRRetain(item.accelKeyName.Get()));
        } else {
            uint32_t shown = key;
            if (shown > 126)
                shown = shown >= 0x1000000 && shown <= 0x1FFFFFF ? (shown & 0x1FFFFF) : 0;
            // Letters show as capitals, as menus show them.
            if (shown >= 'a' && shown <= 'z')
                shown -= 'a' - 'A';
            char16_t units[2];
            const uint32_t count = shown != 0 ? ZRStringCodepointToSurrogates(shown, units) : 0;
            if (!ZRStringCreateWithChars(units, count, keyText.Out())) {
                m_failed = true;
                return false;
            }
        }
        const uint8_t mods = item.accelMods;
        if (!ZRStringFormat(button->m_accelText.Out(), "%s%s%s%@", (mods & kZRMenuModifierControl) ? "Ctrl+" : "",
                            (mods & kZRMenuModifierAlt) ? "Alt+" : "", (mods & kZRMenuModifierShift) ? "Shift+" : "",
                            keyText.Get())) {
            m_failed = true;
            return false;
        }
        return true;
    }

    // Lays the level's items out down a column, makes their stack and hands it to the parent.
    bool CloseLevel()
    {
        Level level = std::move(m_levels.back());
        m_levels.pop_back();
        const ZRControlMargins& margins = m_owner->GetMargins();
        int32_t width = level.widestLabel + level.widestAccel + kItemPadding + margins.left + margins.right;
        if (m_checkMenu)
            width += margins.left + kMarkRoom;
        if (m_owner->m_menuMode == kZRButtonMenuOption && level.parent == m_owner)
            width = std::max<int32_t>(width, m_owner->GetRect().width - 2 * kMenuInset);
        width = std::clamp<int32_t>(width, 8, 32767 - 2 * kMenuInset);
        int32_t y = kMenuInset;
        for (ZRButton* item : level.items) {
            ZRRectangle rect = item->GetRect();
            if (item->m_menuItemKind == kItemKindSeparator)
                y += 2;
            rect.x = int16_t(kMenuInset);
            rect.y = int16_t(std::min<int32_t>(y, INT16_MAX));
            rect.width = uint16_t(width);
            item->ZRObject::SetRect(rect);
            y += rect.height;
            if (item->m_menuItemKind == kItemKindSeparator)
                y += 2;
        }
        const uint16_t height = uint16_t(std::clamp<int32_t>(y + kMenuInset, 8, 32767));
        auto* stack = new (std::nothrow) ZRStack();
        if (stack == nullptr) {
            m_levels.push_back(std::move(level));
            return ZRErrorThrowOutOfMemory();
        }
        stack->SetParent(level.parent);
        stack->SetName(m_owner->GetName());
        std::vector<ZRControl*> items(level.items.begin(), level.items.end());
        const bool set = stack->SetupAsMenu(items, uint16_t(width + 2 * kMenuInset), height, true);
        for (ZRButton* item : level.items)
            if (item->m_mnemonic != 0 && item->m_mnemonic <= ZRStringGetLength(item->GetLabel()))
                stack->AddMnemonic(item, ZRStringGetCharAtIndex(item->GetLabel(), item->m_mnemonic - 1u));
        if (ZRdispatcher != nullptr)
            ZRdispatcher->AddMenu(stack);
        ZRButton* parent = level.parent;
        parent->m_menu.Assign(stack);
        stack->RegisterMenuButton(parent);
        if (parent != m_owner) {
            parent->m_menuMode = kZRButtonMenuCascade;
            parent->SetFlag(false, kZRButtonFlagStyle);
            parent->SetFlag(true, kZRButtonStyleMenu);
            if (!m_levels.empty()) {
                Level& above = m_levels.back();
                above.widestLabel =
                    std::max(above.widestLabel, TextWidth(ZRNameGetString(parent->GetName())) + kCascadeArrowRoom);
            }
        }
        for (ZRButton* item : level.items)
            item->m_pickByName = true;
        return set;
    }

    ZRButton* m_owner;
    uint32_t m_itemFlags;
    bool m_checkMenu;
    uint16_t m_textHeight;
    bool m_failed = false;
    std::vector<Level> m_levels;
};

bool ZRButton::BuildListMenu()
{
    const uint16_t lineHeight = std::max<uint16_t>(GetEffectiveTextHeight(), 8);
    uint32_t lines = 1;
    const uint32_t length = ZRStringGetLength(m_text.Get());
    for (uint32_t i = 0; i < length; ++i)
        if (ZRStringGetCharAtIndex(m_text.Get(), i) == u'\n')
            ++lines;
    const uint32_t shown = std::max<uint32_t>(m_menuLines, 1);
    const bool scrolls = lines > shown;
    const uint16_t height = uint16_t(std::clamp<int64_t>(int64_t(scrolls ? shown : lines) * lineHeight + 4, 8, 32767));
    const uint16_t width = std::max<uint16_t>(GetRect().width, 8);
    auto* field = new (std::nothrow) ZRField();
    if (field == nullptr)
        return false;
    if (!field->SetupAsMenuList(m_text.Get(), lineHeight, scrolls)) {
        ZRErrorReset();
        delete field;
        return false;
    }
    const int16_t inset = ZRlookandfeel == kLookMotif ? 2 : 1;
    field->ZRObject::SetRect(ZRRectangleInset(ZRRectangle{0, 0, width, height}, inset));
    auto* stack = new (std::nothrow) ZRStack();
    if (stack == nullptr) {
        delete field;
        return false;
    }
    stack->SetParent(this);
    stack->SetName(GetName());
    const std::vector<ZRControl*> items{field};
    if (!stack->SetupAsMenu(items, width, height, true))
        ZRErrorReset();
    if (ZRdispatcher != nullptr)
        ZRdispatcher->AddMenu(stack);
    m_menu.Assign(stack);
    stack->RegisterMenuButton(this);
    return true;
}

ZRField* ZRButton::ListMenuField() const
{
    ZRStack* menu = GetMenuStack();
    return menu != nullptr ? menu->GetMenuListField() : nullptr;
}

bool ZRButton::HasListMenu() const
{
    return ListMenuField() != nullptr;
}

ZRStack* ZRButton::GetMenuStack() const
{
    return dynamic_cast<ZRStack*>(m_menu.Get());
}

bool ZRButton::IsMenuOpen() const
{
    ZRStack* menu = GetMenuStack();
    return menu != nullptr && GetState(kZRObjectStateMenuOpen) && menu->IsOpenInWindow();
}

bool ZRButton::FindMenu(bool build)
{
    if (!ZRStringIsEmpty(ZRNameGetString(m_menuName.Get()))) {
        if (!m_menu.IsValid()) {
            ZRStack* own = StackOf(this);
            ZRStack* found = own != nullptr ? own->FindStackByName(ZRNameGetString(m_menuName.Get())) : nullptr;
            if (found != nullptr && found != own) {
                m_menu.Assign(found);
                found->RegisterMenuButton(this);
            }
        }
        return m_menu.IsValid();
    }
    if (!IsMenu() || ZRStringIsEmpty(m_text.Get()) || m_menuMode == kZRButtonMenuTabbed)
        return m_menu.IsValid();
    if (m_menu.IsValid() || !build)
        return m_menu.IsValid();
    if (m_menuMode == kZRButtonMenuComboBox || (m_menuMode == kZRButtonMenuOption && ZRlookandfeel == kLookWindows95))
        return BuildListMenu();
    uint32_t flags = kItemFlags | (GetFlag(kZRObjectFlagDisabled) ? kZRObjectFlagDisabled : 0);
    // A mark at the start of any line makes every item a check box.
    bool checkMenu = false;
    const uint32_t length = ZRStringGetLength(m_text.Get());
    for (uint32_t i = 0; i < length && !checkMenu; ++i) {
        if (i != 0 && ZRStringGetCharAtIndex(m_text.Get(), i - 1) != u'\n')
            continue;
        const char16_t first = ZRStringGetCharAtIndex(m_text.Get(), i);
        checkMenu =
            first == u'!' || (first == u'(' && i + 1 < length && ZRStringGetCharAtIndex(m_text.Get(), i + 1) == u'!');
    }
    if (m_menuMode == kZRButtonMenuOption)
        checkMenu = false;
    ZRButtonMenuStackBuilder builder(this, flags, checkMenu);
    const ZRObjectHandle self(this);
    if (!ZRParseMenuText(m_text.Get(), builder, m_menuMode) || builder.Failed()) {
        ZRErrorReset();
        if (self.IsValid())
            FreeMenu(true);
        return false;
    }
    return self.IsValid() && m_menu.IsValid();
}

void ZRButton::FreeMenu(bool force)
{
    ZRStack* menu = GetMenuStack();
    if (menu == nullptr) {
        m_menu.Clear();
        return;
    }
    if (IsMenuOpen())
        return;
    if (!IsBuiltMenu(this)) {
        menu->BroadcastToCardControls2(menu);
        menu->UnregisterMenuButton(this);
        m_menu.Clear();
        return;
    }
    if (ZRStringIsEmpty(m_text.Get()) && !force && m_menuMode != kZRButtonMenuCascade)
        return;
    // Cascades first: each item's own menu is a stack of its own.
    for (ZRButton* item : MenuItems(menu))
        if (item->m_menu.IsValid()) {
            item->SetState(false, kZRObjectStateMenuOpen);
            item->FreeMenu(true);
        }
    m_menu.Clear();
    if (ZRdispatcher != nullptr)
        ZRdispatcher->RemoveMenu(menu);
    menu->UnregisterMenuButton(this);
    if (menu->IsOpenInWindow())
        menu->Close();
    ZRErrorSuppression suppression;
    if (menu->Delete(false))
        menu->DetachPool(false);
}

void ZRButton::OpenMenu(bool grab)
{
    ZRStack* menu = GetMenuStack();
    ZRStack* own = StackOf(this);
    if (GetOpenCount() == 0 || menu == nullptr || own == nullptr || IsMenuOpen())
        return;
    const ZRObjectHandle self(this);
    const bool cascade = m_menuMode == kZRButtonMenuCascade;
    if (!cascade && GetFlag(kZRObjectFlagTraversalOn) && !GetState(kZRObjectStateFocused) &&
        own->GetMode() < kZRStackModePulldown) {
        own->SetFocus(this);
        if (!self.IsValid() || !FindMenu(false))
            return;
        menu = GetMenuStack();
    }
    SetState(true, kZRObjectStateMenuOpen | kZRButtonStateArmed);
    UpdateIcon();
    if (!s_menuButton.IsValid())
        s_menuButton.Assign(this);
    m_menuDepth = ++s_menuDepth;
    if (grab && !(cascade && GetFlag(kZRButtonFlagAutoArm))) {
        if (ZRscreen != nullptr && own->GetWindow() != nullptr)
            ZRscreen->GrabPointer(own->GetWindow());
        if (ZRraisemenus) {
            own->ActivateWindow();
            if (ZRstacks != nullptr)
                ZRstacks->Restack(own);
        }
        if (ZRdispatcher != nullptr)
            if (auto* card = dynamic_cast<ZRCard*>(ZRdispatcher->SetMenuOwner(this)))
                card->ClearMouseDown();
    }
    const ZRRectangle local = GetRect();
    const ZRPoint origin = ZRMenuToScreen(own, local.x, local.y);
    ZRRectangle rect{origin.x, origin.y, local.width, local.height};
    const uint32_t mode = m_menuMode == kZRButtonMenuNone || m_menuMode == kZRButtonMenuTabbed
                              ? uint32_t(kZRButtonMenuPulldown)
                              : uint32_t(m_menuMode);
    if (mode == kZRButtonMenuOption && ZRlookandfeel != kLookWindows95) {
        if (ZRlookandfeel == kLookMotif) {
            if (rect.width > 24)
                rect.width = uint16_t(rect.width - 24);
        } else if (rect.width > rect.height) {
            rect.width = uint16_t(rect.width - rect.height);
            rect.x = int16_t(rect.x + 2);
        }
        const uint16_t labelWidth = std::min(m_labelWidth, rect.width);
        rect.x = int16_t(rect.x + labelWidth);
        rect.width = uint16_t(rect.width - labelWidth);
        menu->SetMenuHighlightY(m_menuHistory, int16_t(kMenuInset));
    }
    const ZRPoint pointer = ZRMenuPointerOnScreen(own, ZRmousex, ZRmousey);
    menu->OpenWithMode(rect, mode, nullptr, 0, 0);
    if (!self.IsValid())
        return;
    if (mode == kZRButtonMenuOption && IsBuiltMenu(this))
        if (ZRField* list = ListMenuField())
            list->HiliteLineAndScroll(m_menuHistory);
    if (menu->IsOpenInWindow()) {
        // The move's handlers may close the menu, which a wait of theirs then destroys.
        const ZRObjectHandle heldMenu(menu);
        ZRMenuCallAtPointer(menu, pointer, [menu](ZRPoint at) { menu->MouseMove(at.x, at.y); });
        if (!self.IsValid() || !heldMenu.IsValid())
            return;
        // From the keyboard a menu starts on its first item; an option menu starts on the item it
        // shows, which it opened over, so the arrow keys go on from the current choice.
        if (!GetState(kZRControlStatePressed) && !cascade) {
            if (mode == kZRButtonMenuOption)
                FocusItem(menu, m_menuHistory);
            else
                StepFocus(menu, true);
        }
    }
    m_menuOpenedFrom = pointer;
    // Only a press that opens the menu starts the time within which its own release is ignored.
    m_menuOpenedAt = GetState(kZRControlStatePressed) ? InputTime() : kNoOpeningPress;
    Redraw();
}

void ZRButton::CloseMenu(bool ungrab, bool disarm)
{
    if (IsTrackingPopupMenu()) {
        ZRObject::CloseMenu(ungrab, disarm);
        return;
    }
    if (!GetState(kZRObjectStateMenuOpen))
        return;
    const bool cascade = m_menuMode == kZRButtonMenuCascade;
    if (!(cascade && GetFlag(kZRButtonFlagAutoArm))) {
        if (ZRscreen != nullptr && ZRdispatcher != nullptr && ZRdispatcher->GetMenuOwner() == this)
            ZRscreen->UngrabPointer();
        if (ZRdispatcher != nullptr && ZRdispatcher->GetMenuOwner() == this)
            ZRdispatcher->ClearMenuOwner();
    }
    SetState(false, kZRObjectStateMenuOpen);
    m_menuStaysOpen = false;
    m_menuPressInside = false;
    m_menuPressHanded = false;
    if (disarm) {
        SetState(false, kZRButtonStateArmed);
        m_hovering = false;
        UpdateIcon();
    }
    Redraw();
    if (ZRStack* menu = GetMenuStack()) {
        if (ZRButton* inner = OpenCascade(menu))
            inner->CloseMenu(ungrab, true);
        if (ungrab && !GetState(kZRControlStatePressed)) {
            if (ZRCard* card = menu->GetCurrentCard())
                card->SetFocus(nullptr);
        }
        if (menu->IsOpenInWindow())
            menu->Close();
    }
    if (s_menuDepth > 0)
        --s_menuDepth;
    if (s_menuButton.Refers(this))
        s_menuButton.Clear();
}

void ZRButton::DeliverMenuPick(ZRStringRef text)
{
    const ZRObjectHandle self(this);
    if (m_menuMode == kZRButtonMenuCascade && IsBuiltMenu(this) && ZRStringIsEmpty(m_text.Get())) {
        // Up from this cascade item to the button that owns the whole menu, naming each level.
        ZRAutoRef<ZRStringRef> path(ZRRetain(text));
        ZRButton* at = this;
        for (uint32_t guard = 0; guard < uint32_t(kMaxLevels) + 1; ++guard) {
            ZRStringRef name = ZRNameGetString(at->GetName());
            ZRStringRef shown = m_pickByName && !ZRStringIsEmpty(name) ? name : at->GetEffectiveLabel();
            ZRAutoRef<ZRStringRef> joined;
            if (!ZRStringCreateWithStringsAndSeparator(joined.Out(), u'|', shown, path.Get())) {
                ZRErrorReset();
                return;
            }
            path = std::move(joined);
            ZRStack* holder = StackOf(at);
            auto* above = holder != nullptr ? dynamic_cast<ZRButton*>(holder->GetParent()) : nullptr;
            if (above == nullptr)
                return;
            above->m_menuDelivered = true;
            if (above->m_menuMode != kZRButtonMenuCascade) {
                if (above->m_pickHandler != nullptr &&
                    above->m_pickHandler(above->m_pickHandlerData, above, path.Get(), nullptr))
                    return;
                // Queued, so that the script hears it once the whole menu has closed.
                if (ZRscreen == nullptr ||
                    !ZRscreen->PostPendingMessage(above, ZREngineName<"menuPick">(), path.Get(), nullptr)) {
                    ZRErrorReset();
                    above->SendMenuPick(path.Get(), nullptr);
                }
                return;
            }
            at = above;
        }
        return;
    }
    const ZRExecStatus status = SendMenuPick(text, nullptr);
    if (self.IsValid() && (status == kZRExecStatusPass || status == kZRExecStatusNotHandled))
        SendNumberMessage(ZREngineName<"mouseUp">(), m_menuMouseButton);
}

void ZRButton::TakeMenuPick(ZRStringRef picked, uint16_t item)
{
    ZRAutoRef<ZRStringRef> text(ZRRetain(picked));
    // A menu stack the button names hears that it closes, and a handler of that may delete the button.
    const ZRObjectHandle self(this);
    CloseMenu(true, true);
    if (!self.IsValid())
        return;
    if (item != 0)
        SetMenuHistoryQuietly(item);
    // The item chosen is what the button shows, from a menu stack it names as from its own lines.
    if (m_menuMode == kZRButtonMenuOption || m_menuMode == kZRButtonMenuComboBox)
        SetLabel(text.Get());
    DeliverMenuPick(text.Get());
}

bool ZRButton::TrackMenuMove(int16_t x, int16_t y)
{
    ZRStack* own = StackOf(this);
    const std::vector<ZRStack*> chain = MenuChain(GetMenuStack());
    if (own == nullptr || chain.empty())
        return true;
    const ZRPoint screen = ZRMenuPointerOnScreen(own, x, y);
    ZRStack* under = MenuAt(chain, screen);
    ZRStack* target = under != nullptr ? under : chain.back();
    const ZRObjectHandle self(this);
    const ZRObjectHandle heldTarget(target);
    ZRMenuCallAtPointer(target, screen, [target](ZRPoint at) { target->MouseMove(at.x, at.y); });
    // The move's handlers may close the menu, which a wait of theirs then destroys.
    if (!self.IsValid() || !heldTarget.IsValid())
        return true;
    ZRField* list = ListMenuField();
    if (list != nullptr && under != nullptr) {
        // The line under the pointer is the one a release would choose.
        const ZRPoint at = ZRMenuFromScreen(under, screen);
        list->HiliteLineAtPoint(at.x, at.y);
        return true;
    }
    if (under == nullptr) {
        // Over another pulldown button of the card, that button's menu takes over.
        const ZRPoint local = ZRMenuFromScreen(own, screen);
        if (m_menuMode == kZRButtonMenuPulldown && !IsInside(local.x, local.y))
            for (ZRButton* other : SiblingPulldowns(this))
                if (other != this && ZRRectangleContainsPoint(other->GetRect(), local.x, local.y)) {
                    SwitchToPulldown(other, false);
                    return true;
                }
        // Held beyond a list menu, the list scrolls a line towards the pointer.
        if (list != nullptr && GetState(kZRControlStatePressed) && IsBuiltMenu(this)) {
            const int32_t line =
                list->GetFixedLineHeight() != 0 ? list->GetFixedLineHeight() : list->GetEffectiveTextHeight();
            const int32_t bottom = GetRect().y + GetRect().height;
            list->VScroll(local.y < bottom ? -line : line);
            if (!self.IsValid())
                return true;
        }
        // The menu did not take the move: the owner's script hears it.
        SendPointMessage(ZREngineName<"mouseMove">(), x, y);
        return true;
    }
    // The item under the pointer opens its submenu; the other cascades of that menu close.
    ZRCard* card = under->GetCurrentCard();
    auto* hovered = card != nullptr ? dynamic_cast<ZRButton*>(card->GetMouseControl()) : nullptr;
    for (ZRButton* item : MenuItems(under))
        if (item != hovered && item->IsMenuOpen())
            item->CloseMenu(false, true);
    if (hovered != nullptr && hovered->m_menuMode == kZRButtonMenuCascade && !hovered->IsMenuOpen() &&
        hovered->FindMenu(false))
        hovered->OpenMenu(false);
    return true;
}

bool ZRButton::TrackMenuPress(uint16_t button)
{
    if (m_menuMouseButton != 0 && button != m_menuMouseButton)
        return true;
    ZRStack* own = StackOf(this);
    const std::vector<ZRStack*> chain = MenuChain(GetMenuStack());
    const ZRPoint screen = ZRMenuPointerOnScreen(own, ZRmousex, ZRmousey);
    ZRStack* under = own != nullptr ? MenuAt(chain, screen) : nullptr;
    if (under == nullptr) {
        // A press outside every open menu dismisses it without a choice.
        CloseMenu(true, true);
        return true;
    }
    m_menuPressInside = true;
    // A press on the scrollbar of a list menu works the scrollbar, and its release picks nothing.
    if (ZRField* list = ListMenuField(); list != nullptr && list->GetVScrollbar() != nullptr) {
        const ZRPoint at = ZRMenuFromScreen(under, screen);
        m_menuPressHanded = at.x >= int32_t(under->GetRect().width) - kListScrollbarWidth;
    }
    ZRMenuCallAtPointer(under, screen, [under, button](ZRPoint at) {
        const ZRObjectHandle held(under);
        under->MouseMove(at.x, at.y);
        if (held.IsValid())
            under->MouseDown(button);
    });
    return true;
}

// A double press inside one of the open menus is that menu's, as is its release.
bool ZRButton::TrackMenuDoublePress(uint16_t button)
{
    ZRStack* own = StackOf(this);
    const std::vector<ZRStack*> chain = MenuChain(GetMenuStack());
    if (own == nullptr || chain.empty())
        return false;
    const ZRPoint screen = ZRMenuPointerOnScreen(own, ZRmousex, ZRmousey);
    ZRStack* under = MenuAt(chain, screen);
    if (under == nullptr)
        return false;
    m_menuDoubleHanded = true;
    ZRMenuCallAtPointer(under, screen, [under, button](ZRPoint at) {
        const ZRObjectHandle held(under);
        under->MouseMove(at.x, at.y);
        if (held.IsValid())
            under->MouseDoubleDown(button);
    });
    return true;
}

bool ZRButton::TrackMenuDoubleRelease(uint16_t button)
{
    m_menuDoubleHanded = false;
    ZRStack* own = StackOf(this);
    ZRStack* menu = GetMenuStack();
    if (own == nullptr || menu == nullptr)
        return true;
    const ZRPoint screen = ZRMenuPointerOnScreen(own, ZRmousex, ZRmousey);
    ZRMenuCallAtPointer(menu, screen, [menu, button](ZRPoint) { menu->MouseDoubleUp(button); });
    return true;
}

bool ZRButton::TrackMenuRelease(uint16_t button)
{
    if (m_menuMouseButton != 0 && button != 0 && button != m_menuMouseButton)
        return true;
    const ZRObjectHandle self(this);
    SetState(false, kZRControlStatePressed);
    ZRStack* own = StackOf(this);
    if (own == nullptr)
        return true;
    const ZRPoint screen = ZRMenuPointerOnScreen(own, ZRmousex, ZRmousey);
    const std::vector<ZRStack*> chain = MenuChain(GetMenuStack());
    ZRStack* under = MenuAt(chain, screen);
    if (m_menuPressHanded) {
        m_menuPressHanded = false;
        m_menuPressInside = false;
        ZRStack* menu = GetMenuStack();
        if (menu != nullptr)
            ZRMenuCallAtPointer(menu, screen, [menu, button](ZRPoint) { menu->MouseUp(button, false); });
        return true;
    }
    if ((m_menuMode == kZRButtonMenuOption || m_menuMode == kZRButtonMenuComboBox) &&
        InputTime() - m_menuOpenedAt < kOptionReleaseSeconds)
        return true;
    const ZRPoint local = ZRMenuFromScreen(own, screen);
    if (m_menuMode == kZRButtonMenuPulldown && under == nullptr && IsInside(local.x, local.y)) {
        if (!m_menuStaysOpen) {
            // The release of the press that opened it: the menu stays for a second click.
            m_menuStaysOpen = true;
            return true;
        }
        CloseMenu(true, true);
        if (!self.IsValid())
            return true;
        SetState(true, kZRButtonStateVisited);
        SendNumberMessage(ZREngineName<"mouseUp">(), button);
        return true;
    }
    // The release of the click that popped the menu up, where it opened, keeps it.
    if (m_menuMode == kZRButtonMenuPopup && std::abs(screen.x - m_menuOpenedFrom.x) < ZRdoubleclickdelta &&
        std::abs(screen.y - m_menuOpenedFrom.y) < ZRdoubleclickdelta)
        return true;
    ZRAutoRef<ZRStringRef> picked;
    uint16_t item = 0;
    if (under != nullptr) {
        const bool wasPicking = std::exchange(ZRmenupicking, true);
        bool ok = false;
        ZRMenuCallAtPointer(under, screen, [&](ZRPoint) { ok = under->MenuPick(button, picked.Out(), &item); });
        ZRmenupicking = wasPicking;
        if (!ok)
            ZRErrorReset();
        if (!self.IsValid())
            return true;
    }
    m_menuPressInside = false;
    if (picked.Get() != nullptr && !ZRStringIsEmpty(picked.Get())) {
        auto* holder = under != nullptr ? dynamic_cast<ZRButton*>(under->GetParent()) : nullptr;
        if (holder == nullptr || holder == this) {
            TakeMenuPick(picked.Get(), item);
        } else {
            // An item of a cascade: the whole menu closes and the path goes up from its item.
            const ZRObjectHandle cascade(holder);
            CloseMenu(true, true);
            if (cascade.IsValid())
                holder->DeliverMenuPick(picked.Get());
        }
    } else {
        const ZRExecStatus status = SendNumberMessage(ZREngineName<"mouseRelease">(), button);
        if (!self.IsValid())
            return true;
        const bool passed = status == kZRExecStatusPass || status == kZRExecStatusNotHandled;
        if (!(under != nullptr && passed))
            CloseMenu(true, true);
    }
    if (!self.IsValid())
        return true;
    m_menuDelivered = false;
    if (s_menuButton.Refers(this) && !IsMenuOpen())
        s_menuButton.Clear();
    Redraw();
    // A menu built from the text is built afresh at the next opening, from the text, size and
    // font the button has then.
    if (!IsMenuOpen())
        FreeMenu(false);
    return true;
}

void ZRButton::SwitchToPulldown(ZRButton* other, bool keyboard)
{
    const ZRObjectHandle held(other);
    if (!other->FindMenu(true) || !held.IsValid())
        return;
    CloseMenu(true, true);
    SetState(false, kZRControlStatePressed);
    if (!held.IsValid())
        return;
    other->SetState(!keyboard, kZRControlStatePressed);
    other->SendNumberMessage(ZREngineName<"mouseDown">(), other->m_menuMouseButton);
    if (held.IsValid() && other->FindMenu(true) && held.IsValid())
        other->OpenMenu(true);
}

bool ZRButton::TrackMenuKey(ZRStringRef text, uint32_t key)
{
    const ZRObjectHandle self(this);
    const std::vector<ZRStack*> chain = MenuChain(GetMenuStack());
    if (chain.empty())
        return false;
    ZRStack* inner = chain.back();
    if (ZRField* list = ListMenuField())
        return TrackListKey(list, text, key);
    switch (key) {
    case kZRKeyEscape:
        CloseMenu(true, true);
        return true;
    case kZRKeyUp:
    case kZRKeyDown:
        StepFocus(inner, key == kZRKeyDown);
        return true;
    case kZRKeyRight:
    case kZRKeyLeft: {
        ZRButton* focused = FocusedItem(inner);
        if (key == kZRKeyRight && focused != nullptr && focused->m_menuMode == kZRButtonMenuCascade &&
            focused->FindMenu(false)) {
            focused->OpenMenu(false);
            StepFocus(focused->GetMenuStack(), true);
            return true;
        }
        if (key == kZRKeyLeft && chain.size() > 1) {
            if (auto* cascade = dynamic_cast<ZRButton*>(inner->GetParent()))
                cascade->CloseMenu(false, false);
            return true;
        }
        // A pulldown hands over to the pulldown beside it, round the card.
        if (m_menuMode == kZRButtonMenuPulldown) {
            const std::vector<ZRButton*> pulldowns = SiblingPulldowns(this);
            const auto at = std::find(pulldowns.begin(), pulldowns.end(), this);
            if (pulldowns.size() > 1 && at != pulldowns.end()) {
                const size_t index = size_t(at - pulldowns.begin()), count = pulldowns.size();
                SwitchToPulldown(pulldowns[key == kZRKeyRight ? (index + 1) % count : (index + count - 1) % count],
                                 true);
            }
        }
        return true;
    }
    case kZRKeySpace:
    case kZRKeyReturn:
    case kZRKeyEnter: {
        ZRButton* focused = FocusedItem(inner);
        if (focused != nullptr && focused->m_menuMode == kZRButtonMenuCascade && focused->FindMenu(false)) {
            focused->OpenMenu(false);
            StepFocus(focused->GetMenuStack(), true);
            return true;
        }
        ZRAutoRef<ZRStringRef> picked;
        uint16_t item = 0;
        if (focused == nullptr || !IsChoosable(focused) || !inner->MenuKey(text, key, picked.Out(), &item)) {
            ZRErrorReset();
            CloseMenu(false, true);
            if (self.IsValid())
                SendNumberMessage(ZREngineName<"mouseRelease">(), m_menuMouseButton);
            return true;
        }
        if (!self.IsValid())
            return true;
        auto* holder = dynamic_cast<ZRButton*>(inner->GetParent());
        if (holder == nullptr || holder == this) {
            TakeMenuPick(picked.Get(), item);
        } else {
            const ZRObjectHandle cascade(holder);
            CloseMenu(false, true);
            if (cascade.IsValid())
                holder->DeliverMenuPick(picked.Get());
        }
        return true;
    }
    default:
        break;
    }
    // A typed letter chooses the item whose mnemonic it is.
    auto* item = dynamic_cast<ZRButton*>(inner->FindMnemonic(key));
    if (item == nullptr || !IsChoosable(item))
        return false;
    if (ZRCard* card = inner->GetCurrentCard())
        card->SetFocus(item);
    return TrackMenuKey(text, kZRKeyReturn);
}

bool ZRButton::TrackMenuAccelerator(uint32_t key)
{
    if (!FindMenu(true))
        return false;
    ZRAutoRef<ZRStringRef> path;
    bool disabled = false;
    if (!ZRStack::MenuAccelerator(GetMenuStack(), key, path.Out(), &disabled)) {
        ZRErrorReset();
        return false;
    }
    if (ZRStringIsEmpty(path.Get())) {
        if ((ZRmodifierstate & kModifierAlt) != 0) {
            SendNumberMessage(ZREngineName<"mouseDown">(), m_menuMouseButton);
            if (FindMenu(false))
                OpenMenu(true);
            return true;
        }
        return false;
    }
    if (disabled)
        return true;
    SendMenuPick(path.Get(), nullptr);
    return true;
}

bool ZRButton::TrackListKey(ZRField* list, ZRStringRef text, uint32_t key)
{
    const ZRObjectHandle self(this);
    if (key == kZRKeyEscape) {
        CloseMenu(true, true);
        return true;
    }
    if (key >= kZRKeyWheelDown && key <= kZRKeyWheelRight) {
        list->KeyDown(text, key);
        return true;
    }
    if (key == kZRKeyUp || key == kZRKeyDown) {
        const std::vector<uint32_t>& hilited = list->GetHilitedLines();
        const uint32_t count = list->LineOfIndex(UINT32_MAX);
        uint32_t line = hilited.empty() ? 0 : hilited.front();
        if (key == kZRKeyDown)
            line = hilited.empty() ? 1 : std::min(line + 1, count);
        else
            line = hilited.empty() ? count : std::max<uint32_t>(line, 2) - 1;
        list->HiliteLineAndScroll(line);
        return true;
    }
    if (key != kZRKeySpace && key != kZRKeyReturn && key != kZRKeyEnter)
        return false;
    ZRStack* menu = GetMenuStack();
    ZRAutoRef<ZRStringRef> picked;
    uint16_t item = 0;
    if (menu == nullptr || !menu->MenuKey(text, key, picked.Out(), &item))
        ZRErrorReset();
    if (!self.IsValid())
        return true;
    if (picked.Get() == nullptr || ZRStringIsEmpty(picked.Get()) || item == 0) {
        CloseMenu(false, true);
        if (self.IsValid())
            SendNumberMessage(ZREngineName<"mouseRelease">(), m_menuMouseButton);
        return true;
    }
    TakeMenuPick(picked.Get(), item);
    if (self.IsValid())
        FreeMenu(false);
    return true;
}
