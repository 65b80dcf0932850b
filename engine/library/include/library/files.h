// The byte-stream bodies of the script language's file commands: writing text or binary numeric
// units to a stream in a text encoding, and the standard output and error streams as scripts
// write to them. Outcomes that are not script errors are texts in the result ("error writing
// file"); success clears the result. Engine thread only.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "storage/io_handle.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;

// The units of "read" and "write", as the units keyword table numbers them.
enum ZRReadUnit : uint32_t {
    kZRReadUnitByte = 1,
    kZRReadUnitChar = 2,
    kZRReadUnitCodepoint = 3,
    kZRReadUnitCodeunit = 4,
    kZRReadUnitInt1 = 5,
    kZRReadUnitInt2 = 6,
    kZRReadUnitInt4 = 7,
    kZRReadUnitInt8 = 8,
    kZRReadUnitItem = 9,
    kZRReadUnitLine = 10,
    kZRReadUnitParagraph = 11,
    kZRReadUnitReal4 = 12,
    kZRReadUnitReal8 = 13,
    kZRReadUnitToken = 14,
    kZRReadUnitSentence = 15,
    kZRReadUnitWord = 16,
    kZRReadUnitTrueword = 17,
    kZRReadUnitUInt1 = 18,
    kZRReadUnitUInt2 = 19,
    kZRReadUnitUInt4 = 20,
    kZRReadUnitUInt8 = 21,
    kZRReadUnitElement = 22,
    kZRReadUnitKey = 23,
};

// Writes text to handle as unit. The text units (char, item, line, word) write the whole text in
// the encoding (a ZRTextEncoding; binary writes native characters). The numeric units read the
// text as numbers separated by commas (empty text holds none, nor does a comma at the end) and
// write each as the unit's little-endian bytes: int1 and uint1 one byte, int2 and uint2 two, int4
// and uint4 four, int8 and uint8 eight, real4 and real8 the IEEE single and double; a value is
// truncated toward zero and wraps to the unit's width. An item that is not a number throws error
// 222. kZRIOStatusError for any failure, any other unit
// or encoding; whatever went before a failing item has been written.
ZRIOStatus ZRFilesWriteUnits(ZRExecContext& ctxt, ZRIOHandle* handle, ZRStringRef text, uint32_t unit,
                             uint32_t encoding);

// "write ... to stdout" and "write ... to stderr": ZRFilesWriteUnits in the native encoding onto
// the process's standard output or error. A failure sets the result to "error writing file";
// success clears it.
void ZRFilesExecWriteToStdout(ZRExecContext& ctxt, ZRStringRef data, uint32_t unit);
void ZRFilesExecWriteToStderr(ZRExecContext& ctxt, ZRStringRef data, uint32_t unit);

// --- Streams of files, drivers, processes and standard input. Outcomes other than script errors
// are texts in the result: "can't open that file", "file is not open", "process is not open",
// "file is not open for read", "file is not open for write", "process is not open for read",
// "process is not open for write", "process is already open", "error seeking in file",
// "error reading file", "eof", "timed out", "error writing file", "error writing to process".
// Success clears the result. A read leaves what it read in "it" (text with line feeds for text
// streams, the bytes for binary ones), also when it stopped early.

// A position: at the end, or a number n of bytes. A read counts from 1 (at 1 is the first byte,
// at 0 fails); a write or a seek is placed at offset n, so a write at 1 writes the second byte and a
// read at n + 1 sees what a write at n wrote. A negative n counts back from the end, -1 being the
// last byte, for all three.
struct ZRFilePosition {
    bool atEnd;
    double position;
};

// open file/driver name [for mode] [with encoding]; encoding 0 detects a byte-order mark (files)
// or means native, 9 is binary.
void ZRFilesExecOpenFile(ZRExecContext& ctxt, ZRNameRef name, uint32_t mode, uint32_t encoding);
void ZRFilesExecOpenDriver(ZRExecContext& ctxt, ZRNameRef name, uint32_t mode, uint32_t encoding);
void ZRFilesExecOpenProcess(ZRExecContext& ctxt, ZRNameRef name, uint32_t mode, uint32_t encoding);
void ZRFilesExecOpenElevatedProcess(ZRExecContext& ctxt, ZRNameRef name, uint32_t mode, uint32_t encoding);
void ZRFilesExecCloseFile(ZRExecContext& ctxt, ZRNameRef name);
void ZRFilesExecCloseDriver(ZRExecContext& ctxt, ZRNameRef name);
void ZRFilesExecCloseProcess(ZRExecContext& ctxt, ZRNameRef name);

// Reads: "for" count units, or "until" terminator (null: the word "end"; the single character
// EOT, the constant eof: everything to the end). seconds is the time limit, waited in steps of a
// quarter second; position null reads where the stream stands.
void ZRFilesExecReadFromFileFor(ZRExecContext& ctxt, ZRNameRef name, const ZRFilePosition* position,
                                uint32_t count, uint32_t unit, double seconds);
void ZRFilesExecReadFromFileUntil(ZRExecContext& ctxt, ZRNameRef name, const ZRFilePosition* position,
                                  ZRStringRef terminator, double seconds);
void ZRFilesExecReadFromProcessFor(ZRExecContext& ctxt, ZRNameRef name, uint32_t count, uint32_t unit,
                                   double seconds);
void ZRFilesExecReadFromProcessUntil(ZRExecContext& ctxt, ZRNameRef name, ZRStringRef terminator, double seconds);
void ZRFilesExecReadFromStdinFor(ZRExecContext& ctxt, uint32_t count, uint32_t unit, double seconds);
void ZRFilesExecReadFromStdinUntil(ZRExecContext& ctxt, ZRStringRef terminator, double seconds);

// Writes at the stream's position, or at position (a failed seek writes nothing and sets "error
// seeking in file"). Text entries write CR LF line endings in their encoding.
void ZRFilesExecWriteToFile(ZRExecContext& ctxt, ZRNameRef name, ZRStringRef data, uint32_t unit,
                            const ZRFilePosition* position);
// Text processes stop at an EOT character and close their input after what came before it.
void ZRFilesExecWriteToProcess(ZRExecContext& ctxt, ZRNameRef name, ZRStringRef data, uint32_t unit);

// seek to position / seek relative offset / seek to eof in file name: error 523 when the file is
// not open, 522 when the seek fails. Positions count as for writes, from offset 0.
void ZRFilesExecSeekTo(ZRExecContext& ctxt, ZRNameRef name, double position);
void ZRFilesExecSeekRelative(ZRExecContext& ctxt, ZRNameRef name, double offset);
void ZRFilesExecSeekToEnd(ZRExecContext& ctxt, ZRNameRef name);

// --- Files, folders, processes and the shell.
// delete file or folder path: an open file of that name is closed first; "can't delete that
// file" when there is nothing to delete or the system refuses.
void ZRFilesExecDeleteFile(ZRExecContext& ctxt, ZRStringRef path);
void ZRFilesExecCreateFolder(ZRExecContext& ctxt, ZRStringRef path);
void ZRFilesExecCreateAlias(ZRExecContext& ctxt, ZRStringRef alias, ZRStringRef target);
void ZRFilesExecRename(ZRExecContext& ctxt, ZRStringRef from, ZRStringRef to);
// kill [signal] process name: signal null is 15; a number's absolute value; "xfsz" is 1; any other
// name 15. For 9 and 15 the body waits up to 19 times 0.05 seconds for the child to end ("process
// didn't die"). A name not in the table that is a number is that process id (never the engine's).
void ZRFilesExecKill(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef signal);
// launch url: a text beginning "file:" is opened unchanged, any other is percent-encoded first.
void ZRFilesExecLaunchUrl(ZRExecContext& ctxt, ZRStringRef text);
void ZRFilesExecLaunchDocument(ZRExecContext& ctxt, ZRStringRef path);
void ZRFilesExecLaunchApp(ZRExecContext& ctxt, ZRNameRef application, ZRStringRef document);

// shell(command): the output of the command, run by the shell command, as native text with line
// feeds; a non-zero exit code becomes the result. 541 when processes are forbidden, 539 "no
// shell" when shellcommand is empty, 539 with the command when it cannot start.
void ZRFilesEvalShell(ZRExecContext& ctxt, ZRStringRef command, ZRStringRef* out);
// The files or folders of the current folder, one a line (folders begin with ".."); detailed
// lines as the system object gives them.
void ZRFilesEvalFiles(ZRExecContext& ctxt, ZRStringRef* out);
void ZRFilesEvalDetailedFiles(ZRExecContext& ctxt, ZRStringRef* out);
void ZRFilesEvalFolders(ZRExecContext& ctxt, ZRStringRef* out);
void ZRFilesEvalDetailedFolders(ZRExecContext& ctxt, ZRStringRef* out);
// files(folder, kind) and folders(folder, kind): the entries of the folder (null: the current
// one), detailed (native names, or UTF-8 with utf8) or plain; empty when the folder cannot be
// listed. 679 when disk access is barred.
void ZRFilesEvalFilesOrFolders(ZRExecContext& ctxt, ZRStringRef folder, bool files, bool detailed, bool utf8,
                               ZRStringRef* out);
// the drives: the root of the one file tree, "/"; the driverNames: empty (no drivers to name).
void ZRFilesEvalDrives(ZRExecContext& ctxt, ZRStringRef* out);
void ZRFilesEvalDriverNames(ZRExecContext& ctxt, ZRStringRef* out);
// The resource functions: files here have no resource forks, so each gives empty with "not
// supported" in the result (679 when disk access is barred). A null newId or type was not given.
void ZRFilesEvalCopyResource(ZRExecContext& ctxt, ZRStringRef source, ZRStringRef destination, ZRStringRef type,
                             ZRStringRef nameOrId, ZRStringRef newId, ZRStringRef* out);
void ZRFilesEvalDeleteResource(ZRExecContext& ctxt, ZRStringRef file, ZRStringRef type, ZRStringRef nameOrId,
                               ZRStringRef* out);
void ZRFilesEvalGetResource(ZRExecContext& ctxt, ZRStringRef file, ZRStringRef type, ZRStringRef nameOrId,
                            ZRStringRef* out);
void ZRFilesEvalGetResources(ZRExecContext& ctxt, ZRStringRef file, ZRStringRef type, ZRStringRef* out);
void ZRFilesEvalSetResource(ZRExecContext& ctxt, ZRStringRef file, ZRStringRef type, ZRStringRef id,
                            ZRStringRef name, ZRStringRef flags, ZRStringRef data, ZRStringRef* out);
// there is [not] a file / folder / process.
void ZRFilesEvalThereIsAFile(ZRExecContext& ctxt, ZRStringRef path, bool* out);
void ZRFilesEvalThereIsAFolder(ZRExecContext& ctxt, ZRStringRef path, bool* out);
void ZRFilesEvalThereIsAProcess(ZRExecContext& ctxt, ZRNameRef name, bool* out);
// the openFiles, the openProcesses, the openProcessIDs: oldest first, one a line.
void ZRFilesEvalOpenFiles(ZRExecContext& ctxt, ZRStringRef& out);
void ZRFilesEvalOpenProcesses(ZRExecContext& ctxt, ZRStringRef& out);
void ZRFilesEvalOpenProcessIds(ZRExecContext& ctxt, ZRStringRef& out);
void ZRFilesEvalProcessId(ZRExecContext& ctxt, int32_t& out);
// the diskSpace: the free bytes of the current folder's file system, as a number (679 when disk
// access is barred).
void ZRFilesEvalDiskSpace(ZRExecContext& ctxt, ZRValueRef& out);
void ZRFilesEvalTempName(ZRExecContext& ctxt, ZRStringRef& out);
// "longfilepath" and "shortfilepath" (disk access checked): the full path of an existing entry;
// for one that does not exist the empty string and the result "can't get". Success clears it.
void ZRFilesEvalLongFilePath(ZRExecContext& ctxt, ZRStringRef path, ZRStringRef* out);
void ZRFilesEvalShortFilePath(ZRExecContext& ctxt, ZRStringRef path, ZRStringRef* out);
// "aliasreference" (disk access checked): the target an alias names, the result cleared; for
// anything else the empty string (the system leaves "can't get" in the result).
void ZRFilesEvalAliasReference(ZRExecContext& ctxt, ZRStringRef path, ZRStringRef* out);
// specialFolderPath(name): "folder not found" in the result when the system has no such folder.
void ZRFilesEvalSpecialFolderPath(ZRExecContext& ctxt, ZRStringRef name, ZRStringRef* out);
// The registry functions over the system's registry store. A problem leaves its text in the
// result (the value empty, the answer false); success clears the result. queryRegistry gives a
// string for the string types and data for the others; the type name goes to *type.
void ZRFilesEvalQueryRegistry(ZRExecContext& ctxt, ZRStringRef key, ZRValueRef* out);
void ZRFilesEvalQueryRegistryWithType(ZRExecContext& ctxt, ZRStringRef key, ZRStringRef* type, ZRValueRef* out);
// setRegistry: the type name (null: string) says whether value goes as text, as data or, for
// "none", not at all.
void ZRFilesEvalSetRegistry(ZRExecContext& ctxt, ZRStringRef key, ZRValueRef value, ZRStringRef type, bool* out);
void ZRFilesEvalDeleteRegistry(ZRExecContext& ctxt, ZRStringRef key, bool* out);
void ZRFilesEvalListRegistry(ZRExecContext& ctxt, ZRStringRef key, ZRStringRef* out);

// --- Global properties of files and processes.
// "defaultFolder": the current folder (disk access needed; the error status when the system
// cannot give it); setting it sets the result "can't open directory" when the folder cannot be
// entered.
void ZRFilesGetDefaultFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFilesSetDefaultFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
// "shellCommand": the program "shell" runs commands with.
// "serialcontrolstring": the settings a driver that is a terminal gets when opened.
void ZRFilesGetSerialControlString(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFilesSetSerialControlString(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
void ZRFilesGetShellCommand(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRFilesSetShellCommand(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
// "umask": the file-creation mask.
void ZRFilesGetUmask(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRFilesSetUmask(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
// "hideConsoleWindows": stored and answered.
void ZRFilesGetHideConsoleWindows(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRFilesSetHideConsoleWindows(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
