// The URL statements and functions of the network family: the engine does no URL transfers of its
// own, so load, unload, post, cachedUrls and urlStatus hand their work to the URL library's
// handlers; dnsServers, the proxy function and the "ftpProxy" and "urlResponse" properties.
#include <string>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "exec/url_contents.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/network.h"
#include "runtime/engine_names.h"
#include "system/native_text.h"
#include "system/system.h"

namespace {

// Hands URL work to message handlers and turns their answers into script values. The bodies that
// send a message pack their arguments into an array, and those that expect an answer read it from
// a shared variable: ZRurlresult for post, ZRresult for the cached list and the status. The
// urlResponse property reads ZRurlresult without sending anything. The proxy setting lives in two
// variables of this file, apart from the proxy functions, which answer with the empty string.
constexpr uint16_t kDefaultFTPPort = 80;

std::string s_ftpHost;
uint16_t s_ftpPort = kDefaultFTPPort;

void Fail(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// The URL result as a value (empty when it holds nothing); null after a failure.
ZRValueRef CopyURLResult(ZRExecContext& ctxt)
{
    ZRValueRef value = nullptr;
    // The empty string is retained because the caller releases whatever it gets. Null is thus kept
    // free to mean that Fail has already run.
    if (ZRurlresult == nullptr)
        return ZRRetain(ZRValueRef(kZREmptyString));
    if (!ZRurlresult->CopyValueRef(&value)) {
        Fail(ctxt);
        return nullptr;
    }
    return value;
}

// The result variable's value as text, after a handler ran.
void ResultAsString(ZRExecContext& ctxt, ZRStringRef* out)
{
    ZRAutoRef<ZRValueRef> value;
    if (ZRresult == nullptr || ZRresult->IsClear()) {
        *out = ZRRetain(kZREmptyString);
        return;
    }
    if (!ZRresult->CopyValueRef(value.Out())) {
        Fail(ctxt);
        return;
    }
    // A conversion that raised its own error keeps it. Fail would reset the pending error, so it
    // runs only when the context has none.
    if (!ctxt.ConvertToString(value.Get(), out) && !ctxt.HasError())
        Fail(ctxt);
}

// The returned string is borrowed, with no reference added, so callers must not release it.
ZRStringRef NameAsValue(ZRNameRef name)
{
    return name != nullptr ? ZRNameGetString(name) : kZREmptyString;
}

}  // namespace

void ZRNetworkExecLoad(ZRExecContext& ctxt, ZRStringRef url, ZRNameRef message)
{
    // A missing message is still sent, as the empty string, so the handler gets two parameters in
    // either case.
    ZRValueRef values[] = {url, NameAsValue(message)};
    ZRExecContextSendURLMessage(ctxt, ZREngineName<"loadURL">(), values, true, false);
}

void ZRNetworkExecUnload(ZRExecContext& ctxt, ZRStringRef url)
{
    ZRValueRef values[] = {url};
    ZRExecContextSendURLMessage(ctxt, ZREngineName<"unloadURL">(), values, false, false);
}

void ZRNetworkExecPost(ZRExecContext& ctxt, ZRValueRef data, ZRStringRef url)
{
    // Without a scheme no handler runs. The script gets the reason in the result, and it keeps its
    // value.
    if (!ZRStringHasURLScheme(url)) {
        ZRAutoRef<ZRStringRef> text;
        if (ZRStringFormat(text.Out(), "invalid URL: %@", url))
            ZRExecContextSetResult(&ctxt, text.Get());
        else
            Fail(ctxt);
        return;
    }
    ZRValueRef values[] = {data, url};
    if (ZRExecContextSendURLMessage(ctxt, ZREngineName<"postURL">(), values, false, false) == kZRExecStatusError)
        return;
    // A null answer means that CopyURLResult has already reported the failure, so only a real
    // value goes into it.
    ZRAutoRef<ZRValueRef> answer(CopyURLResult(ctxt));
    if (answer && !ctxt.SetIt(answer.Get()))
        Fail(ctxt);
}

void ZRNetworkEvalCachedUrls(ZRExecContext& ctxt, ZRStringRef& out)
{
    // Set to null first, so an early return after a failed send leaves the caller a defined value.
    out = nullptr;
    if (ZRExecContextSendURLMessage(ctxt, ZREngineName<"getCachedURLs">(), {}, false, false) == kZRExecStatusError)
        return;
    ResultAsString(ctxt, &out);
}

void ZRNetworkEvalURLStatus(ZRExecContext& ctxt, ZRStringRef url, ZRStringRef* out)
{
    *out = nullptr;
    ZRValueRef values[] = {url};
    if (ZRExecContextSendURLMessage(ctxt, ZREngineName<"getURLStatus">(), values, false, false) == kZRExecStatusError)
        return;
    ResultAsString(ctxt, out);
}

void ZRNetworkEvalDNSServers(ZRExecContext& ctxt, ZRStringRef& out)
{
    out = nullptr;
    if (!ZRSecurityCheckNetworkAtPosition(0, 0)) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (!ZRSystemGetDNSServers(&out))
        Fail(ctxt);
}

void ZRNetworkEvalHTTPProxyForURL(ZRExecContext&, ZRStringRef, ZRStringRef, ZRStringRef* out)
{
    *out = ZRRetain(kZREmptyString);
}

void ZRNetworkEvalHTTPProxyForURLWithPAC(ZRExecContext& ctxt, ZRStringRef url, ZRStringRef host, ZRStringRef,
                                         ZRStringRef* out)
{
    // The fourth argument is ignored, so both proxy functions give the same answer.
    ZRNetworkEvalHTTPProxyForURL(ctxt, url, host, out);
}

void ZRNetworkGetFTPProxy(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    // The port is shown only together with a host. Without one the property reads as empty and not
    // as a bare :80.
    std::string text = s_ftpHost.empty() ? std::string() : s_ftpHost + ":" + std::to_string(s_ftpPort);
    if (!ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), &value))
        Fail(ctxt);
}

void ZRNetworkSetFTPProxy(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    std::string text = ZRNativeText(value);
    // The first colon splits the text, so proxy:8080 gives the host proxy and the port 8080.
    // Without a colon substr takes the whole text as host, and the port returns to its default.
    size_t colon = text.find(':');
    s_ftpHost = text.substr(0, colon);
    if (colon == std::string::npos) {
        s_ftpPort = kDefaultFTPPort;
        return;
    }
    std::string port = text.substr(colon + 1);
    // These tests keep std::stoul from throwing, as it would on text without digits or on a number
    // too large for its type. Five digits still allow 99999, which the range test below stops.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return;
    unsigned long number = std::stoul(port);
    if (number <= 65535)
        s_ftpPort = uint16_t(number);
}

void ZRNetworkGetURLResponse(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = nullptr;
    // As in post, a null answer has already been reported, and value stays null.
    ZRAutoRef<ZRValueRef> answer(CopyURLResult(ctxt));
    if (answer && !ctxt.ConvertToString(answer.Get(), &value) && !ctxt.HasError())
        Fail(ctxt);
}
