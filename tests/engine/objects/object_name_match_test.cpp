// Matching written names against objects: plain names without regard to case, the kind word with
// the name in quotes, file names exactly, and the cases that must not match.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/object_name_match.h"

namespace {

// Each row goes through the real string and name constructors, so both are compared in the form
// the engine stores. A row states the written text, the kind and name of the object it is tried
// on, and whether the two should match.
TEST(ObjectNameMatches, Cases)
{
    struct Case {
        const char* written;
        ZRObjectType type;
        const char* name;
        bool matches;
    };
    // A bare word is compared with the name alone, while the quoted form needs both the kind word
    // and the name to agree. So button "Main" fails on a card named Main, and "OK" in quotes
    // without a kind word fails on a button. Text after the closing quote does not stop a match,
    // but a missing closing quote does. An empty name matches nothing, not even empty text.
    static constexpr Case kCases[] = {
        {"main", kZRObjectTypeStack, "Main", true},
        {"MAIN", kZRObjectTypeStack, "Main", true},
        {"stack \"main\"", kZRObjectTypeStack, "Main", true},
        {"STACK\"main\"", kZRObjectTypeStack, "Main", true},
        {"button \"Main\"", kZRObjectTypeCard, "Main", false},
        {"button \"OK\"", kZRObjectTypeButton, "OK", true},
        {"button \"OK\" of card 1", kZRObjectTypeButton, "OK", true},
        {"btn \"OK\"", kZRObjectTypeButton, "OK", false},
        {"button \"OK", kZRObjectTypeButton, "OK", false},
        {"button \"OKAY\"", kZRObjectTypeButton, "OK", false},
        {"button \"O\"", kZRObjectTypeButton, "OK", false},
        {"\"OK\"", kZRObjectTypeButton, "OK", false},
        {"colorpalette \"p\"", kZRObjectTypeColorPalette, "P", true},
        {"eps \"e\"", kZRObjectTypeEPS, "e", true},
        {"field \"f\"", kZRObjectTypeNone, "f", false},
        {"", kZRObjectTypeButton, "", false},
        {"", kZRObjectTypeButton, "OK", false},
        {"button \"\"", kZRObjectTypeButton, "", false},
        {"x", kZRObjectTypeButton, "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.written << " / " << c.type << " " << c.name);
        ZRAutoRef<ZRStringRef> written;
        ASSERT_TRUE(ZRStringCreateWithCString(c.written, written.Out()));
        ZRAutoRef<ZRNameRef> name;
        // The length is passed explicitly and leaves out the terminating zero.
        ASSERT_TRUE(ZRNameCreateWithNativeChars(c.name, uint32_t(std::strlen(c.name)), name.Out()));
        EXPECT_EQ(ZRObjectNameMatches(written.Get(), c.type, name.Get()), c.matches);
    }
    ZRAutoRef<ZRStringRef> written;
    ASSERT_TRUE(ZRStringCreateWithCString("OK", written.Out()));
    // A null name is a valid argument and matches nothing, even when the written text is not
    // empty.
    EXPECT_FALSE(ZRObjectNameMatches(written.Get(), kZRObjectTypeButton, nullptr));
}

TEST(ObjectNameMatches, FileNamesMatchExactly)
{
    struct Case {
        const char* written;
        const char* fileName;
        bool matches;
    };
    // Only the path is case sensitive: STACK before the quoted path still matches, but /tmp/A.wex
    // does not match /tmp/a.wex. An empty string on either side gives no match.
    static constexpr Case kCases[] = {
        {"/tmp/a.wex", "/tmp/a.wex", true},
        {"/tmp/A.wex", "/tmp/a.wex", false},
        {"stack \"/tmp/a.wex\"", "/tmp/a.wex", true},
        {"STACK \"/tmp/a.wex\"", "/tmp/a.wex", true},
        {"stack \"/tmp/A.wex\"", "/tmp/a.wex", false},
        {"/tmp/a.wex", "", false},
        {"", "/tmp/a.wex", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.written << " / " << c.fileName);
        ZRAutoRef<ZRStringRef> written, fileName;
        ASSERT_TRUE(ZRStringCreateWithCString(c.written, written.Out()));
        ASSERT_TRUE(ZRStringCreateWithCString(c.fileName, fileName.Out()));
        EXPECT_EQ(ZRObjectNameMatchesFileName(written.Get(), kZRObjectTypeStack, fileName.Get()), c.matches);
    }
    ZRAutoRef<ZRStringRef> written;
    ASSERT_TRUE(ZRStringCreateWithCString("/tmp/a.wex", written.Out()));
    // A stack may have no file name at all, so null must give false.
    EXPECT_FALSE(ZRObjectNameMatchesFileName(written.Get(), kZRObjectTypeStack, nullptr));
}

}  // namespace
