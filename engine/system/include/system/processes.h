// The table of open processes: children that scripts started with "open process" or "launch",
// and the runs of "shell" while they last. Entries are appended in starting order; an entry's
// process id becomes 0 once the child has been seen to end (or was killed), and
// ZROpenProcessesReap removes it once its output has been read. A child whose entry goes away
// while it runs is still reaped later. Engine thread only.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "storage/open_files.h"

class ZRIOHandle;

// The process open modes, as the open command numbers them. A read handle is made for read and
// update, a write handle for append, write and update.
enum ZRProcessOpenMode : uint32_t {
    kZRProcessOpenModeAppend = 0,
    kZRProcessOpenModeNeither = 1,
    kZRProcessOpenModeRead = 3,
    kZRProcessOpenModeWrite = 4,
    kZRProcessOpenModeUpdate = 5,
};

struct ZRProcessInfo {
    ZRNameRef name;
    uint32_t mode;
    uint32_t encoding;
    ZRIOHandle* readHandle;   // the child's output (pipe kind), or null
    ZRIOHandle* writeHandle;  // the child's input (pipe kind), or null
    int32_t pid;              // 0 once ended
    int32_t exitCode;         // valid once pid is 0
    ZRStreamCarry carry;      // what the last read of the output left to the next
    // The last read took output and did not reach its end: the entry stays after the child has
    // ended until a read tells of the end, so that a script reading to "eof" gets there.
    bool endDue;
};

extern ZRProcessInfo* ZRopenprocesses;
extern uint16_t ZRnopenprocesses;

// Starts name as a child. The name is split into program and arguments by the quoting rules of
// command lines (spaces separate; double quotes group; backslashes escape quotes), and a
// non-empty document is one more argument, passed as it is. No shell sees either. On success the
// entry is appended and the result cleared; otherwise the result is "not opened" (or "access
// denied" when the system refused the program, or "too many processes" when the table holds
// 65,535 entries and nothing was started) and no entry stays. Elevated starts are ordinary
// starts. False with out-of-memory pending only when memory runs out.
bool ZRSystemStartProcess(ZRNameRef name, ZRStringRef document, uint32_t mode, bool elevated, bool* outStarted);
// Starts application for "launch", in mode neither, as ZRSystemStartProcess does, but the
// application is one program: its path or name whole (without one pair of enclosing quotes),
// never split, and a non-empty document its one argument.
bool ZRSystemLaunchApplication(ZRNameRef application, ZRStringRef document, bool* outStarted);
// Notices children that ended: their process id becomes 0 and their exit code is kept. An entry
// whose output still holds bytes is looked at again next time.
void ZRSystemCheckProcesses();
// Closes the entry's streams and makes its mode neither; the entry stays until reaped.
void ZRSystemCloseProcess(uint16_t index);
// True when the entry's child has ended and all its output has been read: only the report of
// its end is left, and opening the same command again replaces the entry.
bool ZRSystemProcessIsSpent(uint16_t index);
// Sends signal to the entry with that process id; its id becomes 0 once the child has ended and
// been reaped. An id outside the table gets nothing: false.
bool ZRSystemKillProcess(int32_t pid, int signal);
// Sends signal to the process with that id: an entry's child as ZRSystemKillProcess does, any
// other process (one the script names by its id) straight.
void ZRSystemSignalProcessId(int32_t pid, int signal);
// Checks the processes, then tells whether an entry still has that id (the child still runs).
bool ZRSystemProcessIsAlive(int32_t pid);
// Stops waiting for the entry's child: its id becomes 0 and the child is reaped whenever it ends.
void ZRSystemAbandonProcess(int32_t pid);
// Ends every child with open streams and empties the table (shut-down).
void ZRSystemKillAllProcesses();
// Checks the processes, then removes every ended entry whose output is absent or fully read;
// answers the new count.
uint16_t ZROpenProcessesReap();
// Reaps, then finds the newest entry of that name (compared exactly).
bool ZROpenProcessesFind(ZRNameRef name, uint16_t* outIndex);

// Runs command through the shell command as {shell, "-c", command} ({shell, "-c", "--",
// command} when the command starts with "-" or "+"), with input at end of file, waits for it
// without dispatching events, and gives its output (standard output and error) and exit code. A
// background child left by the command does not hold the wait. False when it could not start
// (error 539 with the command as hint) or the wait was ended by the engine quitting (538); both
// are added to the execution errors, with no error pending.
bool ZRSystemShell(ZRStringRef command, ZRDataRef* outOutput, int32_t* outExitCode);

// Opens a document or URL with the desktop's handler (xdg-open, the target one argument, with
// "./" before a target that starts with "-"), waiting at most 5 seconds for its answer. Clears
// the result, or sets "can't open file", "no association" or "request failed".
void ZRSystemLaunchDocument(ZRStringRef target);

// Splits a command line into arguments by the quoting rules above; each argument a string in the
// mutable list *out. False with out-of-memory pending.
bool ZRSystemSplitCommandLine(ZRStringRef line, ZRProperListRef* out);
