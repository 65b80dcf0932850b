// Object names and ids in their short, abbreviated and long forms, through owners up to the stack.
#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "object_fixture.h"
#include "syntax/property_code.h"

namespace {

// A test object that names its kind by its type and, as a stack, may have a file and HyperCard
// addressing.
class NamedObject : public TestObject {
public:
    // An empty name is accepted and leaves the object unnamed, which the tests use to get the id
    // forms.
    NamedObject(ZRObjectType type, uint32_t id, const char* name) : TestObject(type)
    {
        SetId(id);
        EXPECT_TRUE(SetNameFromCString(name));
    }
    // The object holds one reference to its file string. Objects that never had SetFile called
    // release null here.
    ~NamedObject() override { ZRValueRelease(m_file); }
    const char* GetTypeName() const override
    {
        // Types without a script word get a fallback, so the returned pointer is never null.
        const char* word = ZRObjectTypeGetScriptName(GetType());
        return word != nullptr ? word : "control";
    }
    // The caller gets the held reference without a retain, so it stays good only until the next
    // SetFile or the end of the object.
    ZRStringRef GetFileName() const override { return m_file; }
    bool UsesHcAddressing() const override { return m_hcAddressing; }
    void SetFile(const char* file)
    {
        // The old string must be released before the pointer is overwritten, since a stack can be
        // given a file more than once, as StacksWithoutFileOrName does after SetUp.
        ZRValueRelease(m_file);
        EXPECT_TRUE(ZRStringCreateWithCString(file, &m_file));
    }
    void SetHcAddressing(bool on) { m_hcAddressing = on; }

private:
    ZRStringRef m_file = nullptr;
    bool m_hcAddressing = false;
};

// A failed call returns a marker instead of an empty string, because an empty name is also a valid
// successful result and the tests must tell them apart.
std::string NameOf(ZRObject* object, uint32_t kind)
{
    ZRAutoRef<ZRStringRef> text;
    if (!object->GetNameProperty(kind, 0, text.Out()))
        return "<failed>";
    return ZRStringGetCString(text.Get());
}

class ObjectNameTest : public ObjectTest {
protected:
    // Builds a main stack with one unnamed card, which holds two buttons and a group with a field
    // inside it. A substack with its own card hangs from the same main stack, so long forms can be
    // checked across nested owners.
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_stack = new NamedObject(kZRObjectTypeStack, 1, "Main");
        m_stack->SetFile("/home/u/main.wex");
        m_card = Add(m_stack, kZRObjectTypeCard, 1002, "");
        m_button = Add(m_card, kZRObjectTypeButton, 1005, "OK");
        m_unnamed = Add(m_card, kZRObjectTypeButton, 1006, "");
        m_group = Add(m_card, kZRObjectTypeGroup, 1007, "g");
        m_field = Add(m_group, kZRObjectTypeField, 1008, "x");
        m_substack = Add(m_stack, kZRObjectTypeStack, 9, "Sub");
        m_subcard = Add(m_substack, kZRObjectTypeCard, 2, "Intro");
    }
    void TearDown() override
    {
        // Only the root is deleted directly; the other objects were handed to owners through
        // Adopt. It goes before the base fixture is torn down, the reverse of the order in SetUp.
        delete m_stack;
        ObjectTest::TearDown();
    }
    // The downcast relies on Adopt returning the same object it was given, which was created here
    // as a NamedObject.
    static NamedObject* Add(NamedObject* owner, ZRObjectType type, uint32_t id, const char* name)
    {
        return static_cast<NamedObject*>(owner->Adopt(new NamedObject(type, id, name)));
    }

    NamedObject* m_stack = nullptr;
    NamedObject* m_card = nullptr;
    NamedObject* m_button = nullptr;
    NamedObject* m_unnamed = nullptr;
    NamedObject* m_group = nullptr;
    NamedObject* m_field = nullptr;
    NamedObject* m_substack = nullptr;
    NamedObject* m_subcard = nullptr;
};

}  // namespace

TEST_F(ObjectNameTest, FormsOfNamesAndIds)
{
    struct Case { NamedObject* object; uint32_t kind; const char* expected; };
    // Long forms walk up the owners and name each one. For the OK button this gives the button by
    // name, then card id 1002 because the card has no name, then the main stack by its file path.
    // The by-stack-name form ends in "Main" instead. A substack is written by name even in the
    // long id, so its id 9 never appears. The alternate id is not a name form and fails.
    const Case kCases[] = {
        {m_button, kZRPropertyName, "button \"OK\""},
        {m_button, kZRPropertyAbbreviatedName, "button \"OK\""},
        {m_button, kZRPropertyShortName, "OK"},
        {m_button, kZRPropertyId, "1005"},
        {m_button, kZRPropertyShortId, "1005"},
        {m_button, kZRPropertyAbbreviatedId, "button id 1005"},
        {m_button, kZRPropertyLongName,
         "button \"OK\" of card id 1002 of stack \"/home/u/main.wex\""},
        {m_button, kZRPropertyLongId, "button id 1005 of card id 1002 of stack \"/home/u/main.wex\""},
        {m_button, kZRObjectNameLongByStackName, "button \"OK\" of card id 1002 of stack \"Main\""},
        {m_unnamed, kZRPropertyName, "button id 1006"},
        {m_unnamed, kZRPropertyShortName, "button id 1006"},
        {m_unnamed, kZRPropertyLongName,
         "button id 1006 of card id 1002 of stack \"/home/u/main.wex\""},
        {m_field, kZRPropertyLongName,
         "field \"x\" of group \"g\" of card id 1002 of stack \"/home/u/main.wex\""},
        {m_stack, kZRPropertyName, "stack \"Main\""},
        {m_stack, kZRPropertyLongName, "stack \"/home/u/main.wex\""},
        {m_stack, kZRObjectNameLongByStackName, "stack \"Main\""},
        {m_substack, kZRPropertyLongId, "stack \"Sub\" of stack \"/home/u/main.wex\""},
        {m_subcard, kZRPropertyLongName, "card \"Intro\" of stack \"Sub\" of stack \"/home/u/main.wex\""},
        {m_subcard, kZRPropertyLongId, "card id 2 of stack \"Sub\" of stack \"/home/u/main.wex\""},
        {m_button, kZRPropertyAltId, "<failed>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.expected << " kind " << c.kind);
        EXPECT_EQ(NameOf(c.object, c.kind), c.expected);
    }
    // The failing alternate id row above must not leave an error behind either.
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST_F(ObjectNameTest, StacksWithoutFileOrName)
{
    // An empty file counts as no file, so the long id falls back to the stack's name.
    m_stack->SetFile("");
    EXPECT_EQ(NameOf(m_button, kZRPropertyLongId), "button id 1005 of card id 1002 of stack \"Main\"");
    // With neither file nor name the stack has nothing to be called by. The call still succeeds
    // and gives empty text, not the failure marker.
    m_stack->SetName(nullptr);
    EXPECT_EQ(NameOf(m_stack, kZRPropertyLongName), "");
    // A nameless substack gives empty text as a whole, without the "of stack" part for its owner.
    m_substack->SetName(nullptr);
    EXPECT_EQ(NameOf(m_substack, kZRPropertyLongId), "");
}

TEST_F(ObjectNameTest, TemplatesAndBackgroundGroups)
{
    // With id 0, no name and no owner, the button is described as the template for its kind, in
    // the long name and the long id alike.
    NamedObject templateButton(kZRObjectTypeButton, 0, "");
    EXPECT_EQ(NameOf(&templateButton, kZRPropertyLongName), "the templateButton");
    EXPECT_EQ(NameOf(&templateButton, kZRPropertyLongId), "the templateButton");

    // A group owned directly by the stack is called bkgnd, while the group on the card in the
    // fixture keeps the word group.
    NamedObject* background = Add(m_stack, kZRObjectTypeGroup, 1010, "bg");
    EXPECT_EQ(NameOf(background, kZRPropertyLongName), "bkgnd \"bg\" of stack \"/home/u/main.wex\"");
}

TEST_F(ObjectNameTest, HyperCardAddressingSaysCardOrBackground)
{
    // The flag is set on the stack alone, yet it changes the names of controls below it. The field
    // inside the group becomes a bkgnd field, and buttons directly on the card become card
    // buttons, in name and id forms alike.
    m_stack->SetHcAddressing(true);
    EXPECT_EQ(NameOf(m_field, kZRPropertyName), "bkgnd field \"x\"");
    EXPECT_EQ(NameOf(m_button, kZRPropertyName), "card button \"OK\"");
    EXPECT_EQ(NameOf(m_unnamed, kZRPropertyAbbreviatedId), "card button id 1006");
    // Groups and cards keep their own words.
    EXPECT_EQ(NameOf(m_group, kZRPropertyName), "group \"g\"");
    EXPECT_EQ(NameOf(m_card, kZRPropertyName), "card id 1002");
}
