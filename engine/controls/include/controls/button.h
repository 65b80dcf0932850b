// The button control: push buttons, check boxes and radio buttons, and the owner of tab strips and
// menus. Its switches live in the object's flags word (saved) and its transient states in the
// state word; its hilites are kept per card (or once for every card while it shares its hilite),
// and its text is its menu, one item a line, or its tabs. A press on a menu button opens its menu
// as a stack of its own (built from the text, or the stack menuName names), which the button then
// tracks as the dispatcher's menu owner until a release picks an item or closes it.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "foundation/types.h"

// Flags word bits of a button.
constexpr uint32_t kZRButtonFlagStyle = 0x7;
constexpr uint32_t kZRButtonFlagAutoArm = 0x4000;
constexpr uint32_t kZRButtonFlagAutoHilite = 0x8000;
// One hilite for every card (kept for card id 0) instead of one a card.
constexpr uint32_t kZRButtonFlagSharedHilite = 0x10000;
constexpr uint32_t kZRButtonFlagShowIcon = 0x20000;
constexpr uint32_t kZRButtonFlagShowName = 0x40000;
constexpr uint32_t kZRButtonFlagDefault = 0x80000;
constexpr uint32_t kZRButtonFlagShowHilite = 0x100000;
constexpr uint32_t kZRButtonFlagHasLabel = 0x200000;
constexpr uint32_t kZRButtonFlagHasMenuText = 0x800000;
constexpr uint32_t kZRButtonFlagHasLabelWidth = 0x1000000;
constexpr uint32_t kZRButtonFlagHasIcons = 0x2000000;
constexpr uint32_t kZRButtonFlagHasMenuLines = 0x4000000;
constexpr uint32_t kZRButtonFlagArmFill = 0x10000000;
constexpr uint32_t kZRButtonFlagArmBorder = 0x20000000;
constexpr uint32_t kZRButtonFlagHiliteFill = 0x40000000;
constexpr uint32_t kZRButtonFlagHiliteBorder = 0x80000000;

// State word bits of a button (pressed is the control's).
constexpr uint32_t kZRButtonStateHilited = 0x40;
constexpr uint32_t kZRButtonStateArmed = 0x2000;
constexpr uint32_t kZRButtonStateMixed = 0x100000;
constexpr uint32_t kZRButtonStateVisited = 0x400000;

class ZRField;
class ZRImage;

// The stored styles (flags bits 0-2) and the styles scripts read and set.
enum ZRButtonStyle : uint32_t {
    kZRButtonStyleStandard = 0,
    kZRButtonStyleRoundRect = 1,
    kZRButtonStyleCheckbox = 3,
    kZRButtonStyleRadio = 4,
    kZRButtonStyleMenu = 5,
    kZRButtonStyleOval = 6,
    kZRButtonStyleRectangle = 7,
    kZRButtonStylePopup = 8,
    kZRButtonStyleTransparent = 9,
    kZRButtonStyleShadow = 10,
    kZRButtonStyleOpaque = 11,
};

// The icon states, as the icon ids are indexed.
enum ZRButtonIconState : uint32_t {
    kZRButtonIconArmed = 0,
    kZRButtonIconDisabled = 1,
    kZRButtonIconHilited = 2,
    kZRButtonIconIcon = 3,
    kZRButtonIconVisited = 4,
    kZRButtonIconHover = 5,
};

// A button's hilite on one card (card id 0: the hilite every card shares).
struct ZRButtonCardHilite {
    uint32_t cardId;
    bool hilite;
};

// Whether a press, after it went down, shows the pressed look: for push buttons the hilite the
// press set, for check boxes and radio buttons whether the pointer is inside. Shared by all
// buttons, as only one is pressed at a time.
extern bool ZRbuttonpressedinside;
// Set while a menu pick is being delivered.
extern bool ZRmenupicking;

class ZRButton : public ZRControl {
public:
    // A standard button: autoHilite, sharedHilite, showName, traversalOn, centred text, and the
    // hilite and arm borders and the hilite fill.
    ZRButton();
    ZRButton(const ZRButton& source);
    ~ZRButton() override;

    ZRObjectType GetType() const override { return kZRObjectTypeButton; }
    const char* GetTypeName() const override { return "button"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    const ZRPropertyTable* GetPropertyTable() const override;
    // A button of the same record, hilites and text, keeping the id; no icon image is held yet.
    ZRControl* Clone() const override;

    // Tag 8, the common record, the button's fields, its custom property sets and its hilites
    // (tag 9 each: only the part's card, as card id 0, when a part is given).
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    // Reads what Save wrote after its tag, up to the first byte that is no hilite record.
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;

    // --- Style and label (controls/button.cpp).
    // The style scripts read: the stored one, "popup" for a menu under HyperCard addressing, and
    // for a standard button what its border, opacity and shadow make of it.
    uint32_t GetStyle() const;
    // Sets a style from scratch: the style bits, border, opacity, shadow and alignment are
    // replaced; the hilite and arm borders and fills are only ever added.
    void SetStyle(uint32_t style);
    uint32_t GetStoredStyle() const { return GetFlags() & kZRButtonFlagStyle; }
    bool IsMenu() const { return GetStoredStyle() == kZRButtonStyleMenu; }
    bool IsTabStrip() const;
    // The label (borrowed, never null), and the label or, without one, the name (borrowed).
    ZRStringRef GetLabel() const { return m_label.Get(); }
    ZRStringRef GetEffectiveLabel();
    // Stores the label; the has-label flag follows whether it is empty.
    void SetLabel(ZRStringRef label);

    // --- Hilites (controls/button.cpp).
    // The radio family the button belongs to (0: none).
    virtual uint16_t GetFamily() const { return m_family; }
    void SetFamily(uint16_t family) { m_family = family; }
    // Whether the button is hilited on the card with the id (0: the card on show; a button that
    // does not share its hilite keeps one per card; a card it never had reads false).
    virtual bool GetHilite(uint32_t cardId) const;
    // Stores the hilite (0 off, 1 on, 2 mixed, stored as on) for the card with the id (0: the
    // card on show). While open and the card is the one on show, the hilited and mixed state bits
    // follow; answers whether they changed.
    bool SetHiliteValue(uint32_t cardId, uint32_t value);
    void SetHilite(uint32_t cardId, bool hilite) { SetHiliteValue(cardId, hilite ? 1 : 0); }
    void SetHilite(bool hilite) { SetHiliteValue(0, hilite ? 1 : 0); }
    // The hilite as scripts set it: stored, then a newly hilited button takes the hilite off the
    // other members of its family.
    void SetHiliteProperty(uint32_t cardId, uint32_t value);
    // Takes the hilite off the other buttons with the same owner and family on the card on show.
    void UnhiliteFamily();
    // A radio button in a group with radio behaviour takes the hilite off the group's others.
    void EnforceGroupRadioBehavior(uint32_t cardId);
    // The hilite records in the order the file keeps them (borrowed).
    const std::vector<ZRButtonCardHilite>& GetCardHilites() const { return m_cardHilites; }
    // A pasted button's hilite kept for card id 0 moves to the card with the id, unless the
    // hilite is shared; nothing when the button keeps none for card 0.
    virtual void MovePastedCardData(uint32_t cardId);
    // A card's id changed: the first entry of per-card data kept for the old id takes the new one.
    virtual void RenameCardData(uint32_t oldId, uint32_t newId);
    bool TakeCardData(uint32_t cardId, bool copy, ZRCardShareList* out) override;
    void SetCardData(ZRCardShareList* shares, uint32_t cardId) override;
    void PruneCardData() override;
    void MakeCardDataShared(uint32_t keptCardId) override;

    // --- Keyboard and mouse (controls/button_events.cpp).
    uint32_t Open() override;
    void Close() override;
    bool CanFocusNext(bool fromTop) override;
    bool CanFocusPrevious(bool fromBottom) override;
    void FocusIn() override;
    void FocusOut() override;
    uint16_t GetFocusBorderWidth() const override;
    bool KeyDown(ZRStringRef text, uint32_t key) override;
    bool MouseDown(uint16_t button) override;
    bool MouseMove(int16_t x, int16_t y) override;
    void MouseLeave() override;
    bool MouseUp(uint16_t button, bool release) override;
    // A tab strip is met only on its row of tabs, except under the pointer tool.
    bool IntersectsRect(const ZRRectangle& test) override;
    bool KeyUp(ZRStringRef text, uint32_t key) override;
    // A double press inside a combobox's entry field is the field's (it selects a word there).
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    // A new rectangle lays the entry field out again and lets a built menu go, to be built for
    // the new size when it next opens.
    void SetRect(const ZRRectangle& rect) override;
    // The text attributes, disabled (and so enabled), cantSelect and the margins go to a
    // combobox's entry field too, and a built menu goes, to be built in the new font when it
    // next opens.
    void SetTextHeightProperty(ZRExecContext& context, uint32_t partId, const uint32_t* height) override;
    void SetTextFontProperty(ZRExecContext& context, uint32_t partId, ZRStringRef font) override;
    void SetTextSizeProperty(ZRExecContext& context, uint32_t partId, const uint32_t* size) override;
    void SetTextStyleProperty(ZRExecContext& context, uint32_t partId, ZRTextStyle style) override;
    void SetDisabledProperty(ZRExecContext& context, uint32_t partId, bool on) override;
    void SetCantSelectProperty(ZRExecContext& context, uint32_t partId, bool on) override;
    void SetMarginsProperty(ZRExecContext& context, const ZRControlMargins& margins) override;
    // Makes the button its card's default button (the one Return clicks) or stops it being one.
    void SetDefault(bool on);
    // The keyboard click: with accelerator set, the key chooses the menu item whose accelerator it
    // is ("menuPick"); otherwise the button is clicked as by the mouse ("mouseUp" 1).
    virtual void HandleMenuKey(bool accelerator, uint32_t key);
    // The mnemonic character of the label (else the name) is a key of the button's stack, and of
    // the open-stack list too when the button has a menu; only while open and enabled. Withdraw
    // takes both rows away again; each setter that changes the character registers anew.
    void AddMnemonic();
    void RemoveMnemonic();
    // The name changes the mnemonic character of a button without a label.
    void SetNameProperty(ZRExecContext& context, uint32_t partId, ZRStringRef name) override;

    // --- Menus (controls/button_menu.cpp).
    // The button's text (borrowed, never null), its menu items or tabs.
    ZRStringRef GetText() const { return m_text.Get(); }
    // Stores a new text: the menuHistory starts again at 1 and the label follows it; the same text
    // only refreshes the label.
    void SetText(ZRStringRef text);
    uint8_t GetMenuMode() const { return m_menuMode; }
    void SetMenuMode(uint8_t mode);
    ZRNameRef GetMenuName() const { return m_menuName.Get(); }
    void SetMenuName(ZRNameRef name);
    uint16_t GetMenuHistory() const { return m_menuHistory; }
    // Chooses item n as a script does: tabs, option and combobox menus keep n within their lines
    // and report a change with "menuPick" (new item, old item); pulldown, popup and cascade menus
    // report the item's path ("Top|Sub") every time. False with an error pending when memory runs
    // out.
    bool SetMenuHistory(uint32_t n);
    // Stores the number alone.
    void SetMenuHistoryQuietly(uint16_t n);
    // Option and combobox buttons show line menuHistory of their text as their label; answers
    // whether the label changed.
    bool UpdateLabelFromHistory();
    // The chosen item: a combobox's label, else line menuHistory of the text. A new reference.
    bool CopySelectedText(ZRStringRef* out);
    // "char %d to %d of button %d" and "line %d of button %d" for the chosen item. New
    // references; false with an error pending.
    bool CopyMenuChunk(ZRStringRef* out);
    bool CopyMenuLineChunk(ZRStringRef* out);
    // Hands the pick to the pick handler, else sends "menuPick" with the text and, when there is
    // one, the previous text. A consumed pick answers normal.
    ZRExecStatus SendMenuPick(ZRStringRef text, ZRStringRef previous);
    // The stack is going: when it is the button's menu, the button forgets it.
    virtual void ForgetMenuStack(ZRStack* stack);
    // The accelerator key as scripts read it (a character, a key name, or empty). A new reference.
    bool CopyAcceleratorKey(ZRStringRef* out) const;
    // A character, a key name or empty; the accelerator is registered again.
    void SetAcceleratorKey(ZRStringRef key);
    void SetAcceleratorModifiers(uint8_t modifiers);
    uint16_t GetAcceleratorKey() const { return m_accelKey; }
    uint8_t GetAcceleratorModifiers() const { return m_accelMods; }
    void RegisterAccelerator(ZRStack* stack) override;
    void WithdrawAccelerator(ZRStack* stack) override;

    // --- Menu stacks (controls/button_menu_stack.cpp).
    // Finds the menu: the stack named by menuName, else, with build, one made from the text
    // (one item button a line, cascades as menus of their items). Answers whether there is one.
    bool FindMenu(bool build);
    // Lets the menu go (a built one is deleted, a named one forgotten); nothing while it is open,
    // or for an empty text unless forced.
    void FreeMenu(bool force);
    ZRStack* GetMenuStack() const;
    bool IsMenuOpen() const;
    // Opens the menu in its window mode: a pulldown below the button, a popup at the pointer, an
    // option menu over the button with the chosen item on it, a cascade beside its item. With
    // grab the button takes the pointer and the keys as the menu owner.
    void OpenMenu(bool grab);
    // Closes the menu (and any cascade open from it); ungrab lets the menu stack's focus go,
    // disarm takes the armed look off the button.
    void CloseMenu(bool ungrab, bool disarm) override;
    // CloseMenu for the setters that change what the menu is and for the button's closing; false
    // when the close's handlers deleted the button, which then outlasts its caller.
    bool CloseMenuOutlasting();
    // Reports a pick: a cascade item builds the path ("Top|Sub") up to the top owner, which
    // queues "menuPick" with it; any other button hands the text to its pick handler, else sends
    // "menuPick", then "mouseUp" when that was not handled.
    void DeliverMenuPick(ZRStringRef text);
    // Takes the picks in place of "menuPick": answers whether it consumed the pick.
    using MenuPickHandler = bool (*)(void* data, ZRButton* button, ZRStringRef text, ZRStringRef previous);
    void SetMenuPickHandler(MenuPickHandler handler, void* data)
    {
        m_pickHandler = handler;
        m_pickHandlerData = data;
    }
    // Whether a menu item reports its name rather than its label.
    bool GetPickByName() const { return m_pickByName; }
    // 1 for a menu item, 2 for a separator, 0 for any other button.
    uint8_t GetMenuItemKind() const { return m_menuItemKind; }
    // The accelerator a menu item shows ("Ctrl+O"; borrowed, may be null).
    ZRStringRef GetAcceleratorText() const { return m_accelText.Get(); }
    uint8_t GetMnemonic() const { return m_mnemonic; }
    // Stores the position of the mnemonic character (from 1; 0 for none) and registers it anew.
    void SetMnemonic(uint8_t position);
    // The mouse button that works the menu (0: any).
    uint8_t GetMenuMouseButton() const { return m_menuMouseButton; }

    // --- Combobox entry field (controls/button_combo_entry.cpp).
    // An open combobox edits its label in a field of its own, a copy of the template field drawn
    // inside the button; the label follows what is typed there.
    void CreateComboEntry();
    // The label takes the field's text; the field goes, once no message to it runs any more.
    void DeleteComboEntry();
    // The label becomes the field's text.
    void UpdateLabelFromEntry();
    ZRField* GetEntryField() const { return m_entryField; }
    // Whether the menu is a list of lines (one list field) rather than item buttons.
    bool HasListMenu() const;

    // --- Drawing (controls/button_drawing.cpp).
    // Fill, default ring, border, mark and label, in the current look.
    void Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite) override;

    // --- Size (controls/button_size.cpp).
    // The width and height the label (or tabs, or icon) needs with the margins and marks; 0 while
    // closed. False with an error pending when memory runs out.
    bool GetFormattedWidth(int32_t* out);
    bool GetFormattedHeight(int32_t* out);

    // --- Icons (controls/button_icon.cpp).
    uint32_t GetIconId(uint32_t state) const { return m_hasIcons ? m_iconIds[state] : 0; }
    // Stores an icon id (a name is resolved to the image it names, 0 when none); any icon turns
    // showIcon on, removing the last one turns it off.
    void SetIconId(uint32_t state, uint32_t id);
    // Shows the image of the button's state: the state's own icon, else the plain icon.
    void UpdateIcon();
    // Lets go of the image shown, closing the level the button held open.
    void ReleaseIcon();
    // The image shown (null for none).
    ZRObject* GetCurrentIcon() const { return m_currentIcon.Get(); }
    bool ImageChanged(ZRObject* image, bool deleted) override;
    // A button that shows only its icon is as its image is, placed where the image is drawn (no
    // shape without an image); any other button is its rectangle.
    bool GetShape(ZRObjectShape* shape) override;
    void ReleaseShape(ZRObjectShape& shape) override;

private:
    // Runs a setter (given the object to set) on the button and, unless it failed, on the entry
    // field; then the button shows the change.
    template <typename Set>
    void SetTextAttribute(ZRExecContext& context, Set set);
    friend struct ZRButtonProperties;

    ZRButtonCardHilite* FindCardHilite(uint32_t cardId);
    uint32_t HiliteCardId(uint32_t cardId) const;
    bool IsShownCard(uint32_t cardId);
    bool ToggleHilite();
    // Check boxes and radio buttons drawn by the engine without an icon track the pointer
    // instead of their hilite.
    bool HiliteFollowsPress() const;
    uint32_t EffectiveTool();
    bool IsInside(int16_t x, int16_t y) const;
    // A press inside the entry field goes to it (the button takes the focus first).
    bool PressInEntry(uint16_t button);
    // The keyboard click of a button without a menu.
    void KeyboardClick();
    // The width of each tab of a tab strip: its text without a disabled tab's "(", and room
    // beside it. False with an error pending.
    bool MeasureTabs(std::vector<int32_t>* widths) const;
    // Whether the button shows itself as an armed menu item would (white marks, selected text).
    bool DrawsAsArmed() const;
    // Whether the button has its own colour or pattern in the slot.
    bool SetsOwnColor(uint32_t slot) const;
    // Pressed, not selected, with the pointer inside.
    bool IsPressedInside() const;
    // The marks of a check box and a radio button at the left of the working rectangle, in the
    // look in force; armedLook draws them as on an armed menu item.
    void DrawCheckMark(ZRContext& context, const ZRRectangle& rect, bool armedLook);
    void DrawRadioMark(ZRContext& context, const ZRRectangle& rect, bool armedLook);
    // The bevel of a pulldown button, of its border width.
    void DrawPulldownBorder(ZRContext& context, const ZRRectangle& rect);
    // The rounded double outline of the Macintosh look's default button, around the rectangle.
    void DrawMacDefaultRing(ZRContext& context, const ZRRectangle& rect);
    // 1 while a threeD button shows itself pressed under the "Windows 95" look: its label and icon
    // move right and down by it.
    int16_t PressedOffset() const;
    // The label lines, with the icon beside them when one is given; false when there is no label
    // to draw.
    bool DrawLabel(ZRContext& context, const ZRRectangle& rect, const ZRControlMargins& margins, ZRImage* icon);
    // The indicator at the right of an option menu, and the button's border.
    void DrawOptionIndicator(ZRContext& context, const ZRRectangle& rect);
    // The arrow of a cascade item, at its right.
    void DrawCascadeArrow(ZRContext& context, const ZRRectangle& rect);
    // The tabs of a tab strip over their pane, the chosen one raised.
    void DrawTabs(ZRContext& context, const ZRRectangle& rect);
    // A press on a tab strip: the tab under the pointer becomes the chosen one.
    void PressTab();
    // The item of a pulldown text whose accelerator the key is, reported as a pick.
    bool PickAccelerator(uint32_t key);
    // An open menu follows the pointer and the keys here (controls/button_menu_stack.cpp).
    bool TrackMenuMove(int16_t x, int16_t y);
    bool TrackMenuPress(uint16_t button);
    bool TrackMenuDoublePress(uint16_t button);
    bool TrackMenuDoubleRelease(uint16_t button);
    bool TrackMenuRelease(uint16_t button);
    bool TrackMenuKey(ZRStringRef text, uint32_t key);
    // Keys of an open list menu: the arrows move the hilited line, Return chooses it.
    bool TrackListKey(ZRField* list, ZRStringRef text, uint32_t key);
    // The keyboard click of an accelerator: the item of the menu (or its cascades) it names.
    bool TrackMenuAccelerator(uint32_t key);
    // Hands the open menu over to another pulldown button of the card, as a menu bar does.
    void SwitchToPulldown(ZRButton* other, bool keyboard);
    // The list field of a list menu, or null.
    ZRField* ListMenuField() const;
    // Builds the list menu of a combobox (or an option menu under the Windows look).
    bool BuildListMenu();
    // Where the entry field lies: inside the border, left of the arrow box.
    void LayoutComboEntry();
    // The combobox's frame and arrow box around its entry field.
    void DrawComboFrame(ZRContext& context, const ZRRectangle& rect);
    // Takes a pick: the menu closes, an option menu shows the item, the pick is reported.
    void TakeMenuPick(ZRStringRef text, uint16_t item);
    friend class ZRButtonMenuStackBuilder;

    std::vector<ZRButtonCardHilite> m_cardHilites;
    ZRAutoRef<ZRStringRef> m_text;
    ZRAutoRef<ZRStringRef> m_label;
    ZRAutoRef<ZRNameRef> m_menuName;
    ZRAutoRef<ZRStringRef> m_accelText;
    std::array<uint32_t, 6> m_iconIds{};
    ZRObjectHandle m_currentIcon;
    uint32_t m_iconGravity = 0;
    uint16_t m_labelWidth = 0;
    uint16_t m_menuHistory = 1;
    uint16_t m_menuLines = 5;
    uint16_t m_family = 0;
    uint16_t m_accelKey = 0;
    uint8_t m_menuMouseButton = 1;
    uint8_t m_menuMode = 0;
    uint8_t m_accelMods = 0;
    uint8_t m_mnemonic = 0;
    bool m_hasIcons = false;
    // The stack that holds the button's mnemonic row while it has one: the row goes from there
    // even after the button has left it.
    ZRObjectHandle m_mnemonicStack;
    bool m_mnemonicRegistered = false;
    ZRObjectHandle m_menu;
    MenuPickHandler m_pickHandler = nullptr;
    void* m_pickHandlerData = nullptr;
    // The menu depth when the menu opened, when it opened (seconds) and where the pointer was
    // (screen coordinates).
    uint16_t m_menuDepth = 0;
    double m_menuOpenedAt = 0;
    ZRPoint m_menuOpenedFrom{0, 0};
    uint8_t m_menuItemKind = 0;
    bool m_pickByName = false;
    // A pulldown that stays open after the release of the press that opened it.
    bool m_menuStaysOpen = false;
    // A press in the menu is under way.
    bool m_menuPressInside = false;
    // A press on the scrollbar of a list menu is under way; its release only ends it.
    bool m_menuPressHanded = false;
    // The current double press went to the open menu, which takes its release too.
    bool m_menuDoubleHanded = false;
    // A pick of a cascade below reached this button on its way up.
    bool m_menuDelivered = false;
    bool m_hovering = false;
    // The combobox's entry field while it is open (owned).
    ZRField* m_entryField = nullptr;
    // The current press was handed to the entry field.
    bool m_pressToEntry = false;
    // The hilite a check box or radio button had when the current press began.
    bool m_hiliteBeforePress = false;
};

// The button's property table.
extern const ZRPropertyTable kZRButtonPropertyTable;
