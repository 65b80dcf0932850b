// Widget popups: a widget module opens a popup menu, or another widget kind alone in a popup
// window, at a point of itself and waits for the answer in a nested event loop. Popups nest; the
// innermost is the current one. Engine thread only.
#pragma once
#include "foundation/types.h"
#include "objects/rectangle.h"

class ZRWidget;

// The widget control shown by the innermost open popup, or null.
ZRWidget* ZRWidgetCurrentPopupWidget();
// Opens a popup showing a widget of the kind with its top left at the global point, with the
// properties (an array: names and module values) set on it, and waits until it closes; *result
// (retained) is the value it closed with (the null value when dismissed). False with an error
// pending when it could not be shown.
bool ZRWidgetPopupOpen(ZRNameRef kind, ZRPoint at, ZRValueRef properties, ZRValueRef* result);
