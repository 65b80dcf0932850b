// The system object: what the engine asks of the machine it runs on, in engine terms. Paths are
// engine paths, which on this system are Linux paths ("/" separates, a backslash is a name
// byte); a relative path counts from the current folder. The operations that touch files or
// processes answer true when done and false when the system refused, with no error pending (the
// system's error number goes to the errno cell for the script's system-error function). The
// OS is reached only through platform/ and the foundation's system layer. Engine thread only.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/types.h"

class ZRIOHandle;

// The process's standard output and error as handles of the pipe kind (null when closed);
// standard input is ZRstdin (storage/io_handle.h). Set by ZRSystemInitialize.
extern ZRIOHandle* ZRstdout;
extern ZRIOHandle* ZRstderr;
// "shellcommand": the program "shell" runs commands with; "/bin/sh" from start-up.
extern ZRStringRef ZRshellcommand;
// "hideconsolewindows": stored and answered; children here have no windows to hide.
extern bool ZRhideconsolewindows;

// Starts the system object: the standard handles, broken pipes that fail writes instead of
// ending the engine, the clock's time base and the shell command. False with out-of-memory
// pending.
bool ZRSystemInitialize();
// Stops the alarm, ends every child that still has open streams, and releases what
// ZRSystemInitialize made.
void ZRSystemFinalize();

// The errno cell: the system error of the last failed operation.
void ZRSystemSetErrno(int32_t code);
int32_t ZRSystemGetErrno();
// The errno cell takes the reason the host gave for the call that has just failed.
void ZRSystemNoteHostError();

// --- Paths. The resolved form of "" is the current folder; "/..." stays; anything else is the
// current folder, "/" and the path; then "." and ".." segments are resolved as text.
bool ZRSystemResolvePath(ZRStringRef path, ZRStringRef* out);
// The current folder, or the empty string when the system cannot give it (*out always set,
// false only with out-of-memory pending).
bool ZRSystemGetCurrentFolder(ZRStringRef* out);
bool ZRSystemSetCurrentFolder(ZRStringRef path);

// --- Files and folders. An empty path never exists; a path ending in "/" tests the same as
// without it.
bool ZRSystemFileExists(ZRStringRef path, bool isFile);
// True for a folder, or a file whose mode lets no one write it.
bool ZRSystemIsNotWritable(ZRStringRef path);
// True for a plain file: not a folder, named pipe, device or socket.
bool ZRSystemIsRegularFile(ZRStringRef path);
bool ZRSystemRenameFile(ZRStringRef from, ZRStringRef to);
// Deletes a file or an alias (never a folder, never a read-only file).
bool ZRSystemDeleteFile(ZRStringRef path);
// True for an alias (a symbolic link), even one whose target is gone.
bool ZRSystemIsAlias(ZRStringRef path);
bool ZRSystemCreateFolder(ZRStringRef path);
// Deletes an empty folder.
bool ZRSystemDeleteFolder(ZRStringRef path);
// Sets the permission bits; a mode without any write bit makes the file read-only.
bool ZRSystemSetFilePermissions(ZRStringRef path, uint32_t mode);
// The file-creation mask (read by setting it and putting it back), and setting it.
uint32_t ZRSystemGetUmask();
void ZRSystemSetUmask(uint32_t mask);

// --- Aliases are symbolic links. Creating makes alias name target; resolving gives the target a
// link names, made absolute against the link's folder. A path that is not a link fails and sets
// the result "can't get".
bool ZRSystemCreateAlias(ZRStringRef target, ZRStringRef alias);
bool ZRSystemResolveAlias(ZRStringRef alias, ZRStringRef* out);

// --- Standard folders, caseless: "temporary" ($TMPDIR, else /tmp), "engine" and "resources" (the
// program's folder), "home" ($HOME), "desktop" and "documents" (the user's XDG folders, else
// home/Desktop and home/Documents), "support" ($XDG_DATA_HOME, else home/.local/share); any other
// name gives the empty string. *out is always set; false only with out-of-memory pending.
bool ZRSystemGetStandardFolder(ZRStringRef name, ZRStringRef* out);
// A new empty file in the temporary folder, made so that no one else can hold its name, and
// that name; the empty string when none could be made. False only with out-of-memory pending.
bool ZRSystemGetTemporaryFileName(ZRStringRef* out);
// Free bytes on the file system of the current folder (0 when unknown).
double ZRSystemGetFreeDiskSpace();
// The full form of an existing path: resolved against the current folder, its links followed.
// Names here have no short form, so the short form is the same. False with nothing pending when
// the path does not exist.
bool ZRSystemLongFilePath(ZRStringRef path, ZRStringRef* out);
bool ZRSystemShortFilePath(ZRStringRef path, ZRStringRef* out);

// The entries of folder (null: the current folder), files or folders, one a line. A folder
// listing starts with "..". Detailed lines read
// name,size,,created,modified,accessed,,,,permissions, with the name in normal form C as UTF-8
// (utf8Names) or native bytes, URL-encoded; permissions are 555 for an entry no one may write and
// 777 otherwise. False, with no error pending, when the folder cannot be listed; false with
// out-of-memory pending when memory runs out.
bool ZRSystemListFolderEntries(ZRStringRef folder, bool files, bool detailed, bool utf8Names, ZRStringRef* out);

// --- Clock, identity.
// Seconds since 1970: the wall clock read at the time base plus the monotonic time since, so a
// change of the system's clock is seen only after ZRSystemResetTimeBase.
double ZRSystemGetTime();
void ZRSystemResetTimeBase();
int32_t ZRSystemGetProcessId();
// "NT 10.0": scripts recognise the system by it.
bool ZRSystemGetVersion(ZRStringRef* out);
// The host name, ":" and the program's path.
bool ZRSystemGetAddress(ZRStringRef* out);
// The name servers of the resolver configuration, one a line; the file is /etc/resolv.conf
// unless ZRSystemSetResolverConfigurationPath named another (tests).
bool ZRSystemGetDNSServers(ZRStringRef* out);
void ZRSystemSetResolverConfigurationPath(const char* path);

// --- Drivers. Opens the device at path for kind (a ZRPlatformFileOpenKind) without creating it;
// "COMn:" names the serial port /dev/ttyS(n-1). A plain file, or a name outside /dev that names
// nothing, is no device: it opens as a file does for kind (made, emptied or appended to). A device
// that is a terminal gets the line settings of "serialcontrolstring" (ZRserialcontrolsettings:
// "baud=9600 parity=N data=8 stop=1", keys caseless and in any order, or the short form
// "9600,n,8,1"). Null when it cannot be opened; when the settings are not ones the line takes,
// null with *outProblem "SetCommState error".
ZRIOHandle* ZRSystemOpenDevice(ZRStringRef path, uint32_t kind, const char** outProblem);

// --- Code pages. Decodes bytes of an engine code page: numbers from 65536 are the system code
// page number + 65536 (65536 + 65001 is UTF-8); from 1024 the Mac pages, 1024 being Mac Roman
// (system page 10000); numbers below 1024 convert nothing (the empty string). False with nothing
// pending for a page this system has no converter for.
bool ZRSystemTextConvertToUnicode(uint32_t codePage, ZRDataRef bytes, ZRStringRef* out);

// --- Services this system has in part or not at all.
// Set by the alarm's timer at every tick; the engine thread reads and clears it.
extern std::atomic<bool> ZRalarm;
// Starts the periodic alarm with this period unless one runs (then nothing changes); 0 stops it.
// A period that is not a number or under a millisecond starts nothing. Nothing at all runs
// without a user interface.
void ZRSystemSetAlarm(double seconds);
// Whether standard input is a terminal someone types at.
bool ZRSystemIsInteractiveConsole();
// Without windows a message dialog is a line "title: message" on standard error.
void ZRSystemShowMessageDialog(ZRStringRef title, ZRStringRef message);
// Multimedia command strings have no service here: the reply is "not supported", an error.
bool ZRSystemSendMCIString(ZRStringRef command, ZRStringRef* outReply, bool* outError);
// No scripting languages besides the engine's own are installed: the list is empty, and running
// a script in one sets the result "alternate language not found".
bool ZRSystemListAlternateLanguages(ZRStringRef* out);
void ZRSystemDoAlternateLanguage(ZRStringRef script, ZRStringRef language);
