// The browser library module run from module code: property names reach the accessor of their
// kind with their id, unknown names and refused accessors throw, and its constants and name list
// are the library's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser_object.h"
#include "browser_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/foreign.h"
#include "foundation/number.h"
#include "foundation/value.h"
#include "modules/runtime/module_fixture.h"
#include "modules/script_module.h"

namespace {

// The module runtime starts the browser module as it starts every builtin module, and its finish
// function ends the library (the factories made by the other tests go with it).
class ModuleRuntime : public testing::Environment {
public:
    // Google Test runs this once, before the first test of the whole program, and TearDown after
    // the last one. The tests that need no module therefore run inside the started runtime as
    // well.
    void SetUp() override { ASSERT_TRUE(ZRScriptInitialize()) << TakeErrorMessage(); }
    void TearDown() override { ZRScriptFinalize(); }
};

// The variable exists for its initializer, which registers the environment before main runs the
// tests. Google Test takes ownership of the object and deletes it, so it must not be deleted here.
const testing::Environment* const kModuleRuntime = testing::AddGlobalTestEnvironment(new ModuleRuntime);

// Thin public handlers that the tests call by name, so that each property access passes through
// the module's own imports and type checks. Names calls the imported map as a handler, while
// HandlersId fetches a constant.
constexpr const char* kCaller = R"(module test.browser.caller
use __builtin__
use com.quorvane.extensions.libbrowser
import type any from __builtin__
import type list from __builtin__
import type ZRBrowserRef from com.quorvane.extensions.libbrowser
import handler browserGetProperty from com.quorvane.extensions.libbrowser
import handler browserSetProperty from com.quorvane.extensions.libbrowser
import handler kZRBrowserPropertyMap from com.quorvane.extensions.libbrowser
import constant kZRBrowserPropertyJavaScriptHandlers from com.quorvane.extensions.libbrowser
handler Get(in pBrowser as ZRBrowserRef, in pName as any) returns optional any public
  invoke browserGetProperty, t0, pBrowser, pName
  return t0
end handler
handler Set(in pBrowser as ZRBrowserRef, in pName as any, in pValue as any) returns optional any public
  invoke browserSetProperty, t0, pBrowser, pName, pValue
  return t0
end handler
handler Names() returns optional any public
  invoke kZRBrowserPropertyMap, t0
  return t0
end handler
handler HandlersId() returns optional any public
  fetch t0, kZRBrowserPropertyJavaScriptHandlers
  return t0
end handler
)";

// Answers a text, a boolean or an integer by the accessor's kind, and records each call; the
// ids in refused fail.
class PropertyBrowser : public ZRBrowserBase {
public:
    std::vector<std::string> calls;
    // The tests use no property with the id -1, so every accessor succeeds until a test sets
    // another one.
    int32_t refused = -1;

    void* GetNativeLayer() override { return nullptr; }
    bool GetRect(ZRBrowserRect&) override { return false; }
    bool SetRect(const ZRBrowserRect&) override { return false; }
    // Records the call before deciding whether to refuse it, as the other accessors do, so a
    // refused access can still be seen in calls.
    bool GetBoolProperty(int32_t id, bool* out) override
    {
        calls.push_back("getbool " + std::to_string(id));
        *out = true;
        return id != refused;
    }
    bool SetBoolProperty(int32_t id, bool value) override
    {
        calls.push_back("setbool " + std::to_string(id) + (value ? " true" : " false"));
        return id != refused;
    }
    bool GetStringProperty(int32_t id, ZRStringRef* out) override
    {
        // Str makes a new reference for each call, and it passes to the caller through out.
        calls.push_back("getstring " + std::to_string(id));
        *out = Str("text");
        return id != refused;
    }
    bool SetStringProperty(int32_t id, ZRStringRef value) override
    {
        // The value is part of the record, so a test sees what arrived after conversion: setting
        // userAgent to agent/1 gives setstring 8 agent/1.
        calls.push_back("setstring " + std::to_string(id) + " " + Text(value));
        return id != refused;
    }
    bool GetIntegerProperty(int32_t id, int32_t* out) override
    {
        calls.push_back("getinteger " + std::to_string(id));
        *out = 5;
        return id != refused;
    }
    bool SetIntegerProperty(int32_t id, int32_t value) override
    {
        calls.push_back("setinteger " + std::to_string(id) + " " + std::to_string(value));
        return id != refused;
    }
    bool GoBack() override { return true; }
    bool GoForward() override { return true; }
    bool GoToURL(ZRStringRef) override { return true; }
    bool LoadHTMLText(ZRStringRef, ZRStringRef) override { return true; }
    bool StopLoading() override { return true; }
    bool Reload() override { return true; }
    bool EvaluateJavaScript(ZRStringRef, ZRStringRef*) override { return false; }
};

// Loads the calling module afresh for each test and gives it a browser in the form of a foreign
// pointer. The browser is a plain member, so its lifetime is that of the fixture and it must not
// be released through the pointer.
class BrowserModuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_instance = m_module.Instance();
        // A module that did not compile or load shows up here, with its message, before any
        // handler is called.
        ASSERT_NE(m_instance, nullptr) << TakeErrorMessage();
        // The foreign value is made from the address of its contents, and the contents are
        // themselves a pointer; hence the address of this local.
        void* pointer = &m_browser;
        ASSERT_TRUE(ZRForeignValueCreate(ZRForeignPointerTypeInfo(), &pointer, m_pointer.Out()));
    }

    // The handler's result described, or "error: " and the error's message.
    std::string Call(const char* handler, std::vector<ZRValueRef> arguments)
    {
        ZRAutoRef<ZRValueRef> result;
        // Errors come back as text beside ordinary results, so one comparison covers both
        // outcomes. A handler that returns nothing gives <null>.
        if (!CallHandler(m_instance, handler, arguments, result.Out()))
            return "error: " + TakeErrorMessage();
        return Describe(result.Get());
    }

    ScopedModule m_module{kCaller};
    ZRScriptInstanceRef m_instance = nullptr;
    PropertyBrowser m_browser;
    // Declared after the browser and so destroyed before it: the pointer value does not outlive
    // what it points at.
    ZRAutoRef<ZRForeignValueRef> m_pointer;
};

// Each name must lead to one accessor, of the right kind and with the right id. For canGoBack the
// module calls the boolean getter with 15, which records getbool 15 and answers true; for
// dataDetectorTypes it calls the integer getter with 16, and the answer is 5.
TEST_F(BrowserModuleTest, NamesReachTheAccessorOfTheirKind)
{
    struct Case {
        const char* name;
        const char* result;
        const char* call;
    };
    const Case cases[] = {
        {"url", "text", "getstring 6"},          {"javaScriptHandlers", "text", "getstring 9"},
        {"canGoBack", "true", "getbool 15"},     {"verticalScrollbarEnabled", "true", "getbool 0"},
        {"delayRequests", "true", "getbool 10"}, {"dataDetectorTypes", "5", "getinteger 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the size of 1 below counts this access alone.
        m_browser.calls.clear();
        ZRAutoRef<ZRStringRef> name(Str(c.name));
        EXPECT_EQ(Call("Get", {m_pointer.Get(), name.Get()}), c.result);
        ASSERT_EQ(m_browser.calls.size(), 1u);
        EXPECT_EQ(m_browser.calls[0], c.call);
    }

    m_browser.calls.clear();
    ZRAutoRef<ZRStringRef> agent(Str("userAgent"));
    ZRAutoRef<ZRStringRef> value(Str("agent/1"));
    // Setting has no result, so success shows as <null>; a refusal would give a text that begins
    // with error.
    EXPECT_EQ(Call("Set", {m_pointer.Get(), agent.Get(), value.Get()}), "<null>");
    ZRAutoRef<ZRStringRef> menu(Str("enableContextMenu"));
    EXPECT_EQ(Call("Set", {m_pointer.Get(), menu.Get(), kZRFalse}), "<null>");
    ZRAutoRef<ZRStringRef> detectors(Str("dataDetectorTypes"));
    ZRNumberRef three = nullptr;
    ASSERT_TRUE(ZRNumberCreateWithInteger(3, &three));
    // Takes over the reference made above, so the number needs no release of its own.
    ZRAutoRef<ZRNumberRef> number(three);
    EXPECT_EQ(Call("Set", {m_pointer.Get(), detectors.Get(), number.Get()}), "<null>");
    // Comparing the whole list also shows that the three writes arrive in order and that no getter
    // is called along the way.
    EXPECT_EQ(m_browser.calls, (std::vector<std::string>{"setstring 8 agent/1", "setbool 3 false", "setinteger 16 3"}));
}

// Two failures with messages of their own: a name the module does not know, and a known name whose
// accessor answers false. Both messages end with the name as the script gave it.
TEST_F(BrowserModuleTest, UnknownNamesAndRefusedAccessorsThrow)
{
    ZRAutoRef<ZRStringRef> unknown(Str("colour"));
    EXPECT_EQ(Call("Get", {m_pointer.Get(), unknown.Get()}), "error: Unknown property: colour");
    // The names compare as the list module compares strings.
    ZRAutoRef<ZRStringRef> capitals(Str("URL"));
    // Either result is accepted, because whether capitals match is up to the string comparison and
    // is not a rule of this module.
    std::string upper = Call("Get", {m_pointer.Get(), capitals.Get()});
    EXPECT_TRUE(upper == "text" || upper == "error: Unknown property: URL") << upper;

    // The id of htmlText. Reading and writing it are both refused from here on, and each has its
    // own message.
    m_browser.refused = 7;
    ZRAutoRef<ZRStringRef> html(Str("htmlText"));
    EXPECT_EQ(Call("Get", {m_pointer.Get(), html.Get()}), "error: Error retrieving browser property: htmlText");
    // The name also serves as the value; any string would do, since the accessor refuses by id
    // alone.
    EXPECT_EQ(Call("Set", {m_pointer.Get(), html.Get(), html.Get()}),
              "error: Error setting browser property: htmlText");
}

// The order of the names is part of the check, because a name's place, counted from 0, is its
// property id: url comes seventh and has the id 6, and canGoBack comes sixteenth and has the id
// 15. A name inserted in the middle would shift all those after it.
TEST_F(BrowserModuleTest, TheNameListAndConstantsAreTheLibrarys)
{
    EXPECT_EQ(Call("Names", {}),
              "(verticalScrollbarEnabled,horizontalScrollbarEnabled,allowNewWindows,enableContextMenu,"
              "allowUserInteraction,isSecure,url,htmlText,userAgent,javaScriptHandlers,delayRequests,"
              "allowsInlineMediaPlayback,mediaPlaybackRequiresUserAction,autoFit,canGoForward,canGoBack,"
              "dataDetectorTypes,scrollEnabled,scrollCanBounce)");
    // Compares the constant seen by scripts with the one C++ code uses, so the two cannot drift
    // apart unnoticed.
    EXPECT_EQ(Call("HandlersId", {}), std::to_string(kZRBrowserPropertyJavaScriptHandlers));
}

}  // namespace
