// Menu stacks of buttons on the headless screen: what a menu text builds (item buttons, separators,
// disabled, checked and radio items, accelerator text, cascades with menus of their own), the menu
// stack's own answers (highlight position, accelerators, keys), opening in the menu's window mode
// with the button as the dispatcher's menu owner, picks by the pointer and the keys, and letting
// the menu go; the combobox's entry field and list menus.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "controls/control_templates.h"
#include "controls/field.h"
#include "engine/objects/stack_fixture.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "images/image_bitmap.h"
#include "library/object_resolvers.h"
#include "library/simulated_input.h"
#include "objects/deletion_pool.h"
#include "objects/default_stack.h"
#include "objects/object_pointer.h"
#include "objects/text_style.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "storage/io_handle.h"
#include "support/script_harness.h"
#include "support/test_clock.h"

namespace {

constexpr uint32_t kKeyEscape = 0xFF1B;
constexpr uint32_t kKeyReturn = 0xFF0D;
constexpr uint32_t kKeyDown = 0xFF54;

std::string Text(ZRStringRef string)
{
    if (string == nullptr)
        return "(null)";
    std::string out;
    for (uint32_t i = 0; i < ZRStringGetLength(string); ++i)
        out += char(ZRStringGetCharAtIndex(string, i));
    return out;
}

// The item buttons of a menu stack's card, bottom first.
std::vector<ZRButton*> Items(ZRStack* menu)
{
    std::vector<ZRButton*> items;
    if (menu == nullptr || menu->GetCurrentCard() == nullptr)
        return items;
    ZRRingForEach(menu->GetCurrentCard()->GetObjectPointers(), [&](ZRObjectPointer* reference) {
        if (auto* button = dynamic_cast<ZRButton*>(reference->GetObject()))
            items.push_back(button);
        return true;
    });
    return items;
}

// A button that writes down the picks it is told of instead of sending "menuPick".
struct Picks {
    std::string log;
    // Logs "text;", or "text<previous;" when the pick names the item it replaces.
    static bool Take(void* data, ZRButton*, ZRStringRef text, ZRStringRef previous)
    {
        static_cast<Picks*>(data)->log += Text(text) + (previous != nullptr ? "<" + Text(previous) : "") + ";";
        return true;
    }
};

class ButtonMenuStacks : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        m_clock = std::make_unique<TestClock>();
        m_screen = std::make_unique<ZRUIContext>();
        ZRscreen = m_screen.get();
        ZRtool = 1;
        m_stack = NewMainStack("s", 1);
        m_stack->SetRect(ZRRectangle{100, 50, 400, 300});
        m_card = m_stack->GetCurrentCard();
        m_stack->Open();
        m_card->Open();
        ASSERT_TRUE(ZRscreen->CreateWindow(&m_window));
        m_stack->AttachWindow(m_window);
        m_stack->SetMode(kZRStackModeToplevel);
        ZRdefaultstack.Assign(m_stack);
    }

    void TearDown() override
    {
        for (ZRButton* button : m_buttons)
            if (button->IsMenuOpen())
                button->CloseMenu(true, true);
        m_stack->DetachWindow();
        ZRscreen->DestroyWindow(&m_window);
        ZRdefaultstack.Clear();
        ZRmousestack.Clear();
        ZRclickstack.Clear();
        ZRmousecontrol.Clear();
        ZRfocusedstack.Clear();
        ZRmousex = ZRmousey = 0;
        ZRmodifierstate = 0;
        ZRbuttonstate = 0;
        StackTest::TearDown();
        // Measuring labels opened the platform's fonts, which outlive a test otherwise.
        ZRFontFreePlatformFonts();
        ZRscreen = nullptr;
        m_screen.reset();
        m_clock.reset();
    }

    // A menu button of the mode on the card, at the rectangle, holding the text.
    ZRButton* MenuButton(const char* name, ZRRectangle rect, uint8_t mode, const char* text)
    {
        auto* button = new ZRButton();
        button->SetId(m_stack->NewId());
        EXPECT_TRUE(button->SetNameFromCString(name));
        button->SetParent(m_stack);
        m_stack->AddControl(button);
        button->SetRect(rect);
        button->SetStyle(kZRButtonStyleMenu);
        m_card->AddObject(button);
        button->SetMenuMode(mode);
        ZRAutoRef<ZRStringRef> string;
        EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
        button->SetText(string.Get());
        button->SetMenuPickHandler(&Picks::Take, &m_picks);
        m_buttons.push_back(button);
        return button;
    }

    // Moves the pointer to the point of the card, as the owner of an open menu hears it.
    void PointAt(ZRButton* owner, int16_t x, int16_t y)
    {
        ZRmousex = x;
        ZRmousey = y;
        owner->MouseMove(x, y);
    }

    void Click(ZRButton* owner, int16_t x, int16_t y)
    {
        PointAt(owner, x, y);
        owner->MouseDown(1);
        owner->MouseUp(1, false);
    }

    std::unique_ptr<TestClock> m_clock;
    std::unique_ptr<ZRUIContext> m_screen;
    ZRStack* m_stack = nullptr;
    ZRCard* m_card = nullptr;
    ZRWindowRecord* m_window = nullptr;
    std::vector<ZRButton*> m_buttons;
    Picks m_picks;
};

}  // namespace

TEST_F(ButtonMenuStacks, TheTextBuildsOneItemALineAndCascadesAsMenusOfTheirOwn)
{
    ZRButton* file = MenuButton("File", ZRRectangle{10, 10, 80, 20}, kZRButtonMenuPulldown,
                                "Open/O\n-\n(Cut\n((Paste\n!cBold\n!rLeft\n!uRight\n-\n!rUp\nTop\n\tSub/^1\nQuit/|bye");
    ASSERT_TRUE(file->FindMenu(true));
    ZRStack* menu = file->GetMenuStack();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsBuiltMenu());
    EXPECT_EQ(menu->GetMinHeight(), menu->GetMaxHeight());
    EXPECT_EQ(menu->GetMinWidth(), menu->GetRect().width);
    const std::vector<ZRButton*> items = Items(menu);
    ASSERT_EQ(items.size(), 11u);  // "Sub" lives in the cascade's own menu

    struct Expected {
        const char* name;
        const char* label;
        uint8_t kind;
        bool disabled;
        const char* accelerator;
    };
    static constexpr Expected kItems[] = {
        {"Open", "Open", 1, false, "Ctrl+O"}, {"-", "", 2, true, ""},         {"Cut", "Cut", 1, true, ""},
        {"(Paste", "(Paste", 1, false, ""},   {"Bold", "Bold", 1, false, ""}, {"Left", "Left", 1, false, ""},
        {"Right", "Right", 1, false, ""},     {"-", "", 2, true, ""},         {"Up", "Up", 1, false, ""},
        {"Top", "Top", 1, false, ""},         {"bye", "Quit", 1, false, ""},
    };
    int16_t lastBottom = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(kItems[i].name);
        EXPECT_EQ(Text(ZRNameGetString(items[i]->GetName())), kItems[i].name);
        EXPECT_EQ(Text(items[i]->GetLabel()), kItems[i].label);
        EXPECT_EQ(items[i]->GetMenuItemKind(), kItems[i].kind);
        EXPECT_EQ(items[i]->GetFlag(kZRObjectFlagDisabled), kItems[i].disabled);
        EXPECT_EQ(Text(items[i]->GetAcceleratorText()), kItems[i].accelerator);
        EXPECT_TRUE(items[i]->GetPickByName());
        // One column, top to bottom, all as wide as the menu's inside.
        EXPECT_GE(items[i]->GetRect().y, lastBottom);
        EXPECT_EQ(items[i]->GetRect().width, items[0]->GetRect().width);
        lastBottom = int16_t(items[i]->GetRect().y + items[i]->GetRect().height);
    }
    EXPECT_LE(lastBottom, menu->GetRect().height);
    // A mark anywhere makes every item a check box; radio items form groups split by separators.
    EXPECT_EQ(items[0]->GetStoredStyle(), kZRButtonStyleCheckbox);
    EXPECT_TRUE(items[4]->GetHilite(0));
    EXPECT_FALSE(items[0]->GetHilite(0));
    EXPECT_EQ(items[5]->GetStoredStyle(), kZRButtonStyleRadio);
    EXPECT_TRUE(items[5]->GetHilite(0));
    EXPECT_FALSE(items[6]->GetHilite(0));
    EXPECT_EQ(items[5]->GetFamily(), items[6]->GetFamily());
    EXPECT_NE(items[5]->GetFamily(), items[8]->GetFamily());

    ZRButton* top = items[9];
    EXPECT_EQ(top->GetMenuMode(), kZRButtonMenuCascade);
    ZRStack* sub = top->GetMenuStack();
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(Items(sub).size(), 1u);
    EXPECT_EQ(Text(Items(sub)[0]->GetLabel()), "Sub");
    EXPECT_EQ(sub->GetParent(), top);
    EXPECT_EQ(menu->GetParent(), file);

    // Letting the menu go deletes the cascade's menu too.
    const ZRObjectHandle menuHandle(menu), subHandle(sub);
    file->FreeMenu(true);
    EXPECT_EQ(file->GetMenuStack(), nullptr);
    ZRDeletionPoolsFlush();
    EXPECT_FALSE(menuHandle.IsValid());
    EXPECT_FALSE(subHandle.IsValid());
}

TEST_F(ButtonMenuStacks, AnOptionMenuKeepsItsTextAsWrittenAndDeeperLevelsStopAtThirty)
{
    ZRButton* option = MenuButton("Fruit", ZRRectangle{10, 10, 100, 20}, kZRButtonMenuOption, "&Apple/x\n!cB");
    ASSERT_TRUE(option->FindMenu(true));
    const std::vector<ZRButton*> items = Items(option->GetMenuStack());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Text(items[0]->GetLabel()), "&Apple/x");
    EXPECT_EQ(items[0]->GetMnemonic(), 0);
    EXPECT_EQ(items[1]->GetStoredStyle(), kZRButtonStyleRectangle);

    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += std::string(size_t(i), '\t') + "L" + std::to_string(i) + "\n";
    ZRButton* pulldown = MenuButton("Deep", ZRRectangle{10, 40, 100, 20}, kZRButtonMenuPulldown, deep.c_str());
    ASSERT_TRUE(pulldown->FindMenu(true));
    int levels = 0;
    size_t lastCount = 0;
    for (ZRStack* menu = pulldown->GetMenuStack(); menu != nullptr;) {
        ++levels;
        const std::vector<ZRButton*> items = Items(menu);
        lastCount = items.size();
        menu = !items.empty() && items.back()->GetMenuMode() == kZRButtonMenuCascade ? items.back()->GetMenuStack()
                                                                                     : nullptr;
    }
    EXPECT_EQ(levels, 30);
    EXPECT_EQ(lastCount, 11u);  // L29 and every deeper line
}

TEST_F(ButtonMenuStacks, TheMenuStackAnswersHighlightPositionsAcceleratorsAndKeys)
{
    ZRButton* edit =
        MenuButton("Edit", ZRRectangle{10, 10, 80, 20}, kZRButtonMenuPulldown, "Undo/Z\nEdit\n\tCopy/C\n\t(Cut/X");
    ASSERT_TRUE(edit->FindMenu(true));
    ZRStack* menu = edit->GetMenuStack();
    const std::vector<ZRButton*> items = Items(menu);
    menu->SetMenuHighlightY(2, 99);
    EXPECT_EQ(menu->GetMenuHighlightY(), items[1]->GetRect().y + items[1]->GetRect().height / 2);
    menu->SetMenuHighlightY(7, 99);
    EXPECT_EQ(menu->GetMenuHighlightY(), 99);

    struct Case {
        uint32_t key;
        uint16_t modifiers;
        const char* path;
        bool disabled;
    };
    static constexpr Case kCases[] = {
        {'z', 2, "Undo", false}, {'c', 2, "Edit|Copy", false}, {'x', 2, "Edit|Cut", true},
        {'c', 3, "", false},     {'q', 2, "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        ZRmodifierstate = c.modifiers;
        ZRAutoRef<ZRStringRef> path;
        bool disabled = false;
        ASSERT_TRUE(ZRStack::MenuAccelerator(menu, c.key, path.Out(), &disabled));
        EXPECT_EQ(Text(path.Get()), c.path);
        EXPECT_EQ(disabled, c.disabled);
    }
    ZRmodifierstate = 0;

    // A stack that is no menu only passes the key on and chooses nothing.
    ZRAutoRef<ZRStringRef> chosen;
    uint16_t number = 0;
    ASSERT_TRUE(m_stack->MenuKey(kZREmptyString, kKeyReturn, chosen.Out(), &number));
    EXPECT_EQ(Text(chosen.Get()), "");
    EXPECT_EQ(number, 0);
}

TEST_F(ButtonMenuStacks, APulldownOpensBelowItsButtonAndAReleaseOnAnItemPicksIt)
{
    ZRButton* file = MenuButton("File", ZRRectangle{10, 10, 80, 20}, kZRButtonMenuPulldown, "Open\n(Gone\nQuit");
    ZRmousex = 20;
    ZRmousey = 20;
    ASSERT_TRUE(file->MouseDown(1));
    ASSERT_TRUE(file->IsMenuOpen());
    EXPECT_EQ(ZRdispatcher->GetMenuOwner(), file);
    ZRStack* menu = file->GetMenuStack();
    EXPECT_EQ(menu->GetMode(), kZRStackModePulldown);
    EXPECT_EQ(menu->GetRect().x, 100 + 10);
    EXPECT_EQ(menu->GetRect().y, 50 + 30);
    // The release of the opening press keeps the menu for a second click.
    file->MouseUp(1, false);
    EXPECT_TRUE(file->IsMenuOpen());

    const std::vector<ZRButton*> items = Items(menu);
    const int16_t disabledY = int16_t(30 + items[1]->GetRect().y + 2);
    Click(file, 20, disabledY);
    EXPECT_EQ(m_picks.log, "");
    EXPECT_TRUE(file->IsMenuOpen());

    const int16_t quitY = int16_t(30 + items[2]->GetRect().y + 2);
    PointAt(file, 20, quitY);
    EXPECT_TRUE(items[2]->GetState(kZRButtonStateArmed));
    EXPECT_FALSE(items[0]->GetState(kZRButtonStateArmed));
    file->MouseDown(1);
    file->MouseUp(1, false);
    EXPECT_EQ(m_picks.log, "Quit;");
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_EQ(file->GetMenuHistory(), 3);
    EXPECT_EQ(ZRdispatcher->GetMenuOwner(), nullptr);
}

TEST_F(ButtonMenuStacks, PressesOutsideAndEscapeCloseWithoutAPickAndKeysChoose)
{
    ZRButton* file = MenuButton("File", ZRRectangle{10, 10, 80, 20}, kZRButtonMenuPopup, "&Open\n-\nTop\n\tSub\nQuit");
    ASSERT_TRUE(file->FindMenu(true));
    ZRscreen->SetMouseStack(m_stack, ZRPoint{200, 100});
    file->OpenMenu(true);
    ASSERT_TRUE(file->IsMenuOpen());
    EXPECT_EQ(file->GetMenuStack()->GetRect().x, 300);
    EXPECT_EQ(file->GetMenuStack()->GetRect().y, 150);
    Click(file, 5, 250);
    EXPECT_FALSE(file->IsMenuOpen());

    file->OpenMenu(true);
    file->KeyDown(kZREmptyString, kKeyEscape);
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_EQ(m_picks.log, "");

    // From the keyboard: down to "Top", into its submenu, and Return picks the path.
    file->OpenMenu(true);
    file->KeyDown(kZREmptyString, kKeyDown);
    ZRAutoRef<ZRStringRef> t;
    ASSERT_TRUE(ZRStringCreateWithCString("\r", t.Out()));
    file->KeyDown(t.Get(), kKeyReturn);
    ASSERT_TRUE(file->IsMenuOpen());
    file->KeyDown(t.Get(), kKeyReturn);
    EXPECT_EQ(m_picks.log, "Top|Sub;");
    EXPECT_FALSE(file->IsMenuOpen());

    // A typed mnemonic chooses its item.
    file->OpenMenu(true);
    ASSERT_TRUE(ZRStringCreateWithCString("o", t.Out()));
    file->KeyDown(t.Get(), 'o');
    EXPECT_EQ(m_picks.log, "Top|Sub;Open;");
    EXPECT_FALSE(file->IsMenuOpen());
}

TEST_F(ButtonMenuStacks, ScriptedClicksAndKeysReachTheOpenMenuThroughItsOwner)
{
    ZRButton* file = MenuButton("File", ZRRectangle{10, 10, 80, 20}, kZRButtonMenuPulldown, "Open\nQuit");
    const auto run = [this](auto body) {
        ZRErrorListClear(&ZRexecerrors);
        ZRExecContext ctxt(m_card, nullptr, nullptr);
        body(ctxt);
        return !ctxt.HasError();
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(run([](ZRExecContext& ctxt) { ZRInterfaceExecClick(ctxt, 1, ZRPoint{20, 20}, 0); }));
        ASSERT_TRUE(file->IsMenuOpen());
        EXPECT_FALSE(file->GetState(kZRControlStatePressed));
        ZRAutoRef<ZRStringRef> escape;
        const char16_t unit = 27;
        ASSERT_TRUE(ZRStringCreateWithChars(&unit, 1, escape.Out()));
        ASSERT_TRUE(run([&](ZRExecContext& ctxt) { ZRInterfaceExecType(ctxt, escape.Get(), 0); }));
        EXPECT_FALSE(file->IsMenuOpen());
        EXPECT_FALSE(file->GetState(kZRControlStatePressed));
    }
    ASSERT_TRUE(run([](ZRExecContext& ctxt) { ZRInterfaceExecClick(ctxt, 1, ZRPoint{20, 20}, 0); }));
    ASSERT_TRUE(run([](ZRExecContext& ctxt) { ZRInterfaceExecClick(ctxt, 1, ZRPoint{20, 62}, 0); }));
    EXPECT_EQ(m_picks.log, "Quit;");
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_FALSE(file->GetState(kZRControlStatePressed));
}

TEST_F(ButtonMenuStacks, CascadesOpenUnderThePointerAndNeighbourPulldownsTakeOver)
{
    ZRButton* file = MenuButton("File", ZRRectangle{10, 10, 80, 20}, kZRButtonMenuPulldown, "Open\nTop\n\tSub\n\tMore");
    ZRButton* edit = MenuButton("Edit", ZRRectangle{90, 10, 80, 20}, kZRButtonMenuPulldown, "Undo\nRedo");
    ZRmousex = 20;
    ZRmousey = 20;
    ASSERT_TRUE(file->MouseDown(1));
    file->MouseUp(1, false);
    ZRStack* menu = file->GetMenuStack();
    ASSERT_NE(menu, nullptr);
    ZRButton* top = Items(menu)[1];

    // Resting on "Top" opens its submenu beside it; a release on its second item reports the path.
    const int16_t topY = int16_t(menu->GetRect().y - 50 + top->GetRect().y + 3);
    PointAt(file, 20, topY);
    ASSERT_TRUE(top->IsMenuOpen());
    ZRStack* sub = top->GetMenuStack();
    EXPECT_EQ(sub->GetMode(), kZRStackModeCascade);
    EXPECT_GE(sub->GetRect().x, menu->GetRect().x + top->GetRect().x + top->GetRect().width - 4);
    const ZRButton* more = Items(sub)[1];
    const int16_t moreX = int16_t(sub->GetRect().x - 100 + more->GetRect().x + 5);
    const int16_t moreY = int16_t(sub->GetRect().y - 50 + more->GetRect().y + 3);
    // Back over "Open" the submenu closes, and over "Top" again it opens again.
    PointAt(file, 20, int16_t(topY - top->GetRect().height));
    EXPECT_FALSE(top->IsMenuOpen());
    PointAt(file, 20, topY);
    ASSERT_TRUE(top->IsMenuOpen());
    Click(file, moreX, moreY);
    EXPECT_EQ(m_picks.log, "Top|More;");
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_FALSE(top->IsMenuOpen());

    // Moving onto the pulldown beside it hands the menu over, and Right hands it on round the card.
    m_picks.log.clear();
    ZRmousex = 20;
    ZRmousey = 20;
    ASSERT_TRUE(file->MouseDown(1));
    PointAt(file, 100, 20);
    EXPECT_FALSE(file->IsMenuOpen());
    ASSERT_TRUE(edit->IsMenuOpen());
    EXPECT_EQ(ZRdispatcher->GetMenuOwner(), edit);
    edit->KeyDown(kZREmptyString, 0xFF53);
    EXPECT_FALSE(edit->IsMenuOpen());
    ASSERT_TRUE(file->IsMenuOpen());
    EXPECT_EQ(ZRdispatcher->GetMenuOwner(), file);
    file->KeyDown(kZREmptyString, kKeyEscape);
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_EQ(ZRdispatcher->GetMenuOwner(), nullptr);
    EXPECT_EQ(m_picks.log, "");
}

namespace {

std::string FieldText(ZRField* field)
{
    ZRAutoRef<ZRStringRef> text;
    if (field == nullptr || !field->CopyText(0, text.Out()))
        return "(none)";
    return Text(text.Get());
}

// The item list of a list menu.
ZRField* ListOf(ZRStack* menu)
{
    ZRField* found = nullptr;
    if (menu != nullptr && menu->GetCurrentCard() != nullptr)
        ZRRingForEach(menu->GetCurrentCard()->GetObjectPointers(), [&](ZRObjectPointer* reference) {
            found = dynamic_cast<ZRField*>(reference->GetObject());
            return found == nullptr;
        });
    return found;
}

ZRStringRef Chars(const char* text)
{
    ZRStringRef string = nullptr;
    EXPECT_TRUE(ZRStringCreateWithCString(text, &string));
    return string;
}

// How many pixel rows of the area of a snapshot of the button hold dark ink (the text), and the
// first and the last of them.
int32_t InkRows(ZRButton& button, const ZRRectangle& area, int32_t* first = nullptr, int32_t* last = nullptr)
{
    ZRImageBitmap* bitmap = button.RenderSnapshot(nullptr, nullptr, 1.0, false);
    EXPECT_NE(bitmap, nullptr);
    if (bitmap == nullptr)
        return 0;
    const ZRRectangle rect = button.GetRect();
    int32_t rows = 0;
    for (int32_t y = area.y; y < area.y + area.height; ++y) {
        bool ink = false;
        for (int32_t x = area.x; x < area.x + area.width && !ink; ++x) {
            const uint32_t pixel = bitmap->pixels[uint32_t(y - rect.y) * (bitmap->stride / 4) + uint32_t(x - rect.x)];
            ink =
                (pixel >> 24) != 0 && ((pixel >> 16) & 0xFF) < 96 && ((pixel >> 8) & 0xFF) < 96 && (pixel & 0xFF) < 96;
        }
        if (ink && first != nullptr && rows == 0)
            *first = y;
        if (ink && last != nullptr)
            *last = y;
        rows += ink ? 1 : 0;
    }
    ZRImageBitmapFree(bitmap);
    return rows;
}

// With the fonts, for the text the entry field draws.
class ComboboxEntryText : public ButtonMenuStacks {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZRGInitialize());
        ButtonMenuStacks::SetUp();
    }
    void TearDown() override
    {
        ButtonMenuStacks::TearDown();
        ZRGFinalize();
    }
};

}  // namespace

TEST_F(ComboboxEntryText, AComboboxPassesItsTextAttributesMarginsAndStateOnToItsEntryField)
{
    // The entry field is a copy of a template field that has a text size of its own, so only
    // what the button passes on changes it.
    ZRField model;
    model.SetTextSize(9);
    ZRControl* const kept = std::exchange(ZRtemplatefield, &model);
    ZRButton* combo = MenuButton("Colour", ZRRectangle{10, 10, 200, 40}, kZRButtonMenuComboBox, "Hello\nWorld");
    ZRtemplatefield = kept;
    ZRField* entry = combo->GetEntryField();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetTextSize(), 9);
    const ZRRectangle area = entry->GetRect();
    int32_t first = 0, last = 0;
    const int32_t small = InkRows(*combo, area, &first, &last);
    EXPECT_GT(small, 0);
    // The line stands in the middle of the field's height, not at its top margin.
    EXPECT_NEAR((first + last) / 2.0, area.y + area.height / 2.0, 4);
    EXPECT_GT(first, area.y + entry->GetMargins().top + 4);

    ZRExecContext ctxt(m_card, nullptr, nullptr);
    const uint32_t size = 24;
    combo->SetTextSizeProperty(ctxt, 0, &size);
    EXPECT_EQ(combo->GetTextSize(), 24);
    EXPECT_EQ(entry->GetTextSize(), 24);
    EXPECT_GT(InkRows(*combo, area), small + 5);
    ZRAutoRef<ZRStringRef> font(Chars("DejaVu Serif"));
    combo->SetTextFontProperty(ctxt, 0, font.Get());
    EXPECT_EQ(Text(ZRNameGetString(entry->GetTextFont())), "DejaVu Serif");
    combo->SetTextStyleProperty(ctxt, 0, kZRTextStyleBold);
    EXPECT_EQ(entry->GetTextStyle(), kZRTextStyleBold);
    const uint32_t height = 30;
    combo->SetTextHeightProperty(ctxt, 0, &height);
    EXPECT_EQ(entry->GetTextHeight(), 30);

    combo->SetMarginsProperty(ctxt, ZRControlMargins{2, 3, 4, 5});
    EXPECT_EQ(entry->GetMargins(), (ZRControlMargins{2, 3, 4, 5}));

    combo->SetEnabledProperty(ctxt, 0, false);
    EXPECT_TRUE(combo->GetFlag(kZRObjectFlagDisabled));
    EXPECT_TRUE(entry->GetFlag(kZRObjectFlagDisabled));
    combo->SetEnabledProperty(ctxt, 0, true);
    EXPECT_FALSE(entry->GetFlag(kZRObjectFlagDisabled));
    combo->SetCantSelectProperty(ctxt, 0, true);
    EXPECT_TRUE(entry->GetExtraFlags() & kZRObjectExtraCantSelect);
    EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);

    // The label survives it all, and a button without an entry field takes the settings alone.
    EXPECT_EQ(Text(combo->GetLabel()), "Hello");
    ZRButton* plain = MenuButton("Plain", ZRRectangle{10, 60, 100, 24}, kZRButtonMenuPulldown, "A\nB");
    plain->SetTextSizeProperty(ctxt, 0, &size);
    plain->SetMarginsProperty(ctxt, ZRControlMargins{1, 1, 1, 1});
    EXPECT_EQ(plain->GetTextSize(), 24);
    EXPECT_EQ(plain->GetMargins().left, 1);
}

TEST_F(ButtonMenuStacks, AComboboxEditsItsLabelInAnEntryFieldThatComesAndGoesWithTheMode)
{
    ZRButton* combo = MenuButton("Colour", ZRRectangle{10, 10, 120, 24}, kZRButtonMenuComboBox, "Red\nGreen\nBlue");
    ZRField* entry = combo->GetEntryField();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetParent(), combo);
    EXPECT_EQ(entry->GetId(), combo->GetId());
    EXPECT_EQ(FieldText(entry), "Red");
    EXPECT_EQ(Text(combo->GetLabel()), "Red");
    // Inside the button, left of the arrow box.
    const ZRRectangle box = entry->GetRect();
    EXPECT_GE(box.x, 10);
    EXPECT_LE(box.x + box.width, 10 + 120 - 24);
    EXPECT_LE(box.y + box.height, 10 + 24);

    // Focused, the combobox hands its keys to the field, which starts with all of it selected.
    m_stack->SetFocus(combo);
    EXPECT_TRUE(entry->GetState(kZRObjectStateFocused));
    ZRAutoRef<ZRStringRef> key(Chars("T"));
    EXPECT_TRUE(combo->KeyDown(key.Get(), 'T'));
    key.Reset(Chars("o"));
    EXPECT_TRUE(combo->KeyDown(key.Get(), 'o'));
    EXPECT_EQ(FieldText(entry), "To");
    ZRAutoRef<ZRStringRef> selected;
    ASSERT_TRUE(combo->CopySelectedText(selected.Out()));
    EXPECT_EQ(Text(selected.Get()), "To");
    EXPECT_EQ(Text(combo->GetLabel()), "To");
    // What was typed is saved as the label; the field itself is not saved.
    {
        ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
        ASSERT_NE(writer, nullptr);
        ZRAutoRef<ZRStringRef> typed(Chars("ToX"));
        ASSERT_TRUE(entry->SetText(0, typed.Get()));
        EXPECT_EQ(combo->Save(writer, 0, false, 8100), kZRIOStatusNormal);
        void* buffer = nullptr;
        uint64_t length = 0;
        ASSERT_EQ(ZRIOHandleTakeBufferAndClose(writer, &buffer, &length), kZRIOStatusNormal);
        ASSERT_GT(length, 1u);
        // After the tag; a byte of the next record ends the hilite records.
        std::vector<uint8_t> record(static_cast<uint8_t*>(buffer) + 1, static_cast<uint8_t*>(buffer) + length);
        ZRMemoryDeallocate(buffer);
        record.push_back(0);
        ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(record.data(), record.size());
        ZRButton loaded;
        EXPECT_EQ(loaded.Load(reader, 8100), kZRIOStatusNormal);
        ZRIOHandleRelease(&reader);
        EXPECT_EQ(Text(loaded.GetLabel()), "ToX");
        EXPECT_EQ(loaded.GetEntryField(), nullptr);
        ZRAutoRef<ZRStringRef> back(Chars("To"));
        ASSERT_TRUE(entry->SetText(0, back.Get()));
    }

    // A script's label goes into the field; choosing a line fills it.
    ZRAutoRef<ZRStringRef> label(Chars("Teal"));
    combo->SetLabel(label.Get());
    EXPECT_EQ(FieldText(entry), "Teal");
    ASSERT_TRUE(combo->SetMenuHistory(3));
    EXPECT_EQ(FieldText(combo->GetEntryField()), "Blue");
    EXPECT_EQ(m_picks.log, "Blue<Red;");  // the handler takes a script's choice too, with the line it replaces

    // Another mode or style takes the field away, keeping what it held as the label.
    key.Reset(Chars("!"));
    combo->KeyDown(key.Get(), '!');
    combo->SetMenuMode(kZRButtonMenuOption);
    EXPECT_EQ(combo->GetEntryField(), nullptr);
    // The script's text took the insertion point back to the start.
    EXPECT_EQ(Text(combo->GetLabel()), "!Blue");
    combo->SetMenuMode(kZRButtonMenuComboBox);
    ASSERT_NE(combo->GetEntryField(), nullptr);
    EXPECT_EQ(FieldText(combo->GetEntryField()), "!Blue");
    combo->SetStyle(kZRButtonStyleStandard);
    EXPECT_EQ(combo->GetEntryField(), nullptr);
    combo->SetStyle(kZRButtonStyleMenu);
    EXPECT_NE(combo->GetEntryField(), nullptr);
    // Closing the button lets the field go too.
    combo->Close();
    EXPECT_EQ(combo->GetEntryField(), nullptr);
    combo->Open();
    EXPECT_NE(combo->GetEntryField(), nullptr);
}

TEST_F(ButtonMenuStacks, APressInTheEntryFieldEditsItAndOneOnTheArrowOpensAListMenuThatPicksALine)
{
    ZRButton* combo = MenuButton("Colour", ZRRectangle{10, 10, 120, 24}, kZRButtonMenuComboBox, "Red\nGreen\nBlue");
    ZRField* entry = combo->GetEntryField();
    ASSERT_NE(entry, nullptr);
    PointAt(combo, 20, 20);
    ASSERT_TRUE(combo->MouseDown(1));
    EXPECT_FALSE(combo->IsMenuOpen());
    EXPECT_TRUE(combo->GetState(kZRObjectStateFocused));
    EXPECT_TRUE(entry->GetState(kZRObjectStateFocused));
    combo->MouseUp(1, false);
    EXPECT_FALSE(combo->GetState(kZRControlStatePressed));

    // The arrow box opens the list: one list field, below the button, as wide as it.
    m_card->MouseMove(125, 20);
    ASSERT_TRUE(m_card->MouseDown(1));
    ASSERT_TRUE(combo->IsMenuOpen());
    // The card does not wait for a release that the menu's owner takes.
    EXPECT_FALSE(m_card->IsMouseDown());
    ZRStack* menu = combo->GetMenuStack();
    EXPECT_EQ(menu->GetMode(), kZRStackModeCombobox);
    EXPECT_EQ(menu->GetRect().y, 50 + 34);
    EXPECT_EQ(menu->GetRect().width, 120);
    ZRField* list = ListOf(menu);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->GetFlag(kZRFieldFlagListBehavior));
    EXPECT_EQ(list->GetVScrollbar(), nullptr);
    // The release of the opening press is too soon to choose.
    combo->MouseUp(1, false);
    EXPECT_TRUE(combo->IsMenuOpen());

    // The hilite follows the pointer down the list; a release picks the line under it.
    const int32_t line = list->GetEffectiveTextHeight();
    const int16_t secondY = int16_t(34 + list->GetTextOriginY() + line + line / 2);
    m_clock->AdvanceSeconds(0.5);
    PointAt(combo, 30, secondY);
    ASSERT_EQ(list->GetHilitedLines(), std::vector<uint32_t>{2});
    combo->MouseDown(1);
    combo->MouseUp(1, false);
    EXPECT_EQ(m_picks.log, "Green;");
    EXPECT_FALSE(combo->IsMenuOpen());
    EXPECT_EQ(combo->GetMenuHistory(), 2);
    EXPECT_EQ(Text(combo->GetLabel()), "Green");
    EXPECT_EQ(FieldText(combo->GetEntryField()), "Green");
}

TEST_F(ButtonMenuStacks, ListMenuKeysMoveTheHiliteScrollAndChoose)
{
    ZRButton* combo =
        MenuButton("Count", ZRRectangle{10, 10, 120, 24}, kZRButtonMenuComboBox, "L1\nL2\nL3\nL4\nL5\nL6\nL7\nL8");
    ZRAutoRef<ZRStringRef> empty(Chars(""));
    // More lines than menuLines: the list scrolls, and shows menuLines of them.
    ASSERT_TRUE(combo->FindMenu(true));
    ZRField* list = ListOf(combo->GetMenuStack());
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->GetVScrollbar(), nullptr);
    EXPECT_EQ(combo->GetMenuStack()->GetRect().height, 5 * list->GetTextHeight() + 4);

    // Opened from the keyboard: no release is waited for; the arrows move the hilite.
    combo->OpenMenu(true);
    ASSERT_TRUE(combo->IsMenuOpen());
    struct Step {
        uint32_t key;
        uint32_t line;
    };
    static constexpr Step kSteps[] = {{kKeyDown, 1}, {kKeyDown, 2}, {0xFF52, 1}, {0xFF52, 1}};
    for (const Step& step : kSteps) {
        combo->KeyDown(empty.Get(), step.key);
        EXPECT_EQ(list->GetHilitedLines(), std::vector<uint32_t>{step.line});
    }
    for (int i = 0; i < 7; ++i)
        combo->KeyDown(empty.Get(), kKeyDown);
    EXPECT_EQ(list->GetHilitedLines(), std::vector<uint32_t>{8});
    EXPECT_GT(list->GetVScroll(), 0);
    ZRAutoRef<ZRStringRef> ret(Chars("\r"));
    combo->KeyDown(ret.Get(), kKeyReturn);
    EXPECT_EQ(m_picks.log, "L8;");
    EXPECT_FALSE(combo->IsMenuOpen());
    EXPECT_EQ(combo->GetMenuHistory(), 8);
    EXPECT_EQ(FieldText(combo->GetEntryField()), "L8");

    // Escape chooses nothing.
    ASSERT_TRUE(combo->FindMenu(true));
    combo->OpenMenu(true);
    combo->KeyDown(empty.Get(), kKeyDown);
    combo->KeyDown(empty.Get(), kKeyEscape);
    EXPECT_FALSE(combo->IsMenuOpen());
    EXPECT_EQ(m_picks.log, "L8;");

    // Under the Windows look an option menu is a list too, opening with its chosen line hilited.
    const uint16_t look = ZRlookandfeel;
    ZRlookandfeel = 5;
    ZRButton* option = MenuButton("Fruit", ZRRectangle{10, 60, 120, 24}, kZRButtonMenuOption, "Apple\nBanana\nCherry");
    ASSERT_TRUE(option->SetMenuHistory(2));
    ASSERT_TRUE(option->FindMenu(true));
    option->OpenMenu(true);
    ZRField* fruits = ListOf(option->GetMenuStack());
    ZRlookandfeel = look;
    ASSERT_NE(fruits, nullptr);
    EXPECT_EQ(fruits->GetHilitedLines(), std::vector<uint32_t>{2});
    option->KeyDown(empty.Get(), kKeyDown);
    option->KeyDown(ret.Get(), kKeyReturn);
    EXPECT_EQ(m_picks.log, "L8;Banana<Apple;Cherry;");
    EXPECT_EQ(Text(option->GetLabel()), "Cherry");
}

TEST_F(ButtonMenuStacks, AnOptionMenuOpenedByKeysStartsOnItsChoiceAndShowsOneItemAsChosen)
{
    ZRButton* size =
        MenuButton("Size", ZRRectangle{10, 10, 120, 20}, kZRButtonMenuOption, "Small\nMedium\n(Large\nHuge\nGiant");
    // The items that show as the choice: armed by the pointer, or focused by the keys.
    const auto shown = [size] {
        std::string labels;
        for (ZRButton* item : Items(size->GetMenuStack()))
            if (item->GetState(kZRButtonStateArmed) || item->GetState(kZRObjectStateFocused))
                labels += Text(item->GetLabel()) + ";";
        return labels;
    };
    ZRAutoRef<ZRStringRef> space(Chars(" ")), empty(Chars("")), ret(Chars("\r"));
    struct Case {
        uint16_t history;
        const char* keys;  // d Down, u Up
        const char* opened;
        const char* reached;
        const char* pick;
    };
    static constexpr Case kCases[] = {
        {2, "", "Medium;", "Medium;", "Medium;"},  // the choice as it is
        {2, "d", "Medium;", "Huge;", "Huge;"},     // past the disabled item
        {3, "", "Huge;", "Huge;", "Huge;"},        // a disabled choice opens on the item after it
        {5, "d", "Giant;", "Small;", "Small;"},    // round from the last to the first
        {1, "uu", "Small;", "Huge;", "Huge;"},     // and back
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.history << " " << c.keys);
        m_picks.log.clear();
        size->SetMenuHistoryQuietly(c.history);
        m_card->SetFocus(size);
        size->KeyDown(space.Get(), ' ');
        ASSERT_TRUE(size->IsMenuOpen());
        EXPECT_EQ(shown(), c.opened);
        for (const char* key = c.keys; *key != 0; ++key)
            size->KeyDown(empty.Get(), *key == 'd' ? kKeyDown : 0xFF52);
        EXPECT_EQ(shown(), c.reached);
        size->KeyDown(ret.Get(), kKeyReturn);
        EXPECT_FALSE(size->IsMenuOpen());
        EXPECT_EQ(m_picks.log, c.pick);
    }

    // The item the pointer arms becomes the choice the keys go on from, and gives its hilite up
    // to the next.
    size->SetMenuHistoryQuietly(1);
    size->KeyDown(space.Get(), ' ');
    ASSERT_TRUE(size->IsMenuOpen());
    ZRStack* menu = size->GetMenuStack();
    const ZRButton* huge = Items(menu)[3];
    PointAt(size, int16_t(menu->GetRect().x - 100 + huge->GetRect().x + 5),
            int16_t(menu->GetRect().y - 50 + huge->GetRect().y + huge->GetRect().height / 2));
    EXPECT_EQ(shown(), "Huge;");
    size->KeyDown(empty.Get(), kKeyDown);
    EXPECT_EQ(shown(), "Giant;");
    size->KeyDown(empty.Get(), kKeyEscape);
    EXPECT_FALSE(size->IsMenuOpen());
}

TEST_F(ButtonMenuStacks, TheOwnerHearsMovesTheMenuDoesNotTakeAndACascadePickIsQueued)
{
    ZRButton* file = MenuButton("File", ZRRectangle{10, 10, 80, 20}, kZRButtonMenuPulldown, "Open\nTop\n\tSub");
    file->SetMenuPickHandler(nullptr, nullptr);
    std::string log;
    AddHandler(file, kZRScriptHandlerTypeCommand, "mouseMove", [&](ZRExecContext&) { log += "move;"; });
    AddHandler(file, kZRScriptHandlerTypeCommand, "menuPick", [&](ZRExecContext&) { log += "pick;"; });
    ZRmousex = 20;
    ZRmousey = 20;
    ASSERT_TRUE(file->MouseDown(1));
    file->MouseUp(1, false);
    ASSERT_TRUE(file->IsMenuOpen());
    ZRStack* menu = file->GetMenuStack();
    // Over the menu the menu takes the move; beside it the owner's script hears it.
    PointAt(file, 20, int16_t(menu->GetRect().y - 50 + 5));
    EXPECT_EQ(log, "");
    PointAt(file, 300, 200);
    EXPECT_EQ(log, "move;");

    // A pick from a cascade reaches the script after the menu has closed.
    log.clear();
    ZRButton* top = Items(menu)[1];
    PointAt(file, 20, int16_t(menu->GetRect().y - 50 + top->GetRect().y + 3));
    ASSERT_TRUE(top->IsMenuOpen());
    ZRStack* sub = top->GetMenuStack();
    const ZRButton* item = Items(sub)[0];
    Click(file, int16_t(sub->GetRect().x - 100 + item->GetRect().x + 5),
          int16_t(sub->GetRect().y - 50 + item->GetRect().y + 3));
    EXPECT_FALSE(file->IsMenuOpen());
    EXPECT_EQ(log, "");
    EXPECT_EQ(ZRscreen->GetPendingMessageCount(), 1u);
    ZRscreen->Wait(-1, true, false);
    EXPECT_EQ(log, "pick;");
}

// A double press is the open menu's where the menu is, and its release too; the owner hears
// only those beside the menu, and the menu goes on tracking clicks afterwards.
TEST_F(ButtonMenuStacks, ADoublePressInsideTheOpenMenuIsTheMenusAndOneOutsideTheOwners)
{
    ZRButton* file = MenuButton("File", ZRRectangle{10, 10, 80, 20}, kZRButtonMenuPulldown, "Open\nSave");
    std::string log;
    for (const char* message : {"mouseDoubleDown", "mouseDoubleUp"})
        AddHandler(file, kZRScriptHandlerTypeCommand, message,
                   [&log, message](ZRExecContext&) { log += std::string(message) + ";"; });
    ZRmousex = 20;
    ZRmousey = 20;
    ASSERT_TRUE(file->MouseDown(1));
    file->MouseUp(1, false);
    ZRStack* menu = file->GetMenuStack();
    ASSERT_NE(menu, nullptr);
    ZRButton* save = Items(menu)[1];
    const int16_t saveY = int16_t(30 + save->GetRect().y + 2);
    PointAt(file, 20, saveY);
    EXPECT_TRUE(file->MouseDoubleDown(1));
    EXPECT_TRUE(file->MouseDoubleUp(1));
    EXPECT_EQ(log, "");
    EXPECT_TRUE(file->IsMenuOpen());
    EXPECT_EQ(m_picks.log, "");

    PointAt(file, 300, 200);
    EXPECT_TRUE(file->MouseDoubleDown(1));
    EXPECT_TRUE(file->MouseDoubleUp(1));
    EXPECT_EQ(log, "mouseDoubleDown;mouseDoubleUp;");
    EXPECT_TRUE(file->IsMenuOpen());

    Click(file, 20, saveY);
    EXPECT_EQ(m_picks.log, "Save;");
    EXPECT_FALSE(file->IsMenuOpen());
}

TEST_F(ButtonMenuStacks, MenusLeftInTheDispatchersRingGoWithIt)
{
    // Menus whose owners never let them go (one holding a list, one holding an item button):
    // the dispatcher deletes them as it goes, which the leak checker sees at the end.
    for (int i = 0; i < 2; ++i) {
        auto* menu = new ZRStack();
        std::vector<ZRControl*> items;
        if (i == 0) {
            auto* list = new ZRField();
            ZRAutoRef<ZRStringRef> text(Chars("A\nB"));
            ASSERT_TRUE(list->SetupAsMenuList(text.Get(), 16, false));
            items.push_back(list);
        } else {
            items.push_back(new ZRButton());
        }
        ASSERT_TRUE(menu->SetupAsMenu(items, 60, 40, true));
        ZRdispatcher->AddMenu(menu);
    }
}
