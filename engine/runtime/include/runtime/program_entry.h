// The program's entry and the fibers the engine runs on. The program decides whether it is the
// elevated helper, brings the foundation and the system layer up, and runs the engine: start-up
// on a fiber of ZReffectivestacklimit bytes, then main-loop fibers of the size scripts request
// ("stacklimit"), a new one each time that size changes; close and the layers' shutdown run on
// the program's own stack. Failures that leave no engine to run end the process with code -1.
#pragma once

#include "foundation/types.h"

// What the start-up fiber is handed: the argument vector (the program path first), the
// environment vector (name=value entries, ended by null) and, on return, whether start-up worked.
struct ZRStartupFiberParameters {
    int argc;
    ZRStringRef* argv;
    ZRStringRef* envp;
    bool result;
};

// The whole program: main's arguments and environment in, the exit code out.
int ZRProgramMain(int argc, const char* const* argv, const char* const* envp);

// True when the arguments select the elevated helper: exactly one, "-elevated-slave" followed by
// eight hexadecimal digits.
bool ZRIsElevatedHelperCommand(int argc, const char* const* argv);

// Runs the engine on fibers from start-up to close, with the foundation and the system layer up;
// answers the exit code, or 255 for a code outside 0..255, which an exit status cannot hold. Ends
// the process with code -1 when no fiber can be made, and through ZRShowStartupError when
// start-up fails.
int ZREngineRun(int argc, const char* const* argv, const char* const* envp);

// The start-up fiber's body: ZREngineInitialize with the parameter record's vectors, its answer
// kept in the record.
void ZRFiberRunInitialize(void* parameters);
// The main-loop fiber's body: loop steps while ZRquit is clear and the requested stack size is
// the one the fiber has.
void ZRFiberRunMainLoop(void* unused);

// Reports a failed start-up ("ERROR: Initialization Error: <reason>" on the standard error
// stream) and ends the process with code -1.
[[noreturn]] void ZRShowStartupError();

