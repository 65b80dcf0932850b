// The keys a stack keeps for its window when nothing on the card took them: the arrows go through
// the cards and the recent cards (not in menus, and not with navigationArrows off), Return clicks
// the default button, and a button's mnemonic clicks the first visible, enabled button that has
// it. Named keys nobody took, the vendor edit keys among them, may still be a menu's accelerator.
// A menu cut to its display scrolls while the pointer rests on its top or bottom strip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/button.h"
#include "controls/group.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/stack_list.h"
#include "runtime/globals.h"
#include "stack_fixture.h"

namespace {

constexpr uint16_t kShift = 1, kControl = 2, kAlt = 4;
constexpr uint32_t kLeft = 0xFF51, kUp = 0xFF52, kRight = 0xFF53, kDown = 0xFF54;

class StackKeys : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        m_arrows = ZRnavigationarrows;
        ZRnavigationarrows = true;
        m_stack = NewMainStack("Main", 5);
        ZRRingForEach(m_stack->GetCards(), [&](ZRCard* card) { return m_cards.push_back(card), true; });
        ZRdefaultstack.Assign(m_stack);
    }
    void TearDown() override
    {
        ZRmodifierstate = 0;
        ZRnavigationarrows = m_arrows;
        ZRdefaultstack.Clear();
        StackTest::TearDown();
    }

    void OpenOn(uint32_t card, ZRStackWindowMode mode)
    {
        m_stack->SetCurrentCard(m_cards[card]);
        m_stack->Open();
        m_cards[card]->Open();
        m_stack->SetMode(mode);
    }

    // Presses the key with the modifiers held; answers whether the stack used it.
    bool Press(uint32_t key, uint16_t modifiers, const char* text = "")
    {
        ZRAutoRef<ZRStringRef> string;
        EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
        ZRmodifierstate = modifiers;
        const bool used = m_stack->KeyDown(string.Get(), key);
        ZRmodifierstate = 0;
        return used;
    }

    // The number (from 1) of the current card.
    size_t CurrentNumber() const
    {
        for (size_t i = 0; i < m_cards.size(); ++i)
            if (m_cards[i] == m_stack->GetCurrentCard())
                return i + 1;
        return 0;
    }

    // A button on the first card, its label's character at position mnemonic its mnemonic, whose
    // "mouseUp" is logged with its name.
    ZRButton* NewButton(const char* name, const char* label, uint8_t mnemonic)
    {
        auto* button = new ZRButton();
        button->SetId(m_stack->NewId());
        EXPECT_TRUE(button->SetNameFromCString(name));
        button->SetParent(m_stack);
        m_stack->AddControl(button);
        m_cards[0]->AddObject(button);
        ZRAutoRef<ZRStringRef> string;
        EXPECT_TRUE(ZRStringCreateWithCString(label, string.Out()));
        button->SetLabel(string.Get());
        button->SetFlag(false, kZRButtonFlagAutoHilite);
        button->SetMnemonic(mnemonic);
        const std::string logged = name;
        AddHandler(button, kZRScriptHandlerTypeCommand, "mouseUp",
                   [this, logged](ZRExecContext&) { m_log += "mouseUp " + logged + ";"; });
        return button;
    }

    ZRStack* m_stack = nullptr;
    std::vector<ZRCard*> m_cards;
    bool m_arrows = true;
};

TEST_F(StackKeys, ArrowsGoThroughTheCardsOnlyOutsideMenusAndWithNavigationArrowsOn)
{
    struct Case {
        uint32_t key;
        uint16_t modifiers;
        ZRStackWindowMode mode;
        bool arrows;
        uint32_t from;  // card number
        size_t to;      // card number afterwards
        bool used;
    };
    const Case cases[] = {
        {kLeft, 0, kZRStackModeToplevel, true, 3, 2, true},
        {kRight, 0, kZRStackModeToplevel, true, 3, 4, true},
        {kLeft, kControl, kZRStackModeToplevel, true, 3, 1, true},
        {kRight, kControl, kZRStackModeToplevel, true, 3, 5, true},
        {kRight, kControl | kShift, kZRStackModeToplevel, true, 1, 5, true},
        {kRight, 0, kZRStackModeToplevel, true, 5, 1, true},
        {kLeft, 0, kZRStackModeToplevel, true, 1, 5, true},
        {kRight, kShift | kAlt, kZRStackModeToplevelEditable, true, 2, 3, true},
        {kRight, 0, kZRStackModeModeless, true, 2, 3, true},
        {kLeft, 0, kZRStackModePalette, true, 2, 1, true},
        {kLeft, 0, kZRStackModeModal, true, 2, 1, true},
        {kRight, 0, kZRStackModeSheet, true, 2, 3, true},
        {kLeft, 0, kZRStackModePalette, false, 2, 2, false},
        {kRight, 0, kZRStackModeToplevel, false, 2, 2, false},
        {kRight, kControl, kZRStackModeToplevel, false, 2, 2, false},
        {kRight, 0, kZRStackModePulldown, true, 2, 2, false},
        {kRight, 0, kZRStackModePopup, true, 2, 2, false},
        {kLeft, 0, kZRStackModeOption, true, 2, 2, false},
        {kRight, 0, kZRStackModeCascade, true, 2, 2, false},
        {kUp, 0, kZRStackModePopup, true, 2, 2, false},
        {kDown, kControl, kZRStackModePulldown, true, 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << std::dec << " modifiers " << c.modifiers
                                        << " mode " << c.mode << " arrows " << c.arrows << " from " << c.from);
        OpenOn(c.from - 1, c.mode);
        ZRnavigationarrows = c.arrows;
        EXPECT_EQ(Press(c.key, c.modifiers), c.used);
        EXPECT_EQ(CurrentNumber(), c.to);
        m_stack->GetCurrentCard()->Close();
        m_stack->Close();
    }
}

TEST_F(StackKeys, UpAndDownGoBackAndForthThroughTheRecentCards)
{
    OpenOn(0, kZRStackModeToplevel);
    ASSERT_TRUE(ZRrecentcards->AddRecent(m_cards[0]));
    for (size_t i : {1, 2, 3})
        m_stack->SetCurrentCard(m_cards[i], true, false);
    ASSERT_EQ(CurrentNumber(), 4u);
    struct Step {
        uint32_t key;
        uint16_t modifiers;
        size_t to;
    };
    const Step steps[] = {
        {kUp, 0, 3}, {kUp, 0, 2}, {kDown, 0, 3}, {kUp, kControl, 1}, {kDown, kControl, 4}, {kDown, 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << s.key << std::dec << " modifiers " << s.modifiers);
        EXPECT_TRUE(Press(s.key, s.modifiers));
        EXPECT_EQ(CurrentNumber(), s.to);
    }
    // The card's own "arrowKey" handler takes the key.
    AddHandler(m_stack->GetCurrentCard(), kZRScriptHandlerTypeCommand, "arrowKey",
               [this](ZRExecContext&) { m_log += "arrowKey;"; });
    const size_t before = CurrentNumber();
    EXPECT_TRUE(Press(kRight, 0));
    EXPECT_EQ(CurrentNumber(), before);
    EXPECT_EQ(m_log, "arrowKey;");
    m_stack->GetCurrentCard()->Close();
    m_stack->Close();
}

TEST_F(StackKeys, AMnemonicClicksTheFirstVisibleEnabledButtonThatHasIt)
{
    ZRButton* save = NewButton("Save", "Save", 1);
    ZRButton* stop = NewButton("Stop", "Stop", 1);
    ZRButton* quit = NewButton("Quit", "Quit", 2);  // "u"
    NewButton("Over", "Go on", 4);                  // "o" past the space
    NewButton("None", "Nothing", 0);
    OpenOn(0, kZRStackModeToplevel);
    ASSERT_NE(save->GetOpenCount(), 0u);
    struct Case {
        const char* name;
        uint32_t key;
        uint16_t modifiers;
        bool used;
        const char* log;
    };
    const Case cases[] = {
        {"s", 's', 0, true, "mouseUp Save;"},  {"S", 'S', kShift, true, "mouseUp Save;"},
        {"u", 'u', 0, true, "mouseUp Quit;"},  {"o", 'o', 0, true, "mouseUp Over;"},
        {"n: no mnemonic", 'n', 0, false, ""}, {"q: not the mnemonic's place", 'q', 0, false, ""},
    };
    auto run = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        const char text[2] = {char(c.key), 0};
        EXPECT_EQ(Press(c.key, c.modifiers, text), c.used);
        EXPECT_EQ(m_log, c.log);
    };
    for (const Case& c : cases)
        run(c);

    // A disabled or invisible button gives its key to the next one that has it.
    save->SetFlag(true, kZRObjectFlagDisabled);
    run({"s past a disabled button", 's', 0, true, "mouseUp Stop;"});
    stop->SetFlag(false, kZRObjectFlagVisible);
    run({"s with both unusable", 's', 0, false, ""});
    save->SetFlag(false, kZRObjectFlagDisabled);
    run({"s enabled again", 's', 0, true, "mouseUp Save;"});

    // A new label or mnemonic moves the key.
    ZRAutoRef<ZRStringRef> label;
    ASSERT_TRUE(ZRStringCreateWithCString("Exit", label.Out()));
    quit->SetLabel(label.Get());
    run({"u after the new label", 'u', 0, false, ""});
    run({"x of the new label", 'x', 0, true, "mouseUp Quit;"});
    quit->SetMnemonic(0);
    run({"x without a mnemonic", 'x', 0, false, ""});

    // A closed card's buttons keep no keys.
    m_stack->SetCurrentCard(m_cards[1], false, false);
    run({"s on another card", 's', 0, false, ""});
    m_stack->GetCurrentCard()->Close();
    m_stack->Close();
}

TEST_F(StackKeys, ReturnClicksTheDefaultButtonElseTriesTheMnemonics)
{
    ZRButton* ok = NewButton("OK", "OK", 1);
    OpenOn(0, kZRStackModeToplevel);
    m_log.clear();
    EXPECT_FALSE(Press(0xFF0D, 0));
    EXPECT_EQ(m_log, "");
    ok->SetDefault(true);
    EXPECT_TRUE(Press(0xFF0D, 0));
    EXPECT_TRUE(Press(0xFF8D, 0));
    EXPECT_EQ(m_log, "mouseUp OK;mouseUp OK;");
    m_log.clear();
    EXPECT_FALSE(Press(0xFF0D, kControl));
    EXPECT_FALSE(Press(0xFF0D, kAlt));
    EXPECT_EQ(m_log, "");
    m_stack->GetCurrentCard()->Close();
    m_stack->Close();
}

TEST_F(StackKeys, NamedKeysNothingTookMayBeAMenusAccelerator)
{
    OpenOn(0, kZRStackModeToplevel);
    ZRstacks->Add(m_stack);
    ZRButton* target = NewButton("Target", "Target", 0);
    struct Case {
        const char* name;
        uint32_t key;
        uint16_t modifiers;
    };
    const Case cases[] = {
        {"vendor copy", 0x1004FF02, 0},
        {"vendor undo", 0x1004FF65, 0},
        {"vendor help", 0x1004FF6A, 0},
        {"escape", 0xFF1B, 0},
        {"tab", 0xFF09, 0},
        {"shift-insert", 0xFF63, kShift},
        {"F13", 0xFFCA, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRstacks->AddAccelerator(target, m_stack, ZRKeyCodeToLower(c.key), uint8_t(c.modifiers));
        m_log.clear();
        ZRmodifierstate = c.modifiers;
        const bool used = m_cards[0]->KeyDown(kZREmptyString, c.key);
        ZRmodifierstate = 0;
        // F13's "functionKey" goes unheard; the function keys end there.
        const bool function = c.key == 0xFFCA;
        EXPECT_EQ(used, !function);
        EXPECT_EQ(m_log, function ? "" : "mouseUp Target;");
        ZRstacks->RemoveAccelerator(target, nullptr);
    }
    ZRstacks->Remove(m_stack);
    m_stack->GetCurrentCard()->Close();
    m_stack->Close();
}

}  // namespace

namespace {

// A popup menu of 40 items 20 high, taller than the one display of 600: it opens cut to the
// display, and scrolls while the pointer rests on its top or bottom strip.
class ShortenedMenu : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        m_screen = std::make_unique<OneDisplayScreen>();
        ZRscreen = m_screen.get();
        m_menu = NewMainStack("Menu", 0);
        std::vector<ZRControl*> items;
        for (int i = 0; i < 40; ++i) {
            auto* item = new TestControl();
            item->SetRect(ZRRectangle{0, int16_t(i * 20), 100, 20});
            items.push_back(item);
        }
        ASSERT_TRUE(m_menu->SetupAsMenu(items, 100, 800, true));
        ASSERT_TRUE(m_menu->OpenWithMode(ZRRectangle{100, 0, 100, 800}, kZRStackModePopup, nullptr, 0, 0));
    }
    void TearDown() override
    {
        if (m_menu->IsOpenInWindow())
            m_menu->Close();
        StackTest::TearDown();
        ZRscreen = nullptr;
        m_screen.reset();
    }

    int16_t FirstItemTop() const { return m_menu->GetControls()->GetRect().y; }

    std::unique_ptr<OneDisplayScreen> m_screen;
    ZRStack* m_menu = nullptr;
};

}  // namespace

TEST_F(ShortenedMenu, ThePointerOnTheBottomStripScrollsItemByItemToTheEnd)
{
    const int16_t height = int16_t(m_menu->GetRect().height);
    ASSERT_LT(height, 800);
    ASSERT_GT(height, 100) << m_menu->GetRect().y;
    ASSERT_TRUE(m_menu->IsShortenedMenu());
    // The middle of the menu scrolls nothing.
    m_menu->MouseMove(50, int16_t(height / 2));
    EXPECT_EQ(m_menu->GetMenuScrollState(), 0);
    // Inside the bottom strip: slowly, the first step at once.
    m_menu->MouseMove(50, int16_t(height - 4));
    EXPECT_EQ(m_menu->GetMenuScrollState(), 4);
    EXPECT_EQ(m_menu->GetMenuScrollOffset(), -20);
    EXPECT_EQ(FirstItemTop(), -20);
    // Below the window: fast.
    m_menu->MouseMove(50, int16_t(height + 10));
    EXPECT_EQ(m_menu->GetMenuScrollState(), 6);
    EXPECT_EQ(m_menu->GetMenuScrollOffset(), -20);
    int steps = 0;
    while (m_menu->GetMenuScrollState() != 0 && steps < 100) {
        m_menu->Timer(ZRNAME("internal"), nullptr);
        ++steps;
    }
    // Stopped with the last item's bottom on the window's bottom.
    EXPECT_EQ(m_menu->GetMenuScrollOffset(), height - 800);
    const ZRRectangle last = m_menu->GetControls()->Previous<ZRControl>()->GetRect();
    EXPECT_EQ(last.y + last.height, height);
    EXPECT_EQ(FirstItemTop(), height - 800);
    // Nothing more below: the bottom strip no longer scrolls.
    m_menu->MouseMove(50, int16_t(height - 4));
    EXPECT_EQ(m_menu->GetMenuScrollState(), 0);

    // The top strip scrolls back; the middle stops it.
    m_menu->MouseMove(50, 3);
    EXPECT_EQ(m_menu->GetMenuScrollState(), 3);
    EXPECT_EQ(m_menu->GetMenuScrollOffset(), height - 800 + 20);
    m_menu->MouseMove(50, -3);
    EXPECT_EQ(m_menu->GetMenuScrollState(), 5);
    m_menu->MouseMove(50, int16_t(height / 2));
    EXPECT_EQ(m_menu->GetMenuScrollState(), 0);
    m_menu->Timer(ZRNAME("internal"), nullptr);
    EXPECT_EQ(m_menu->GetMenuScrollOffset(), height - 800 + 20);

    // Both strips are kept from the items while there is more either way.
    ZRRectangle dirty{0, 0, 100, uint16_t(height)};
    m_menu->DrawMenuScrollArrows(nullptr, dirty);
    EXPECT_EQ(dirty, (ZRRectangle{2, 16, 96, uint16_t(height - 32)}));

    // Closing puts the items back.
    m_menu->Close();
    EXPECT_EQ(m_menu->GetMenuScrollOffset(), 0);
    EXPECT_EQ(FirstItemTop(), 0);
}
