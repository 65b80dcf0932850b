// The browser library without a runtime: handler objects and the module handlers they call, the
// events of the common browser, navigation requests, run-loop actions and the C interface's
// answers for null objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser_object.h"
#include "browser/webkit_browser.h"
#include "browser_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// A browser whose runtime operations do nothing; it counts its deletions.
class FakeBrowser : public ZRBrowserBase {
public:
    // The counter belongs to the test and must outlive the browser, since the destructor writes to
    // it.
    explicit FakeBrowser(int* deleted) : m_deleted(deleted) {}
    ~FakeBrowser() override { ++*m_deleted; }
    void* GetNativeLayer() override { return nullptr; }
    bool GetRect(ZRBrowserRect&) override { return false; }
    bool SetRect(const ZRBrowserRect&) override { return false; }
    // The property getters answer true without writing their out value, so nothing may be read
    // from it after such a call.
    bool GetBoolProperty(int32_t, bool*) override { return true; }
    bool SetBoolProperty(int32_t, bool) override { return true; }
    bool GetStringProperty(int32_t, ZRStringRef*) override { return true; }
    bool SetStringProperty(int32_t, ZRStringRef) override { return true; }
    bool GetIntegerProperty(int32_t, int32_t*) override { return true; }
    bool SetIntegerProperty(int32_t, int32_t) override { return true; }
    bool GoBack() override { return true; }
    bool GoForward() override { return true; }
    bool GoToURL(ZRStringRef) override { return true; }
    bool LoadHTMLText(ZRStringRef, ZRStringRef) override { return true; }
    bool StopLoading() override { return true; }
    bool Reload() override { return true; }
    bool EvaluateJavaScript(ZRStringRef, ZRStringRef*) override { return false; }

private:
    int* m_deleted;
};

// Counts the answers it is given instead of acting on them, so a test can tell how often each one
// reached the request.
class FakeRequest : public ZRBrowserNavigationRequest {
public:
    using ZRBrowserNavigationRequest::ZRBrowserNavigationRequest;
    void Continue() override { ++continued; }
    void Cancel() override { ++cancelled; }
    int continued = 0;
    int cancelled = 0;
};

// Follows three events from the browser to the handler's arguments. The third and fourth fields
// are numbers: the two navigation events give type 0 and the document load gives 1, while begin,
// failed and unhandled give the states 0, 2 and 3. Only the failed load has an error text; the
// others pass null in its place.
TEST(BrowserLibrary, EventsReachTheNavigationHandlerWithSevenArguments)
{
    int deleted = 0;
    auto* browser = new FakeBrowser(&deleted);
    RecordingHandler handler;
    ZRAutoRef<ZRStringRef> context(Str("ctx"));
    ASSERT_TRUE(ZRBrowserSetNavigationHandler(browser, handler.Get(), context.Get()));
    ZRAutoRef<ZRStringRef> url(Str("http://a.example/"));
    ZRAutoRef<ZRStringRef> error(Str("refused"));
    browser->OnNavigationBegin(false, url.Get());
    browser->OnDocumentLoadFailed(true, url.Get(), error.Get());
    browser->OnNavigationUnhandled(false, url.Get());
    // An assertion, so that the test stops here rather than index past the end of calls when an
    // event is lost.
    ASSERT_EQ(handler.calls.size(), 3u);
    // context, browser, event type, state, is frame, URL, error
    EXPECT_EQ(handler.calls[0], "ctx|<pointer>|0|0|false|http://a.example/|<null>");
    EXPECT_EQ(handler.calls[1], "ctx|<pointer>|1|2|true|http://a.example/|refused");
    EXPECT_EQ(handler.calls[2], "ctx|<pointer>|0|3|false|http://a.example/|<null>");

    // Cleared, later events are dropped.
    ASSERT_TRUE(ZRBrowserSetNavigationHandler(browser, nullptr, nullptr));
    browser->OnNavigationComplete(false, url.Get());
    EXPECT_EQ(handler.calls.size(), 3u);
    // The browser starts with one reference, the test's own, so this single release must delete
    // it.
    ZRBrowserRelease(browser);
    EXPECT_EQ(deleted, 1);
}

// Checks by retain counts that the browser holds one reference for each slot a handler is set in,
// and gives it back when the slot is replaced or the browser is deleted.
TEST(BrowserLibrary, ReplacingAndReleasingLetTheHandlersGo)
{
    int deleted = 0;
    auto* browser = new FakeBrowser(&deleted);
    RecordingHandler first;
    RecordingHandler second;
    ZRAutoRef<ZRStringRef> context(Str("held"));
    // The later counts are compared with this one, so the test does not depend on how many
    // references a new handler has.
    uint32_t before = ZRValueGetRetainCount(first.Get());
    ASSERT_TRUE(ZRBrowserSetJavaScriptHandler(browser, first.Get(), context.Get()));
    EXPECT_EQ(ZRValueGetRetainCount(first.Get()), before + 1);
    // Replaces both handler and context. The null context must displace the earlier one, which is
    // why the recorded script call below begins with <null> and not with held.
    ASSERT_TRUE(ZRBrowserSetJavaScriptHandler(browser, second.Get(), nullptr));
    EXPECT_EQ(ZRValueGetRetainCount(first.Get()), before);
    // The first handler now goes into two other slots, so that deletion has several references to
    // it to give back.
    ASSERT_TRUE(ZRBrowserSetProgressHandler(browser, first.Get(), nullptr));
    ASSERT_TRUE(ZRBrowserSetNavigationRequestHandler(browser, first.Get(), context.Get()));

    ZRAutoRef<ZRStringRef> name(Str("save"));
    ZRAutoRef<ZRStringRef> url(Str("http://a.example/"));
    // List takes over the reference made by Str, so only the list itself needs an owner here.
    ZRAutoRef<ZRProperListRef> arguments(List({Str("x")}));
    browser->OnJavaScriptCall(name.Get(), arguments.Get());
    ASSERT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(second.calls[0], "<null>|<pointer>|save|(x)");
    browser->OnProgress(url.Get(), 40);
    ASSERT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(first.calls[0], "<null>|<pointer>|http://a.example/|40");

    // The last release deletes the browser and lets go of every handler and context.
    ZRBrowserRetain(browser);
    // With two references held, the first release must leave the browser alive; only the second
    // brings the count of deletions to 1.
    ZRBrowserRelease(browser);
    EXPECT_EQ(deleted, 0);
    ZRBrowserRelease(browser);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(ZRValueGetRetainCount(first.Get()), before);
    // The count taken from the first handler serves for the second too, as both are built in the
    // same way.
    EXPECT_EQ(ZRValueGetRetainCount(second.Get()), before);
    // What remains is the reference that Str returned, held by the test's own ZRAutoRef.
    EXPECT_EQ(ZRValueGetRetainCount(context.Get()), 1u);
}

// A handler takes a request over only by answering the boolean true. The number 1, the string true
// and a failed call all leave it with the browser, so no conversion to a boolean takes place.
TEST(BrowserLibrary, OnlyTheBooleanTrueTakesARequestOver)
{
    struct Case {
        const char* answer;
        bool taken;
    };
    const Case cases[] = {{"true", true}, {"false", false}, {"1", false}, {"\"true\"", false}, {"fail", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        int deleted = 0;
        auto* browser = new FakeBrowser(&deleted);
        // Made anew for each case: its destructor clears the error that the fail case leaves
        // pending, before the next case runs.
        RecordingHandler handler(c.answer);
        ASSERT_TRUE(ZRBrowserSetNavigationRequestHandler(browser, handler.Get(), nullptr));
        ZRAutoRef<ZRStringRef> url(Str("http://b.example/x"));
        auto* request = new FakeRequest(url.Get(), true, kZRBrowserNavigationTypeSubmitForm);
        EXPECT_EQ(browser->OnNavigationRequest(request), c.taken);
        // The handler is called once whatever it answers; a refusal does not lead to a second try.
        EXPECT_EQ(handler.calls.size(), 1u);
        ZRBrowserRelease(browser);
        // The test still owns its reference after the browser has seen the request, whether or not
        // it was taken over.
        ZRBrowserNavigationRequestRelease(request);
    }

    int deleted = 0;
    auto* browser = new FakeBrowser(&deleted);
    ZRAutoRef<ZRStringRef> url(Str("http://b.example/x"));
    auto* request = new FakeRequest(url.Get(), true, kZRBrowserNavigationTypeSubmitForm);
    // Without a handler nobody takes it.
    EXPECT_FALSE(browser->OnNavigationRequest(request));
    ZRAutoRef<ZRStringRef> copy;
    ASSERT_TRUE(ZRBrowserNavigationRequestGetURL(request, copy.Out()));
    EXPECT_EQ(Text(copy.Get()), "http://b.example/x");
    // Both start with values other than the expected ones, so a getter that answers true without
    // writing is noticed.
    int32_t type = -1;
    bool isFrame = false;
    ASSERT_TRUE(ZRBrowserNavigationRequestGetNavigationType(request, &type));
    ASSERT_TRUE(ZRBrowserNavigationRequestIsFrame(request, &isFrame));
    EXPECT_EQ(type, kZRBrowserNavigationTypeSubmitForm);
    EXPECT_TRUE(isFrame);
    // Each call must reach its own method once; continuing first does not keep the cancel from
    // being passed on.
    EXPECT_TRUE(ZRBrowserNavigationRequestContinue(request));
    EXPECT_TRUE(ZRBrowserNavigationRequestCancel(request));
    EXPECT_EQ(request->continued, 1);
    EXPECT_EQ(request->cancelled, 1);
    ZRBrowserNavigationRequestRelease(request);
    ZRBrowserRelease(browser);
}

// Each C function must check its object before using it. The release of null has no result to
// test, so it passes by not crashing.
TEST(BrowserLibrary, NullObjectsAnswerFalseOrNothing)
{
    ZRAutoRef<ZRStringRef> text(Str("x"));
    RecordingHandler handler;
    bool flag = false;
    int32_t number = 0;
    ZRStringRef string = nullptr;
    ZRBrowserRect rect{};
    EXPECT_EQ(ZRBrowserRetain(nullptr), nullptr);
    ZRBrowserRelease(nullptr);
    EXPECT_EQ(ZRBrowserGetNativeLayer(nullptr), nullptr);
    EXPECT_FALSE(ZRBrowserGetRect(nullptr, rect));
    EXPECT_FALSE(ZRBrowserGetBoolProperty(nullptr, 0, &flag));
    EXPECT_FALSE(ZRBrowserGetStringProperty(nullptr, 6, &string));
    EXPECT_FALSE(ZRBrowserGetIntegerProperty(nullptr, 16, &number));
    EXPECT_FALSE(ZRBrowserGoToURL(nullptr, text.Get()));
    EXPECT_FALSE(ZRBrowserEvaluateJavaScript(nullptr, text.Get(), &string));
    EXPECT_FALSE(ZRBrowserSetNavigationHandler(nullptr, handler.Get(), nullptr));
    EXPECT_FALSE(ZRBrowserFactoryCreateBrowser(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(ZRBrowserNavigationRequestContinue(nullptr));
    EXPECT_FALSE(ZRBrowserNavigationRequestGetURL(nullptr, &string));
    // Setting the handler on a null browser must not call it either.
    EXPECT_EQ(handler.calls.size(), 0u);
    ZRBrowserFactory* factory = nullptr;
    ZRAutoRef<ZRStringRef> unknown(Str("Gecko"));
    // A name that belongs to no factory is refused in the same way as a null object.
    EXPECT_FALSE(ZRBrowserFactoryGet(unknown.Get(), &factory));
}

// The context of an action is an index into this array cast to a pointer, so it must stay below 3.
int g_runs[3];
ZRBrowserRunloopCallback g_removeDuringRun = nullptr;

// Counts a run and, while g_removeDuringRun is set, removes its own action and starts another pass
// from inside the running one. The removal has to come first: an entry that was still registered
// could be run again by the nested pass, which would nest without end.
void CountRun(void* context)
{
    ++g_runs[reinterpret_cast<intptr_t>(context)];
    if (g_removeDuringRun != nullptr) {
        ZRBrowserLibraryRemoveRunloopAction(g_removeDuringRun, context);
        // A nested pass meets the marked entry and leaves it to the outer one.
        ZRBrowserLibraryRunloopCallback(nullptr);
    }
}

TEST(BrowserLibrary, RunloopActionsAreCountedAndRemovedSafelyDuringAPass)
{
    ZRBrowserRunloopCallback callback = nullptr;
    // Not null beforehand, so the check below shows that the library wrote the context.
    void* context = reinterpret_cast<void*>(1);
    ASSERT_TRUE(ZRBrowserLibraryGetRunloopCallback(&callback, &context));
    EXPECT_EQ(context, nullptr);
    std::fill(std::begin(g_runs), std::end(g_runs), 0);
    ZRBrowserRunloopCallback count = CountRun;
    ASSERT_TRUE(ZRBrowserLibraryAddRunloopAction(count, reinterpret_cast<void*>(1)));
    ASSERT_TRUE(ZRBrowserLibraryAddRunloopAction(count, reinterpret_cast<void*>(1)));
    // Two adds less one remove leave the action registered. It still runs once per pass, not once
    // per add, so the first pass brings g_runs[1] to 1.
    ZRBrowserLibraryRemoveRunloopAction(count, reinterpret_cast<void*>(1));
    EXPECT_TRUE(ZRBrowserLibraryRunloopIsActive());
    callback(nullptr);
    EXPECT_EQ(g_runs[1], 1);

    // The same function with another context is an action of its own, with its own count.
    ASSERT_TRUE(ZRBrowserLibraryAddRunloopAction(count, reinterpret_cast<void*>(2)));
    g_removeDuringRun = count;
    callback(nullptr);
    // Cleared again, so that a later run would only count and not try to remove anything.
    g_removeDuringRun = nullptr;
    // Each ran once in the outer pass and removed itself; the nested pass ran neither again.
    EXPECT_EQ(g_runs[1], 2);
    EXPECT_EQ(g_runs[2], 1);
    EXPECT_FALSE(ZRBrowserLibraryRunloopIsActive());
    // With no action left the pass must do nothing, and both counts stay as they were.
    callback(nullptr);
    EXPECT_EQ(g_runs[1], 2);
    EXPECT_EQ(g_runs[2], 1);
}

// Without a wait function the wait reports success instead of blocking. This needs a process in
// which nothing else has set one.
TEST(BrowserLibrary, WaitWithoutAHostAnswersAtOnce)
{
    EXPECT_FALSE(ZRBrowserLibraryHasWaitFunction());
    EXPECT_TRUE(ZRBrowserLibraryWait());
    // Static, so that the lambda can reach it without a capture; only a lambda without captures
    // converts to a plain function pointer.
    static int breaks = 0;
    ZRBrowserLibrarySetBreakWaitFunction([] { ++breaks; });
    ZRBrowserLibraryBreakWait();
    // Null takes the function away. The break after it must do nothing, so the count stays at 1.
    ZRBrowserLibrarySetBreakWaitFunction(nullptr);
    ZRBrowserLibraryBreakWait();
    EXPECT_EQ(breaks, 1);
}

}  // namespace

namespace {

// A failed probe is an ordinary answer and not an error, so nothing may be left pending. Where
// libz is not installed, the second probe is refused for the same reason as the first.
TEST(BrowserRuntime, ALibraryMissingOrWithoutEveryFunctionIsRefusedQuietly)
{
    EXPECT_FALSE(ZRWebKitRuntimeProbe("libwexmoral-no-such-runtime.so.0"));
    // A library that exists but binds none of the names: refused, and released again.
    EXPECT_FALSE(ZRWebKitRuntimeProbe("libz.so.1"));
    EXPECT_FALSE(ZRErrorIsPending());
}

}  // namespace
