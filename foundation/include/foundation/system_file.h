// Files, folders, paths and the standard streams. Paths are given and returned in portable form,
// which on this system is the Linux path itself ("/" separates, every other byte but zero is a
// name byte), held as text and handed to the system as UTF-8. A name byte that is not part of
// well-formed UTF-8 reads as the lone surrogate U+DC00 + byte and is written back as that byte, so
// every listed name names its own file again. Failures raise the file errors below with the info
// keys "path", "description" (the C library's text) and "error_code" (errno). A file whose mode
// gives no one write access is never written, truncated, replaced or deleted, whatever the
// process's privileges.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/stream.h"
#include "foundation/types.h"

// A safe write under way (ZRSFileReplacementCreate).
struct ZRSFileReplacement;

enum ZRSFileType : uint32_t {
    kZRSFileTypeRegular = 1,  // anything that is not a folder
    kZRSFileTypeDirectory = 2,
    kZRSFileTypeSymbolicLink = 32,  // only when links are not followed
};

// Bits of the mode of ZRSFileCreateStream.
enum ZRSFileOpenMode : uint32_t {
    kZRSFileOpenModeRead = 1,
    kZRSFileOpenModeWrite = 2,
    kZRSFileOpenModeAppend = 4,
    kZRSFileOpenModeCreate = 8,  // the file must not exist yet
};

extern "C" {

// Error types of the file operations (domain "file"), made by ZRSInitialize.
extern ZRTypeInfoRef kZRSFileIOErrorTypeInfo;
extern ZRTypeInfoRef kZRSFileEndOfFileErrorTypeInfo;
extern ZRTypeInfoRef kZRSFileInvalidPathErrorTypeInfo;

// The whole file as an immutable data value.
bool ZRSFileGetContents(ZRStringRef path, ZRDataRef* out);
// Replaces the file's contents without ever leaving a partly written file under its name: the
// bytes go to a new file in the same folder, reach the disk, and that file is renamed over the
// target, which keeps its permission bits (a new file gets 0666 less the umask). A target that is
// read-only or open in a stream of this layer is not replaced. On failure the target is as it was
// and no temporary file is left.
bool ZRSFileSetContents(ZRStringRef path, ZRDataRef contents);
// Removes the new files that replacements of path left behind when their writer was killed before
// it could finish (each names its writer; files of writers still running stay). Nothing is
// raised: what cannot be removed stays.
void ZRSFileReplacementRemoveStale(ZRStringRef path);

// The same safe write for contents that come in pieces: the pieces go to the new file as they are
// written, and the target is replaced only by the commit. A target that is a device or a pipe
// cannot be replaced and is written in place. Create refuses a folder or a read-only target at
// once; *out is then the caller's until it is committed or discarded.
bool ZRSFileReplacementCreate(ZRStringRef path, ZRSFileReplacement** out);
bool ZRSFileReplacementWrite(ZRSFileReplacement* replacement, const uint8_t* bytes, size_t count);
// Brings the new file to the disk and renames it over the target (unless syncFolder is set the
// folder is not synced, so after a crash the name may still show the old file, never a part of
// the new one); on failure the target is as it was. The replacement is freed either way.
bool ZRSFileReplacementCommit(ZRSFileReplacement* replacement, bool syncFolder = false);
// Removes the new file and frees the replacement: the target stays as it was. Null is ignored.
void ZRSFileReplacementDiscard(ZRSFileReplacement* replacement);
// A stream over the opened file; mode combines ZRSFileOpenMode bits. Mode without read or write
// fails with no error pending. While the stream lives no other stream of this layer can open the
// file, and safe writes onto it fail.
bool ZRSFileCreateStream(ZRStringRef path, uint32_t mode, ZRStreamRef* out);
bool ZRSFileDelete(ZRStringRef path);
// Creates one folder; its parent must exist.
bool ZRSFileCreateDirectory(ZRStringRef path);
// Deletes an empty folder.
bool ZRSFileDeleteDirectory(ZRStringRef path);
// The names of the folder's entries in the system's order, without "." and "..".
bool ZRSFileGetDirectoryEntries(ZRStringRef path, ZRProperListRef* out);
bool ZRSFileGetType(ZRStringRef path, bool followLinks, ZRSFileType* out);
bool ZRSFileGetCurrentDirectory(ZRStringRef* out);
// The system's bytes of a path (zero-terminated, foundation memory the caller frees) and back, by
// the escaping rule above. The empty path and one holding a zero character or a lone surrogate
// that is not an escaped byte raise the invalid-path error.
bool ZRSFilePathCopyNativeBytes(ZRStringRef path, char** outBytes);
bool ZRSFilePathCreateFromNativeBytes(const char* bytes, size_t length, ZRStringRef* out);
// True for a path that begins with "/". Not a success flag: an invalid path gives false with the
// invalid-path error pending.
bool ZRSFilePathIsAbsolute(ZRStringRef path);

// The cached unbuffered streams over the process's standard output, input and error; *out holds
// a new reference. Asking twice gives the same stream.
bool ZRSStreamGetStandardOutput(ZRStreamRef* out);
bool ZRSStreamGetStandardInput(ZRStreamRef* out);
bool ZRSStreamGetStandardError(ZRStreamRef* out);

}  // extern "C"
