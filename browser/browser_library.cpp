// The browser library: its C interface over the browser objects, the factory table, the handler
// objects that call module handlers back, and the library-wide state the host installs (wait
// functions, allocators, run-loop actions).
#include <cstdlib>
#include <cstring>
#include <new>

#include "browser/browser_object.h"
#include "browser/webkit_browser.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/c_types.h"
#include "foundation/handler.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// Default behind s_allocate. It reports failure through the return value and writes outBlock only
// on success, so a caller may read the block only after a true result.
bool DefaultAllocate(size_t size, void** outBlock)
{
    // malloc(0) may return null, which would look like a failure here. Asking for one byte instead
    // makes a zero-sized request yield a real block that can be freed.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        return false;
    *outBlock = block;
    return true;
}

bool DefaultReallocate(void* block, size_t size, void** outBlock)
{
    // realloc with size 0 may free the block and return null, so zero is raised to one byte. When
    // realloc fails the old block stays valid and still belongs to the caller, and outBlock is
    // left unwritten.
    void* moved = std::realloc(block, size == 0 ? 1 : size);
    if (moved == nullptr)
        return false;
    *outBlock = moved;
    return true;
}

void DefaultFree(void* block)
{
    std::free(block);
}

// One entry of the list driven by the run-loop callback, identified by function and context
// together. uses counts the adds not yet matched by a remove: two adds and one remove leave it at
// 1 and the action keeps running. removed marks an entry whose count reached zero during a pass
// and which still waits to be unlinked.
struct RunloopAction {
    ZRBrowserRunloopCallback function;
    void* context;
    uint32_t uses;
    bool removed;
    RunloopAction* next;
};

struct FactoryEntry {
    const char* name;
    // Another name the row answers to (null: none): modules written for the runtime the browser
    // library first wrapped ask for its factory by that runtime's name.
    const char* alias;
    // Null until the factory is first asked for, then kept and handed out again until the library
    // is finalized.
    ZRBrowserFactory* instance;
    bool (*create)(ZRBrowserFactory** outInstance);
};

// Order matters: a default lookup takes the first row whose factory can be made. The row with a
// null name ends the table, and the loops over it stop there, so new rows go before it.
FactoryEntry s_factories[] = {
    {"WebKit", "CEF", nullptr, ZRWebKitFactoryCreate},
    {nullptr, nullptr, nullptr, nullptr},
};

ZRBrowserWaitFunction s_wait = nullptr;
ZRBrowserBreakWaitFunction s_breakWait = nullptr;
ZRBrowserAllocateFunction s_allocate = DefaultAllocate;
ZRBrowserReallocateFunction s_reallocate = DefaultReallocate;
ZRBrowserFreeFunction s_free = DefaultFree;
// Head of a singly linked list. New actions go in at the front, so they run in the reverse order
// of their registration.
RunloopAction* s_actions = nullptr;
// Number of run-loop passes now on the stack. It exceeds 1 when an action itself brings the host's
// loop round, and while it is not zero entries may be marked but not freed.
uint32_t s_runloopDepth = 0;

// Takes one entry out of the list and frees it. It may run only while no pass is under way, since
// a pass could still hold a pointer to the entry.
void Unlink(RunloopAction* action)
{
    // Walks the links rather than the entries, so removing the head needs no special case: link
    // then points at s_actions itself.
    for (RunloopAction** link = &s_actions; *link != nullptr; link = &(*link)->next) {
        if (*link == action) {
            *link = action->next;
            s_free(action);
            return;
        }
    }
}

// Makes the row's factory on first use and returns the same one afterwards. The pointer is lent:
// no reference is added for the caller.
bool FactoryInstance(FactoryEntry& entry, ZRBrowserFactory** outFactory)
{
    if (entry.instance == nullptr && !entry.create(&entry.instance)) {
        // A failed create may have written something here. Clearing it keeps the row unmade, so
        // the next lookup tries again instead of handing out a bad pointer.
        entry.instance = nullptr;
        return false;
    }
    *outFactory = entry.instance;
    return true;
}

// Compares through a temporary string so that the folded option applies to both sides. A failure
// to build that string counts as no match.
bool NameIs(ZRStringRef name, const char* text)
{
    ZRStringRef other;
    if (!ZRStringCreateWithCString(text, &other))
        return false;
    bool equal = ZRStringIsEqualTo(name, other, kZRStringOptionFolded);
    ZRValueRelease(other);
    return equal;
}

// Common body of the four handler setters of the C interface. Handler is the wrapper class to
// build and setter the matching member function of ZRBrowser; as that function is virtual, the
// call reaches the browser's own override.
template <typename Handler, typename Setter>
bool SetHandler(ZRBrowser* browser, ZRHandlerRef handler, ZRValueRef context, Setter setter)
{
    if (browser == nullptr)
        return false;
    // A null handler clears the slot and counts as success; the context is ignored in that case.
    if (handler == nullptr) {
        (browser->*setter)(nullptr);
        return true;
    }
    Handler* object = new (std::nothrow) Handler(handler, context);
    if (object == nullptr)
        return false;
    (browser->*setter)(object);
    // The object starts with one reference, held here. ZRBrowserBase's setter adds a second, and
    // this release drops the first, leaving the browser as sole owner: 1, 2, 1.
    object->Release();
    return true;
}

// Swaps a counted pointer in a field, taking a reference on the new object and giving up the one
// on the old. Either may be null.
template <typename T>
void Replace(T*& field, T* handler)
{
    // The new object is retained before the old one is released. If both are the same object with
    // one reference, the count goes 1, 2, 1; the other order would reach zero and destroy it.
    if (handler != nullptr)
        handler->Retain();
    T* old = field;
    // The field is updated before the old handler is released, because that release may run a
    // destructor and release module values; by then the field no longer names the old object.
    field = handler;
    if (old != nullptr)
        old->Release();
}

// Wraps a raw pointer as a foreign value for a module handler. The browser or request behind it is
// not retained here, so a module that keeps the pointer beyond the call needs its own reference.
// Returns null on failure.
ZRValueRef PointerValue(void* pointer)
{
    ZRForeignValueRef value = nullptr;
    if (!ZRForeignValueCreate(ZRForeignPointerTypeInfo(), &pointer, &value))
        return nullptr;
    return value;
}

ZRValueRef NumberValue(int32_t number)
{
    ZRNumberRef value = nullptr;
    return ZRNumberCreateWithInteger(number, &value) ? value : nullptr;
}

}  // namespace

// Objects.

ZRBrowserNavigationRequest::ZRBrowserNavigationRequest(ZRStringRef url, bool isFrame, int32_t navigationType)
    : m_url(ZRRetain(url)),
      m_isFrame(isFrame),
      m_navigationType(navigationType)
{
}

ZRBrowserNavigationRequest::~ZRBrowserNavigationRequest()
{
    ZRValueRelease(m_url);
}

// Holds a reference on the handler and on the context for the object's whole life. A null context
// becomes kZRNull, so Invoke has a real value for its first argument.
ZRBrowserHandlerObject::ZRBrowserHandlerObject(ZRHandlerRef handler, ZRValueRef context)
    : m_handler(ZRRetain(handler)),
      m_context(ZRValueRetain(context != nullptr ? context : kZRNull))
{
}

ZRBrowserHandlerObject::~ZRBrowserHandlerObject()
{
    ZRValueRelease(m_handler);
    ZRValueRelease(m_context);
}

// Builds the full argument array, with the context in slot 0 and argument i in slot i + 1, and
// holds a reference on each value through the call. Null arguments are passed as kZRNull.
ZRValueRef ZRBrowserHandlerObject::Invoke(ZRValueRef* arguments, uint32_t count)
{
    // Room for the context and at most seven arguments, with no check on count. The largest
    // caller, OnEvent, passes six and so fills seven slots; a longer argument list needs a larger
    // array.
    ZRValueRef all[8];
    all[0] = ZRValueRetain(m_context);
    for (uint32_t i = 0; i < count; ++i)
        all[i + 1] = arguments[i] != nullptr ? ZRValueRetain(arguments[i]) : ZRValueRetain(kZRNull);
    ZRValueRef result = nullptr;
    if (!ZRHandlerInvoke(m_handler, all, count + 1, &result))
        result = nullptr;
    // The bound is inclusive because count + 1 values were stored, the context among them.
    for (uint32_t i = 0; i <= count; ++i)
        ZRValueRelease(all[i]);
    return result;
}

// Asks the module about a request. If either pointer cannot be wrapped the module is not called,
// and the answer is false, just as when the call fails.
bool ZRBrowserNavigationRequestHandler::OnNavigationRequest(ZRBrowser* browser, ZRBrowserNavigationRequest* request)
{
    ZRValueRef arguments[2] = {PointerValue(browser), PointerValue(request)};
    ZRValueRef result = nullptr;
    if (arguments[0] != nullptr && arguments[1] != nullptr)
        result = Invoke(arguments, 2);
    // Compares identity with the kZRTrue object, so another value, such as a nonzero number, does
    // not accept the request.
    bool accepted = result == kZRTrue;
    ZRValueRelease(result);
    ZRValueRelease(arguments[0]);
    ZRValueRelease(arguments[1]);
    return accepted;
}

void ZRBrowserEventHandler::OnEvent(ZRBrowser* browser, ZRBrowserNavigationEventType type,
                                    ZRBrowserNavigationState state, bool isFrame, ZRStringRef url, ZRStringRef error)
{
    // The order is the module handler's signature after the context. A failed main-page navigation
    // arrives as browser, 0, 2, false, url, error. Each element carries its own reference,
    // released in the loop below whether or not the call was made.
    ZRValueRef arguments[6] = {
        PointerValue(browser), NumberValue(type),
        NumberValue(state),    ZRValueRetain(isFrame ? kZRTrue : kZRFalse),
        ZRValueRetain(url),    ZRValueRetain(error != nullptr ? static_cast<ZRValueRef>(error) : kZRNull)};
    // Only the first three elements are newly created and can fail. Without them the event is
    // dropped. The handler's result has no meaning here and is released at once.
    if (arguments[0] != nullptr && arguments[1] != nullptr && arguments[2] != nullptr)
        ZRValueRelease(Invoke(arguments, 6));
    for (ZRValueRef argument : arguments)
        ZRValueRelease(argument);
}

void ZRBrowserJavaScriptHandler::OnJavaScriptCall(ZRBrowser* browser, ZRStringRef handlerName,
                                                  ZRProperListRef arguments)
{
    ZRValueRef values[3] = {PointerValue(browser), ZRValueRetain(handlerName), ZRValueRetain(arguments)};
    if (values[0] != nullptr)
        ZRValueRelease(Invoke(values, 3));
    for (ZRValueRef value : values)
        ZRValueRelease(value);
}

void ZRBrowserProgressHandler::OnProgress(ZRBrowser* browser, ZRStringRef url, int32_t progress)
{
    // Here the wrapped browser and the number are the newly created values, hence the check on
    // slots 0 and 2; a failure of either skips this progress report.
    ZRValueRef values[3] = {PointerValue(browser), ZRValueRetain(url), NumberValue(progress)};
    if (values[0] != nullptr && values[2] != nullptr)
        ZRValueRelease(Invoke(values, 3));
    for (ZRValueRef value : values)
        ZRValueRelease(value);
}

ZRBrowserBase::~ZRBrowserBase()
{
    // The cast is needed for the template to deduce T from both arguments; a bare nullptr would
    // not compile. Replacing with null simply drops the browser's reference.
    Replace(m_navigationRequestHandler, static_cast<ZRBrowserNavigationRequestHandler*>(nullptr));
    Replace(m_navigationHandler, static_cast<ZRBrowserEventHandler*>(nullptr));
    Replace(m_javaScriptHandler, static_cast<ZRBrowserJavaScriptHandler*>(nullptr));
    Replace(m_progressHandler, static_cast<ZRBrowserProgressHandler*>(nullptr));
}

void ZRBrowserBase::SetNavigationRequestHandler(ZRBrowserNavigationRequestHandler* handler)
{
    Replace(m_navigationRequestHandler, handler);
}

void ZRBrowserBase::SetNavigationHandler(ZRBrowserEventHandler* handler)
{
    Replace(m_navigationHandler, handler);
}

void ZRBrowserBase::SetJavaScriptHandler(ZRBrowserJavaScriptHandler* handler)
{
    Replace(m_javaScriptHandler, handler);
}

void ZRBrowserBase::SetProgressHandler(ZRBrowserProgressHandler* handler)
{
    Replace(m_progressHandler, handler);
}

// Returns true only if the module took the request over. False covers both no handler and a
// handler that declined, so the implementation must then settle the request itself.
bool ZRBrowserBase::OnNavigationRequest(ZRBrowserNavigationRequest* request)
{
    if (m_navigationRequestHandler == nullptr)
        return false;
    // The handler may clear itself from the browser while it runs.
    ZRBrowserNavigationRequestHandler* handler = m_navigationRequestHandler;
    // This reference keeps the handler object alive even if the module replaces it during the
    // call. The local copy is used for the release because the member may by then name another
    // handler or none.
    handler->Retain();
    bool accepted = handler->OnNavigationRequest(this, request);
    handler->Release();
    return accepted;
}

// Single path for the navigation and document-load notifications below. It holds the handler
// across the call for the same reason as OnNavigationRequest, and does nothing when none is set.
void ZRBrowserBase::Event(ZRBrowserNavigationEventType type, ZRBrowserNavigationState state, bool isFrame,
                          ZRStringRef url, ZRStringRef error)
{
    if (m_navigationHandler == nullptr)
        return;
    ZRBrowserEventHandler* handler = m_navigationHandler;
    handler->Retain();
    handler->OnEvent(this, type, state, isFrame, url, error);
    handler->Release();
}

// This and the notifications after it differ only in the type and state they fix; a document load
// that completes, for example, is reported as type 1, state 1. Only the two failure forms pass an
// error on.
void ZRBrowserBase::OnNavigationBegin(bool isFrame, ZRStringRef url)
{
    Event(kZRBrowserNavigationEventTypeNavigate, kZRBrowserNavigationStateBegin, isFrame, url, nullptr);
}

void ZRBrowserBase::OnNavigationComplete(bool isFrame, ZRStringRef url)
{
    Event(kZRBrowserNavigationEventTypeNavigate, kZRBrowserNavigationStateComplete, isFrame, url, nullptr);
}

void ZRBrowserBase::OnNavigationFailed(bool isFrame, ZRStringRef url, ZRStringRef error)
{
    Event(kZRBrowserNavigationEventTypeNavigate, kZRBrowserNavigationStateFailed, isFrame, url, error);
}

void ZRBrowserBase::OnDocumentLoadBegin(bool isFrame, ZRStringRef url)
{
    Event(kZRBrowserNavigationEventTypeDocumentLoad, kZRBrowserNavigationStateBegin, isFrame, url, nullptr);
}

void ZRBrowserBase::OnDocumentLoadComplete(bool isFrame, ZRStringRef url)
{
    Event(kZRBrowserNavigationEventTypeDocumentLoad, kZRBrowserNavigationStateComplete, isFrame, url, nullptr);
}

void ZRBrowserBase::OnDocumentLoadFailed(bool isFrame, ZRStringRef url, ZRStringRef error)
{
    Event(kZRBrowserNavigationEventTypeDocumentLoad, kZRBrowserNavigationStateFailed, isFrame, url, error);
}

void ZRBrowserBase::OnNavigationUnhandled(bool isFrame, ZRStringRef url)
{
    Event(kZRBrowserNavigationEventTypeNavigate, kZRBrowserNavigationStateUnhandled, isFrame, url, nullptr);
}

void ZRBrowserBase::OnJavaScriptCall(ZRStringRef handlerName, ZRProperListRef arguments)
{
    if (m_javaScriptHandler == nullptr)
        return;
    ZRBrowserJavaScriptHandler* handler = m_javaScriptHandler;
    handler->Retain();
    handler->OnJavaScriptCall(this, handlerName, arguments);
    handler->Release();
}

void ZRBrowserBase::OnProgress(ZRStringRef url, int32_t progress)
{
    if (m_progressHandler == nullptr)
        return;
    ZRBrowserProgressHandler* handler = m_progressHandler;
    handler->Retain();
    handler->OnProgress(this, url, progress);
    handler->Release();
}

// Services for implementations.

bool ZRBrowserLibraryWait()
{
    // With no wait function there is nothing to block on, so the result is true immediately. A
    // caller looping on this would spin; ZRBrowserLibraryHasWaitFunction tells the two cases
    // apart.
    return s_wait != nullptr ? s_wait() : true;
}

bool ZRBrowserLibraryHasWaitFunction()
{
    return s_wait != nullptr;
}

void ZRBrowserLibraryBreakWait()
{
    if (s_breakWait != nullptr)
        s_breakWait();
}

bool ZRBrowserLibraryAllocate(size_t size, void** outBlock)
{
    return s_allocate(size, outBlock);
}

void ZRBrowserLibraryFree(void* block)
{
    s_free(block);
}

// Registers an action or, when the same function and context are already listed, adds one to its
// count. Each successful add needs its own remove. False means that no memory was available and
// nothing was registered.
bool ZRBrowserLibraryAddRunloopAction(ZRBrowserRunloopCallback function, void* context)
{
    for (RunloopAction* action = s_actions; action != nullptr; action = action->next) {
        // Marked entries are passed over, so an action removed and added again within one pass
        // gets a fresh entry, while the old one is still freed at the end of the pass.
        if (!action->removed && action->function == function && action->context == context) {
            ++action->uses;
            return true;
        }
    }
    void* block;
    if (!s_allocate(sizeof(RunloopAction), &block))
        return false;
    auto* action = static_cast<RunloopAction*>(block);
    *action = {function, context, 1, false, s_actions};
    // Being put in front of the entries a running pass has yet to visit, an action added by
    // another action first runs in a later or nested pass.
    s_actions = action;
    return true;
}

// Undoes one add. The entry goes away only when its count reaches zero: at once outside a pass,
// otherwise by a mark that stops further calls. A pair that is not listed is ignored.
void ZRBrowserLibraryRemoveRunloopAction(ZRBrowserRunloopCallback function, void* context)
{
    for (RunloopAction* action = s_actions; action != nullptr; action = action->next) {
        if (action->removed || action->function != function || action->context != context)
            continue;
        if (--action->uses == 0) {
            if (s_runloopDepth == 0)
                Unlink(action);
            else
                action->removed = true;
        }
        return;
    }
}

extern "C" bool ZRBrowserLibraryRunloopIsActive()
{
    // A nonempty list is not enough: during a pass it may hold nothing but marked entries, which
    // no longer need the loop.
    for (RunloopAction* action = s_actions; action != nullptr; action = action->next)
        if (!action->removed)
            return true;
    return false;
}

// Runs each live action once, then frees the marked ones. Suppose an action at depth 1 causes a
// nested pass at depth 2 in which it is removed: the inner pass returns to depth 1 and frees
// nothing, and the outer one reaches 0 and sweeps the list.
extern "C" void ZRBrowserLibraryRunloopCallback(void*)
{
    // Marked entries are unlinked only by the outermost pass: an inner pass may meet an entry an
    // outer one is still calling, which must stay valid until the outer pass has moved on.
    ++s_runloopDepth;
    for (RunloopAction* action = s_actions; action != nullptr;) {
        RunloopAction* next = action->next;
        // Checked at the moment of the call, so an action removed by an earlier one in the same
        // pass is no longer called.
        if (!action->removed)
            action->function(action->context);
        action = next;
    }
    if (--s_runloopDepth == 0) {
        for (RunloopAction** link = &s_actions; *link != nullptr;) {
            RunloopAction* action = *link;
            if (action->removed) {
                *link = action->next;
                s_free(action);
            } else {
                // The link advances only past entries that stay. After a removal it already points
                // at the following entry, so neighbouring marked entries are both caught.
                link = &action->next;
            }
        }
    }
}

// The C interface.

extern "C" {

bool ZRBrowserLibraryInitialize()
{
    return true;
}

// Deletes the factories directly, whatever their reference count. Clearing each pointer lets a
// later lookup make the factory anew.
void ZRBrowserLibraryFinalize()
{
    for (FactoryEntry* entry = s_factories; entry->name != nullptr; ++entry) {
        if (entry->instance != nullptr) {
            delete entry->instance;
            entry->instance = nullptr;
        }
    }
}

void ZRBrowserLibrarySetWaitFunction(ZRBrowserWaitFunction wait)
{
    s_wait = wait;
}

void ZRBrowserLibrarySetBreakWaitFunction(ZRBrowserBreakWaitFunction breakWait)
{
    s_breakWait = breakWait;
}

// The context is null because the callback ignores its argument and works from the library's own
// action list.
bool ZRBrowserLibraryGetRunloopCallback(ZRBrowserRunloopCallback* outCallback, void** outContext)
{
    *outCallback = ZRBrowserLibraryRunloopCallback;
    *outContext = nullptr;
    return true;
}

// The installed functions apply from the next call on. Action entries come from s_allocate and go
// back through s_free, so the allocator and deallocator must match for blocks that are still held.
void ZRBrowserLibrarySetAllocator(ZRBrowserAllocateFunction allocate)
{
    s_allocate = allocate != nullptr ? allocate : DefaultAllocate;
}

void ZRBrowserLibrarySetDeallocator(ZRBrowserFreeFunction free)
{
    s_free = free != nullptr ? free : DefaultFree;
}

void ZRBrowserLibrarySetReallocator(ZRBrowserReallocateFunction reallocate)
{
    s_reallocate = reallocate != nullptr ? reallocate : DefaultReallocate;
}

// Without a specific name, the rows are tried in order until one can be made. With a name, the
// first row matching by name or alias decides, and a failure to make it is final; no other row is
// tried.
bool ZRBrowserFactoryGet(ZRStringRef name, ZRBrowserFactory** outFactory)
{
    if (name == nullptr || ZRStringIsEmpty(name) || NameIs(name, "default")) {
        for (FactoryEntry* entry = s_factories; entry->name != nullptr; ++entry)
            if (FactoryInstance(*entry, outFactory))
                return true;
        return false;
    }
    for (FactoryEntry* entry = s_factories; entry->name != nullptr; ++entry)
        if (NameIs(name, entry->name) || (entry->alias != nullptr && NameIs(name, entry->alias)))
            return FactoryInstance(*entry, outFactory);
    return false;
}

bool ZRBrowserFactoryCreateBrowser(ZRBrowserFactory* factory, void* display, void* parentView, ZRBrowser** outBrowser)
{
    return factory != nullptr && factory->CreateBrowser(display, parentView, outBrowser);
}

// Returns its argument, null included, so a caller can retain and store in one expression.
ZRBrowser* ZRBrowserRetain(ZRBrowser* browser)
{
    if (browser != nullptr)
        browser->Retain();
    return browser;
}

void ZRBrowserRelease(ZRBrowser* browser)
{
    if (browser != nullptr)
        browser->Release();
}

void* ZRBrowserGetNativeLayer(ZRBrowser* browser)
{
    return browser != nullptr ? browser->GetNativeLayer() : nullptr;
}

// Like the other forwarding calls here, it answers false for a null browser before anything is
// dereferenced, and the output is then left unwritten.
bool ZRBrowserGetRect(ZRBrowser* browser, ZRBrowserRect& outRect)
{
    return browser != nullptr && browser->GetRect(outRect);
}

bool ZRBrowserSetRect(ZRBrowser* browser, const ZRBrowserRect& rect)
{
    return browser != nullptr && browser->SetRect(rect);
}

bool ZRBrowserGetBoolProperty(ZRBrowser* browser, int32_t property, bool* outValue)
{
    return browser != nullptr && browser->GetBoolProperty(property, outValue);
}

bool ZRBrowserSetBoolProperty(ZRBrowser* browser, int32_t property, bool value)
{
    return browser != nullptr && browser->SetBoolProperty(property, value);
}

bool ZRBrowserGetStringProperty(ZRBrowser* browser, int32_t property, ZRStringRef* outValue)
{
    return browser != nullptr && browser->GetStringProperty(property, outValue);
}

bool ZRBrowserSetStringProperty(ZRBrowser* browser, int32_t property, ZRStringRef value)
{
    return browser != nullptr && value != nullptr && browser->SetStringProperty(property, value);
}

bool ZRBrowserGetIntegerProperty(ZRBrowser* browser, int32_t property, int32_t* outValue)
{
    return browser != nullptr && browser->GetIntegerProperty(property, outValue);
}

bool ZRBrowserSetIntegerProperty(ZRBrowser* browser, int32_t property, int32_t value)
{
    return browser != nullptr && browser->SetIntegerProperty(property, value);
}

bool ZRBrowserGoBack(ZRBrowser* browser)
{
    return browser != nullptr && browser->GoBack();
}

bool ZRBrowserGoForward(ZRBrowser* browser)
{
    return browser != nullptr && browser->GoForward();
}

bool ZRBrowserGoToURL(ZRBrowser* browser, ZRStringRef url)
{
    return browser != nullptr && url != nullptr && browser->GoToURL(url);
}

// The base URL is required as well as the text; null for either fails without reaching the
// browser.
bool ZRBrowserLoadHTMLText(ZRBrowser* browser, ZRStringRef htmlText, ZRStringRef baseURL)
{
    return browser != nullptr && htmlText != nullptr && baseURL != nullptr && browser->LoadHTMLText(htmlText, baseURL);
}

bool ZRBrowserStopLoading(ZRBrowser* browser)
{
    return browser != nullptr && browser->StopLoading();
}

bool ZRBrowserReload(ZRBrowser* browser)
{
    return browser != nullptr && browser->Reload();
}

bool ZRBrowserEvaluateJavaScript(ZRBrowser* browser, ZRStringRef script, ZRStringRef* outResult)
{
    return browser != nullptr && script != nullptr && browser->EvaluateJavaScript(script, outResult);
}

// The four setters differ only in the wrapper class they name and the slot they fill. Setting a
// handler replaces the previous one, and each module handler gets a wrapper of its own.
bool ZRBrowserSetNavigationRequestHandler(ZRBrowser* browser, ZRHandlerRef handler, ZRValueRef context)
{
    return SetHandler<ZRBrowserNavigationRequestHandler>(browser, handler, context,
                                                         &ZRBrowser::SetNavigationRequestHandler);
}

bool ZRBrowserSetNavigationHandler(ZRBrowser* browser, ZRHandlerRef handler, ZRValueRef context)
{
    return SetHandler<ZRBrowserEventHandler>(browser, handler, context, &ZRBrowser::SetNavigationHandler);
}

bool ZRBrowserSetJavaScriptHandler(ZRBrowser* browser, ZRHandlerRef handler, ZRValueRef context)
{
    return SetHandler<ZRBrowserJavaScriptHandler>(browser, handler, context, &ZRBrowser::SetJavaScriptHandler);
}

bool ZRBrowserSetProgressHandler(ZRBrowser* browser, ZRHandlerRef handler, ZRValueRef context)
{
    return SetHandler<ZRBrowserProgressHandler>(browser, handler, context, &ZRBrowser::SetProgressHandler);
}

ZRBrowserNavigationRequest* ZRBrowserNavigationRequestRetain(ZRBrowserNavigationRequest* request)
{
    if (request != nullptr)
        request->Retain();
    return request;
}

void ZRBrowserNavigationRequestRelease(ZRBrowserNavigationRequest* request)
{
    if (request != nullptr)
        request->Release();
}

bool ZRBrowserNavigationRequestGetURL(ZRBrowserNavigationRequest* request, ZRStringRef* outURL)
{
    return request != nullptr && ZRStringCopy(request->GetURL(), outURL);
}

bool ZRBrowserNavigationRequestGetNavigationType(ZRBrowserNavigationRequest* request, int32_t* outType)
{
    if (request == nullptr)
        return false;
    *outType = request->GetNavigationType();
    return true;
}

bool ZRBrowserNavigationRequestIsFrame(ZRBrowserNavigationRequest* request, bool* outIsFrame)
{
    if (request == nullptr)
        return false;
    *outIsFrame = request->IsFrame();
    return true;
}

// True means only that the decision was passed to the request. Continue returns nothing, so how
// the navigation goes on is learned from the later events. Cancel below works the same way.
bool ZRBrowserNavigationRequestContinue(ZRBrowserNavigationRequest* request)
{
    if (request == nullptr)
        return false;
    request->Continue();
    return true;
}

bool ZRBrowserNavigationRequestCancel(ZRBrowserNavigationRequest* request)
{
    if (request == nullptr)
        return false;
    request->Cancel();
    return true;
}

}  // extern "C"
