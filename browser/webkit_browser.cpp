// The browser over the web runtime: a web view in a window of its own placed in the parent view,
// the runtime's load, policy and script-message signals turned into the browser's events, and
// scripts run in the page with their answers awaited in the host's wait. The runtime's signals
// arrive on the engine thread, from its main context, which the host's run loop iterates.
#include "browser/webkit_browser.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/sign_in_dialog.h"
#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "webkit_runtime.h"

// Connects a module's browser calls to a GTK web view and carries the view's signals back as
// browser events. A factory starts the runtime, keeps one web context for its browsers and pumps
// the main context. Loads started through a browser mark themselves before calling the runtime;
// the policy, start, failure and finish signals then read those marks to decide whether to consult
// the module and which events to send. Script results and page source arrive by callback, so the
// asking method waits in a nested loop during which other signals, and the module's own handlers,
// may run.
const char* const kZRWebKitPlaceholderURL = "http://browser.invalid/";

namespace {

// LoadHTMLText loads this in place of an empty text, so the page still has a body for the
// scrollbar scripts to work on.
constexpr const char* kEmptyDocument = "<html><head></head><body></body></html>";
// Page values nest at most this deep in a handler call's arguments; a cyclic object would
// otherwise never end.
constexpr int kMaxValueDepth = 32;

// Used twice over: for the load a browser method has asked for, and for the load that has started.
// HTML text is kept apart because its loads send no navigation, document or progress events.
enum LoadKind { kLoadKindNone, kLoadKindURL, kLoadKindHTMLText };

// A failed conversion gives the empty text and clears the engine error, so callers cannot tell it
// from a text that was empty. The converted buffer belongs to this function, which frees it once
// copied.
std::string Utf8(ZRStringRef string)
{
    char* bytes = nullptr;
    size_t count = 0;
    if (!ZRStringConvertToUTF8(string, &bytes, &count)) {
        ZRErrorReset();
        return {};
    }
    std::string text(bytes, count);
    ZRMemoryDeallocate(bytes);
    return text;
}

// Returns a reference the caller must release. Null input counts as empty text and gives the empty
// string; a null result means the string could not be made, with the engine error already cleared.
ZRStringRef StringOf(const char* text)
{
    ZRStringRef string = nullptr;
    if (text == nullptr)
        return ZRRetain(kZREmptyString);
    if (!ZRStringCreateWithBytes(text, std::char_traits<char>::length(text), kZRStringEncodingUTF8, false, &string)) {
        ZRErrorReset();
        return nullptr;
    }
    return string;
}

// A JavaScript string literal of the text.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    // Read as unsigned, so the bytes of a multi-byte UTF-8 character, all 0x80 or above, are
    // copied as they are. As signed values they would be negative and fall into the escape for
    // control characters.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += char(c);
        } else if (c < 0x20 || c == '<') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            quoted += escape;
        } else {
            quoted += char(c);
        }
    }
    return quoted + "\"";
}

// An answer of the page that the engine thread waits for.
struct Reply {
    // The callback sets this last, once the other fields hold the answer; while it is false they
    // mean nothing.
    bool done = false;
    bool success = false;
    // Says which field carries a successful answer: integer when true, text when false.
    bool isInteger = false;
    std::string text;
    int32_t integer = 0;
};

// The wait for a reply: the host's wait (which comes round through the runtime's main context)
// until the reply is done or the time-out passes; a timer of the runtime's wakes the host.
struct ReplyWait {
    bool timedOut = false;
    // Returning FALSE makes the main loop drop the timer, which is why AwaitReply must not remove
    // it again after it has fired.
    static gboolean TimedOut(gpointer data)
    {
        static_cast<ReplyWait*>(data)->timedOut = true;
        ZRBrowserLibraryBreakWait();
        return FALSE;
    }
};

// Runs a nested loop, so signals, timers and module handlers can run before it returns, and one of
// them may release the browser. It therefore works on the reply alone, and its callers touch no
// member afterwards.
void AwaitReply(const std::shared_ptr<Reply>& reply)
{
    ReplyWait wait;
    // The constant counts seconds and the timer takes milliseconds, so a value of 2 would become
    // 2000. The timer is given the address of a local, which must not outlive this call.
    guint timer = ZRwebkit.g_timeout_add(guint(kZRBrowserScriptReplyTimeout * 1000), ReplyWait::TimedOut, &wait);
    // The wait may return for events that have nothing to do with this reply, so both conditions
    // are looked at again each time round.
    while (!reply->done && !wait.timedOut) {
        if (ZRBrowserLibraryHasWaitFunction()) {
            // A wait that reports false ends the loop early. The reply is then still not done, and
            // ReplyText turns that into a failure.
            if (!ZRBrowserLibraryWait())
                break;
        } else {
            // Without a host wait the default main context is iterated directly. TRUE lets it
            // block until something is ready, and the timer sees to it that something will be.
            ZRwebkit.g_main_context_iteration(nullptr, TRUE);
        }
    }
    // An early answer leaves the timer pending with a pointer to this stack frame, so it has to go
    // before the return.
    if (!wait.timedOut)
        ZRwebkit.g_source_remove(timer);
}

// Declared ahead because ScriptMessageTarget points to a browser and the browser in turn owns such
// targets.
class ZRWebKitBrowser;

// A navigation the page asked for, waiting for the module's decision. Undecided when it goes, it is
// refused: a page's navigation proceeds only when someone let it.
class ZRWebKitNavigationRequest : public ZRBrowserNavigationRequest {
public:
    // Takes its own reference to the decision, so the answer can be given after the policy signal
    // has returned.
    ZRWebKitNavigationRequest(ZRStringRef url, int32_t type, WebKitPolicyDecision* decision)
        : ZRBrowserNavigationRequest(url, false, type),
          m_decision(decision)
    {
        // Parenthesised: the toolkit's headers make the name a macro.
        (ZRwebkit.g_object_ref)(decision);
    }
    ~ZRWebKitNavigationRequest() override { Cancel(); }
    void Continue() override { Decide(true); }
    void Cancel() override { Decide(false); }

private:
    // The first answer counts and later ones do nothing. After Continue, for instance, the
    // destructor's Cancel finds no decision left and cannot refuse what was let through.
    void Decide(bool use)
    {
        if (m_decision == nullptr)
            return;
        if (use)
            ZRwebkit.webkit_policy_decision_use(m_decision);
        else
            ZRwebkit.webkit_policy_decision_ignore(m_decision);
        ZRwebkit.g_object_unref(m_decision);
        m_decision = nullptr;
    }

    // An owned reference until the request is answered, null from then on.
    WebKitPolicyDecision* m_decision;
};

// The data pointer of one script-message connection. Each target is allocated by itself, so its
// address stays put while the list grows and also serves as the key for disconnecting just that
// handler. The browser pointer holds no reference.
struct ScriptMessageTarget {
    ZRWebKitBrowser* browser;
    std::string name;
};

// Made in two steps: the constructor leaves everything empty and Create builds the view. The
// signals carry a plain pointer to the browser without a reference, so Close must disconnect them
// before the object goes, and handlers that call into the module retain the browser around the
// call.
class ZRWebKitBrowser : public ZRBrowserBase {
public:
    ZRWebKitBrowser() = default;
    ~ZRWebKitBrowser() override { Close(); }

    // On false the browser may be half built. The caller releases it, and Close takes down
    // whatever had been made.
    bool Create(WebKitWebContext* context, void* parentView);

    void* GetNativeLayer() override;
    // Gives the last rectangle that SetRect accepted, without asking the window. The output is
    // filled in even when the result is false.
    bool GetRect(ZRBrowserRect& outRect) override
    {
        outRect = m_rect;
        return m_window != nullptr;
    }
    bool SetRect(const ZRBrowserRect& rect) override;
    bool GetBoolProperty(int32_t property, bool* outValue) override;
    bool SetBoolProperty(int32_t property, bool value) override;
    bool GetStringProperty(int32_t property, ZRStringRef* outValue) override;
    bool SetStringProperty(int32_t property, ZRStringRef value) override;
    // No integer property is kept here: both calls report success, and the getter leaves the
    // caller's value as it was.
    bool GetIntegerProperty(int32_t, int32_t*) override { return true; }
    bool SetIntegerProperty(int32_t, int32_t) override { return true; }
    bool GoBack() override;
    bool GoForward() override;
    bool GoToURL(ZRStringRef url) override;
    bool LoadHTMLText(ZRStringRef htmlText, ZRStringRef baseURL) override;
    bool StopLoading() override;
    bool Reload() override;
    bool EvaluateJavaScript(ZRStringRef script, ZRStringRef* outResult) override;

private:
    void Close();
    // Waits for the script's answer and never returns null. With no view, after a time-out or
    // after a broken-off wait the reply comes back not done.
    std::shared_ptr<Reply> RunScript(const std::string& script);
    static bool ReplyText(const Reply& reply, ZRStringRef* outText);
    bool GetScrollbar(const char* property);
    void SetScrollbar(const char* property, bool enabled);
    bool GetHTMLText(ZRStringRef* outText);
    bool SetJavaScriptHandlers(ZRStringRef text);
    std::string HandlerScript() const;
    void DisconnectScriptMessages();

    // Signals of the runtime.
    static void LoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static gboolean LoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer data);
    static gboolean DecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data);
    static GtkWidget* CreatePopup(WebKitWebView* view, WebKitNavigationAction* action, gpointer data);
    static gboolean ContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event, WebKitHitTestResult* hit,
                                gpointer data);
    static gboolean Authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer data);
    // The sign-in prompt over the parent window; true when the user signed in.
    bool AskForCredentials(WebKitAuthenticationRequest* request, std::string* userName, std::string* password);
    static void ProgressChanged(GObject* object, GParamSpec* spec, gpointer data);
    static void ScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data);

    // The window that contains the view. Destroying it takes the view along, so Close releases the
    // view by itself only when there is no window yet.
    GtkWidget* m_window = nullptr;
    // The engine's view the browser sits in, which owns its dialogs.
    unsigned long m_parentWindow = 0;
    WebKitWebView* m_view = nullptr;
    // The browser's own reference, released in Close after the script-message handlers have been
    // taken off.
    WebKitUserContentManager* m_manager = nullptr;
    // Starts as the same one-by-one rectangle at the origin that Create gives the window.
    ZRBrowserRect m_rect = {0, 0, 1, 1};
    // The text last set by the module; empty means that the runtime uses its own.
    std::string m_userAgent;
    // The handler names exactly as the module set them, one to a line, for the getter to give
    // back. Null until they are first set.
    ZRStringRef m_handlerText = nullptr;
    // Holds the names that the runtime accepted, which can be fewer than those in m_handlerText.
    std::vector<std::unique_ptr<ScriptMessageTarget>> m_scriptMessages;
    bool m_enableContextMenu = true;
    bool m_allowNewWindows = false;
    // Loads this browser was asked for (a URL, HTML text, back, forward, reload), which the module
    // decided itself: the next navigation the runtime asks about is theirs.
    LoadKind m_requestedLoad = kLoadKindNone;
    // Set until the runtime asks about that navigation (or it starts): a flag never left standing,
    // so a page's own navigation cannot pass as the module's.
    bool m_ownNavigation = false;
    // The kind of the load that started last. While it is HTML text, the URL property reads as
    // empty, the page does not count as secure and no load events are sent.
    LoadKind m_currentKind = kLoadKindNone;
    // Set by LoadFailed, along with the URL and text below, and used up by the finish signal,
    // which sends the failure events.
    bool m_failed = false;
    // Set when a load was cancelled, refused by policy or had an unknown protocol. It keeps the
    // finish signal from reporting completion, and the next start clears it.
    bool m_unhandled = false;
    std::string m_failedURL;
    std::string m_failedText;
};

bool ZRWebKitBrowser::Create(WebKitWebContext* context, void* parentView)
{
    // The manager is passed in as the view is constructed, because a web view takes its content
    // manager and its context at that point and not later.
    m_manager = ZRwebkit.webkit_user_content_manager_new();
    m_view = reinterpret_cast<WebKitWebView*>(ZRwebkit.g_object_new(
        ZRwebkit.webkit_web_view_get_type(), "web-context", context, "user-content-manager", m_manager, nullptr));
    if (m_view == nullptr)
        return false;
    WebKitSettings* settings = ZRwebkit.webkit_web_view_get_settings(m_view);
    // Pages are not trusted: a file page reads no other files, and no page opens windows itself.
    ZRwebkit.webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    ZRwebkit.webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    ZRwebkit.webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

    // A popup window is left alone by the window manager, which would otherwise decorate and place
    // it before it is moved into the parent.
    m_window = ZRwebkit.gtk_window_new(GTK_WINDOW_POPUP);
    ZRwebkit.gtk_container_add(reinterpret_cast<GtkContainer*>(m_window), reinterpret_cast<GtkWidget*>(m_view));
    ZRwebkit.gtk_window_move(reinterpret_cast<GtkWindow*>(m_window), 0, 0);
    ZRwebkit.gtk_window_resize(reinterpret_cast<GtkWindow*>(m_window), 1, 1);
    // Realizing creates the underlying X window without showing it; the reparenting below needs
    // that window to exist.
    ZRwebkit.gtk_widget_realize(m_window);
    // The parent view is an X window id carried in a pointer, not an address to follow.
    m_parentWindow = Window(reinterpret_cast<uintptr_t>(parentView));
    GdkWindow* parent =
        ZRwebkit.gdk_x11_window_foreign_new_for_display(ZRwebkit.gdk_display_get_default(), m_parentWindow);
    // No GDK window can be had for an id that names no existing X window. Nothing is connected
    // yet, so Close has just the widgets and the manager to undo.
    if (parent == nullptr)
        return false;
    ZRwebkit.gdk_window_reparent(ZRwebkit.gtk_widget_get_window(m_window), parent, 0, 0);
    // Gives back the reference that the lookup returned; the X window itself belongs to the host.
    ZRwebkit.g_object_unref(parent);
    // Shown after the reparenting, so the window does not first appear on the desktop by itself.
    ZRwebkit.gtk_widget_show_all(m_window);

    // Every connection passes this browser as its data, which lets Close remove them all with one
    // match on that pointer.
    ZRwebkit.g_signal_connect_data(m_view, "load-changed", G_CALLBACK(LoadChanged), this, nullptr, GConnectFlags(0));
    ZRwebkit.g_signal_connect_data(m_view, "load-failed", G_CALLBACK(LoadFailed), this, nullptr, GConnectFlags(0));
    ZRwebkit.g_signal_connect_data(m_view, "decide-policy", G_CALLBACK(DecidePolicy), this, nullptr, GConnectFlags(0));
    ZRwebkit.g_signal_connect_data(m_view, "create", G_CALLBACK(CreatePopup), this, nullptr, GConnectFlags(0));
    ZRwebkit.g_signal_connect_data(m_view, "context-menu", G_CALLBACK(ContextMenu), this, nullptr, GConnectFlags(0));
    ZRwebkit.g_signal_connect_data(m_view, "authenticate", G_CALLBACK(Authenticate), this, nullptr, GConnectFlags(0));
    ZRwebkit.g_signal_connect_data(m_view, "notify::estimated-load-progress", G_CALLBACK(ProgressChanged), this,
                                   nullptr, GConnectFlags(0));
    return true;
}

// Undoes Create from whatever point it reached, and clears the pointers so that the methods which
// check them fail or do nothing afterwards.
void ZRWebKitBrowser::Close()
{
    if (m_view != nullptr) {
        // Comes before the stop, which can itself raise load signals; by then none may reach a
        // browser that is being destroyed.
        ZRwebkit.g_signal_handlers_disconnect_matched(m_view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        ZRwebkit.webkit_web_view_stop_loading(m_view);
    }
    if (m_manager != nullptr) {
        // Needs the manager alive, so it runs before the reference to it is dropped.
        DisconnectScriptMessages();
        ZRwebkit.g_object_unref(m_manager);
        m_manager = nullptr;
    }
    if (m_window != nullptr)
        ZRwebkit.gtk_widget_destroy(m_window);
    else if (m_view != nullptr)
        ZRwebkit.g_object_unref(m_view);
    m_window = nullptr;
    m_view = nullptr;
    ZRValueRelease(m_handlerText);
    m_handlerText = nullptr;
}

void ZRWebKitBrowser::DisconnectScriptMessages()
{
    // The manager's connections hold raw pointers to the targets. Each one is disconnected and its
    // name unregistered before the clear below frees them. The manager must not be null here.
    for (const auto& target : m_scriptMessages) {
        ZRwebkit.g_signal_handlers_disconnect_matched(m_manager, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                      target.get());
        ZRwebkit.webkit_user_content_manager_unregister_script_message_handler(m_manager, target->name.c_str());
    }
    m_scriptMessages.clear();
}

// Gives the X window id in the form of a pointer, or null when there is no window or it has no X
// window yet.
void* ZRWebKitBrowser::GetNativeLayer()
{
    GdkWindow* window = m_window != nullptr ? ZRwebkit.gtk_widget_get_window(m_window) : nullptr;
    return window != nullptr ? reinterpret_cast<void*>(uintptr_t(ZRwebkit.gdk_x11_window_get_xid(window))) : nullptr;
}

bool ZRWebKitBrowser::SetRect(const ZRBrowserRect& rect)
{
    if (m_window == nullptr)
        return false;
    // Widened before subtracting: a right edge of 2147483647 with a left edge of -1 is 2147483648
    // wide, which a 32-bit int cannot hold.
    int64_t width = int64_t(rect.right) - rect.left;
    int64_t height = int64_t(rect.bottom) - rect.top;
    // An empty, inverted or too large rectangle is refused before anything changes, so window and
    // m_rect keep the last accepted one. Left 10, right 110, top 20 and bottom 70 pass as 100 by
    // 50.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return false;
    ZRwebkit.gtk_window_move(reinterpret_cast<GtkWindow*>(m_window), rect.left, rect.top);
    ZRwebkit.gtk_window_resize(reinterpret_cast<GtkWindow*>(m_window), int(width), int(height));
    m_rect = rect;
    return true;
}

// An unknown property reports success and leaves the output alone. The two scrollbar properties
// run a script in the page, so reading them can block up to the reply time-out and let other
// events in.
bool ZRWebKitBrowser::GetBoolProperty(int32_t property, bool* outValue)
{
    switch (property) {
    case kZRBrowserPropertyVerticalScrollbarEnabled:
        *outValue = GetScrollbar("document.body.style.overflowY");
        break;
    case kZRBrowserPropertyHorizontalScrollbarEnabled:
        *outValue = GetScrollbar("document.body.style.overflowX");
        break;
    case kZRBrowserPropertyAllowNewWindows:
        *outValue = m_allowNewWindows;
        break;
    case kZRBrowserPropertyEnableContextMenu:
        *outValue = m_enableContextMenu;
        break;
    case kZRBrowserPropertyAllowUserInteraction:
        *outValue = m_view != nullptr && ZRwebkit.gtk_widget_get_sensitive(reinterpret_cast<GtkWidget*>(m_view));
        break;
    // Secure takes a page loaded from a URL, a TLS connection and a certificate without a single
    // error flag. HTML text is left out because it did not come over a connection, whatever its
    // base URL says.
    case kZRBrowserPropertyIsSecure: {
        GTlsCertificate* certificate = nullptr;
        GTlsCertificateFlags errors = GTlsCertificateFlags(0);
        *outValue = m_view != nullptr && m_currentKind != kLoadKindHTMLText &&
                    ZRwebkit.webkit_web_view_get_tls_info(m_view, &certificate, &errors) && errors == 0;
        break;
    }
    case kZRBrowserPropertyCanGoBack:
        *outValue = m_view != nullptr && ZRwebkit.webkit_web_view_can_go_back(m_view);
        break;
    case kZRBrowserPropertyCanGoForward:
        *outValue = m_view != nullptr && ZRwebkit.webkit_web_view_can_go_forward(m_view);
        break;
    default:
        break;
    }
    return true;
}

// Unknown properties are ignored and still report success, and so does a scrollbar script that
// fails in the page.
bool ZRWebKitBrowser::SetBoolProperty(int32_t property, bool value)
{
    switch (property) {
    case kZRBrowserPropertyVerticalScrollbarEnabled:
        SetScrollbar("document.body.style.overflowY", value);
        break;
    case kZRBrowserPropertyHorizontalScrollbarEnabled:
        SetScrollbar("document.body.style.overflowX", value);
        break;
    case kZRBrowserPropertyAllowNewWindows:
        m_allowNewWindows = value;
        break;
    case kZRBrowserPropertyEnableContextMenu:
        m_enableContextMenu = value;
        break;
    // Works through the widget's sensitivity: an insensitive view still draws but takes no mouse
    // or keyboard input. The getter reads the same state back.
    case kZRBrowserPropertyAllowUserInteraction:
        if (m_view != nullptr)
            ZRwebkit.gtk_widget_set_sensitive(reinterpret_cast<GtkWidget*>(m_view), value);
        break;
    default:
        break;
    }
    return true;
}

// A string given out is a reference the caller must release. An unknown property reports success
// without setting the output.
bool ZRWebKitBrowser::GetStringProperty(int32_t property, ZRStringRef* outValue)
{
    switch (property) {
    // HTML text reads as an empty URL, which keeps the placeholder base URL from showing up as the
    // page's address.
    case kZRBrowserPropertyUrl: {
        const char* uri = m_view != nullptr && m_currentKind != kLoadKindHTMLText
                              ? ZRwebkit.webkit_web_view_get_uri(m_view)
                              : nullptr;
        return (*outValue = StringOf(uri)) != nullptr;
    }
    case kZRBrowserPropertyHtmlText:
        return GetHTMLText(outValue);
    case kZRBrowserPropertyUserAgent:
        return (*outValue = StringOf(m_userAgent.c_str())) != nullptr;
    case kZRBrowserPropertyJavaScriptHandlers:
        *outValue = ZRRetain(m_handlerText != nullptr ? m_handlerText : kZREmptyString);
        return true;
    default:
        return true;
    }
}

bool ZRWebKitBrowser::SetStringProperty(int32_t property, ZRStringRef value)
{
    switch (property) {
    // The placeholder base is made for this one load and released whether or not the load was
    // started.
    case kZRBrowserPropertyHtmlText: {
        ZRStringRef base = StringOf(kZRWebKitPlaceholderURL);
        bool loaded = base != nullptr && LoadHTMLText(value, base);
        ZRValueRelease(base);
        return loaded;
    }
    case kZRBrowserPropertyUserAgent:
        if (m_view == nullptr)
            return false;
        m_userAgent = Utf8(value);
        // The empty text puts the runtime's own back.
        ZRwebkit.webkit_settings_set_user_agent(ZRwebkit.webkit_web_view_get_settings(m_view),
                                                m_userAgent.empty() ? nullptr : m_userAgent.c_str());
        return true;
    case kZRBrowserPropertyJavaScriptHandlers:
        return SetJavaScriptHandlers(value);
    default:
        return true;
    }
}

// The marks are set only when there is a page to go back to. Otherwise no navigation would follow,
// m_ownNavigation would stay set, and the page's next navigation would pass DecidePolicy without
// the module being asked. The result is true even then.
bool ZRWebKitBrowser::GoBack()
{
    if (m_view == nullptr)
        return false;
    if (ZRwebkit.webkit_web_view_can_go_back(m_view)) {
        m_requestedLoad = kLoadKindURL;
        m_ownNavigation = true;
    }
    ZRwebkit.webkit_web_view_go_back(m_view);
    return true;
}

bool ZRWebKitBrowser::GoForward()
{
    if (m_view == nullptr)
        return false;
    // The same condition as in GoBack, for the same reason: no mark without a navigation to use it
    // up.
    if (ZRwebkit.webkit_web_view_can_go_forward(m_view)) {
        m_requestedLoad = kLoadKindURL;
        m_ownNavigation = true;
    }
    ZRwebkit.webkit_web_view_go_forward(m_view);
    return true;
}

bool ZRWebKitBrowser::GoToURL(ZRStringRef url)
{
    if (m_view == nullptr)
        return false;
    std::string text = Utf8(url);
    // Both marks are set before the runtime is called, so they are in place whenever its policy
    // and start signals come.
    m_requestedLoad = kLoadKindURL;
    m_ownNavigation = true;
    ZRwebkit.webkit_web_view_load_uri(m_view, text.c_str());
    return true;
}

bool ZRWebKitBrowser::LoadHTMLText(ZRStringRef htmlText, ZRStringRef baseURL)
{
    if (m_view == nullptr)
        return false;
    // An empty text becomes the minimal document, and an empty base is passed on as null, with
    // which the runtime falls back to about:blank.
    std::string html = ZRStringIsEmpty(htmlText) ? kEmptyDocument : Utf8(htmlText);
    std::string base = Utf8(baseURL);
    m_requestedLoad = kLoadKindHTMLText;
    m_ownNavigation = true;
    ZRwebkit.webkit_web_view_load_html(m_view, html.c_str(), base.empty() ? nullptr : base.c_str());
    return true;
}

// A load cut off here reaches LoadFailed as cancelled, so the module gets neither a completion nor
// a failure event for it.
bool ZRWebKitBrowser::StopLoading()
{
    if (m_view == nullptr)
        return false;
    ZRwebkit.webkit_web_view_stop_loading(m_view);
    return true;
}

bool ZRWebKitBrowser::Reload()
{
    if (m_view == nullptr)
        return false;
    // Without an address nothing has been loaded that could be reloaded, so no mark is left behind
    // for a navigation that will not come.
    if (ZRwebkit.webkit_web_view_get_uri(m_view) != nullptr) {
        m_requestedLoad = kLoadKindURL;
        m_ownNavigation = true;
    }
    ZRwebkit.webkit_web_view_reload(m_view);
    return true;
}

// Script exchange.

std::shared_ptr<Reply> ZRWebKitBrowser::RunScript(const std::string& script)
{
    auto reply = std::make_shared<Reply>();
    if (m_view == nullptr)
        return reply;
    // The callback holds the reply, which outlives the browser when it goes while the page works.
    auto* held = new std::shared_ptr<Reply>(reply);
    // Captures nothing, so that it converts to the plain function pointer the runtime takes; the
    // reply comes through the data pointer.
    auto finished = [](GObject* object, GAsyncResult* result, gpointer data) {
        // Takes over the heap-held pointer from the call below, so it is freed on return. If the
        // waiter has already timed out, this is the last owner and the late answer is dropped with
        // it.
        std::unique_ptr<std::shared_ptr<Reply>> held(static_cast<std::shared_ptr<Reply>*>(data));
        Reply& reply = **held;
        GError* error = nullptr;
        // Null when the script threw or could not be run, which leaves the reply unsuccessful.
        JSCValue* value = ZRwebkit.webkit_web_view_evaluate_javascript_finish(reinterpret_cast<WebKitWebView*>(object),
                                                                              result, &error);
        reply.success = false;
        if (value != nullptr && ZRwebkit.jsc_value_is_string(value)) {
            char* text = ZRwebkit.jsc_value_to_string(value);
            reply.text = text != nullptr ? text : "";
            ZRwebkit.g_free(text);
            reply.success = true;
        } else if (value != nullptr && ZRwebkit.jsc_value_is_number(value)) {
            double number = ZRwebkit.jsc_value_to_double(value);
            // Accepts whole numbers that fit 32 bits: 3 passes, while 3.5 and 2147483648 do not
            // and leave the reply unsuccessful. NaN fails too, as it does not equal itself.
            // Booleans, objects and undefined never get here and also count as failure.
            if (std::floor(number) == number && number >= -2147483648.0 && number <= 2147483647.0) {
                reply.integer = int32_t(number);
                reply.isInteger = true;
                reply.success = true;
            }
        }
        if (value != nullptr)
            ZRwebkit.g_object_unref(value);
        if (error != nullptr)
            ZRwebkit.g_error_free(error);
        reply.done = true;
        ZRBrowserLibraryBreakWait();
    };
    ZRwebkit.webkit_web_view_evaluate_javascript(m_view, script.data(), gssize(script.size()), nullptr, nullptr,
                                                 nullptr, finished, held);
    AwaitReply(reply);
    return reply;
}

// Turns a finished reply into an engine string that the caller releases. An integer is written in
// decimal, so a script that gives 42 yields the text 42. A reply that never came gives false and
// leaves the output alone.
bool ZRWebKitBrowser::ReplyText(const Reply& reply, ZRStringRef* outText)
{
    if (!reply.done || !reply.success)
        return false;
    if (reply.isInteger)
        return ZRStringFormat(outText, "%d", reply.integer);
    return (*outText = StringOf(reply.text.c_str())) != nullptr;
}

bool ZRWebKitBrowser::EvaluateJavaScript(ZRStringRef script, ZRStringRef* outResult)
{
    if (m_view == nullptr)
        return false;
    // Nothing of the browser is used after this wait; the reply and the static ReplyText are
    // enough, even if a handler released the browser meanwhile.
    std::shared_ptr<Reply> reply = RunScript(Utf8(script));
    return ReplyText(*reply, outResult);
}

// The property expression is itself the script, and its value is the page's inline style. An unset
// style is the empty text and counts as enabled; hidden counts as disabled, and so does a page
// that gives no answer.
bool ZRWebKitBrowser::GetScrollbar(const char* property)
{
    std::shared_ptr<Reply> reply = RunScript(property);
    ZRStringRef text = nullptr;
    if (!ReplyText(*reply, &text))
        return false;
    bool enabled = Utf8(text) != "hidden";
    ZRValueRelease(text);
    return enabled;
}

void ZRWebKitBrowser::SetScrollbar(const char* property, bool enabled)
{
    // Sends, for example, document.body.style.overflowY = "hidden" to disable and the same with ""
    // to enable, which removes the inline setting again. It waits for the page like any other
    // script but drops the answer.
    RunScript(std::string(property) + " = \"" + (enabled ? "" : "hidden") + "\"");
}

// Gives the main resource's data as it was loaded, so changes that scripts have made to the page
// since do not show. Before any load there is no resource, and the text is empty.
bool ZRWebKitBrowser::GetHTMLText(ZRStringRef* outText)
{
    WebKitWebResource* resource = m_view != nullptr ? ZRwebkit.webkit_web_view_get_main_resource(m_view) : nullptr;
    if (resource == nullptr)
        return (*outText = ZRRetain(kZREmptyString)) != nullptr;
    auto reply = std::make_shared<Reply>();
    auto* held = new std::shared_ptr<Reply>(reply);
    auto finished = [](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Reply>> held(static_cast<std::shared_ptr<Reply>*>(data));
        Reply& reply = **held;
        gsize length = 0;
        guchar* bytes = ZRwebkit.webkit_web_resource_get_data_finish(reinterpret_cast<WebKitWebResource*>(object),
                                                                     result, &length, nullptr);
        // The data comes with a length and no promise of a terminator, so that length is used;
        // null bytes become an empty text.
        reply.text.assign(
            reinterpret_cast<const char*>(bytes != nullptr ? bytes : reinterpret_cast<guchar*>(const_cast<char*>(""))),
            bytes != nullptr ? length : 0);
        ZRwebkit.g_free(bytes);
        // Set even when no data could be had, so the caller then gets an empty text. False is left
        // for a wait that ended without an answer.
        reply.success = true;
        reply.done = true;
        ZRBrowserLibraryBreakWait();
    };
    ZRwebkit.webkit_web_resource_get_data(resource, nullptr, finished, held);
    AwaitReply(reply);
    return ReplyText(*reply, outText);
}

// JavaScript handlers: each name becomes a function of the page that posts its arguments to the
// script-message handler of that name.

std::string ZRWebKitBrowser::HandlerScript() const
{
    std::string script;
    // For the name notify this writes a window["notify"] function that posts to the handler of
    // that name. Quoting keeps a name with quotes or backslashes inside its string literal.
    for (const auto& target : m_scriptMessages) {
        std::string name = Quoted(target->name);
        // A message carries one value, so the call's arguments are first copied into a real array:
        // notify(1, "a") posts [1, "a"], which ScriptMessage takes apart again.
        script += "window[" + name + "] = function () { window.webkit.messageHandlers[" + name +
                  "].postMessage(Array.prototype.slice.call(arguments)); };\n";
    }
    return script;
}

// Replaces the whole set of handlers rather than adding to it; an empty text removes them all.
bool ZRWebKitBrowser::SetJavaScriptHandlers(ZRStringRef text)
{
    if (m_manager == nullptr)
        return false;
    // Copied before anything is taken down, so a failure here leaves the old handlers working.
    ZRStringRef copy = nullptr;
    if (!ZRStringCopy(text, &copy))
        return false;
    std::vector<std::string> names;
    std::string all = Utf8(text);
    // Splits at newlines and skips empty lines. In "a\n\nb" the first round takes a and moves to
    // 2, the second finds an empty piece there and moves to 3, the third takes b up to the end at
    // 4, and a start of 5 ends the loop.
    for (size_t start = 0; !all.empty() && start <= all.size();) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        if (end > start)
            names.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    // The old names go first, because the manager refuses to register a name that is still
    // registered, and a name kept from the old set must be accepted again.
    DisconnectScriptMessages();
    ZRwebkit.webkit_user_content_manager_remove_all_scripts(m_manager);
    for (const std::string& name : names) {
        auto target = std::make_unique<ScriptMessageTarget>(ScriptMessageTarget{this, name});
        // The detail after the double colon limits the connection to messages posted to this one
        // name.
        std::string signal = "script-message-received::" + name;
        // Connected before the name is registered, so no message can arrive while nobody listens.
        ZRwebkit.g_signal_connect_data(m_manager, signal.c_str(), G_CALLBACK(ScriptMessage), target.get(), nullptr,
                                       GConnectFlags(0));
        // A name that appears twice is refused the second time. Its target is about to be freed,
        // so the connection just made must be removed; the first one keeps serving the name.
        if (!ZRwebkit.webkit_user_content_manager_register_script_message_handler(m_manager, name.c_str())) {
            ZRwebkit.g_signal_handlers_disconnect_matched(m_manager, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                          target.get());
            continue;
        }
        m_scriptMessages.push_back(std::move(target));
    }
    std::string script = HandlerScript();
    if (!script.empty()) {
        // Injected into every frame at document start, so the functions exist before the page's
        // own scripts call them.
        WebKitUserScript* user =
            ZRwebkit.webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        ZRwebkit.webkit_user_content_manager_add_script(m_manager, user);
        // Drops the reference from the creation; the manager holds its own from the line above.
        ZRwebkit.webkit_user_script_unref(user);
        // The document there now learns the names too; later ones get them as they start.
        ZRwebkit.webkit_web_view_evaluate_javascript(m_view, script.data(), gssize(script.size()), nullptr, nullptr,
                                                     nullptr, nullptr, nullptr);
    }
    // Replaced at the very end, so the getter's text changes together with the handlers.
    ZRValueRelease(m_handlerText);
    m_handlerText = copy;
    return true;
}

// Page values as engine values; false for what has no engine form (null, undefined, functions),
// which drops the call.
bool EngineValue(JSCValue* value, int depth, ZRValueRef* out);

// Converts element by element, and one element without an engine form fails the whole list: [1,
// null] gives no list at all. The output is set only on success.
bool EngineList(JSCValue* array, int depth, ZRProperListRef* out)
{
    ZRProperListRef list = nullptr;
    if (!ZRProperListCreateMutable(&list))
        return false;
    JSCValue* length = ZRwebkit.jsc_value_object_get_property(array, "length");
    double count = length != nullptr ? ZRwebkit.jsc_value_to_double(length) : 0;
    if (length != nullptr)
        ZRwebkit.g_object_unref(length);
    // Written so that NaN fails as well, both comparisons being false for it. The upper bound also
    // keeps the conversion to an unsigned index in range.
    bool ok = count >= 0 && count < 1e6;
    for (guint i = 0; ok && i < guint(count); ++i) {
        JSCValue* element = ZRwebkit.jsc_value_object_get_property_at_index(array, i);
        ZRValueRef converted = nullptr;
        ok = element != nullptr && EngineValue(element, depth + 1, &converted) &&
             ZRProperListPushElementOntoBack(list, converted);
        ZRValueRelease(converted);
        if (element != nullptr)
            ZRwebkit.g_object_unref(element);
    }
    // Success hands the mutable list over to the copy. On failure it is still this function's to
    // release, and the engine error is cleared because a page value that cannot be converted is
    // not an error of the module's.
    if (!ok || !ZRProperListCopyAndRelease(list, out)) {
        ZRValueRelease(list);
        ZRErrorReset();
        return false;
    }
    return true;
}

// Turns a page object into an engine array keyed by property name: {a: 1} becomes an array with 1
// under a. As with lists, one member that cannot be converted fails the whole object.
bool EngineArray(JSCValue* object, int depth, ZRArrayRef* out)
{
    ZRArrayRef array = nullptr;
    if (!ZRArrayCreateMutable(&array))
        return false;
    gchar** keys = ZRwebkit.jsc_value_object_enumerate_properties(object);
    bool ok = true;
    // An object without enumerable properties gives a null key list, which passes through as an
    // empty array.
    for (gchar** key = keys; ok && key != nullptr && *key != nullptr; ++key) {
        JSCValue* member = ZRwebkit.jsc_value_object_get_property(object, *key);
        ZRValueRef converted = nullptr;
        ZRStringRef keyText = StringOf(*key);
        ZRNameRef name = nullptr;
        // The order matters: the store runs only once the member has been converted and its name
        // made, and the first step to fail ends the loop.
        ok = member != nullptr && keyText != nullptr && EngineValue(member, depth + 1, &converted) &&
             ZRNameCreate(keyText, &name) && ZRArrayStoreValue(array, false, name, converted);
        ZRValueRelease(name);
        ZRValueRelease(keyText);
        ZRValueRelease(converted);
        if (member != nullptr)
            ZRwebkit.g_object_unref(member);
    }
    ZRwebkit.g_strfreev(keys);
    if (!ok || !ZRArrayCopyAndRelease(array, out)) {
        ZRValueRelease(array);
        ZRErrorReset();
        return false;
    }
    return true;
}

bool EngineValue(JSCValue* value, int depth, ZRValueRef* out)
{
    // The outermost value has depth 0 and each list or object adds one, so depth 32 is still
    // converted and 33 is refused. A refusal travels up and drops the entire call.
    if (depth > kMaxValueDepth)
        return false;
    if (ZRwebkit.jsc_value_is_boolean(value)) {
        *out = ZRValueRetain(ZRwebkit.jsc_value_to_boolean(value) ? kZRTrue : kZRFalse);
        return true;
    }
    if (ZRwebkit.jsc_value_is_number(value)) {
        double number = ZRwebkit.jsc_value_to_double(value);
        ZRNumberRef made = nullptr;
        // 5 becomes an integer; 5.5 and 3000000000 become reals, the latter because it does not
        // fit 32 bits. The range is tested before the cast, which would be undefined outside it.
        bool integral = std::floor(number) == number && number >= -2147483648.0 && number <= 2147483647.0;
        if (!(integral ? ZRNumberCreateWithInteger(int32_t(number), &made) : ZRNumberCreateWithReal(number, &made)))
            return false;
        *out = made;
        return true;
    }
    if (ZRwebkit.jsc_value_is_string(value)) {
        char* text = ZRwebkit.jsc_value_to_string(value);
        ZRStringRef string = StringOf(text);
        ZRwebkit.g_free(text);
        *out = string;
        return string != nullptr;
    }
    // Tested before the object case, since an array is an object too and would otherwise be turned
    // into a keyed array.
    if (ZRwebkit.jsc_value_is_array(value)) {
        ZRProperListRef list = nullptr;
        if (!EngineList(value, depth, &list))
            return false;
        *out = list;
        return true;
    }
    if (ZRwebkit.jsc_value_is_object(value)) {
        ZRArrayRef array = nullptr;
        if (!EngineArray(value, depth, &array))
            return false;
        *out = array;
        return true;
    }
    return false;
}

void ZRWebKitBrowser::ScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* target = static_cast<ScriptMessageTarget*>(data);
    JSCValue* value = ZRwebkit.webkit_javascript_result_get_js_value(result);
    ZRProperListRef arguments = nullptr;
    if (value == nullptr)
        return;
    // The injected functions post an array of their arguments. A page may also post to the handler
    // directly, and a value that is no array then becomes a single argument: 7 arrives as the list
    // [7].
    if (ZRwebkit.jsc_value_is_array(value)) {
        if (!EngineList(value, 0, &arguments))
            return;
    } else {
        ZRValueRef single = nullptr;
        ZRProperListRef list = nullptr;
        bool made = EngineValue(value, 0, &single) && ZRProperListCreateMutable(&list) &&
                    ZRProperListPushElementOntoBack(list, single) && ZRProperListCopyAndRelease(list, &arguments);
        ZRValueRelease(single);
        if (!made) {
            ZRValueRelease(list);
            ZRErrorReset();
            return;
        }
    }
    // Name and browser are taken from the target before the module is called. Its handler may set
    // new JavaScript handlers, which frees this target.
    ZRStringRef name = StringOf(target->name.c_str());
    ZRWebKitBrowser* browser = target->browser;
    // The handler may release the browser; it stays until the call is over.
    browser->Retain();
    if (name != nullptr)
        browser->OnJavaScriptCall(name, arguments);
    // May drop the last reference, so the browser is not touched after it.
    browser->Release();
    ZRValueRelease(name);
    ZRValueRelease(arguments);
}

// Loads and navigation.

void ZRWebKitBrowser::LoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* browser = static_cast<ZRWebKitBrowser*>(data);
    // Redirects and commits are passed over; the module hears of a load's start and its end.
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED)
        return;
    // Any of the handlers below may release the browser, whose fields are still used between and
    // after them.
    browser->Retain();
    const char* uri = ZRwebkit.webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_STARTED) {
        // A navigation by the page itself has no request recorded and so counts as a URL load. The
        // request is used up here, which keeps it from colouring the next load.
        browser->m_currentKind = browser->m_requestedLoad == kLoadKindHTMLText ? kLoadKindHTMLText : kLoadKindURL;
        browser->m_requestedLoad = kLoadKindNone;
        browser->m_ownNavigation = false;
        browser->m_failed = false;
        browser->m_unhandled = false;
        if (browser->m_currentKind != kLoadKindHTMLText) {
            ZRStringRef url = StringOf(uri);
            if (url != nullptr) {
                // The events nest: navigation begins before document, and at the end the document
                // is reported before the navigation.
                browser->OnNavigationBegin(false, url);
                browser->OnDocumentLoadBegin(false, url);
            }
            ZRValueRelease(url);
        }
    } else if (browser->m_currentKind != kLoadKindHTMLText && !browser->m_unhandled) {
        // After a failure the view's own address need not be the one that failed, so the one
        // LoadFailed recorded is reported.
        ZRStringRef url = StringOf(browser->m_failed ? browser->m_failedURL.c_str() : uri);
        if (url != nullptr && browser->m_failed) {
            ZRStringRef error = StringOf(browser->m_failedText.c_str());
            browser->OnDocumentLoadFailed(false, url, error);
            browser->OnNavigationFailed(false, url, error);
            ZRValueRelease(error);
        } else if (url != nullptr) {
            browser->OnDocumentLoadComplete(false, url);
            browser->OnNavigationComplete(false, url);
        }
        ZRValueRelease(url);
        browser->m_failed = false;
    }
    browser->Release();
}

// Sorts failures into three: cancelled or refused loads end silently, unknown protocols are
// offered to the module, and the rest are recorded. The runtime emits this signal ahead of the
// finish signal, in which LoadChanged reports a recorded failure.
gboolean ZRWebKitBrowser::LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
{
    auto* browser = static_cast<ZRWebKitBrowser*>(data);
    const int code = error != nullptr ? error->code : WEBKIT_NETWORK_ERROR_FAILED;
    if (code == WEBKIT_NETWORK_ERROR_CANCELLED || code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) {
        // A load stopped or refused is no failure; nothing more is said of it.
        browser->m_unhandled = true;
        return TRUE;
    }
    if (code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) {
        // Set before the module is told, so the finish signal that follows does not also report a
        // completion.
        browser->m_unhandled = true;
        ZRStringRef url = StringOf(uri);
        browser->Retain();
        if (url != nullptr)
            browser->OnNavigationUnhandled(false, url);
        browser->Release();
        ZRValueRelease(url);
        return TRUE;
    }
    browser->m_failed = true;
    // Copied, as the address and the error belong to the runtime and are lent for the length of
    // this signal.
    browser->m_failedURL = uri != nullptr ? uri : "";
    browser->m_failedText = error != nullptr && error->message != nullptr ? error->message : "";
    // No error page of the runtime's own: the module hears of the failure and shows what it likes.
    return TRUE;
}

// FALSE leaves the decision to the runtime's default; TRUE says that it is or will be answered
// here, possibly after this returns. New-window and response decisions are left to the default.
gboolean ZRWebKitBrowser::DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer data)
{
    auto* browser = static_cast<ZRWebKitBrowser*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    // Loads the module asked for itself are its own decision.
    if (std::exchange(browser->m_ownNavigation, false) || browser->GetNavigationRequestHandler() == nullptr)
        return FALSE;
    WebKitNavigationAction* action = ZRwebkit.webkit_navigation_policy_decision_get_navigation_action(
        reinterpret_cast<WebKitNavigationPolicyDecision*>(decision));
    WebKitURIRequest* request = ZRwebkit.webkit_navigation_action_get_request(action);
    ZRStringRef url = StringOf(ZRwebkit.webkit_uri_request_get_uri(request));
    if (url == nullptr)
        return FALSE;
    int32_t navigationType = int32_t(ZRwebkit.webkit_navigation_action_get_navigation_type(action));
    // The runtime's number is handed on unchanged when it lies in the engine's range; one outside
    // it becomes the type for other navigations.
    if (navigationType < kZRBrowserNavigationTypeFollowLink || navigationType > kZRBrowserNavigationTypeOther)
        navigationType = kZRBrowserNavigationTypeOther;
    auto* pending =
        new ZRWebKitNavigationRequest(url, navigationType, reinterpret_cast<WebKitPolicyDecision*>(decision));
    ZRValueRelease(url);
    browser->Retain();
    // A handler that takes the request may keep a reference and decide later; the page's
    // navigation waits until then.
    bool taken = browser->OnNavigationRequest(pending);
    browser->Release();
    // Not taken over, the navigation goes ahead as it would without a handler.
    if (!taken)
        pending->Continue();
    // Gives up this function's reference. If the module took the request but neither answered nor
    // kept it, the destructor runs here and refuses the navigation.
    pending->Release();
    return TRUE;
}

// Returning null tells the runtime that no new view was made. The load is started without setting
// m_ownNavigation, so a navigation request handler can still be asked about it.
GtkWidget* ZRWebKitBrowser::CreatePopup(WebKitWebView* view, WebKitNavigationAction* action, gpointer)
{
    // No second window: the page that asked for one sees the target in this browser instead, as
    // a navigation of the page's own.
    WebKitURIRequest* request = ZRwebkit.webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? ZRwebkit.webkit_uri_request_get_uri(request) : nullptr;
    if (uri != nullptr)
        ZRwebkit.webkit_web_view_load_uri(view, uri);
    return nullptr;
}

gboolean ZRWebKitBrowser::ContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                      gpointer data)
{
    auto* browser = static_cast<ZRWebKitBrowser*>(data);
    if (!browser->m_enableContextMenu)
        return TRUE;
    // Only editing and spelling entries stay, with no separator doubled, first or last.
    bool previousSeparator = true;
    // The index moves on only past an entry that stays, since removing one shifts the next into
    // its place. From Back, separator, Copy, separator, separator, Reload the loop leaves Copy and
    // a separator, and the step after it trims that separator.
    for (guint i = 0; i < ZRwebkit.webkit_context_menu_get_n_items(menu);) {
        WebKitContextMenuItem* item = ZRwebkit.webkit_context_menu_get_item_at_position(menu, i);
        bool separator = ZRwebkit.webkit_context_menu_item_is_separator(item);
        bool keep;
        if (separator) {
            // Starting out as if a separator had come before drops a leading one.
            keep = !previousSeparator;
        } else {
            switch (ZRwebkit.webkit_context_menu_item_get_stock_action(item)) {
            case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
            case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
            case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
            case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
            case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
                keep = true;
                break;
            default:
                keep = false;
                break;
            }
        }
        if (keep) {
            // Remembers the last entry kept, not the last one seen, so two separators with a
            // removed entry between them also collapse into one.
            previousSeparator = separator;
            ++i;
        } else {
            ZRwebkit.webkit_context_menu_remove(menu, item);
        }
    }
    // Counted anew after the removals. One check is enough, because the loop leaves no two
    // separators in a row.
    guint count = ZRwebkit.webkit_context_menu_get_n_items(menu);
    if (count > 0) {
        WebKitContextMenuItem* last = ZRwebkit.webkit_context_menu_get_item_at_position(menu, count - 1);
        if (ZRwebkit.webkit_context_menu_item_is_separator(last))
            ZRwebkit.webkit_context_menu_remove(menu, last);
    }
    // TRUE suppresses the menu, so an emptied one does not open as a blank box.
    return ZRwebkit.webkit_context_menu_get_n_items(menu) == 0;
}

gboolean ZRWebKitBrowser::Authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data)
{
    auto* browser = static_cast<ZRWebKitBrowser*>(data);
    std::string userName, password;
    // The prompt runs while this signal waits, and the browser must still be there when it closes.
    browser->Retain();
    const bool asked = browser->AskForCredentials(request, &userName, &password);
    browser->Release();
    // Only a user name and a password both given sign in; anything else refuses the request.
    if (asked && !userName.empty() && !password.empty()) {
        // The credential is kept for the session and not stored beyond it.
        WebKitCredential* credential = ZRwebkit.webkit_credential_new(userName.c_str(), password.c_str(),
                                                                      WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
        ZRwebkit.webkit_authentication_request_authenticate(request, credential);
        ZRwebkit.webkit_credential_free(credential);
    } else {
        ZRwebkit.webkit_authentication_request_cancel(request);
    }
    return TRUE;
}

bool ZRWebKitBrowser::AskForCredentials(WebKitAuthenticationRequest* request, std::string* userName,
                                        std::string* password)
{
    bool secureScheme;
    switch (ZRwebkit.webkit_authentication_request_get_scheme(request)) {
    case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
    // Basic sends the password in a form anyone reading the connection can decode, so here it is
    // the connection that decides what the prompt says about security.
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
        secureScheme = false;
        break;
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE:
        secureScheme = true;
        break;
    default:
        // Certificates and server trust are no user name and password to ask for.
        return false;
    }
    WebKitSecurityOrigin* origin = ZRwebkit.webkit_authentication_request_get_security_origin(request);
    if (origin == nullptr)
        return false;
    const gchar* protocol = ZRwebkit.webkit_security_origin_get_protocol(origin);
    const gchar* host = ZRwebkit.webkit_security_origin_get_host(origin);
    const gchar* realm = ZRwebkit.webkit_authentication_request_get_realm(request);
    // Stands if memory runs out while the texts are built, so that case ends as a request not
    // confirmed.
    ZRDesktopOutcome outcome = ZRDesktopOutcome::kUnavailable;
    // Keeps the exception from passing through the runtime's C frames, and lets the origin's
    // reference be released below on this path too.
    try {
        const ZRDesktopSignInTexts texts = ZRWebKitSignInTexts(
            protocol != nullptr ? protocol : "", host != nullptr ? host : "",
            ZRwebkit.webkit_security_origin_get_port(origin), realm != nullptr ? realm : "", secureScheme);
        outcome = ZRDesktopRunSignInDialog(texts, m_parentWindow, userName, password);
    } catch (const std::bad_alloc&) {
    }
    ZRwebkit.webkit_security_origin_unref(origin);
    return outcome == ZRDesktopOutcome::kConfirmed;
}

void ZRWebKitBrowser::ProgressChanged(GObject* object, GParamSpec*, gpointer data)
{
    auto* browser = static_cast<ZRWebKitBrowser*>(data);
    if (browser->m_currentKind == kLoadKindHTMLText || browser->GetProgressHandler() == nullptr)
        return;
    WebKitWebView* view = reinterpret_cast<WebKitWebView*>(object);
    // Progress runs from 0 to 1 and is reported as a rounded percentage: 0.256 becomes 26.
    double progress = ZRwebkit.webkit_web_view_get_estimated_load_progress(view);
    ZRStringRef url = StringOf(ZRwebkit.webkit_web_view_get_uri(view));
    browser->Retain();
    if (url != nullptr)
        browser->OnProgress(url, int32_t(std::lround(progress * 100)));
    browser->Release();
    ZRValueRelease(url);
}

// The factory.

// The toolkit's one pump, shared with the desktop services.
void PumpMainContext(void*)
{
    ZRDesktopToolkitIterate();
}

// Owns the web context that all its browsers share. Start must have succeeded before a browser is
// created, as each view is built on that context.
class ZRWebKitBrowserFactory : public ZRBrowserFactory {
public:
    ~ZRWebKitBrowserFactory() override
    {
        // Names the same function and pointer that Start added, so the pump is no longer called
        // for a factory that is gone.
        ZRBrowserLibraryRemoveRunloopAction(PumpMainContext, this);
        if (m_context != nullptr)
            ZRwebkit.g_object_unref(m_context);
    }

    bool Start()
    {
        // Nothing of a page stays on disk: the context keeps its data in memory.
        m_context = ZRwebkit.webkit_web_context_new_ephemeral();
        // The pump is added only once there is a context; without it the runtime's signals would
        // not arrive while the host's loop runs.
        return m_context != nullptr && ZRBrowserLibraryAddRunloopAction(PumpMainContext, this);
    }

    bool CreateBrowser(void*, void* parentView, ZRBrowser** outBrowser) override
    {
        if (parentView == nullptr)
            return false;
        auto* browser = new (std::nothrow) ZRWebKitBrowser();
        if (browser == nullptr)
            return false;
        if (!browser->Create(m_context, parentView)) {
            // Releasing the half-built browser runs its destructor, whose Close takes down what
            // Create had made. The output is set only for a browser that is complete.
            browser->Release();
            return false;
        }
        *outBrowser = browser;
        return true;
    }

private:
    WebKitWebContext* m_context = nullptr;
};

}  // namespace

bool ZRWebKitFactoryCreate(ZRBrowserFactory** outFactory)
{
    // Comes first because the factory's Start already calls a runtime function through ZRwebkit.
    if (!ZRWebKitRuntimeStart())
        return false;
    auto* factory = new (std::nothrow) ZRWebKitBrowserFactory();
    if (factory == nullptr)
        return false;
    if (!factory->Start()) {
        delete factory;
        return false;
    }
    *outFactory = factory;
    return true;
}

ZRDesktopSignInTexts ZRWebKitSignInTexts(const std::string& protocol, const std::string& host, uint16_t port,
                                         const std::string& realm, bool secureScheme)
{
    ZRDesktopSignInTexts texts;
    texts.title = "Authentication Required";
    texts.message = "To view this page, you must log into this area on " + host;
    // Host example.com with port 8080 reads example.com:8080; port 0 leaves the host alone.
    if (port != 0)
        texts.message += ":" + std::to_string(port);
    texts.realm = realm.empty() ? "(unknown)" : realm;
    // Either the scheme or the connection is enough: basic over https counts as secure, basic over
    // http does not, and digest does over both.
    texts.securityNote = secureScheme || protocol == "https" ? "Your password will be sent securely."
                                                             : "Your password will be sent unencrypted.";
    texts.userNameLabel = "Username:";
    texts.passwordLabel = "Password:";
    texts.logInButton = "Log In";
    texts.cancelButton = "Cancel";
    return texts;
}
