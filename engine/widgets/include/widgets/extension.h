// Module extensions: library and widget modules the engine has taken into use. Widget extensions
// keep their modules loaded for widget controls to bind to; library extensions add their public
// handlers to the end of the message path, where a message no object handled is looked up in
// their handler table and run as module code with the script's parameters. The load and unload
// statements report in "the result" and raise no script errors of their own. Extensions are
// native code: every foreign handler they declare may call any C function, so only the secure
// mode's "extension" category guards loading them. Engine thread only.
#pragma once
#include "foundation/system_library.h"
#include "foundation/types.h"
#include "modules/script_module.h"

class ZRExecContext;
class ZRParameter;
enum ZRExecStatus : uint32_t;

// Empties the registry, installs the library loader of extension modules and registers every
// builtin library or widget module. False when one fails to register (its text in "the result").
bool ZRExtensionsInitialize();
// Releases every extension and the handler table.
void ZRExtensionsFinalize();

// Makes the module usable (and, for a library module, its shared instance) and puts it at the head
// of the registry. False with "the result" saying why: the link error's message, "module is not
// usable" or "could not instantiate module".
bool ZRExtensionRegister(ZRScriptModuleRef module);

// The load and unload statements. Loading from data reads one or more module containers: the
// first is the main module, the others its support modules, whose names must begin with the main
// module's name and a full stop. Both empty "the result" first, so that a load that succeeds
// leaves it empty; loading from a file reads the file first. resourcePath may be null.
void ZRExtensionLoadFromData(ZRExecContext& ctxt, ZRDataRef data, ZRStringRef resourcePath);
void ZRExtensionLoadFromFile(ZRExecContext& ctxt, ZRStringRef path, ZRStringRef resourcePath);
// An extension whose module is still in use (a library module held by more than the registry and
// its instance, a widget module by anything but the registry) stays: "module in use".
void ZRExtensionUnload(ZRExecContext& ctxt, ZRStringRef name);

// The names of the extensions' modules, most recently registered first. False with out-of-memory
// pending (the context's status is then error).
bool ZRExtensionGetLoadedExtensions(ZRExecContext& ctxt, ZRProperListRef* out);

// The resource folder of the module's extension. Set: false when the module has no extension or
// the path cannot be made absolute. Get: a copy, the empty string when none was set; false when
// the module has no extension.
bool ZRExtensionSetResourcePath(ZRScriptModuleRef module, ZRStringRef path);
bool ZRExtensionGetResourcePath(ZRScriptModuleRef module, ZRStringRef* out);

// The loader of the native libraries extension modules bind to: a library mapping for
// "module/library", else for "library", is loaded from the path it maps to; otherwise the name as
// given. True when a library was opened; nothing is pending when none was.
bool ZRExtensionResolveLibraryPath(ZRScriptModuleRef module, ZRStringRef name, ZRSLibraryRef* out);

// The end of the message path: runs the public handler of that name of the most recently
// registered library extension that has one, in the engine's running context. Not handled (10)
// when none has it; error (0) with errors 885 (too few parameters), 886 (too many), 899 (a
// parameter that does not convert) or the handler's own module error; else normal (1), with the
// handler's result in "the result" and out parameters written back to their variables.
ZRExecStatus ZREngineCallExtensionHandler(ZRNameRef message, ZRParameter* parameters);
