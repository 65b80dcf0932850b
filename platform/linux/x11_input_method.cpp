// The input method over Xlib's XIM: the input method the XMODIFIERS setting names, else Xlib's
// own (which composes dead keys and compose sequences). Uncommitted text comes through the
// preedit callbacks while Xlib filters the keys that make it; committed text comes as a key press
// that the lookup turns into text.
#include "x11_input_method.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <vector>

namespace {

// Declared ahead because the input method below owns its contexts while each context points back
// to it.
struct Context;

}  // namespace

struct ZRHostInputMethod {
    Display* display = nullptr;
    XIM im = nullptr;
    // The style for contexts whose uncommitted text is drawn through callbacks, and the one used
    // when the input method draws it at a spot. Either may hold the plain fallback, or 0 when
    // nothing suitable was supported.
    XIMStyle inlineStyle = 0;
    XIMStyle ownWindowStyle = 0;
    bool inlineInput = true;
    // Held by pointer so a context keeps its address when the vector grows; the preedit callbacks
    // carry that raw address as client data.
    std::vector<std::unique_ptr<Context>> contexts;
    // Compositions queued by the callbacks, oldest first, until ZRHostInputMethodNextComposition
    // takes them.
    std::deque<ZRHostComposition> pending;
};

namespace {

// A window's input context and the uncommitted text the input method drew into it.
struct Context {
    ZRHostInputMethod* method = nullptr;
    Window window = 0;
    XIC ic = nullptr;
    XIMCallback start{}, done{}, draw{}, caret{};
    // Kept as code points because the draw and caret callbacks count in characters; Report
    // converts to UTF-16 on the way out.
    std::u32string preedit;
    // An index into preedit in code points, kept between 0 and its size, where the size means
    // after the last character.
    uint32_t caretAt = 0;
};

// Returns null for a null method as well as for an unattached window, so callers need only the one
// check.
Context* Find(ZRHostInputMethod* method, Window window)
{
    if (method == nullptr)
        return nullptr;
    for (const auto& context : method->contexts)
        if (context->window == window)
            return context.get();
    return nullptr;
}

std::u32string DecodeUtf8(const char* bytes, size_t length)
{
    std::u32string out;
    for (size_t at = 0; at < length;) {
        const uint8_t lead = uint8_t(bytes[at]);
        // The lead byte gives the sequence length, and the mask on the next line keeps its payload
        // bits. For C3 A9 the count is 2, the mask 0x7F >> 2 is 0x1F, and 0x03 shifted by 6 with
        // 0x29 added gives U+00E9.
        const size_t count = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t codepoint = count == 1 ? lead : lead & (0x7F >> count);
        // The second bound stops a sequence cut off at the end of the input from reading past it.
        for (size_t i = 1; i < count && at + i < length; ++i)
            codepoint = (codepoint << 6) | (uint8_t(bytes[at + i]) & 0x3F);
        out.push_back(codepoint);
        at += count;
    }
    return out;
}

// The text as UTF-16, and the offset of the code point index in it.
std::u16string ToUtf16(const std::u32string& text, uint32_t index, uint32_t* unitIndex)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The offset is taken before the character is written, so it points at the character's
        // first unit. With U+1F600 followed by a letter, index 1 becomes offset 2.
        if (i == index)
            *unitIndex = uint32_t(out.size());
        const char32_t c = text[i];
        if (c > 0xFFFF && c <= 0x10FFFF) {
            // A surrogate pair: U+1F600 less 0x10000 is 0xF600, whose top bits 0x3D give 0xD83D
            // and whose low ten bits 0x200 give 0xDE00.
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            // Values above 0x10FFFF have no UTF-16 form and become the replacement character.
            out.push_back(c > 0xFFFF ? u'\uFFFD' : char16_t(c));
        }
    }
    // The loop sets no offset for an index at or past the end, which includes empty text, so the
    // caret goes after the last unit.
    if (index >= text.size())
        *unitIndex = uint32_t(out.size());
    return out;
}

// Queues a snapshot of the whole uncommitted text, not the change, so a reader can replace what it
// showed before. Empty text is still marked as composing; it tells the reader to clear its
// display.
void Report(Context* context)
{
    ZRHostComposition composition;
    composition.window = uint32_t(context->window);
    composition.composing = true;
    composition.text = ToUtf16(context->preedit, context->caretAt, &composition.caret);
    context->method->pending.push_back(std::move(composition));
}

// Clears what an earlier composition may have left, without a report, as there is nothing new to
// show until the first draw.
int PreeditStart(XIC, XPointer data, XPointer)
{
    auto* context = reinterpret_cast<Context*>(data);
    context->preedit.clear();
    context->caretAt = 0;
    return -1;  // no limit on its length
}

void PreeditDone(XIC, XPointer data, XPointer)
{
    auto* context = reinterpret_cast<Context*>(data);
    // When the last draw already emptied the text, that draw reported it, and a second empty
    // composition would add nothing.
    if (context->preedit.empty())
        return;
    context->preedit.clear();
    context->caretAt = 0;
    Report(context);
}

// Applies one edit: chg_length characters from chg_first are replaced by the new text, so a null
// text is a plain deletion and a zero length a plain insertion.
void PreeditDraw(XIC, XPointer data, XPointer call)
{
    auto* context = reinterpret_cast<Context*>(data);
    const auto* draw = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call);
    // The range comes from the input method and is cut to the text held here, since replace throws
    // when the start is past the end. With "abc", a first of 1 and a length of 5 become 1 and 2,
    // so drawing "x" leaves "ax".
    const size_t first = std::min<size_t>(size_t(std::max(draw->chg_first, 0)), context->preedit.size());
    const size_t length = std::min<size_t>(size_t(std::max(draw->chg_length, 0)), context->preedit.size() - first);
    std::u32string text;
    if (draw->text != nullptr) {
        if (draw->text->encoding_is_wchar && draw->text->string.wide_char != nullptr)
            text.assign(draw->text->string.wide_char, draw->text->string.wide_char + draw->text->length);
        else if (!draw->text->encoding_is_wchar && draw->text->string.multi_byte != nullptr)
            text = DecodeUtf8(draw->text->string.multi_byte, std::strlen(draw->text->string.multi_byte));
    }
    context->preedit.replace(first, length, text);
    // Clamped after the replacement, against the new size: a caret of 9 in "ax" becomes 2.
    context->caretAt = uint32_t(std::clamp<int>(draw->caret, 0, int(context->preedit.size())));
    Report(context);
}

// Moves the caret without changing the text. Directions with no case here, such as moves by word
// or line, leave it where it is.
void PreeditCaret(XIC, XPointer data, XPointer call)
{
    auto* context = reinterpret_cast<Context*>(data);
    auto* caret = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(call);
    const int size = int(context->preedit.size());
    int position = int(context->caretAt);
    switch (caret->direction) {
    case XIMForwardChar:
        position = std::min(position + 1, size);
        break;
    case XIMBackwardChar:
        position = std::max(position - 1, 0);
        break;
    case XIMLineStart:
        position = 0;
        break;
    case XIMLineEnd:
        position = size;
        break;
    case XIMAbsolutePosition:
        position = std::clamp(caret->position, 0, size);
        break;
    default:
        break;
    }
    // The callback also answers: the input method reads the resulting position back from this
    // field, so it is written even when nothing moved.
    caret->position = position;
    if (uint32_t(position) != context->caretAt) {
        context->caretAt = uint32_t(position);
        Report(context);
    }
}

// Picks by the caller's order of preference, not the order the input method lists. A style must
// match exactly, preedit and status parts together; 0 means none did.
XIMStyle Choose(XIMStyles* styles, std::initializer_list<XIMStyle> wanted)
{
    for (XIMStyle want : wanted)
        for (unsigned short i = 0; styles != nullptr && i < styles->count_styles; ++i)
            if (styles->supported_styles[i] == want)
                return want;
    return 0;
}

}  // namespace

ZRHostInputMethod* ZRHostInputMethodOpen(Display* display)
{
    // The XMODIFIERS setting names the input method; without one Xlib's own does.
    XSetLocaleModifiers("");
    // This depends on the locale modifiers set just before, which is why the fallback below
    // changes them and opens again.
    XIM im = XOpenIM(display, nullptr, nullptr, nullptr);
    if (im == nullptr) {
        XSetLocaleModifiers("@im=none");
        im = XOpenIM(display, nullptr, nullptr, nullptr);
    }
    if (im == nullptr)
        return nullptr;
    XIMStyles* styles = nullptr;
    // XGetIMValues returns null on success, otherwise the name of the first argument it could not
    // get.
    if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr) {
        XCloseIM(im);
        return nullptr;
    }
    auto* method = new (std::nothrow) ZRHostInputMethod;
    if (method == nullptr) {
        XFree(styles);
        XCloseIM(im);
        return nullptr;
    }
    method->display = display;
    method->im = im;
    // Styles without callbacks or a spot, the fallback for both modes when the input method offers
    // nothing richer.
    const XIMStyle plain = Choose(styles, {XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone,
                                           XIMPreeditNothing | XIMStatusNone, XIMPreeditNone | XIMStatusNothing});
    method->inlineStyle = Choose(styles, {XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditCallbacks | XIMStatusNone});
    method->ownWindowStyle =
        Choose(styles, {XIMPreeditPosition | XIMStatusNothing, XIMPreeditPosition | XIMStatusNone});
    if (method->inlineStyle == 0)
        method->inlineStyle = plain;
    if (method->ownWindowStyle == 0)
        method->ownWindowStyle = plain;
    XFree(styles);
    // One style may still be 0 while the other is usable; ZRHostInputMethodAttach then creates no
    // context in the mode that lacks one.
    if (method->inlineStyle == 0 && method->ownWindowStyle == 0) {
        ZRHostInputMethodClose(method);
        return nullptr;
    }
    return method;
}

void ZRHostInputMethodClose(ZRHostInputMethod* method)
{
    if (method == nullptr)
        return;
    // The input contexts go first, while the Context objects their callbacks point to still exist,
    // and before the XIM they belong to is closed.
    for (const auto& context : method->contexts)
        if (context->ic != nullptr)
            XDestroyIC(context->ic);
    method->contexts.clear();
    XCloseIM(method->im);
    delete method;
}

// Takes effect for windows attached afterwards; an existing context keeps the style it was created
// with.
void ZRHostInputMethodSetInline(ZRHostInputMethod* method, bool inlineInput)
{
    if (method != nullptr)
        method->inlineInput = inlineInput;
}

// Creates the window's input context. On any failure the window simply stays unattached, and
// ZRHostInputMethodLookup falls back to plain XLookupString for it.
void ZRHostInputMethodAttach(ZRHostInputMethod* method, Window window)
{
    if (method == nullptr || Find(method, window) != nullptr)
        return;
    auto context = std::unique_ptr<Context>(new (std::nothrow) Context);
    if (context == nullptr)
        return;
    context->method = method;
    context->window = window;
    const XIMStyle style = method->inlineInput ? method->inlineStyle : method->ownWindowStyle;
    if (style == 0)
        return;
    XVaNestedList preedit = nullptr;
    // The nested list holds a pointer to this, so it is declared outside the branch to outlive the
    // XCreateIC call.
    XPoint spot{0, 0};
    if ((style & XIMPreeditCallbacks) != 0) {
        // The address handed to the callbacks is that of the heap object, which the later move
        // into the vector does not change.
        const auto client = reinterpret_cast<XPointer>(context.get());
        // The start callback answers the longest text it takes, which XIMProc's type leaves out;
        // the generic function type carries it through the cast.
        context->start = XIMCallback{client, reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(PreeditStart))};
        context->done = XIMCallback{client, reinterpret_cast<XIMProc>(PreeditDone)};
        context->draw = XIMCallback{client, reinterpret_cast<XIMProc>(PreeditDraw)};
        context->caret = XIMCallback{client, reinterpret_cast<XIMProc>(PreeditCaret)};
        preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &context->start, XNPreeditDoneCallback, &context->done,
                                      XNPreeditDrawCallback, &context->draw, XNPreeditCaretCallback, &context->caret,
                                      nullptr);
    } else if ((style & XIMPreeditPosition) != 0) {
        preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    }
    if (preedit != nullptr) {
        context->ic = XCreateIC(method->im, XNInputStyle, style, XNClientWindow, window, XNFocusWindow, window,
                                XNPreeditAttributes, preedit, nullptr);
        XFree(preedit);
    } else {
        context->ic =
            XCreateIC(method->im, XNInputStyle, style, XNClientWindow, window, XNFocusWindow, window, nullptr);
    }
    if (context->ic == nullptr)
        return;
    try {
        method->contexts.push_back(std::move(context));
    } catch (const std::bad_alloc&) {
        // A push_back that fails to allocate has not moved from its argument, so context still
        // owns the object and its ic can be destroyed here.
        XDestroyIC(context->ic);
    }
}

void ZRHostInputMethodDetach(ZRHostInputMethod* method, Window window)
{
    if (method == nullptr)
        return;
    auto& contexts = method->contexts;
    const auto found = std::find_if(contexts.begin(), contexts.end(),
                                    [window](const auto& context) { return context->window == window; });
    if (found == contexts.end())
        return;
    // Destroyed before the erase frees the Context that its callbacks point to.
    XDestroyIC((*found)->ic);
    contexts.erase(found);
    // Comes last so that a composition queued while the input context was being destroyed is
    // dropped too.
    std::erase_if(method->pending, [window](const ZRHostComposition& c) { return c.window == uint32_t(window); });
}

void ZRHostInputMethodFocus(ZRHostInputMethod* method, Window window, bool focused)
{
    if (Context* context = Find(method, window)) {
        if (focused)
            XSetICFocus(context->ic);
        else
            XUnsetICFocus(context->ic);
    }
}

// Give it each event before handling it; true means the input method consumed the event and the
// caller should drop it. The preedit callbacks can run inside this call, so compositions may be
// waiting afterwards.
bool ZRHostInputMethodFilter(ZRHostInputMethod* method, XEvent* event)
{
    return method != nullptr && XFilterEvent(event, None) == True;
}

int ZRHostInputMethodLookup(ZRHostInputMethod* method, XKeyEvent* event, std::string* text, KeySym* keysym)
{
    // A press of keycode 0 is how an input method hands over what it composed. Another program can
    // send one too, and Xlib's own input method would then read a composition it never made
    // through indexes it never set; no keyboard has that key, so a sent one types nothing.
    if (event->keycode == 0 && event->send_event) {
        text->clear();
        *keysym = NoSymbol;
        return 0;
    }
    // Xutf8LookupString is defined for key presses only, so releases take the XLookupString path,
    // as do windows without a context.
    Context* context = event->type == KeyPress ? Find(method, event->window) : nullptr;
    char buffer[64];
    if (context == nullptr) {
        const int length = XLookupString(event, buffer, sizeof buffer, keysym, nullptr);
        text->assign(buffer, size_t(std::max(length, 0)));
        return int(text->size());
    }
    Status status = 0;
    int length = Xutf8LookupString(context->ic, event, buffer, sizeof buffer, keysym, &status);
    // On overflow the return value is the size needed and the buffer holds nothing usable, so the
    // same event is looked up again with enough room. A commit of 30 three-byte characters needs
    // 90 bytes and takes this path.
    if (status == XBufferOverflow) {
        std::string larger(size_t(length), '\0');
        length = Xutf8LookupString(context->ic, event, larger.data(), length, keysym, &status);
        text->assign(larger.data(), size_t(std::max(length, 0)));
    } else {
        text->assign(buffer, size_t(std::max(length, 0)));
    }
    // The status says which results are valid. A commit with text alone leaves keysym unset, and a
    // key with a keysym alone has no text, so each is cleared unless the status vouches for it.
    if (status != XLookupKeySym && status != XLookupBoth)
        *keysym = NoSymbol;
    if (status != XLookupChars && status != XLookupBoth)
        text->clear();
    return int(text->size());
}

// Hands out one composition per call, oldest first; call it until it returns false to drain the
// queue.
bool ZRHostInputMethodNextComposition(ZRHostInputMethod* method, ZRHostComposition* out)
{
    if (method == nullptr || method->pending.empty())
        return false;
    *out = std::move(method->pending.front());
    method->pending.pop_front();
    return true;
}

void ZRHostInputMethodReset(ZRHostInputMethod* method, Window window)
{
    Context* context = Find(method, window);
    if (context == nullptr)
        return;
    // What the input method still held is dropped, not typed.
    if (char* left = Xutf8ResetIC(context->ic))
        XFree(left);
    // Cleared directly instead of through Report, so these lines queue no empty composition; the
    // caller has to clear its own display.
    context->preedit.clear();
    context->caretAt = 0;
}

void ZRHostInputMethodSetSpot(ZRHostInputMethod* method, Window window, int32_t x, int32_t y)
{
    Context* context = Find(method, window);
    if (context == nullptr)
        return;
    // XPoint holds 16-bit coordinates, so the position is clamped first: an x of 40000 becomes
    // 32767 instead of wrapping to a negative value.
    XPoint spot{short(std::clamp(x, -32768, 32767)), short(std::clamp(y, -32768, 32767))};
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    if (preedit == nullptr)
        return;
    XSetICValues(context->ic, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
}

bool ZRHostInputMethodIsCommit(const std::string& text, ZRHostComposition* out)
{
    const std::u32string decoded = DecodeUtf8(text.data(), text.size());
    // Counted in code points, not bytes: a single accented letter of two bytes is left to be
    // handled as an ordinary key, while two or more characters from one press are taken as a
    // commit. On false, out is untouched.
    if (decoded.size() < 2)
        return false;
    out->composing = false;
    out->text = ToUtf16(decoded, 0, &out->caret);
    out->caret = 0;
    return true;
}
