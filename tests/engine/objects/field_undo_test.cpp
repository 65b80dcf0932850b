// Undoing typing in a field that lost the focus gives it the focus back first, which runs its
// "openField" handlers; a handler that deletes the field ends the undo there, and one that changes
// its text leaves it as the handler made it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "controls/field.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "library/object_resolvers.h"
#include "objects/deletion_pool.h"
#include "objects/undo_list.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "stack_fixture.h"

namespace {

class FieldUndo : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZRGInitialize());
        m_stack = NewMainStack("s", 1);
        m_card = m_stack->GetCurrentCard();
        m_stack->Open();
        m_card->Open();
    }
    void TearDown() override
    {
        ZRundos.Clear();
        ZRactivefield.Clear();
        StackTest::TearDown();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }

    ZRField* NewField()
    {
        auto* field = new ZRField();
        field->SetId(m_stack->NewId());
        field->SetParent(m_stack);
        m_stack->AddControl(field);
        field->SetRect(ZRRectangle{0, 0, 200, 100});
        m_card->AddObject(field);
        field->Open();
        return field;
    }

    ZRStack* m_stack = nullptr;
    ZRCard* m_card = nullptr;
};

TEST_F(FieldUndo, AFieldDeletedAsUndoFocusesItIsLeftAlone)
{
    ZRField* typed = NewField();
    ZRField* other = NewField();
    m_stack->SetFocus(typed);
    ASSERT_TRUE(typed->GetState(kZRObjectStateFocused));
    for (const char* c : {"a", "b"})
        typed->KeyDown(ZRSTR(c), uint32_t(uint8_t(c[0])));
    m_stack->SetFocus(other);
    ASSERT_FALSE(typed->GetState(kZRObjectStateFocused));

    // The handler deletes the field as a script's "delete" does: it stays in memory, queued, until
    // the deletion pool is flushed.
    ZRObjectHandle handle(typed);
    AddHandler(m_card, kZRScriptHandlerTypeCommand, "openField", [&](ZRExecContext&) {
        if (handle.IsValid()) {
            ASSERT_TRUE(typed->Delete(false));
            typed->DetachPool(false);
        }
    });
    EXPECT_TRUE(ZRundos.Undo());
    ASSERT_FALSE(handle.IsValid());
    // Nothing was done to the field once it went, and there is nothing left to undo.
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(typed->CopyText(0, text.Out()));
    EXPECT_STREQ(ZRStringGetCString(text.Get()), "ab");
    EXPECT_FALSE(ZRundos.Undo());
    ZRDeletionPoolsFlush();
}

// A handler run by the focus the undo gives may change the text: the typing's record no longer
// describes it, and applying it would delete the handler's text instead of the typing.
TEST_F(FieldUndo, TextChangedAsUndoFocusesItIsKept)
{
    struct Case {
        const char* name;
        std::function<void(ZRField*)> change;  // what the "openField" handler does to the field
        const char* undone;                    // the text after the undo
        bool undoLeft;                         // whether a record is left (a redo)
    };
    const Case kCases[] = {
        {"nothing", [](ZRField*) {}, "", true},
        {"a whole new text", [](ZRField* field) { ASSERT_TRUE(field->SetText(0, ZRSTR("new text"), false)); },
         "new text", false},
        {"text put before", [](ZRField* field) { ASSERT_TRUE(field->SetTextRange(0, 0, 0, ZRSTR("xyz"))); }, "xyzab",
         false},
        {"text put after", [](ZRField* field) { ASSERT_TRUE(field->SetTextRange(0, 2, 2, ZRSTR("!"))); }, "ab!", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRField* typed = NewField();
        ZRField* other = NewField();
        m_stack->SetFocus(typed);
        for (const char* key : {"a", "b"})
            typed->KeyDown(ZRSTR(key), uint32_t(uint8_t(key[0])));
        m_stack->SetFocus(other);
        ASSERT_FALSE(typed->GetState(kZRObjectStateFocused));
        bool ran = false;
        AddHandler(typed, kZRScriptHandlerTypeCommand, "openField", [&](ZRExecContext&) {
            if (!std::exchange(ran, true))
                c.change(typed);
        });

        EXPECT_TRUE(ZRundos.Undo());
        EXPECT_TRUE(ran);
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(typed->CopyText(0, text.Out()));
        EXPECT_STREQ(ZRStringGetCString(text.Get()), c.undone);
        EXPECT_EQ(ZRundos.Undo(), c.undoLeft);
        ZRundos.Clear();
    }
}

}  // namespace
