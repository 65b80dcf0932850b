// Widget popups. This screen has no popup windows yet: opening one reports that it cannot be
// shown, and nothing is ever the current popup.
#include "widget/widget_popup.h"

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "widget/widget_object.h"
#include "widgets/widget.h"

namespace {

ZRWidget* s_currentPopup = nullptr;

ZRWidgetBase* Current()
{
    ZRWidgetBase* widget = ZRWidgetFromValue(ZRcurrentwidget);
    if (widget == nullptr)
        ZRErrorCreateAndThrow(kZRWidgetNoCurrentWidgetErrorTypeInfo, nullptr);
    return widget;
}

}  // namespace

ZRWidget* ZRWidgetCurrentPopupWidget()
{
    return s_currentPopup;
}

bool ZRWidgetPopupOpen(ZRWidget*, ZRNameRef, ZRGPoint, ZRValueRef, ZRValueRef*)
{
    return ZRErrorThrowGeneric(ZRSTR("popup windows cannot be shown on this screen"));
}

extern "C" {

void ZRWidgetExecPopupAtLocationWithProperties(ZRStringRef kind, ZRValueRef point, ZRValueRef properties,
                                               ZRValueRef* out)
{
    ZRWidgetBase* widget = Current();
    if (widget == nullptr)
        return;
    ZRWidget* host = widget->GetHost();
    if (host == nullptr || host->GetOpenCount() == 0)
        return;
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreate(kind, name.Out()))
        return;
    (void)point;
    ZRWidgetPopupOpen(host, name.Get(), ZRGPoint{0, 0}, properties, out);
}

void ZRWidgetExecPopupAtLocation(ZRStringRef kind, ZRValueRef point, ZRValueRef* out)
{
    ZRWidgetExecPopupAtLocationWithProperties(kind, point, kZREmptyArray, out);
}

void ZRWidgetExecPopupMenuAtLocation(ZRStringRef, ZRValueRef, ZRValueRef*)
{
    // No menu can open here, so nothing is chosen.
    Current();
}

void ZRWidgetEvalIsPopup(bool* out)
{
    ZRWidgetBase* widget = Current();
    if (widget != nullptr)
        *out = s_currentPopup != nullptr && widget->GetHost() == s_currentPopup;
}

void ZRWidgetExecClosePopupWithResult(ZRValueRef)
{
    Current();
}

void ZRWidgetExecClosePopup()
{
    Current();
}

}  // extern "C"
