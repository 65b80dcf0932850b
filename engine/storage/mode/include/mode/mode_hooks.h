// The mode hooks: what the installer build answers where the engine asks how it behaves (the
// `environment` function, saving stacks, the start-up report, the relaunch check, secure-mode
// host checks ...). Hooks with a fixed answer are inline. The hooks of windows, cursors and
// input methods arrive with the window system layer.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "storage/io_handle.h"

class ZRObject;

// "installer command line" without a user interface, else "installer" (a new string; false with
// out-of-memory pending).
bool ZRModeGetEnvironment(ZRStringRef* out);
// The folder of the running program (a new string).
bool ZRModeGetEngineFolder(ZRStringRef* out);
// Asked by the stack-file writers before writing: the project's main stack cannot be saved into
// the program ("can't save into installer" in the result, an error status); any other stack can.
ZRIOStatus ZRModeCanSaveStack(ZRObject* stack);
// The title and reason of the fatal start-up report: "Initialization Error", and the result
// variable's text when it holds a string, else "unknown reason" (*outReason is a new string).
bool ZRModeGetStartupErrorMessage(const char** outTitle, ZRStringRef* outReason);
// Whether the default stack handles "relaunch", with its name in *outName (a new string) then.
bool ZRModeGetRelaunchIdentity(ZRStringRef* outName);
// The `do` form this build lacks: error 702 at line 0, column 0, and false.
bool ZRModeExecDoForm(ZRStringRef script);

// The command name becomes "$0"; the arguments and the environment reach scripts; arguments are
// not opened as stacks.
constexpr bool ZRModeHasCommandName() { return true; }
constexpr bool ZRModeHasCommandArguments() { return true; }
constexpr bool ZRModeHasEnvironmentVariables() { return true; }
constexpr bool ZRModeOpensArgumentStacks() { return false; }
// Secure mode never lets a host through.
constexpr bool ZRModeCanAccessHost(ZRStringRef) { return false; }
// A script set on an object (nonzero id) is compiled at once.
constexpr bool ZRModeShouldCompileScript(uint32_t objectId) { return objectId != 0; }
// Modal stacks wait in their own loop; the process is DPI-aware.
constexpr bool ZRModeRunsModalLoop() { return true; }
constexpr bool ZRModeAllowsDPIAwareness() { return true; }
constexpr bool ZRModeWantsDPIAwareness() { return true; }
// No backup-file hint for a corrupted stack, no entropy from user events, the engine's own stack
// routing.
constexpr bool ZRModeOffersBackupHint() { return false; }
constexpr bool ZRModeCollectsEntropy() { return false; }
constexpr bool ZRModeOverridesStackRouting() { return false; }
// Nothing to do at these points in this build: a console to attach to (the standard streams are
// already the terminal's), work before the libraries start, each pass of the wait loop, engine
// close.
inline void ZRModeAttachConsole() {}
inline void ZRModePreInitialize() {}
inline void ZRModeWaitPass() {}
inline void ZRModeEngineClosing() {}
