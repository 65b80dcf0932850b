// The browser factory over the web runtime: the factory table's one row.
#pragma once
#include "browser/browser_object.h"

// Starts the runtime (loaded by name, on the X display) and makes the factory; false, with
// nothing left running, when the runtime is absent or cannot start.
bool ZRWebKitFactoryCreate(ZRBrowserFactory** outFactory);
// The base URL that HTML text set as a property loads with: an http URL no server answers.
extern const char* const kZRWebKitPlaceholderURL;
// Whether the library of that name opens and has every function the browser binds; nothing of it
// stays loaded that was not loaded before.
bool ZRWebKitRuntimeProbe(const char* libraryName);
