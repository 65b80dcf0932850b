// Widget popups. A popup widget is a widget control alone on the one card of an engine-made stack
// opened in the popup mode; that stack holds the pointer and keys as the menu owner, so a press
// outside the widget (or Escape) dismisses it. The opener waits in a nested loop until the stack
// closes, then takes the result and deletes the stack. A popup menu is a hidden popup-menu button
// of the host's card opened at the point; the loop waits until its menu closes.
#include "widget/widget_popup.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "canvas/canvas_values.h"
#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "controls/control_templates.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/interface_state.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "modules/script_module.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"
#include "runtime/ui_context.h"
#include "widget/widget_object.h"
#include "widgets/module_values.h"
#include "widgets/widget.h"

namespace {

// The key code of Escape.
constexpr uint32_t kKeyEscape = 0xFF1B;
// How long one pass of the popup's loop waits when nothing happens.
constexpr double kPopupWaitSeconds = 10;

int16_t ClampToInt16(double value)
{
    if (std::isnan(value))
        return 0;
    return int16_t(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

// The stack a popup widget lives in.
class ZRPopupWidgetStack final : public ZRStack {
public:
    ZRPopupWidgetStack()
    {
        SetNameFromCString("Popup Widget");
        SetState(true, kZRObjectStateInternal);
    }
    ~ZRPopupWidgetStack() override
    {
        if (m_result != nullptr)
            ZRValueRelease(m_result);
    }

    // The card comes from the template card, as for any new stack, but hears no messages.
    bool Prepare()
    {
        if (!EnsureCard())
            return false;
        GetCards()->SetState(true, kZRObjectStateInternal);
        return true;
    }

    ZRWidget* GetWidget() const { return static_cast<ZRWidget*>(m_widget.Get()); }
    ZRValueRef GetResult() const { return m_result != nullptr ? m_result : kZRNull; }
    void SetResult(ZRValueRef value)
    {
        ZRValueRef old = m_result;
        m_result = ZRValueRetain(value != nullptr ? value : kZRNull);
        if (old != nullptr)
            ZRValueRelease(old);
    }

    bool Show(ZRNameRef kind, ZRPoint at, ZRValueRef properties);

    void Close() override
    {
        ZRStack::Close();
        if (ZRdispatcher != nullptr && ZRdispatcher->GetMenuOwner() == this)
            ZRdispatcher->ClearMenuOwner();
    }

    // Every press comes here while the popup owns the pointer: one on the widget goes to it, any
    // other dismisses the popup, its result unchanged.
    bool MouseDown(uint16_t button) override
    {
        ZRWidget* widget = GetWidget();
        if (widget != nullptr && ZRmousestack.Refers(this) &&
            ZRRectangleContainsPoint(widget->GetRect(), ZRmousex, ZRmousey))
            return ZRStack::MouseDown(button);
        Close();
        return true;
    }

    bool KeyDown(ZRStringRef text, uint32_t key) override
    {
        if (key == kKeyEscape) {
            Close();
            return true;
        }
        return ZRStack::KeyDown(text, key);
    }

private:
    bool CreateWidget(ZRNameRef kind, ZRValueRef properties);
    bool GetPreferredSize(uint32_t* width, uint32_t* height);

    ZRObjectHandle m_widget;
    ZRValueRef m_result = nullptr;
};

ZRPopupWidgetStack* s_currentPopup = nullptr;

// The popup (or none) becomes the current one again once the popup or menu over it closed, and
// holds the pointer and keys again, which the closing took.
void Resume(ZRPopupWidgetStack* popup)
{
    s_currentPopup = popup;
    if (popup != nullptr && popup->IsOpenInWindow() && ZRdispatcher != nullptr &&
        ZRdispatcher->GetMenuOwner() == nullptr)
        ZRdispatcher->SetMenuOwner(popup);
}

ZRStack* DefaultStack()
{
    return dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
}

// A property of the widget set as a script sets it: the module value in its script form.
bool SetWidgetProperty(ZRWidget* widget, ZRNameRef name, ZRValueRef value)
{
    ZRExecContext ctxt(DefaultStack(), nullptr, nullptr);
    ZRValueRef converted = ZRValueRetain(value != nullptr ? value : kZRNull);
    if (!ZRExtensionConvertToScriptValue(ctxt, &converted)) {
        ZRValueRelease(converted);
        return false;
    }
    ZRExecValue stored;
    ZRExecValueSetWithValueRef(stored, converted);
    bool set = widget->SetCustomProperty(ctxt, kZREmptyName, name, stored);
    ZRExecValueRelease(stored);
    if ((!set || ctxt.GetStatus() == kZRExecStatusError) && !ZRErrorIsPending())
        return ZRErrorThrowGeneric(ZRSTR("script error"));
    return set && !ZRErrorIsPending();
}

bool ZRPopupWidgetStack::CreateWidget(ZRNameRef kind, ZRValueRef properties)
{
    if (m_widget.IsValid())
        return true;
    auto* widget = new (std::nothrow) ZRWidget();
    if (widget == nullptr)
        return ZRErrorThrowOutOfMemory();
    widget->SetParent(GetCards());
    m_widget.Assign(widget);
    // Placed before anything can fail, so that deleting the popup deletes the widget too.
    const bool bound = widget->Bind(kind, nullptr);
    widget->AttachToOwner(kZRControlPlaceAsIs, false);
    // A kind no module defines would show an empty popup that nothing can answer.
    if (!bound) {
        ZRScriptModuleRef module = nullptr;
        if (!ZRScriptLookupModule(kind, &module))
            return ZRErrorThrowGenericWithMessage(ZRSTR("unknown module '%{module}'"), "module", kind, nullptr);
        return ZRErrorThrowGeneric(ZRSTR("widget could not be created"));
    }
    if (ZRErrorIsPending())
        return false;
    if (properties == nullptr || ZRValueGetTypeCode(properties) != kZRValueTypeCodeArray)
        return true;
    uintptr_t iterator = 0;
    ZRNameRef key = nullptr;
    ZRValueRef value = nullptr;
    while (ZRArrayIterate(static_cast<ZRArrayRef>(properties), &iterator, &key, &value)) {
        if (!SetWidgetProperty(widget, key, value))
            return false;
    }
    return !ZRErrorIsPending();
}

// Two numbers, from a list or from an array keyed 1 and 2.
bool TakeSize(ZRValueRef value, uint32_t* width, uint32_t* height)
{
    ZRValueRef first = nullptr, second = nullptr;
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeProperList) {
        auto list = static_cast<ZRProperListRef>(value);
        if (ZRProperListGetLength(list) != 2)
            return false;
        first = ZRProperListFetchElementAtIndex(list, 0);
        second = ZRProperListFetchElementAtIndex(list, 1);
    } else if (ZRValueGetTypeCode(value) == kZRValueTypeCodeArray) {
        auto array = static_cast<ZRArrayRef>(value);
        if (ZRArrayGetCount(array) != 2 || !ZRArrayFetchValueAtIndex(array, 1, &first) ||
            !ZRArrayFetchValueAtIndex(array, 2, &second))
            return false;
    } else {
        return false;
    }
    if (ZRValueGetTypeCode(first) != kZRValueTypeCodeNumber || ZRValueGetTypeCode(second) != kZRValueTypeCodeNumber)
        return false;
    const auto dimension = [](ZRValueRef number) {
        double real = ZRNumberFetchAsReal(static_cast<ZRNumberRef>(number));
        return std::isnan(real) ? 0u : uint32_t(std::clamp(real, 0.0, 32767.0));
    };
    *width = dimension(first);
    *height = dimension(second);
    return true;
}

bool ZRPopupWidgetStack::GetPreferredSize(uint32_t* width, uint32_t* height)
{
    ZRWidget* widget = GetWidget();
    *width = widget->GetRect().width;
    *height = widget->GetRect().height;
    ZRExecContext ctxt(DefaultStack(), nullptr, nullptr);
    ZRExecValue read;
    ZRValueRef value = nullptr;
    bool got = widget->GetCustomProperty(ctxt, kZREmptyName, ZRNAME("preferredSize"), read) &&
               ctxt.GetStatus() != kZRExecStatusError && ctxt.ExecValueToValueRef(read, &value);
    if (!got) {
        // A widget that cannot say keeps its own size.
        ZRExecValueRelease(read);
        ZRErrorReset();
        return true;
    }
    ZRAutoRef<ZRValueRef> size(value);
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeNull ||
        (ZRValueGetTypeCode(value) == kZRValueTypeCodeString && ZRStringIsEmpty(static_cast<ZRStringRef>(value))) ||
        (ZRValueGetTypeCode(value) == kZRValueTypeCodeArray && ZRArrayIsEmpty(static_cast<ZRArrayRef>(value))))
        return true;
    if (!TakeSize(value, width, height))
        return ZRErrorCreateAndThrow(kZRWidgetSizeFormatErrorTypeInfo, nullptr);
    return true;
}

bool ZRPopupWidgetStack::Show(ZRNameRef kind, ZRPoint at, ZRValueRef properties)
{
    uint32_t width = 0, height = 0;
    if (!CreateWidget(kind, properties) || !GetPreferredSize(&width, &height) || ZRErrorIsPending())
        return false;
    if (ZRdispatcher != nullptr)
        ZRdispatcher->SetMenuOwner(this);
    GetWidget()->SetRect(ZRRectangle{0, 0, uint16_t(width), uint16_t(height)});
    return OpenWithMode(ZRRectangle{at.x, at.y, uint16_t(width), uint16_t(height)}, kZRStackModePopup, nullptr, 1, 0);
}

// Deletes the stack the way scripts delete objects, without recording errors of its own.
void DeletePopup(ZRPopupWidgetStack* popup)
{
    ZRErrorSuppression suppression;
    if (popup->Delete(false))
        popup->DetachPool(false);
}

ZRWidgetBase* Current()
{
    ZRWidgetBase* widget = ZRWidgetFromValue(ZRcurrentwidget);
    if (widget == nullptr)
        ZRErrorCreateAndThrow(kZRWidgetNoCurrentWidgetErrorTypeInfo, nullptr);
    return widget;
}

// The current popup, when the widget is its widget or lies inside it.
ZRPopupWidgetStack* PopupOf(ZRWidgetBase* widget)
{
    if (s_currentPopup == nullptr || widget == nullptr)
        return nullptr;
    ZRWidget* host = widget->GetHost();
    return host != nullptr && host == s_currentPopup->GetWidget() ? s_currentPopup : nullptr;
}

// The stack of the widget's host when it is open in a window, so that a popup can open from it.
// An unplaced child has no place on any card to open from.
ZRStack* OpenHostStack(ZRWidgetBase* widget)
{
    ZRWidget* host = widget->GetHost();
    auto* stack = host != nullptr ? dynamic_cast<ZRStack*>(host->GetStack().Get()) : nullptr;
    return stack != nullptr && stack->IsOpenInWindow() ? stack : nullptr;
}

}  // namespace

ZRWidget* ZRWidgetCurrentPopupWidget()
{
    return s_currentPopup != nullptr ? s_currentPopup->GetWidget() : nullptr;
}

bool ZRWidgetPopupOpen(ZRNameRef kind, ZRPoint at, ZRValueRef properties, ZRValueRef* result)
{
    auto* popup = new (std::nothrow) ZRPopupWidgetStack();
    if (popup == nullptr)
        return ZRErrorThrowOutOfMemory();
    if (ZRdispatcher != nullptr) {
        popup->SetParent(ZRdispatcher);
        ZRdispatcher->AddEngineStack(popup);
    }
    ZRPopupWidgetStack* previous = std::exchange(s_currentPopup, popup);
    const ZRObjectHandle self(popup);
    if (!popup->Prepare() || !popup->Show(kind, at, properties)) {
        // The error stays pending for the opener.
        ZRAutoRef<ZRErrorRef> error;
        ZRErrorCatch(error.Out());
        if (self.IsValid()) {
            popup->Close();
            DeletePopup(popup);
        }
        Resume(previous);
        if (error.Get() != nullptr)
            ZRErrorThrow(error.Get());
        return false;
    }
    while (self.IsValid() && popup->IsOpenInWindow() && !ZRquit) {
        ZRResetInterfaceState(true);
        if (ZRdeferredwork != 0)
            ZRProcessDeferredWork(kZRDeferredWorkAll);
        if (ZRscreen == nullptr)
            break;
        ZRscreen->Wait(kPopupWaitSeconds, true, true);
    }
    if (!self.IsValid()) {
        Resume(previous);
        *result = ZRValueRetain(kZRNull);
        return true;
    }
    *result = ZRValueRetain(popup->GetResult());
    if (popup->IsOpenInWindow())
        popup->Close();
    DeletePopup(popup);
    Resume(previous);
    return true;
}

extern "C" {

void ZRWidgetExecPopupAtLocationWithProperties(ZRStringRef kind, ZRValueRef point, ZRValueRef properties,
                                               ZRValueRef* out)
{
    ZRWidgetBase* widget = Current();
    if (widget == nullptr)
        return;
    ZRStack* stack = OpenHostStack(widget);
    if (stack == nullptr || !stack->GetFlag(kZRObjectFlagVisible))
        return;
    ZRGPoint mapped = widget->MapPointToHost(ZRCanvasPointGetGPoint(static_cast<ZRCanvasPointRef>(point)));
    ZRPoint card{ClampToInt16(mapped.x), ClampToInt16(mapped.y)};
    ZRPoint global{ClampToInt16(double(card.x) + stack->GetRect().x),
                   ClampToInt16(double(card.y) + stack->GetRect().y)};
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreate(kind, name.Out()))
        return;
    ZRValueRef result = nullptr;
    if (ZRWidgetPopupOpen(name.Get(), global, properties, &result))
        *out = result;
}

void ZRWidgetExecPopupAtLocation(ZRStringRef kind, ZRValueRef point, ZRValueRef* out)
{
    ZRWidgetExecPopupAtLocationWithProperties(kind, point, kZREmptyArray, out);
}

void ZRWidgetExecPopupMenuAtLocation(ZRStringRef menu, ZRValueRef point, ZRValueRef* out)
{
    ZRWidgetBase* widget = Current();
    if (widget == nullptr)
        return;
    ZRStack* stack = OpenHostStack(widget);
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr)
        return;
    ZRControl* made = ZRtemplatebutton != nullptr ? ZRtemplatebutton->Clone() : new (std::nothrow) ZRButton();
    auto* button = dynamic_cast<ZRButton*>(made);
    if (button == nullptr) {
        delete made;
        ZRErrorThrowOutOfMemory();
        return;
    }
    // The button is the engine's own: it hears no messages, never shows and never takes the focus
    // from what the user was typing into.
    button->ClearIds();
    button->SetState(true, kZRObjectStateInternal);
    button->SetFlag(false, kZRObjectFlagVisible | kZRObjectFlagTraversalOn);
    button->SetParent(card);
    button->AttachToOwner(kZRControlPlaceAsIs, true);
    const ZRObjectHandle held(button);
    if (!held.IsValid())
        return;
    ZRAutoRef<ZRStringRef> picked;
    button->SetMenuPickHandler(
        [](void* data, ZRButton*, ZRStringRef text, ZRStringRef) {
            static_cast<ZRAutoRef<ZRStringRef>*>(data)->Reset(ZRRetain(text));
            return true;
        },
        &picked);
    button->SetStyle(kZRButtonStyleMenu);
    button->SetMenuMode(kZRButtonMenuPopup);
    button->SetText(menu);
    if (point != nullptr && ZRValueGetTypeCode(point) != kZRValueTypeCodeNull && ZRscreen != nullptr) {
        ZRGPoint mapped = widget->MapPointToHost(ZRCanvasPointGetGPoint(static_cast<ZRCanvasPointRef>(point)));
        ZRscreen->SetMouseStack(stack, ZRPoint{ClampToInt16(mapped.x), ClampToInt16(mapped.y)});
    }
    if (held.IsValid() && button->FindMenu(true) && held.IsValid())
        button->OpenMenu(true);
    while (held.IsValid() && button->IsMenuOpen() && !ZRquit) {
        ZRResetInterfaceState(true);
        if (ZRdeferredwork != 0)
            ZRProcessDeferredWork(kZRDeferredWorkAll);
        if (ZRscreen == nullptr)
            break;
        ZRscreen->Wait(kPopupWaitSeconds, true, true);
    }
    if (held.IsValid()) {
        button->CloseMenu(true, true);
        button->SetMenuPickHandler(nullptr, nullptr);
        ZRErrorSuppression suppression;
        if (button->Delete(false))
            button->DetachPool(false);
    }
    Resume(s_currentPopup);
    if (picked.Get() != nullptr)
        *out = picked.Take();
}

void ZRWidgetEvalIsPopup(bool* out)
{
    ZRWidgetBase* widget = Current();
    if (widget != nullptr)
        *out = PopupOf(widget) != nullptr;
}

void ZRWidgetExecClosePopupWithResult(ZRValueRef value)
{
    ZRWidgetBase* widget = Current();
    if (ZRPopupWidgetStack* popup = PopupOf(widget)) {
        popup->SetResult(value);
        popup->Close();
    }
}

void ZRWidgetExecClosePopup()
{
    ZRWidgetExecClosePopupWithResult(kZRNull);
}

}  // extern "C"
