#include "widgets/widget_commands.h"

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/value.h"
#include "widget/widget_object.h"
#include "widgets/widget.h"

namespace {

// The handler's own failure is the widget's to report (the dispatch does), and its answer is not
// the command's: the command itself always completes.
void CallRootHandler(ZRWidget* widget, const char* handler, ZRStringRef argument)
{
    ZRWidgetBase* root = ZRWidgetFromValue(widget->GetRootWidget());
    if (root == nullptr)
        return;
    ZRValueRef value = argument;
    ZRAutoRef<ZRProperListRef> arguments;
    if (!ZRProperListCreate(&value, argument != nullptr ? 1 : 0, arguments.Out()))
        return;
    root->CallHandlerWithList(ZRNAME(handler), arguments.Get());
}

}  // namespace

void ZRInterfaceExecGoBackInWidget(ZRExecContext&, ZRWidget* widget)
{
    CallRootHandler(widget, "OnGoBack", nullptr);
}

void ZRInterfaceExecGoForwardInWidget(ZRExecContext&, ZRWidget* widget)
{
    CallRootHandler(widget, "OnGoForward", nullptr);
}

void ZRInterfaceExecLaunchUrlInWidget(ZRExecContext&, ZRStringRef url, ZRWidget* widget)
{
    CallRootHandler(widget, "OnLaunchUrl", url);
}

void ZRInterfaceExecDoInWidget(ZRExecContext&, ZRStringRef script, ZRWidget* widget)
{
    CallRootHandler(widget, "OnDo", script);
}
