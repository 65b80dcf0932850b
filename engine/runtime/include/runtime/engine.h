// The engine's life cycle: ZREngineInitialize (on the start-up fiber) gives the globals their
// defaults, reads the command-line options and makes the argument list, then ZREngineOpen makes
// the engine's standing objects in a fixed order and runs the build mode's start-up; after the
// main loop, ZREngineClose releases them, keeping alive what others still use until those are
// gone, and answers the exit code. Steps whose rooms are not built yet are left out of the
// sequences, each with a comment naming the issue that adds it.
#pragma once
#include <cstdint>

#include "foundation/types.h"

using ZRLocaleRef = struct ZRLocaleRecord*;

// The engine's own file and its folder.
extern ZRStringRef ZRenginepath;
extern ZRStringRef ZRenginefolder;
// "en_US" and the user's locale (from the environment's LANG).
extern ZRLocaleRef ZRbasiclocale;
extern ZRLocaleRef ZRsystemlocale;
// The typed stream primitives of stack files swap byte order (set at start-up).
extern bool ZRswapbytes;
// Set by the options: files are forbidden ("-f"), pixmaps are not used ("-n"), the display name
// ("-d") and visual id ("-v"), which nothing on this platform reads.
extern bool ZRnofiles;
extern bool ZRnopixmaps;
extern ZRStringRef ZRdisplayname;
extern uint32_t ZRvisualid;
// The argument strings given to scripts as "$0", "$1" ... (the program path first), one per
// argument global made, each retained; ZRargumentcount counts them. The counts are 32-bit: a
// command line can hold more than 16 bits of arguments.
extern uint32_t ZRargumentcount;
extern ZRStringRef* ZRargumentstacks;
extern uint32_t ZRargumentstackcount;
// The process environment keyed by variable name (exact case); the command name and the
// arguments keyed 1, 2, ... as the build mode keeps them.
extern ZRArrayRef ZRenvironment;
extern ZRStringRef ZRcommandname;
extern ZRArrayRef ZRcommandarguments;
// The file type of text files, the type of stack files, the serial control settings and the
// player of video clips.
extern ZRStringRef ZRfiletype;
extern ZRStringRef ZRstackfiletype;
extern ZRStringRef ZRserialcontrolsettings;
extern ZRStringRef ZRvideoclipplayer;

// Brings the engine up from the argument vector (argument 0 the program path) and the
// environment vector (name=value entries; null for none). False when start-up failed: a bad
// option (its message already written to the standard error stream) or a failing step.
bool ZREngineInitialize(int argc, const ZRStringRef* argv, const ZRStringRef* envp);
// Makes the engine's standing objects and runs the build mode's start-up; true when that start-up
// answered status 0.
bool ZREngineOpen(int argc, const ZRStringRef* argv, const ZRStringRef* envp);
// Releases what engine open and initialise made; answers ZRexitcode.
int32_t ZREngineClose();

// Keeps the string as the next argument and makes the global "$" followed by ZRargumentcount
// hold it, then counts it. False with out-of-memory pending.
bool ZREngineCreateArgumentGlobal(ZRStringRef argument);

// The stack file type for an engine file: "ZRRDMSTK" when its file name (after the last '/')
// begins with "wex", else "WexmRSTK".
const char* ZREngineStackFileTypeFor(ZRStringRef enginePath);

// The build mode's start-up, which loads the project and opens its main stack, answering a status
// (0 when it worked): the installer's (ZRModeStartup) unless a test installs its own here (null
// puts the installer's back).
using ZREngineStartupHook = uint32_t (*)();
void ZREngineSetStartupHook(ZREngineStartupHook hook);
