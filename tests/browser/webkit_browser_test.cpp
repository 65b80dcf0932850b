// Browsers over the web runtime, under an Xvfb of the tests' own: local files and a loopback HTTP
// server of the test's own, the load events in their order, scripts and their answers, handlers
// called from the page, and navigations the module refuses. Skipped when Xvfb or the runtime is
// missing.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "browser/browser_object.h"
#include "browser/webkit_browser.h"
#include "desktop/desktop.h"
#include "browser_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/value.h"
#include "support/xvfb_server.h"

// The runtime's script engine keeps thread-local areas that the leak checker cannot read (it faults
// there), so it scans no thread-local storage; what the loader's thread-local blocks then seem to
// leak, the loader's own lists, and what the toolkit and runtime keep for the life of the process,
// are not reported.
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}

// The runtime's shared pointers are released through this program's copy of the release path,
// whose dynamic type check does not know the runtime's classes (see ubsan.supp).
extern "C" const char* __ubsan_default_options()
{
    return "suppressions=" WEXMORAL_BROWSER_UBSAN_SUPPRESSIONS;
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__tls_get_addr\nleak:_dl_map_object_deps\nleak:_dl_resize_dtv\nleak:add_to_global_resize\n"
           "leak:libgtk-3\nleak:libgdk-3\nleak:libwebkit2gtk\nleak:libjavascriptcoregtk\nleak:libglib-2.0\n"
           "leak:libgobject-2.0\nleak:libgio-2.0\nleak:libfontconfig\nleak:libpango\nleak:libcairo\n"
           "leak:libatk\nleak:libatspi\nleak:libdbus\nleak:libX11\nleak:libharfbuzz\nleak:libEGL\nleak:libGL\n"
           "leak:libgdk_pixbuf\nleak:libsoup\nleak:libepoxy\nleak:libxkbcommon\nleak:libp11-kit\n"
           // glibc keeps the last dlerror text of a thread that the toolkit leaves running.
           "leak:_dlerror_run\n";
}

namespace {

// A loopback HTTP server answering every request with the page its path names.
class LoopbackServer {
public:
    LoopbackServer()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(m_socket, 8) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        if (m_thread.joinable())
            m_thread.join();
    }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::string lastUserAgent() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_userAgent;
    }
    // The credentials each request for the path carried ("-" for none), in order, joined by " ".
    std::string credentialsFor(const std::string& path) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string text;
        for (const auto& [requested, credentials] : m_credentials)
            if (requested == path)
                text += (text.empty() ? "" : " ") + credentials;
        return text;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            int client = accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[8192];
            ssize_t count = read(client, buffer, sizeof buffer - 1);
            std::string request(buffer, count > 0 ? size_t(count) : 0);
            // The web runtime may open a connection ahead of need and close it unused.
            if (request.compare(0, 4, "GET ") != 0) {
                close(client);
                continue;
            }
            size_t agent = request.find("User-Agent: ");
            if (agent != std::string::npos) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_userAgent = request.substr(agent + 12, request.find("\r\n", agent) - agent - 12);
            }
            std::string path = request.substr(4, request.find(' ', 4) - 4);
            std::string body = "<html><head><title>" + path + "</title></head><body>page " + path +
                               " <a id=\"next\" href=\"/next\">next</a></body></html>";
            std::string status = "200 OK", challenge;
            {
                const size_t at = request.find("\r\nAuthorization: Basic ");
                std::lock_guard<std::mutex> lock(m_mutex);
                m_credentials.emplace_back(path, at == std::string::npos
                                                     ? std::string("-")
                                                     : request.substr(at + 23, request.find("\r\n", at + 2) - at - 23));
            }
            // A path under /realm-NAME/ is open only to the user "user" with the password "secret".
            if (path.rfind("/realm-", 0) == 0 &&
                request.find("\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n") == std::string::npos) {
                status = "401 Unauthorized";
                challenge = "WWW-Authenticate: Basic realm=\"" + path.substr(7, path.find('/', 7) - 7) + "\"\r\n";
                body = "<html><body>denied</body></html>";
            }
            std::string response =
                "HTTP/1.1 " + status + "\r\n" + challenge +
                "Content-Type: text/html\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n" + body;
            ssize_t written = write(client, response.data(), response.size());
            (void)written;
            close(client);
        }
    }

    int m_socket = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::string m_userAgent;
    std::vector<std::pair<std::string, std::string>> m_credentials;
};

class WebKitBrowserTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (XvfbDisplay(&why).empty())
            XVFB_SKIP_OR_FAIL(why);
        m_display = XOpenDisplay(nullptr);
        if (m_display == nullptr)
            GTEST_SKIP() << "the X display does not open";
        ZRBrowserFactory* factory = nullptr;
        ZRAutoRef<ZRStringRef> name(Str("default"));
        if (!ZRBrowserFactoryGet(name.Get(), &factory))
            GTEST_SKIP() << "browser not available (the web runtime, libwebkit2gtk-4.1, is not installed)";
        m_parent = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 640, 480, 0, 0, 0);
        XMapWindow(m_display, m_parent);
        XSync(m_display, False);
        ASSERT_TRUE(ZRBrowserFactoryCreateBrowser(factory, nullptr, reinterpret_cast<void*>(m_parent), &m_browser));
        ZRBrowserRect rect = {0, 0, 640, 480};
        EXPECT_TRUE(ZRBrowserSetRect(m_browser, rect));
    }
    void TearDown() override
    {
        ZRBrowserRelease(m_browser);
        // Let the runtime finish with the view before the next test makes one.
        Pump([] { return false; }, 0.1);
        if (m_display != nullptr) {
            if (m_parent != 0)
                XDestroyWindow(m_display, m_parent);
            XCloseDisplay(m_display);
        }
    }

    // Drives the runtime through the library's run-loop callback until done answers true.
    static bool Pump(const std::function<bool()>& done, double seconds = 20)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            ZRBrowserLibraryRunloopCallback(nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::string Evaluate(const char* script, bool* ok = nullptr)
    {
        ZRAutoRef<ZRStringRef> text(Str(script));
        ZRAutoRef<ZRStringRef> result;
        bool evaluated = ZRBrowserEvaluateJavaScript(m_browser, text.Get(), result.Out());
        if (ok != nullptr)
            *ok = evaluated;
        return evaluated ? Text(result.Get()) : "<failed>";
    }

    std::string StringProperty(ZRBrowserProperty property)
    {
        ZRAutoRef<ZRStringRef> value;
        if (!ZRBrowserGetStringProperty(m_browser, property, value.Out()))
            return "<failed>";
        return Text(value.Get());
    }

    void LoadHTML(const char* html)
    {
        ZRAutoRef<ZRStringRef> text(Str(html));
        ZRAutoRef<ZRStringRef> base(Str("http://browser.invalid/"));
        ASSERT_TRUE(ZRBrowserLoadHTMLText(m_browser, text.Get(), base.Get()));
        // Answers come once the document is there.
        ASSERT_TRUE(Pump([&] {
            return Evaluate("location.href") == "http://browser.invalid/" &&
                   Evaluate("document.readyState") == "complete";
        }));
    }

    Display* m_display = nullptr;
    Window m_parent = 0;
    ZRBrowser* m_browser = nullptr;
};

TEST(WebKitSignIn, TheTextsNameThePlaceTheRealmAndHowThePasswordTravels)
{
    struct Case {
        const char* protocol;
        const char* host;
        uint16_t port;
        const char* realm;
        bool secureScheme;
        const char* message;
        const char* realmText;
        const char* note;
    };
    const Case cases[] = {
        {"http", "example.com", 8080, "Members", false,
         "To view this page, you must log into this area on example.com:8080", "Members",
         "Your password will be sent unencrypted."},
        {"http", "example.com", 0, "", false, "To view this page, you must log into this area on example.com",
         "(unknown)", "Your password will be sent unencrypted."},
        {"https", "example.com", 0, "Members", false, "To view this page, you must log into this area on example.com",
         "Members", "Your password will be sent securely."},
        {"http", "127.0.0.1", 80, "Members", true, "To view this page, you must log into this area on 127.0.0.1:80",
         "Members", "Your password will be sent securely."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ZRDesktopSignInTexts texts = ZRWebKitSignInTexts(c.protocol, c.host, c.port, c.realm, c.secureScheme);
        EXPECT_EQ(texts.title, "Authentication Required");
        EXPECT_EQ(texts.message, c.message);
        EXPECT_EQ(texts.realm, c.realmText);
        EXPECT_EQ(texts.securityNote, c.note);
        EXPECT_EQ(texts.userNameLabel, "Username:");
        EXPECT_EQ(texts.passwordLabel, "Password:");
        EXPECT_EQ(texts.logInButton, "Log In");
        EXPECT_EQ(texts.cancelButton, "Cancel");
    }
}

TEST_F(WebKitBrowserTest, ASignInAnswersWithTheCredentialsAndAnythingElseRefuses)
{
    // The prompt is the desktop's, on this test's display.
    ZRDesktopAttachHost(std::getenv("DISPLAY"), nullptr, nullptr);
    RecordingHandler events;
    ASSERT_TRUE(ZRBrowserSetNavigationHandler(m_browser, events.Get(), nullptr));
    LoopbackServer server;
    // "user:secret" and "user:wrong" as the requests carry them.
    const std::string right = "dXNlcjpzZWNyZXQ=", wrong = "dXNlcjp3cm9uZw==";
    struct Case {
        const char* realm;  // a realm of its own each, as a realm signed in to stays signed in
        const char* keys;   // what the user does in the prompt
        bool signedIn;
        std::string credentials;  // what the requests for the page carried
    };
    const Case cases[] = {
        {"first", "xdotool type --delay 20 user; xdotool key Tab; xdotool type --delay 20 secret; xdotool key Return",
         true, "- " + right},
        {"second", "xdotool key Escape", false, "-"},
        // Log In without a password refuses, as Cancel does.
        {"third", "xdotool type --delay 20 user; xdotool key Return", false, "-"},
        // Credentials the server refuses ask again, in a prompt of its own.
        {"fourth",
         "first=$(xdotool getwindowfocus); xdotool type --delay 20 user; xdotool key Tab; "
         "xdotool type --delay 20 wrong; xdotool key Return; for i in $(seq 1200); do focus=$(xdotool getwindowfocus); "
         "[ \"$focus\" != \"$first\" ] && [ \"$(xdotool getwindowname $focus 2>/dev/null)\" = "
         "'Authentication Required' ] && break; sleep 0.05; done; xdotool key Escape",
         false, "- " + wrong},
    };
    const std::string owner = std::filesystem::temp_directory_path() / ("wexmoral-sign-in-" + std::to_string(getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.realm);
        std::filesystem::remove(owner);
        // Another program waits for the prompt to have the keyboard focus, notes whose it is, and
        // answers as a user would; then it leaves the note where the test looks.
        const std::string driver =
            "(for i in $(seq 1200); do [ \"$(xdotool getwindowfocus getwindowname 2>/dev/null)\" = "
            "'Authentication Required' ] && break; sleep 0.05; done; "
            "xprop -name 'Authentication Required' WM_TRANSIENT_FOR >" +
            owner + ".part; " + c.keys + "; mv " + owner + ".part " + owner + ") >/dev/null 2>&1 &";
        ASSERT_EQ(std::system(driver.c_str()), 0);
        const std::string url = server.URL("/realm-" + std::string(c.realm) + "/page");
        ZRAutoRef<ZRStringRef> target(Str(url.c_str()));
        events.calls.clear();
        ASSERT_TRUE(ZRBrowserGoToURL(m_browser, target.Get()));
        const auto completed = [&](const std::string& page) {
            return std::find(events.calls.begin(), events.calls.end(),
                             "<null>|<pointer>|0|1|false|" + page + "|<null>") != events.calls.end();
        };
        if (c.signedIn) {
            ASSERT_TRUE(Pump([&] { return completed(url); }));
            EXPECT_EQ(Evaluate("document.body.textContent"), "page /realm-first/page next");
        } else {
            // A refused request stops the load without a word: once the user has answered, a page
            // loaded after it shows that the load is over.
            ASSERT_TRUE(Pump([&] { return std::filesystem::exists(owner); }));
            const std::string after = server.URL("/after-" + std::string(c.realm));
            ZRAutoRef<ZRStringRef> next(Str(after.c_str()));
            ASSERT_TRUE(ZRBrowserGoToURL(m_browser, next.Get()));
            ASSERT_TRUE(Pump([&] { return completed(after); }));
            EXPECT_FALSE(completed(url));
        }
        EXPECT_EQ(server.credentialsFor("/realm-" + std::string(c.realm) + "/page"), c.credentials);
        ASSERT_TRUE(Pump([&] { return std::filesystem::exists(owner); }));
        std::ifstream ownerFile(owner);
        std::string line;
        std::getline(ownerFile, line);
        ASSERT_NE(line.rfind(' '), std::string::npos) << "the prompt was not shown";
        EXPECT_EQ(std::stoul(line.substr(line.rfind(' ') + 1), nullptr, 16), m_parent) << line;
    }
    std::filesystem::remove(owner);
}


TEST_F(WebKitBrowserTest, TheFactoryAnswersToItsNameAndTheFirstRuntimesName)
{
    ZRBrowserFactory* byDefault = nullptr;
    ZRAutoRef<ZRStringRef> defaultName(Str("default"));
    ASSERT_TRUE(ZRBrowserFactoryGet(defaultName.Get(), &byDefault));
    for (const char* name : {"WebKit", "webkit", "CEF", "cef"}) {
        SCOPED_TRACE(name);
        ZRBrowserFactory* factory = nullptr;
        ZRAutoRef<ZRStringRef> text(Str(name));
        ASSERT_TRUE(ZRBrowserFactoryGet(text.Get(), &factory));
        EXPECT_EQ(factory, byDefault);
    }
}

TEST_F(WebKitBrowserTest, HTMLTextRaisesNoEventsAndAPageRaisesFourInOrder)
{
    RecordingHandler events;
    ASSERT_TRUE(ZRBrowserSetNavigationHandler(m_browser, events.Get(), nullptr));
    LoadHTML("<html><body><p id=\"p\">hello</p></body></html>");
    EXPECT_EQ(events.calls.size(), 0u);
    EXPECT_EQ(StringProperty(kZRBrowserPropertyUrl), "");
    EXPECT_EQ(Evaluate("document.getElementById('p').textContent"), "hello");

    LoopbackServer server;
    std::string url = server.URL("/first");
    ZRAutoRef<ZRStringRef> target(Str(url.c_str()));
    ASSERT_TRUE(ZRBrowserGoToURL(m_browser, target.Get()));
    ASSERT_TRUE(Pump([&] { return events.calls.size() >= 4; }));
    ASSERT_EQ(events.calls.size(), 4u);
    EXPECT_EQ(events.calls[0], "<null>|<pointer>|0|0|false|" + url + "|<null>");
    EXPECT_EQ(events.calls[1], "<null>|<pointer>|1|0|false|" + url + "|<null>");
    EXPECT_EQ(events.calls[2], "<null>|<pointer>|1|1|false|" + url + "|<null>");
    EXPECT_EQ(events.calls[3], "<null>|<pointer>|0|1|false|" + url + "|<null>");
    EXPECT_EQ(StringProperty(kZRBrowserPropertyUrl), url);
    EXPECT_NE(StringProperty(kZRBrowserPropertyHtmlText).find("page /first"), std::string::npos);
    bool secure = true;
    ASSERT_TRUE(ZRBrowserGetBoolProperty(m_browser, kZRBrowserPropertyIsSecure, &secure));
    EXPECT_FALSE(secure);
}

TEST_F(WebKitBrowserTest, AFailedLoadCarriesTheRuntimesErrorText)
{
    RecordingHandler events;
    ASSERT_TRUE(ZRBrowserSetNavigationHandler(m_browser, events.Get(), nullptr));
    // A port nothing listens on: the server is made and gone.
    std::string url;
    {
        LoopbackServer gone;
        url = gone.URL("/nothing");
    }
    ZRAutoRef<ZRStringRef> target(Str(url.c_str()));
    ASSERT_TRUE(ZRBrowserGoToURL(m_browser, target.Get()));
    ASSERT_TRUE(Pump([&] { return events.calls.size() >= 4; }));
    ASSERT_EQ(events.calls.size(), 4u);
    const std::string prefix = "<null>|<pointer>|";
    EXPECT_EQ(events.calls[2].rfind(prefix + "1|2|false|" + url + "|", 0), 0u) << events.calls[2];
    EXPECT_EQ(events.calls[3].rfind(prefix + "0|2|false|" + url + "|", 0), 0u) << events.calls[3];
    // Both failures carry the same, non-empty text.
    std::string error = events.calls[2].substr(events.calls[2].rfind('|') + 1);
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error, "<null>");
    EXPECT_EQ(events.calls[3].substr(events.calls[3].rfind('|') + 1), error);
}

TEST_F(WebKitBrowserTest, ScriptsAnswerTextsAndIntegersAndFailuresFail)
{
    LoadHTML("<html><body></body></html>");
    struct Case {
        const char* script;
        bool ok;
        const char* answer;
    };
    const Case cases[] = {
        {"6 * 7", true, "42"},
        {"'a' + 'b'", true, "ab"},
        {"''", true, ""},
        {"-5", true, "-5"},
        {"throw new Error('no')", false, "<failed>"},
        {"({})", false, "<failed>"},
        {"1.5", false, "<failed>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        bool ok = false;
        EXPECT_EQ(Evaluate(c.script, &ok), c.answer);
        EXPECT_EQ(ok, c.ok);
    }

    // The scrollbar properties go through the page's body style.
    bool enabled = false;
    ASSERT_TRUE(ZRBrowserGetBoolProperty(m_browser, kZRBrowserPropertyVerticalScrollbarEnabled, &enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(ZRBrowserSetBoolProperty(m_browser, kZRBrowserPropertyVerticalScrollbarEnabled, false));
    EXPECT_EQ(Evaluate("document.body.style.overflowY"), "hidden");
    ASSERT_TRUE(ZRBrowserGetBoolProperty(m_browser, kZRBrowserPropertyVerticalScrollbarEnabled, &enabled));
    EXPECT_FALSE(enabled);
    ASSERT_TRUE(ZRBrowserSetBoolProperty(m_browser, kZRBrowserPropertyVerticalScrollbarEnabled, true));
    EXPECT_EQ(Evaluate("document.body.style.overflowY"), "");

    // Ids the browser does not serve answer true and change nothing.
    int32_t number = 7;
    EXPECT_TRUE(ZRBrowserSetIntegerProperty(m_browser, kZRBrowserPropertyDataDetectorTypes, 3));
    EXPECT_TRUE(ZRBrowserGetIntegerProperty(m_browser, kZRBrowserPropertyDataDetectorTypes, &number));
    EXPECT_EQ(number, 7);
    ZRAutoRef<ZRStringRef> ignored(Str("http://elsewhere.invalid/"));
    EXPECT_TRUE(ZRBrowserSetStringProperty(m_browser, kZRBrowserPropertyUrl, ignored.Get()));
    EXPECT_EQ(StringProperty(kZRBrowserPropertyUrl), "");
}

TEST_F(WebKitBrowserTest, PagesCallTheNamedHandlersWithTheirArguments)
{
    RecordingHandler calls;
    ASSERT_TRUE(ZRBrowserSetJavaScriptHandler(m_browser, calls.Get(), nullptr));
    ZRAutoRef<ZRStringRef> names(Str("save\nlog"));
    ASSERT_TRUE(ZRBrowserSetStringProperty(m_browser, kZRBrowserPropertyJavaScriptHandlers, names.Get()));
    EXPECT_EQ(StringProperty(kZRBrowserPropertyJavaScriptHandlers), "save\nlog");
    LoadHTML("<html><body></body></html>");

    Evaluate("save(7, 'text', {flag: true}, [1.5, 'x']); 0");
    ASSERT_TRUE(Pump([&] { return calls.calls.size() >= 1; }));
    EXPECT_EQ(calls.calls[0], "<null>|<pointer>|save|(7,text,{flag:true},(1.5,x))");
    // Arguments with no engine form drop the call; a name not in the list is not there at all.
    bool ok = false;
    Evaluate("log(null); log(1); 0");
    ASSERT_TRUE(Pump([&] { return calls.calls.size() >= 2; }));
    EXPECT_EQ(calls.calls[1], "<null>|<pointer>|log|(1)");
    EXPECT_EQ(Evaluate("typeof other", &ok), "undefined");

    // Cleared, the page's functions go with the next document.
    ZRAutoRef<ZRStringRef> none(Str(""));
    ASSERT_TRUE(ZRBrowserSetStringProperty(m_browser, kZRBrowserPropertyJavaScriptHandlers, none.Get()));
    EXPECT_EQ(StringProperty(kZRBrowserPropertyJavaScriptHandlers), "");
    LoadHTML("<html><body></body></html>");
    EXPECT_EQ(Evaluate("typeof save"), "undefined");
}

TEST_F(WebKitBrowserTest, TheModuleDecidesThePagesOwnNavigations)
{
    LoopbackServer server;
    RecordingHandler events;
    ASSERT_TRUE(ZRBrowserSetNavigationHandler(m_browser, events.Get(), nullptr));
    std::string first = server.URL("/first");
    ZRAutoRef<ZRStringRef> target(Str(first.c_str()));
    ASSERT_TRUE(ZRBrowserGoToURL(m_browser, target.Get()));
    ASSERT_TRUE(Pump([&] { return events.calls.size() >= 4; }));

    // Refused: the page's link goes nowhere.
    RecordingHandler refuse("true");
    ASSERT_TRUE(ZRBrowserSetNavigationRequestHandler(m_browser, refuse.Get(), nullptr));
    Evaluate("document.getElementById('next').click(); 0");
    ASSERT_TRUE(Pump([&] { return refuse.calls.size() >= 1; }));
    Pump([] { return false; }, 0.5);
    EXPECT_EQ(StringProperty(kZRBrowserPropertyUrl), first);
    EXPECT_EQ(events.calls.size(), 4u);

    // Not taken over, it goes ahead.
    RecordingHandler allow("false");
    ASSERT_TRUE(ZRBrowserSetNavigationRequestHandler(m_browser, allow.Get(), nullptr));
    Evaluate("document.getElementById('next').click(); 0");
    ASSERT_TRUE(Pump([&] { return events.calls.size() >= 8; }));
    EXPECT_EQ(StringProperty(kZRBrowserPropertyUrl), server.URL("/next"));
    EXPECT_EQ(allow.calls.size(), 1u);
}

TEST_F(WebKitBrowserTest, LocalFilesLoadAndTheUserAgentReachesTheServer)
{
    char folder[] = "/tmp/browser_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/page.html";
    std::ofstream(path) << "<html><body><p id=\"p\">from a file</p></body></html>";
    RecordingHandler events;
    ASSERT_TRUE(ZRBrowserSetNavigationHandler(m_browser, events.Get(), nullptr));
    std::string url = "file://" + path;
    ZRAutoRef<ZRStringRef> target(Str(url.c_str()));
    ASSERT_TRUE(ZRBrowserGoToURL(m_browser, target.Get()));
    ASSERT_TRUE(Pump([&] { return events.calls.size() >= 4; }));
    EXPECT_EQ(Evaluate("document.getElementById('p').textContent"), "from a file");
    std::remove(path.c_str());
    rmdir(folder);

    LoopbackServer server;
    ZRAutoRef<ZRStringRef> agent(Str("wexmoral-test/1.0"));
    ASSERT_TRUE(ZRBrowserSetStringProperty(m_browser, kZRBrowserPropertyUserAgent, agent.Get()));
    EXPECT_EQ(StringProperty(kZRBrowserPropertyUserAgent), "wexmoral-test/1.0");
    std::string page = server.URL("/agent");
    ZRAutoRef<ZRStringRef> next(Str(page.c_str()));
    ASSERT_TRUE(ZRBrowserGoToURL(m_browser, next.Get()));
    ASSERT_TRUE(Pump([&] { return events.calls.size() >= 8; }));
    EXPECT_EQ(server.lastUserAgent(), "wexmoral-test/1.0");
}

}  // namespace
