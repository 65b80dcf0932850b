// The script commands that address a widget control instead of the engine: the widget's module
// carries them out itself (a browser widget navigates, opens links and runs script text), so each
// only hands the request to a handler of the root widget. A module without the handler ignores it.
#pragma once

#include "foundation/types.h"

class ZRExecContext;
class ZRWidget;

// "go back in widget": the root widget's "OnGoBack" with no arguments.
void ZRInterfaceExecGoBackInWidget(ZRExecContext& ctxt, ZRWidget* widget);
// "go forward in widget": "OnGoForward" with no arguments.
void ZRInterfaceExecGoForwardInWidget(ZRExecContext& ctxt, ZRWidget* widget);
// "launch url ... in widget": "OnLaunchUrl" with the URL as it stands (no percent-encoding).
void ZRInterfaceExecLaunchUrlInWidget(ZRExecContext& ctxt, ZRStringRef url, ZRWidget* widget);
// "do ... in widget": "OnDo" with the script text.
void ZRInterfaceExecDoInWidget(ZRExecContext& ctxt, ZRStringRef script, ZRWidget* widget);
