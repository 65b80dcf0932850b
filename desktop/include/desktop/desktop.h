// The desktop services: dialogs of the desktop's own toolkit (GTK 3), shown on the engine's X
// display. The toolkit is opened by name on first use, so that a program runs the same without
// it; the browser runtime starts and iterates the same toolkit through this library, so there is
// one toolkit start and one pump of its main context in the process. Engine thread only.
#pragma once
#include <cstdint>

// The environment variable that turns the desktop services off: set to anything but the empty
// text, every dialog takes the engine's own path, as where no toolkit is installed.
constexpr const char* kZRDesktopDisableVariable = "WEXMORAL_NO_DESKTOP";

// Runs while a desktop dialog is up, every kZRDesktopHostPassMillis: the host takes what its
// own window system sent meanwhile (its windows are drawn again, their input refused).
using ZRDesktopHostPass = void (*)(void* context);
constexpr uint32_t kZRDesktopHostPassMillis = 20;

// The host's display (the toolkit opens on it; null or empty: the DISPLAY variable's) and its pass.
// Given before the first use; DetachHost forgets the pass.
void ZRDesktopAttachHost(const char* displayName, ZRDesktopHostPass pass, void* context);
void ZRDesktopDetachHost();

// Whether the desktop services can be used: the variable above is not set, the host named a
// display, and the toolkit's library opened with every function the services call. The first
// call opens the library; the answer is kept for the run. The toolkit itself starts with the
// first dialog.
bool ZRDesktopIsAvailable();

// Starts the toolkit for the desktop services; false when they are not available or the toolkit
// does not start, after which they are not available for the rest of the run.
bool ZRDesktopStart();

// Opens the toolkit's library (once) and starts the toolkit on the host's display; false when
// either fails, in which case a later call tries again. The desktop variable does not apply:
// the browser runtime starts the toolkit this way for itself.
bool ZRDesktopToolkitStart();
// Dispatches what the toolkit's main context has ready, a bounded number of times so that a busy
// source cannot hold the caller; nothing before the toolkit started.
void ZRDesktopToolkitIterate();

// How a dialog ended: confirmed, cancelled by the user, or not shown at all (no toolkit, or
// memory ran out), where the caller takes its own path instead.
enum class ZRDesktopOutcome : uint8_t { kConfirmed, kCancelled, kUnavailable };
