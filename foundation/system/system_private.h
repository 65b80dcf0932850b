// What the system layer's files share: the start-up and finish steps of its modules, paths in
// the form the system takes, and the raising of file and stream errors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/stream.h"
#include "foundation/types.h"

bool ZRSCommandLineInitialize();
void ZRSCommandLineFinalize();
bool ZRSFileErrorInitialize();
void ZRSFileErrorFinalize();
bool ZRSStandardStreamInitialize();
void ZRSStandardStreamFinalize();
bool ZRSLibraryInitialize();
void ZRSLibraryFinalize();

// Asks the system to back the block (whole 2 MB pages of it) with large pages where it can; a
// refusal changes nothing but speed.
void ZRSAdviseHugePages(void* block, size_t size);
// A zero-filled mapping of size bytes (a multiple of 4 KB); when large, size is a multiple of 2 MB
// and the mapping starts at a 2 MB boundary, offered to the large pages. Null when the system
// refuses. ZRSUnmapPages takes it back, size the same.
void* ZRSMapPages(size_t size, bool large);
void ZRSUnmapPages(void* block, size_t size);

// A path as the system takes it: zero-terminated bytes (UTF-8 but for escaped bytes), owned.
class ZRSNativePath {
public:
    ZRSNativePath() = default;
    ZRSNativePath(const ZRSNativePath&) = delete;
    ZRSNativePath& operator=(const ZRSNativePath&) = delete;
    ~ZRSNativePath();

    const char* Get() const { return m_bytes; }
    size_t GetLength() const { return m_length; }
    // Adopts bytes (made with the foundation's memory functions, zero-terminated after length).
    void Adopt(char* bytes, size_t length);
    // Hands the bytes to the caller, who frees them, and leaves the path empty.
    char* Release();

private:
    char* m_bytes = nullptr;
    size_t m_length = 0;
};

// The system form of a portable path: its UTF-8, with each escaped byte (U+DC80..U+DCFF) turned
// back into that byte. The empty path, a zero character, any other lone surrogate and escapes that
// would not read back as themselves raise the invalid-path error.
bool ZRSFilePathToNative(ZRStringRef path, ZRSNativePath* out);
// A portable path from length bytes as the system gave them: UTF-8, with each byte that is not
// part of a well-formed sequence escaped as U+DC00 + byte, so the path maps back to the same bytes.
bool ZRSFilePathFromNative(const char* native, size_t length, ZRStringRef* out);
// Raises the invalid-path error for path; always false.
bool ZRSFileThrowInvalidPath(ZRStringRef path);

// Whether a file's permission bits give no one write access. Such a file is never written,
// truncated, replaced or deleted, even by a process whose privileges would let it.
inline bool ZRSFileModeIsReadOnly(uint32_t mode)
{
    return (mode & 0222) == 0;
}

// The C library's text for an errno value; "Unknown error" for 0.
bool ZRSErrorDescriptionCreate(int errnoValue, ZRStringRef* out);
// Raises an error of type with the info keys "path" and "temp_path" (each skipped when null),
// "description" (errnoValue's text) and "error_code"; message (a constant template) replaces the
// type's own when given. Always false.
bool ZRSErrorThrowWithInfo(ZRTypeInfoRef type, const char* message, int errnoValue, ZRStringRef path,
                           ZRStringRef tempPath);
// Raises kZRSFileIOErrorTypeInfo with message (a constant template with %{path},
// %{description} and the like), the C library's text for errnoValue ("Unknown error" for 0) and
// nativePath (null: the empty path) in portable form. Always false.
bool ZRSFileThrowCError(const char* nativePath, const char* message, int errnoValue);
// As ZRSFileThrowCError with a second path under "temp_path".
bool ZRSFileThrowCErrorWithTempPath(const char* nativePath, const char* tempNativePath, const char* message,
                                    int errnoValue);
// Raises the stream input/output error with message (null: the type's) and errnoValue's text.
bool ZRSStreamThrowIOError(const char* message, int errnoValue);
// Raises the stream end-of-file error.
bool ZRSStreamThrowEndOfFile();

// Wraps an open C stream; the stream value closes it when it dies. On failure the C stream is
// left open for the caller.
bool ZRSStreamCreateWithFILE(FILE* file, ZRStreamRef* out);
