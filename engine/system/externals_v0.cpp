// The older external interface: a handler table from "getXtable", and one table of engine
// callbacks that trade NUL-terminated texts.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "externals_values.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "controls/control.h"
#include "controls/field.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/object_target.h"
#include "graphics/geometry.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/interpreter.h"
#include "system/externals.h"

namespace {

constexpr ZRScriptErrorCode kErrorHandlerFailed = 634;

// The strings handed to the running handler for the call only; freed when it returns.
std::vector<void*>* s_temporaries = nullptr;

// Gives a block to the running handler: it goes on the handler's list and is freed once the
// handler has returned. Null passes through, so a failed conversion can be wrapped directly. If
// the list cannot grow, the block is freed and null comes back, which callers see as one more
// failed conversion.
void* Temporary(void* block)
{
    if (block == nullptr)
        return nullptr;
    if (s_temporaries == nullptr)
        return block;  // outside a handler call the library keeps it
    try {
        s_temporaries->push_back(block);
    } catch (const std::bad_alloc&) {
        ZRMemoryDeallocate(block);
        return nullptr;
    }
    return block;
}

// The two ways a callback ends: Fail writes status 1 and returns null, Succeed writes 0 and
// returns the result if there is one. Both accept a null status from the library.
void* Fail(int32_t* status)
{
    if (status != nullptr)
        *status = 1;
    return nullptr;
}

void* Succeed(int32_t* status, void* result = nullptr)
{
    if (status != nullptr)
        *status = 0;
    return result;
}

bool TextIn(const void* text, bool utf8, ZRStringRef* out)
{
    auto* chars = static_cast<const char*>(text);
    if (chars == nullptr)
        return false;
    bool made = utf8 ? ZRStringCreateWithBytes(chars, std::strlen(chars), kZRStringEncodingUTF8, false, out)
                     : ZRStringCreateWithNativeChars(chars, uint32_t(std::strlen(chars)), out);
    if (!made)
        ZRErrorReset();
    return made;
}

// A new C string of the text: normalised native, or UTF-8.
char* TextOut(ZRStringRef text, bool utf8)
{
    // The block belongs to the caller. One that goes to the library without passing through
    // Temporary is the library's to free, with the EngineFree it got in Prepare.
    char* chars = nullptr;
    bool made = utf8 ? ZRStringConvertToUTF8String(text, &chars) : ZRStringNormalizeAndConvertToCString(text, &chars);
    if (!made) {
        ZRErrorReset();
        return nullptr;
    }
    return chars;
}

// The context decides how the value is turned into text, such as the format of numbers. Handle
// passes its own; the callbacks use the overload below, which builds one from the current
// settings.
char* ValueOut(ZRExecContext& context, ZRValueRef value, bool utf8)
{
    ZRAutoRef<ZRStringRef> text;
    if (!context.ConvertToString(value, text.Out())) {
        ZRErrorReset();
        return nullptr;
    }
    return TextOut(text.Get(), utf8);
}

char* ValueOut(ZRValueRef value, bool utf8)
{
    ZRExecContext context(ZRExternalCurrentContext());
    return ValueOut(context, value, utf8);
}

ZRExecContext* Running()
{
    return ZRactivecontext;
}

// --- Script.

void* SendCardMessage(void* script, bool utf8, int32_t* status)
{
    ZRAutoRef<ZRStringRef> text;
    auto* stack = static_cast<ZRStack*>(ZRdefaultstack.Get());
    ZRObject* card = stack != nullptr ? static_cast<ZRObject*>(stack->GetCurrentCard()) : nullptr;
    if (card == nullptr || !TextIn(script, utf8, text.Out()))
        return Fail(status);
    // The text is a handler of the card while it runs, as "do" text is: it cannot delete the card
    // (or what holds it) under itself.
    card->BeginHandler();
    const ZRExecStatus done = card->Do(text.Get(), nullptr, true);
    card->EndHandler();
    return done == kZRExecStatusNormal ? Succeed(status) : Fail(status);
}

void* EvalExpr(void* expression, bool utf8, int32_t* status)
{
    ZRExecContext* context = Running();
    ZRAutoRef<ZRStringRef> text;
    ZRAutoRef<ZRValueRef> value;
    if (context == nullptr || !TextIn(expression, utf8, text.Out()))
        return Fail(status);
    // The expression is evaluated in the running handler's own context, so its error would carry
    // on into the script that called the external. Setting the status back to normal keeps the
    // failure between the library and this callback.
    if (!context->EvalExpressionText(text.Get(), value.Out()) || context->HasError()) {
        context->SetStatus(kZRExecStatusNormal);
        return Fail(status);
    }
    // Not made temporary: the library keeps this text after the handler returns.
    char* result = ValueOut(value.Get(), utf8);
    return result != nullptr ? Succeed(status, result) : Fail(status);
}

void* GetGlobal(void* name, bool utf8, int32_t* status)
{
    ZRAutoRef<ZRStringRef> text;
    if (!TextIn(name, utf8, text.Out()))
        return Fail(status);
    // A lookup rather than a creation: asking for a global that does not exist fails and leaves no
    // new name or variable behind.
    ZRNameRef found = ZRNameLookupCaseless(text.Get());
    ZRVariable* global = found != nullptr ? ZRVariableFindGlobal(found) : nullptr;
    if (global == nullptr)
        return Fail(status);
    ZRAutoRef<ZRValueRef> value;
    if (!global->CopyValueRef(value.Out())) {
        ZRErrorReset();
        return Fail(status);
    }
    char* result = ValueOut(value.Get(), utf8);
    return result != nullptr ? Succeed(status, result) : Fail(status);
}

void* SetGlobal(void* name, void* value, bool utf8, int32_t* status)
{
    ZRAutoRef<ZRStringRef> nameText, valueText;
    ZRAutoRef<ZRNameRef> global;
    ZRVariable* variable;
    // The name and, where needed, the global are created here, so a set can introduce a global
    // that GetGlobal would have refused.
    if (!TextIn(name, utf8, nameText.Out()) || !TextIn(value, utf8, valueText.Out()) ||
        !ZRNameCreate(nameText.Get(), global.Out()) || !ZRVariableEnsureGlobal(global.Get(), &variable)) {
        ZRErrorReset();
        return Fail(status);
    }
    ZRExecContext context(ZRExternalCurrentContext());
    if (!variable->PutValue(context, valueText.Get(), kZRPutInto))
        return Fail(status);
    return Succeed(status);
}

// The container the running handler's variable of that name stands for, with the key added. A
// variable about to be written stops reading as its own name, as a put from the script makes it.
bool FindContainer(void* name, void* key, bool utf8, ZRContainer& out, bool writing = false)
{
    ZRExecContext* context = Running();
    ZRAutoRef<ZRStringRef> text;
    ZRAutoRef<ZRNameRef> variableName;
    if (context == nullptr || !TextIn(name, utf8, text.Out()) || !ZRNameCreate(text.Get(), variableName.Out())) {
        ZRErrorReset();
        return false;
    }
    ZRVarRef* reference = context->FindVariable(variableName.Get());
    if (reference == nullptr) {
        ZRErrorReset();
        return false;
    }
    if (writing)
        reference->ClearUnsetMarker(*context);
    bool found = reference->EvalContainer(*context, out);
    delete reference;
    if (!found) {
        context->SetStatus(kZRExecStatusNormal);
        return false;
    }
    // A null or empty key means the variable as a whole, so the empty string cannot be used as a
    // key here.
    auto* keyText = static_cast<const char*>(key);
    if (keyText == nullptr || *keyText == '\0')
        return true;
    ZRAutoRef<ZRStringRef> keyString;
    ZRAutoRef<ZRNameRef> keyName;
    if (!TextIn(key, utf8, keyString.Out()) || !ZRNameCreate(keyString.Get(), keyName.Out()) ||
        !out.AddKey(keyName.Get())) {
        ZRErrorReset();
        return false;
    }
    return true;
}

void* GetVariable(void* name, void* key, bool utf8, int32_t* status, bool temporary)
{
    ZRContainer container;
    if (!FindContainer(name, key, utf8, container))
        return Fail(status);
    char* result = ValueOut(container.GetValueRef(), utf8);
    if (result == nullptr)
        return Fail(status);
    return Succeed(status, temporary ? Temporary(result) : result);
}

// Call it only after FindContainer has succeeded: that proves a running context, which is used
// here without a test. A refused store is taken off the context's status, so the script goes on.
bool Store(ZRContainer& container, ZRValueRef value)
{
    ZRExecContext* context = Running();
    if (!container.Set(*context, value, kZRPutInto)) {
        context->SetStatus(kZRExecStatusNormal);
        return false;
    }
    return true;
}

void* SetVariable(void* name, void* key, ZRStringRef value, bool utf8, int32_t* status)
{
    ZRContainer container;
    if (!FindContainer(name, key, utf8, container, true) || !Store(container, value))
        return Fail(status);
    return Succeed(status);
}

// --- Fields and images of the default stack's current card.

// The control of the kind that the text names (by id, else by name or number); the part text
// "true" asks for a card control, "false" for a background one.
ZRControl* FindControl(void* name, void* part, bool utf8, bool byId, ZRObjectType kind)
{
    auto* stack = static_cast<ZRStack*>(ZRdefaultstack.Get());
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    ZRAutoRef<ZRStringRef> text;
    if (card == nullptr || !TextIn(name, utf8, text.Out()))
        return nullptr;
    // The comparison is exact: "True", an empty text or null leaves parent at 0, which names
    // neither layer.
    auto* partText = static_cast<const char*>(part);
    ZRObjectType parent = ZRObjectType(0);
    if (partText != nullptr && std::strcmp(partText, "true") == 0)
        parent = kZRObjectTypeCard;
    else if (partText != nullptr && std::strcmp(partText, "false") == 0)
        parent = kZRObjectTypeBackground;
    ZRControl* found = card->GetChild(byId ? kZRSelectorById : kZRSelectorByExpression, text.Get(), kind, parent);
    ZRErrorReset();
    return found;
}

void* GetField(void* name, void* part, bool utf8, bool byId, int32_t* status)
{
    ZRControl* control = FindControl(name, part, utf8, byId, kZRObjectTypeField);
    ZRAutoRef<ZRStringRef> text;
    if (control == nullptr || !static_cast<ZRField*>(control)->CopyText(0, text.Out())) {
        ZRErrorReset();
        return Fail(status);
    }
    char* result = TextOut(text.Get(), utf8);
    return result != nullptr ? Succeed(status, result) : Fail(status);
}

void* SetField(void* name, void* part, void* value, bool utf8, bool byId, int32_t* status)
{
    ZRControl* control = FindControl(name, part, utf8, byId, kZRObjectTypeField);
    ZRAutoRef<ZRStringRef> text;
    if (control == nullptr || !TextIn(value, utf8, text.Out()) ||
        !static_cast<ZRField*>(control)->SetText(0, text.Get())) {
        ZRErrorReset();
        return Fail(status);
    }
    return Succeed(status);
}

void* ShowImage(void* name, void* part, bool utf8, bool byId, int32_t* status)
{
    ZRControl* control = nullptr;
    auto* text = static_cast<const char*>(name);
    // By id, "1024" goes to FindControl, while a text that starts with anything but a digit is
    // resolved as an object reference, for which part is not used. A null text also takes the
    // second way and fails in TextIn.
    if (!byId || (text != nullptr && text[0] >= '0' && text[0] <= '9')) {
        control = FindControl(name, part, utf8, byId, kZRObjectTypeImage);
    } else {
        // Not an id: one object reference, which must name an image.
        ZRAutoRef<ZRStringRef> reference;
        ZRObjectTarget target;
        ZRExecContext context;
        if (TextIn(name, utf8, reference.Out()) &&
            ZRInterfaceResolveObjectFromWholeText(context, reference.Get(), target) &&
            target.handle.Get()->GetType() == kZRObjectTypeImage)
            control = static_cast<ZRControl*>(target.handle.Get());
    }
    if (control == nullptr)
        return Fail(status);
    control->LayerRedrawAll();
    return Succeed(status);
}

// --- Arrays.

void* GetArray(void* name, void* record, bool utf8Keys, bool utf8Values, int32_t* status)
{
    // Meant to be called twice. With count 0 it only reports how many elements there are, so the
    // library can set aside room; on the next call count is that room. For an array of 5, count 0
    // becomes 5, count 3 fills three entries and stays 3, and count 8 fills five and becomes 5. A
    // value that is no array reports 0 and succeeds.
    auto* array = static_cast<ZRExternalV0Array*>(record);
    ZRContainer container;
    if (array == nullptr || !FindContainer(name, nullptr, utf8Keys, container))
        return Fail(status);
    ZRValueRef value = container.GetValueRef();
    if (value == nullptr || ZRValueGetTypeCode(value) != kZRValueTypeCodeArray) {
        array->count = 0;
        return Succeed(status);
    }
    auto elements = static_cast<ZRArrayRef>(value);
    uint32_t available = ZRArrayGetCount(elements);
    if (array->count == 0) {
        array->count = available;
        return Succeed(status);
    }
    // Keys have to go somewhere whenever any element is asked for.
    if (array->keys == nullptr)
        return Fail(status);
    uint32_t count = array->count < available ? array->count : available;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef element;
    for (uint32_t i = 0; i < count && ZRArrayIterate(elements, &iterator, &key, &element); ++i) {
        // Keys and values are freed after the handler returns, so the library must copy what it
        // wants to keep. A text that could not be made leaves a null entry and does not fail the
        // call.
        array->keys[i] = static_cast<char*>(Temporary(TextOut(ZRNameGetString(key), utf8Keys)));
        if (array->values != nullptr) {
            char* text = static_cast<char*>(Temporary(ValueOut(element, utf8Values)));
            array->values[i] = ZRExternalV0Text{text, text != nullptr ? uint32_t(std::strlen(text)) : 0};
        }
    }
    array->count = count;
    return Succeed(status);
}

void* SetArray(void* name, void* record, bool utf8Keys, bool utf8Values, int32_t* status)
{
    auto* array = static_cast<ZRExternalV0Array*>(record);
    ZRContainer container;
    // Values may be missing only when count is 0, which stores an empty array over the variable's
    // old value.
    if (array == nullptr || (array->count != 0 && array->values == nullptr) ||
        !FindContainer(name, nullptr, utf8Keys, container, true))
        return Fail(status);
    ZRAutoRef<ZRArrayRef> elements;
    if (!ZRArrayCreateMutable(elements.Out())) {
        ZRErrorReset();
        return Fail(status);
    }
    bool caseSensitive = ZRExternalCurrentContext().GetKeysCaseSensitive();
    for (uint32_t i = 0; i < array->count; ++i) {
        const ZRExternalV0Text& text = array->values[i];
        ZRAutoRef<ZRStringRef> value, keyText;
        ZRAutoRef<ZRNameRef> key;
        // A null text is the empty value; the comma expression makes that branch yield true, so
        // that the chain goes on to the key. A missing key array or key becomes the element's
        // number counted from 1, so entry 0 gets key 1.
        bool made =
            (text.chars == nullptr ? (value.Reset(ZRRetain(kZREmptyString)), true)
             : utf8Values ? ZRStringCreateWithBytes(text.chars, text.length, kZRStringEncodingUTF8, false, value.Out())
                          : ZRStringCreateWithNativeChars(text.chars, text.length, value.Out())) &&
            (array->keys != nullptr && array->keys[i] != nullptr
                 ? TextIn(array->keys[i], utf8Keys, keyText.Out()) && ZRNameCreate(keyText.Get(), key.Out())
                 : ZRNameCreateWithIndex(int32_t(i + 1), key.Out())) &&
            ZRArrayStoreValue(elements.Get(), caseSensitive, key.Get(), value.Get());
        if (!made) {
            ZRErrorReset();
            return Fail(status);
        }
    }
    // Stored in one step after all elements have been converted, so a bad text in the middle does
    // not leave a half-filled array in the variable.
    if (!Store(container, elements.Get()))
        return Fail(status);
    return Succeed(status);
}

// --- Window rectangles.

ZRStack* StackOfWindow(void* windowId)
{
    // The id arrives in the bits of a pointer. Zero and values above 32 bits are refused first, so
    // the narrowing below cannot turn one id into another.
    auto id = reinterpret_cast<uintptr_t>(windowId);
    if (ZRdispatcher == nullptr || id == 0 || id > UINT32_MAX)
        return nullptr;
    return ZRdispatcher->FindStackByWindowId(uint32_t(id));
}

// Card coordinates to the window's: through the view, after the scroll.
ZRGAffineTransform ScrollTransform(const ZRStack& stack)
{
    // The card moves up by the scroll before the view applies: with a scroll of 30, y 100 becomes
    // 70 and then goes through the view.
    return ZRGAffineTransformConcat(stack.GetViewTransform(),
                                    ZRGAffineTransformMakeTranslation(0, -float(stack.GetScroll())));
}

// The smallest whole rectangle that holds r, its origin kept within 32 bits and its size capped.
// At a huge scale both edges can be infinite, and the size NaN: that size is 0.
ZRExternalV0Rect Integral(ZRGRectangle r)
{
    // An x of 1.5 with width 2.25 ends at 3.75, so left is 1, right is 4 and the width becomes 3.
    // The NaN test has to come before the clamp: comparisons with NaN are false, so clamp would
    // let it through to the integer cast.
    constexpr double kMax = 2147483647.0;
    const auto clamped = [](double v, double low, double high) {
        return std::isnan(v) ? 0.0 : std::clamp(v, low, high);
    };
    const double left = std::floor(double(r.origin.x)), top = std::floor(double(r.origin.y));
    const double right = std::ceil(double(r.origin.x) + double(r.size.width));
    const double bottom = std::ceil(double(r.origin.y) + double(r.size.height));
    return ZRExternalV0Rect{int32_t(clamped(left, -kMax - 1, kMax)), int32_t(clamped(top, -kMax - 1, kMax)),
                            int32_t(clamped(right - left, 0.0, kMax)), int32_t(clamped(bottom - top, 0.0, kMax))};
}

// Fits the values into 16 bits by limiting them instead of letting them wrap: x 40000 becomes
// 32767 and a width of -5 becomes 0. Origin and size are limited apart, so a clamped origin does
// not shorten the size.
ZRRectangle EngineRect(const ZRExternalV0Rect& r)
{
    return ZRRectangle{int16_t(std::clamp(r.x, -32768, 32767)), int16_t(std::clamp(r.y, -32768, 32767)),
                       uint16_t(std::clamp(r.width, 0, 65535)), uint16_t(std::clamp(r.height, 0, 65535))};
}

ZRGRectangle FloatRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A size the library gives below zero holds nothing.
    return ZRGRectangle{{float(x), float(y)}, {float(std::max(width, 0)), float(std::max(height, 0))}};
}

// The record is both input and output. The rectangle goes from card to window coordinates, is
// grown to whole numbers, limited to 16 bits and only then mapped to the screen. With no ZRscreen
// the window rectangle is returned as the screen one. On failure the record is left as it was.
void* ConvertRectToScreen(void* windowId, void* record, int32_t* status)
{
    auto* rect = static_cast<ZRExternalV0Rect*>(record);
    ZRStack* stack = StackOfWindow(windowId);
    if (stack == nullptr || rect == nullptr)
        return Fail(status);
    ZRGRectangle mapped = ZRGRectangleApplyAffineTransform(FloatRect(rect->x, rect->y, rect->width, rect->height),
                                                           ScrollTransform(*stack));
    ZRRectangle local = EngineRect(Integral(mapped));
    ZRRectangle screen = ZRscreen != nullptr ? ZRscreen->LogicalToScreenRect(local) : local;
    *rect = ZRExternalV0Rect{screen.x, screen.y, screen.width, screen.height};
    return Succeed(status);
}

void* ConvertRectFromScreen(void* windowId, void* record, int32_t* status)
{
    auto* rect = static_cast<ZRExternalV0Rect*>(record);
    ZRStack* stack = StackOfWindow(windowId);
    if (stack == nullptr || rect == nullptr)
        return Fail(status);
    const ZRGAffineTransform transform = ScrollTransform(*stack);
    // The way back needs the inverse, and a transform with determinant 0 has none. Testing first
    // leaves the record unchanged.
    if (ZRGAffineTransformDeterminant(transform) == 0)
        return Fail(status);
    // The steps of ConvertRectToScreen in reverse. Both directions round outwards, so a round trip
    // can return a larger rectangle than it was given.
    ZRRectangle screen = EngineRect(*rect);
    ZRRectangle local = ZRscreen != nullptr ? ZRscreen->ScreenToLogicalRect(screen) : screen;
    *rect = Integral(ZRGRectangleApplyAffineTransform(FloatRect(local.x, local.y, local.width, local.height),
                                                      ZRGAffineTransformInvert(transform)));
    return Succeed(status);
}

// --- Modules and texts.

void* LoadModule(void* path, void* out, int32_t* status)
{
    ZRAutoRef<ZRStringRef> text;
    if (out == nullptr || !TextIn(path, true, text.Out()))
        return Fail(status);
    ZRSLibraryRef library = nullptr;
    ZRAutoRef<ZRStringRef> local;
    // A path that does not open as given is tried again with "./" in front. The error of the first
    // try may still be pending after the second succeeds, hence the reset whatever the outcome.
    bool opened = ZRSLibraryCreateWithPath(text.Get(), &library) ||
                  (ZRStringFormat(local.Out(), "./%@", text.Get()) && ZRSLibraryCreateWithPath(local.Get(), &library));
    ZRErrorReset();
    *static_cast<ZRSLibraryRef*>(out) = opened ? library : nullptr;
    // The library owns the reference it gets in out and gives it back through case 52. When
    // nothing opened, out has been set to null.
    return opened ? Succeed(status) : Fail(status);
}

void* Convert(void* text, bool fromUTF8, int32_t* status)
{
    ZRAutoRef<ZRStringRef> string;
    if (!TextIn(text, fromUTF8, string.Out()))
        return Fail(status);
    char* converted = nullptr;
    // Native text is made without the normalising that TextOut does. During a handler the result
    // is temporary, so the library must copy it to keep it.
    bool made = fromUTF8 ? ZRStringConvertToCString(string.Get(), &converted)
                         : ZRStringConvertToUTF8String(string.Get(), &converted);
    if (!made) {
        ZRErrorReset();
        return Fail(status);
    }
    return Succeed(status, Temporary(converted));
}

// --- The table. Positions without a callback of their own fail with status 1.

int32_t CanAccessFile(const char*)
{
    // The name passed in is not looked at: the answer covers the disk as a whole, and
    // CanAccessHost answers for the network in the same way.
    return ZRSecurityCanAccessDisk() ? 1 : 0;
}
int32_t CanAccessHost(const char*)
{
    return ZRSecurityCanAccessNetwork() ? 1 : 0;
}
int32_t AlwaysAllows(const char*)
{
    return 1;
}

// Runs the callback for one table position. Libraries reach callbacks by position, so these
// numbers must not move. From 4 to 18 the native form has its UTF-8 twin 24 places on: 5 and 29,
// 18 and 42. What a, b and c hold depends on the position.
void* Callbacks(uint32_t index, void* a, void* b, void* c, int32_t* status)
{
    auto* record = static_cast<ZRExternalV0Text*>(c);
    switch (index) {
    case 3:
    case 4:
        return SendCardMessage(a, false, status);
    case 28:
        return SendCardMessage(a, true, status);
    case 5:
        return EvalExpr(a, false, status);
    case 29:
        return EvalExpr(a, true, status);
    case 6:
        return GetGlobal(a, false, status);
    case 30:
        return GetGlobal(a, true, status);
    case 7:
        return SetGlobal(a, b, false, status);
    case 31:
        return SetGlobal(a, b, true, status);
    // 8 and 9 act alike, because the lookup takes a name or a number; only the third of each such
    // group looks up by id.
    case 8:
    case 9:
    case 10:
        return GetField(a, b, false, index == 10, status);
    case 32:
    case 33:
    case 34:
        return GetField(a, b, true, index == 34, status);
    case 11:
    case 12:
    case 13:
        return SetField(a, b, c, false, index == 13, status);
    case 35:
    case 36:
    case 37:
        return SetField(a, b, c, true, index == 37, status);
    case 14:
    case 15:
    case 16:
        return ShowImage(a, b, false, index == 16, status);
    case 38:
    case 39:
    case 40:
        return ShowImage(a, b, true, index == 40, status);
    case 17:
        return GetVariable(a, nullptr, false, status, false);
    case 41:
        return GetVariable(a, nullptr, true, status, false);
    case 18:
    case 42: {
        ZRAutoRef<ZRStringRef> value;
        if (!TextIn(b, index == 42, value.Out()))
            return Fail(status);
        return SetVariable(a, nullptr, value.Get(), index == 42, status);
    }
    // 19 uses native text throughout; 43 uses UTF-8 for names and value; 44 takes UTF-8 names but
    // hands out a native value. The text is temporary.
    case 19:
    case 43:
    case 44: {
        if (record == nullptr)
            return Fail(status);
        bool utf8Text = index == 43;
        ZRContainer container;
        if (!FindContainer(a, b, index != 19, container))
            return Fail(status);
        char* text = static_cast<char*>(Temporary(ValueOut(container.GetValueRef(), utf8Text)));
        if (text == nullptr)
            return Fail(status);
        *record = ZRExternalV0Text{text, uint32_t(std::strlen(text))};
        return Succeed(status);
    }
    // The setters match the getters above: 45 is UTF-8 throughout and 46 has UTF-8 names with a
    // native value. The length comes from the record, so the value need not end in NUL.
    case 20:
    case 45:
    case 46: {
        if (record == nullptr)
            return Fail(status);
        ZRAutoRef<ZRStringRef> value;
        bool made = record->chars == nullptr ? (value.Reset(ZRRetain(kZREmptyString)), true)
                    : index == 45 ? ZRStringCreateWithBytes(record->chars, record->length, kZRStringEncodingUTF8, false,
                                                            value.Out())
                                  : ZRStringCreateWithNativeChars(record->chars, record->length, value.Out());
        if (!made) {
            ZRErrorReset();
            return Fail(status);
        }
        return SetVariable(a, b, value.Get(), index != 20, status);
    }
    case 21:
        return GetArray(a, c, false, false, status);
    case 47:
        return GetArray(a, c, true, true, status);
    case 48:
        return GetArray(a, c, true, false, status);
    case 22:
        return SetArray(a, c, false, false, status);
    case 49:
        return SetArray(a, c, true, true, status);
    case 50:
        return SetArray(a, c, true, false, status);
    case 23: {
        // Here a is the function to call, b is handed on with it, and c receives the action, which
        // is the handle that case 24 needs to remove it again.
        ZRRunloopAction* action = nullptr;
        if (ZRscreen == nullptr || a == nullptr || c == nullptr ||
            !ZRscreen->AddRunloopAction(reinterpret_cast<ZRRunloopCallback>(a), b, &action)) {
            ZRErrorReset();
            return Fail(status);
        }
        *static_cast<ZRRunloopAction**>(c) = action;
        return Succeed(status);
    }
    case 24:
        if (ZRscreen != nullptr)
            ZRscreen->RemoveRunloopAction(static_cast<ZRRunloopAction*>(a));
        return Succeed(status);
    case 25:
        if (ZRscreen != nullptr)
            ZRscreen->Wait(60.0, true, true);
        return Succeed(status);
    case 26:
        return ConvertRectToScreen(a, b, status);
    case 27:
        return ConvertRectFromScreen(a, b, status);
    case 51:
        return LoadModule(a, b, status);
    case 52:
        ZRValueRelease(static_cast<ZRSLibraryRef>(a));
        return Succeed(status);
    case 53: {
        ZRAutoRef<ZRStringRef> symbol;
        void* address = a != nullptr && TextIn(b, true, symbol.Out())
                            ? ZRSLibraryLookupSymbol(static_cast<ZRSLibraryRef>(a), symbol.Get())
                            : nullptr;
        if (address == nullptr || c == nullptr)
            return Fail(status);
        *static_cast<void**>(c) = address;
        return Succeed(status);
    }
    case 55:
        return Convert(a, false, status);
    case 56:
        return Convert(a, true, status);
    case 57: {
        ZRAutoRef<ZRStringRef> path;
        if (a == nullptr || !ZRSLibraryCopyNativePath(static_cast<ZRSLibraryRef>(a), path.Out())) {
            ZRErrorReset();
            return Fail(status);
        }
        char* text = TextOut(path.Get(), true);
        return text != nullptr ? Succeed(status, text) : Fail(status);
    }
    default:
        return Fail(status);
    }
}

// A library calls with a, b, c and status alone, so the position has to be built into the
// function. Each index makes a function of its own that passes its number to Callbacks.
template <uint32_t Index>
void* Entry(void* a, void* b, void* c, int32_t* status)
{
    return Callbacks(Index, a, b, c, status);
}

// The default stack calls it from its idle timer; null stops the calls.
void SetIdleCallback(void* callback, void*, void*, int32_t*)
{
    if (auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get()))
        stack->ScheduleExternalIdle(reinterpret_cast<ZRStackExternalIdleCallback>(callback));
}

void SetIdleRate(void* rate, void*, void*, int32_t*)
{
    ZRidlerate = uint32_t(reinterpret_cast<uintptr_t>(rate));
}

template <size_t... Indices>
constexpr auto MakeTable(std::index_sequence<Indices...>)
{
    return std::array<void*, sizeof...(Indices)>{reinterpret_cast<void*>(&Entry<uint32_t(Indices)>)...};
}

std::array<void*, kZRExternalV0CallbackCount> BuildTable()
{
    // Every place starts with an Entry, so one without a case, such as 54, still answers with
    // status 1. The lines below replace those that do not go through Callbacks: 1 and 58 become
    // null, and 59 to 64 take one text and return the answer itself, with no status.
    auto table = MakeTable(std::make_index_sequence<kZRExternalV0CallbackCount>());
    table[0] = reinterpret_cast<void*>(&SetIdleCallback);
    table[1] = nullptr;
    table[2] = reinterpret_cast<void*>(&SetIdleRate);
    table[58] = nullptr;
    table[59] = reinterpret_cast<void*>(&CanAccessFile);
    table[60] = reinterpret_cast<void*>(&CanAccessHost);
    table[61] = reinterpret_cast<void*>(&AlwaysAllows);
    table[62] = reinterpret_cast<void*>(&CanAccessFile);
    table[63] = reinterpret_cast<void*>(&CanAccessHost);
    table[64] = reinterpret_cast<void*>(&AlwaysAllows);
    return table;
}

// Libraries are given pointers into this array, so it has to stay in place until they are closed.
const std::array<void*, kZRExternalV0CallbackCount> kCallbacks = BuildTable();

void EngineFree(void* block)
{
    ZRMemoryDeallocate(block);
}

// One library that speaks the table interface. Prepare asks it for its name, table and release
// function; ListHandlers reports the rows, and Handle runs the row with the reported index. A
// row's type letter gives two facts: C or F for command or function, and lower case for UTF-8
// texts, upper case for native.
class ExternalV0 final : public ZRExternal {
public:
    ExternalV0(ZRSLibraryRef library, ZRExternalV0GetXtable getXtable) : ZRExternal(library), m_getXtable(getXtable) {}

    const char* GetName() const override { return m_name != nullptr ? m_name : ""; }

    ZRScriptHandlerType GetHandlerType(uint32_t index) const override
    {
        // A row whose letter is not C is listed as a function even if its type is missing; Handle
        // still refuses it unless the letter is F.
        char letter = TypeLetter(index);
        return letter == 'C' || letter == 'c' ? kZRScriptHandlerTypeCommand : kZRScriptHandlerTypeFunction;
    }

    bool ListHandlers(HandlerCallback callback, void* context) const override
    {
        // For rows F "sum" and f "sum" only the second is reported, so calls go to the UTF-8 one.
        for (uint32_t i = 0; IsRow(i); ++i) {
            char letter = TypeLetter(i);
            // The UTF-8 form of a handler hides its native twin.
            if (letter >= 'A' && letter <= 'Z' && HasUTF8Twin(i))
                continue;
            if (!callback(context, GetHandlerType(i), m_table[i].name, i))
                return false;
        }
        return true;
    }

    bool Prepare() override
    {
        // The version is given before the table is asked for, so a library that adapts to it knows
        // it in time.
        if (auto setVersion = reinterpret_cast<void (*)(int32_t)>(
                ZRSLibraryLookupSymbol(GetLibrary(), ZRSTR("setExternalInterfaceVersion"))))
            setVersion(5);
        // Each side hands the other its own release function: EngineFree for texts the library got
        // from callbacks, m_free for texts its handlers return.
        m_getXtable(kCallbacks.data(), EngineFree, &m_name, &m_table, &m_free);
        if (auto configure = reinterpret_cast<void (*)(void* const*)>(
                ZRSLibraryLookupSymbol(GetLibrary(), ZRSTR("configureSecurity"))))
            configure(&kCallbacks[kZRExternalV0CanAccessFile]);
        m_shutdown = reinterpret_cast<void (*)()>(ZRSLibraryLookupSymbol(GetLibrary(), ZRSTR("shutdownXtable")));
        // A library that gave no table has no handlers to list or call.
        return m_table != nullptr;
    }

    bool Initialize() override { return true; }

    void Finalize() override
    {
        if (m_shutdown != nullptr)
            m_shutdown();
    }

    ZRExecStatus Handle(ZRObject* object, ZRScriptHandlerType kind, uint32_t index, ZRParameter* parameters) override
    {
        // The index must be one that ListHandlers reported, as it is not checked against the
        // table's end. With 'f', upper is 'F', so the row answers function calls only and its
        // texts are UTF-8.
        char letter = TypeLetter(index);
        char upper = letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter;
        if (upper != (kind == kZRScriptHandlerTypeCommand ? 'C' : 'F') || m_table[index].handler == nullptr)
            return kZRExecStatusNotHandled;
        bool utf8 = letter >= 'a' && letter <= 'z';
        ZRExecContext context(object, nullptr, nullptr);
        std::vector<char*> arguments;
        auto freeArguments = [&]() {
            for (char* argument : arguments)
                ZRMemoryDeallocate(argument);
        };
        try {
            for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next) {
                ZRAutoRef<ZRValueRef> value;
                // In the handler's own context: the caller's number format does not reach the library.
                char* text = parameter->Eval(context, value.Out()) ? ValueOut(context, value.Get(), utf8) : nullptr;
                // One argument that fails to evaluate or convert ends the call before the library
                // is entered.
                if (text == nullptr) {
                    freeArguments();
                    return kZRExecStatusError;
                }
                arguments.push_back(text);
            }
        } catch (const std::bad_alloc&) {
            freeArguments();
            return kZRExecStatusError;
        }
        std::vector<void*> temporaries;
        // A callback can run script that calls another external's handler. Keeping the outer list
        // and putting it back below lets each call free its own temporaries and no others.
        std::vector<void*>* saved = s_temporaries;
        s_temporaries = &temporaries;
        // Preset, so that a handler that forgets an output does not hand back garbage.
        char* returned = nullptr;
        int32_t pass = 0, error = 0;
        m_table[index].handler(arguments.empty() ? nullptr : arguments.data(), int32_t(arguments.size()), &returned,
                               &pass, &error);
        // Freed before returned is read, so a handler must return a text of its own and not one it
        // got as a temporary.
        for (void* block : temporaries)
            ZRMemoryDeallocate(block);
        s_temporaries = saved;
        freeArguments();
        ZRAutoRef<ZRStringRef> text;
        // A text that cannot be read becomes empty, not missing, so the result is set to empty
        // where a null returned would clear it.
        if (returned != nullptr && !TextIn(returned, utf8, text.Out()))
            text.Reset(ZRRetain(kZREmptyString));
        if (m_free != nullptr && returned != nullptr)
            m_free(returned);
        // On an error the returned text serves as the error's hint; the result is not set and pass
        // is ignored.
        if (error != 0) {
            ZRExternalThrowError(kErrorHandlerFailed, text ? text.Get() : kZREmptyString);
            return kZRExecStatusError;
        }
        // A handler that returns nothing clears the result, so the script does not read one left
        // by an earlier call.
        if (text)
            ZRExecContextSetResult(nullptr, text.Get());
        else
            ZRExecContextClearResult(nullptr);
        return pass != 0 ? kZRExecStatusPass : kZRExecStatusNormal;
    }

private:
    bool IsRow(uint32_t index) const
    {
        // The table has no count: a row with a null or empty name ends it. Rows have to be tested
        // in order from 0, since those after the end must not be read.
        return m_table != nullptr && m_table[index].name != nullptr && m_table[index].name[0] != '\0';
    }
    char TypeLetter(uint32_t index) const
    {
        const char* type = m_table[index].type;
        return type != nullptr ? type[0] : '\0';
    }
    bool HasUTF8Twin(uint32_t index) const
    {
        for (uint32_t i = 0; IsRow(i); ++i) {
            char letter = TypeLetter(i);
            if (i != index && letter >= 'a' && letter <= 'z' && std::strcmp(m_table[i].name, m_table[index].name) == 0)
                return true;
        }
        return false;
    }

    ZRExternalV0GetXtable m_getXtable;
    // The name and the table are the library's memory, valid while the base class keeps the
    // library open.
    const char* m_name = nullptr;
    const ZRExternalV0HandlerRow* m_table = nullptr;
    void (*m_free)(void*) = nullptr;
    void (*m_shutdown)() = nullptr;
};

}  // namespace

ZRExternal* ZRExternalV0Create(ZRSLibraryRef library)
{
    // The exported "getXtable" is what marks a library as this kind. On null, from a missing
    // symbol or no memory, the library reference is still the caller's to release.
    auto getXtable = reinterpret_cast<ZRExternalV0GetXtable>(ZRSLibraryLookupSymbol(library, ZRSTR("getXtable")));
    if (getXtable == nullptr)
        return nullptr;
    return new (std::nothrow) ExternalV0(library, getXtable);
}
