// The script exchange with a page: a script sent to the web runtime and its answer awaited, beside
// one idle pass of the run-loop callback that drives the runtime (the floor of any exchange). Needs
// an X display ($DISPLAY, for example an Xvfb) and the web runtime; without them both skip.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <cstdlib>

#include "browser/browser_object.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

ZRBrowser* s_browser = nullptr;

ZRBrowser* Browser()
{
    static bool tried = false;
    if (tried)
        return s_browser;
    tried = true;
    Display* display = std::getenv("DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
    ZRBrowserFactory* factory = nullptr;
    if (display == nullptr || !ZRBrowserFactoryGet(kZREmptyString, &factory))
        return nullptr;
    Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    if (!ZRBrowserFactoryCreateBrowser(factory, nullptr, reinterpret_cast<void*>(parent), &s_browser))
        return nullptr;
    ZRStringRef html = nullptr;
    ZRStringRef base = nullptr;
    ZRStringCreateWithCString("<html><body>bench</body></html>", &html);
    ZRStringCreateWithCString("http://browser.invalid/", &base);
    ZRBrowserLoadHTMLText(s_browser, html, base);
    ZRValueRelease(html);
    ZRValueRelease(base);
    // The first answer waits for the page's process to start; it is not what is measured.
    ZRStringRef warm = nullptr;
    ZRStringRef answer = nullptr;
    ZRStringCreateWithCString("0", &warm);
    ZRBrowserEvaluateJavaScript(s_browser, warm, &answer);
    ZRValueRelease(warm);
    ZRValueRelease(answer);
    return s_browser;
}

void BM_BrowserScriptRoundTrip(benchmark::State& state)
{
    ZRBrowser* browser = Browser();
    if (browser == nullptr) {
        state.SkipWithError("browser not available (needs $DISPLAY and libwebkit2gtk-4.1)");
        return;
    }
    ZRStringRef script = nullptr;
    ZRStringCreateWithCString("6 * 7", &script);
    for (auto _ : state) {
        ZRStringRef result = nullptr;
        if (!ZRBrowserEvaluateJavaScript(browser, script, &result)) {
            state.SkipWithError("the page did not answer");
            break;
        }
        ZRValueRelease(result);
    }
    ZRValueRelease(script);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrowserScriptRoundTrip)->Unit(benchmark::kMicrosecond);

// Baseline: one pass of the run-loop callback with nothing for the runtime to do.
void BM_BrowserIdleRunloopPass(benchmark::State& state)
{
    if (Browser() == nullptr) {
        state.SkipWithError("browser not available (needs $DISPLAY and libwebkit2gtk-4.1)");
        return;
    }
    for (auto _ : state)
        ZRBrowserLibraryRunloopCallback(nullptr);
}
BENCHMARK(BM_BrowserIdleRunloopPass)->Unit(benchmark::kMicrosecond);

}  // namespace
