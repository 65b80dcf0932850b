// The file error types and the raising of file errors. Every file error carries the path in
// portable form, the C library's text for the errno value and the value itself; the message is a
// constant template of the failing operation. Callers capture errno before anything else runs,
// since making the error allocates.
#include <cerrno>
#include <cstring>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system_file.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "system_private.h"

// Turns a failed file operation into a raised error value. The throwers bring native paths into
// portable form and pass them to ZRSErrorThrowWithInfo, which adds the system's text and number
// and raises the error; stream errors go through that function too, with their own type. The three
// type slots are shared state: ZRSFileErrorInitialize must fill them before an error is raised,
// and ZRSFileErrorFinalize empties them. Callers hand on a thrower's result as their own failure.
ZRTypeInfoRef kZRSFileIOErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRSFileEndOfFileErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRSFileInvalidPathErrorTypeInfo = nullptr;

namespace {

struct ErrorTypeRow {
    ZRTypeInfoRef* m_slot;
    const char* m_name;
    const char* m_message;
};

// The names inside %{...} must match the keys given when the error is raised, such as "path" and
// "description" in ZRSErrorThrowWithInfo.
constexpr ErrorTypeRow kFileErrorTypes[] = {
    {&kZRSFileIOErrorTypeInfo, "quorvane.lang.FileIOError", "File input/output error for '%{path}': %{description}"},
    {&kZRSFileEndOfFileErrorTypeInfo, "quorvane.lang.EndOfFileError", "End of file '%{path}'"},
    {&kZRSFileInvalidPathErrorTypeInfo, "quorvane.lang.InvalidFilenameError",
     "No valid native path representation for path '%{path}'"},
};

// Gives the caller a reference of its own in both cases, so the empty string is retained. A null
// path stands for an operation without one, such as getcwd.
bool PortablePath(const char* nativePath, ZRStringRef* out)
{
    if (nativePath == nullptr) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    return ZRSFilePathFromNative(nativePath, std::strlen(nativePath), out);
}

}  // namespace

bool ZRSErrorDescriptionCreate(int errnoValue, ZRStringRef* out)
{
    if (errnoValue == 0)
        return ZRStringCreateWithCString("Unknown error", out);
    char buffer[256];
    // This form of strerror_r may return a constant text and leave the buffer unused, so only the
    // returned pointer is read.
    const char* text = strerror_r(errnoValue, buffer, sizeof buffer);
    return ZRStringCreateWithBytes(text, std::strlen(text), kZRStringEncodingUTF8, false, out);
}

// With a null message the type's own template is used. For ENOENT (2) on "/tmp/a" and the file I/O
// type, that gives "File input/output error for '/tmp/a': No such file or directory", with 2 as
// error_code.
bool ZRSErrorThrowWithInfo(ZRTypeInfoRef type, const char* message, int errnoValue, ZRStringRef path,
                           ZRStringRef tempPath)
{
    ZRAutoRef<ZRStringRef> description;
    ZRAutoRef<ZRNumberRef> code;
    if (!ZRSErrorDescriptionCreate(errnoValue, description.Out()) ||
        !ZRNumberCreateWithInteger(errnoValue, code.Out()))
        return false;
    ZRStringRef template_ = message != nullptr ? ZRSTR(message) : ZRErrorTypeInfoGetMessage(type);
    // Only a template made here can be null for lack of memory; a null from the type is passed on.
    if (message != nullptr && template_ == nullptr)
        return false;  // out-of-memory is pending
    return ZRErrorCreateAndThrowWithMessage(type, template_, "path", static_cast<ZRValueRef>(path), "temp_path",
                                            static_cast<ZRValueRef>(tempPath), "description",
                                            static_cast<ZRValueRef>(description.Get()), "error_code",
                                            static_cast<ZRValueRef>(code.Get()), nullptr);
}

bool ZRSFileThrowCError(const char* nativePath, const char* message, int errnoValue)
{
    ZRAutoRef<ZRStringRef> path;
    if (!PortablePath(nativePath, path.Out()))
        return false;
    return ZRSErrorThrowWithInfo(kZRSFileIOErrorTypeInfo, message, errnoValue, path.Get(), nullptr);
}

bool ZRSFileThrowCErrorWithTempPath(const char* nativePath, const char* tempNativePath, const char* message,
                                    int errnoValue)
{
    ZRAutoRef<ZRStringRef> path, tempPath;
    if (!PortablePath(nativePath, path.Out()) || !PortablePath(tempNativePath, tempPath.Out()))
        return false;
    return ZRSErrorThrowWithInfo(kZRSFileIOErrorTypeInfo, message, errnoValue, path.Get(), tempPath.Get());
}

bool ZRSFileThrowInvalidPath(ZRStringRef path)
{
    return ZRErrorCreateAndThrow(kZRSFileInvalidPathErrorTypeInfo, "path", static_cast<ZRValueRef>(path), nullptr);
}

bool ZRSFileErrorInitialize()
{
    // Stops at the first failure and leaves the slots already filled as they are, for
    // ZRSFileErrorFinalize to release.
    for (const ErrorTypeRow& row : kFileErrorTypes) {
        ZRStringRef message = ZRSTR(row.m_message);
        if (message == nullptr || !ZRNamedErrorTypeInfoCreate(ZRNAME(row.m_name), ZRNAME("file"), message, row.m_slot))
            return false;
    }
    return true;
}

void ZRSFileErrorFinalize()
{
    for (const ErrorTypeRow& row : kFileErrorTypes)
        ZRValueRelease(std::exchange(*row.m_slot, nullptr));
}
