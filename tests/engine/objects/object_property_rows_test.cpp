// The properties every object has, read and written through its table as scripts do: colours,
// pixels and patterns with their inheritance and list forms, geometry, flags, names and ids,
// text attributes, behaviors and the whole-object property array.
#include <gtest/gtest.h>

#include <string>

#include "controls/button.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "foundation/value.h"
#include "modules/engine_bridge.h"
#include "object_property_rows_private.h"
#include "objects/object_property_arrays.h"
#include "objects/object_visitor.h"
#include "objects/property_table.h"
#include "property_index_private.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"
#include "syntax/keyword_table.h"

namespace {

// The copy goes by length, so it does not stop at a NUL byte, and it owns its characters. Callers
// may therefore let the string go afterwards, as Get does when its auto refs end.
std::string Text(ZRStringRef string)
{
    uint32_t length;
    const char* text = ZRStringGetNativeCharPtrAndLength(string, &length);
    return std::string(text, length);
}

// Gives each test a stack "Props" whose card holds one button "b", plus Get and Set, which pass
// values as text the way a script would. Errors raised on the way gather in the global
// ZRexecerrors until ErrorCodes reads and clears them, so a test that expects a failure has to
// collect it before checking for the next one.
class ObjectPropertyRows : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        m_screen = new ZRUIContext();
        // The global only borrows the pointer. The fixture stays the owner and deletes the context
        // in TearDown.
        ZRscreen = m_screen;
        m_stack = NewMainStack("Props", 2);
        m_card = m_stack->GetCards();
        m_button = NewControl(m_stack, kZRObjectTypeButton, m_stack->NewId(), "b");
        // Being in the stack is not enough to have a layer: a control that is not added to a card
        // reads layer 0, as LayersAndNumbersOnTheCard shows.
        m_card->AddObject(m_button);
        // The order is left, top, width, height, while the rect property reads left, top, right,
        // bottom. This button therefore reads as 10,20,110,60.
        m_button->SetRect({10, 20, 100, 40});
    }
    void TearDown() override
    {
        // Cleared before the delete so that the global does not point at a freed context while the
        // base fixture tears down.
        ZRscreen = nullptr;
        delete m_screen;
        StackTest::TearDown();
    }

    // The property as text, or "(failed)".
    std::string Get(ZRObject* object, uint32_t code, bool effective = false, const char* key = nullptr)
    {
        ZRExecContext context;
        ZRExecValue value;
        ZRAutoRef<ZRNameRef> name;
        // Without a key the name stays null and the whole property is meant. With one, a single
        // element is addressed, such as "bold" in the text style.
        if (key != nullptr) {
            EXPECT_TRUE(ZRNameCreateWithNativeChars(key, uint32_t(strlen(key)), name.Out()));
        }
        // The error code of a failed read stays in ZRexecerrors, so a test that expects "(failed)"
        // finds the reason with ErrorCodes.
        if (!object->GetProperty(context, 0, ZRPropertyCode(code), name.Get(), effective, value))
            return "(failed)";
        ZRAutoRef<ZRValueRef> boxed;
        ZRAutoRef<ZRStringRef> text;
        // Values come back in different native kinds. Boxing them first and then converting gives
        // one text form for all, so a pixel compares as "16777215" and a flag as "true".
        EXPECT_TRUE(context.ExecValueToValueRef(value, boxed.Out()));
        EXPECT_TRUE(context.ConvertToString(boxed.Get(), text.Out()));
        return Text(text.Get());
    }
    // Sets the property from text; false when the store or the setter failed.
    bool Set(ZRObject* object, uint32_t code, const char* text, bool effective = false, const char* key = nullptr)
    {
        ZRExecContext context;
        ZRAutoRef<ZRNameRef> name;
        if (key != nullptr) {
            EXPECT_TRUE(ZRNameCreateWithNativeChars(key, uint32_t(strlen(key)), name.Out()));
        }
        ZRExecValue value;
        // ZRRetain gives the exec value a reference of its own, apart from whatever holds the
        // ZRSTR string.
        ZRExecValueSetWithValueRef(value, ZRSTR(text) != nullptr ? ZRRetain(ZRSTR(text)) : nullptr);
        // Both signs of failure count: a false return, and an error left in the context by a
        // setter that returned true.
        return object->SetProperty(context, 0, ZRPropertyCode(code), name.Get(), effective, value) &&
               !context.HasError();
    }
    // Turns the error list into its codes, oldest line first, and empties it. Two refused setters
    // in a row give {361, 361}; a list with no text gives an empty vector, which the rows that
    // expect success rely on.
    std::vector<int> ErrorCodes()
    {
        std::vector<int> codes;
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
        std::string all = Text(text.Get());
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find('\n', start);
            // On the last line end is npos, and substr cuts the oversized count down to what is
            // left. stoi reads the leading number and ignores whatever follows it on the line, but
            // throws if a line does not start with one.
            codes.push_back(std::stoi(all.substr(start, end - start)));
            start = end == std::string::npos ? all.size() : end + 1;
        }
        // Without this the codes of one failure would show up again in the next check.
        ZRErrorListClear(&ZRexecerrors);
        return codes;
    }

    // Created in SetUp and deleted in TearDown. The fixture does not delete the three objects
    // below itself.
    ZRUIContext* m_screen = nullptr;
    ZRStack* m_stack = nullptr;
    ZRCard* m_card = nullptr;
    TestControl* m_button = nullptr;
};

// A button that records what happens to its per-card data.
class CardDataButton : public ZRButton {
public:
    // This and the next overrides give fixed neutral answers; the test looks at nothing but the
    // calls to RenameCardData.
    uint16_t GetFamily() const override { return 0; }
    bool GetHilite(uint32_t) const override { return false; }
    ZRControl* Clone() const override { return nullptr; }
    bool Visit(uint32_t, ZRObjectVisitor& visitor) override { return visitor.OnButton(this); }
    void RenameCardData(uint32_t oldId, uint32_t newId) override
    {
        // Calls are appended rather than overwritten, so the text shows their number and order:
        // one change from 5 to 15 gives "5>15;", and a second call would add another pair.
        renames += std::to_string(oldId) + ">" + std::to_string(newId) + ";";
    }

    std::string renames;
};

// An image that records the file names it is given.
class FileNameImage : public TestControl {
public:
    FileNameImage() : TestControl(kZRObjectTypeImage) {}
    // Catches the file name and hands the other properties to TestControl. A caught name is
    // recorded but not passed on, so the image's own state does not change.
    bool SetProperty(ZRExecContext& context, uint32_t part, ZRPropertyCode code, ZRNameRef key, bool effective,
                     ZRExecValue& value) override
    {
        if (code != kZRPropertyFileName)
            return TestControl::SetProperty(context, part, code, key, effective, value);
        ZRAutoRef<ZRValueRef> boxed;
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(context.ExecValueToValueRef(value, boxed.Out()));
        EXPECT_TRUE(context.ConvertToString(boxed.Get(), text.Out()));
        // The brackets tell a call with an empty name, "[]", from no call at all, "".
        fileNames.append("[").append(Text(text.Get())).append("]");
        return true;
    }

    std::string fileNames;
};

ZRColor ColorOf(ZRObject* object, uint32_t slot)
{
    // Starts as 1,1,1, which no caller expects, so a getter that reports success without filling
    // the colour makes the comparison fail.
    ZRColor color = {1, 1, 1};
    ZRStringRef name;
    EXPECT_TRUE(object->GetColor(slot, &color, &name));
    return color;
}

}  // namespace

TEST_F(ObjectPropertyRows, ObjectTableKeepsItsInvariants)
{
    EXPECT_TRUE(ZRPropertyTableIsWellFormed(&kZRObjectPropertyTable));
    // Adding or removing a row of the table means changing this number as well.
    EXPECT_EQ(kZRObjectPropertyTable.count, 157u);
}

// Slots used here are 0 foreground, 1 background, 2 hilite, 4 top, 5 bottom and 6 shadow. A plain
// read sees what the button itself holds, and an effective read goes on to its owners.
TEST_F(ObjectPropertyRows, PixelsColorsAndPatternsReadOwnOrInherited)
{
    // Components are 16 bits wide and read back by their high byte: 0x11, 0x22, 0x33 give
    // "17,34,51", and as a pixel 17 * 65536 + 34 * 256 + 51 = 1122867.
    m_stack->SetColor(2, {0x1100, 0x2200, 0x3300}, nullptr);
    // Stored pattern ids in one range lie 136 above the number scripts see, so 137 reads as 1. The
    // ids 301 and 100 fall outside that range and read unchanged.
    m_button->SetPattern(4, 137);
    m_button->SetPattern(5, 301);
    m_button->SetPattern(6, 100);
    struct Case {
        uint32_t code;
        bool effective;
        const char* expected;
    };
    // An unset pixel reads "0" where an unset colour reads empty, so a plain pixel read cannot
    // tell black from nothing. The patterns list has one line for each of eight slots, hence seven
    // newlines even when most are empty.
    static constexpr Case kCases[] = {
        {kZRPropertyBackgroundPixel, false, "0"},
        {kZRPropertyBackgroundPixel, true, "16777215"},  // "white" at the top
        {kZRPropertyForegroundPixel, true, "0"},
        {kZRPropertyHilitePixel, true, "1122867"},  // the stack's
        {kZRPropertyHilitePixel, false, "0"},
        {kZRPropertyBackgroundColor, false, ""},
        {kZRPropertyBackgroundColor, true, "white"},
        {kZRPropertyHiliteColor, true, "17,34,51"},
        {kZRPropertyTopPattern, false, "1"},
        {kZRPropertyBottomPattern, false, "301"},
        {kZRPropertyShadowPattern, false, "100"},
        {kZRPropertyFocusPattern, true, ""},
        {kZRPropertyPenPattern, false, ""},
        {kZRPropertyPenBack, false, ""},
        {kZRPropertyPatterns, false, "\n\n\n\n1\n301\n100\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.effective ? " effective" : ""));
        EXPECT_EQ(Get(m_button, c.code, c.effective), c.expected);
    }
}

TEST_F(ObjectPropertyRows, ColorSettersKeepOneOfColorOrPatternPerSlot)
{
    ASSERT_TRUE(Set(m_button, kZRPropertyForegroundPixel, "16744448"));  // 0xFF8000
    // Each byte of the pixel is widened by repeating it: 0xFF becomes 0xFFFF and 0x80 becomes
    // 0x8080.
    EXPECT_EQ(ColorOf(m_button, 0), (ZRColor{0xFFFF, 0x8080, 0}));

    ASSERT_TRUE(Set(m_button, kZRPropertyBackgroundColor, "red"));
    ASSERT_TRUE(Set(m_button, kZRPropertyBackgroundPattern, "12"));
    uint32_t id = 0;
    EXPECT_TRUE(m_button->GetPattern(1, &id));
    // The number from the script is shifted by 136 on the way in: 12 + 136 = 148. Reading takes
    // the shift off again.
    EXPECT_EQ(id, 148u);
    // Red was set just before, so an empty answer shows that the pattern removed the colour from
    // the slot instead of merely hiding it.
    EXPECT_EQ(Get(m_button, kZRPropertyBackgroundColor), "");
    EXPECT_EQ(Get(m_button, kZRPropertyBackgroundPattern), "12");
    ASSERT_TRUE(Set(m_button, kZRPropertyBackgroundColor, "blue"));
    // The exclusion works in the other direction too: the colour has taken the pattern out.
    EXPECT_FALSE(m_button->GetPattern(1, &id));
    EXPECT_EQ(Get(m_button, kZRPropertyBackgroundColor), "blue");
    // A pixel is a colour as well.
    ASSERT_TRUE(Set(m_button, kZRPropertyBackgroundPattern, "12"));
    ASSERT_TRUE(Set(m_button, kZRPropertyBackgroundPixel, "255"));
    EXPECT_FALSE(m_button->GetPattern(1, &id));
    EXPECT_EQ(Get(m_button, kZRPropertyBackgroundPattern), "");
    // A colour set by name reads back as that name, but a pixel carries no name, so the same blue
    // now reads as numbers.
    EXPECT_EQ(Get(m_button, kZRPropertyBackgroundColor), "0,0,255");

    // Components out of range clamp.
    ASSERT_TRUE(Set(m_button, kZRPropertyForegroundColor, "300,0,-5"));
    // 300 is cut to 255, stored as 0xFFFF, and -5 is raised to 0. Neither counts as an error,
    // unlike the unknown name below.
    EXPECT_EQ(ColorOf(m_button, 0), (ZRColor{0xFFFF, 0, 0}));
    EXPECT_EQ(Get(m_button, kZRPropertyForegroundColor), "255,0,0");
    EXPECT_FALSE(Set(m_button, kZRPropertyForegroundColor, "no such colour"));
    EXPECT_EQ(ErrorCodes(), std::vector<int>{415});
    // Empty text is the way to clear a slot, and it succeeds.
    ASSERT_TRUE(Set(m_button, kZRPropertyForegroundColor, ""));
    EXPECT_EQ(Get(m_button, kZRPropertyForegroundColor), "");
}

TEST_F(ObjectPropertyRows, ColorAndPatternListsChangeTheLinesGiven)
{
    // These components are below 256, so their high bytes are 0. That is why slot 4 reads "0,0,0"
    // in the lists below although it holds 4,5,6.
    m_button->SetColor(1, {1, 2, 3}, nullptr);
    m_button->SetColor(4, {4, 5, 6}, nullptr);
    // Line n goes to slot n, counted from 0. The empty second line clears slot 1, while slots 3 to
    // 7, past the end of the text, keep what they had.
    ASSERT_TRUE(Set(m_button, kZRPropertyColors, "red\n\n0,0,255"));
    EXPECT_EQ(Get(m_button, kZRPropertyColors), "red\n\n0,0,255\n\n0,0,0\n\n\n");
    // One bit for each slot that has a colour: slots 0, 2 and 4 give 1 + 4 + 16 = 0x15.
    EXPECT_EQ(m_button->GetColorMask() & 0xFF, 0x15);

    // A bad colour line stops the list there.
    EXPECT_FALSE(Set(m_button, kZRPropertyColors, "green\nnonsense\nwhite"));
    EXPECT_EQ(ErrorCodes(), std::vector<int>{415});
    // Green was applied before the bad line and stays, so a failed setter can leave part of its
    // list behind. White did not reach slot 2, which is still 0,0,255.
    EXPECT_EQ(Get(m_button, kZRPropertyColors), "green\n\n0,0,255\n\n0,0,0\n\n\n");

    // Patterns: an empty line keeps the slot; every whole number applies, and a bad line fails the
    // setter even when good lines follow it.
    m_button->SetPattern(0, 150);
    struct Case {
        const char* text;
        bool ok;
        const char* expected;
    };
    // The rows build on each other and must stay in this order. Slot 0 starts as 150, read as 14;
    // the second row puts 7 and 2 in slots 1 and 2 past its bad line, and the third replaces slots
    // 0 and 1 but leaves the 2 at its bad line. A "0" clears the slot.
    static constexpr Case kCases[] = {
        {"\n5", true, "14\n5\n\n\n\n\n\n"},
        {"x\n7\n2", false, "14\n7\n2\n\n\n\n\n"},
        {"1\n2\ny", false, "1\n2\n2\n\n\n\n\n"},
        {"0", true, "\n2\n2\n\n\n\n\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Set(m_button, kZRPropertyPatterns, c.text), c.ok);
        EXPECT_EQ(Get(m_button, kZRPropertyPatterns), c.expected);
        // Called for good rows too, so an error reported by a setter that returned true would be
        // noticed here.
        EXPECT_EQ(ErrorCodes(), c.ok ? std::vector<int>{} : std::vector<int>{359});
    }
}

TEST_F(ObjectPropertyRows, PatternTextAndDrawingColors)
{
    ZRExecContext context;
    m_button->SetColor(1, {7, 7, 7}, nullptr);
    // Goes past the property table but follows the same rules: 5 is stored as 5 + 136 = 141, and
    // the colour in slot 1 goes.
    ASSERT_TRUE(m_button->SetPatternFromText(context, 1, ZRSTR("5")));
    uint32_t id = 0;
    EXPECT_TRUE(m_button->GetPattern(1, &id));
    EXPECT_EQ(id, 141u);
    ZRColor color;
    ZRStringRef name;
    EXPECT_FALSE(m_button->GetColor(1, &color, &name));
    EXPECT_FALSE(m_button->SetPatternFromText(context, 1, ZRSTR("x")));
    EXPECT_EQ(ErrorCodes(), std::vector<int>{359});
    // Empty text clears the pattern, whereas text that is no whole number is refused with 359.
    ASSERT_TRUE(m_button->SetPatternFromText(context, 1, ZRSTR("")));
    EXPECT_FALSE(m_button->GetPattern(1, &id));

    // A disabled object draws its text grey unless it sets a foreground of its own.
    uint32_t pattern;
    ZRPoint origin;
    m_button->SetFlag(true, kZRObjectFlagDisabled);
    ASSERT_TRUE(m_button->GetColorOrPattern(0, false, false, &color, &pattern, &origin, m_button));
    // No foreground is set on the button, so this grey comes from the disabled flag alone.
    EXPECT_EQ(color, (ZRColor{0x8080, 0x8080, 0x8080}));
    m_button->SetColor(0, {0x1000, 0, 0}, nullptr);
    ASSERT_TRUE(m_button->GetColorOrPattern(0, false, false, &color, &pattern, &origin, m_button));
    // The button is still disabled here; its own foreground simply takes precedence over the grey.
    EXPECT_EQ(color, (ZRColor{0x1000, 0, 0}));
    // Derived indexes draw with their base slot's colour.
    m_stack->SetColor(2, {0, 0x2000, 0}, nullptr);
    // Index 12 leads to slot 2. The button has no colour there, so the answer also shows that the
    // lookup goes on to the stack after the index is mapped.
    ASSERT_TRUE(m_button->GetColorOrPattern(12, false, false, &color, &pattern, &origin, m_button));
    EXPECT_EQ(color, (ZRColor{0, 0x2000, 0}));
}

TEST_F(ObjectPropertyRows, GeometryKeepsTheCentreAndTheSize)
{
    m_button->SetRect({10, 20, 100, 40});
    struct Case {
        uint32_t code;
        const char* value;
        const char* rect;  // after, as left,top,right,bottom
    };
    // A width of 0 still leaves one pixel: the left edge moves by (100 - 0) / 2 to 60 and the
    // right edge is 61. A height of 1 moves the top by (40 - 1) / 2, rounded down to 19, to 39.
    // The edge and corner rows move the rectangle without resizing it: right at 300 puts left at
    // 300 - 100 = 200.
    static constexpr Case kCases[] = {
        {kZRPropertyWidth, "0", "60,20,61,60"},
        {kZRPropertyHeight, "1", "10,39,110,40"},
        {kZRPropertyLocation, "100,100", "50,80,150,120"},
        {kZRPropertyLeft, "0", "0,20,100,60"},
        {kZRPropertyRight, "300", "200,20,300,60"},
        {kZRPropertyTop, "5", "10,5,110,45"},
        {kZRPropertyBottom, "100", "10,60,110,100"},
        {kZRPropertyTopRight, "200,0", "100,0,200,40"},
        {kZRPropertyBottomLeft, "0,200", "0,160,100,200"},
        {kZRPropertyRect, "1,2,3,4", "1,2,3,4"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " to " << c.value);
        // Puts the rectangle back so that the rows do not depend on one another.
        m_button->SetRect({10, 20, 100, 40});
        ASSERT_TRUE(Set(m_button, c.code, c.value));
        EXPECT_EQ(Get(m_button, kZRPropertyRect), c.rect);
    }
    m_button->SetRect({10, 20, 100, 40});
    // The location is the centre: 10 + 100 / 2 = 60 and 20 + 40 / 2 = 40.
    EXPECT_EQ(Get(m_button, kZRPropertyLocation), "60,40");
    EXPECT_EQ(Get(m_button, kZRPropertyBottomRight, true), "110,60");
    // With the location locked a new width keeps the left edge.
    ASSERT_TRUE(Set(m_button, kZRPropertyLockLocation, "true"));
    ASSERT_TRUE(Set(m_button, kZRPropertyWidth, "50"));
    // Unlocked, the width of 50 would have been centred on 60, from 35 to 85. Locked, left stays
    // 10 and right becomes 10 + 50 = 60.
    EXPECT_EQ(Get(m_button, kZRPropertyRect), "10,20,60,60");
}

TEST_F(ObjectPropertyRows, FlagsAndBytesStoreWhatTheirSettersSay)
{
    struct Case {
        uint32_t code;
        const char* value;
        uint32_t readCode;
        const char* expected;
    };
    // The button is not reset between rows, so order matters. Shadow "4" sets both the flag and
    // the offset, and a later "false" turns the flag off but leaves the offset at 4. The alternate
    // id keeps 16 bits, so 70000 becomes 70000 - 65536 = 4464, while a blend level of 150 is
    // clamped to 100. The pen back colour accepts any text here and stores nothing.
    static constexpr Case kCases[] = {
        {kZRPropertyAltId, "70000", kZRPropertyAltId, "4464"},
        {kZRPropertyBlendLevel, "150", kZRPropertyBlendLevel, "100"},
        {kZRPropertyBlendLevel, "30", kZRPropertyBlendLevel, "30"},
        {kZRPropertyShadow, "4", kZRPropertyShadowOffset, "4"},
        {kZRPropertyShadow, "4", kZRPropertyShadow, "true"},
        {kZRPropertyShadow, "false", kZRPropertyShadowOffset, "4"},
        {kZRPropertyShadow, "false", kZRPropertyShadow, "false"},
        {kZRPropertyInvisible, "true", kZRPropertyVisible, "false"},
        {kZRPropertyEnabled, "false", kZRPropertyDisabled, "true"},
        {kZRPropertyDisabled, "false", kZRPropertyEnabled, "true"},
        {kZRPropertyShowFocusBorder, "false", kZRPropertyShowFocusBorder, "false"},
        {kZRPropertyLineSize, "7", kZRPropertyBorderWidth, "7"},
        {kZRPropertyFilled, "false", kZRPropertyOpaque, "false"},
        {kZRPropertyInk, "blendMultiply", kZRPropertyInk, "blendMultiply"},
        {kZRPropertyTextAlign, "center", kZRPropertyTextAlign, "center"},
        {kZRPropertyTextAlign, "", kZRPropertyTextAlign, "left"},
        {kZRPropertyTheme, "legacy", kZRPropertyTheme, "legacy"},
        {kZRPropertyPenBack, "anything", kZRPropertyPenBack, ""},
        {kZRPropertyPenPattern, "3", kZRPropertyForegroundPattern, "3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " to " << c.value);
        ASSERT_TRUE(Set(m_button, c.code, c.value));
        EXPECT_EQ(Get(m_button, c.readCode), c.expected);
    }
    EXPECT_EQ(Get(m_button, kZRPropertyTheme, true), "legacy");
    // The card has no theme of its own, so it reads the default, and the button's "legacy" did not
    // spread upwards.
    EXPECT_EQ(Get(m_card, kZRPropertyTheme, true), "native");
    EXPECT_EQ(Get(m_button, kZRPropertyEncoding), "native");
    // The encoding can be read but not set, like the long id below. The two refusals wait in the
    // error list and are read together.
    EXPECT_FALSE(Set(m_button, kZRPropertyEncoding, "unicode"));
    EXPECT_FALSE(Set(m_button, kZRPropertyLongId, "1"));
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{361, 361}));
    // A code that the table does not know fails the read and reports 348, rather than giving an
    // empty value.
    EXPECT_EQ(Get(m_button, 9999), "(failed)");
    EXPECT_EQ(ErrorCodes(), std::vector<int>{348});
}

TEST_F(ObjectPropertyRows, VisibleToItsOwnValueMarksNothing)
{
    // The flags start with one known bit, so that the equality below would catch any bit the
    // setter adds.
    m_button->SetChangeFlags(kZRObjectChangeWatched);
    ASSERT_TRUE(Set(m_button, kZRPropertyVisible, "true"));
    EXPECT_EQ(m_button->GetChangeFlags(), kZRObjectChangeWatched);
    ASSERT_TRUE(Set(m_button, kZRPropertyVisible, "false"));
    // This value differs from the current one, so the setter does mark the change.
    EXPECT_NE(m_button->GetChangeFlags(), kZRObjectChangeWatched);
}

TEST_F(ObjectPropertyRows, CantSelectOfAGroupReachesItsMembers)
{
    TestControl* group = NewControl(m_stack, kZRObjectTypeGroup, m_stack->NewId(), "g");
    m_button->SetParent(group);
    ASSERT_TRUE(Set(group, kZRPropertyCantSelect, "true"));
    // The group's flag is not copied into the button. The effective read finds it by asking the
    // owners, so clearing it on the group would need no pass over the members.
    EXPECT_EQ(Get(m_button, kZRPropertyCantSelect, false), "false");
    EXPECT_EQ(Get(m_button, kZRPropertyCantSelect, true), "true");
    m_button->SetParent(m_stack);
}

TEST_F(ObjectPropertyRows, NamesAndIds)
{
    ASSERT_TRUE(Set(m_button, kZRPropertyName, "a\nb"));
    // A line break in a name is stored as an underscore, so a name stays on one line where names
    // are listed.
    EXPECT_EQ(Get(m_button, kZRPropertyShortName), "a_b");
    EXPECT_EQ(Get(m_button, kZRPropertyAbbreviatedName), "control \"a_b\"");
    EXPECT_EQ(Get(m_button, kZRPropertyOwner), "card \"c1\"");
    EXPECT_EQ(Get(m_stack, kZRPropertyOwner), "");

    // The stack's own id doubles as the counter from which NewId takes ids.
    uint32_t counter = m_stack->GetId();
    ASSERT_TRUE(Set(m_button, kZRPropertyId, std::to_string(counter + 50).c_str()));
    EXPECT_EQ(m_button->GetId(), counter + 50);
    // The counter is raised to the id just set. Otherwise NewId could later reach counter + 50 and
    // hand it out a second time.
    EXPECT_EQ(m_stack->GetId(), counter + 50);
    // The card refers to its objects by id, so its entry has to change together with the button.
    // The layer below shows that the place in the order is kept.
    EXPECT_TRUE(m_card->HoldsObject(counter + 50));
    EXPECT_EQ(Get(m_button, kZRPropertyLayer), "1");

    // An id a card of the stack has is refused.
    EXPECT_FALSE(Set(m_button, kZRPropertyId, std::to_string(m_card->GetId()).c_str()));
    EXPECT_EQ(ErrorCodes(), std::vector<int>{257});
    // A refused id leaves the old one in place.
    EXPECT_EQ(m_button->GetId(), counter + 50);
}

TEST_F(ObjectPropertyRows, ScriptDescriptionsFailCleanlyWhenMemoryRunsOut)
{
    ASSERT_TRUE(ZREngineModuleInitialize());
    // The script has a constant, a local and a global at script level, a handler with a parameter
    // and declarations of its own, and a private function, so the description has entries of many
    // kinds to allocate.
    m_button->SetScript(
        ZRSTR("constant kShared = 1\nlocal sCount\nglobal gAll\non mouseUp pWhere\nglobal gMine\n"
              "local tSeen = 2\nconstant kMine = 3\nend mouseUp\nprivate function helper\nend helper\n"));
    ASSERT_TRUE(m_button->ParseScript(false, true));
    for (bool effective : {false, true}) {
        SCOPED_TRACE(effective ? "effective" : "plain");
        // Fails the first allocation, then the second, and so on until a read finishes without
        // reaching the failing one. If a read makes 30 allocations, tries 1 to 30 each fail one of
        // them and try 31 ends the loop.
        for (uint64_t nth = 1;; ++nth) {
            // A bound, so that a read whose allocation count keeps growing ends the test instead
            // of looping for good.
            ASSERT_LT(nth, 10000u);
            SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
            ZRExecContext context;
            ZRExecValue value;
            // Armed after the context and value are built, so the count starts with the
            // allocations of GetProperty itself.
            ZRTestingFailAllocation(nth);
            bool got = m_button->GetProperty(context, 0, kZRPropertyWexScriptDescription, nullptr, effective, value);
            // Has to be read before the next line disarms the failure, because afterwards nothing
            // tells whether it was reached.
            bool met = !ZRTestingAllocationFailurePending();
            ZRTestingFailAllocation(0);
            // The low-level error must have been taken over by the context; left pending, it would
            // leak into the next call.
            EXPECT_FALSE(ZRErrorIsPending());
            // Released on failed tries as well, so the value must be left in a releasable state
            // whatever the outcome.
            ZRExecValueRelease(value);
            // The try on which no allocation failed is the last.
            if (!met) {
                EXPECT_TRUE(got);
                break;
            }
            // The return value and the context must agree: a false return comes with an error, and
            // a true one without.
            EXPECT_EQ(got, !context.HasError());
        }
    }
    ZREngineModuleFinalize();
}

TEST_F(ObjectPropertyRows, PropertyArraysKeepAnImagesOwnContent)
{
    struct Case {
        bool fromFile;
        const char* fileName;
        const char* applied;
    };
    // An empty name on an image that does not come from a file is skipped, because applying it
    // would throw away the content the image holds itself. On an image from a file it is applied
    // and clears the reference.
    const Case cases[] = {
        {false, "", ""},
        {false, "a.png", "[a.png]"},
        {true, "", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromFile << " '" << c.fileName << "'");
        FileNameImage image;
        // In this test bit 16 of the flags decides whether an empty file name gets through.
        image.SetFlag(c.fromFile, 1u << 16);
        ZRAutoRef<ZRArrayRef> array;
        ASSERT_TRUE(ZRArrayCreateMutable(array.Out()));
        ASSERT_TRUE(ZRArrayStoreValue(array.Get(), false, ZRNAME("fileName"), ZRSTR(c.fileName)));
        ZRExecContext context;
        ZRObjectSetPropertiesArray(context, ZRKeyedObjectTarget(&image, 0), array.Get());
        EXPECT_EQ(image.fileNames, c.applied);
    }
}

TEST_F(ObjectPropertyRows, ACardsNewIdReachesThePerCardDataOfItsStack)
{
    auto* button = new CardDataButton();
    button->SetId(m_stack->NewId());
    button->SetParent(m_stack);
    // The button goes into the stack's controls and onto the card, so that the card's id change
    // can reach it through its stack.
    m_stack->AddControl(button);
    m_card->AddObject(button);
    const uint32_t old = m_card->GetId();
    // Ten past the stack's counter, so no object of the stack holds this id yet.
    const uint32_t id = m_stack->GetId() + 10;
    ASSERT_TRUE(Set(m_card, kZRPropertyId, std::to_string(id).c_str()));
    EXPECT_EQ(m_card->GetId(), id);
    // Exactly one call is expected; a second rename would add another pair and fail the
    // comparison.
    EXPECT_EQ(button->renames, std::to_string(old) + ">" + std::to_string(id) + ";");
    // A control's new id is no card's.
    button->renames.clear();
    ASSERT_TRUE(Set(m_button, kZRPropertyId, std::to_string(id + 1).c_str()));
    EXPECT_EQ(button->renames, "");
}

TEST_F(ObjectPropertyRows, LayersAndNumbersOnTheCard)
{
    TestControl* second = NewControl(m_stack, kZRObjectTypeButton, m_stack->NewId(), "second");
    TestControl* field = NewControl(m_stack, kZRObjectTypeField, m_stack->NewId(), "field");
    m_card->AddObject(field);
    m_card->AddObject(second);
    // Layers count all objects on the card in the order they were added: the fixture's button 1,
    // the field 2, this button 3.
    EXPECT_EQ(Get(second, kZRPropertyLayer), "3");
    // Numbers count objects of the same type, so the field in between is skipped: this is the
    // second button, and the field is number 1 of its own kind.
    EXPECT_EQ(Get(second, kZRPropertyNumber), "2");
    EXPECT_EQ(Get(field, kZRPropertyNumber), "1");
    // Layers start at 1. The 0 that a control without a card reads is not a value to set.
    EXPECT_FALSE(Set(second, kZRPropertyLayer, "0"));
    EXPECT_EQ(ErrorCodes(), std::vector<int>{345});
    TestControl* loose = NewControl(m_stack, kZRObjectTypeButton, m_stack->NewId(), "loose");
    EXPECT_EQ(Get(loose, kZRPropertyLayer), "0");
    // A control on no card has no order to move in, so even a valid layer is refused, with the
    // same code.
    EXPECT_FALSE(Set(loose, kZRPropertyLayer, "2"));
    EXPECT_EQ(ErrorCodes(), std::vector<int>{345});
}

TEST_F(ObjectPropertyRows, TextAttributesInheritAndResetTheHeight)
{
    EXPECT_EQ(Get(m_button, kZRPropertyTextFont, true), "Helvetica");
    // The ",unicode" part is accepted but does not come back: the button inherits plain "Arial".
    ASSERT_TRUE(Set(m_stack, kZRPropertyTextFont, "Arial,unicode"));
    struct Case {
        uint32_t code;
        bool effective;
        const char* expected;
    };
    static constexpr Case kCases[] = {
        {kZRPropertyTextFont, true, "Arial"}, {kZRPropertyTextFont, false, ""},
        {kZRPropertyTextSize, true, "14"},    {kZRPropertyTextSize, false, ""},
        {kZRPropertyTextStyle, true, "plain"}, {kZRPropertyTextStyle, false, ""},
        {kZRPropertyTextHeight, true, "18"},  {kZRPropertyTextHeight, false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.effective ? " effective" : ""));
        EXPECT_EQ(Get(m_button, c.code, c.effective), c.expected);
    }
    ASSERT_TRUE(Set(m_button, kZRPropertyTextSize, "12"));
    // Without a height of its own the button follows its size, and both values fit size * 4 / 3
    // rounded down: 12 gives 16, and the default 14 gives 18.
    EXPECT_EQ(Get(m_button, kZRPropertyTextHeight, true), "16");
    ASSERT_TRUE(Set(m_button, kZRPropertyTextHeight, "20"));
    EXPECT_EQ(Get(m_button, kZRPropertyTextHeight, true), "20");
    ASSERT_TRUE(Set(m_button, kZRPropertyTextSize, "10"));
    // The new size has dropped the height of 20 set above. Code that sets both must therefore set
    // the size first.
    EXPECT_EQ(Get(m_button, kZRPropertyTextHeight, false), "");

    // One style word at a time.
    ASSERT_TRUE(Set(m_button, kZRPropertyTextStyle, "true", false, "bold"));
    ASSERT_TRUE(Set(m_button, kZRPropertyTextStyle, "true", false, "italic"));
    // Adding a style by key keeps those already there; the plain property lists them together.
    EXPECT_EQ(Get(m_button, kZRPropertyTextStyle), "bold,italic");
    EXPECT_EQ(Get(m_button, kZRPropertyTextStyle, false, "bold"), "true");
    EXPECT_EQ(Get(m_button, kZRPropertyTextStyle, false, "underline"), "false");
    ASSERT_TRUE(Set(m_button, kZRPropertyTextStyle, "false", false, "bold"));
    EXPECT_EQ(Get(m_button, kZRPropertyTextStyle), "italic");
    // An unknown style word is refused and leaves the list as it was.
    EXPECT_FALSE(Set(m_button, kZRPropertyTextStyle, "true", false, "heavy"));
    EXPECT_EQ(Get(m_button, kZRPropertyTextStyle), "italic");
}

TEST_F(ObjectPropertyRows, ThemeStateFollowsTheMouseInsideTheRectangle)
{
    // The mouse must be over the button's own stack for its position to count.
    ZRmousestack = ZRObjectHandle(m_stack);
    struct Case {
        int16_t x;
        bool inside;
    };
    // With the button from 10 to 110 the left edge belongs to it and the right edge does not, so
    // 109 is the last column inside. The y of 30 lies within 20 to 60 throughout.
    static constexpr Case kCases[] = {{10, true}, {109, true}, {110, false}, {9, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.x);
        m_screen->SetMouseStack(m_stack, {c.x, 30});
        EXPECT_EQ((m_button->GetThemeState() & 4) != 0, c.inside);
    }
    // The handle is global, so it would otherwise still name this test's stack after the fixture
    // is gone.
    ZRmousestack.Clear();
}

TEST_F(ObjectPropertyRows, BehaviorsMustBeButtonsOrStacksWithoutCycles)
{
    TestControl* first = NewControl(m_stack, kZRObjectTypeButton, m_stack->NewId(), "first");
    TestControl* second = NewControl(m_stack, kZRObjectTypeButton, m_stack->NewId(), "second");
    TestControl* field = NewControl(m_stack, kZRObjectTypeField, m_stack->NewId(), "field");
    ZRExecContext context;
    ZRObjectSetBehaviorObject(context, m_button, m_button);
    ZRObjectSetBehaviorObject(context, m_button, field);
    ZRObjectSetBehaviorObject(context, m_button, first);
    ZRObjectSetBehaviorObject(context, first, second);
    // Would close the circle button, first, second, button, so it gets the same 678 as an object
    // made its own behavior. The check has to follow the whole chain, not just the next link. The
    // field above is refused for its type, with 673.
    ZRObjectSetBehaviorObject(context, second, m_button);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{678, 673, 678}));
    // Still "first", so the refused calls did not disturb the behavior set between them.
    EXPECT_EQ(Get(m_button, kZRPropertyBehavior), "button id " + std::to_string(first->GetId()) +
                                                       " of stack \"Props\"");
    ZRObjectSetBehaviorObject(context, first, m_stack);
    EXPECT_EQ(Get(first, kZRPropertyBehavior), "stack \"Props\"");
    // A null behavior removes the link, after which the property reads empty and the parent script
    // is gone.
    ZRObjectSetBehaviorObject(context, m_button, nullptr);
    EXPECT_EQ(Get(m_button, kZRPropertyBehavior), "");
    EXPECT_EQ(m_button->GetParentScript(), nullptr);
}

TEST_F(ObjectPropertyRows, PropertyArraysReadTheKindsKeysAndApplyTheFirstKeysFirst)
{
    // Every key of every table names a property word, or one of the two exceptions.
    for (uint32_t kind = 0; kind <= kZRObjectTypeField; ++kind) {
        for (const char* key : ZRPropertyArrayKeys(ZRObjectType(kind))) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " key " << key);
            EXPECT_NE(ZRPropertyArrayKeyCode(ZRObjectType(kind), key), 0u);
        }
    }
    // Changes whenever a key is added to or removed from the button's list.
    EXPECT_EQ(ZRPropertyArrayKeys(kZRObjectTypeButton).size(), 83u);
    // The code for a key depends on the kind of object, so the lookup needs both: a button's
    // "name" goes to the short name, an audio clip's to the plain name.
    EXPECT_EQ(ZRPropertyArrayKeyCode(kZRObjectTypeButton, "name"), uint32_t(kZRPropertyShortName));
    EXPECT_EQ(ZRPropertyArrayKeyCode(kZRObjectTypeAudioClip, "name"), uint32_t(kZRPropertyName));

    ZRExecContext context;
    ZRAutoRef<ZRArrayRef> properties;
    ZRObjectGetPropertiesArray(context, ZRKeyedObjectTarget(m_button, 0), *properties.Out());
    ASSERT_FALSE(context.HasError());
    ZRValueRef value;
    ASSERT_TRUE(ZRArrayFetchValue(properties.Get(), false, ZRNAME("name"), &value));
    EXPECT_EQ(Text(static_cast<ZRStringRef>(value)), "b");
    EXPECT_TRUE(ZRArrayFetchValue(properties.Get(), false, ZRNAME("rect"), &value));

    // The result must not depend on the order in which the array was filled. The rect is applied
    // before the loc: 0,0,10,10 is then centred on 100,100 and gives 95,95,105,105. The other way
    // round the rect would win and leave 0,0,10,10.
    for (bool locFirst : {true, false}) {
        SCOPED_TRACE(locFirst ? "loc first" : "rect first");
        ZRAutoRef<ZRArrayRef> array;
        ASSERT_TRUE(ZRArrayCreateMutable(array.Out()));
        // The id is passed over and the unknown key ignored, neither with an error, so an array
        // read from one object can be applied to another without giving it the same id.
        const char* keys[] = {"loc", "rect", "id", "nonsense"};
        const char* values[] = {"100,100", "0,0,10,10", "4", "1"};
        for (int i = 0; i < 4; ++i) {
            // Walks the keys forwards, or backwards from index 3 to 0, with the values kept in
            // step.
            int at = locFirst ? i : 3 - i;
            ASSERT_TRUE(ZRArrayStoreValue(array.Get(), false, ZRNAME(keys[at]), ZRSTR(values[at])));
        }
        uint32_t id = m_button->GetId();
        ZRObjectSetPropertiesArray(context, ZRKeyedObjectTarget(m_button, 0), array.Get());
        EXPECT_FALSE(context.HasError());
        EXPECT_EQ(Get(m_button, kZRPropertyRect), "95,95,105,105");
        EXPECT_EQ(m_button->GetId(), id);
    }
}
