// Chunk expressions naming objects, resolved on real stacks and cards: stacks by name and id,
// cards by number, name, ordinal and id, controls on a card and in groups, backgrounds and their
// card filter, object functions and origins, and the error of each step that finds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "controls/button.h"
#include "controls/group.h"
#include "engine/objects/stack_fixture.h"
#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "library/object_resolvers.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/property_table.h"
#include "objects/stack_list.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "exec/exec_value.h"
#include "foundation/value.h"
#include "library/object_commands.h"
#include "library/object_queries.h"
#include "syntax/property_code.h"
#include "syntax/script_point.h"

namespace {

// Works on a native copy, which is released on return, after std::string has taken the characters
// by count.
std::string TextOf(ZRStringRef string)
{
    ZRAutoRef<ZRStringRef> native;
    EXPECT_TRUE(ZRStringNativeCopy(string, native.Out()));
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(native.Get(), &length);
    return std::string(chars, length);
}

// The codes of the execution error list, innermost first.
std::vector<int> ExecErrorCodes()
{
    std::vector<int> codes;
    ZRAutoRef<ZRStringRef> text;
    // A list that cannot be copied reads as no errors at all, so callers that expect an error
    // check for an empty result before using front().
    if (!ZRexecerrors.CopyText(text.Out()))
        return codes;
    const std::string lines = TextOf(text.Get());
    // Splits the text at line ends; the last line needs none. stoi takes the number that begins
    // each line and ignores the rest, and it would throw on a line without one. Empty text gives
    // no codes.
    for (size_t start = 0; start < lines.size();) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        codes.push_back(std::stoi(lines.substr(start, end - start)));
        start = end + 1;
    }
    return codes;
}

// A button or field that keeps its text, as the control kinds will.
class TextControl : public TestControl {
public:
    explicit TextControl(ZRObjectType type) : TestControl(type) {}
    // The control owns one reference to its text, taken over in SetProperty and given up here.
    ~TextControl() override { ZRValueRelease(m_text); }
    bool GetProperty(ZRExecContext& ctxt, uint32_t part, ZRPropertyCode code, ZRNameRef key, bool effective,
                     ZRExecValue& out) override
    {
        // Only the text is kept here. Every other property goes to TestControl, so this class can
        // stand wherever the plain control does.
        if (code != kZRPropertyText)
            return TestControl::GetProperty(ctxt, part, code, key, effective, out);
        // The value leaves with a reference of its own, so the caller can release it without
        // taking the text away from the control. A control whose text was never set answers the
        // empty string.
        ZRExecValueSetWithValueRef(out, ZRRetain(m_text != nullptr ? m_text : kZREmptyString));
        return true;
    }
    bool SetProperty(ZRExecContext& ctxt, uint32_t part, ZRPropertyCode code, ZRNameRef key, bool effective,
                     ZRExecValue& value) override
    {
        if (code != kZRPropertyText)
            return TestControl::SetProperty(ctxt, part, code, key, effective, value);
        // boxed lets go of its value on return by itself, while text is a plain reference that
        // this function has to pass on: it ends up in m_text.
        ZRAutoRef<ZRValueRef> boxed;
        ZRStringRef text = nullptr;
        if (!ctxt.ExecValueToValueRef(value, boxed.Out()) || !ctxt.ConvertToString(boxed.Get(), &text))
            return false;
        // The old text is released only once the conversion has succeeded, so a value that is no
        // text leaves the control as it was.
        ZRValueRelease(m_text);
        m_text = text;
        return true;
    }
    // Reads the member directly instead of going through GetProperty, so tests see the stored text
    // without a context.
    std::string Text() const { return m_text != nullptr ? TextOf(m_text) : ""; }

private:
    ZRStringRef m_text = nullptr;
};

// What the text-range rows of RangeControl last saw.
std::string g_rangeLog;

// The cast to ZRTextRangeTarget is unchecked, so only rows with a text or paragraph scope may call
// this. The log holds the row's name, the range's kind, its start and finish, the line ends added,
// and for a setter the value: "set text 65 0-3 +0 Arial".
void LogRange(const char* row, const ZRKeyedObjectTarget& target, const std::string& value = "")
{
    const auto& range = static_cast<const ZRTextRangeTarget&>(target);
    // Replaces the log rather than adding to it, so what can be read afterwards is the last row
    // that ran.
    g_rangeLog = std::string(row) + " " + std::to_string(range.kind) + " " + std::to_string(range.start) + "-" +
                 std::to_string(range.finish) + " +" + std::to_string(range.added) + value;
    // Leaves a mark in the log if the range carries something other than a string as its text. The
    // tests compare the whole log, so the mark makes them fail.
    if (range.text != nullptr && ZRValueGetTypeCode(range.text) != kZRValueTypeCodeString)
        g_rangeLog += " (text is no string)";
}

// The two font readers give the same empty answer and differ only in the word they log, which is
// how a test tells the text row from the paragraph row. The result is retained because the caller
// receives its own reference.
void GetTextFont(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef& out)
{
    LogRange("text", target);
    out = static_cast<ZRStringRef>(ZRRetain(kZREmptyString));
}
void SetTextFont(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    LogRange("set text", target, std::string(" ").append(TextOf(value)));
}
void GetParagraphFont(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef& out)
{
    LogRange("paragraph", target);
    out = static_cast<ZRStringRef>(ZRRetain(kZREmptyString));
}
void SetParagraphFont(ZRExecContext&, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    LogRange("set paragraph", target, std::string(" ").append(TextOf(value)));
}
// The size itself is not checked by the tests; the log shows that this row was chosen for the
// range.
void GetTextSize(ZRExecContext&, const ZRKeyedObjectTarget& target, uint32_t& out)
{
    LogRange("size", target);
    out = 12;
}

// textFont answers ranges of text and whole paragraphs, textSize ranges of text, read only.
constexpr ZRPropertyInfo kRangeRows[] = {
    {kZRPropertyTextFont, false, kZRPropertyTypeString, {}, GetTextFont, SetTextFont, false, false,
     kZRPropertyChunkScopeText},
    {kZRPropertyTextFont, false, kZRPropertyTypeString, {}, GetParagraphFont, SetParagraphFont, false, false,
     kZRPropertyChunkScopeParagraph},
    {kZRPropertyTextSize, false, kZRPropertyTypeUInt32, {}, GetTextSize, {}, false, false,
     kZRPropertyChunkScopeText},
};
// Names the general object table as its base and takes the row count from the array, so a row
// added above is counted without a change here.
const ZRPropertyTable kRangeTable{&kZRObjectPropertyTable, uint32_t(std::size(kRangeRows)), kRangeRows};

// A text control whose ranges of text have properties.
class RangeControl : public TextControl {
public:
    explicit RangeControl(ZRObjectType type) : TextControl(type) {}
    // This is all that sets the class apart from TextControl: the range rows are found through
    // this table, while the text itself is still handled by the inherited GetProperty and
    // SetProperty.
    const ZRPropertyTable* GetPropertyTable() const override { return &kRangeTable; }
};

// What one resolution gave: the object, or null; the part, which is the id of the card it was seen
// on, or 0 without a card; and the error codes. The object is a bare pointer, good only while the
// object exists.
struct Resolved {
    ZRObject* object = nullptr;
    uint32_t part = 0;
    std::vector<int> errors;
};

// The shared scene: Main has three cards and a substack Sub, and Other is a second main stack with
// two cards. Card 1 holds OK, Notes and Cancel; card 2 holds Far and the group Bar; card 3 holds
// only Bar. The numbers and counts in the tests follow from this layout, so changing it shifts
// them.
class ObjectResolveTest : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        m_main = NewMainStack("Main", 3);
        m_sub = NewSubstack(m_main, "Sub");
        m_other = NewMainStack("Other", 2);
        // Gives "stack id 4000" something to find.
        m_other->SetAltId(4000);
        // Chunks that name no stack start from this one, so a bare "card 2" or "button 1" means
        // Main.
        ZRdefaultstack.Assign(m_main);
        m_card1 = m_main->GetCards();
        m_card2 = m_card1->Next<ZRCard>();
        m_card3 = m_card2->Next<ZRCard>();
        // Order matters from here on: with OK, Notes and Cancel placed in turn, Cancel is button 2
        // though it is the third control, and Notes is control 2.
        m_ok = Place(m_card1, kZRObjectTypeButton, 5, "OK");
        m_notes = Place(m_card1, kZRObjectTypeField, 6, "Notes");
        m_cancel = Place(m_card1, kZRObjectTypeButton, 7, "Cancel");
        m_far = Place(m_card2, kZRObjectTypeButton, 8, "Far");
        // A background on cards 2 and 3 holding a field and a button.
        m_group = new ZRGroup();
        m_group->SetId(20);
        ASSERT_TRUE(m_group->SetNameFromCString("Bar"));
        m_inner = new TestControl(kZRObjectTypeField);
        m_inner->SetId(21);
        ASSERT_TRUE(m_inner->SetNameFromCString("Inside"));
        m_innerButton = new TestControl(kZRObjectTypeButton);
        m_innerButton->SetId(22);
        // AppendTo takes the head of the ring by reference and so builds the ring from null. The
        // field goes in before the button, and the group then takes the finished ring.
        ZRControl* ring = nullptr;
        m_inner->AppendTo(ring);
        m_innerButton->AppendTo(ring);
        m_group->SetControls(ring);
        m_group->SetParent(m_main);
        m_main->AddControl(m_group);
        // The one group object goes on two cards. That is why a test can reach the same group
        // through card 2 or card 3 and has to look at the part to tell which.
        m_card2->AddObject(m_group);
        m_card3->AddObject(m_group);
    }
    void TearDown() override
    {
        // These globals outlive the fixture. The objects that tests put in them are let go before
        // the base teardown runs.
        ZRdefaultstack.Clear();
        ZRclickfield.Clear();
        ZRmenubar.Clear();
        ZRdefaultmenubar.Clear();
        ZRmousestack.Clear();
        ZRfocusedstack.Clear();
        StackTest::TearDown();
    }

    // Makes the control in Main and then puts it on the card. Both steps are needed, since a
    // control of the stack shows up in a card's numbering only once the card refers to it.
    TestControl* Place(ZRCard* card, ZRObjectType type, uint32_t id, const char* name)
    {
        TestControl* control = NewControl(m_main, type, id, name);
        card->AddObject(control);
        return control;
    }

    // A new chunk read from the text (no parse error expected).
    std::unique_ptr<ZRChunk> Parse(const char* text)
    {
        ZRAutoRef<ZRStringRef> string;
        EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
        ZRScriptPoint sp;
        EXPECT_TRUE(ZRScriptPointInitWithText(sp, string.Get()));
        std::unique_ptr<ZRChunk> chunk(new (std::nothrow) ZRChunk(false));
        // The checks here are EXPECT and not ASSERT because ASSERT returns without a value and
        // cannot be used in a function that returns one. The chunk comes back parsed but not
        // resolved, so each caller chooses its own context.
        EXPECT_EQ(chunk->Parse(sp, false), kZRParseNormal) << text;
        return chunk;
    }

    // Parses text as a chunk and resolves it (strict) in a fresh context.
    Resolved Resolve(const char* text, ZRObject* scriptObject = nullptr)
    {
        // Cleared first so that the codes gathered below come from this text alone.
        ZRErrorListClear(&ZRexecerrors);
        ZRAutoRef<ZRStringRef> string;
        EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
        ZRScriptPoint sp;
        // The script object is given both to the script point and to the context, because "me" has
        // to mean that object when the chunk is resolved.
        EXPECT_TRUE(ZRScriptPointInitForObject(sp, scriptObject, nullptr, string.Get()));
        ZRChunk chunk(false);
        EXPECT_EQ(chunk.Parse(sp, false), kZRParseNormal) << text;
        ZRExecContext ctxt(scriptObject, nullptr, nullptr);
        ZRObjectTarget out;
        Resolved result;
        result.part = chunk.ResolveObject(ctxt, out, true);
        // Read while out is still in scope; the result keeps only the bare pointer for comparing.
        result.object = out.GetObject();
        // The part is reported twice, as the return value and in the target, and the two must
        // agree on success and on failure.
        EXPECT_EQ(result.part, out.part);
        result.errors = ExecErrorCodes();
        return result;
    }

    ZRStack* m_main = nullptr;
    ZRStack* m_sub = nullptr;
    ZRStack* m_other = nullptr;
    ZRCard* m_card1 = nullptr;
    ZRCard* m_card2 = nullptr;
    ZRCard* m_card3 = nullptr;
    TestControl* m_ok = nullptr;
    TestControl* m_notes = nullptr;
    TestControl* m_cancel = nullptr;
    TestControl* m_far = nullptr;
    ZRGroup* m_group = nullptr;
    TestControl* m_inner = nullptr;
    TestControl* m_innerButton = nullptr;
};

// The part tells how the object was reached: a stack gives 0, a card its own id, and a control the
// id of the card it was seen on. A group found through a card therefore has that card's id, while
// the same group found as a background has 0.
TEST_F(ObjectResolveTest, FindsStacksCardsAndControls)
{
    struct Expect {
        std::string text;
        ZRObject* object;
        uint32_t part;
    };
    // "button 1 of card 2" is Far, but "field 1 of card 2" is Inside, since members of a group on
    // the card are found as if they lay on the card itself. "control 2" counts across kinds and
    // gives Notes. "card \"window\"" names no card of that name and gives the current one.
    const Expect expects[] = {
        {"this stack", m_main, 0},
        {"stack \"Other\"", m_other, 0},
        {"stack id 4000", m_other, 0},
        {"stack \"Sub\"", m_sub, 0},
        {"stack \"Sub\" of stack \"Main\"", m_sub, 0},
        {"this card", m_card1, m_card1->GetId()},
        {"card 2", m_card2, m_card2->GetId()},
        {"card \"c3\"", m_card3, m_card3->GetId()},
        {"last card", m_card3, m_card3->GetId()},
        {"the second card", m_card2, m_card2->GetId()},
        {"card id " + std::to_string(m_card3->GetId()), m_card3, m_card3->GetId()},
        {"card \"window\"", m_card1, m_card1->GetId()},
        {"card 1 of stack \"Other\"", m_other->GetCards(), m_other->GetCards()->GetId()},
        {"button 1", m_ok, m_card1->GetId()},
        {"button 2", m_cancel, m_card1->GetId()},
        {"button \"Cancel\"", m_cancel, m_card1->GetId()},
        {"the last button", m_cancel, m_card1->GetId()},
        {"field 1", m_notes, m_card1->GetId()},
        {"control 2", m_notes, m_card1->GetId()},
        {"button id 7", m_cancel, m_card1->GetId()},
        {"button 1 of card 2", m_far, m_card2->GetId()},
        {"button \"Far\" of card \"c2\" of this stack", m_far, m_card2->GetId()},
        // By id without a card term: found on another card of the stack.
        {"button id 8", m_far, 0},
        {"group 1 of card 2", m_group, m_card2->GetId()},
        {"group \"Bar\" of card 3", m_group, m_card3->GetId()},
        {"field 1 of card 2", m_inner, m_card2->GetId()},
        {"field \"Inside\" of group 1 of card 2", m_inner, m_card2->GetId()},
        {"button 1 of group \"Bar\" of card 3", m_innerButton, m_card3->GetId()},
        {"background 1", m_group, 0},
        {"background \"Bar\"", m_group, 0},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.text);
        Resolved r = Resolve(e.text.c_str());
        EXPECT_EQ(r.object, e.object);
        EXPECT_EQ(r.part, e.part);
        EXPECT_TRUE(r.errors.empty());
    }
}

// The expected code is the innermost error, so it shows which step failed: "button 1 of stack
// \"Nowhere\"" reports 91 for the stack, not 89 for the button, and "button 1 of group 1 of card
// 1" reports 87 because card 1 has no group. "field id 5" fails because id 5 belongs to a button,
// and "card \"Window\"" because the special word is matched by case.
TEST_F(ObjectResolveTest, EachStepThatFindsNothingRaisesItsError)
{
    const struct {
        const char* text;
        int error;
    } cases[] = {
        {"stack \"Nowhere\"", 91},
        {"first stack", 72},
        {"card 9", 88},
        {"card \"Window\"", 88},
        {"card \"nope\" of stack \"Other\"", 88},
        {"button 3", 89},
        {"button \"Nope\"", 89},
        {"field id 5", 89},
        {"button 3 of card 2", 89},
        {"group 2 of card 2", 87},
        {"background \"nope\"", 87},
        {"button 1 of group 1 of card 1", 87},
        {"the clickField", 92},
        {"the selectedObject", 92},
        {"the topStack", 92},
        {"the menuObject", 92},
        {"menu 1", 87},
        {"audioClip 1", 89},
        {"videoClip \"x\"", 89},
        {"card 2 of background \"nope\"", 88},
        {"button 1 of stack \"Nowhere\"", 91},
        // Numbers past 65535 name nothing: cut to 16 bits they would name the first object.
        {"button 65537 of group \"Bar\" of card 3", 89},
        {"field 65537 of group 1 of card 2", 89},
        {"stack 65537", 91},
        {"card 65537 of stack \"Other\"", 88},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Resolved r = Resolve(c.text);
        EXPECT_EQ(r.object, nullptr);
        // Has to stop the test when the list is empty, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(r.errors.empty());
        EXPECT_EQ(r.errors.front(), c.error);
    }
}

// Looking up a card of a background narrows the stack to the cards that carry it for a moment. A
// filter left behind would change every later card lookup, so the loop checks it after hits,
// misses and failed expressions alike.
TEST_F(ObjectResolveTest, CardOfBackgroundLeavesNoFilterOnAnyPath)
{
    const struct {
        const char* text;
        int card;   // 0: not found
        int error;  // an error of the step when not found
    } cases[] = {
        {"card 1 of background 1", 2, 0},
        {"card 2 of background \"Bar\"", 3, 0},
        {"card 3 of background 1", 0, 88},
        {"card \"c1\" of background 1", 0, 88},
        // The card's expression is evaluated before the filter is set: one that fails leaves no
        // filter, and one that counts cards counts all three.
        {"card (1 + \"x\") of background 1", 0, 63},
        {"card id (1 + \"x\") of background \"Bar\"", 0, 63},
        {"card (the number of cards) of background 1", 0, 88},
    };
    // "the number of cards" shows why the expression must be evaluated before the filter is set.
    // Counted over the whole stack it is 3, and a background on two cards has no third one.
    // Counted under the filter it would be 2 and find card 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Resolved r = Resolve(c.text);
        // Rows give the position of the card in the stack, not within the background: card 1 of
        // the background is the stack's card 2.
        EXPECT_EQ(r.object, c.card == 2 ? m_card2 : c.card == 3 ? m_card3 : nullptr);
        // Searches the whole list, since the code a row gives need not be the innermost one.
        if (c.card == 0) {
            EXPECT_NE(std::find(r.errors.begin(), r.errors.end(), c.error), r.errors.end())
                << testing::PrintToString(r.errors);
        }
        EXPECT_EQ(m_main->GetBackgroundFilter(), 0u);
    }
    // A marked-card lookup leaves the marked filter as it found it.
    m_card3->SetMarked(true);
    // Card 3 is the only marked card, so it is marked card 1 and there is no marked card 2. The
    // two lookups cover the path that finds a card and the one that does not.
    Resolved marked = Resolve("marked card 1");
    EXPECT_EQ(marked.object, m_card3);
    EXPECT_FALSE(m_main->GetState(kZRStackStateMarkedFilter));
    Resolved none = Resolve("marked card 2");
    EXPECT_EQ(none.object, nullptr);
    EXPECT_FALSE(m_main->GetState(kZRStackStateMarkedFilter));
}

TEST_F(ObjectResolveTest, OriginsNameTheirObject)
{
    // "me" is the script's object; a control found through it is seen on its card.
    Resolved me = Resolve("me", m_cancel);
    // Cancel is given as the script's object, with no card named, and the part still comes out as
    // the id of card 1.
    EXPECT_EQ(me.object, m_cancel);
    EXPECT_EQ(me.part, m_card1->GetId());
    // Here the script's object is the stack itself, which shows that "me" can also serve as the
    // container for a further term.
    EXPECT_EQ(Resolve("card 2 of me", m_main).object, m_card2);
    // A remembered field gone away reads as missing.
    ZRclickfield.Assign(m_notes);
    EXPECT_EQ(Resolve("the clickField").object, m_notes);
    ZRclickfield.Clear();
    // The target names the object a message went to.
    ZRtarget.Assign(m_ok);
    EXPECT_EQ(Resolve("the target").object, m_ok);
    // The menubar group holds the menus.
    ZRmenubar.Assign(m_group);
    Resolved menu = Resolve("menu 1");
    // The group holds a field and then a button. Menu 1 is the button, so the field is passed over
    // in the numbering.
    EXPECT_EQ(menu.object, m_innerButton);
    EXPECT_TRUE(menu.errors.empty());
    // Without a menubar the default menubar holds them.
    ZRmenubar.Clear();
    ZRdefaultmenubar.Assign(m_group);
    EXPECT_EQ(Resolve("menu 1").object, m_innerButton);
    ZRdefaultmenubar.Clear();
    // The owner of a control on a card is that card; of a card, its stack.
    EXPECT_EQ(Resolve("the owner of button 2").object, m_card1);
    EXPECT_EQ(Resolve("the owner of card 2").object, m_main);
}

// Covers text that names something, text that parses but finds nothing, and text that cannot be
// parsed. The last two must look alike to the caller: a false result and no trace of the attempt.
TEST_F(ObjectResolveTest, TextNamingAnObjectResolvesToIt)
{
    const struct {
        const char* text;
        bool found;
    } cases[] = {
        {"button \"OK\"", true},
        {"card 2 of stack \"Main\"", true},
        {"button 99", false},
        {"not an object ((", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ZRErrorListClear(&ZRexecerrors);
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString(c.text, text.Out()));
        ZRExecContext ctxt;
        ZRObjectTarget out;
        EXPECT_EQ(ZRInterfaceResolveObjectFromText(ctxt, text.Get(), out), c.found);
        EXPECT_EQ(out.GetObject() != nullptr, c.found);
        // Nothing is left behind: no error in the list, the context still running normally.
        EXPECT_TRUE(ExecErrorCodes().empty());
        EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
    }
}

// The rows give the rule: the word script and a quoted name, optionally followed by "with
// behavior" and a second quoted name, then nothing but spaces up to the line end. An unquoted
// name, a missing "behavior" or a word left over refuses the text. A leading byte order mark is
// passed over, and "WEXM" is accepted only with more after it.
TEST_F(ObjectResolveTest, RecognisesStackText)
{
    const struct {
        const char* text;
        bool isStack;
    } cases[] = {
        {"script \"Lib\"", true},
        {"script \"Lib\"\non x\nend x", true},
        {"  script \"Lib\"  ", true},
        {"script \"Lib\" with behavior \"B\"", true},
        {"script \"Lib\" with behavior \"B\"\non x\nend x", true},
        {"script \"Lib\" with behavior B", false},
        {"script \"Lib\" with \"B\"", false},
        {"script \"Lib\" with behavior \"B\" more", false},
        {"script Lib", false},
        {"\xEF\xBB\xBFscript \"Lib\"", true},
        {"WEXM0123456", true},
        {"WEXM", false},
        {"abc # Fenwarra 2.7", true},
        {"button 1", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ZRAutoRef<ZRStringRef> text;
        // Made from native characters with a given length, so the three bytes of the mark reach
        // the check as they are and are not decoded on the way.
        ASSERT_TRUE(ZRStringCreateWithNativeChars(c.text, uint32_t(strlen(c.text)), text.Out()));
        EXPECT_EQ(ZRInterfaceIsStackText(text.Get()), c.isStack);
    }
}

TEST_F(ObjectResolveTest, PutsGoIntoTheTextOfButtonsAndFields)
{
    // Built by hand because Place makes a plain TestControl, which does not keep its text in a
    // form this test can read back.
    auto* text = new TextControl(kZRObjectTypeButton);
    text->SetId(30);
    ASSERT_TRUE(text->SetNameFromCString("Label"));
    text->SetParent(m_main);
    m_main->AddControl(text);
    m_card1->AddObject(text);
    const struct {
        const char* chunk;
        ZRChunkPreposition preposition;
        const char* value;
        const char* text;
    } cases[] = {
        {"button \"Label\"", kZRChunkPrepositionInto, "one two three", "one two three"},
        {"word 2 of button \"Label\"", kZRChunkPrepositionInto, "2", "one 2 three"},
        {"button \"Label\"", kZRChunkPrepositionAfter, "!", "one 2 three!"},
        {"button \"Label\"", kZRChunkPrepositionBefore, ">", ">one 2 three!"},
        {"char 1 of button id 30", kZRChunkPrepositionInto, "", "one 2 three!"},
        {"word 3 of button \"Label\"", kZRChunkPrepositionBefore, "and ", "one 2 and three!"},
        {"line 3 of button \"Label\"", kZRChunkPrepositionInto, "end", "one 2 and three!\n\nend"},
        // Bytes are spliced where they lie in the text, also below a text chunk.
        {"byte 2 of line 3 of button \"Label\"", kZRChunkPrepositionInto, "N", "one 2 and three!\n\neNd"},
        {"byte 1 of button \"Label\"", kZRChunkPrepositionInto, "O", "One 2 and three!\n\neNd"},
        {"byte 1 of button \"Label\"", kZRChunkPrepositionInto, "o", "one 2 and three!\n\neNd"},
        {"byte -2 of button \"Label\"", kZRChunkPrepositionInto, "n", "one 2 and three!\n\nend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        ZRErrorListClear(&ZRexecerrors);
        auto chunk = Parse(c.chunk);
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> value;
        ASSERT_TRUE(ZRStringCreateWithCString(c.value, value.Out()));
        EXPECT_TRUE(chunk->Put(ctxt, c.preposition, value.Get(), false));
        EXPECT_EQ(text->Text(), c.text);
        EXPECT_TRUE(ExecErrorCodes().empty());
    }
    // Binary text into a field is UTF-16 in host order.
    auto* memo = new TextControl(kZRObjectTypeField);
    memo->SetId(33);
    memo->SetParent(m_main);
    m_main->AddControl(memo);
    m_card1->AddObject(memo);
    const char16_t wide[] = u"hi!";
    ZRAutoRef<ZRDataRef> bytes;
    // Six bytes are the three UTF-16 units of "hi!"; the zero unit that ends the literal is left
    // out.
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(wide), 6, bytes.Out()));
    // The second put works on what the first left: "hi!" replaces the i of "hi!", giving h + hi! +
    // ! = "hhi!!", so a chunk of a field takes binary text as well as the whole field.
    for (const char* chunk : {"field id 33", "char 2 of field id 33"}) {
        SCOPED_TRACE(chunk);
        ZRExecContext ctxt;
        EXPECT_TRUE(Parse(chunk)->Put(ctxt, kZRChunkPrepositionInto, bytes.Get(), true));
    }
    EXPECT_EQ(memo->Text(), "hhi!!");
    Place(m_card1, kZRObjectTypeScrollbar, 32, "Slider");
    // What cannot take text, or data, says so; the text stays.
    const struct {
        const char* chunk;
        bool binary;
        int error;
    } refusals[] = {
        {"card 1", false, 97},
        {"this stack", false, 97},
        {"group 1 of card 2", false, 97},
        {"scrollbar \"Slider\"", false, 97},
        {"button \"Label\"", true, 766},
        {"button \"Nope\"", false, 89},
        {"element 1 of button 1", false, 97},
    };
    // Binary data is refused by a button with its own code, 766, though a field took it above. A
    // missing button still reports 89, so the lookup error is not covered up by the one about
    // text.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.chunk);
        ZRErrorListClear(&ZRexecerrors);
        auto chunk = Parse(r.chunk);
        ZRExecContext ctxt;
        // The value put is empty, so a put that went through by mistake would show as missing text
        // in the check on the label below.
        EXPECT_FALSE(chunk->Put(ctxt, kZRChunkPrepositionInto, kZREmptyString, r.binary));
        std::vector<int> codes = ExecErrorCodes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), r.error);
        EXPECT_EQ(text->Text(), "one 2 and three!\n\nend");
    }
}

TEST_F(ObjectResolveTest, BytesOfTextKeepTheCharactersAround)
{
    // Text becomes bytes one code point to a byte; characters outside the native set are kept
    // when the bytes around them change.
    auto* label = new TextControl(kZRObjectTypeButton);
    label->SetId(34);
    ASSERT_TRUE(label->SetNameFromCString("Wide"));
    label->SetParent(m_main);
    m_main->AddControl(label);
    m_card1->AddObject(label);
    const struct {
        const char* chunk;
        bool remove;  // delete the chunk, else put "Z" into it
        std::u16string before;
        std::u16string after;
    } cases[] = {
        {"byte 2 of button \"Wide\"", false, u"\u4E2Dx", u"\u4E2DZ"},
        {"byte 2 of button \"Wide\"", false, u"\U0001F600xy", u"\U0001F600Zy"},
        {"byte 1 of line 2 of button \"Wide\"", false, u"\u4E2D", u"\u4E2D\nZ"},
        {"byte 2 of button \"Wide\"", true, u"\U0001F600xy", u"\U0001F600y"},
        {"byte -1 of line 1 of button \"Wide\"", true, u"a\U0001F600\nb", u"a\nb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> before, after, text;
        // size() counts UTF-16 units, which is what the call needs: the emoji counts as two.
        ASSERT_TRUE(ZRStringCreateUnicodeWithChars(c.before.data(), uint32_t(c.before.size()), before.Out()));
        ASSERT_TRUE(ZRStringCreateUnicodeWithChars(c.after.data(), uint32_t(c.after.size()), after.Out()));
        // Every row sets the text afresh, so unlike the puts above these rows do not depend on
        // each other.
        ASSERT_TRUE(label->SetStringProp(ctxt, 0, kZRPropertyText, false, before.Get()));
        auto chunk = Parse(c.chunk);
        if (c.remove) {
            // Deleting takes two steps: the chunk is first marked in a target, then the marked
            // range is deleted.
            ZRObjectChunkTarget target;
            ASSERT_TRUE(chunk->EvalObjectChunk(ctxt, true, false, target));
            ZRInterfaceExecDeleteObjectChunks(ctxt, &target, 1);
        } else {
            EXPECT_TRUE(chunk->Put(ctxt, kZRChunkPrepositionInto, ZRSTR("Z"), false));
        }
        EXPECT_FALSE(ctxt.HasError());
        ASSERT_TRUE(label->GetStringProp(ctxt, 0, kZRPropertyText, false, text.Out()));
        // Compared as strings with the exact option. TextOf goes through a native copy, so it
        // serves only for the failure message.
        EXPECT_TRUE(ZRStringIsEqualTo(text.Get(), after.Get(), kZRStringOptionExact)) << TextOf(text.Get());
    }
}

TEST_F(ObjectResolveTest, AnObjectDeletedWhileItsTextIsMarkedIsReportedMissing)
{
    // The control lies in stack "Other"; a handler that a term's expression calls deletes that
    // stack after the control was found.
    struct ResultVariables {
        // Sets up the execution variables only when nobody has yet: own is true if ZRresult was
        // null and the set-up then succeeded, and only then does the destructor undo it. Variables
        // that were already there are left alone.
        bool own = ZRresult == nullptr;
        ResultVariables() { own = own && ZRExecVariablesInitialize(); }
        ~ResultVariables()
        {
            if (own)
                ZRExecVariablesFinalize();
        }
    } variables;
    // Stops before any handler is called if there is no result variable.
    ASSERT_NE(ZRresult, nullptr);
    auto* away = new RangeControl(kZRObjectTypeButton);
    away->SetId(50);
    ASSERT_TRUE(away->SetNameFromCString("Away"));
    away->SetParent(m_other);
    m_other->AddControl(away);
    m_other->GetCards()->AddObject(away);
    // The lambda captures by reference, so m_other is read when the handler runs. That lets the
    // one handler delete the new stack that each later case creates.
    AddHandler(m_main, kZRScriptHandlerTypeFunction, "vanish", [&](ZRExecContext& ctxt) {
        const ZRObjectTarget stack(m_other, 0);
        ZRInterfaceExecDeleteObjects(ctxt, &stack, 1);
    });
    // The same loss is tried through putting text, setting a property and reading one, as each
    // marks the range on its way.
    enum Use { kPut, kSet, kGet };
    const struct {
        Use use;
        const char* chunk;
    } cases[] = {
        {kPut, "word vanish() & 2 of button \"Away\" of stack \"Other\""},
        {kSet, "char 1 to vanish() & 2 of button \"Away\" of stack \"Other\""},
        {kGet, "line vanish() & 1 of button \"Away\" of stack \"Other\""},
    };
    // In each row the control is found first, and only then does working out the number of the
    // text term call vanish. From that moment away and m_other must not be used; the checks at the
    // end look only at the result and the codes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        ZRErrorListClear(&ZRexecerrors);
        // The first case uses the stack and control made before the loop. Its handler deleted
        // them, so the later cases build both again under the same names.
        if (c.use != kPut) {
            // A stack of the same name again for the next case.
            m_other = NewMainStack("Other", 1);
            away = new RangeControl(kZRObjectTypeButton);
            away->SetId(50);
            ASSERT_TRUE(away->SetNameFromCString("Away"));
            away->SetParent(m_other);
            m_other->AddControl(away);
            m_other->GetCards()->AddObject(away);
        }
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString(c.chunk, text.Out()));
        ZRScriptPoint sp;
        // Main is the script object here and in the context below, because the vanish handler is
        // in its script and has to be found from there.
        ASSERT_TRUE(ZRScriptPointInitForObject(sp, m_main, nullptr, text.Get()));
        ZRChunk chunk(false);
        ASSERT_EQ(chunk.Parse(sp, false), kZRParseNormal);
        ZRExecContext ctxt(m_main, nullptr, nullptr);
        ZRExecValue value;
        bool done;
        if (c.use == kPut) {
            done = chunk.Put(ctxt, kZRChunkPrepositionInto, ZRSTR("x"), false);
        } else if (c.use == kSet) {
            ZRExecValueSetWithValueRef(value, ZRRetain(ZRSTR("Serif")));
            done = chunk.SetProperty(ctxt, kZRPropertyTextFont, nullptr, false, value);
        } else {
            done = chunk.GetProperty(ctxt, kZRPropertyTextFont, nullptr, false, value);
            ZRExecValueRelease(value);
        }
        EXPECT_FALSE(done);
        std::vector<int> codes = ExecErrorCodes();
        ASSERT_FALSE(codes.empty());
        // All three uses must report the same innermost code, whichever of them was under way when
        // the object went.
        EXPECT_EQ(codes.front(), 77);
    }
}

TEST_F(ObjectResolveTest, PropertiesOfTextRangesReachTheRowsOfTheirScope)
{
    auto* ranged = new RangeControl(kZRObjectTypeButton);
    ranged->SetId(31);
    ASSERT_TRUE(ranged->SetNameFromCString("Ranged"));
    ranged->SetParent(m_main);
    m_main->AddControl(ranged);
    m_card1->AddObject(ranged);
    {
        ZRExecContext ctxt;
        ASSERT_TRUE(ranged->SetStringProp(ctxt, 0, kZRPropertyText, false, ZRSTR("one two\nthree four")));
    }
    const struct {
        const char* chunk;
        uint32_t code;
        const char* value;  // null: a read
        const char* log;    // what the row saw; "" when no row ran
        int error;
    } cases[] = {
        // A word asks the text rows first, a line the paragraph rows.
        {"word 2 of button \"Ranged\"", kZRPropertyTextFont, nullptr, "text 65 4-7 +0", 0},
        {"line 2 of button \"Ranged\"", kZRPropertyTextFont, nullptr, "paragraph 61 8-18 +0", 0},
        {"char 2 to 3 of line 2 of button id 31", kZRPropertyTextFont, nullptr, "text 68 9-11 +0", 0},
        // Without a paragraph row the line's text row answers.
        {"line 1 of button \"Ranged\"", kZRPropertyTextSize, nullptr, "size 61 0-7 +0", 0},
        {"word 1 of button \"Ranged\"", kZRPropertyTextFont, "Arial", "set text 65 0-3 +0 Arial", 0},
        // A setter's line beyond the text gets the line ends that reach it.
        {"line 4 of button \"Ranged\"", kZRPropertyTextFont, "Mono", "set paragraph 61 20-20 +2 Mono", 0},
        // A reader's does not.
        {"line 4 of button \"Ranged\"", kZRPropertyTextFont, nullptr, "paragraph 61 18-18 +0", 0},
        // A byte range lies where its bytes lie in the whole text.
        {"byte 2 of line 2 of button \"Ranged\"", kZRPropertyTextFont, nullptr, "text 71 9-10 +0", 0},
        // A source whose text names the control: the text terms it names stand in for the
        // chunk's own of the same kind, and the finest of them all picks the rows.
        {"char 2 of (\"line 2 of button id 31\")", kZRPropertyTextFont, nullptr, "text 68 9-10 +0", 0},
        {"line 1 of (\"word 2 of button id 31\")", kZRPropertyTextFont, nullptr, "text 65 4-7 +0", 0},
        {"word 1 of button \"Ranged\"", kZRPropertyTextSize, "10", "", 361},
        {"word 1 of button \"Ranged\"", kZRPropertyTextStyle, nullptr, "", 348},
        {"word 1 of card 1", kZRPropertyTextFont, nullptr, "", 65},
        {"word 1 of button \"Nope\"", kZRPropertyTextFont, nullptr, "", 89},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk + std::string(c.value != nullptr ? " set" : " get"));
        ZRErrorListClear(&ZRexecerrors);
        // A refused property runs no row, so the log must be empty beforehand for the rows that
        // expect "" to mean anything.
        g_rangeLog.clear();
        auto chunk = Parse(c.chunk);
        ZRExecContext ctxt;
        ZRExecValue value;
        bool done;
        if (c.value != nullptr) {
            ZRExecValueSetWithValueRef(value, ZRRetain(ZRSTR(c.value)));
            done = chunk->SetProperty(ctxt, c.code, nullptr, false, value);
        } else {
            done = chunk->GetProperty(ctxt, c.code, nullptr, false, value);
            ZRExecValueRelease(value);
        }
        // Success and an empty error list have to go together: a row with an error must also
        // return false, and a row without one must return true.
        EXPECT_EQ(done, c.error == 0);
        EXPECT_EQ(g_rangeLog, c.log);
        const std::vector<int> codes = ExecErrorCodes();
        EXPECT_EQ(codes.empty() ? 0 : codes.front(), c.error);
    }
    // The text itself is the control's business: the range rows did not change it.
    EXPECT_EQ(ranged->Text(), "one two\nthree four");
}

// A custom property cannot be given to a range of text, which has its own code, 90. The element
// row fails without adding to the list, so there the context's error flag is the only sign of it.
TEST_F(ObjectResolveTest, CustomPropertiesBelongToWholeObjects)
{
    const struct {
        const char* chunk;
        int error;  // 0: a plain failure with no error of its own
    } cases[] = {
        {"word 1 of button \"OK\"", 90},
        {"button \"Nope\"", 89},
        {"element 1 of button \"OK\"", 0},
    };
    ZRAutoRef<ZRNameRef> cp;
    ASSERT_TRUE(ZRNameCreate(ZRSTR("cp"), cp.Out()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        auto chunk = Parse(c.chunk);
        // Reading and setting must refuse the same chunks with the same codes. One parsed chunk
        // serves both, so using it once must not change it.
        for (bool set : {false, true}) {
            ZRErrorListClear(&ZRexecerrors);
            ZRExecContext ctxt;
            ZRExecValue value;
            if (set)
                ZRExecValueSetWithValueRef(value, ZRRetain(ZRSTR("v")));
            const bool done = set ? chunk->SetCustomProperty(ctxt, cp.Get(), nullptr, value)
                                  : chunk->GetCustomProperty(ctxt, cp.Get(), nullptr, value);
            ZRExecValueRelease(value);
            EXPECT_FALSE(done);
            EXPECT_TRUE(ctxt.HasError());
            const std::vector<int> codes = ExecErrorCodes();
            EXPECT_EQ(codes.empty() ? 0 : codes.front(), c.error);
        }
    }
    // A whole object keeps the value, and a watched object records the change.
    m_ok->SetChangeFlags(kZRObjectChangeWatched);
    // OK was set to be watched before this put; without that flag the last check below could not
    // expect a recorded change.
    auto chunk = Parse("button \"OK\"");
    ZRExecContext ctxt;
    ZRExecValue value;
    ZRExecValueSetWithValueRef(value, ZRRetain(ZRSTR("v")));
    EXPECT_TRUE(chunk->SetCustomProperty(ctxt, cp.Get(), nullptr, value));
    // Reads back into the variable that carried the value in, so the check that follows sees what
    // the object answered.
    EXPECT_TRUE(chunk->GetCustomProperty(ctxt, cp.Get(), nullptr, value));
    ZRAutoRef<ZRValueRef> read;
    ASSERT_TRUE(ctxt.ExecValueToValueRef(value, read.Out()));
    EXPECT_EQ(TextOf(static_cast<ZRStringRef>(read.Get())), "v");
    // Masks out the watch flag that the test set itself. Whatever is left was added by the change.
    EXPECT_NE(m_ok->GetChangeFlags() & ~kZRObjectChangeWatched, 0);
}

TEST_F(ObjectResolveTest, DeletesRangesOfTextAsTheyWereMarked)
{
    // Returns the control, so its checks are EXPECT: an ASSERT would return without a value. The
    // control keeps its text whatever its kind, which allows an image with text among them.
    auto add = [&](ZRObjectType type, uint32_t id, const char* name) {
        auto* control = new TextControl(type);
        control->SetId(id);
        EXPECT_TRUE(control->SetNameFromCString(name));
        control->SetParent(m_main);
        m_main->AddControl(control);
        m_card1->AddObject(control);
        return control;
    };
    TextControl* label = add(kZRObjectTypeButton, 40, "Label");
    TextControl* memo = add(kZRObjectTypeField, 41, "Memo");
    // An image with text of its own: deleting a range of it must change nothing, although the
    // object would accept the new text.
    TextControl* picture = add(kZRObjectTypeImage, 42, "Picture");
    // Worked rows: words 1 and 3 remove "one " and "three" with its line end, leaving "two four
    // five". Chars 1 to 3 and 2 to 4 of "a,b,c" together cover "a,b,", so only "c" stays; cutting
    // them one after the other would take more. Items 2 and 3 both go, so the comma before item 2
    // goes as well and "a" is left.
    const struct {
        std::vector<const char*> chunks;
        const char* label;  // the button's text after; the field's and the image's are named below
        const char* memo;
        const char* picture;
    } cases[] = {
        {{"word 2 of button \"Label\""}, "one three\nfour five", "a,b,c", "abc"},
        // Ranges of one object as they were before any went.
        {{"word 1 of button \"Label\"", "word 3 of button \"Label\""}, "two four five", "a,b,c", "abc"},
        {{"line 1 of button \"Label\"", "line 2 of button \"Label\""}, "", "a,b,c", "abc"},
        {{"item 3 of field \"Memo\"", "word 4 of button \"Label\"", "item 1 of field \"Memo\""},
         "one two three\nfive", "b", "abc"},
        {{"line 5 of button \"Label\""}, "one two three\nfour five", "a,b,c", "abc"},
        // Ranges that overlap lose what any of them names, nothing more.
        {{"word 1 of button \"Label\"", "word 1 of button \"Label\""}, "two three\nfour five", "a,b,c", "abc"},
        {{"char 1 to 3 of field \"Memo\"", "char 2 to 4 of field \"Memo\""}, "one two three\nfour five", "c",
         "abc"},
        // Other objects keep their text.
        {{"char 1 of image \"Picture\"", "char 1 of field \"Memo\""}, "one two three\nfour five", ",b,c", "abc"},
        // A chunk whose followers all go takes the delimiter before it, as the last one does.
        {{"item 2 of field \"Memo\"", "item 3 of field \"Memo\"", "word 3 of line 1 of button \"Label\"",
          "word 2 of line 1 of button \"Label\""},
         "one\nfour five", "a", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunks.front());
        ZRExecContext ctxt;
        // All three texts are set again for each row, so a row that names one object also shows
        // that the others were not touched.
        ASSERT_TRUE(label->SetStringProp(ctxt, 0, kZRPropertyText, false, ZRSTR("one two three\nfour five")));
        ASSERT_TRUE(memo->SetStringProp(ctxt, 0, kZRPropertyText, false, ZRSTR("a,b,c")));
        ASSERT_TRUE(picture->SetStringProp(ctxt, 0, kZRPropertyText, false, ZRSTR("abc")));
        std::vector<std::unique_ptr<ZRChunk>> chunks;
        std::vector<ZRObjectChunkTarget> targets(c.chunks.size());
        // Every range is marked before any is deleted. With marking and deleting in turn, word 3
        // would be counted in a text that had already lost word 1.
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            chunks.push_back(Parse(c.chunks[i]));
            ASSERT_TRUE(chunks.back()->EvalObjectChunk(ctxt, true, false, targets[i]));
        }
        ZRInterfaceExecDeleteObjectChunks(ctxt, targets.data(), uint32_t(targets.size()));
        EXPECT_FALSE(ctxt.HasError());
        EXPECT_EQ(label->Text(), c.label);
        EXPECT_EQ(memo->Text(), c.memo);
        EXPECT_EQ(picture->Text(), c.picture);
    }
    // With nothing selected anywhere, deleting the selection changes nothing.
    ZRExecContext ctxt;
    ZRInterfaceExecDeleteSelection(ctxt);
    EXPECT_FALSE(ctxt.HasError());
}

TEST_F(ObjectResolveTest, CountsObjectsOfAKindInWhatTheChunkNames)
{
    // Two of the three cards are marked, so the count of marked cards differs from the count of
    // all cards.
    m_card2->SetMarked(true);
    m_card3->SetMarked(true);
    // The part narrows the count to one layer. Card 2 has two buttons, Far on the card and the one
    // inside Bar: the card part counts only the first, the background part only the second, and 0
    // counts both. Without a container, cards are counted in Main and controls on its current
    // card.
    const struct {
        const char* chunk;  // the container; "" for none
        uint32_t kind;
        uint32_t part;
        uint32_t count;
    } cases[] = {
        {"", kZRChunkTermCard, 0, 3},
        {"", kZRChunkTermButton, 0, 2},  // on the current card
        {"", kZRChunkTermControl, 0, 3},
        {"", kZRChunkTermMarked, 0, 2},
        {"", kZRChunkTermBackground, 0, 1},
        {"stack \"Main\"", kZRChunkTermStack, 0, 1},  // its substacks
        {"stack \"Other\"", kZRChunkTermCard, 0, 2},
        {"card 2", kZRChunkTermControl, 0, 4},  // the group, its two members and a button
        {"card 2", kZRChunkTermButton, 0, 2},
        {"card 2", kZRChunkTermGroup, 0, 1},
        {"card 2", kZRChunkTermButton, kZRChunkTermCard, 1},
        {"card 2", kZRChunkTermButton, kZRChunkTermBackground, 1},
        {"card 3", kZRChunkTermField, 0, 1},
        {"group 1 of card 2", kZRChunkTermControl, 0, 2},  // the group itself not counted
        {"group 1 of card 2", kZRChunkTermGroup, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chunk) + " / " + std::to_string(c.kind));
        // With no text there is nothing to parse, so the count is asked of a newly made chunk that
        // names nothing.
        auto chunk = *c.chunk != 0 ? Parse(c.chunk) : std::unique_ptr<ZRChunk>(new (std::nothrow) ZRChunk(false));
        ZRExecContext ctxt;
        // No row expects 99, so a count that was never written would show.
        uint32_t count = 99;
        EXPECT_TRUE(chunk->CountChunks(ctxt, ZRChunkTermCode(c.kind), c.part, &count));
        EXPECT_EQ(count, c.count);
    }
    // A stack that is not there counts nothing and fails.
    auto missing = Parse("stack \"Nowhere\"");
    ZRExecContext ctxt;
    uint32_t count = 0;
    // A wrong container is an error and not a count of zero, so callers have to look at the result
    // before they use the count.
    EXPECT_FALSE(missing->CountChunks(ctxt, kZRChunkTermCard, 0, &count));
    EXPECT_TRUE(ctxt.HasError());
}

// Asking whether something is there is no failure, even when a step inside finds nothing. The list
// must be empty and the context normal after both questions, and they must give opposite answers
// from the same chunk.
TEST_F(ObjectResolveTest, ThereIsAnObjectLeavesNoErrorBehind)
{
    const struct {
        const char* chunk;
        bool exists;
    } cases[] = {
        {"button 2", true},
        {"button 3", false},
        {"stack \"Other\"", true},
        {"stack \"Nowhere\"", false},
        {"card 2 of background \"Bar\"", true},
        {"field \"Inside\" of group 1 of card 3", true},
        {"the clickField", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        ZRErrorListClear(&ZRexecerrors);
        auto chunk = Parse(c.chunk);
        ZRExecContext ctxt;
        EXPECT_EQ(ZRInterfaceEvalThereIsAnObject(ctxt, *chunk), c.exists);
        EXPECT_EQ(ZRInterfaceEvalThereIsNotAnObject(ctxt, *chunk), !c.exists);
        EXPECT_TRUE(ExecErrorCodes().empty());
        EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
        // The row with a card of a background sets the filter on its way, and this path must clear
        // it too.
        EXPECT_EQ(m_main->GetBackgroundFilter(), 0u);
    }
}

TEST_F(ObjectResolveTest, ReferenceFunctionsNameRememberedObjects)
{
    // Runs one of the reference functions in a context of its own. "(none)" stands for a null
    // result, so a function that succeeds without giving a string is not taken for one that gives
    // empty text.
    auto text = [](bool (*body)(ZRExecContext&, ZRStringRef*)) {
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> out;
        EXPECT_TRUE(body(ctxt, out.Out()));
        return out.Get() != nullptr ? TextOf(out.Get()) : std::string("(none)");
    };
    // The names come one to a line, and the substack Sub is not among them.
    EXPECT_EQ(text(ZRInterfaceEvalMainStacks), "Main\nOther");
    // Remembered objects that are not there, or have gone, give empty.
    EXPECT_EQ(text(ZRInterfaceEvalClickField), "");
    EXPECT_EQ(text(ZRInterfaceEvalClickStack), "");
    EXPECT_EQ(text(ZRInterfaceEvalTopStack), "");
    EXPECT_EQ(text(ZRInterfaceEvalOpenStacks), "");
    EXPECT_EQ(text(ZRInterfaceEvalStacks), "");
    ZRtopstack.Assign(m_other);
    ZRmousestack.Assign(m_sub);
    // The forms differ: the top stack comes back as a description with its kind, the mouse stack
    // as the bare name.
    EXPECT_EQ(text(ZRInterfaceEvalTopStack), "stack \"Other\"");
    EXPECT_EQ(text(ZRInterfaceEvalMouseStack), "Sub");
    ZRmousestack.Clear();
    ZRfocusedstack.Assign(m_main);
    // The focused stack has no focused control here, so the answer is its current card, named by
    // id and stack.
    EXPECT_EQ(text(ZRInterfaceEvalFocusedObject), "card id " + std::to_string(m_card1->GetId()) + " of stack \"Main\"");
    ZRfocusedstack.Clear();
}

TEST_F(ObjectResolveTest, IntersectThresholdWords)
{
    // Rectangles are x, y, width and height. OK covers 0 to 10 and Cancel 5 to 15 both ways, so
    // they share the square from 5 to 10; Notes begins at 20 and touches neither.
    m_ok->SetRect(ZRRectangleSet(0, 0, 10, 10));
    m_cancel->SetRect(ZRRectangleSet(5, 5, 10, 10));
    m_notes->SetRect(ZRRectangleSet(20, 20, 5, 5));
    // Each word answers as the threshold it stands for (what the pixels give is the drawing's
    // matter); the rectangles overlap, so "bounds" meets.
    const auto meets = [&](const char* text, int* error) {
        // Cleared on every call, because the code reported must belong to this threshold. The
        // error comes back as 0 on success and as -1 for a failure that left no code, which no row
        // expects.
        ZRErrorListClear(&ZRexecerrors);
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> threshold;
        EXPECT_TRUE(ZRStringCreateWithCString(text, threshold.Out()));
        bool overlaps = false;
        const bool ok = ZRInterfaceEvalIntersectWithThreshold(ctxt, ZRObjectTarget(m_ok, 0), ZRObjectTarget(m_cancel, 0),
                                                              threshold.Get(), &overlaps);
        std::vector<int> codes = ExecErrorCodes();
        *error = ok ? 0 : codes.empty() ? -1 : codes.front();
        return overlaps;
    };
    // Words match in either case but must be spelled exactly: a second space in "opaque pixels" is
    // refused with 748, like the unknown word "edges". A plain number is accepted as it stands.
    const struct {
        const char* threshold;
        const char* number;
        int error;
    } cases[] = {
        {"bounds", "0", 0},           {"PIXELS", "1", 0}, {"OPAQUE PIXELS", "255", 0},
        {"opaque  pixels", "", 748}, {"7", "7", 0},      {"edges", "", 748},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threshold);
        int error = 0, numberError = 0;
        const bool overlaps = meets(c.threshold, &error);
        EXPECT_EQ(error, c.error);
        if (c.error == 0) {
            // Asks again with the number and compares the two answers, so the row holds whether or
            // not the controls meet at that threshold.
            EXPECT_EQ(overlaps, meets(c.number, &numberError));
        }
    }
    int error = 0;
    EXPECT_TRUE(meets("bounds", &error));
    ZRExecContext ctxt;
    // Starts at the opposite of the expected answer, as within does below, so the call has to
    // write it.
    bool overlaps = true;
    EXPECT_TRUE(ZRInterfaceEvalIntersect(ctxt, ZRObjectTarget(m_ok, 0), ZRObjectTarget(m_notes, 0), &overlaps));
    EXPECT_FALSE(overlaps);
    bool within = false;
    EXPECT_TRUE(ZRInterfaceEvalWithin(ctxt, ZRObjectTarget(m_notes, 0), ZRPoint{22, 22}, &within));
    EXPECT_TRUE(within);
    EXPECT_TRUE(ZRInterfaceEvalWithin(ctxt, ZRObjectTarget(m_notes, 0), ZRPoint{2, 2}, &within));
    EXPECT_FALSE(within);
}

// A screen that finds one stack under every screen point.
class OneStackScreen : public ZRUIContext {
public:
    // Ignores the point, so the test decides through the member which stack is found. Null means
    // that no stack is there. The screen does not own the stack.
    ZRObject* FindStackAtPoint(int16_t, int16_t) override { return stack; }
    ZRObject* stack = nullptr;
};

TEST_F(ObjectResolveTest, ControlAtALocationIsTheTopmostVisibleOne)
{
    // The lookups below take only a point and look on the current card, so the rectangles would
    // mean nothing if another card were showing.
    ASSERT_EQ(m_main->GetCurrentCard(), m_card1);
    m_ok->SetRect(ZRRectangleSet(0, 0, 10, 10));
    m_notes->SetRect(ZRRectangleSet(20, 20, 5, 5));
    m_cancel->SetRect(ZRRectangleSet(5, 5, 10, 10));
    // Builds the expected name from the layer property instead of a fixed number, so the rows do
    // not depend on how many controls lie below.
    auto layer = [](ZRObject* control) {
        ZRExecContext ctxt;
        uint32_t number = 0;
        EXPECT_TRUE(control->GetUnsignedProp(ctxt, 0, kZRPropertyLayer, false, &number));
        return "control " + std::to_string(number);
    };
    // Runs the lookup by card or by screen location. An empty answer is a success that found
    // nothing, while a null string would show as "(none)".
    auto at = [](ZRPoint point, bool screen) {
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> out;
        EXPECT_TRUE(screen ? ZRInterfaceEvalControlAtScreenLoc(ctxt, point, out.Out())
                           : ZRInterfaceEvalControlAtLoc(ctxt, point, out.Out()));
        return out.Get() != nullptr ? TextOf(out.Get()) : std::string("(none)");
    };
    struct Case { ZRPoint point; std::string answer; };
    // At 7,7 both OK and Cancel are hit, and Cancel wins as the one placed later. At 2,2 only OK
    // is there. 50,50 lies on the card but on no control, and -1,0 lies outside it.
    const Case kCases[] = {
        {{7, 7}, layer(m_cancel)}, {{2, 2}, layer(m_ok)}, {{22, 24}, layer(m_notes)}, {{50, 50}, ""}, {{-1, 0}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(at(c.point, false), c.answer);
    }
    // With Cancel hidden, the same point must give the control beneath it.
    m_cancel->SetFlag(false, kZRObjectFlagVisible);
    EXPECT_EQ(at({7, 7}, false), layer(m_ok));
    // Shown again because the screen lookup below expects to find Cancel.
    m_cancel->SetFlag(true, kZRObjectFlagVisible);

    // On the screen the point counts from the stack window's origin; empty space is the card.
    EXPECT_EQ(at({7, 7}, true), "");
    OneStackScreen screen;
    // The global screen is kept here and put back at the end, since the replacement is a local
    // that goes away with the test.
    ZRUIContext* previous = ZRscreen;
    ZRscreen = &screen;
    screen.stack = m_main;
    m_main->SetRect(ZRRectangleSet(100, 200, 400, 300));
    ZRExecContext ctxt;
    ZRAutoRef<ZRStringRef> cancelId, cardId;
    ASSERT_TRUE(m_cancel->GetNameProperty(kZRPropertyLongId, 0, cancelId.Out()));
    ASSERT_TRUE(m_card1->GetNameProperty(kZRPropertyLongId, 0, cardId.Out()));
    // With the stack at 100,200, the screen point 107,207 is 7,7 on the card and so Cancel;
    // 150,250 is 50,50, where only the card is. The screen lookup answers with long ids, not with
    // the "control" numbers of the other form.
    EXPECT_EQ(at({107, 207}, true), TextOf(cancelId.Get()));
    EXPECT_EQ(at({150, 250}, true), TextOf(cardId.Get()));
    ZRscreen = previous;
}

// A button of a family whose hilite is fixed.
class FamilyButton : public ZRButton {
public:
    // Family and hilite are set once here and reported by the overrides below, so the test does
    // not depend on how a real button works them out.
    FamilyButton(uint16_t family, bool hilite) : m_family(family), m_hilite(hilite) {}
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
    // Copies the whole object, so a clone has the same family and hilite.
    ZRControl* Clone() const override { return new FamilyButton(*this); }
    uint16_t GetFamily() const override { return m_family; }
    // Ignores the part, so the button is hilited on every card alike.
    bool GetHilite(uint32_t) const override { return m_hilite; }

private:
    uint16_t m_family;
    bool m_hilite;
};

TEST_F(ObjectResolveTest, SelectedButtonOfAFamily)
{
    // Card 1 shows OK and Cancel (plain test controls) and then three family buttons.
    const struct { uint32_t id; uint16_t family; bool hilite; } kButtons[] = {
        {40, 1, false}, {41, 1, true}, {42, 2, false},
    };
    // The order of the table is the order on the card: ids 40, 41 and 42 become buttons 3, 4 and 5
    // behind OK and Cancel.
    for (const auto& b : kButtons) {
        auto* button = new FamilyButton(b.family, b.hilite);
        button->SetId(b.id);
        button->SetParent(m_main);
        m_main->AddControl(button);
        m_card1->AddObject(button);
    }
    // A null object asks the form without a container, anything else the form that takes one.
    // "(failed)" keeps a refused call apart from the empty answer of a family with no hilited
    // button.
    auto selected = [](ZRObject* object, int32_t family, bool background) {
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> out;
        const bool done = object == nullptr ? ZRInterfaceEvalSelectedButton(ctxt, background, family, out.Out())
                                            : ZRInterfaceEvalSelectedButtonOf(ctxt, background, family, object,
                                                                              out.Out());
        return done && out.Get() != nullptr ? TextOf(out.Get()) : std::string("(failed)");
    };
    // The hilited button of family 1 is the fourth button of the card (OK and Cancel come first).
    EXPECT_EQ(selected(nullptr, 1, false), "card button 4");
    // The card, its stack and no container at all must lead to the same button.
    EXPECT_EQ(selected(m_card1, 1, false), "card button 4");
    EXPECT_EQ(selected(m_main, 1, false), "card button 4");
    // Family 2 has a button but none that is hilited; the next call asks about the background,
    // where there is no button of a family. Both are empty answers, not errors.
    EXPECT_EQ(selected(nullptr, 2, false), "");
    EXPECT_EQ(selected(nullptr, 1, true), "");
    // 70000 does not fit the 16 bits of a family number, and -1 is below them. Both must match
    // nothing instead of being cut to some other family.
    EXPECT_EQ(selected(nullptr, 70000, false), "");
    EXPECT_EQ(selected(nullptr, -1, false), "");
    ZRErrorListClear(&ZRexecerrors);
    // A button can hold no buttons, so as a container it is an error, 527, and not an empty
    // answer.
    EXPECT_EQ(selected(m_ok, 1, false), "(failed)");
    EXPECT_EQ(ExecErrorCodes(), (std::vector<int>{527}));
}

TEST_F(ObjectResolveTest, MeAndOwner)
{
    // Evaluates "me" in a context whose object is the one given. Null stands for a script without
    // an object, which must answer with empty text.
    auto me = [](ZRObject* object) {
        ZRExecContext ctxt(object, nullptr, nullptr);
        ZRAutoRef<ZRStringRef> out;
        EXPECT_TRUE(ZRRuntimeEvalMe(ctxt, out.Out()));
        return out.Get() != nullptr ? TextOf(out.Get()) : std::string("(none)");
    };
    auto* field = new TextControl(kZRObjectTypeField);
    field->SetId(30);
    ASSERT_TRUE(field->SetNameFromCString("Label"));
    field->SetParent(m_main);
    m_main->AddControl(field);
    m_card1->AddObject(field);
    ZRExecContext ctxt;
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRStringCreateWithCString("hello", text.Out()));
    // Sets the text through the property, so the answer of "me" below can come from nowhere but
    // the control itself.
    ASSERT_TRUE(field->SetStringProp(ctxt, 0, kZRPropertyText, false, text.Get()));
    // A field or button is its text; anything else its name.
    EXPECT_EQ(me(field), "hello");
    EXPECT_EQ(me(m_main), "stack \"Main\"");
    EXPECT_EQ(me(nullptr), "");

    ZRAutoRef<ZRStringRef> owner;
    // The owner of a card is its stack, given as a description; a target that names no object has
    // no owner and fails.
    ASSERT_TRUE(ZRRuntimeEvalOwner(ctxt, ZRObjectTarget(m_card1, 0), owner.Out()));
    EXPECT_EQ(TextOf(owner.Get()), "stack \"Main\"");
    EXPECT_FALSE(ZRRuntimeEvalOwner(ctxt, ZRObjectTarget(), owner.Out()));
}

TEST_F(ObjectResolveTest, DeletesStacksCardsAndControls)
{
    ZRExecContext ctxt;
    // From the delete call on, m_card2 must not be used any more; the count below is asked of the
    // stack.
    const ZRObjectTarget cards[] = {ZRObjectTarget(m_card2, 0)};
    ZRInterfaceExecDeleteObjects(ctxt, cards, 1);
    EXPECT_FALSE(ctxt.HasError());
    // Main started with three cards, so exactly one must have gone.
    uint32_t count = 0;
    m_main->CountChildren(kZRObjectTypeCard, nullptr, &count);
    EXPECT_EQ(count, 2u);
    // A control leaves its card and its stack's ring, so nothing finds it afterwards.
    ZRErrorListClear(&ZRexecerrors);
    // A control and a whole stack go in one call. Neither pointer is used afterwards: the checks
    // look both up by name, which would still find them if they had stayed in a list.
    const ZRObjectTarget controls[] = {ZRObjectTarget(m_ok, 0), ZRObjectTarget(m_other, 0)};
    ZRInterfaceExecDeleteObjects(ctxt, controls, 2);
    EXPECT_TRUE(ExecErrorCodes().empty());
    ZRErrorListClear(&ZRexecerrors);
    EXPECT_EQ(Resolve("button \"OK\"").object, nullptr);
    EXPECT_EQ(Resolve("stack \"Other\"").object, nullptr);
}

}  // namespace
