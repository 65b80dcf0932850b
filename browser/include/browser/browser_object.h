// The browser library's objects, for the implementations behind the C interface: counted objects,
// factories, the common browser that turns its runtime's events into module handler calls, the
// navigation requests that wait for a module's decision, and the library's services.
#pragma once
#include <cstdint>

#include "browser/browser.h"

class ZRBrowserRefCounted {
public:
    ZRBrowserRefCounted() = default;
    ZRBrowserRefCounted(const ZRBrowserRefCounted&) = delete;
    ZRBrowserRefCounted& operator=(const ZRBrowserRefCounted&) = delete;
    virtual ~ZRBrowserRefCounted() = default;
    virtual void Destroy() { delete this; }

    void Retain() { ++m_references; }
    void Release()
    {
        if (m_references-- <= 1)
            Destroy();
    }
    uint32_t GetReferenceCount() const { return m_references; }

private:
    uint32_t m_references = 1;
};

class ZRBrowserFactory : public ZRBrowserRefCounted {
public:
    virtual bool CreateBrowser(void* display, void* parentView, ZRBrowser** outBrowser) = 0;
};

class ZRBrowserNavigationRequest : public ZRBrowserRefCounted {
public:
    // Takes its own copy of the URL.
    ZRBrowserNavigationRequest(ZRStringRef url, bool isFrame, int32_t navigationType);
    ~ZRBrowserNavigationRequest() override;
    ZRStringRef GetURL() const { return m_url; }
    bool IsFrame() const { return m_isFrame; }
    int32_t GetNavigationType() const { return m_navigationType; }
    virtual void Continue() = 0;
    virtual void Cancel() = 0;

private:
    ZRStringRef m_url;
    bool m_isFrame;
    int32_t m_navigationType;
};

// A module handler with its context; the handler objects below call it.
class ZRBrowserHandlerObject : public ZRBrowserRefCounted {
public:
    ZRBrowserHandlerObject(ZRHandlerRef handler, ZRValueRef context);
    ~ZRBrowserHandlerObject() override;

protected:
    // Calls the handler with the context first and then the arguments (borrowed); the result is
    // the caller's, null when the call failed.
    ZRValueRef Invoke(ZRValueRef* arguments, uint32_t count);

private:
    ZRHandlerRef m_handler;
    ZRValueRef m_context;
};

class ZRBrowserNavigationRequestHandler : public ZRBrowserHandlerObject {
public:
    using ZRBrowserHandlerObject::ZRBrowserHandlerObject;
    // True when the module took the request over (its handler answered the boolean true).
    bool OnNavigationRequest(ZRBrowser* browser, ZRBrowserNavigationRequest* request);
};

class ZRBrowserEventHandler : public ZRBrowserHandlerObject {
public:
    using ZRBrowserHandlerObject::ZRBrowserHandlerObject;
    // One call for every navigation and document-load event; the error is null but for failures.
    void OnEvent(ZRBrowser* browser, ZRBrowserNavigationEventType type, ZRBrowserNavigationState state, bool isFrame,
                 ZRStringRef url, ZRStringRef error);
};

class ZRBrowserJavaScriptHandler : public ZRBrowserHandlerObject {
public:
    using ZRBrowserHandlerObject::ZRBrowserHandlerObject;
    void OnJavaScriptCall(ZRBrowser* browser, ZRStringRef handlerName, ZRProperListRef arguments);
};

class ZRBrowserProgressHandler : public ZRBrowserHandlerObject {
public:
    using ZRBrowserHandlerObject::ZRBrowserHandlerObject;
    void OnProgress(ZRBrowser* browser, ZRStringRef url, int32_t progress);
};

class ZRBrowser : public ZRBrowserRefCounted {
public:
    virtual void SetNavigationRequestHandler(ZRBrowserNavigationRequestHandler* handler) = 0;
    virtual void SetNavigationHandler(ZRBrowserEventHandler* handler) = 0;
    virtual void SetJavaScriptHandler(ZRBrowserJavaScriptHandler* handler) = 0;
    virtual void SetProgressHandler(ZRBrowserProgressHandler* handler) = 0;

    virtual void* GetNativeLayer() = 0;
    virtual bool GetRect(ZRBrowserRect& outRect) = 0;
    virtual bool SetRect(const ZRBrowserRect& rect) = 0;
    virtual bool GetBoolProperty(int32_t property, bool* outValue) = 0;
    virtual bool SetBoolProperty(int32_t property, bool value) = 0;
    virtual bool GetStringProperty(int32_t property, ZRStringRef* outValue) = 0;
    virtual bool SetStringProperty(int32_t property, ZRStringRef value) = 0;
    virtual bool GetIntegerProperty(int32_t property, int32_t* outValue) = 0;
    virtual bool SetIntegerProperty(int32_t property, int32_t value) = 0;
    virtual bool GoBack() = 0;
    virtual bool GoForward() = 0;
    virtual bool GoToURL(ZRStringRef url) = 0;
    virtual bool LoadHTMLText(ZRStringRef htmlText, ZRStringRef baseURL) = 0;
    virtual bool StopLoading() = 0;
    virtual bool Reload() = 0;
    virtual bool EvaluateJavaScript(ZRStringRef script, ZRStringRef* outResult) = 0;

    virtual bool OnNavigationRequest(ZRBrowserNavigationRequest* request) = 0;
    virtual void OnNavigationBegin(bool isFrame, ZRStringRef url) = 0;
    virtual void OnNavigationComplete(bool isFrame, ZRStringRef url) = 0;
    virtual void OnNavigationFailed(bool isFrame, ZRStringRef url, ZRStringRef error) = 0;
    virtual void OnDocumentLoadBegin(bool isFrame, ZRStringRef url) = 0;
    virtual void OnDocumentLoadComplete(bool isFrame, ZRStringRef url) = 0;
    virtual void OnDocumentLoadFailed(bool isFrame, ZRStringRef url, ZRStringRef error) = 0;
    virtual void OnNavigationUnhandled(bool isFrame, ZRStringRef url) = 0;
    virtual void OnJavaScriptCall(ZRStringRef handlerName, ZRProperListRef arguments) = 0;
    virtual void OnProgress(ZRStringRef url, int32_t progress) = 0;
};

// What every browser has: its four handlers, and the events that reach them.
class ZRBrowserBase : public ZRBrowser {
public:
    ~ZRBrowserBase() override;

    void SetNavigationRequestHandler(ZRBrowserNavigationRequestHandler* handler) override;
    void SetNavigationHandler(ZRBrowserEventHandler* handler) override;
    void SetJavaScriptHandler(ZRBrowserJavaScriptHandler* handler) override;
    void SetProgressHandler(ZRBrowserProgressHandler* handler) override;

    bool OnNavigationRequest(ZRBrowserNavigationRequest* request) override;
    void OnNavigationBegin(bool isFrame, ZRStringRef url) override;
    void OnNavigationComplete(bool isFrame, ZRStringRef url) override;
    void OnNavigationFailed(bool isFrame, ZRStringRef url, ZRStringRef error) override;
    void OnDocumentLoadBegin(bool isFrame, ZRStringRef url) override;
    void OnDocumentLoadComplete(bool isFrame, ZRStringRef url) override;
    void OnDocumentLoadFailed(bool isFrame, ZRStringRef url, ZRStringRef error) override;
    void OnNavigationUnhandled(bool isFrame, ZRStringRef url) override;
    void OnJavaScriptCall(ZRStringRef handlerName, ZRProperListRef arguments) override;
    void OnProgress(ZRStringRef url, int32_t progress) override;

    ZRBrowserNavigationRequestHandler* GetNavigationRequestHandler() const { return m_navigationRequestHandler; }
    ZRBrowserEventHandler* GetNavigationHandler() const { return m_navigationHandler; }
    ZRBrowserJavaScriptHandler* GetJavaScriptHandler() const { return m_javaScriptHandler; }
    ZRBrowserProgressHandler* GetProgressHandler() const { return m_progressHandler; }

private:
    void Event(ZRBrowserNavigationEventType type, ZRBrowserNavigationState state, bool isFrame, ZRStringRef url,
               ZRStringRef error);

    ZRBrowserNavigationRequestHandler* m_navigationRequestHandler = nullptr;
    ZRBrowserEventHandler* m_navigationHandler = nullptr;
    ZRBrowserJavaScriptHandler* m_javaScriptHandler = nullptr;
    ZRBrowserProgressHandler* m_progressHandler = nullptr;
};

// Services for implementations.
// Calls the host's wait function; true at once without one.
bool ZRBrowserLibraryWait();
bool ZRBrowserLibraryHasWaitFunction();
void ZRBrowserLibraryBreakWait();
bool ZRBrowserLibraryAllocate(size_t size, void** outBlock);
void ZRBrowserLibraryFree(void* block);
// Actions the host's run loop drives through the library's run-loop callback; counted by
// (function, context).
bool ZRBrowserLibraryAddRunloopAction(ZRBrowserRunloopCallback function, void* context);
void ZRBrowserLibraryRemoveRunloopAction(ZRBrowserRunloopCallback function, void* context);
// True while any run-loop action is registered: a runtime needs the host's loop to come round often.
extern "C" bool ZRBrowserLibraryRunloopIsActive();
extern "C" void ZRBrowserLibraryRunloopCallback(void* context);
