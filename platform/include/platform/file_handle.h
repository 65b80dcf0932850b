// Files of the host layer as I/O handles, and whole files mapped read-only into memory. Paths
// are the system's own: zero-terminated UTF-8 bytes. Nothing here raises an error: a file that
// cannot be opened gives null or false, as the I/O layer expects. Linux implementation:
// platform/linux/file_handle.cpp.
#pragma once
#include <cstdint>

class ZRIOHandle;

// How a file is opened. A file without write permission is never opened by the kinds that write,
// even for a process that could (root).
enum ZRPlatformFileOpenKind : uint32_t {
    kZRPlatformFileOpenRead = 0,           // an existing file
    kZRPlatformFileOpenWrite = 1,          // created or truncated
    kZRPlatformFileOpenUpdate = 2,         // read and write, created when missing
    kZRPlatformFileOpenAppend = 3,         // write, created when missing, not truncated
    kZRPlatformFileOpenReadWriteNew = 4,   // read and write, created or truncated
    // Or'ed with a kind: a named pipe reads as a pipe handle does (platform/pipe_handle.h), taking
    // only what waits, rather than blocking until the bytes asked for or the writers' end come.
    kZRPlatformFileOpenPipesTakeWhatWaits = 0x10,
};

// A handle over the opened file (new files get 0666 less the umask), or null with errno saying why.
// Folders are refused (EISDIR), and so are files without write permission for the kinds that write
// (EACCES).
ZRIOHandle* ZRPlatformFileHandleOpen(const char* path, ZRPlatformFileOpenKind kind);

// The line settings of a serial device: parity is 'N', 'E', 'O', 'M' (mark) or 'S' (space);
// stopBits is 1 or 2 (2 with 5 data bits is one and a half). 0 leaves a setting as it is. Flow
// control, by XON/XOFF both ways and by RTS/CTS, is off unless asked for. The modem lines DTR and
// RTS are raised (1) or dropped (0) on opening, or left (-1); a device without them ignores it.
// Not valid: what the user gave could not be read, and a terminal refuses it.
struct ZRPlatformSerialSettings {
    uint32_t baud = 0;
    char parity = 0;
    uint32_t dataBits = 0;
    uint32_t stopBits = 0;
    bool softwareFlow = false;
    bool hardwareFlow = false;
    int8_t dtr = -1;
    int8_t rts = -1;
    bool valid = false;
};

// How long a write to a serial line waits, in seconds, while the line takes none of it.
constexpr double kZRSerialWriteTimeout = 2;

// Opens an existing device (never created nor truncated) without making it the controlling
// terminal. A device that is a terminal and given settings gets a raw line with them, its reads
// answering at once with what is waiting and a write failing once the line has taken none of it
// for kZRSerialWriteTimeout. Null when the device cannot be opened; when it opened but refused
// the settings, null with *outRefused set.
ZRIOHandle* ZRPlatformDeviceOpen(const char* path, ZRPlatformFileOpenKind kind, const ZRPlatformSerialSettings* settings,
                                 bool* outRefused);
// Whether the process's standard input is a terminal.
bool ZRPlatformStandardInputIsTerminal();

// Maps the whole regular file read-only; false for a missing, empty or unmappable file.
bool ZRPlatformFileMap(const char* path, const void** outBytes, uint64_t* outLength);
// Unmaps what ZRPlatformFileMap gave.
void ZRPlatformFileUnmap(const void* bytes, uint64_t length);

// Questions and changes about names of files, for writers that replace a file safely. Each
// answers false when the host refuses or the file is not there.
bool ZRPlatformFileExists(const char* path);
bool ZRPlatformFileIsFolder(const char* path);
// True for an existing file whose mode lets no one write it.
bool ZRPlatformFileIsReadOnly(const char* path);
// True for a symbolic link, whatever it points at (or when it points at nothing).
bool ZRPlatformFileIsLink(const char* path);
// What giving a file a second name came to.
enum ZRPlatformLinkResult : uint32_t {
    kZRPlatformLinkMade = 0,
    kZRPlatformLinkUnsupported = 1,  // the file system keeps no second names (or not for this file)
    kZRPlatformLinkFailed = 2,
};
// Gives the existing file a second name (a hard link).
ZRPlatformLinkResult ZRPlatformFileLink(const char* existing, const char* newPath);
// Tests: while error is not 0, every link fails with that errno, as a file system that refuses
// links would.
void ZRPlatformFileSetLinkErrorForTesting(int error);
// Removes one name of a file (never a folder).
bool ZRPlatformFileRemove(const char* path);
