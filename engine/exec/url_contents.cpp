// URL contents by scheme. The prefix is compared without case; what follows it is the path.
#include "exec/url_contents.h"

#include <span>

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/secure_mode.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/hooks.h"
#include "objects/object.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "system/system.h"
#include "system/whole_files.h"

namespace {

// The path after the prefix when url begins with it (and, for reads, has more than it).
bool PathAfter(ZRStringRef url, const char* prefix, uint32_t prefixLength, bool needsPath, ZRStringRef* out)
{
    const uint32_t length = ZRStringGetLength(url);
    // With needsPath, a bare "file:" has length 5, not more than the prefix, and is refused.
    // Without it, the same text matches and yields an empty path.
    if (!ZRStringBeginsWithCString(url, prefix, kZRStringOptionCaseless) || (needsPath && length <= prefixLength))
        return false;
    return ZRStringCopySubstring(url, ZRRange{prefixLength, length - prefixLength}, out);
}

// Trades the pending low-level error for an error status on the context. The constant false lets
// callers return the call directly.
bool Fail(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

// Whether a file whose load failed is there all the same (unreadable, or too large to load), as
// the load resolves its path.
bool FileIsThere(ZRStringRef path)
{
    ZRAutoRef<ZRStringRef> resolved;
    if (!ZRSystemResolvePath(path, resolved.Out())) {
        // The answer is only a hint about a load that already failed, so a path that cannot be
        // resolved counts as absent and its error is dropped.
        ZRErrorReset();
        return false;
    }
    return ZRSystemFileExists(resolved.Get(), true);
}

// A malformed URL is reported in the result and not as an error status, so the script goes on. For
// "foo" the result reads "invalid URL: foo".
void InvalidURL(ZRExecContext& ctxt, ZRStringRef url)
{
    ZRAutoRef<ZRStringRef> text;
    if (ZRStringFormat(text.Out(), "invalid URL: %@", url))
        ZRExecContextSetResult(&ctxt, text.Get());
    else
        ZRErrorReset();
}

}  // namespace

// The values become the message's parameters in the order given, and the parameter list is freed
// here after the send. Without an object, or when the list cannot be built, the message counts as
// not handled and the context keeps its status.
ZRExecStatus ZRExecContextSendURLMessage(ZRExecContext& ctxt, ZRNameRef message, std::span<const ZRValueRef> values,
                                         bool changeDefault, bool unlockMessages)
{
    ZRObject* object = ctxt.GetObject();
    ZRParameter* parameters = nullptr;
    if (object == nullptr || !ZRParameterListCreateWithValues(values, &parameters)) {
        ZRErrorReset();
        return kZRExecStatusNotHandled;
    }
    // The lock is saved and put back around the send, so the handler can be reached while the
    // script has messages locked, and whatever it does to the lock does not outlast the call.
    const bool locked = ZRlockmessages;
    if (unlockMessages)
        ZRlockmessages = false;
    ZRExecStatus status = object->SendMessage(message, parameters, changeDefault, true, false);
    ZRlockmessages = locked;
    ZRParameterListDelete(parameters);
    if (status == kZRExecStatusError)
        ctxt.SetStatus(kZRExecStatusError);
    return status;
}

bool ZRStringHasURLScheme(ZRStringRef url)
{
    const uint32_t length = ZRStringGetLength(url);
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t c = ZRStringGetCharAtIndex(url, i);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c == ':')
            return i >= 2 && i + 1 < length;
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    return false;
}

// The built-in prefixes must be tried before the general scheme test, which "file:/x" would also
// pass. False means that the context is in error. A load that fails without a pending error, or a
// malformed URL, still returns true with the empty string in out.
bool ZRExecContextGetURLContents(ZRExecContext& ctxt, ZRStringRef url, ZRValueRef* out, bool* unreadable,
                                 ZRTextEncoding* encoding)
{
    ZRAutoRef<ZRStringRef> path;
    ZRAutoRef<ZRValueRef> value;
    // Both optional outputs get their defaults first, so branches that never touch them still
    // leave defined values.
    if (unreadable != nullptr)
        *unreadable = false;
    if (encoding != nullptr)
        *encoding = kZRTextEncodingNative;
    if (PathAfter(url, "file:", 5, true, path.Out())) {
        ZRStringRef text = nullptr;
        if (ZRSystemLoadTextFile(path.Get(), &text, encoding))
            value = ZRAutoRef<ZRValueRef>(text);
        else if (ZRErrorIsPending())
            return Fail(ctxt);
        else if (unreadable != nullptr)
            *unreadable = FileIsThere(path.Get());
    } else if (PathAfter(url, "binfile:", 8, true, path.Out())) {
        ZRDataRef data = nullptr;
        if (ZRSystemLoadBinaryFile(path.Get(), &data))
            value = ZRAutoRef<ZRValueRef>(data);
        else if (ZRErrorIsPending())
            return Fail(ctxt);
        else if (unreadable != nullptr)
            *unreadable = FileIsThere(path.Get());
    } else if (PathAfter(url, "resfile:", 8, true, path.Out())) {
        // The loader receives only the path, and value stays unset, so out becomes the empty
        // string whatever the load does.
        ZRSystemLoadResourceFile(path.Get());
    } else if (ZRStringHasURLScheme(url)) {
        // Other schemes are the URL library's: its handler leaves the contents as the URL result.
        ZRValueRef values[] = {url};
        ZRExecContextSendURLMessage(ctxt, ZREngineName<"getURL">(), values, true, true);
        if (ctxt.HasError())
            return false;
        // A clear URL result (no handler set one) reads as empty text, not as the shared null.
        ZRValueRef fetched = nullptr;
        // An unset or clear URL result, or one that cannot be copied, leaves value empty, and any
        // error from the attempt is dropped.
        if (ZRurlresult == nullptr || ZRurlresult->IsClear() || !ZRurlresult->CopyValueRef(&fetched))
            ZRErrorReset();
        else
            value = ZRAutoRef<ZRValueRef>(fetched);
    } else {
        InvalidURL(ctxt, url);
    }
    *out = value ? value.Take() : ZRRetain(ZRValueRef(kZREmptyString));
    return true;
}

// False is returned when the value cannot be converted, a save leaves an error pending, or the
// handler puts the context in error. A save that fails with no pending error still returns true.
bool ZRExecContextSetURLContents(ZRExecContext& ctxt, ZRStringRef url, ZRValueRef value, ZRTextEncoding encoding)
{
    ZRAutoRef<ZRStringRef> path;
    if (PathAfter(url, "file:", 5, false, path.Out())) {
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.ConvertToString(value, text.Out()))
            return false;
        if (!ZRSystemSaveTextFile(path.Get(), text.Get(), encoding) && ZRErrorIsPending())
            return Fail(ctxt);
        return true;
    }
    if (PathAfter(url, "binfile:", 8, false, path.Out())) {
        ZRAutoRef<ZRDataRef> data;
        if (!ctxt.ConvertToData(value, data.Out()))
            return false;
        if (!ZRSystemSaveBinaryFile(path.Get(), data.Get()) && ZRErrorIsPending())
            return Fail(ctxt);
        return true;
    }
    if (PathAfter(url, "resfile:", 8, false, path.Out())) {
        ZRAutoRef<ZRDataRef> data;
        if (!ctxt.ConvertToData(value, data.Out()))
            return false;
        ZRSystemSaveResourceFile(path.Get(), data.Get());
        return true;
    }
    if (ZRStringHasURLScheme(url)) {
        // The new contents come first and the URL second, which is the order in which the handler
        // receives its parameters.
        ZRValueRef values[] = {value, url};
        ZRExecContextSendURLMessage(ctxt, ZREngineName<"putURL">(), values, false, true);
        return !ctxt.HasError();
    }
    InvalidURL(ctxt, url);
    return true;
}

void ZRExecContextDeleteURL(ZRExecContext& ctxt, ZRStringRef url)
{
    ZRAutoRef<ZRStringRef> path;
    if (PathAfter(url, "file:", 5, true, path.Out()) || PathAfter(url, "binfile:", 8, true, path.Out())) {
        // The permission is checked before the file is touched. A refusal has already set the
        // error status, so returning is enough.
        if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
            return;
        // Both outcomes are told through the result: cleared on success, a message on failure. A
        // failed delete does not put the context in error.
        if (ZRSystemDeleteFile(path.Get())) {
            ZRExecContextClearResult(&ctxt);
        } else {
            ZRErrorReset();
            ZRExecContextSetResultToCString(&ctxt, "can't delete that file");
        }
        return;
    }
    if (PathAfter(url, "resfile:", 8, true, path.Out())) {
        // Deleting a resource file is done by saving empty data to it.
        ZRSystemSaveResourceFile(path.Get(), kZREmptyData);
        return;
    }
    // PathAfter also returns false when copying the path fails. That error has to be handled
    // before the URL is judged as some other scheme.
    if (ZRErrorIsPending())
        return (void)Fail(ctxt);
    if (!ZRStringHasURLScheme(url)) {
        InvalidURL(ctxt, url);
        return;
    }
    // Sent as a script would: the handler's result is the delete's.
    ZRValueRef values[] = {url};
    const ZRExecStatus status = ZRExecContextSendURLMessage(ctxt, ZREngineName<"deleteURL">(), values, true, true);
    // The fallback runs only when no handler settled the request, either because none took it or
    // because one passed it on.
    if (status == kZRExecStatusPass || status == kZRExecStatusNotHandled)
        ZRHookUrlRequestFallback(ctxt, ZRHookUrlRequest::kDelete, url);
}
