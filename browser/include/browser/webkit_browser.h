// The browser factory over the web runtime: the factory table's one row.
#pragma once
#include <cstdint>
#include <string>

#include "browser/browser_object.h"
#include "desktop/sign_in_dialog.h"

// Starts the runtime (loaded by name, on the X display) and makes the factory; false, with
// nothing left running, when the runtime is absent or cannot start.
bool ZRWebKitFactoryCreate(ZRBrowserFactory** outFactory);
// The base URL that HTML text set as a property loads with: an http URL no server answers.
extern const char* const kZRWebKitPlaceholderURL;
// Whether the library of that name opens and has every function the browser binds; nothing of it
// stays loaded that was not loaded before.
bool ZRWebKitRuntimeProbe(const char* libraryName);
// The sign-in prompt's texts for a request of the place given by protocol, host and port (0 for
// the protocol's own) with its realm; secureScheme says the scheme keeps the password from the
// wire (digest, NTLM, negotiate), as https does.
ZRDesktopSignInTexts ZRWebKitSignInTexts(const std::string& protocol, const std::string& host, uint16_t port,
                                         const std::string& realm, bool secureScheme);
