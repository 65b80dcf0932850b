// The browser library's C interface: browsers made by named factories, their properties and
// navigation, and the module handlers they call back. Everything runs on the engine thread; the
// objects are reference counted with plain counters.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/types.h"

class ZRBrowser;
class ZRBrowserFactory;
class ZRBrowserNavigationRequest;

// The browser view's rectangle in the parent window's coordinates.
struct ZRBrowserRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

enum ZRBrowserProperty : int32_t {
    kZRBrowserPropertyVerticalScrollbarEnabled = 0,
    kZRBrowserPropertyHorizontalScrollbarEnabled = 1,
    kZRBrowserPropertyAllowNewWindows = 2,
    kZRBrowserPropertyEnableContextMenu = 3,
    kZRBrowserPropertyAllowUserInteraction = 4,
    kZRBrowserPropertyIsSecure = 5,
    kZRBrowserPropertyUrl = 6,
    kZRBrowserPropertyHtmlText = 7,
    kZRBrowserPropertyUserAgent = 8,
    kZRBrowserPropertyJavaScriptHandlers = 9,
    kZRBrowserPropertyiOSDelayRequests = 10,
    kZRBrowserPropertyiOSAllowsInlineMediaPlayback = 11,
    kZRBrowserPropertyiOSMediaPlaybackRequiresUserAction = 12,
    kZRBrowserPropertyiOSAutoFit = 13,
    kZRBrowserPropertyCanGoForward = 14,
    kZRBrowserPropertyCanGoBack = 15,
    kZRBrowserPropertyDataDetectorTypes = 16,
    kZRBrowserPropertyScrollEnabled = 17,
    kZRBrowserPropertyScrollCanBounce = 18,
};

enum ZRBrowserNavigationType : int32_t {
    kZRBrowserNavigationTypeFollowLink = 0,
    kZRBrowserNavigationTypeSubmitForm = 1,
    kZRBrowserNavigationTypeBackForward = 2,
    kZRBrowserNavigationTypeReload = 3,
    kZRBrowserNavigationTypeResubmitForm = 4,
    kZRBrowserNavigationTypeOther = 5,
};

enum ZRBrowserNavigationEventType : int32_t {
    kZRBrowserNavigationEventTypeNavigate = 0,
    kZRBrowserNavigationEventTypeDocumentLoad = 1,
};

enum ZRBrowserNavigationState : int32_t {
    kZRBrowserNavigationStateBegin = 0,
    kZRBrowserNavigationStateComplete = 1,
    kZRBrowserNavigationStateFailed = 2,
    kZRBrowserNavigationStateUnhandled = 3,
};

// The longest a browser waits for its page's answer to a script.
constexpr double kZRBrowserScriptReplyTimeout = 30.0;

using ZRBrowserWaitFunction = bool (*)();
using ZRBrowserBreakWaitFunction = void (*)();
using ZRBrowserRunloopCallback = void (*)(void* context);
using ZRBrowserAllocateFunction = bool (*)(size_t size, void** outBlock);
using ZRBrowserReallocateFunction = bool (*)(void* block, size_t size, void** outBlock);
using ZRBrowserFreeFunction = void (*)(void* block);

extern "C" {

bool ZRBrowserLibraryInitialize();
// Destroys the factories made so far; browsers still held are not touched.
void ZRBrowserLibraryFinalize();
void ZRBrowserLibrarySetWaitFunction(ZRBrowserWaitFunction wait);
void ZRBrowserLibrarySetBreakWaitFunction(ZRBrowserBreakWaitFunction breakWait);
// The callback the host calls on every pass of its wait loop, and its context.
bool ZRBrowserLibraryGetRunloopCallback(ZRBrowserRunloopCallback* outCallback, void** outContext);
// Null puts the default back.
void ZRBrowserLibrarySetAllocator(ZRBrowserAllocateFunction allocate);
void ZRBrowserLibrarySetDeallocator(ZRBrowserFreeFunction free);
void ZRBrowserLibrarySetReallocator(ZRBrowserReallocateFunction reallocate);

// The factory of that name ("" or "default": the first that can be made); not retained for the
// caller. False when there is no such factory or its runtime is not available.
bool ZRBrowserFactoryGet(ZRStringRef name, ZRBrowserFactory** outFactory);
// A new browser (the caller's reference) inside the parent view.
bool ZRBrowserFactoryCreateBrowser(ZRBrowserFactory* factory, void* display, void* parentView, ZRBrowser** outBrowser);

ZRBrowser* ZRBrowserRetain(ZRBrowser* browser);
void ZRBrowserRelease(ZRBrowser* browser);
void* ZRBrowserGetNativeLayer(ZRBrowser* browser);
bool ZRBrowserGetRect(ZRBrowser* browser, ZRBrowserRect& outRect);
bool ZRBrowserSetRect(ZRBrowser* browser, const ZRBrowserRect& rect);
bool ZRBrowserGetBoolProperty(ZRBrowser* browser, int32_t property, bool* outValue);
bool ZRBrowserSetBoolProperty(ZRBrowser* browser, int32_t property, bool value);
// The string is the caller's.
bool ZRBrowserGetStringProperty(ZRBrowser* browser, int32_t property, ZRStringRef* outValue);
bool ZRBrowserSetStringProperty(ZRBrowser* browser, int32_t property, ZRStringRef value);
bool ZRBrowserGetIntegerProperty(ZRBrowser* browser, int32_t property, int32_t* outValue);
bool ZRBrowserSetIntegerProperty(ZRBrowser* browser, int32_t property, int32_t value);
bool ZRBrowserGoBack(ZRBrowser* browser);
bool ZRBrowserGoForward(ZRBrowser* browser);
bool ZRBrowserGoToURL(ZRBrowser* browser, ZRStringRef url);
bool ZRBrowserLoadHTMLText(ZRBrowser* browser, ZRStringRef htmlText, ZRStringRef baseURL);
bool ZRBrowserStopLoading(ZRBrowser* browser);
bool ZRBrowserReload(ZRBrowser* browser);
// Runs the script in the page and waits for its answer; the result is the caller's.
bool ZRBrowserEvaluateJavaScript(ZRBrowser* browser, ZRStringRef script, ZRStringRef* outResult);

// Each wraps the module handler (null clears) with its context (null: the null value).
bool ZRBrowserSetNavigationRequestHandler(ZRBrowser* browser, ZRHandlerRef handler, ZRValueRef context);
bool ZRBrowserSetNavigationHandler(ZRBrowser* browser, ZRHandlerRef handler, ZRValueRef context);
bool ZRBrowserSetJavaScriptHandler(ZRBrowser* browser, ZRHandlerRef handler, ZRValueRef context);
bool ZRBrowserSetProgressHandler(ZRBrowser* browser, ZRHandlerRef handler, ZRValueRef context);

ZRBrowserNavigationRequest* ZRBrowserNavigationRequestRetain(ZRBrowserNavigationRequest* request);
void ZRBrowserNavigationRequestRelease(ZRBrowserNavigationRequest* request);
bool ZRBrowserNavigationRequestGetURL(ZRBrowserNavigationRequest* request, ZRStringRef* outURL);
bool ZRBrowserNavigationRequestGetNavigationType(ZRBrowserNavigationRequest* request, int32_t* outType);
bool ZRBrowserNavigationRequestIsFrame(ZRBrowserNavigationRequest* request, bool* outIsFrame);
bool ZRBrowserNavigationRequestContinue(ZRBrowserNavigationRequest* request);
bool ZRBrowserNavigationRequestCancel(ZRBrowserNavigationRequest* request);

}  // extern "C"
