// The system layer's start-up, the last system error, the captured command line, the machine's
// architecture and random data. The layer starts once, after the foundation, and finishes before
// it. The last error is the calling thread's errno; its description is the C library's text.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// Starts the layer: the command-line store, the file and stream error types and the library
// type. False, with the failing step's error pending, when a step fails; later steps do not run.
bool ZRSInitialize();
// Releases what ZRSInitialize made, and the cached standard streams.
void ZRSFinalize();

// Sets the calling thread's last error code to 0.
void ZRSErrorReset();
// The calling thread's last error code (an errno value).
uint32_t ZRSErrorGetCode();
// The system's text for the thread's current last error code; callers pass that same code, which
// is not otherwise used. The empty string when the code is 0. *out holds a reference.
bool ZRSErrorGetDescription(uint32_t code, ZRStringRef* out);

// Stores argv[0] (decoded as UTF-8) as the command name and the rest as the arguments. argc 0
// stores the empty name. When an argument cannot be made the name stays stored, the arguments
// stay as they were, and the error is pending.
bool ZRSCommandLineCapture(int argc, const char* const* argv);
// The same from the process's own command line as the system recorded it at start. False, with
// no error pending and the store untouched, when the system cannot give it.
bool ZRSCommandLineCaptureWindows();
// The setters retain the value and always succeed.
bool ZRSCommandLineSetName(ZRStringRef name);
bool ZRSCommandLineSetArguments(ZRProperListRef arguments);
bool ZRSCommandLineSetFilename(ZRStringRef filename);
// Copies of the stored values; the empty string or the empty proper list when none is stored.
bool ZRSCommandLineGetName(ZRStringRef* out);
bool ZRSCommandLineGetArguments(ZRProperListRef* out);
bool ZRSCommandLineGetFilename(ZRStringRef* out);

// The processor architecture's name, "x86_64".
bool ZRSInfoGetArchitecture(ZRStringRef* out);

// Whether count more bytes can be had from the host without running it out of memory: no more
// than the kernel reports available, within the process's memory control group. Callers filling
// a block whose size a script chose ask first, since the kernel grants more than it has and ends
// the process when the pages are touched. Requests under 64 MiB are always true.
bool ZRSMemoryCanProvide(uint64_t count);

// An immutable data value of exactly count random bytes from the system's generator; false with
// out-of-memory pending when the host cannot provide count bytes.
bool ZRSRandomData(uint32_t count, ZRDataRef* out);
// A uniformly distributed double in [0, 1); NaN, with an error pending, when the generator fails.
double ZRSRandomReal();

}  // extern "C"
