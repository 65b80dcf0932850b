// The canvas tests' shared helpers and the environment that starts the module for the program.
#include "canvas_fixture.h"

#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "graphics/graphics.h"
#include "modules/script_module.h"
#include "runtime/font.h"

namespace {

// The module runtime starts the canvas module as it starts every builtin module, through its
// initializer, and ends it through its finalizer.
class CanvasModule : public testing::Environment {
public:
    void SetUp() override
    {
        // The graphics layer comes up before the script runtime that is started on it. A fatal
        // assertion leaves SetUp at once, so a failed step keeps the later ones from running on
        // something half started.
        ASSERT_TRUE(ZRGInitialize());
        ASSERT_TRUE(ZRScriptInitialize());
        ASSERT_NE(kZRCanvasTypeInfo, nullptr);
    }
    void TearDown() override
    {
        // Ends things in the reverse of SetUp: the script runtime first, then the platform's
        // fonts, and last the graphics layer that was started first.
        ZRScriptFinalize();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }
};

// Registration happens while globals are initialized, before the tests run. The test framework
// takes ownership of the environment and deletes it, so nothing here may.
const testing::Environment* const kCanvasModule = testing::AddGlobalTestEnvironment(new CanvasModule);

}  // namespace

ZRAutoRef<ZRProperListRef> Values(std::initializer_list<ZRValueRef> values)
{
    ZRAutoRef<ZRProperListRef> list;
    // An initializer list gives out const elements, so they are copied to get a plain array for
    // the call. The references are borrowed: the caller keeps the values alive at least until the
    // list is made.
    std::vector<ZRValueRef> items(values);
    EXPECT_TRUE(ZRProperListCreate(items.data(), uint32_t(items.size()), list.Out()));
    return list;
}

ZRAutoRef<ZRProperListRef> Numbers(std::initializer_list<double> numbers)
{
    // Owns the numbers while items holds bare pointers to them, so it has to live until the list
    // is made. Growth of this vector moves the owners but not the numbers they point to.
    std::vector<ZRAutoRef<ZRNumberRef>> held;
    std::vector<ZRValueRef> items;
    for (double n : numbers) {
        held.emplace_back();
        EXPECT_TRUE(ZRNumberCreateWithReal(n, held.back().Out()));
        items.push_back(held.back().Get());
    }
    ZRAutoRef<ZRProperListRef> list;
    EXPECT_TRUE(ZRProperListCreate(items.data(), uint32_t(items.size()), list.Out()));
    return list;
}

ZRAutoRef<ZRStringRef> Text(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

std::string TextOf(ZRStringRef string)
{
    if (string == nullptr)
        return "<none>";
    char* bytes = nullptr;
    EXPECT_TRUE(ZRStringConvertToUTF8String(string, &bytes));
    std::string text(bytes);
    // The converted bytes belong to the caller. They are copied into the string first and freed
    // after, since the copy reads them.
    ZRMemoryDeallocate(bytes);
    return text;
}

std::vector<double> RealsOf(ZRProperListRef list)
{
    std::vector<double> reals;
    // Elements are cast without a type check, so the list must hold numbers throughout.
    for (uint32_t i = 0; i < ZRProperListGetLength(list); ++i)
        reals.push_back(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(ZRProperListFetchElementAtIndex(list, i))));
    return reals;
}

Caught Catch()
{
    Caught caught;
    // With nothing pending the result keeps its defaults: null type, empty message, null error.
    // Catching takes the error out, so a second call straight after finds none.
    if (!ZRErrorCatch(caught.error.Out()))
        return caught;
    caught.type = ZRValueGetTypeInfo(caught.error.Get());
    caught.message = TextOf(ZRErrorGetMessage(caught.error.Get()));
    return caught;
}

std::string Caught::Info(const char* key) const
{
    ZRValueRef value = nullptr;
    ZRAutoRef<ZRNameRef> name;
    EXPECT_TRUE(ZRNameCreateWithNativeChars(key, uint32_t(std::char_traits<char>::length(key)), name.Out()));
    // The test for a null error comes first, so a Caught that holds nothing answers "<absent>" and
    // its information is not looked up.
    if (!error || !ZRArrayFetchValue(ZRErrorGetInfo(error.Get()), false, name.Get(), &value))
        return "<absent>";
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeString)
        return TextOf(static_cast<ZRStringRef>(value));
    // Numbers are written as whole numbers, so an expected value of 3 is compared as "3" with no
    // decimals.
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeNumber)
        return std::to_string(ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(value)));
    ZRAutoRef<ZRStringRef> description;
    return ZRValueCopyDescription(value, description.Out()) ? TextOf(description.Get()) : "<value>";
}

::testing::AssertionResult NothingPending()
{
    Caught caught = Catch();
    if (!caught.error)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pending: " << caught.message;
}
